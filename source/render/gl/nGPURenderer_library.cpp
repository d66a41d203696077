/*
 * Loads the renderer's built-in shader programs and the text dictionary their sources are patched
 * from, and keeps the list of materials made for this renderer. LoadShaderLibrary first loads
 * dict.txt from LibraryFolder and then reads each file in LibraryFiles. It replaces each file's
 * macros with dictionary texts chosen by the clamped PCF quality and PSSM split count, and builds
 * a program into the matching m_library slot. GetMaterialPassTexts hands materials the same texts.
 * DetachMaterials cuts every registered material loose, both on destruction and when leaked
 * materials are cleaned up during Close.
 */
#include "render/gl/nGPURenderer.h"

#include "core/base/nLog.h"
#include "core/io/nIOSystem.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "platform/nPlatform.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLRBO.h"
#include "render/gl/nEGLTexture.h"
#include "render/gl/nGPUTerrainCache.h"
#include "render/gl/nShader.h"

#include <algorithm>

// Slot i loads file i, so this order must match the library slot numbers that GetLibraryProgram
// callers pass.
const char* const nGPURenderer::LibraryFiles[LibraryProgramCount] = {
    "single_texture_color.nsa",
    "single_texture.nsa",
    "single_color.nsa",
    "simple_color.nsa",
    "simple.nsa",
    "single_texture_cutoff.nsa",
    "single_texture_fx.nsa",
    "tone_mapping.nsa",
    "ambient.nsa",
    "deferred/spotlight.nsa",
    "deferred/spotlight_shadow.nsa",
    "deferred/pointlight.nsa",
    "deferred/pointlight_shadow.nsa",
    "deferred/linearlight.nsa",
    "deferred/linearlight_shadow.nsa",
    "deferred/ds_fog.nsa",
    "fs_fog.nsa",
    "fx_blur.nsa",
    "noise.nsa",
    "ssaa.nsa",
    "ssao.nsa",
    "ssao_blur.nsa",
};

namespace
{
// Indexed by PCF quality 0 to 3, so quality 0 picks the largest kernel.
const char* const PCFTags[] = {"PCF:4x4;", "PCF:3x3;", "PCF:2x2;", "PCF:1x1;"};
// Indexed by split count minus two: 2, 3 and 4 splits map to entries 0, 1 and 2.
const char* const PSSMTags[] = {"PSSM:2Split;", "PSSM:3Split;", "PSSM:4Split;"};
} // namespace

nGPURenderer::nGPURenderer(nEngineServices* engine) : nRenderer(engine) {}

nGPURenderer::~nGPURenderer()
{
    DetachMaterials();
}

bool nGPURenderer::LoadShaderDictionary()
{
    const nString dictionaryPath = nString(LibraryFolder) + "dict.txt";
    auto dictionary = std::make_unique<nMetaFile>();
    // When either check fails, m_dictionary keeps whatever it held before, and LoadShaderLibrary
    // builds no programs.
    if (!nPlatform::Get().GetIOSystem().Exists(dictionaryPath) || !dictionary->Load(dictionaryPath.GetText()))
    {
        nLogHolder::Get() << "[!] Shader dictionnaty missing.\n";
        return false;
    }
    m_dictionary = std::move(dictionary);
    return true;
}

bool nGPURenderer::LoadShaderLibrary()
{
    if (!LoadShaderDictionary())
        return false;
    // A file that fails to read or build leaves its slot null. GetLibraryProgram then returns
    // null, and the draw paths that check for it return without drawing.
    for (uint32_t slot = 0; slot < LibraryProgramCount; ++slot)
        m_library[slot] = LoadLibraryProgram((nString(LibraryFolder) + LibraryFiles[slot]).GetText());
    return true;
}

nEGLProgram* nGPURenderer::LoadLibraryProgram(const char* path)
{
    nShader shader;
    if (!ReadLibraryShader(path, shader))
        return nullptr;
    return static_cast<nEGLProgram*>(NewMaterialProgram(&shader));
}

bool nGPURenderer::ReadLibraryShader(const char* path, nShader& shader) const
{
    if (!path || !shader.Load(path))
        return false;
    const char* const macros[] = {"#(UnpackNormalDepth)", "#(ComputePCF)", "#(SplitShadow)",
                                  "#(DispatchPSSM)",      "#(SpotShadow)", nullptr};
    const char* texts[] = {GetDictionaryText("UnpackGBuffer:Float;"),
                           GetDictionaryText(GetPCFTag()),
                           GetDictionaryText(nMaterialPassTexts().splitShadowTag),
                           GetDictionaryText(GetPSSMTag()),
                           GetDictionaryText(nMaterialPassTexts().spotShadowTag),
                           nullptr};
    // macros and texts are parallel lists ending at nullptr; each found text replaces its macro in
    // both the vertex and fragment code.
    for (int i = 0; macros[i]; ++i)
    {
        if (!texts[i])
            continue; // left in place: the code that needs it does not compile
        shader.vertexCode.Replace(macros[i], texts[i]);
        shader.fragmentCode.Replace(macros[i], texts[i]);
    }
    return true;
}

nEGLProgram* nGPURenderer::GetLibraryProgram(uint32_t slot) const
{
    // An out-of-range slot gives null instead of reading past the table.
    return slot < LibraryProgramCount ? m_library[slot].Get() : nullptr;
}

void nGPURenderer::FreeShaderLibrary()
{
    for (nSharedPtr<nEGLProgram>& program : m_library)
        program = nullptr;
}

const char* nGPURenderer::GetDictionaryText(const char* path) const
{
    if (!m_dictionary || !path)
        return nullptr;
    const nMetaTag* tag = MetaFindTagInList(&m_dictionary->GetRoots(), path, false);
    if (!tag || tag->GetType() != TagTypeString)
        return nullptr;
    const char* text = tag->GetValue().GetText().GetText();
    // A string tag without text yields an empty string, not null, so its macro is replaced by
    // nothing instead of being left in place.
    return text ? text : "";
}

const char* nGPURenderer::GetPCFTag() const
{
    // The setting is clamped to 0..3, so it always indexes PCFTags.
    return PCFTags[m_pcfQualityCheck.Clamp(m_registry, 0, 3, 1)];
}

uint32_t nGPURenderer::GetPSSMSplitCount() const
{
    // Clamped to 2..4, which keeps GetPSSMTag's index within 0..2.
    return static_cast<uint32_t>(m_pssmSplitCheck.Clamp(m_registry, 2, 4, 3));
}

const char* nGPURenderer::GetPSSMTag() const
{
    return PSSMTags[GetPSSMSplitCount() - 2];
}

nMaterialPassTexts nGPURenderer::GetMaterialPassTexts() const
{
    nMaterialPassTexts texts;
    texts.pcfTag = GetPCFTag();
    texts.pcf = GetDictionaryText(texts.pcfTag);
    // psmTag, spotShadowTag and splitShadowTag keep the values nMaterialPassTexts starts with;
    // only pcfTag and pssmTag come from the settings.
    texts.psm = GetDictionaryText(texts.psmTag);
    texts.spotShadow = GetDictionaryText(texts.spotShadowTag);
    texts.splitShadow = GetDictionaryText(texts.splitShadowTag);
    texts.pssmTag = GetPSSMTag();
    texts.pssm = GetDictionaryText(texts.pssmTag);
    texts.splitCount = GetPSSMSplitCount();
    return texts;
}

void nGPURenderer::AddMaterial(nEGLMaterial* material)
{
    m_materials.PushBack(material);
}

void nGPURenderer::RemoveMaterial(nEGLMaterial* material)
{
    m_materials.Remove(material);
}

void nGPURenderer::DetachMaterials()
{
    nListIterator<nEGLMaterial*> iterator;
    // The list is cleared only after every material in it has been detached.
    while (nEGLMaterial* material = m_materials.Next(iterator))
        material->DetachFromRenderer();
    m_materials.Clear();
}
