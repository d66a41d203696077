/*
 * Tests that material passes compile and link through the GL renderer. They cover the standard
 * test materials, skinned and unskinned program sets, shadow passes across filter qualities and
 * split counts, materials without a shader tree, a shader dictionary missing entries, the
 * renderer's count of live materials, and a shader tree using every block kind. The fixture sets
 * PCF quality 1 and three splits, loads the dictionary while core data is mounted for SetUp only,
 * and clears the log. Most tests finish by checking that no line containing "[!]" was logged.
 */
#include "GLFixture.h"
#include "ShaderLibrarySupport.h"

#include "render/gl/TestMaterials.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nShaderSemantic.h"
#include "render/shader/nComponentShaderBlocks.h"
#include "render/shader/nGeometryShaderBlocks.h"
#include "render/shader/nOperatorShaderBlocks.h"
#include "render/shader/nResourceShaderBlocks.h"
#include "render/shader/nSceneShaderBlocks.h"
#include "render/shader/nShaderValueType.h"
#include "render/shader/nValueShaderBlocks.h"
#include "support/TemporaryFiles.h"

#include <string>

class MaterialPassTest : public GLFixture
{
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        // Set before the dictionary loads, so shadow passes in the tests start from PCF quality 1
        // and three splits.
        SetInt("ShadowMapping:PCF:Quality", 1);
        SetInt("ShadowMapping:PSSM:Split", 3);
        // Scoped to SetUp, so the dictionary is read while the mount exists and the mount ends
        // with SetUp.
        CoreDataMount core;
        ASSERT_TRUE(renderer.LoadShaderDictionary());
        log.clear();
    }
    void TearDown() override
    {
        // Frees the dictionary loaded in SetUp before the fixture's own teardown.
        renderer.FreeShaderLibrary();
        GLFixture::TearDown();
    }
    void SetInt(const char* key, int32_t value) { SetRegistryInt(renderer, key, value); }
    // Stores the renderer's material on the nMaterial, which holds it, and returns that material
    // cast to the GL type.
    nEGLMaterial* Setup(nMaterial& material)
    {
        material.renderData = renderer.SetupMaterial(&material);
        return static_cast<nEGLMaterial*>(material.renderData.Get());
    }
    // The passes summed with the ambient terms are built here, on first use, as a draw builds them.
    static bool Linked(nEGLMaterial& gpu, uint32_t pass, bool skinned = false)
    {
        // A program name of 0 means no GL program was made.
        return gpu.UseProgram(pass, skinned)->GetName() != 0;
    }
};

// Four material kinds, every pass, skinned and unskinned: each one links, no error is logged, and
// setup is logged by material name.
TEST_F(MaterialPassTest, EveryPassLinksForTheUsualMaterials)
{
    for (TestMaterial kind : {TestMaterial::Default, TestMaterial::DiffuseTexture,
                              TestMaterial::TangentNormalMap, TestMaterial::AlphaTested})
    {
        nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, kind);
        nEGLMaterial* gpu = Setup(*material);
        ASSERT_NE(gpu, nullptr);
        EXPECT_EQ(gpu->GetMaterial(), material.Get());
        for (uint32_t pass = 0; pass < MaterialPassCount; ++pass)
            for (bool skinned : {false, true})
                EXPECT_TRUE(Linked(*gpu, pass, skinned))
                    << TestMaterialName(kind) << " pass " << pass << (skinned ? " skinned" : "") << "\n"
                    << log;
        EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("[H] Setup material '") + TestMaterialName(kind) + "'.\n"),
                  std::string::npos);
        log.clear();
    }
}

// One material dresses a skinned geometry and one drawn as stored: each draw takes the set its
// vertices need, whichever was set up first, and only the skinned set reads bones.
TEST_F(MaterialPassTest, AMaterialKeepsASkinnedAndAnUnskinnedSet)
{
    for (bool skinnedFirst : {true, false})
    {
        nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, TestMaterial::Default);
        // Only the set for skinnedFirst is built at setup. The other set stays null until Linked
        // asks for it.
        material->renderData = renderer.SetupMaterialFor(material.Get(), skinnedFirst);
        auto* gpu = static_cast<nEGLMaterial*>(material->renderData.Get());
        ASSERT_NE(gpu, nullptr);
        EXPECT_NE(gpu->GetProgram(MaterialPassAmbient, skinnedFirst), nullptr);
        EXPECT_EQ(gpu->GetProgram(MaterialPassAmbient, !skinnedFirst), nullptr) << "made when first needed";
        for (uint32_t pass = 0; pass < MaterialPassCount; ++pass)
        {
            ASSERT_TRUE(Linked(*gpu, pass, true) && Linked(*gpu, pass, false)) << pass << log;
            const nGPUProgramInput* bones = gpu->GetProgram(pass, true)->FindInput(SemanticBoneMatrix);
            ASSERT_NE(bones, nullptr) << pass;
            // The skinned set declares a bone matrix input with 16 entries and a valid location.
            // The unskinned set has no such input, and the two programs are distinct.
            EXPECT_EQ(bones->count, 16u);
            EXPECT_GE(bones->location->location, 0) << pass;
            EXPECT_EQ(gpu->GetProgram(pass, false)->FindInput(SemanticBoneMatrix), nullptr) << pass;
            EXPECT_NE(gpu->GetProgram(pass, true), gpu->GetProgram(pass, false));
        }
    }
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
}

TEST_F(MaterialPassTest, ShadowPassesLinkForEveryFilterAndSplit)
{
    nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, TestMaterial::DiffuseTexture);
    nEGLMaterial* gpu = Setup(*material);
    ASSERT_NE(gpu, nullptr);
    // Qualities 0, 2 and 3, added to SetUp's 1, cover point, spot and projected spot shadows.
    // Build is called again after each quality change and before linking.
    for (int32_t quality : {0, 2, 3})
    {
        SetInt("ShadowMapping:PCF:Quality", quality);
        for (uint32_t pass :
             {MaterialPassPointShadow, MaterialPassSpotShadow, MaterialPassSpotProjectedShadow})
            EXPECT_TRUE(gpu->Build(material.Get(), pass) && Linked(*gpu, pass))
                << quality << " " << pass << log;
    }
    SetInt("ShadowMapping:PCF:Quality", 1);
    for (int32_t split = 1; split <= 9; ++split)
    {
        SetInt("ShadowMapping:PSSM:Split", split);
        ASSERT_TRUE(gpu->Build(material.Get(), MaterialPassDirectionalShadow)) << split << log;
        nEGLProgram& program = *gpu->GetProgram(MaterialPassDirectionalShadow);
        // Split counts clamp to 2..4: 1 expects 2 slice distances, 3 expects 3 and 9 expects 4.
        // Names for higher indices must be absent.
        const uint32_t splits = split < 2 ? 2 : split > 4 ? 4 : static_cast<uint32_t>(split);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const std::string name = "pssm_" + std::to_string(i) + "_slice_distance";
            const nGPUProgramInput* distance = program.FindInput(name.c_str());
            EXPECT_EQ(distance != nullptr, i < splits) << split << " " << name;
            if (distance)
            {
                EXPECT_GE(distance->location->location, 0) << split << " " << name;
            }
        }
    }
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
}

// A material with no shader map logs one error per pass. Every pass stays unbuilt and refuses to
// bind.
TEST_F(MaterialPassTest, WithoutAShaderMapNoPassIsBuilt)
{
    nSharedPtr<nMaterial> material(new nMaterial(&engine));
    material->name = "bare";
    nEGLMaterial* gpu = Setup(*material);
    ASSERT_NE(gpu, nullptr);
    std::string expected = "[H] Setup material 'bare'.\n";
    for (uint32_t pass = 0; pass < MaterialPassCount; ++pass)
    {
        expected += "[!] No shader tree in material 'bare'.\n";
        EXPECT_FALSE(Linked(*gpu, pass));
        EXPECT_FALSE(gpu->GetProgram(pass)->Bind(nullptr)) << "an unbuilt pass draws nothing";
    }
    EXPECT_EQ(log, expected);
}

TEST_F(MaterialPassTest, APassWhoseDictionaryTextIsMissingStaysUnlinked)
{
    {
        TemporaryFiles folder;
        // The dictionary holds only a 3x3 PCF entry and a SpotShadow entry, so entries other
        // passes look up are absent.
        folder.Write(
            "shaders/egl2/dict.txt",
            "<NML=1.0>\n<PCF=<3x3=\"float ComputePCF(vec3 p, mat4 m, sampler2DShadow s) { return 1.0; }\">>\n"
            "<SpotShadow=\"float SpotShadow(vec3 p, vec3 n, vec3 l, mat4 m, sampler2DShadow s) "
            "{ return 1.0; }\">\n");
        CoreDataMount mount(folder.GetDirectory().string());
        ASSERT_TRUE(renderer.LoadShaderDictionary());
        nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, TestMaterial::Default);
        nEGLMaterial* gpu = Setup(*material);
        // The log names the missing text and the pass number. The 3Split part follows from SetUp's
        // three splits.
        EXPECT_NE(
            log.find(
                "[!] No 'PSM;' text in the shader dictionary: pass 4 of material 'default' is not built.\n"),
            std::string::npos)
            << log;
        EXPECT_NE(
            log.find("[!] No 'PSSM:3Split;' text in the shader dictionary: pass 6 of material 'default' is "
                     "not built.\n"),
            std::string::npos);
        // Only the passes whose text is missing stay unlinked; spot shadow and the point light
        // pass still link.
        EXPECT_FALSE(Linked(*gpu, MaterialPassPointShadow));
        EXPECT_FALSE(Linked(*gpu, MaterialPassDirectionalShadow));
        EXPECT_TRUE(Linked(*gpu, MaterialPassSpotShadow)) << log;
        EXPECT_TRUE(Linked(*gpu, MaterialPassPoint));
    }
}

// Each SetupMaterial call adds one live entry, even for the same material, and dropping each
// shared pointer removes one.
TEST_F(MaterialPassTest, TheRendererKnowsItsLiveMaterials)
{
    nSharedPtr<nMaterial> material = MakeTestMaterial(&engine, TestMaterial::Default);
    const uint32_t before = renderer.GetMaterials().GetCount();
    nSharedPtr<nRenderMaterial> first(renderer.SetupMaterial(material.Get()));
    nSharedPtr<nRenderMaterial> second(renderer.SetupMaterial(material.Get()));
    EXPECT_EQ(renderer.GetMaterials().GetCount(), before + 2);
    first = nullptr;
    EXPECT_EQ(renderer.GetMaterials().GetCount(), before + 1);
    second = nullptr;
    EXPECT_EQ(renderer.GetMaterials().GetCount(), before);
}

namespace
{
// Sets each input in order starting from slot 0. On failure the message shows the block kind and
// the index after its increment, which is one past the slot that failed.
template <typename Block> Block* Connect(Block* block, std::initializer_list<nShaderBlock*> inputs)
{
    uint32_t index = 0;
    for (nShaderBlock* input : inputs)
        EXPECT_TRUE(block->SetInput(index++, input)) << block->GetKindName(block->GetKind()) << " " << index;
    return block;
}

// Fills the first three components with the same value, whatever type is set.
nShaderBlock* Constant(uint32_t type, float value)
{
    auto* constant = new nConstantShaderBlock();
    constant->type = type;
    constant->value[0] = constant->value[1] = constant->value[2] = value;
    return constant;
}
} // namespace

// Every kind that compiles to code, in trees of the types the channels take, gives GLSL that links.
TEST_F(MaterialPassTest, TreesOfEveryKindLink)
{
    // Alpha test is on and six roots are filled. The texture, vertex, clock, colour and normal
    // blocks each feed several parents, so the trees share nodes.
    nSharedPtr<nMaterial> material(new nMaterial(&engine));
    material->name = "every_kind";
    material->renderFlags |= MaterialAlphaTest;
    auto* map = new nShaderMap();
    material->SetShaderMap(map);
    auto* texture = new nTextureShaderBlock(nullptr);
    auto* vertex = new nGeometryVertexShaderBlock();
    // UV offset: the screen UV is divided by a swizzle of the viewport, scaled by 0.01 and added
    // to UV set 0.
    auto* screenScale = Connect(new nDivOperatorShaderBlock(),
                                {new nScreenUVShaderBlock(),
                                 Connect(new nSwizzleShaderBlock(3, 4, 0, 0), {new nViewportShaderBlock()})});
    auto* uv =
        Connect(new nAddOperatorShaderBlock(),
                {new nGeometryUVShaderBlock(0),
                 Connect(new nMulOperatorShaderBlock(), {screenScale, Constant(ShaderTypeVec2, 0.01f)})});
    auto* colour = new nGeometryVertexColorShaderBlock();
    auto* clock = new nClockShaderBlock();
    map->roots[nShaderMap::RootDiffuse] =
        Connect(new nMixOperatorShaderBlock(),
                {Connect(new nSampler2dShaderBlock(), {texture, uv}),
                 Connect(new nMulOperatorShaderBlock(),
                         {new nColorShaderBlock(),
                          Connect(new nBuildShaderBlock(2, 3, 4, 1), {colour, colour, colour})}),
                 Connect(new nClampShaderBlock(),
                         {Connect(new nSinusShaderBlock(), {clock}), Constant(ShaderTypeFloat, 0.0f),
                          Constant(ShaderTypeFloat, 1.0f)})});
    auto* normalSample = Connect(new nSampler2dShaderBlock(), {texture, new nGeometryUVShaderBlock(1)});
    map->roots[nShaderMap::RootNormal] =
        Connect(new nNormalizeOperatorShaderBlock(),
                {Connect(new nMulOperatorShaderBlock(),
                         {new nGeometryTangentFrameShaderBlock(),
                          Connect(new nUnpackColorToVectorShaderBlock(),
                                  {Connect(new nSwizzleShaderBlock(1, 2, 3, 0), {normalSample})})})});
    map->roots[nShaderMap::RootSpecular] =
        Connect(new nAbsShaderBlock(),
                {Connect(new nPackVectorToColorShaderBlock(),
                         {Connect(new nCrossOperatorShaderBlock(),
                                  {new nViewVectorShaderBlock(),
                                   Connect(new nSwizzleShaderBlock(1, 2, 3, 0),
                                           {Connect(new nMulOperatorShaderBlock(),
                                                    {new nModelViewMatrixShaderBlock(), vertex})})})})});
    auto* normal = new nGeometryNormalShaderBlock();
    map->roots[nShaderMap::RootGlossiness] = Connect(
        new nPowShaderBlock(),
        {Connect(new nDotOperatorShaderBlock(),
                 {Connect(new nMulOperatorShaderBlock(), {new nNormalViewMatrixShaderBlock(), normal}),
                  Connect(new nMulOperatorShaderBlock(), {new nNormalMatrixShaderBlock(), normal})}),
         Connect(new nCosinusShaderBlock(), {clock})});
    map->roots[nShaderMap::RootConstant] =
        Connect(new nSubOperatorShaderBlock(),
                {new nMaterialParamShaderBlock(nMaterialParamShaderBlock::ParamSelfIllumination),
                 Connect(new nMulOperatorShaderBlock(), {new nGeometrySkinningShaderBlock(), vertex})});
    map->roots[nShaderMap::RootOpacity] =
        Connect(new nMulOperatorShaderBlock(),
                {new nMaterialParamShaderBlock(nMaterialParamShaderBlock::ParamOpacity),
                 Connect(new nSwizzleShaderBlock(4, 0, 0, 0),
                         {Connect(new nMulOperatorShaderBlock(), {new nModelMatrixShaderBlock(), vertex})})});

    // Every pass must link in its skinned set, with no error logged.
    nEGLMaterial* gpu = Setup(*material);
    ASSERT_NE(gpu, nullptr);
    for (uint32_t pass = 0; pass < MaterialPassCount; ++pass)
        EXPECT_TRUE(Linked(*gpu, pass, true)) << pass << "\n" << log;
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
}
