#include "render/gl/nMaterialPassShader.h"

#include "core/base/nLog.h"
#include "geometry/nMaterial.h"
#include "render/gl/nGLSLShaderTreeCompiler.h"
#include "render/gl/nGLSLText.h"
#include "render/gl/nShader.h"
#include "render/gl/nShaderSemantic.h"
#include "render/shader/nGeometryShaderBlocks.h"
#include "render/shader/nShaderMap.h"
#include "render/shader/nShaderValueType.h"
#include "render/shader/nValueShaderBlocks.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t Uniform = nShaderInput::Uniform;
constexpr uint32_t Attribute = nShaderInput::Attribute;
constexpr uint32_t Vertex = nShaderInput::VertexStage;
constexpr uint32_t Fragment = nShaderInput::FragmentStage;
// The sampler type every shadow map is declared with; the spot light's projection map uses a plain
// 2D sampler instead.
constexpr uint32_t ShadowSampler = ShaderTypeSampler2DShadow;

// A material channel as the pass templates name it, the shader-map root that fills it, the
// value types the template can use and what stands in when the channel has no usable tree: what
// the raytracer takes, so that a material drawn and traced looks alike. A colour or a gloss stands
// for the material's own value (a Material Parameter block of that index), a normal for the
// geometry's; a self-illumination is none and an opacity whole. The text is the last resort, for
// a stand-in block that cannot be made: a new material's values.
struct Channel
{
    // The text looked for in the fragment code; SubstituteChannels skips the channel when it does
    // not occur, so its tree is never compiled.
    const char* placeholder;
    const char* rootName;
    // Index into the shader map's roots; a null root there means the channel has no tree.
    uint32_t root;
    // A bitmask tested with & against the compiled block's type: Diffuse takes vec3 or vec4, so a
    // float tree is refused and the default is used.
    uint32_t acceptedTypes;
    // Either a Material Parameter index or one of the negative markers below.
    int32_t standIn;
    const char* fallback;
};

// Negative so they stay apart from parameter indices, which are passed on as uint32_t.
constexpr int32_t NoStandIn = -1;
constexpr int32_t GeometryNormal = -2;

// SubstituteChannels walks this table in order, handling each channel at most once per pass.
const Channel Channels[] = {
    {"%in.normal%", "Normal", nShaderMap::RootNormal, ShaderTypeVec3, GeometryNormal,
     "float3(0.0, 0.0, 1.0)"},
    {"%in.diffuse%", "Diffuse", nShaderMap::RootDiffuse, ShaderTypeVec3 | ShaderTypeVec4,
     nMaterialParamShaderBlock::ParamDiffuse, "float3(1.0, 1.0, 1.0)"},
    {"%in.specular%", "Specular", nShaderMap::RootSpecular, ShaderTypeVec3 | ShaderTypeVec4,
     nMaterialParamShaderBlock::ParamSpecular, "float3(1.0, 1.0, 1.0)"},
    {"%in.glossiness%", "Glossiness", nShaderMap::RootGlossiness, ShaderTypeFloat,
     nMaterialParamShaderBlock::ParamGlossiness, "0.4"},
    {"%in.constant%", "Constant", nShaderMap::RootConstant, ShaderTypeVec3 | ShaderTypeVec4, NoStandIn,
     "float3(0.0, 0.0, 0.0)"},
    {"%in.opacity%", "Opacity", nShaderMap::RootOpacity, ShaderTypeFloat, NoStandIn, "1.0"},
};

// Blends four bone matrices by the weights. The indices arrive as floats and are turned into ints,
// and Build declares 16 matrices, so every index must be below 16.
const char* const SkinVertex =
    "v_skin_mtx = bone_mtx[int(bone_idx.x)] * bone_w.x + bone_mtx[int(bone_idx.y)] * "
    "bone_w.y + bone_mtx[int(bone_idx.z)] * bone_w.z + bone_mtx[int(bone_idx.w)] * "
    "bone_w.w;\n";

const char* const ProjectedVertex = "%out.position% = u_mvp_matrix * v_f_position;\n";
// Also hands the view-space position to the fragment stage, where lighting and the shadow lookups
// read it.
const char* const ViewPositionVertex = "v_vpos = (u_mv_matrix * v_f_position).xyz;\n"
                                       "%out.position% = u_mvp_matrix * v_f_position;\n";
// Declared in the fragment stage, since v_f_normal is only computed there (Build puts it in the
// fragment code).
const char* const ViewNormal = "vec3 v_normal_view = u_nmv_matrix * v_f_normal;\n";
// pcf starts at 1, fully lit. The lookup text that follows it in the fragment code sets the value
// ShadowMix later reads.
const char* const ShadowStart = "float3\tfrag_viewpos = v_vpos;\nfloat\tpcf = 1.0;\n";

// L runs from the light to the fragment, N is the unit view-space normal.
const char* const PointLighting =
    "float3\t_l_vector = v_vpos - u_lvp;\n"
    "float\t_l_distance = length(_l_vector);\n"
    "float3\t_l_direction = _l_vector / max(_l_distance, 0.000001);\n"
    "float3\t_l_normal = normalize(v_normal_view);\n"
    "float\tk_attn = u_lr > 0.0 ? max(1.0 - _l_distance / u_lr, 0.0) : 1.0;\n"
    "float\t_f_diffuse = max(-dot(_l_direction, _l_normal), 0.0) * k_attn;\n"
    "float\t_f_specular = pow(max(-dot(_l_direction, normalize(reflect(v_vpos, _l_normal))), 0.0), "
    "max(%in.glossiness% * 96.0, 0.0001)) * k_attn;\n"
    "float3\t_f_color = %in.diffuse%.xyz * u_ldiff * _f_diffuse + %in.specular%.xyz * u_lspec * "
    "_f_specular;\n";

// No attenuation: u_lvd is the light's direction in view space. The gloss exponent is glossiness *
// 96 (0.4 gives 38.4), floored at 0.0001 so pow always gets a positive exponent.
const char* const DirectionalLighting =
    "float3\t_l_normal = normalize(v_normal_view);\n"
    "float\t_f_diffuse = max(-dot(u_lvd, _l_normal), 0.0);\n"
    "float\t_f_specular = pow(max(-dot(u_lvd, normalize(reflect(v_vpos, _l_normal))), 0.0), "
    "max(%in.glossiness% * 96.0, 0.0001));\n"
    "float3\t_f_color = %in.diffuse%.xyz * u_ldiff * _f_diffuse + %in.specular%.xyz * u_lspec * "
    "_f_specular;\n";

// Full inside the cone, fading to 0 at cone + edge; nothing behind the light.
const char* const SpotCone =
    "float\ts_attn = dot(u_lvd, _l_direction);\n"
    "if (s_attn < u_lcone)\n"
    "\ts_attn = s_attn < 0.0 ? 0.0 : max((s_attn - u_ledge) / (u_lcone - u_ledge), 0.0);\n"
    "else\n"
    "\ts_attn = 1.0;\n";

// pcf 1 keeps the lit colour, 0 gives u_shadow_color, and 0.5 lands halfway between them.
const char* const ShadowMix = "_f_color = mix(u_shadow_color, _f_color, pcf);\n";

// Holds references to the material, texts and shader, so all three must outlive it; each instance
// serves one Build call.
class PassBuilder
{
public:
    PassBuilder(const nMaterial& material, uint32_t pass, bool skinned, const nMaterialPassTexts& texts,
                nShader& shader)
        : m_material(material), m_pass(pass), m_skinned(skinned), m_texts(texts), m_shader(shader)
    {
    }

    // False when the material has no shader map or a needed text is missing. Inputs already added
    // before that stay on the shader.
    bool Build();

private:
    // Writes straight into the shader rather than buffering; count is the array length, as with
    // the 16 bone matrices.
    void Add(const char* name, uint32_t type, uint32_t semantic, uint32_t kind, uint32_t scope,
             uint32_t count = 1)
    {
        m_shader.AddInput(name, type, semantic, kind, scope, count);
    }
    // False after the line that names the missing text.
    bool Require(const char* text, const char* tag) const;
    bool AddShadowFilter();
    void DepthTemplate();
    void GBufferTemplate();
    void AmbientTemplate();
    bool PointTemplate(bool shadowed);
    bool DirectionalTemplate(bool shadowed);
    bool SpotTemplate(bool shadowed, bool projected);
    void LightStart();
    void PositionedLightStart();
    // The light's colour as the fragment's, with the ambient pass's terms added in a summed pass.
    void LightEnd(const char* lightColour);
    void SubstituteChannels();

    const nMaterial& m_material;
    uint32_t m_pass;
    bool m_skinned;
    const nMaterialPassTexts& m_texts;
    nShader& m_shader;
    // Set by Build for the ambient-combined passes and read only by LightEnd.
    bool m_withAmbient = false;
    std::string m_vertex;
    std::string m_fragment;
    // Whole-text blocks (the filter and split lookups), stored apart from the fragment body as the
    // shader's fragmentDeclarations.
    std::string m_fragmentDeclarations;
};

// A null text means the dictionary lacks it; tag is only the name that goes into the log line.
bool PassBuilder::Require(const char* text, const char* tag) const
{
    if (text)
        return true;
    nLogHolder::Get() << "[!] No '" << tag << "' text in the shader dictionary: pass " << m_pass
                      << " of material '" << m_material.name << "' is not built.\n";
    return false;
}

// The pcf text is shared by all shadowed lights. Its two uniforms are declared alongside it, and
// the text goes in once per pass.
bool PassBuilder::AddShadowFilter()
{
    if (!Require(m_texts.pcf, m_texts.pcfTag))
        return false;
    Add("u_iss", ShaderTypeFloat, SemanticInverseShadowMapSize, Uniform, Fragment);
    Add("u_lsb", ShaderTypeFloat, SemanticLightShadowBias, Uniform, Fragment);
    m_fragmentDeclarations += m_texts.pcf;
    m_fragmentDeclarations += '\n';
    return true;
}

// Also the default case, so any pass number Build does not name builds as a depth pass. Depth
// comes from the fragment's own z, and the opacity keeps alpha testing working.
void PassBuilder::DepthTemplate()
{
    Add("u_mvp_matrix", ShaderTypeMat4, SemanticModelViewProjectionMatrix, Uniform, Vertex);
    m_vertex += ProjectedVertex;
    m_fragment += "// ATI requires color to be written for depth only.\n"
                  "%out.color% = vec4(%in.fragcoord%.zzz, %in.opacity%);\n"
                  "// nVidia requires depth to be written for depth only.\n"
                  "%out.depth% = %out.color%.z;";
}

// Four targets: view normal with view depth, diffuse, specular with gloss, and the constant term.
// u_mvp_matrix was already declared by Build.
void PassBuilder::GBufferTemplate()
{
    Add("u_mv_matrix", ShaderTypeMat4, SemanticModelViewMatrix, Uniform, Vertex);
    m_shader.AddVarying("v_depth", "float");
    m_vertex += "v_depth = (u_mv_matrix * v_f_position).z;\n"
                "%out.position% = u_mvp_matrix * v_f_position;\n";
    Add("u_nmv_matrix", ShaderTypeMat3, SemanticNormalViewMatrix, Uniform, Fragment);
    m_fragment += "float3 v_normal_view = u_nmv_matrix * v_f_normal;\n"
                  "%out.color0% = float4(v_normal_view, v_depth);\n"
                  "%out.color1% = float4(%in.diffuse%.xyz, 1.0);\n"
                  "%out.color2% = float4(%in.specular%.xyz, %in.glossiness%);\n"
                  "%out.color3% = float4(%in.constant%.xyz, 0.0);\n";
}

// Unlit: diffuse scaled by the ambient colour plus the constant term, as LightEnd adds in the
// combined passes.
void PassBuilder::AmbientTemplate()
{
    Add("u_mvp_matrix", ShaderTypeMat4, SemanticModelViewProjectionMatrix, Uniform, Vertex);
    Add("u_ambient", ShaderTypeVec3, SemanticAmbientColor, Uniform, Fragment);
    m_vertex += ProjectedVertex;
    m_fragment += "%out.color% = float4(%in.diffuse%.xyz * u_ambient + %in.constant%.xyz, %in.opacity%);\n";
}

// The view-space position every light pass lights.
void PassBuilder::LightStart()
{
    Add("u_mv_matrix", ShaderTypeMat4, SemanticModelViewMatrix, Uniform, Vertex);
    m_shader.AddVarying("v_vpos", "float3");
    m_vertex += ViewPositionVertex;
}

// Point and spot lights: a position and a range.
void PassBuilder::PositionedLightStart()
{
    LightStart();
    Add("u_nmv_matrix", ShaderTypeMat3, SemanticNormalViewMatrix, Uniform, Fragment);
    m_fragment += ViewNormal;
    Add("u_lvp", ShaderTypeVec3, SemanticLightViewPosition, Uniform, Fragment);
    Add("u_lr", ShaderTypeFloat, SemanticLightRange, Uniform, Fragment);
    Add("u_ldiff", ShaderTypeVec3, SemanticLightDiffuseColor, Uniform, Fragment);
    Add("u_lspec", ShaderTypeVec3, SemanticLightSpecularColor, Uniform, Fragment);
}

// For a plain point pass this writes float4(_f_color, opacity); with m_withAmbient the ambient and
// constant terms join inside the same vector.
void PassBuilder::LightEnd(const char* lightColour)
{
    m_fragment += "%out.color% = float4(";
    m_fragment += lightColour;
    if (m_withAmbient)
    {
        Add("u_ambient", ShaderTypeVec3, SemanticAmbientColor, Uniform, Fragment);
        m_fragment += " + %in.diffuse%.xyz * u_ambient + %in.constant%.xyz";
    }
    m_fragment += ", %in.opacity%);";
}

// Point lights attenuate linearly: range 10 at distance 4 gives 0.6, and a range of 0 or less
// turns falloff off.
bool PassBuilder::PointTemplate(bool shadowed)
{
    PositionedLightStart();
    if (shadowed)
    {
        if (!Require(m_texts.psm, m_texts.psmTag))
            return false;
        Add("psm", ShadowSampler, SemanticLightShadowMap0, Uniform, Fragment);
        // One matrix per cube face, on consecutive semantics starting at LightShadowMatrix0.
        for (uint32_t face = 0; face < 6; ++face)
        {
            const std::string name = "psm_" + std::to_string(face) + "_projection_matrix";
            Add(name.c_str(), ShaderTypeMat4, SemanticLightShadowMatrix0 + face, Uniform, Fragment);
        }
        if (!AddShadowFilter())
            return false;
        Add("u_vtl", ShaderTypeMat4, SemanticViewToLightMatrix, Uniform, Fragment);
        // The lookup goes ahead of PointLighting so pcf is set before ShadowMix reads it.
        m_fragment += ShadowStart;
        m_fragment += m_texts.psm;
        m_fragment += '\n';
    }
    m_fragment += PointLighting;
    if (shadowed)
    {
        Add("u_shadow_color", ShaderTypeVec3, SemanticLightShadowColor, Uniform, Fragment);
        m_fragment += ShadowMix;
    }
    LightEnd("_f_color");
    return true;
}

// The split lookup reads the view normal and the light's direction, so both come first.
bool PassBuilder::DirectionalTemplate(bool shadowed)
{
    LightStart();
    Add("u_nmv_matrix", ShaderTypeMat3, SemanticNormalViewMatrix, Uniform, Fragment);
    m_fragment += ViewNormal;
    Add("u_lvd", ShaderTypeVec3, SemanticLightViewDirection, Uniform, Fragment);
    if (shadowed)
    {
        if (!Require(m_texts.pssm, m_texts.pssmTag))
            return false;
        Add("pssm", ShadowSampler, SemanticLightShadowMap0, Uniform, Fragment);
        // Held to 2..4 splits: a count of 1 declares 2 and a count of 6 declares 4.
        const uint32_t splits = m_texts.splitCount < 2 ? 2 : m_texts.splitCount > 4 ? 4 : m_texts.splitCount;
        for (uint32_t split = 0; split < splits; ++split)
        {
            const std::string index = std::to_string(split);
            Add(("pssm_" + index + "_slice_distance").c_str(), ShaderTypeFloat,
                SemanticLightPSSMSliceDistance0 + split, Uniform, Fragment);
            Add(("pssm_" + index + "_projection_matrix").c_str(), ShaderTypeMat4,
                SemanticLightShadowMatrix0 + split, Uniform, Fragment);
        }
        // Short-circuits, so a missing split text logs only that tag and adds no filter.
        if (!Require(m_texts.splitShadow, m_texts.splitShadowTag) || !AddShadowFilter())
            return false;
        m_fragmentDeclarations += m_texts.splitShadow;
        m_fragmentDeclarations += '\n';
        m_fragment += ShadowStart;
        m_fragment += m_texts.pssm;
        m_fragment += '\n';
    }
    Add("u_ldiff", ShaderTypeVec3, SemanticLightDiffuseColor, Uniform, Fragment);
    Add("u_lspec", ShaderTypeVec3, SemanticLightSpecularColor, Uniform, Fragment);
    m_fragment += DirectionalLighting;
    if (shadowed)
    {
        Add("u_shadow_color", ShaderTypeVec3, SemanticLightShadowColor, Uniform, Fragment);
        m_fragment += ShadowMix;
    }
    LightEnd("_f_color");
    return true;
}

// The projection map's matrix shares LightShadowMatrix0 with the shadow map's. The colour is
// projected first, then shadowed, and LightEnd scales it by the cone term.
bool PassBuilder::SpotTemplate(bool shadowed, bool projected)
{
    PositionedLightStart();
    Add("u_lvd", ShaderTypeVec3, SemanticLightViewDirection, Uniform, Fragment);
    Add("u_lcone", ShaderTypeFloat, SemanticLightSpotCone, Uniform, Fragment);
    Add("u_ledge", ShaderTypeFloat, SemanticLightSpotEdge, Uniform, Fragment);
    if (shadowed)
    {
        if (!Require(m_texts.spotShadow, m_texts.spotShadowTag))
            return false;
        Add("u_ssm", ShadowSampler, SemanticLightShadowMap0, Uniform, Fragment);
        Add("u_ssm_projection", ShaderTypeMat4, SemanticLightShadowMatrix0, Uniform, Fragment);
        if (!AddShadowFilter())
            return false;
        m_fragmentDeclarations += m_texts.spotShadow;
        m_fragmentDeclarations += '\n';
    }
    m_fragment += PointLighting;
    // Example with cone 0.9 and edge 0.8: a cosine of 0.85 gives (0.85 - 0.8) / 0.1 = 0.5.
    // Anything below 0.8 gives 0.
    m_fragment += SpotCone;
    if (projected)
    {
        Add("u_pjm", ShaderTypeSampler2D, SemanticLightProjectionMap, Uniform, Fragment);
        Add("u_pjm_projection", ShaderTypeMat4, SemanticLightShadowMatrix0, Uniform, Fragment);
        m_fragment += "float4\t_pjm_uv = u_pjm_projection * float4(v_vpos, 1.0);\n"
                      "_f_color *= texture2D(u_pjm, _pjm_uv.xy / _pjm_uv.w).rgb;\n";
    }
    if (shadowed)
    {
        Add("u_shadow_color", ShaderTypeVec3, SemanticLightShadowColor, Uniform, Fragment);
        // Unlike the point and directional passes, no pcf variable is used; SpotShadow from the
        // declarations gives the lit share directly.
        m_fragment += "_f_color = mix(u_shadow_color, _f_color,\n"
                      "\tSpotShadow(v_vpos, _l_normal, u_lvp, u_ssm_projection, u_ssm));\n";
    }
    LightEnd("_f_color * s_attn");
    return true;
}

// Each channel the code names is compiled once from its tree, or takes its default when the
// map has none, the compile is refused, or the tree gives a type the template cannot use.
void PassBuilder::SubstituteChannels()
{
    nGLSLShaderTreeCompiler compiler;
    // The compiler gathers code for every channel it compiles, and that code is put in front of
    // the bodies only after the loop.
    compiler.Reset(&m_shader);
    const nShaderMap& map = *m_material.shaderMap;
    // The blocks that stand in for missing trees, kept while the compiler may name them.
    std::vector<std::unique_ptr<nShaderBlock>> standIns;
    for (const Channel& channel : Channels)
    {
        if (m_fragment.find(channel.placeholder) == std::string::npos)
            continue;
        const char* replacement = nullptr;
        if (nShaderBlock* root = map.roots[channel.root])
        {
            const nCShaderBlock* compiled =
                compiler.Compile(root, channel.placeholder, nShaderTreeCompiler::FragmentStage);
            if (compiled && (compiled->type & channel.acceptedTypes))
                replacement = compiled->name.c_str();
            else if (compiled)
            {
                const char* typeName = nGLSLText::TypeName(compiled->type);
                nLogHolder::Get() << "[!] The " << channel.rootName << " tree of material '"
                                  << m_material.name << "' gives " << (typeName ? typeName : "no value")
                                  << ", its default is used.\n";
            }
        }
        if (!replacement && channel.standIn != NoStandIn)
        {
            // A failed nothrow allocation leaves a null entry, so the literal fallback is used.
            std::unique_ptr<nShaderBlock>& block = standIns.emplace_back(
                channel.standIn == GeometryNormal
                    ? static_cast<nShaderBlock*>(new (std::nothrow) nGeometryNormalShaderBlock())
                    : new (std::nothrow) nMaterialParamShaderBlock(uint32_t(channel.standIn)));
            const nCShaderBlock* compiled =
                block ? compiler.Compile(block.get(), channel.placeholder, nShaderTreeCompiler::FragmentStage)
                      : nullptr;
            replacement = compiled ? compiled->name.c_str() : nullptr;
        }
        if (!replacement)
            replacement = channel.fallback;
        // Replaces every occurrence, including those that LightEnd and the alpha test added.
        nGLSLText::ReplaceAll(m_fragment, channel.placeholder, replacement);
    }
    // Inserted after all channels so the compiled definitions come before the template lines that
    // use their names.
    m_vertex.insert(0, compiler.GetVertexCode());
    m_fragment.insert(0, compiler.GetFragmentCode());
}

// The order matters: inputs and the v_f_* lines first, then the template, then the alpha test,
// then substitution, which must see every placeholder.
bool PassBuilder::Build()
{
    if (!m_material.shaderMap)
    {
        nLogHolder::Get() << "[!] No shader tree in material '" << m_material.name << "'.\n";
        return false;
    }
    if (m_skinned)
    {
        Add("bone_mtx", ShaderTypeMat4, SemanticBoneMatrix, Uniform, Vertex, 16);
        Add("bone_idx", ShaderTypeVec4, SemanticBoneIndex, Attribute, Vertex);
        Add("bone_w", ShaderTypeVec4, SemanticBoneWeight, Attribute, Vertex);
        m_shader.AddVarying("v_skin_mtx", "mat4");
        m_vertex += SkinVertex;
    }
    Add("a_position", ShaderTypeVec3, SemanticPosition, Attribute, Vertex);
    Add("u_mvp_matrix", ShaderTypeMat4, SemanticModelViewProjectionMatrix, Uniform, Vertex);
    if (m_skinned)
    {
        m_vertex += "float4 v_f_position = v_skin_mtx * float4(a_position, 1.0);\n";
        // The normal goes through the skin matrix's rotation part and is renormalised, since
        // blended matrices need not keep unit length.
        m_fragment += "float3 v_f_normal = normalize(mat3(v_skin_mtx) * %in.normal%);\n";
    }
    else
    {
        m_vertex += "float4 v_f_position = float4(a_position, 1.0);\n";
        m_fragment += "float3\tv_f_normal = %in.normal%;\n";
    }

    bool built = true;
    uint32_t pass = m_pass;
    // Shifts each ambient-combined pass onto the plain light pass at the same distance from
    // MaterialPassPoint, e.g. AmbientPoint becomes Point. Both ranges must keep the same order.
    if (pass >= MaterialPassAmbientPoint && pass <= MaterialPassAmbientSpotProjectedShadow)
    {
        pass -= MaterialPassAmbientPoint - MaterialPassPoint;
        m_withAmbient = true;
    }
    switch (pass)
    {
    case MaterialPassGBuffer:
        GBufferTemplate();
        break;
    case MaterialPassAmbient:
        AmbientTemplate();
        break;
    case MaterialPassPoint:
    case MaterialPassPointShadow:
        built = PointTemplate(pass == MaterialPassPointShadow);
        break;
    case MaterialPassDirectional:
    case MaterialPassDirectionalShadow:
        built = DirectionalTemplate(pass == MaterialPassDirectionalShadow);
        break;
    case MaterialPassSpot:
    case MaterialPassSpotShadow:
    case MaterialPassSpotProjected:
    case MaterialPassSpotProjectedShadow:
        built = SpotTemplate(pass == MaterialPassSpotShadow || pass == MaterialPassSpotProjectedShadow,
                             pass >= MaterialPassSpotProjected);
        break;
    default:
        DepthTemplate();
        break;
    }
    if (!built)
        return false;

    if (m_material.renderFlags & MaterialAlphaTest)
    {
        Add("u_alpha_threshold", ShaderTypeFloat, SemanticMaterialAlphaThreshold, Uniform, Fragment);
        // Inserted before SubstituteChannels so its opacity placeholder is replaced too, and at
        // the front so discarded fragments skip the lighting.
        m_fragment.insert(0, "if (%in.opacity% < u_alpha_threshold) discard;\n");
    }
    SubstituteChannels();
    // The strings are copied as byte ranges, so the builder's strings may end with it.
    m_shader.vertexCode.Set(m_vertex.data(), m_vertex.data() + m_vertex.size());
    m_shader.fragmentCode.Set(m_fragment.data(), m_fragment.data() + m_fragment.size());
    m_shader.fragmentDeclarations.Set(m_fragmentDeclarations.data(),
                                      m_fragmentDeclarations.data() + m_fragmentDeclarations.size());
    return true;
}
} // namespace

bool BuildMaterialPassShader(const nMaterial& material, uint32_t pass, bool skinned,
                             const nMaterialPassTexts& texts, nShader& shader)
{
    // A temporary builder: nothing of it outlives this call except what it wrote into shader.
    return PassBuilder(material, pass, skinned, texts, shader).Build();
}
