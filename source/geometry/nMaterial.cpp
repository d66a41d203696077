/*
 * Keeps a material's defaults, shader map, texture stages and comparison consistent. Materials are
 * allocated through a material-specific allocator, and construction applies the same defaults as
 * Reset. SetShaderMap owns the map and clears the "follows the stages" flag, which only
 * BuildShaderMapFromStages sets again. RebuildShaderMapFromStages and ReplaceStageTexture keep a
 * following map, and the renderer's data, in step with stage changes. Update deactivates stages
 * that cannot be drawn and rebuilds the channel table, which GetChannel and AddStage look up.
 */
#include "geometry/nMaterial.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "render/shader/nResourceShaderBlocks.h"
#include "render/shader/nShaderMap.h"

#include <vector>

void* nMaterial::operator new(size_t size) noexcept
{
    return MemAllocMaterial(size);
}

void nMaterial::operator delete(void* memory) noexcept
{
    MemFreeMaterial(memory);
}

nMaterial::nMaterial(nEngineServices* engine) : engine(engine)
{
    Reset();
}

nMaterial::~nMaterial()
{
    renderData = nullptr;
    SetShaderMap(nullptr);
}

void nMaterial::Reset()
{
    // The physical properties are reset by assigning a default-constructed base object.
    static_cast<nPhysicMaterial&>(*this) = nPhysicMaterial();
    diffuse = nColor(1.0f, 1.0f, 1.0f, 1.0f);
    specular = nColor(1.0f, 1.0f, 1.0f, 1.0f);
    selfIllumination = nColor(0.0f, 0.0f, 0.0f, 1.0f);
    ambient = nColor(1.0f, 1.0f, 1.0f, 1.0f);
    glossiness = 0.4f;
    opacity = 1.0f;
    reflection = 0.0f;
    ior = 1.0f;
    alphaThreshold = 0.1f;
    maxSmoothingAngle = 0.0f;
    renderFlags = MaterialDefaultRenderFlags;
    blendOp = MaterialBlendNone;
    // Besides deleting the owned map, this clears shaderMapFollowsStages.
    SetShaderMap(nullptr);
    for (nTextureStage& stage : stages)
        stage.Reset();
    // The table is only emptied here; it points at stages again only after Update.
    for (nTextureStage*& entry : channelTable)
        entry = nullptr;
    stageCount = 0;
}

void nMaterial::SetShaderMap(nShaderMap* map)
{
    // Passing the current map returns early, so the map is not deleted while still held and the
    // follow flag is left unchanged.
    if (map == shaderMap)
        return;
    delete shaderMap;
    shaderMap = map;
    shaderMapFollowsStages = false;
}

void nMaterial::BuildShaderMapFromStages()
{
    SetShaderMap(nShaderMap::CreateFromFixedFunction(*this));
    // The flag becomes true only when creation produced a map.
    shaderMapFollowsStages = shaderMap != nullptr;
}

void nMaterial::RebuildShaderMapFromStages()
{
    if (!shaderMapFollowsStages)
        return;
    // Update runs first so that stages that cannot be drawn are deactivated and the channel table
    // is current before the map is built from them.
    Update();
    BuildShaderMapFromStages();
    // Rebuild returns the render data to keep, which replaces the old pointer.
    if (renderData)
        renderData = renderData->Rebuild(*this);
}

// The map holds one Texture block per stage it samples: when another block samples the same
// texture, which one is this stage's cannot be told, and the map is built again instead.
void nMaterial::ReplaceStageTexture(nTextureStage& stage, nTexture* texture)
{
    // Holding the previous texture keeps it alive while blocks are compared against it, after the
    // stage has let go of it.
    const nSharedPtr<nTexture> previous = stage.texture;
    stage.texture = texture;
    if (!shaderMapFollowsStages || previous.Get() == texture)
        return;
    std::vector<nTextureShaderBlock*> sampling;
    for (nShaderBlock* block : shaderMap->CollectBlocks())
        if (block->GetKind() == ShaderBlockTexture &&
            static_cast<nTextureShaderBlock*>(block)->texture.Get() == previous.Get())
            sampling.push_back(static_cast<nTextureShaderBlock*>(block));
    // With no previous texture there is no block to retarget, so the map is built again.
    if (sampling.size() > 1 || !previous)
    {
        RebuildShaderMapFromStages();
        return;
    }
    if (sampling.empty())
        return;
    sampling.front()->texture = texture;
    if (renderData)
        renderData->ReplaceTexture(previous.Get(), texture);
}

nTextureStage* nMaterial::AddStage(uint32_t channel, nTexture* texture, uint32_t uvSource, uint32_t uvSet)
{
    // Only a usable stage counts as existing; an inactive or textureless stage bound to the
    // channel does not stop a new stage from being taken.
    if (nTextureStage* existing = GetChannel(channel, true))
        return existing;
    for (nTextureStage& stage : stages)
    {
        if (stage.channel != ChannelNone)
            continue;
        stage.channel = channel;
        stage.texture = texture;
        stage.uvSource = uvSource;
        // The set is clamped to fit one byte: 300 becomes 255, which Update then deactivates when
        // the stage samples a UV map.
        stage.uvSet = uint8_t(uvSet < 256 ? uvSet : 255);
        stage.active = 1;
        return &stage;
    }
    nLogHolder::Get() << "[*] No texture stage left to create a new stage.\n";
    return nullptr;
}

void nMaterial::Update()
{
    for (nTextureStage& stage : stages)
    {
        // Only active stages that sample a UV map are checked; stages with other UV sources are
        // left as they are.
        if (!stage.active || stage.uvSource != nTextureStage::UVSourceUVMap)
            continue;
        if (stage.uvSet >= nUVMapCount)
        {
            nLogHolder::Get() << "[*] Invalid UVmap index in material '" << name << "', '"
                              << GetChannelName(stage.channel) << "' stage deactivated.\n";
            stage.active = 0;
        }
        else if (!stage.texture)
        {
            nLogHolder::Get() << "[*] No stage texture in material '" << name << "', '"
                              << GetChannelName(stage.channel) << "' stage deactivated.\n";
            stage.active = 0;
        }
    }
    // Each channel points at the first stage in array order bound to it, whether or not that stage
    // is active.
    for (uint32_t channel = 0; channel < ChannelCount; ++channel)
    {
        channelTable[channel] = nullptr;
        for (nTextureStage& stage : stages)
        {
            if (stage.channel == channel)
            {
                channelTable[channel] = &stage;
                break;
            }
        }
    }
}

namespace
{
bool SameColor(const nColor& a, const nColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Two maps built from the stages are the same when the stages and flags they were built from are.
bool SameShaderMap(const nMaterial& a, const nMaterial& b)
{
    return a.shaderMap == b.shaderMap || (a.shaderMapFollowsStages && b.shaderMapFollowsStages);
}

bool SameStage(const nTextureStage& a, const nTextureStage& b)
{
    // The UV matrix and the other fields must match exactly; textures are compared as shared
    // pointers.
    for (int i = 0; i < 16; ++i)
        if (a.uvMatrix.m[i] != b.uvMatrix.m[i])
            return false;
    return a.active == b.active && a.wrapU == b.wrapU && a.wrapV == b.wrapV && a.uvSet == b.uvSet &&
           a.channel == b.channel && a.texture == b.texture && a.uvSource == b.uvSource && a.op == b.op;
}
} // namespace

bool nMaterial::IsSameAs(const nMaterial& other) const
{
    // Comparing a material with itself returns true without checking any field.
    if (&other == this)
        return true;
    if (!(name == other.name) || !(shaderName == other.shaderName) || !SameColor(diffuse, other.diffuse) ||
        !SameColor(specular, other.specular) || !SameColor(selfIllumination, other.selfIllumination) ||
        !SameColor(ambient, other.ambient) || glossiness != other.glossiness || opacity != other.opacity ||
        reflection != other.reflection || ior != other.ior || alphaThreshold != other.alphaThreshold ||
        maxSmoothingAngle != other.maxSmoothingAngle || renderFlags != other.renderFlags ||
        blendOp != other.blendOp || !SameShaderMap(*this, other) || stageCount != other.stageCount)
        return false;
    // Every stage slot is compared, including unused ones beyond stageCount.
    for (uint32_t i = 0; i < nTextureStageCount; ++i)
        if (!SameStage(stages[i], other.stages[i]))
            return false;
    return mass == other.mass && dynamicFriction == other.dynamicFriction &&
           staticFriction == other.staticFriction && restitution == other.restitution &&
           damping == other.damping && stiffness == other.stiffness && torsion == other.torsion;
}
