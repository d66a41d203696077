/*
 * Checks that Mesh and Convex physics shapes named in a scene file get their geometry through the
 * engine's resource cache, and that the physics world draws its debug view through the engine's
 * renderer. The fixture saves a two-triangle floor with the geometry writer. It then writes a
 * scene file whose items point at that floor or at a file that is never written, loads it, runs
 * Setup and finds each item's physic item by name. A ray cast downward and the cache's CPU
 * geometry count show that the floor was built and loaded once.
 */
#include "engine/items/nMObject.h"
#include "engine/scene/SceneFileFixture.h"
#include "geometry/GeometryTestSupport.h"
#include "physics/nPhysicItem.h"
#include "physics/nPhysicRayHit.h"
#include "physics/nPhysicWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A static item whose only shape is a Mesh (or another kind) of the named geometry.
std::string MeshItem(const char* name, int uid, const char* geometry, const char* kind = "Mesh")
{
    // The kind fills the shape's Type tag and the geometry fills its Mesh path, so the default
    // builds a Mesh shape and "Convex" builds a hull over the same file; the closing run of '>'
    // must match the nesting of PhysicItem, Shapes and PhysicShape.
    return std::string("<MObject=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active><PhysicItem=<Mode=\"Static\"><Shapes=<PhysicShape=<Type=\"" + kind + "\"><Mesh=\"" + geometry +
           "\">>>>><Object=<Item>>>";
}

class ScenePhysicGeometry : public SceneFileFixture
{
protected:
    // A 20 x 20 floor at y = 0, written by the geometry writer.
    void WriteFloor(const char* path)
    {
        nGeometry floor(&engine);
        // Four corners at y = 0 span -10 to 10 on x and z, and the two triangles share the edge
        // from corner 0 to corner 2.
        BuildGeometry(floor, {nVector(-10, 0, -10), nVector(10, 0, -10), nVector(10, 0, 10), nVector(-10, 0, 10)},
                      {{0, 1, 2}, {0, 2, 3}});
        // Save must succeed, or the test stops before any scene refers to a missing floor.
        ASSERT_TRUE(floor.Save(path));
    }

    nPhysicItem* PhysicItemOf(const char* name)
    {
        nMItem* item = scene->FindItem(name);
        return item ? item->GetPhysicItem() : nullptr;
    }
};
} // namespace

TEST_F(ScenePhysicGeometry, ConvexAndMeshShapesOfAFileGetTheirGeometryThroughTheEngine)
{
    WriteFloor("@scripts/floor.nml");
    ASSERT_TRUE(scene->CreatePhysicWorld());
    // "Gone" names a file that is never written, and "Hull" reads the floor file again as a convex
    // shape, so the cache sees one distinct geometry.
    WriteFile("s.nms", "<NML=1.0>\n<Scene=<Items=" + MeshItem("Floor", 0, "@scripts/floor.nml") +
                           MeshItem("Gone", 1, "@scripts/gone.nml") +
                           MeshItem("Hull", 2, "@scripts/floor.nml", "Convex") + ">>\n");
    ASSERT_TRUE(scene->LoadFromFile("@scripts/s.nms", nullptr, ImportFlagAll, 0)) << log;
    scene->Setup(false, 0);

    nPhysicItem* floor = PhysicItemOf("Floor");
    nPhysicItem* gone = PhysicItemOf("Gone");
    ASSERT_TRUE(floor && gone);
    EXPECT_EQ(floor->GetSimulatedMode(), PhysicModeStatic);
    EXPECT_EQ(PhysicItemOf("Hull")->GetSimulatedMode(), PhysicModeStatic);
    // A missing geometry is reported by the loader; its item runs without a body.
    EXPECT_EQ(CountLines("[!] Could not access file 'gone.nml'."), 1u) << log;
    EXPECT_EQ(gone->GetSimulatedMode(), PhysicModeNone);
    // GetMode keeps the Static mode read from the file, while GetSimulatedMode reports what the
    // world actually runs: None, because no body was made.
    EXPECT_EQ(gone->GetMode(), PhysicModeStatic);

    nPhysicRayHit hit;
    // A ray from (1, 5, 1) pointing straight down; both Floor and Hull cover that point, so either
    // may be the first hit.
    ASSERT_TRUE(scene->GetPhysicWorld()->RayCast(nVector(1, 5, 1), nVector(0, -1, 0), hit, 0xFFFF, 0, 0.0f));
    EXPECT_TRUE(hit.item == floor || hit.item == PhysicItemOf("Hull"));
    EXPECT_NEAR(hit.position.y, 0.0f, 0.05f);
    // The physics geometry is the engine's, loaded once into the CPU list of its cache.
    EXPECT_EQ(engine.GetResourceCache()->GetGeometryList(true).GetCount(), 1u);
}

TEST_F(ScenePhysicGeometry, WorldDrawsItsDebugViewThroughTheEnginesRenderer)
{
    ASSERT_TRUE(scene->CreatePhysicWorld());
    WriteFile("s.nms", "<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"Box\"><UId=0><Active><PhysicItem=<Mode="
                       "\"Static\"><Shapes=<PhysicShape=<Type=\"Box\">>>>><Object=<Item>>>>>\n");
    ASSERT_TRUE(scene->LoadFromFile("@scripts/s.nms", nullptr, ImportFlagAll, 0)) << log;
    scene->Setup(false, 0);
    // Clearing first proves that the batches come from DrawDebug itself, not from the load or
    // Setup.
    renderer.lineBatches.clear();
    scene->GetPhysicWorld()->DrawDebug(0, nullptr, nullptr);
    EXPECT_FALSE(renderer.lineBatches.empty());
}
