/*
 * Loads textures through the shared resource loader into the current cache's texture list for the
 * cpuOnly flag. Content comes from the renderer first and, if that gives nothing, from reading the
 * file as a picture. A texture still without render data then has its side file read for
 * render-target flags and, when setup-on-load is on and it is not CPU-only, gets render data from
 * the renderer. The texture-loaded hook runs last, for cached and new textures alike.
 */
#include "engine/Quenvar.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaFile.h"
#include "engine/resources/nResourceLoader.h"
#include "geometry/nTexture.h"
#include "platform/nPlatform.h"
#include "render/nRenderer.h"

namespace
{
// The side file may mark the texture as a render target; a key it lacks clears its flag.
void ReadTextureSideFile(nTexture& texture)
{
    // The side file sits next to the texture, e.g. "wall.png" gives "wall.png.nmd".
    nString path = texture.GetName() + ".nmd";
    nMetaFile side;
    // With no side file, or one that cannot be read, the flags are left as they are.
    if (!nPlatform::Get().GetIOSystem().Exists(path) || !side.Load(path.GetText()))
        return;
    // Both render-target bits are cleared first so the side file alone decides them.
    uint32_t flags = texture.GetTextureFlags() & ~uint32_t(nTexture::TextureCPURenderTarget |
                                                          nTexture::TextureGPURenderTarget);
    if (side.GetBool("CPURenderTarget;", false))
        flags |= nTexture::TextureCPURenderTarget;
    if (side.GetBool("GPURenderTarget;", false))
        flags |= nTexture::TextureGPURenderTarget;
    texture.SetTextureFlags(flags);
}
} // namespace

nTexture* Quenvar::LoadTexture(const char* path, bool cpuOnly, bool bypassCache)
{
    nResourceList<nTexture>* list = bypassCache ? nullptr : &m_currentCache->GetTextureList(cpuOnly);
    nTexture* texture =
        LoadResource(*this, path, list, m_textureNotFound, nCacheAdd::Append, [this](const nString& name) {
            auto* loaded = new nTexture(this, 0, 0);
            if (loaded && SetTextureContent(loaded, name.GetText()))
                return loaded;
            delete loaded;
            return static_cast<nTexture*>(nullptr);
        });
    if (!texture)
        return nullptr;
    // Textures the renderer loaded, or cached ones already set up, keep their render data and skip
    // both the side file and setup.
    if (!texture->GetRenderData())
    {
        ReadTextureSideFile(*texture);
        if (m_setupOnLoad && !cpuOnly)
            texture->SetRenderData(m_renderer->SetupTexture(texture));
    }
    if (m_textureLoaded)
        m_textureLoaded(texture);
    return texture;
}

bool Quenvar::SetTextureContent(nTexture* texture, const char* path)
{
    if (!texture || !path)
    {
        nLogHolder::Get() << "[!] " << "No texture or path to set texture content.\n";
        return false;
    }
    // The name is set before either read, because the picture fallback and the side file both work
    // from it.
    texture->SetName(path);
    texture->SetRenderData(m_renderer->LoadTexture(nString(path)));
    if (texture->GetRenderData())
        return true;
    // Without renderer data, the file must be found and read as a picture for the call to succeed.
    return LocateResourceFile(*this, nString(path), "texture") && nPicture::Load(*texture, path);
}
