/*
 * Tests a GPU cache of terrain pages with a GL fixture. Each FlatPatch fills a page with a flat
 * grid at its own height, and Acquire returns one display list per page while counting queries and
 * misses. When every page is in use, Acquire replaces a page chosen by usage counters, which Age
 * lowers. The tests fill every page and read vertex buffers back to see which patch now holds a
 * page. The last test swaps in a renderer whose programs record each model-view-projection upload,
 * to check that patches sharing one item are still drawn at their own placements.
 */
#include "GLFixture.h"
#include "OpenedOnSharedWindow.h"

#include "core/math/nMatrix4.h"
#include "render/gl/TestMaterials.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLShader.h"
#include "render/gl/nEGLVBO.h"
#include "render/gl/nGPUTerrainCache.h"
#include "render/gl/nShaderSemantic.h"
#include "support/StubRenderView.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace
{
// A patch of one height everywhere, named by its node, which also places it: patch n lies n pages
// along x from the terrain's origin, as the patches of one terrain lie side by side.
class FlatPatch : public nTerrainPatch
{
public:
    // The node sets both the patch's place and its key. The height fills every grid vertex. The
    // material is what the display list carries as its user word; one test passes a made-up
    // address and only compares it.
    FlatPatch(uintptr_t node, float height, nMaterial* material = nullptr)
        : m_node(node), m_height(height), m_material(material)
    {
    }
    // The key carries this object's address. That is why the fixture builds all 40 patches in
    // SetUp, before any Acquire, and the vector never moves them afterwards.
    nTerrainPatchKey GetPatchKey() const override { return {this, reinterpret_cast<const void*>(m_node), 1}; }
    void FillPatchPage(nTerrainPageVertex* vertices) const override
    {
        // Row j, column i sits at (i, height, -j), so a 65-wide page spans x 0 to 64 and z 0 to
        // -64, which the first test reads back as the list's bounds. Every vertex gets the same up
        // normal and the UV (0.5, 0.25).
        for (uint32_t j = 0; j < PageSize; ++j)
            for (uint32_t i = 0; i < PageSize; ++i)
                vertices[j * PageSize + i] = {float(i), m_height, -float(j), {0, 127, 0, 0}, 0.5f, 0.25f};
        for (uint32_t edge = 0; edge < EdgeCount; ++edge)
            for (uint32_t k = 0; k < PageSize; ++k)
            {
                // Each skirt vertex copies the grid vertex on its edge and then drops one unit, so
                // the skirt hangs below the page's border. For the last column at k = 2 with
                // height 2.5, that gives (64, 1.5, -2).
                vertices[SkirtVertex(edge, k)] = vertices[EdgeGridVertex(edge, k)];
                vertices[SkirtVertex(edge, k)].y -= 1.0f;
            }
    }
    void GetPatchPlacement(nMatrix4& placement) const override
    {
        // Patch n starts n x 64 units along x, using PageSize - 1 so neighbouring pages share
        // their border column: patch 1 starts at 64, patch 2 at 128.
        placement = nMatrix4::FromTranslation(float(m_node) * float(PageSize - 1), 0.0f, 0.0f);
    }
    nMaterial* GetPatchMaterial() const override { return m_material; }

private:
    uintptr_t m_node;
    float m_height;
    nMaterial* m_material;
};

class TerrainCacheTest : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // There are 40 patches for 32 pages, so patches 32 to 39 can only get in by replacing a
        // page. Each patch's height equals its node, so a height read back from a page tells which
        // patch holds it.
        ASSERT_TRUE(cache.Setup(renderer));
        for (uintptr_t node = 0; node < 40; ++node)
            patches.emplace_back(node, float(node));
    }
    void TearDown() override
    {
        // This runs even after a test has already freed the cache, so a second Free has to be
        // harmless.
        cache.Free();
        GLFixture::TearDown();
    }

    // Fills every page with patches 0 to 31; patch k lands in page 31 - k, the fresh pages
    // being taken from the back.
    std::vector<nEGLDisplayList*> FillEveryPage()
    {
        std::vector<nEGLDisplayList*> lists;
        // Every call misses, so GetMissCount reads 32 afterwards.
        for (uint32_t k = 0; k < nGPUTerrainCache::PageCount; ++k)
            lists.push_back(cache.Acquire(patches[k]));
        return lists;
    }

    static std::vector<nTerrainPageVertex> ReadPage(nEGLDisplayList& list)
    {
        // glGetBufferSubData is looked up at run time through SDL. It reads from the buffer bound
        // to GL_ARRAY_BUFFER, which is why the list's buffer is bound around the read and unbound
        // after it.
        auto getBufferSubData =
            reinterpret_cast<PFNGLGETBUFFERSUBDATAPROC>(SDL_GL_GetProcAddress("glGetBufferSubData"));
        std::vector<nTerrainPageVertex> vertices(nGPUTerrainCache::PageVertexCount);
        list.GetVertexBuffer()->Bind();
        getBufferSubData(GL_ARRAY_BUFFER, 0, nGPUTerrainCache::PageBytes, vertices.data());
        list.GetVertexBuffer()->Unbind();
        return vertices;
    }

    nGPUTerrainCache cache;
    std::vector<FlatPatch> patches;
};
} // namespace

// A page holds the 65 x 65 grid and 65 skirt vertices along each of its four edges.
TEST_F(TerrainCacheTest, SetUpPagesAreFlatGridsOfTwentyFourByteVertices)
{
    // PageBytes is (65 x 65 + 4 x 65) vertices x 24 bytes = 4485 x 24 = 107640, and 32 pages make
    // 3444480.
    EXPECT_EQ(log, "[H] Setup terrain cache: 32 pages (3444480 bytes).\n");
    EXPECT_EQ(cache.GetPageCount(), 32u);
    nEGLDisplayList* list = cache.Acquire(patches[3]);
    ASSERT_NE(list, nullptr);
    // The grid has 64 x 64 quads of 6 indices each (24576), and each of the 4 skirts adds 64 quads
    // of 6.
    EXPECT_EQ(list->GetIndexCount(), 24576u + 4u * 64u * 6u);
    const nGPUVertexLayout& layout = list->GetLayout();
    // Position takes 12 bytes of floats, the normal 4 signed bytes at 12, and the UV two floats
    // from 16, which ends at 24.
    EXPECT_EQ(layout.stride, 24u);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::Position], 0);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::Normal], 12);
    EXPECT_EQ(layout.offsets[nGPUVertexLayout::UV0], 16);
    EXPECT_EQ(list->GetMaximum().x, 64.0f);
    EXPECT_EQ(list->GetMinimum().z, -64.0f);
}

TEST_F(TerrainCacheTest, OnePatchDrawnTwiceIsTwoQueriesAndOneMissWithItsHeightsUploaded)
{
    nMaterial* material = reinterpret_cast<nMaterial*>(uintptr_t{0x40});
    const FlatPatch patch(7, 2.5f, material);
    cache.Age();
    nEGLDisplayList* first = cache.Acquire(patch);
    nEGLDisplayList* second = cache.Acquire(patch);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Both calls count as queries, but only the first misses and uploads; the second returns the
    // same list.
    EXPECT_EQ(cache.GetQueryCount(), 2u);
    EXPECT_EQ(cache.GetMissCount(), 1u);
    EXPECT_EQ(first->GetUserWord(), uintptr_t{0x40});

    const std::vector<nTerrainPageVertex> page = ReadPage(*first);
    // Index 2 x 65 + 5 is row 2, column 5, so the vertex must read (5, 2.5, -2).
    const nTerrainPageVertex& vertex = page[2 * 65 + 5];
    EXPECT_EQ(vertex.x, 5.0f);
    EXPECT_EQ(vertex.y, 2.5f);
    EXPECT_EQ(vertex.z, -2.0f);
    EXPECT_EQ(vertex.normal[1], 127);
    EXPECT_EQ(vertex.u, 0.5f);
    const nTerrainPageVertex& skirt = page[nTerrainPatch::SkirtVertex(nTerrainPatch::EdgeLastColumn, 2)];
    EXPECT_EQ(skirt.x, 64.0f);
    EXPECT_EQ(skirt.y, 1.5f);
    EXPECT_EQ(skirt.z, -2.0f);
    cache.ResetStatistics();
    EXPECT_EQ(cache.GetQueryCount(), 0u);
}

TEST_F(TerrainCacheTest, WithEveryPageBusyTheLastPageOfTheLowestCounterIsReplaced)
{
    const std::vector<nEGLDisplayList*> lists = FillEveryPage();
    ASSERT_EQ(cache.GetMissCount(), 32u);
    // Hitting patches 0 to 29 again raises their pages' counters to 2 and adds no misses. The
    // pages of patches 30 and 31 stay at 1.
    for (uint32_t k = 0; k < 30; ++k)
        EXPECT_EQ(cache.Acquire(patches[k]), lists[k]);
    EXPECT_EQ(cache.GetMissCount(), 32u);
    // Patches 30 and 31 were drawn once, in pages 1 and 0: page 1 goes.
    EXPECT_EQ(cache.Acquire(patches[32]), lists[30]);
    EXPECT_EQ(cache.Acquire(patches[31]), lists[31]);
    EXPECT_EQ(cache.GetMissCount(), 33u);
    // Vertex 100 is row 1, column 35. A height of 32 shows that patch 32's data now fills the page
    // patch 30 used.
    EXPECT_EQ(ReadPage(*lists[30])[100].y, 32.0f);
    // Patch 30 lost its page, so drawing it again misses.
    cache.Acquire(patches[30]);
    EXPECT_EQ(cache.GetMissCount(), 34u);
}

TEST_F(TerrainCacheTest, AgeingBringsCountersToZeroAndNoFurther)
{
    const std::vector<nEGLDisplayList*> lists = FillEveryPage();
    for (int i = 0; i < 3; ++i)
        cache.Acquire(patches[0]);
    // Patch 0's page (the last one) now counts 4, the others 1; ageing past zero must not wrap.
    for (int i = 0; i < 6; ++i)
        cache.Age();
    // With every counter at zero, the last page, patch 0's page 31, is again the one replaced.
    EXPECT_EQ(cache.Acquire(patches[32]), lists[0]);
}

TEST_F(TerrainCacheTest, WithoutPagesNothingIsDrawn)
{
    cache.Free();
    // Without pages, Acquire still counts a query and a miss but returns null.
    EXPECT_EQ(cache.Acquire(patches[0]), nullptr);
    EXPECT_EQ(cache.GetQueryCount(), 1u);
    EXPECT_EQ(cache.GetMissCount(), 1u);
}

// Pages rebuild their buffers in place; the VBO counters must follow each buffer exactly.
TEST_F(TerrainCacheTest, BuffersAreCountedOnceWhateverTheirLife)
{
    const nMemCounters before = MemGetCounters(MemCategoryVBO);
    {
        // Destroying a buffer that was never created must leave the counters as they were.
        nEGLVBO neverCreated;
        nEGLVBO recreated;
        ASSERT_TRUE(recreated.Create(64, 1, 0));
        // The second Create replaces the first buffer. The live count therefore rises by one, and
        // the bytes follow the latest size: 32, not 64 + 32.
        ASSERT_TRUE(recreated.Create(32, 1, 0));
        const nMemCounters live = MemGetCounters(MemCategoryVBO);
        EXPECT_EQ(live.liveCount, before.liveCount + 1);
        EXPECT_EQ(live.liveBytes, before.liveBytes + 32);
        // An explicit Free followed by the destructor must not take the buffer off the counters
        // twice.
        recreated.Free();
    }
    const nMemCounters after = MemGetCounters(MemCategoryVBO);
    EXPECT_EQ(after.liveCount, before.liveCount);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
}

namespace
{
// Records the matrix each draw of its program goes up with (ModelViewProjectionMatrix, which is the
// model matrix while view and projection are the identity).
class PlacementProgram : public nEGLProgram
{
public:
    PlacementProgram(nGPURenderer* renderer, std::vector<nMatrix4>& placements)
        : nEGLProgram(renderer), m_placements(placements)
    {
    }
    void SetUniformMatrix4(const nEGLShaderInputLocation* location, const float* values,
                           uint32_t count) override
    {
        // Only uploads to the program's ModelViewProjectionMatrix input are recorded, found by
        // comparing locations. Every upload, recorded or not, still goes on to the base class so
        // drawing proceeds.
        const nGPUProgramInput* input = FindInput(SemanticModelViewProjectionMatrix);
        if (input && input->location.get() == location)
        {
            nMatrix4 matrix;
            std::copy(values, values + 16, matrix.m);
            m_placements.push_back(matrix);
        }
        nEGLProgram::SetUniformMatrix4(location, values, count);
    }

private:
    std::vector<nMatrix4>& m_placements;
};

class PlacementRenderer : public nEGLRenderer
{
public:
    using nEGLRenderer::nEGLRenderer;
    // Every program this renderer makes records into the same placements vector, so the test reads
    // one list whatever program a material gets.
    nEGLProgram* NewProgram() override { return new PlacementProgram(this, placements); }

    std::vector<nMatrix4> placements;
};
} // namespace

// The patches of one terrain share its item: each must still go up with its own placement.
TEST_F(TerrainCacheTest, EachPatchOfOneItemIsDrawnAtItsOwnPlacement)
{
    OpenedOnSharedWindow<PlacementRenderer> opened(renderer, engine);
    ASSERT_TRUE(opened.Open()) << log;
    nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, TestMaterial::Default);
    // The material's render data comes from the renderer opened here, before anything is drawn
    // with it.
    material->renderData = opened.renderer.SetupMaterial(material.Get());
    FlatPatch first(1, 0.0f, material.Get());
    FlatPatch second(2, 0.0f, material.Get());
    // The shared item sits one unit down, and each recorded matrix must carry that offset
    // alongside the patch's own x.
    StubRenderItem ground(nMatrix4::FromTranslation(0.0f, -1.0f, 0.0f));
    nGPURenderPrimitiveList patches(MemCategoryRenderer);
    ASSERT_TRUE(patches.Resize(3));
    *patches.At(0) = nGPURenderPrimitive{nRenderablePrimitive::KindTerrainNode, &ground, nullptr, &first};
    *patches.At(1) = nGPURenderPrimitive{nRenderablePrimitive::KindTerrainNode, &ground, nullptr, &second};
    *patches.At(2) = nGPURenderPrimitive{nRenderablePrimitive::KindTerrainNode, &ground, nullptr, &first};
    opened.renderer.ResetStatistics();
    opened.renderer.DrawPrimitiveList(patches, nGPUPass{nGPUPass::Base, nGPUPass::BlendOpaque, 2, nullptr});
    ASSERT_EQ(opened.renderer.placements.size(), 3u) << "one placement a patch";
    for (size_t i = 0; i < 3; ++i)
    {
        const nVector at = opened.renderer.placements[i].GetTranslation();
        // The first patch appears at entries 0 and 2 with x 64, the second at entry 1 with x 128;
        // y is -1 from the item.
        EXPECT_EQ(at.x, i == 1 ? 128.0f : 64.0f) << i;
        EXPECT_EQ(at.y, -1.0f) << i;
    }
    // All three primitives share one item, yet three item changes are counted and three lists are
    // drawn: the first patch's two draws are not merged.
    EXPECT_EQ(opened.renderer.GetBatchCounters().itemChanges, 3u);
    EXPECT_EQ(opened.renderer.GetStatistics().listsDrawn, 3u);
}
