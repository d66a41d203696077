/*
 * Exposes materials to scripts: natives read and set a material's name, colours, texture stages
 * and render flags, and the register function adds them along with a null material handle and the
 * channel and render-flag constants. Stage natives find a stage by its position, while Channel
 * natives find it by the channel bound to it. Changes to a stage's channel, UV set, active state
 * or texture are followed by Update. The shader map is rebuilt from the stages only when the new
 * value differs from the one held, or for textures only when the stage's usability changes, so
 * repeating a call with the same value costs no rebuild.
 */
#include "api/ScriptApiGroups.h"
#include "core/math/nVector.h"
#include "geometry/nMaterial.h"
#include "geometry/nTexture.h"
#include "render/nEngineServices.h"
#include "render/nRenderer.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/classes/ScriptMatrix.h"
#include "script/classes/ScriptVector.h"
#include "script/nObjectType.h"

// Lets the Native wrapper turn a handle argument into the nMaterial it names, accepting it only as
// a material handle.
template <> struct nHandleArg<nMaterial>
{
    static nMaterial* Get(HSQUIRRELVM vm, SQInteger index)
    {
        return GetObjectArg<nMaterial>(vm, index, ObjectTypeMaterial);
    }
};

namespace
{
SQInteger GetName(const ScriptArgs& args, nMaterial& material)
{
    return args.PushString(material.name.GetText());
}

// The renderer's data replaces what the material held; a renderer that makes none leaves none.
SQInteger Setup(const ScriptArgs&, nMaterial& material)
{
    // With no engine, or with an engine that has no renderer, renderData is left untouched.
    if (nRenderer* renderer = material.engine ? material.engine->GetRenderer() : nullptr)
        material.renderData = renderer->SetupMaterial(&material);
    return 0;
}

// One instance is made per colour member, chosen by the table; the colour goes out as a Vector
// with r, g, b and a in x, y, z and w.
template <nColor nMaterial::*Colour> SQInteger GetColour(const ScriptArgs& args, nMaterial& material)
{
    const nColor& colour = material.*Colour;
    return PushVector(args.GetVM(), nVector(colour.r, colour.g, colour.b, colour.a))
               ? 1
               : sq_throwerror(args.GetVM(), "Failed to create Vector instance.");
}

template <nColor nMaterial::*Colour> SQInteger SetColour(const ScriptArgs& args, nMaterial& material)
{
    nVector colour;
    // A non-vector at 3 raises an error, while a vector that IsFiniteVector rejects leaves the
    // colour unchanged and answers no value.
    if (!GetVectorArg(args.GetVM(), 3, colour))
        return SQ_ERROR;
    if (IsFiniteVector(args, colour))
        material.*Colour = nColor(colour.x, colour.y, colour.z, colour.w);
    return 0;
}

// The stage numbered by the argument at 3; null after "Texture stage out of range".
nTextureStage* StageArg(const ScriptArgs& args, nMaterial& material)
{
    const int32_t stage = args.GetInt(3);
    // Stages run from 0 to nTextureStageCount - 1, so -1 and nTextureStageCount both throw; after
    // a null, callers return SQ_ERROR so that the thrown error reaches the script.
    if (stage < 0 || stage >= int32_t(nTextureStageCount))
    {
        sq_throwerror(args.GetVM(), "Texture stage out of range");
        return nullptr;
    }
    return &material.stages[stage];
}

SQInteger StageGetChannel(const ScriptArgs& args, nMaterial& material)
{
    const nTextureStage* stage = StageArg(args, material);
    return stage ? args.PushInt(int32_t(stage->channel)) : SQ_ERROR;
}

SQInteger StageSetChannel(const ScriptArgs& args, nMaterial& material)
{
    nTextureStage* stage = StageArg(args, material);
    if (!stage)
        return SQ_ERROR;
    int32_t code = 0;
    // A code outside ChannelNone to ChannelBlendRGB leaves the stage as it was.
    if (!GetEnumArg(args, 4, ChannelNone, ChannelBlendRGB, code))
        return 0;
    const uint32_t channel = uint32_t(code);
    // Taken before the store, because afterwards the two are always equal.
    const bool rebound = channel != stage->channel;
    stage->channel = channel;
    // Update runs even when the channel is unchanged; only the shader map rebuild is skipped in
    // that case.
    material.Update();
    if (rebound)
        material.RebuildShaderMapFromStages();
    return 0;
}

SQInteger HasChannel(const ScriptArgs& args, nMaterial& material)
{
    // A channel code that no stage uses answers false rather than an error.
    return args.PushBool(material.GetChannel(uint32_t(args.GetInt(3)), false) != nullptr);
}

// The stage bound to the channel at 3; null after "Could not fetch texture stage from material".
nTextureStage* ChannelArg(const ScriptArgs& args, nMaterial& material, SQInteger index = 3)
{
    // Throws the error but still returns null, so each caller returns SQ_ERROR itself; the index
    // defaults to 3 and is 4 where the texture handle comes first.
    nTextureStage* stage = material.GetChannel(uint32_t(args.GetInt(index)), false);
    if (!stage)
        sq_throwerror(args.GetVM(), "Could not fetch texture stage from material");
    return stage;
}

SQInteger ChannelGetUVIndex(const ScriptArgs& args, nMaterial& material)
{
    const nTextureStage* stage = ChannelArg(args, material);
    return stage ? args.PushInt(stage->uvSet) : SQ_ERROR;
}

// An index no UV set has stays one (Update then turns the stage off) instead of wrapping onto a
// set that exists.
SQInteger ChannelSetUVIndex(const ScriptArgs& args, nMaterial& material)
{
    nTextureStage* stage = ChannelArg(args, material);
    if (!stage)
        return SQ_ERROR;
    const int32_t index = args.GetInt(4);
    // For example, 3 stays 3, while 300 and -1 both become 255; a plain narrowing would turn 300
    // into 44.
    const uint8_t uvSet = uint8_t(index >= 0 && index <= 255 ? index : 255);
    const bool changed = uvSet != stage->uvSet;
    stage->uvSet = uvSet;
    material.Update();
    if (changed)
        material.RebuildShaderMapFromStages();
    return 0;
}

SQInteger ChannelGetActive(const ScriptArgs& args, nMaterial& material)
{
    const nTextureStage* stage = ChannelArg(args, material);
    return stage ? args.PushBool(stage->active != 0) : SQ_ERROR;
}

SQInteger ChannelSetActive(const ScriptArgs& args, nMaterial& material)
{
    nTextureStage* stage = ChannelArg(args, material);
    if (!stage)
        return SQ_ERROR;
    // The bool is stored as 1 or 0, and the rebuild follows only when that differs from the flag
    // held.
    const uint8_t active = args.GetBool(4) ? 1 : 0;
    const bool changed = active != stage->active;
    stage->active = active;
    material.Update();
    if (changed)
        material.RebuildShaderMapFromStages();
    return 0;
}

SQInteger ChannelGetUVMatrix(const ScriptArgs& args, nMaterial& material)
{
    const nTextureStage* stage = ChannelArg(args, material);
    if (!stage)
        return SQ_ERROR;
    return PushMatrix4(args.GetVM(), stage->uvMatrix)
               ? 1
               : sq_throwerror(args.GetVM(), "Failed to create Matrix4 instance.");
}

SQInteger ChannelSetUVMatrix(const ScriptArgs& args, nMaterial& material)
{
    nTextureStage* stage = ChannelArg(args, material);
    if (!stage)
        return SQ_ERROR;
    nMatrix4 matrix;
    if (!GetMatrix4Arg(args.GetVM(), 4, matrix))
        return SQ_ERROR;
    // The matrix is stored without Update or a shader map rebuild.
    stage->uvMatrix = matrix;
    return 0;
}

SQInteger ChannelGetTexture(const ScriptArgs& args, nMaterial& material)
{
    const nTextureStage* stage = ChannelArg(args, material);
    return stage ? PushHandle(args.GetVM(), stage->texture.Get(), ObjectTypeTexture) : SQ_ERROR;
}

// A handle on no texture is an answer: the stage loses its texture and goes inactive. A stage
// that was drawn and stays drawn only changes what it samples.
SQInteger ChannelSetTexture(const ScriptArgs& args, nMaterial& material)
{
    void* texture = nullptr;
    // The texture handle is at 3 and the channel at 4, the reverse of the other Channel natives; a
    // handle on no texture passes this check with texture left null.
    if (!GetCObject(args.GetVM(), 3, texture, ObjectTypeTexture))
        return SQ_ERROR;
    nTextureStage* stage = ChannelArg(args, material, 4);
    if (!stage)
        return SQ_ERROR;
    // A usable stage given a real texture swaps it through ReplaceStageTexture, with Update but no
    // rebuild.
    if (stage->IsUsable() && texture)
    {
        material.ReplaceStageTexture(*stage, static_cast<nTexture*>(texture));
        material.Update();
        return 0;
    }
    // Otherwise the texture is stored and active follows it; a stage with no texture that now gets
    // one turns active, and if that makes it usable, the shader map is rebuilt.
    const bool wasUsable = stage->IsUsable();
    stage->texture = static_cast<nTexture*>(texture);
    stage->active = texture ? 1 : 0;
    material.Update();
    if (stage->IsUsable() != wasUsable)
        material.RebuildShaderMapFromStages();
    return 0;
}

SQInteger FlagSet(const ScriptArgs& args, nMaterial& material)
{
    const uint32_t flags = uint32_t(args.GetInt(3));
    // Several bits may be given at once; true sets them all and false clears them all, leaving the
    // other bits as they were.
    if (args.GetBool(4))
        material.renderFlags |= flags;
    else
        material.renderFlags &= ~flags;
    return 0;
}

SQInteger FlagGet(const ScriptArgs& args, nMaterial& material)
{
    // True when any bit of the mask is set, so a mask of two flags answers true if either one is
    // on.
    return args.PushBool((material.renderFlags & uint32_t(args.GetInt(3))) != 0);
}

SQInteger BuildShaderTreeFromFixedFunction(const ScriptArgs&, nMaterial& material)
{
    // Here the map is built first and Update follows, the reverse of the order the stage setters
    // use.
    material.BuildShaderMapFromStages();
    material.Update();
    return 0;
}

// The colour getters and setters share one template each, instantiated per member; Stage natives
// take a stage number at 3, and Channel natives take a channel code.
const nNativeEntry MaterialNatives[] = {
    {"MaterialGetName", Native<GetName>, ".x"},
    {"MaterialUpdate", Native<CallOf<&nMaterial::Update>>, ".x"},
    {"MaterialSetup", Native<Setup>, ".x"},
    {"MaterialGetAmbient", Native<GetColour<&nMaterial::ambient>>, ".x"},
    {"MaterialGetDiffuse", Native<GetColour<&nMaterial::diffuse>>, ".x"},
    {"MaterialGetSpecular", Native<GetColour<&nMaterial::specular>>, ".x"},
    {"MaterialGetSelfIllum", Native<GetColour<&nMaterial::selfIllumination>>, ".x"},
    {"MaterialSetAmbient", Native<SetColour<&nMaterial::ambient>>, ".xx"},
    {"MaterialSetDiffuse", Native<SetColour<&nMaterial::diffuse>>, ".xx"},
    {"MaterialSetSecular", Native<SetColour<&nMaterial::specular>>, ".xx"},
    {"MaterialSetSelfIllum", Native<SetColour<&nMaterial::selfIllumination>>, ".xx"},
    {"MaterialStageGetChannel", Native<StageGetChannel>, ".xi"},
    {"MaterialStageSetChannel", Native<StageSetChannel>, ".xii"},
    {"MaterialHasChannel", Native<HasChannel>, ".xi"},
    {"MaterialChannelGetUVIndex", Native<ChannelGetUVIndex>, ".xi"},
    {"MaterialChannelSetUVIndex", Native<ChannelSetUVIndex>, ".xii"},
    {"MaterialChannelGetActive", Native<ChannelGetActive>, ".xi"},
    {"MaterialChannelSetActive", Native<ChannelSetActive>, ".xib"},
    {"MaterialChannelGetUVMatrix", Native<ChannelGetUVMatrix>, ".xi"},
    {"MaterialChannelSetUVMatrix", Native<ChannelSetUVMatrix>, ".xix"},
    {"MaterialChannelGetTexture", Native<ChannelGetTexture>, ".xi"},
    {"MaterialChannelSetTexture", Native<ChannelSetTexture>, ".xxi"},
    {"MaterialFlagSet", Native<FlagSet>, ".xib"},
    {"MaterialFlagGet", Native<FlagGet>, ".xi"},
    {"MaterialBuildShaderTreeFromFixedFunction", Native<BuildShaderTreeFromFixedFunction>, ".x"},
};

// Interleaved as the group registers them; the detail and colour channels are the decal and light
// channels under older names, and no render flag has the value 2048.
const nIntegerConstantEntry MaterialConstants[] = {
    {"MaterialRenderUnlit", MaterialUnlit},
    {"ChannelNone", ChannelNone},
    {"MaterialRenderSmooth", MaterialSmoothing},
    {"ChannelDiffuse", ChannelDiffuse},
    {"MaterialRenderNormalMapTangent", MaterialNormalMapTangent},
    {"ChannelDecal", ChannelDecal},
    {"MaterialRenderNoFog", MaterialNoFog},
    {"ChannelDetail", ChannelDecal},
    {"MaterialRenderDoubleSided", MaterialDoubleSided},
    {"ChannelOpacity", ChannelOpacity},
    {"MaterialRenderWire", MaterialWireframe},
    {"ChannelSpecular", ChannelSpecular},
    {"MaterialRenderVertexColor", MaterialVertexColor},
    {"ChannelGlossiness", ChannelGlossiness},
    {"MaterialRenderParralax", MaterialParallaxDisplacement},
    {"ChannelNormal", ChannelNormal},
    {"MaterialRenderToonShading", MaterialToon},
    {"ChannelReflection", ChannelReflection},
    {"MaterialRenderNoDepthWrite", MaterialNoZWrite},
    {"ChannelSelfIllum", ChannelSelfIllumination},
    {"MaterialRenderNoDepthTest", MaterialNoZTest},
    {"ChannelLight", ChannelLightmap},
    {"MaterialRenderAlphaSoftZ", MaterialAlphaSoftZ},
    {"ChannelColor", ChannelLightmap},
    {"MaterialRenderAlphaInShadow", MaterialAlphaInShadow},
    {"ChannelBlendRGB", ChannelBlendRGB},
};
} // namespace

void RegisterMaterialApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, MaterialNatives);
    RegisterNullHandleConstant(vm, "NullMaterial", ObjectTypeMaterial);
    RegisterIntegerConstants(vm, MaterialConstants);
}
