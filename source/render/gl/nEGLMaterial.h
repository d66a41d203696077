#pragma once

#include "core/base/nSharedPtr.h"
#include "render/gl/nMaterialPassShader.h"
#include "render/nRenderMaterial.h"

#include <cstdint>

class nEGLProgram;
class nGPURenderer;
class nMaterial;

// The renderer's object for one material: one program per lighting case (nMaterialPass), built
// from the material's shader tree, in two sets: one for vertices drawn as stored and one for
// vertices that their bones place. One material may dress skinned and unskinned geometries alike,
// so each draw takes the set its vertices need, and a set is made the first time one is needed.
// It is in its renderer's list of live materials from its construction to its destruction, or
// until the renderer lets it go.
class nEGLMaterial : public nRenderMaterial
{
public:
    nEGLMaterial(nGPURenderer* renderer, nMaterial* material);
    ~nEGLMaterial() override;

    // Builds the program of one pass of a set; an unknown pass builds the depth-only program. A
    // pass that fails leaves its program unlinked, which draws nothing.
    virtual bool Build(nMaterial* material, uint32_t pass, bool skinned = false);
    nRenderMaterial* Rebuild(nMaterial& material) override;
    void ReplaceTexture(const nTexture* previous, nTexture* texture) override;

    nMaterial* GetMaterial() const { return m_material; }
    // Null for a pass outside the table and in a set not made yet.
    nEGLProgram* GetProgram(uint32_t pass, bool skinned = false) const;
    // The passes of a set not summed with the ambient terms, built once.
    void Prepare(bool skinned);
    // The program a draw uses: the set is prepared the first time a draw asks for it, and the
    // passes summed with the ambient terms are built the first time a draw asks for them (most
    // materials never need most of them).
    nEGLProgram* UseProgram(uint32_t pass, bool skinned = false);
    // The renderer is going away: the programs are freed while its context is current, and the
    // material no longer reaches it.
    void DetachFromRenderer();

private:
    struct ProgramSet
    {
        nSharedPtr<nEGLProgram> programs[MaterialPassCount];
        bool prepared = false;
        bool summedPassTried[MaterialPassCount - MaterialPassAmbientPoint] = {};
    };

    nGPURenderer* m_owner;
    nMaterial* m_material;
    ProgramSet m_sets[2]; // as stored, skinned
};
