/*
 * Reads a "Material" tag into this material. ParseTag resets the material and hands each child
 * either to a dedicated reader (render mask, texture stage, shader map) or, by name, to two tables
 * of member pointers for the plain floats and colours. Once every child is read it calls Update,
 * builds a shader map from the stages when the file gave none, and then may add an opacity stage
 * that reuses the diffuse texture. Problems inside a tag are logged and that part is skipped; only
 * a wrong root tag makes the parse fail.
 */
#include "geometry/nMaterial.h"

#include "core/base/nLog.h"
#include "core/math/nVector.h"
#include "core/nml/nMetaTag.h"
#include "render/nEngineServices.h"
#include "render/shader/nShaderMap.h"

#include <algorithm>

namespace
{
// Ties a tag name to a float member, so ReadValueTag can fill any of them with one loop.
struct ScalarField
{
    const char* name;
    float nMaterial::*value;
};
const ScalarField kScalarFields[] = {
    {"Opacity", &nMaterial::opacity},
    {"Reflection", &nMaterial::reflection},
    {"IOR", &nMaterial::ior},
    {"AlphaThreshold", &nMaterial::alphaThreshold},
    {"MaxSmoothingAngle", &nMaterial::maxSmoothingAngle},
};

struct ColorField
{
    const char* name;
    nColor nMaterial::*value;
};
const ColorField kColorFields[] = {
    {"Diffuse", &nMaterial::diffuse},
    {"Specular", &nMaterial::specular},
    {"Self", &nMaterial::selfIllumination},
    {"Ambient", &nMaterial::ambient},
};

// Indexed by UV source value; slot 0 has no name, so the string search below starts at
// UVSourceUVMap.
const char* const kUVSourceNames[] = {nullptr, "UVMap", "LSNormal", "FrontMap", "SphericalEnvironment"};
} // namespace

bool nMaterial::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    if (tag.GetName() != "Material")
    {
        nLogHolder::Get() << "[!] Could not parse material. Root tag id is incorrect (" << tag.GetName()
                          << ").\n";
        return false;
    }
    // Clears earlier values so that fields the file leaves out do not keep what was there before.
    Reset();
    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& key = child->GetName();
        if (key == "Id")
        {
            nString id;
            // The Id renames only a material still called "Default"; GetString is not even called
            // for any other name.
            if (name == "Default" && child->GetValue().GetString(id))
                name = id;
        }
        else if (key == "Glossiness")
        {
            // Clamped only after a successful read, e.g. 0 becomes 0.01 and 40 becomes 16.
            if (child->GetValue().GetFloat(glossiness))
                glossiness = std::clamp(glossiness, 0.01f, 16.0f);
        }
        else if (key == "Shader")
            child->GetValue().GetString(shaderName);
        else if (key == "PhysicMaterial")
            nPhysicMaterial::ParseTag(file, *child);
        else if (key == "RenderMask")
            ReadRenderMask(*child);
        else if (key == "BlendOp")
        {
            nString op;
            child->GetValue().GetString(op);
            // Any other value leaves blendOp as it was, which may be a value the RenderMask
            // already set.
            if (op == "Add")
                blendOp = MaterialBlendAdditive;
            else if (op == "Alpha")
                blendOp = MaterialBlendAlpha;
        }
        else if (key == "ShaderMap")
        {
            nShaderMap* map = new nShaderMap();
            if (map)
                map->ParseTag(engine, *child);
            // The result of ParseTag is not checked, so the map is installed whatever it managed
            // to read.
            SetShaderMap(map);
        }
        else if (key == "TextureStage")
            ReadTextureStage(*child);
        else if (!ReadValueTag(*child))
            nLogHolder::Get() << "[*] Unknown tag '" << key << "' in <Material>.\n";
    }
    Update();
    if (!shaderMap)
        BuildShaderMapFromStages();
    AddEmbeddedOpacityStage();
    return true;
}

// Finds the tag's name in the scalar table, then in the colour table, and writes through the
// member pointer; returns false only when neither table has the name.
bool nMaterial::ReadValueTag(const nMetaTag& tag)
{
    for (const ScalarField& field : kScalarFields)
    {
        if (tag.GetName() == field.name)
        {
            // A value that does not read as a float leaves the field unchanged, but the tag still
            // counts as known.
            tag.GetValue().GetFloat(this->*field.value);
            return true;
        }
    }
    for (const ColorField& field : kColorFields)
    {
        if (tag.GetName() == field.name)
        {
            ReadColor(tag, this->*field.value);
            return true;
        }
    }
    return false;
}

void nMaterial::ReadColor(const nMetaTag& tag, nColor& color)
{
    // The vector starts out as the current colour; if the parse fails, the colour stays as it was
    // and one line is logged.
    nVector value(color.r, color.g, color.b, color.a);
    if (!value.Parse(&tag))
    {
        nLogHolder::Get() << "[*] Invalid colour '" << tag.GetName() << "' in material '" << name << "'.\n";
        return;
    }
    color = nColor(value.x, value.y, value.z, value.w);
}

void nMaterial::ReadRenderMask(const nMetaTag& tag)
{
    // Starts again from the defaults (Smoothing | NormalMapTangent = 6) on every RenderMask tag,
    // so a later mask replaces an earlier one instead of adding to it. For example, Unlit plus
    // Smoothing=False gives 6 | 1 = 7, then 7 & ~2 = 5.
    renderFlags = MaterialDefaultRenderFlags;
    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& flagName = child->GetName();
        // These names set the blend op instead of a flag; "Lit" is accepted and changes nothing.
        if (flagName == "Additive")
            blendOp = MaterialBlendAdditive;
        else if (flagName == "Alpha" || flagName == "FixedFunction")
            blendOp = MaterialBlendAlpha;
        else if (flagName != "Lit")
        {
            bool known = false;
            // A flag given as False is cleared: the only way a file keeps Smoothing or
            // NormalMapTangent off, since the mask starts with both.
            bool on = true;
            if (child->GetType() == TagTypeBool)
                child->GetValue().GetBool(on);
            // known is assigned on each pass, so it is true after the loop only when the loop
            // broke on a match.
            for (const nMaterialRenderFlagName& flag : nMaterialRenderFlagNames)
                if ((known = flagName == flag.name))
                {
                    renderFlags = on ? renderFlags | flag.flag : renderFlags & ~flag.flag;
                    break;
                }
            if (!known)
                nLogHolder::Get() << "[*] Unknown tag '" << flagName << "' in material '" << name << "'.\n";
        }
    }
}

void nMaterial::ReadTextureStage(const nMetaTag& tag)
{
    // A missing or non-integer index drops the whole stage.
    const nMetaTag* indexTag = tag.GetTypedTag("Index;", TagTypeInteger);
    int32_t index = 0;
    if (!indexTag || !indexTag->GetValue().GetInt(index))
    {
        // Read as stage 0 it would overwrite whatever that stage holds.
        nLogHolder::Get() << "[*] Illegal index tag type in material '" << name << "'.\n";
        return;
    }
    if (index < 0 || index >= int32_t(nTextureStageCount))
    {
        nLogHolder::Get() << "[*] Illegal texture stage index " << int(index) << " in material '" << name
                          << "'.\n";
        return;
    }
    nTextureStage& stage = stages[index];
    // Only these four fields are reset; wrapU, wrapV, uvSource and texture keep whatever an
    // earlier tag for the same index left in them.
    stage.active = 0;
    stage.channel = ChannelDiffuse;
    stage.op = nTextureStage::OperatorNone;
    stage.uvSet = 0;
    // The channel is read before the child loop, so the normal-map check at the Texture child
    // works whatever order the file lists them in. With no Channel tag the stage is diffuse.
    if (const nMetaTag* channelTag = tag.GetTag("Channel;"))
    {
        nString channelName;
        channelTag->GetValue().GetString(channelName);
        // A null text pointer is passed as an empty name, which matches no channel.
        if (!MaterialChannelFromNmlName(channelName.GetText() ? channelName.GetText() : "", stage.channel))
        {
            stage.channel = ChannelNone;
            nLogHolder::Get() << "[*] Unknown channel for texture stage " << int(index) << " of material '"
                              << name << "'.\n";
        }
    }
    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& key = child->GetName();
        if (key == "Texture")
        {
            nString path;
            child->GetValue().GetString(path);
            // With no engine, or an empty path, the stage's texture is cleared.
            stage.texture =
                engine && !path.IsEmpty() ? engine->LoadTexture(path.GetText(), false, false) : nullptr;
            if (stage.texture && stage.channel == ChannelNormal)
                stage.texture->SetNormalMap();
        }
        else if (key == "Active")
            stage.active = 1;
        else if (key == "UV")
        {
            int32_t uvSet = 0;
            child->GetValue().GetInt(uvSet);
            // For example, 3 stays 3, while 300 or -1 becomes 255.
            stage.uvSet = uint8_t(uvSet >= 0 && uvSet < 256 ? uvSet : 255); // out of range stays unusable
        }
        else if (key == "NoWrapU")
            stage.wrapU = 0;
        else if (key == "NoWrapV")
            stage.wrapV = 0;
        else if (key == "Operator")
        {
            nString op;
            child->GetValue().GetString(op);
            // Any other operator name keeps the OperatorNone set above.
            if (op == "Multiply")
                stage.op = nTextureStage::OperatorMultiply;
            else if (op == "Add")
                stage.op = nTextureStage::OperatorAdd;
        }
        else if (key == "UVSource" && child->GetType() == TagTypeInteger)
        {
            // A source without a name (0, or beyond 4) is written as its number.
            int32_t source = 0;
            // A negative number is logged; any other number is taken as it is, even one with no
            // name.
            child->GetValue().GetInt(source);
            if (source >= 0)
                stage.uvSource = uint32_t(source);
            else
                nLogHolder::Get() << "[*] Unknown UV source for texture stage " << int(index)
                                  << " of material '" << name << "'.\n";
        }
        else if (key == "UVSource")
        {
            nString source;
            child->GetValue().GetString(source);
            bool known = false;
            for (uint32_t value = nTextureStage::UVSourceUVMap;
                 value <= nTextureStage::UVSourceSphericalEnvironment; ++value)
                if ((known = source == kUVSourceNames[value]))
                {
                    stage.uvSource = value;
                    break;
                }
            if (!known)
                nLogHolder::Get() << "[*] Unknown UV source for texture stage " << int(index)
                                  << " of material '" << name << "'.\n";
        }
    }
    // Counts each TextureStage tag whose index was accepted.
    ++stageCount;
}

// A diffuse texture with transparent pixels also feeds opacity, through a stage of its own.
void nMaterial::AddEmbeddedOpacityStage()
{
    // Does nothing when there is no diffuse stage, when an opacity stage already exists, or when
    // the diffuse texture has no transparent pixel.
    const nTextureStage* diffuseStage = GetChannel(ChannelDiffuse, true);
    if (!diffuseStage || GetChannel(ChannelOpacity, false) || !diffuseStage->texture->HasTransparentPixel())
        return;
    // The opacity stage shares the diffuse texture and its UV set, mapped through the UV map.
    if (!AddStage(ChannelOpacity, diffuseStage->texture.Get(), nTextureStage::UVSourceUVMap,
                  diffuseStage->uvSet))
    {
        nLogHolder::Get()
            << "[*] Diffuse channel texture has embedded alpha but there is no texture stage left to "
               "enable opacity in material '"
            << name << "'.\n";
        return;
    }
    Update(); // so that the channel table holds the new stage, as it will after a save and a load
}
