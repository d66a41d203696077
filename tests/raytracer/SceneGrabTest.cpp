/*
 * Tests how nSceneBIH turns a scene into traced objects. The grab leaves out objects that are not
 * shown. On the shadow pass it swaps in shadow proxies and drops shadowless geometry. It computes
 * vertex normals and records each object's placement and fade at grab time. It also poses skinned
 * geometry into one temporary copy shared by both hierarchies, and loads instances not yet set up
 * without adding them to the scene.
 */
#include "RaytracerFixture.h"

#include "core/NmlFileFixture.h"
#include "engine/Quenvar.h"
#include "engine/scene/nInstance.h"
#include "geometry/nGeometryTree.h"
#include "raytracer/nSkinnedGeometry.h"

namespace
{

class SceneGrabTest : public RaytracerFixture
{
protected:
    // Grabs the scene into a fresh hierarchy for the given pass and returns how many objects it
    // kept. A failed grab fails the test but still returns the count.
    uint32_t Grabbed(uint32_t pass)
    {
        nSceneBIH hierarchy;
        EXPECT_TRUE(hierarchy.GrabScene(scene, pass));
        return hierarchy.GetObjectCount();
    }
};

TEST_F(SceneGrabTest, ObjectsThatAreNotShownAreNotTraced)
{
    struct Case
    {
        const char* name;
        void (*hide)(nMObject&);
    };
    const Case cases[] = {
        {"disabled", [](nMObject& o) { o.SetEnabledField(false); }},
        {"faded out", [](nMObject& o) { o.GetObject().SetAlpha(0.0f); }},
        {"state flag 64", [](nMObject& o) { o.SetFlag(64, true); }},
        {"state flag 128", [](nMObject& o) { o.SetFlag(128, true); }},
        {"invisible", [](nMObject& o) { o.GetObject().SetFlag(ItemFlagInvisible, true); }},
        {"without polygons", [](nMObject& o) { o.GetObject().GetGeometry()->SetPolygonCount(0); }},
        {"without material slots",
         [](nMObject& o) { o.GetObject().GetGeometry()->AllocateMaterials(0, false); }},
    };
    // Each case starts from a fresh scene, so the one hidden wall is the only thing that differs
    // from the shown wall at 10.
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        AddWall(10.0f, 1.0f, nColor(1, 1, 1, 1), "Shown");
        c.hide(*AddWall(12.0f, 1.0f, nColor(1, 1, 1, 1), "Hidden"));
        EXPECT_EQ(Grabbed(nSceneBIH::PassPrimary), 1u) << c.name;
    }
    // Objects without a geometry are no candidates; a scene of hidden objects grabs nothing, which
    // is no failure.
    TearDown();
    SetUp();
    // An object without a geometry.
    scene->NewObject("Empty");
    EXPECT_EQ(Grabbed(nSceneBIH::PassPrimary), 0u);
    AddWall(10.0f)->SetEnabledField(false);
    // The grab still succeeds when a disabled wall leaves it with no objects.
    EXPECT_EQ(Grabbed(nSceneBIH::PassPrimary), 0u);
    nRaytracer raytracer(nullptr);
    EXPECT_TRUE(raytracer.SetScene(scene));
}

TEST_F(SceneGrabTest, TheShadowPassTracesShadowProxiesAndLeavesOutNoShadowGeometries)
{
    nMObject* proxied = AddWall(10.0f, 1.0f, nColor(1, 1, 1, 1), "Proxied");
    nGeometry* proxy = MakePolygon({nVector(-2, -2, 11), nVector(-2, 2, 11), nVector(2, 2, 11)});
    // The proxy is a triangle at z = 11, one unit behind the wall.
    proxied->GetObject().GetGeometry()->shadowProxy = proxy;
    AddWall(12.0f, 1.0f, nColor(1, 1, 1, 1), "NoShadow")->GetObject().GetGeometry()->flags |=
        nGeometry::FlagShadowNull;

    nSceneBIH primary;
    ASSERT_TRUE(primary.GrabScene(scene, nSceneBIH::PassPrimary));
    // The primary pass keeps both walls and traces the proxied wall's own geometry, not its proxy.
    EXPECT_EQ(primary.GetObjectCount(), 2u);
    EXPECT_EQ(primary.GetObject(0).traced.Get(), proxied->GetObject().GetGeometry());
    nSceneBIH shadow;
    ASSERT_TRUE(shadow.GrabScene(scene, nSceneBIH::PassShadow));
    // The shadowless wall is gone. The remaining record traces the proxy but still names the
    // stored geometry.
    ASSERT_EQ(shadow.GetObjectCount(), 1u);
    EXPECT_EQ(shadow.GetObject(0).traced.Get(), proxy);
    EXPECT_EQ(shadow.GetObject(0).geometry.Get(), proxied->GetObject().GetGeometry());
    // Every tree is built by the grab itself, the proxy's too.
    EXPECT_NE(proxy->tree, nullptr);
    EXPECT_NE(proxied->GetObject().GetGeometry()->tree, nullptr);
}

TEST_F(SceneGrabTest, TheGrabComputesTheVertexNormalsAndKeepsThePlacementOfTheGrab)
{
    nMObject* wall = AddWall(10.0f);
    nGeometry& geometry = *wall->GetObject().GetGeometry();
    // No vertex normals yet, so any found after the grab were made by it.
    ASSERT_EQ(geometry.vertexNormals.GetCount(), 0u);
    wall->GetObject().SetPosition(nVector(1.0f, 2.0f, 3.0f));
    wall->GetObject().SetAlpha(0.5f);
    nSceneBIH hierarchy;
    ASSERT_TRUE(hierarchy.GrabScene(scene, nSceneBIH::PassPrimary));
    // Smoothing is on by default, so the surface normal is the interpolated vertex normal.
    EXPECT_EQ(geometry.vertexNormals.GetCount(), geometry.GetBindingTotal());
    const nRaytracerObject& record = hierarchy.GetObject(0);
    // Position z 3 and alpha 0.5 are stored in the record as world translation and fade.
    EXPECT_FLOAT_EQ(record.world.GetTranslation().z, 3.0f);
    EXPECT_FLOAT_EQ(record.fade, 0.5f);
    // Moving the object after the grab changes nothing the frames see.
    wall->GetObject().SetPosition(nVector(0.0f, 0.0f, 0.0f));
    nRaytracerHit hit;
    uint64_t rays = 0;
    // The ray from z = -5 meets the wall at 3 + 10 = 13, as placed at the grab, so it travels 18.
    // At the new position it would have been 15. One ray is counted.
    hierarchy.TraceRay(hit, nVector(1, 2, -5), nVector(0, 0, 1), -1.0f, true, rays);
    ASSERT_TRUE(hit.hit);
    EXPECT_FLOAT_EQ(hit.distance, 18.0f);
    EXPECT_EQ(rays, 1u);
}

TEST_F(SceneGrabTest, ASkinnedGeometryIsTracedAsACopyInItsPose)
{
    nGeometry* geometry = MakePolygon({nVector(0, 0, 0), nVector(1, 0, 0), nVector(0, 1, 0)});
    geometry->AllocateSkin(2);
    geometry->weights.Resize(3);
    geometry->weights.At(0)->weights[0] = 1.0f;
    *geometry->weights.At(1) = nSkinWeight{{1.0f, 0.0f, 0.0f, 0.0f}, {1, 0, 0, 0}};
    // An empty slot between two weights: the later weight still counts, as on the GPU.
    *geometry->weights.At(2) = nSkinWeight{{0.5f, 0.0f, 0.5f, 0.0f}, {0, 0, 1, 0}};
    nMObject* object = scene->NewObject("Skinned", geometry);
    // Bone 0 is the identity, and bone 1 moves 2 along z.
    const nMatrix4 skin[2] = {nMatrix4(), nMatrix4::FromTranslation(0.0f, 0.0f, 2.0f)};

    nSceneBIH hierarchy;
    nPosedGeometries posed;
    // Room for the two AddObject calls below.
    ASSERT_TRUE(hierarchy.Reserve(2));
    ASSERT_TRUE(
        hierarchy.AddObject(object, geometry, geometry, nMatrix4(), nMatrix3(), 1.0f, {skin, 2}, posed));
    const nGeometry& copy = *hierarchy.GetObject(0).traced;
    EXPECT_NE(&copy, geometry);
    EXPECT_EQ(hierarchy.GetTemporaryGeometryCount(), 1u);
    ExpectVector(*copy.vertices.At(0), 0.0f, 0.0f, 0.0f);
    // Vertex 1 hangs wholly on bone 1, so z is 0 + 2 = 2. Vertex 2 splits 0.5 on bone 0 and 0.5 on
    // bone 1, so z is 0.5 × 0 + 0.5 × 2 = 1.
    ExpectVector(*copy.vertices.At(1), 1.0f, 0.0f, 2.0f);
    ExpectVector(*copy.vertices.At(2), 0.0f, 1.0f, 1.0f);
    // The stored geometry is unchanged; the posed copy is the hierarchy's one temporary geometry.
    ExpectVector(*geometry->vertices.At(1), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(copy.GetMaterial(0), geometry->GetMaterial(0));
    EXPECT_NE(copy.tree, nullptr);

    // Without a skin (no bone bound) the geometry is traced as it is stored.
    ASSERT_TRUE(hierarchy.AddObject(object, geometry, geometry, nMatrix4(), nMatrix3(), 1.0f, {}, posed));
    EXPECT_EQ(hierarchy.GetObject(1).traced.Get(), geometry);

    // Bones beyond the matrices are left out: the others place the vertex.
    nGeometry* partial = CreateSkinnedGeometry(*geometry, skin, 1);
    ASSERT_NE(partial, nullptr);
    ExpectVector(*partial->vertices.At(1), 1.0f, 0.0f, 0.0f);
    ExpectVector(*partial->vertices.At(2), 0.0f, 1.0f, 0.0f);
    delete partial;
}

// A skinned object whose smooth material reads vertex normals, on a geometry without UV sets: each
// grab poses one copy for both hierarchies, and the stored geometry's normals are computed once,
// so the warning about its UV sets is said once however many frames are grabbed.
TEST_F(SceneGrabTest, OneGrabPosesASkinnedGeometryOnceForBothHierarchies)
{
    nGeometry* geometry = MakePolygon({nVector(0, 0, 0), nVector(1, 0, 0), nVector(0, 1, 0)});
    geometry->name = "skinned";
    geometry->AllocateSkin(1);
    geometry->weights.Resize(3);
    for (uint32_t v = 0; v < 3; ++v)
        *geometry->weights.At(v) = nSkinWeight{{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}};
    nMObject* object = scene->NewObject("Skinned", geometry);
    nObject& item = object->GetObject();
    ASSERT_TRUE(item.AllocateSkin());
    nCamera& bone = scene->NewCamera("Bone")->GetCamera();
    bone.SetPosition(nVector(0.0f, 0.0f, 2.0f));
    ASSERT_TRUE(item.BindBone(0, &bone));

    nRaytracer raytracer(nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Each SetScene is a new grab. Each must give the primary and shadow hierarchies the same
        // posed copy, with its vertex normals computed.
        ASSERT_TRUE(raytracer.SetScene(scene));
        const nGeometry* primary = raytracer.GetPrimaryHierarchy().GetObject(0).traced.Get();
        EXPECT_NE(primary, geometry);
        EXPECT_EQ(raytracer.GetShadowHierarchy().GetObject(0).traced.Get(), primary);
        EXPECT_EQ(primary->vertexNormals.GetCount(), primary->GetBindingTotal());
    }
    size_t said = 0;
    // Counts each occurrence by restarting the search one past the last match.
    for (size_t at = 0; (at = log.text.find("Missing UV sets to compute tangent frame in 'skinned'", at)) !=
                        std::string::npos;
         ++at)
        ++said;
    EXPECT_EQ(said, 1u) << log.text;
}

TEST_F(SceneGrabTest, InstancesSetUpInTheSceneAreTracedOnceAndOthersAreLoadedForTheGrab)
{
    NmlFileFixture files;
    // A geometry file with one triangle, and a scene file with one object that uses it.
    files.Write("wall.nmg",
                "<NML=1.0>\n<Geometry=<AVertex=<Count=3><Data=<V=<X=0.0><Y=0.0><Z=0.0>>"
                "<V=<X=0.0><Y=1.0><Z=0.0>><V=<X=1.0><Y=0.0><Z=0.0>>>><APolygon=<Count=1>"
                "<BindingCount=3><Data=<Polygon=<Count=3><Material=0><Index=0><Index=1><Index=2>>>>>\n");
    files.Write("t.nms", "<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"Box\"><UId=0><Active>>"
                         "<Object=<Item><Geometry=\"wall.nmg\">>>>>\n");
    Quenvar engine;
    // Instances are not set up when loaded, so only the instance set up explicitly has a group.
    engine.SetSetupOnLoad(false);
    nScene* withEngine = new nScene(&engine, nullptr);
    withEngine->AddRef();
    nInstance* placed = withEngine->NewInstance("Placed", "t.nms");
    placed->SetupInstance(0);
    ASSERT_NE(placed->GetGroup(), nullptr) << log.text;
    ASSERT_EQ(withEngine->GetObjects().GetCount(), 1u);
    nInstance* pending = withEngine->NewInstance("Pending", "t.nms");
    // The pending instance is never set up; its item is placed 5 along z.
    pending->GetItem()->SetPosition(nVector(0.0f, 0.0f, 5.0f));

    nSceneBIH hierarchy;
    // The grab loads the pending instance's scene for itself and places it at the instance's item.
    // It does not set the instance up or add objects to the scene.
    ASSERT_TRUE(hierarchy.GrabScene(withEngine, nSceneBIH::PassPrimary)) << log.text;
    ASSERT_EQ(hierarchy.GetObjectCount(), 2u);
    EXPECT_FLOAT_EQ(hierarchy.GetObject(0).world.GetTranslation().z, 0.0f);
    EXPECT_FLOAT_EQ(hierarchy.GetObject(1).world.GetTranslation().z, 5.0f);
    EXPECT_EQ(pending->GetGroup(), nullptr);
    EXPECT_EQ(withEngine->GetObjects().GetCount(), 1u);
    hierarchy.Clear();
    withEngine->Release();
}

} // namespace
