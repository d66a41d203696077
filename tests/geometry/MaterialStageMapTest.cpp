#include "geometry/MaterialTestSupport.h"
#include "geometry/nGeometry.h"
#include "render/shader/nResourceShaderBlocks.h"
#include "render/shader/nShaderMap.h"

#include <algorithm>
#include <vector>

namespace
{
// The textures the map's Texture blocks sample, in the map's block order.
std::vector<const nTexture*> SampledTextures(const nMaterial& material)
{
    std::vector<const nTexture*> textures;
    if (material.shaderMap)
        for (const nShaderBlock* block : material.shaderMap->CollectBlocks())
            if (block->GetKind() == ShaderBlockTexture)
                textures.push_back(static_cast<const nTextureShaderBlock*>(block)->texture.Get());
    return textures;
}
} // namespace

// The materials a geometry makes for itself get the map of their stages at once, as a material
// read without a "ShaderMap" does.
TEST_F(MaterialFixture, MaterialsTheEngineMakesHaveTheMapOfTheirStages)
{
    nGeometry geometry(&engine);
    ASSERT_TRUE(geometry.AllocateMaterials(2, true));
    for (uint32_t slot = 0; slot < 2; ++slot)
    {
        const nMaterial* made = geometry.GetMaterial(slot);
        ASSERT_TRUE(made && made->shaderMap) << slot;
        EXPECT_TRUE(made->shaderMapFollowsStages);
    }
    nMaterial read(&engine);
    ASSERT_TRUE(Read(read, ""));
    EXPECT_TRUE(read.shaderMapFollowsStages);
}

// A new texture on a stage the map samples changes what the map samples, the map itself kept;
// when another stage samples the same texture the map is built again, each stage then sampling
// its own. A map given whole (as one read from a "ShaderMap") samples what it sampled.
TEST_F(MaterialFixture, ANewStageTextureIsSampledByAMapBuiltFromTheStages)
{
    WriteTexture("a.tga");
    WriteTexture("b.tga");
    nMaterial material(&engine);
    ASSERT_TRUE(Read(material, Stage(0, "Diffuse", "a.tga")));
    nTexture* a = engine.textures["a.tga"].Get();
    nTexture* b = engine.LoadTexture("b.tga", false, false);
    ASSERT_TRUE(a && b);
    const nShaderMap* built = material.shaderMap;
    EXPECT_EQ(SampledTextures(material), std::vector<const nTexture*>{a});
    material.ReplaceStageTexture(*material.GetChannel(ChannelDiffuse, true), b);
    EXPECT_EQ(material.shaderMap, built);
    EXPECT_EQ(SampledTextures(material), std::vector<const nTexture*>{b});

    nMaterial shared(&engine);
    ASSERT_TRUE(Read(shared, Stage(0, "Diffuse", "a.tga") + Stage(1, "Specular", "a.tga")));
    built = shared.shaderMap;
    shared.ReplaceStageTexture(*shared.GetChannel(ChannelDiffuse, true), b);
    EXPECT_NE(shared.shaderMap, built);
    std::vector<const nTexture*> sampled = SampledTextures(shared);
    std::sort(sampled.begin(), sampled.end());
    std::vector<const nTexture*> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sampled, expected);

    nMaterial given(&engine);
    ASSERT_TRUE(Read(given, Stage(0, "Diffuse", "a.tga")));
    given.SetShaderMap(nShaderMap::CreateFromFixedFunction(given));
    EXPECT_FALSE(given.shaderMapFollowsStages);
    built = given.shaderMap;
    given.ReplaceStageTexture(*given.GetChannel(ChannelDiffuse, true), b);
    given.RebuildShaderMapFromStages();
    EXPECT_EQ(given.shaderMap, built);
    EXPECT_EQ(SampledTextures(given), std::vector<const nTexture*>{a});
    EXPECT_EQ(given.GetChannel(ChannelDiffuse, true)->texture.Get(), b);
}

// Turning a stage off builds the map again without it.
TEST_F(MaterialFixture, AStageTurnedOffLeavesTheMapBuiltFromTheStages)
{
    WriteTexture("a.tga");
    nMaterial material(&engine);
    ASSERT_TRUE(Read(material, Stage(0, "Diffuse", "a.tga")));
    material.GetChannel(ChannelDiffuse, true)->active = 0;
    material.RebuildShaderMapFromStages();
    EXPECT_TRUE(material.shaderMapFollowsStages);
    EXPECT_TRUE(SampledTextures(material).empty());
}
