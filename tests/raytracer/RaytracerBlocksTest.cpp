/*
 * Evaluates single shader blocks and small block trees on the CPU at one resolved hit, and
 * compares each result with the value the table expects. SetUp traces one ray from (0, 0, -5)
 * along +z into a wall that has been moved 10 along x. It resolves the hit and keeps it with the
 * raytracer for every later evaluation. Make and Connect build trees whose blocks the fixture
 * owns, and Evaluate runs a tree at the stored hit. The second test covers channel fallbacks
 * without a shader map, and the depth limit.
 */
#include "RaytracerFixture.h"

#include "geometry/nTexture.h"
#include "raytracer/nRaytracerShaderValue.h"
#include "render/shader/nComponentShaderBlocks.h"
#include "render/shader/nGeometryShaderBlocks.h"
#include "render/shader/nOperatorShaderBlocks.h"
#include "render/shader/nResourceShaderBlocks.h"
#include "render/shader/nSceneShaderBlocks.h"
#include "render/shader/nValueShaderBlocks.h"

#include <functional>
#include <memory>

namespace
{

// A hit on the wall at the middle of the view, and blocks evaluated there.
class RaytracerBlocksTest : public RaytracerFixture
{
public: // the case table builds its trees through it
    void SetUp() override
    {
        RaytracerFixture::SetUp();
        wall = AddWall(10.0f);
        // The object moves to x = 10 while the ray runs along x = 0. So the hit lies at x = -10 in
        // object space, and the model matrix carries a translation of 10 in x; the vertex-stream
        // and Mul cases expect both.
        wall->GetObject().SetPosition(nVector(10.0f, 0.0f, 0.0f));
        nGeometry& geometry = *wall->GetObject().GetGeometry();
        // Corner i gets u = i, so u grows across the wall; the UV stream case expects 0.95 at the
        // hit.
        geometry.uvSets[0].Resize(4);
        for (uint32_t corner = 0; corner < 4; ++corner)
            *geometry.uvSets[0].At(corner) = nUV(float(corner), 0.5f);
        // The fixed-function map reads the vertex normals, which the grab computes.
        GiveFixedFunctionMap(MaterialOf(wall));
        // The raytracer is made only after the wall and its map are in place, since SetScene works
        // from the scene as it is at that call.
        raytracer = std::make_unique<nRaytracer>(nullptr);
        ASSERT_TRUE(raytracer->SetScene(scene));
        uint64_t rays = 0;
        // Every evaluation below reads this one hit, so the test stops here if the ray misses.
        raytracer->GetPrimaryHierarchy().TraceRay(hit, nVector(0, 0, -5), nVector(0, 0, 1), -1.0f, true,
                                                  rays);
        ASSERT_TRUE(hit.hit);
        raytracer->ResolveHit(hit);

        // The texture is reference-counted: this AddRef is paired with the Release in TearDown.
        texture = new nTexture(nullptr, 0, 0);
        texture->AddRef();
        texture->Allocate(4, 1, PixelFormatBGRA8);
        // Texel x gets red x * 64 and full alpha, so the reds run 0, 64, 128 and 192.
        for (uint32_t x = 0; x < 4; ++x)
            reinterpret_cast<uint32_t*>(texture->GetPixels())[x] = 0xFF000000u | (x * 64u) << 16;
    }

    void TearDown() override
    {
        texture->Release();
        RaytracerFixture::TearDown();
    }

    // Keeps the block in blocks so it lives as long as the fixture, and returns a plain pointer
    // that other blocks link to; the cast is exact because the object was made as Block.
    template <typename Block, typename... Args> Block* Make(Args&&... args)
    {
        blocks.push_back(std::make_unique<Block>(std::forward<Args>(args)...));
        return static_cast<Block*>(blocks.back().get());
    }

    // Inputs are bound in list order to slots 0, 1, 2 and on. A refused slot fails the test with
    // the block's kind name, but the block is still returned, so the remaining cases still run.
    template <typename Block, typename... Args>
    Block* Connect(std::initializer_list<nShaderBlock*> inputs, Args&&... args)
    {
        Block* block = Make<Block>(std::forward<Args>(args)...);
        uint32_t index = 0;
        for (nShaderBlock* input : inputs)
            EXPECT_TRUE(block->SetInput(index++, input)) << nShaderBlock::GetKindName(block->GetKind());
        return block;
    }

    // Fills the block's four colour components in r, g, b, a order.
    nColorShaderBlock* Colour(float r, float g, float b, float a)
    {
        nColorShaderBlock* block = Make<nColorShaderBlock>();
        const float values[4] = {r, g, b, a};
        std::copy(values, values + 4, block->color);
        return block;
    }

    // Returns the value even when evaluation failed, so callers that care must pass result and
    // check it.
    nRaytracerShaderValue Evaluate(const nShaderBlock* block, bool* result = nullptr)
    {
        nRaytracerShaderValue value;
        const bool evaluated = raytracer->EvaluateShaderBlock(hit, block, value, 0);
        if (result)
            *result = evaluated;
        return value;
    }

    nMObject* wall = nullptr;
    std::unique_ptr<nRaytracer> raytracer;
    nRaytracerHit hit;
    nTexture* texture = nullptr;
    std::vector<std::unique_ptr<nShaderBlock>> blocks;
};

TEST_F(RaytracerBlocksTest, BlocksHaveTheirCPUValues)
{
    struct Case
    {
        const char* name;
        std::function<nShaderBlock*(RaytracerBlocksTest&)> build;
        std::array<float, 4> expected;
    };
    using T = RaytracerBlocksTest;
    // Texel 3's red, 192, as a fraction of 255.
    const float red3 = float(192) / 255.0f;
    // Unpack maps c to 2c - 1, and Pack maps back by (c + 1) / 2. Swizzle selectors 3 and 1 pick z
    // and x, and the zero selectors leave z at 0 and w at 1. The normal faces the camera at -z,
    // the view vector is the ray's +z, and the ray through the view's middle gives screen UV 0.5.
    const Case cases[] = {
        // Texel i's centre lies at (i + 0.5) / 4, as the GPU filters: u wraps, and on the seam
        // between the last texel and the first the two are blended.
        {"Sampler at u -0.125 samples the last texel",
         [](T& t)
         {
             // u -0.125 wraps to 0.875 = (3 + 0.5) / 4, the centre of texel 3, so no neighbour is
             // blended in.
             return t.Connect<nSampler2dShaderBlock>(
                 {t.Make<nTextureShaderBlock>(t.texture), t.Make<nConstantShaderBlock>(-0.125f, 0.0f)});
         },
         {red3, 0, 0, 1}},
        {"Sampler at u 1.125 samples the first texel",
         [](T& t)
         {
             // u 1.125 wraps to 0.125, the centre of texel 0, whose red is 0.
             return t.Connect<nSampler2dShaderBlock>(
                 {t.Make<nTextureShaderBlock>(t.texture), t.Make<nConstantShaderBlock>(1.125f, 0.0f)});
         },
         {0, 0, 0, 1}},
        {"Sampler at u 1 blends the last texel and the first",
         [](T& t)
         {
             // u 1 lies halfway between the centres of texel 3 and texel 0, so red is (192 + 0) /
             // 2 = 96.
             return t.Connect<nSampler2dShaderBlock>(
                 {t.Make<nTextureShaderBlock>(t.texture), t.Make<nConstantShaderBlock>(1.0f, 0.0f)});
         },
         {float(96) / 255.0f, 0, 0, 1}},
        {"Sampler without a texture",
         [](T& t)
         {
             // A texture block made without arguments has no texture; the sampler still evaluates,
             // to opaque black.
             return t.Connect<nSampler2dShaderBlock>(
                 {t.Make<nTextureShaderBlock>(), t.Make<nConstantShaderBlock>(0.5f, 0.0f)});
         },
         {0, 0, 0, 1}},
        {"Build (2, 2, 2, 1) takes the x of each input",
         [](T& t)
         {
             // Each input's x fills one component: 1, 4 and 7. The expected w of 1 comes from the
             // block, not from the inputs.
             return t.Connect<nBuildShaderBlock>({t.Make<nConstantShaderBlock>(1.0f, 2.0f, 3.0f),
                                                  t.Make<nConstantShaderBlock>(4.0f, 5.0f, 6.0f),
                                                  t.Make<nConstantShaderBlock>(7.0f, 8.0f, 9.0f)},
                                                 2u, 2u, 2u, 1u);
         },
         {1, 4, 7, 1}},
        {"Unpack (1, 0.5, 0, 1)",
         [](T& t) { return t.Connect<nUnpackColorToVectorShaderBlock>({t.Colour(1, 0.5f, 0, 1)}); },
         {1, 0, -1, 1}},
        {"Pack (1, 0, -1, 1)",
         [](T& t) { return t.Connect<nPackVectorToColorShaderBlock>({t.Colour(1, 0, -1, 1)}); },
         {1, 0.5f, 0, 1}},
        {"Swizzle (z, x, none, none)",
         [](T& t) { return t.Connect<nSwizzleShaderBlock>({t.Colour(1, 2, 3, 4)}, 3u, 1u, 0u, 0u); },
         {3, 1, 0, 1}},
        {"Mul of a direction by the model matrix",
         [](T& t) {
             // w 0 drops the model translation, so the direction comes back unchanged.
             return t.Connect<nMulOperatorShaderBlock>(
                 {t.Make<nModelMatrixShaderBlock>(), t.Colour(1, 2, 3, 0)});
         },
         {1, 2, 3, 0}},
        {"Mul of a point by the model matrix",
         [](T& t) {
             // w 1 picks up the model translation of 10 in x: 1 + 10 = 11.
             return t.Connect<nMulOperatorShaderBlock>(
                 {t.Make<nModelMatrixShaderBlock>(), t.Colour(1, 2, 3, 1)});
         },
         {11, 2, 3, 1}},
        {"Mul of two vectors",
         [](T& t) {
             // With no matrix input the product is taken per component: 1·2, 2·3 and 3·4. w comes
             // out 1 rather than 4·5.
             return t.Connect<nMulOperatorShaderBlock>({t.Colour(1, 2, 3, 4), t.Colour(2, 3, 4, 5)});
         },
         {2, 6, 12, 1}},
        {"Mix",
         [](T& t)
         {
             // Glossiness 0.4 from material parameter 4 weights the first input and 0.6 weights
             // the second. So red 1 gives x 0.4 and green 1 gives y 0.6.
             return t.Connect<nMixOperatorShaderBlock>(
                 {t.Colour(1, 0, 0, 1), t.Colour(0, 1, 0, 1), t.Make<nMaterialParamShaderBlock>(4u)});
         },
         {0.4f, 0.6f, 0, 1}},
        {"Clamp",
         [](T& t)
         {
             // Each component is held between the matching components of the bounds: -1 rises to
             // 0, while 3 and 9 fall to 1.
             return t.Connect<nClampShaderBlock>(
                 {t.Colour(-1, 0.5f, 3, 9), t.Colour(0, 0, 0, 0), t.Colour(1, 1, 1, 1)});
         },
         {0, 0.5f, 1, 1}},
        {"Dot",
         [](T& t) {
             // 1·4 + 2·5 + 3·6 = 32, and it lands in x alone.
             return t.Connect<nDotOperatorShaderBlock>({t.Colour(1, 2, 3, 0), t.Colour(4, 5, 6, 0)});
         },
         {32, 0, 0, 1}},
        {"Material glossiness", [](T& t) { return t.Make<nMaterialParamShaderBlock>(4u); }, {0.4f, 0, 0, 1}},
        {"Material diffuse",
         [](T& t) { return t.Make<nMaterialParamShaderBlock>(0u); },
         {0.5f, 0.25f, 0.75f, 1}},
        {"Normal stream", [](T& t) { return t.Make<nGeometryNormalShaderBlock>(); }, {0, 0, -1, 1}},
        {"Vertex stream in object space",
         [](T& t) { return t.Make<nGeometryVertexShaderBlock>(); },
         {-10, 0, 10, 1}},
        {"UV stream", [](T& t) { return t.Make<nGeometryUVShaderBlock>(0u); }, {0.95f, 0.5f, 0, 0}},
        {"an absent UV set gives no value",
         [](T& t) { return t.Make<nGeometryUVShaderBlock>(2u); },
         {0, 0, 0, 0}},
        {"Screen UV", [](T& t) { return t.Make<nScreenUVShaderBlock>(); }, {0.5f, 0.5f, 0.5f, 1}},
        {"View vector", [](T& t) { return t.Make<nViewVectorShaderBlock>(); }, {0, 0, 1, 1}},
        {"Clock", [](T& t) { return t.Make<nClockShaderBlock>(); }, {0, 0, 0, 1}},
        {"Viewport has no value", [](T& t) { return t.Make<nViewportShaderBlock>(); }, {0, 0, 0, 0}},
    };
    // Every case must report success, including the absent UV set and the viewport: their all-zero
    // values are results, not failures.
    for (const Case& c : cases)
    {
        bool evaluated = false;
        const nRaytracerShaderValue value = Evaluate(c.build(*this), &evaluated);
        EXPECT_TRUE(evaluated) << c.name;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(value.vector[i], c.expected[i], 1e-5f) << c.name << ", component " << i;
    }
}

TEST_F(RaytracerBlocksTest, ChannelsFallBackWithoutAMapAndDeepTreesFail)
{
    // Checked while the fixed-function map is still set, so channel 9 gives -1 both with and
    // without a map.
    EXPECT_EQ(raytracer->EvaluateChannel(hit, 9).r, -1.0f);
    MaterialOf(wall).SetShaderMap(nullptr);
    const nMaterial* material = hit.material;
    // The hit holds the wall's material, so removing the map there changes what EvaluateChannel
    // sees for this hit without tracing again.
    ASSERT_EQ(material, &MaterialOf(wall));
    const nColor channels[] = {raytracer->EvaluateChannel(hit, 0), raytracer->EvaluateChannel(hit, 1),
                               raytracer->EvaluateChannel(hit, 2), raytracer->EvaluateChannel(hit, 7),
                               raytracer->EvaluateChannel(hit, 9)};
    EXPECT_EQ(channels[0].r, -1.0f);
    EXPECT_EQ(channels[1].b, 1.0f);
    EXPECT_EQ(channels[2].g, 0.25f);
    EXPECT_EQ(channels[3].r, 1.0f);
    for (float component : {channels[4].r, channels[4].g, channels[4].b, channels[4].a})
        EXPECT_EQ(component, -1.0f);

    // A chain deeper than the evaluator goes fails as a whole.
    nShaderBlock* chain = Colour(1, 1, 1, 1);
    // MaxShaderDepth normalize blocks are stacked on the colour block. The whole evaluation must
    // report failure rather than return a partial value.
    for (uint32_t i = 0; i < nRaytracer::MaxShaderDepth; ++i)
        chain = Connect<nNormalizeOperatorShaderBlock>({chain});
    bool evaluated = true;
    Evaluate(chain, &evaluated);
    EXPECT_FALSE(evaluated);
}

} // namespace
