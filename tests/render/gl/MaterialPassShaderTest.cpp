#include "render/gl/TestMaterials.h"
#include "render/gl/nMaterialPassShader.h"
#include "render/gl/nShader.h"
#include "render/gl/nShaderSemantic.h"
#include "render/shader/nOperatorShaderBlocks.h"
#include "render/shader/nValueShaderBlocks.h"

#include "support/CapturedLog.h"
#include "support/StubEngineServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Restarts one character after each match, so overlapping matches are counted too.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

struct Sources
{
    std::string vertex;
    std::string fragment;
};

class MaterialPassShaderTest : public testing::Test
{
protected:
    nSharedPtr<nMaterial> Material(TestMaterial kind) { return MakeTestMaterial(&engine, kind); }
    // Returns false and leaves sources untouched when the builder refuses the pass; otherwise both
    // sources are written from the assembled shader.
    bool Build(const nMaterial& material, uint32_t pass, Sources& sources,
               const nMaterialPassTexts& texts = StandInPassTexts(), bool skinned = false)
    {
        nShader shader;
        if (!BuildMaterialPassShader(material, pass, skinned, texts, shader))
            return false;
        shader.AssembleGLSL(sources.vertex, sources.fragment, false);
        return true;
    }
    // Compares with tests/render/gl/golden/<name>; KESTRUN_UPDATE_GOLDEN=1 rewrites the file.
    static void ExpectGolden(const std::string& name, const std::string& text)
    {
        // KESTRUN_TEST_SOURCE_DIR is a string literal, joined to the folder at compile time.
        const std::string path = std::string(KESTRUN_TEST_SOURCE_DIR "/gl/golden/") + name;
        // With the variable set, the text is written first and then read back, so the comparison
        // passes and the file holds the new text. A missing golden file reads as empty and fails
        // any nonempty text.
        if (std::getenv("KESTRUN_UPDATE_GOLDEN"))
            std::ofstream(path, std::ios::binary) << text;
        std::ifstream file(path, std::ios::binary);
        std::stringstream golden;
        golden << file.rdbuf();
        EXPECT_EQ(text, golden.str()) << name;
    }

    // Holds everything the builder logs during one test; several tests end by requiring it empty
    // or equal to exact warnings.
    CapturedLog log;
    StubEngineServices engine;
};
} // namespace

TEST_F(MaterialPassShaderTest, AmbientAndPointPassesOfTwoMaterials)
{
    for (TestMaterial kind : {TestMaterial::Default, TestMaterial::DiffuseTexture})
    {
        nSharedPtr<nMaterial> material = Material(kind);
        for (uint32_t pass : {MaterialPassAmbient, MaterialPassPoint})
        {
            Sources sources;
            ASSERT_TRUE(Build(*material, pass, sources));
            // For example, the default material's ambient pass compares with default_pass followed
            // by that pass's number, then .vert and .frag.
            const std::string name = std::string(TestMaterialName(kind)) + "_pass" + std::to_string(pass);
            ExpectGolden(name + ".vert", sources.vertex);
            ExpectGolden(name + ".frag", sources.fragment);
        }
    }
    EXPECT_EQ(log.text, "");
}

TEST_F(MaterialPassShaderTest, SkinAndAlphaTestReachEveryPass)
{
    nSharedPtr<nMaterial> material = Material(TestMaterial::AlphaTested);
    for (uint32_t pass = 0; pass < MaterialPassCount; ++pass)
    {
        Sources sources;
        // Built skinned, the AlphaTested material must carry the bone matrices, the bone index
        // attribute and the skinned position into every vertex source, and the alpha discard into
        // every fragment source, whatever the pass.
        ASSERT_TRUE(Build(*material, pass, sources, StandInPassTexts(), true)) << pass;
        EXPECT_NE(sources.vertex.find("uniform mat4 bone_mtx[16];\n"), std::string::npos) << pass;
        EXPECT_NE(sources.vertex.find("attribute vec4 bone_idx;\n"), std::string::npos) << pass;
        EXPECT_NE(sources.vertex.find("vec4 v_f_position = v_skin_mtx * vec4(a_position, 1.0);\n"),
                  std::string::npos)
            << pass;
        EXPECT_NE(sources.fragment.find("uniform float u_alpha_threshold;\n"), std::string::npos) << pass;
        EXPECT_NE(sources.fragment.find(" < u_alpha_threshold) discard;\n"), std::string::npos) << pass;
        // No '%' may remain anywhere in the fragment source.
        EXPECT_EQ(sources.fragment.find("%"), std::string::npos) << pass << sources.fragment;
    }
}

// As the raytracer does: the material's own colours and gloss, the object's +z for a normal.
TEST_F(MaterialPassShaderTest, ChannelsWithoutATreeTakeTheMaterialsOwnValues)
{
    nSharedPtr<nMaterial> material = Material(TestMaterial::Default);
    nShaderMap* map = material->shaderMap;
    // A null root leaves the map without a tree for that channel, so the builder has to take the
    // value from the material itself.
    delete map->roots[nShaderMap::RootDiffuse];
    map->roots[nShaderMap::RootDiffuse] = nullptr;
    delete map->roots[nShaderMap::RootNormal];
    map->roots[nShaderMap::RootNormal] = nullptr;
    // A glossiness tree of a colour cannot stand where a float is used.
    delete map->roots[nShaderMap::RootGlossiness];
    // A diffuse parameter block gives vec4, so the Glossiness root now has the wrong type; the
    // builder must log this and use its default, as the last check expects.
    map->roots[nShaderMap::RootGlossiness] =
        new nMaterialParamShaderBlock(nMaterialParamShaderBlock::ParamDiffuse);
    Sources sources;
    ASSERT_TRUE(Build(*material, MaterialPassGBuffer, sources));
    // The geometry's normal, the material's own diffuse colour and gloss, as the blocks give them.
    EXPECT_NE(sources.fragment.find("varying vec3 _n_varying_normal"), std::string::npos) << sources.fragment;
    const size_t diffuse = sources.fragment.find("gl_FragData[1] = vec4(_n_mat_param");
    ASSERT_NE(diffuse, std::string::npos) << sources.fragment;
    // "gl_FragData[1] = vec4(" is 22 characters, so the name starts right after it and ends before
    // its first '.', the swizzle; that name must be declared as a vec4 uniform.
    const std::string diffuseName =
        sources.fragment.substr(diffuse + 22, sources.fragment.find('.', diffuse) - diffuse - 22);
    EXPECT_NE(sources.fragment.find("uniform vec4 " + diffuseName + ";"), std::string::npos)
        << sources.fragment;
    const size_t gloss = sources.fragment.find("gl_FragData[2] = vec4(");
    ASSERT_NE(gloss, std::string::npos) << sources.fragment;
    // ".xyz, " is 6 characters; the gloss term is the text between it and the closing parenthesis,
    // and it must be declared as a float uniform.
    const std::string glossName = sources.fragment.substr(sources.fragment.find(".xyz, ", gloss) + 6,
                                                          sources.fragment.find(')', gloss) -
                                                              sources.fragment.find(".xyz, ", gloss) - 6);
    EXPECT_NE(sources.fragment.find("uniform float " + glossName + ";"), std::string::npos)
        << sources.fragment;
    EXPECT_EQ(log.text, "[!] The Glossiness tree of material 'default' gives vec4, its default is used.\n");
}

TEST_F(MaterialPassShaderTest, ShadowPassesDeclareTheirMapsAndSplits)
{
    nSharedPtr<nMaterial> material = Material(TestMaterial::Default);
    Sources sources;
    ASSERT_TRUE(Build(*material, MaterialPassDirectionalShadow, sources, StandInPassTexts(2)));
    // With 2 splits the fragment gets one slice distance and one pssm_ matrix per split.
    EXPECT_EQ(Count(sources.fragment, "_slice_distance;\n"), 2u);
    EXPECT_EQ(Count(sources.fragment, "uniform mat4 pssm_"), 2u);
    EXPECT_NE(sources.fragment.find("uniform sampler2DShadow pssm;\n"), std::string::npos);
    const size_t filter = sources.fragment.find("float ComputePCF(");
    const size_t split = sources.fragment.find("float SplitShadow(");
    // GLSL needs a function declared before its use, hence the filter before the split's look-up
    // and both before main.
    EXPECT_LT(filter, split) << "the split's look-up calls the filter's taps";
    EXPECT_LT(split, sources.fragment.find("void main()"));
    // Rebuilding into the same sources replaces them, as the count of 4 rather than 2 + 4 shows.
    ASSERT_TRUE(Build(*material, MaterialPassDirectionalShadow, sources, StandInPassTexts(4)));
    EXPECT_EQ(Count(sources.fragment, "_slice_distance;\n"), 4u);

    ASSERT_TRUE(Build(*material, MaterialPassPointShadow, sources));
    // The point shadow pass declares six psm_ matrices whatever the split count.
    EXPECT_EQ(Count(sources.fragment, "uniform mat4 psm_"), 6u);
    EXPECT_NE(sources.fragment.find("float ComputePCF(vec3 p, mat4 m, sampler2DShadow s) { return 1.0; }\n"
                                    "void main()"),
              std::string::npos)
        << "the filter is declared before main";
    ASSERT_TRUE(Build(*material, MaterialPassSpotProjectedShadow, sources));
    EXPECT_NE(sources.fragment.find("uniform sampler2D u_pjm;\n"), std::string::npos);
    EXPECT_NE(sources.fragment.find("SpotShadow(v_vpos, _l_normal, u_lvp, u_ssm_projection, u_ssm)"),
              std::string::npos)
        << "the spot's own look-up shadows it";
    EXPECT_NE(sources.fragment.find("vec3 l, mat4 m, sampler2DShadow s) { return 1.0; }\nvoid main()"),
              std::string::npos)
        << "the look-up is declared before main";

    // Without the PSM and SplitShadow texts, the point and directional shadow passes are refused,
    // each logging the missing text and its pass number, 4 and 6 here.
    nMaterialPassTexts missing = StandInPassTexts();
    missing.psm = nullptr;
    missing.splitShadow = nullptr;
    nShader shader;
    EXPECT_FALSE(BuildMaterialPassShader(*material, MaterialPassPointShadow, false, missing, shader));
    EXPECT_FALSE(BuildMaterialPassShader(*material, MaterialPassDirectionalShadow, false, missing, shader));
    EXPECT_EQ(log.text,
              "[!] No 'PSM;' text in the shader dictionary: pass 4 of material 'default' is not built.\n"
              "[!] No 'SplitShadow;' text in the shader dictionary: pass 6 of material 'default' is not "
              "built.\n");
}
