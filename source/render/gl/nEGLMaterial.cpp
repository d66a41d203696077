/*
 * Keeps a material's GL programs in two sets, one for vertices as stored and one for skinned
 * vertices, built lazily. Prepare builds a set's passes below MaterialPassAmbientPoint once, and
 * UseProgram builds each ambient-summed pass the first time it is asked for. Build compiles one
 * pass from the material's shader tree into a program made by the owning renderer. The material
 * registers with the renderer on construction and unregisters on destruction, unless
 * DetachFromRenderer has first freed every program and cleared m_owner.
 */
#include "render/gl/nEGLMaterial.h"

#include "geometry/nMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nGPURenderer.h"
#include "render/gl/nShader.h"
#include "render/gl/nShaderSemantic.h"

nEGLMaterial::nEGLMaterial(nGPURenderer* renderer, nMaterial* material)
    : nRenderMaterial(renderer), m_owner(renderer), m_material(material)
{
    renderer->AddMaterial(this);
}

nEGLMaterial::~nEGLMaterial()
{
    if (m_owner)
        m_owner->RemoveMaterial(this);
}

nEGLProgram* nEGLMaterial::GetProgram(uint32_t pass, bool skinned) const
{
    // The bool picks the set: false gives set 0 (as stored), true gives set 1 (skinned).
    return pass < MaterialPassCount ? m_sets[skinned].programs[pass].Get() : nullptr;
}

void nEGLMaterial::Prepare(bool skinned)
{
    ProgramSet& set = m_sets[skinned];
    if (set.prepared || !m_owner)
        return;
    // The flag is set before building, so a pass that fails is not retried on later calls.
    set.prepared = true;
    for (uint32_t pass = 0; pass < MaterialPassAmbientPoint; ++pass)
        Build(m_material, pass, skinned);
}

nEGLProgram* nEGLMaterial::UseProgram(uint32_t pass, bool skinned)
{
    Prepare(skinned);
    ProgramSet& set = m_sets[skinned];
    if (pass >= MaterialPassAmbientPoint && pass < MaterialPassCount &&
        !set.summedPassTried[pass - MaterialPassAmbientPoint])
    {
        // The flag is set whether or not the build succeeds, so each summed pass is built at most
        // once per set.
        set.summedPassTried[pass - MaterialPassAmbientPoint] = true;
        Build(m_material, pass, skinned);
    }
    return GetProgram(pass, skinned);
}

bool nEGLMaterial::Build(nMaterial* material, uint32_t pass, bool skinned)
{
    if (!m_owner || !material)
        return false;
    nSharedPtr<nEGLProgram>& program =
        m_sets[skinned].programs[pass < MaterialPassCount ? pass : MaterialPassDepth];
    if (!program)
        program = m_owner->NewProgram();
    if (!program)
        return false;
    nShader shader;
    if (!BuildMaterialPassShader(*material, pass, skinned, m_owner->GetMaterialPassTexts(), shader))
    {
        // The program object stays in its slot but freed, so GetProgram still returns it.
        program->Free();
        return false;
    }
    return program->Create(shader);
}

nRenderMaterial* nEGLMaterial::Rebuild(nMaterial& material)
{
    // Without a renderer the material answers itself.
    return m_owner ? m_owner->SetupMaterial(&material) : this;
}

void nEGLMaterial::ReplaceTexture(const nTexture* previous, nTexture* texture)
{
    for (ProgramSet& set : m_sets)
        for (nSharedPtr<nEGLProgram>& program : set.programs)
        {
            if (!program)
                continue;
            for (nGPUProgramInput& input : program->GetInputs())
                if (input.semantic == SemanticTexture && input.texture.Get() == previous)
                    input.texture = texture;
        }
}

void nEGLMaterial::DetachFromRenderer()
{
    for (ProgramSet& set : m_sets)
        for (nSharedPtr<nEGLProgram>& program : set.programs)
        {
            if (program)
                program->Free();
        }
    m_owner = nullptr;
}
