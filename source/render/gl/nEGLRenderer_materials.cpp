/*
 * Builds GPU-side materials and shader programs: SetupMaterialFor refreshes a material, wraps it
 * in an nEGLMaterial and prepares it skinned or not, and NewMaterialProgram compiles a shader into
 * a new program.
 */
#include "render/gl/nEGLRenderer.h"

#include "core/base/nLog.h"
#include "geometry/nMaterial.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nShader.h"

#include <new>

nRenderMaterial* nEGLRenderer::SetupMaterial(nMaterial* material)
{
    return SetupMaterialFor(material, false);
}

nRenderMaterial* nEGLRenderer::SetupMaterialFor(nMaterial* material, bool skinned)
{
    if (!material)
        return nullptr;
    // Update runs before the wrapper is built so the wrapper sees the material's current state; a
    // null material or a failed allocation gives null.
    material->Update();
    auto* gpuMaterial = new (std::nothrow) nEGLMaterial(this, material);
    if (!gpuMaterial)
    {
        nLogHolder::Get() << "[!] Failed to allocate EGL data.\n";
        return nullptr;
    }
    nLogHolder::Get() << "[H] Setup material '" << material->name << "'.\n";
    gpuMaterial->Prepare(skinned);
    return gpuMaterial;
}

nEGLProgram* nEGLRenderer::NewMaterialProgram(nShader* shader)
{
    if (!shader)
        return nullptr;
    nEGLProgram* program = NewProgram();
    if (program->Create(*shader))
        return program;
    // A program that fails to compile is not returned; it is dropped through its reference count.
    program->AddRef();
    program->Release();
    return nullptr;
}
