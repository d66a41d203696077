/*
 * Tests managed terrains and emitters read from NML blocks: parsing, serializing, queuing for
 * rendering, and drawing particle pools from the run's memory budget. The fixture extends
 * SceneFileFixture, gives the scene a physics world and writes a 4 x 4 float grid to g.raw, which
 * every terrain block names as its heightmap data. ReadTerrain parses a block into a fresh
 * terrain, and HeightShape reads the first shape of that terrain's physics item. Later tests load
 * whole scene files and inspect the renderer's queue and primitives, then serialize the scene
 * again.
 */
#include "core/base/nMemoryBudget.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "engine/items/BlockFixture.h"
#include "engine/items/StubPhysics.h"
#include "engine/items/nMCamera.h"
#include "engine/items/nMEmitter.h"
#include "engine/items/nMObject.h"
#include "engine/items/nMTerrain.h"
#include "engine/scene/SceneFileFixture.h"
#include "geometry/nGeometry.h"
#include "geometry/nMaterial.h"
#include "physics/nPhysicShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A 4 x 4 grid whose height at point (i, j) of the file is 10 j + i.
std::string GridFile()
{
    // Sixteen floats in row-major order, the value at index row * 4 + column being 10 row +
    // column; for example row 2, column 3 holds 23, which GetPointHeight(3, 2) reads back below.
    std::vector<float> heights;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            heights.push_back(float(row * 10 + column));
    // The floats' in-memory bytes are copied unchanged: 16 floats of 4 bytes give 64 bytes.
    std::string bytes(heights.size() * 4, '\0');
    std::memcpy(bytes.data(), heights.data(), bytes.size());
    return bytes;
}

// The resolution text is spliced into the Heightmap tag; the trailing Extra tag is a child the
// parser passes over without a warning, which the first test checks.
std::string TerrainBlock(const char* resolution)
{
    return std::string("<MTerrain=<MItem=<Id=\"Ground\"><UId=0><Active><PhysicItem=<Mode=\"Static\"><Shapes="
                       "<PhysicShape=<Type=\"Heightmap\">>>>><Terrain=<Item><Material=<Glossiness=0.25>>"
                       "<Layers=<Layer=<Index=2><Diffuse=\"grass.tga\"><UVAxis=\"ZY\"><UVTiling=4.0>>>"
                       "<Blendmap=\"blend.tga\"><Heightmap=<Width=4><Height=4><Data=\"@scripts/g.raw\">"
                       "<Resolution=") +
           resolution + ">>><Extra=1>>";
}

class SceneEmitterTerrain : public SceneFileFixture
{
protected:
    // The physics world is set before any terrain block is read, because each block declares a
    // heightmap physic shape.
    void SetUp() override
    {
        SceneFileFixture::SetUp();
        scene->SetPhysicWorld(new StubPhysicWorld());
        WriteFile("g.raw", GridFile());
    }

    // EXPECT rather than ASSERT, so a failed parse still returns the terrain and the caller's
    // checks report what is missing.
    nMTerrain* ReadTerrain(const std::string& block)
    {
        nMTerrain* terrain = scene->NewTerrain("");
        nMetaTag* tag = ParseBlock(file, block);
        EXPECT_TRUE(tag && terrain->ParseTag(file, *tag));
        return terrain;
    }

    // Dereferences the head of the shape list without checking, so it needs a terrain whose
    // physics item got at least one shape.
    const nPhysicShape& HeightShape(nMTerrain& terrain)
    {
        return *terrain.GetPhysicItem()->GetShapes().GetHead()->value;
    }

    nMetaFile file;
};

// The 4 x 4 grid becomes a 5 x 5 heightfield; with 5 values per row, At(20) = 4 * 5 is the start
// of the fifth and last row.
TEST_F(SceneEmitterTerrain, TheHeightfieldGetsEveryPointOfTheGrid)
{
    nMTerrain* terrain = ReadTerrain(TerrainBlock("1.0"));
    const nPhysicShape& shape = HeightShape(*terrain);
    EXPECT_EQ(shape.kind, PhysicShapeHeightmap);
    ASSERT_EQ(shape.heightfieldWidth, 5);
    ASSERT_EQ(shape.heightfieldHeight, 5);
    // Rows run from the grid's last (a copy of the row before it) to its first; each row ends
    // with a copy of its last value.
    const float firstRow[5] = {30, 31, 32, 33, 33};
    const float lastRow[5] = {0, 1, 2, 3, 3};
    for (int column = 0; column < 5; ++column)
    {
        EXPECT_FLOAT_EQ(shape.heights.At(0)[column], firstRow[column]) << column;
        EXPECT_FLOAT_EQ(shape.heights.At(20)[column], lastRow[column]) << column;
    }
    EXPECT_FLOAT_EQ(shape.heightfieldCellWidth, 1.0f);
    EXPECT_FLOAT_EQ(shape.heightfieldCellDepth, 1.0f);
    // Another resolution keeps every point and spaces them as the terrain does.
    nMTerrain* fine = ReadTerrain(TerrainBlock("0.5"));
    EXPECT_EQ(HeightShape(*fine).heightfieldWidth, 5);
    EXPECT_EQ(HeightShape(*fine).heightfieldHeight, 5);
    EXPECT_FLOAT_EQ(HeightShape(*fine).heightfieldCellWidth, 0.5f);
    EXPECT_FLOAT_EQ(HeightShape(*fine).heightfieldCellDepth, 0.5f);
    EXPECT_EQ(log.find("[*] Unknown tag"), std::string::npos); // other children pass unnoticed
}

// At resolution 2.0 the 4-point grid spans a world width of 8 and the shape's cells are 2 wide.
// Serializing writes Width and Height, which the input block lacked, and drops the Extra tag.
TEST_F(SceneEmitterTerrain, AManagedTerrainReadsBackWhatItWrote)
{
    nMTerrain* written = ReadTerrain(TerrainBlock("2.0"));
    std::unique_ptr<nMetaTag> tag(written->SerializeTag(file));
    ASSERT_TRUE(tag);
    EXPECT_EQ(ChildNames(*tag), (std::vector<std::string>{"MItem", "Terrain"}));
    EXPECT_EQ(
        ChildNames(*tag->GetTag("Terrain")),
        (std::vector<std::string>{"Item", "Width", "Height", "Material", "Layers", "Blendmap", "Heightmap"}));
    nMTerrain* back = scene->NewTerrain("");
    ASSERT_TRUE(back->ParseTag(file, *tag));
    const nTerrain& terrain = back->GetTerrain();
    EXPECT_EQ(back->GetName(), "Ground");
    EXPECT_EQ(terrain.GetGridWidth(), 4);
    EXPECT_EQ(terrain.GetGridDepth(), 4);
    EXPECT_FLOAT_EQ(terrain.GetResolution(), 2.0f);
    EXPECT_FLOAT_EQ(terrain.GetWorldWidth(), 8.0f);
    EXPECT_EQ(terrain.GetHeightFileName(), "@scripts/g.raw");
    // Point (3, 2) is row 2, column 3 of the grid: 10 * 2 + 3 = 23.
    EXPECT_FLOAT_EQ(terrain.GetPointHeight(3, 2), 23.0f);
    EXPECT_EQ(terrain.GetBlendMapName(), "blend.tga");
    EXPECT_EQ(terrain.GetLayer(2).names[nTerrain::LayerDiffuse], "grass.tga");
    EXPECT_EQ(terrain.GetLayer(2).uvAxis, int32_t(nTerrain::UVAxisZY));
    EXPECT_FLOAT_EQ(terrain.GetLayer(2).uvTiling, 4.0f);
    ASSERT_TRUE(terrain.GetMaterial());
    EXPECT_FLOAT_EQ(terrain.GetMaterial()->glossiness, 0.25f);
    EXPECT_EQ(HeightShape(*back).heightfieldWidth, 5);
    EXPECT_FLOAT_EQ(HeightShape(*back).heightfieldCellWidth, 2.0f);

    // A root tag of the wrong name fails the parse and logs the id it found.
    EXPECT_FALSE(back->ParseTag(file, *ParseBlock(file, "<Terrain=1>")));
    EXPECT_NE(log.find("[!] could not parse managed terrain. Root tag id is incorrect (Terrain).\n"),
              std::string::npos);
}

// The emitter flagged Invisible is never queued, so the queue holds the visible emitter, then the
// terrain, then the simple and octree culling systems, in that order.
TEST_F(SceneEmitterTerrain, VisibleEmittersAndTerrainsAreQueuedBeforeTheCullingSystems)
{
    WriteFile("smoke.npm", "<NML=1.0>\n<ParticleModel=<TTL=1.0>>\n");
    WriteFile("s.nms",
              "<NML=1.0>\n<Scene=<Items=<MEmitter=<MItem=<Id=\"Smoke\"><UId=1><Active>><Emitter=<Item>"
              "<ParticleModel=\"@scripts/smoke.npm\">>><MEmitter=<MItem=<Id=\"Hidden\"><UId=2><Active>>"
              "<Emitter=<Item=<ItemFlag=<Invisible>>>>>" +
                  TerrainBlock("1.0") + ">>\n");
    ASSERT_TRUE(scene->LoadFromFile("@scripts/s.nms", nullptr, ImportFlagAll, 0)) << log;
    scene->Setup();
    nMEmitter* smoke = scene->FindEmitter("Smoke");
    ASSERT_TRUE(smoke);
    EXPECT_TRUE(smoke->GetEmitter().HasPool());
    EXPECT_EQ(scene->GetItemKind(smoke->GetItem()), int32_t(ItemTypeEmitter));
    nMTerrain* ground = scene->GetTerrains().GetHead()->value;

    // Each pass reads the queue and resets it, so the next RenderToQueue starts from an empty
    // queue.
    scene->RenderToQueue(0);
    std::vector<nRenderable*> queued;
    for (auto* node = renderer.GetRenderQueue().GetHead(); node; node = node->next)
        queued.push_back(node->value);
    renderer.ResetRenderQueue();
    EXPECT_EQ(queued,
              (std::vector<nRenderable*>{&smoke->GetEmitter(), &ground->GetTerrain(),
                                         const_cast<nSimpleCullingSystem*>(&scene->GetSimpleCulling()),
                                         const_cast<nOctreeCullingSystem*>(&scene->GetOctreeCulling())}));

    // The frame draws what the queue holds: the emitter, the terrain's root, the camera culled.
    nMCamera* camera = scene->FindCamera("Default");
    ASSERT_TRUE(camera);
    camera->GetItem()->SetPosition(nVector(0, 1, -10));
    scene->RenderSetup(0);
    scene->RenderToQueue(0);
    nAutoList<nRenderablePrimitive*> primitives;
    renderer.CollectRenderPrimitives(0, primitives);
    renderer.ResetRenderQueue();
    std::vector<uint32_t> kinds;
    for (auto* node = primitives.GetHead(); node; node = node->next)
        kinds.push_back(node->value->kind);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{nRenderablePrimitive::KindEmitter,
                                            nRenderablePrimitive::KindTerrainNode}));
    EXPECT_TRUE(smoke->GetEmitter().IsUpdatedSinceRender());

    // Hiding the terrain under engine mode 1 brings the queue from four entries to three; mode 0
    // with the scene marked renderless leaves two.
    ground->SetFlag(MItemFlagRenderHidden, true);
    engine.SetMode(1);
    scene->RenderToQueue(0);
    EXPECT_EQ(renderer.GetRenderQueue().GetCount(), 3u);
    renderer.ResetRenderQueue();
    engine.SetMode(0);
    scene->SetRenderFlag(SceneRenderFlagRenderless, true);
    scene->RenderToQueue(0);
    EXPECT_EQ(renderer.GetRenderQueue().GetCount(), 2u);
    renderer.ResetRenderQueue();

    // Written and read back through the scene file, both kinds keep their blocks.
    nMetaFile saved;
    nMetaTag* root = scene->Serialize(saved, nullptr, ImportFlagAll);
    ASSERT_TRUE(root);
    std::vector<std::string> items = ChildNames(*root->GetTag("Items"));
    EXPECT_EQ(std::count(items.begin(), items.end(), "MEmitter"), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), "MTerrain"), 1);
    // An emitter is not duplicated: DuplicateItem returns null.
    EXPECT_EQ(scene->DuplicateItem(smoke), nullptr);
}

// Four emitters at the largest pool take about 360 MB, while the rest of the run holds all but
// 200 MB of its budget: each emitter past it is named once and has no pool, and a pool let go
// gives its bytes back to the run.
TEST_F(SceneEmitterTerrain, ParticlePoolsPastTheRunsBudgetAreRefused)
{
    // The budget is shared by the whole run, so it is reset before and after; all but 200 MiB (200
    // << 20 bytes) of its limit is reserved up front.
    nMemoryBudget& budget = nMemoryBudget::Run();
    budget.Reset();
    const size_t heldElsewhere = budget.GetLimit() - (size_t(200) << 20);
    ASSERT_TRUE(budget.Reserve(heldElsewhere));
    WriteFile("smoke.npm", "<NML=1.0>\n<ParticleModel=<TTL=1.0>>\n");
    std::string items;
    for (const char* name : {"A", "B", "C", "D"})
        items += std::string("<MEmitter=<MItem=<Id=\"") + name +
                 "\"><Active>><Emitter=<Item><PoolSize=" + std::to_string(nEmitter::MaxPoolSize) +
                 "><ParticleModel=\"@scripts/smoke.npm\">>>";
    WriteFile("s.nms", "<NML=1.0>\n<Scene=<Items=" + items + ">>\n");
    ASSERT_TRUE(scene->LoadFromFile("@scripts/s.nms", nullptr, ImportFlagAll, 0)) << log;
    scene->Setup();

    // Each pool costs MaxPoolSize particles plus as many key/value pairs; fitting is how many
    // whole pools the free 200 MiB holds. At the roughly 90 MB per pool the comment above gives, 2
    // fit and 2 are refused.
    const size_t poolBytes = size_t(nEmitter::MaxPoolSize) * (sizeof(nParticle) + sizeof(nKeyValuePair));
    const size_t fitting = (size_t(200) << 20) / poolBytes;
    ASSERT_GE(fitting, 1u);
    ASSERT_LT(fitting, 4u);
    EXPECT_EQ(budget.GetUsed(), heldElsewhere + fitting * poolBytes);
    size_t refusals = 0;
    for (const char* name : {"A", "B", "C", "D"})
    {
        nMEmitter* emitter = scene->FindEmitter(name);
        ASSERT_TRUE(emitter);
        const std::string line = std::string("[!] The particle pool of emitter '") + name +
                                 "' (size 1048576) would pass the run's 2 GiB memory budget: the emitter "
                                 "has no pool.\n";
        // Each emitter must be exactly one of the two: refused and logged, or given a pool; the
        // bool adds 0 or 1 to the refusal count.
        const bool refused = log.find(line) != std::string::npos;
        EXPECT_NE(refused, emitter->GetEmitter().HasPool()) << name << log;
        refusals += refused;
    }
    EXPECT_EQ(refusals, 4 - fitting);

    // A, loaded first, holds one of the granted pools; freeing it returns exactly one pool's bytes
    // to the budget.
    scene->FindEmitter("A")->GetEmitter().FreePool();
    EXPECT_EQ(budget.GetUsed(), heldElsewhere + (fitting - 1) * poolBytes);
    budget.Reset();
}

// Near sits at z = 10 in the simple culling system, and the static Behind sits at z = -10 in the
// octree. The shared pointer keeps the box alive after both objects use it.
TEST_F(SceneEmitterTerrain, ObjectsInTheSceneQueueTheirGeometryThroughTheRenderer)
{
    nSharedPtr<nGeometry> box = new nGeometry(nullptr);
    box->box = nMinMax(nVector(-1, -1, -1), nVector(1, 1, 1));
    nMObject* near = scene->NewObject("Near", box.Get());
    near->GetItem()->SetPosition(nVector(0, 0, 10));
    nMObject* behind = scene->NewObject("Behind", box.Get());
    behind->GetItem()->SetPosition(nVector(0, 0, -10));
    behind->SetFlag(MItemFlagStatic, true);
    nMCamera* camera = scene->NewCamera("View");
    scene->SetCurrentCamera(camera->GetItem());
    RunFrame();
    scene->RenderSetup(0);
    scene->RenderToQueue(0);
    nAutoList<nRenderablePrimitive*> primitives;
    renderer.CollectRenderPrimitives(0, primitives);
    renderer.ResetRenderQueue();
    ASSERT_EQ(primitives.GetCount(), 2u); // the tree holds one leaf: drawn whole
    // The first primitive belongs to Near's object and carries the box geometry as its payload.
    EXPECT_EQ(primitives.GetHead()->value->item, static_cast<nItem*>(&near->GetObject()));
    EXPECT_EQ(primitives.GetHead()->value->payload, box.Get());
}
} // namespace
