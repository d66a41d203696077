/*
 * Moves texture data between CPU images and GL textures. SetupTexture creates an nEGLTexture and,
 * for RGBA8 textures that have pixels, uploads level 0 with optional compression, anisotropy and
 * mipmaps. UpdateTexture writes a sub-rectangle and ResizeTexture reallocates level 0. The Grab
 * methods copy the current framebuffer into a texture or a picture, and LoadTexture accepts only
 * DDS files; all of them work on the current GL context.
 */
#include "render/gl/nEGLRenderer.h"

#include "core/base/nLog.h"
#include "geometry/nTexture.h"
#include "render/gl/nEGLEntryPoints.h"
#include "render/gl/nEGLTables.h"
#include "render/gl/nEGLTexture.h"

#include <strings.h>

namespace
{
// Used only for reallocation with null data, so the pair just has to be valid for the internal
// format: depth formats take depth and unsigned int, and every other format takes RGBA and
// unsigned byte.
GLenum DataFormatFor(uint32_t internalFormat, GLenum& dataType)
{
    switch (internalFormat)
    {
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT:
        dataType = GL_UNSIGNED_INT;
        return GL_DEPTH_COMPONENT;
    default:
        dataType = GL_UNSIGNED_BYTE;
        return GL_RGBA;
    }
}

} // namespace

nRenderTexture* nEGLRenderer::SetupTexture(nTexture* texture)
{
    auto* object = new nEGLTexture(this);
    if (!texture->GetName().IsEmpty())
        nLogHolder::Get() << "[H] Setup texture '" << texture->GetName() << "'.\n";
    const bool renderTarget = (texture->GetTextureFlags() &
                               (nTexture::TextureCPURenderTarget | nTexture::TextureGPURenderTarget)) != 0;
    const uint32_t format = texture->GetGPUPixelFormat();
    // Pixels are uploaded only when Create succeeded, the GPU format is RGBA8 and CPU pixels
    // exist; otherwise the object is returned with whatever storage Create gave it. Create leaves
    // the texture bound, and the glTexImage2D below relies on that.
    if (!object->Create(texture->GetWidth(), texture->GetHeight(), format, renderTarget) ||
        format != nEGLTables::PixelRGBA8 || texture->GetPixels() == nullptr)
        return object;

    // The CPU pixels are converted to match the upload's GL_RGBA, unsigned-byte layout.
    texture->Convert(PixelFormatRGBA8);
    GLint internalFormat = GL_COMPRESSED_RGBA_ARB;
    // Example: a 256x256 non-target texture with compression enabled (the default) is stored
    // compressed with a mip chain. A render target always gets plain GL_RGBA8 and no mipmaps,
    // which matches the non-mipmap filter SetFiltering gives targets.
    if (renderTarget || !m_registry.GetBool("Texture:Compression:Enable", true))
        internalFormat = GL_RGBA8;
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(texture->GetWidth()),
                 static_cast<GLsizei>(texture->GetHeight()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->GetPixels());
    object->SetInternalFormat(static_cast<uint32_t>(internalFormat));
    // Anisotropy comes from the registry setting, with 2 samples as the default.
    ApplyAnisotropy(m_textureAnisotropyCheck, 2);
    if (!renderTarget)
        EGL().GenerateMipmap(GL_TEXTURE_2D);
    return object;
}

void nEGLRenderer::UpdateTexture(nRenderTexture* texture, const void* pixels, uint32_t width, uint32_t height,
                                 uint32_t x, uint32_t y, uint32_t pixelFormat)
{
    GLenum dataFormat = 0;
    GLenum dataType = 0;
    // A null texture, an empty rectangle or a pixel format with no transfer entry is ignored
    // without a log.
    if (texture == nullptr || width == 0 || height == 0 ||
        !nEGLTables::PixelTransfer(pixelFormat, dataFormat, dataType))
        return;
    auto* object = static_cast<nEGLTexture*>(texture);
    glBindTexture(GL_TEXTURE_2D, object->GetName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y),
                    static_cast<GLsizei>(width), static_cast<GLsizei>(height), dataFormat, dataType, pixels);
    // A texture drawn smaller than its size samples the smaller levels, which still held the old
    // content: a window cache composed after its creation showed black.
    if (!object->IsRenderTarget())
        EGL().GenerateMipmap(GL_TEXTURE_2D);
}

nRenderTexture* nEGLRenderer::LoadTexture(const nString& path)
{
    const nString extension = path.GetExtension();
    // The comparison ignores case, so "DDS" is accepted; a null extension text compares as empty
    // and is rejected.
    if (strcasecmp(extension.GetText() != nullptr ? extension.GetText() : "", "dds") != 0)
        return nullptr;
    return LoadDDS(path);
}

void nEGLRenderer::ResizeTexture(nEGLTexture* texture, uint32_t width, uint32_t height)
{
    if (texture == nullptr)
        return;
    glBindTexture(GL_TEXTURE_2D, texture->GetName());
    GLenum dataType = 0;
    const GLenum dataFormat = DataFormatFor(texture->GetInternalFormat(), dataType);
    // Level 0 is reallocated with the stored internal format and undefined contents, so the old
    // pixels are lost.
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texture->GetInternalFormat()),
                 static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, dataFormat, dataType, nullptr);
}

void nEGLRenderer::GrabDisplayToTexture(nTexture* texture)
{
    if (texture == nullptr || texture->GetRenderData() == nullptr)
        return;
    glBindTexture(GL_TEXTURE_2D, static_cast<nEGLTexture*>(texture->GetRenderData())->GetName());
    // Copies from the lower left of the read framebuffer, at the output size, into level 0 at 0,0;
    // the texture must be at least m_outputWidth by m_outputHeight.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(m_outputWidth),
                        static_cast<GLsizei>(m_outputHeight));
}

void nEGLRenderer::GrabDisplayToPicture(nPicture* picture)
{
    if (picture == nullptr || !picture->Allocate(m_outputWidth, m_outputHeight, PixelFormatRGBA8))
        return;
    // Four-byte pixels make every row a multiple of 4, so this alignment adds no padding. After
    // the RGBA read, the picture is converted to BGRA and flipped, because glReadPixels returns
    // the bottom row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(m_outputWidth), static_cast<GLsizei>(m_outputHeight), GL_RGBA,
                 GL_UNSIGNED_BYTE, picture->GetPixels());
    picture->Convert(PixelFormatBGRA8);
    picture->Flip(false, true);
}

void nEGLRenderer::ApplyAnisotropy(nSettingCheck& check, int32_t defaultSamples) const
{
    // A maximum below 1 means the context has no anisotropic filtering (GetMaxAnisotropy returns
    // 0), so nothing is set. Otherwise the setting is bounded to 1..max, for example 1..16 on a
    // context that reports 16.
    if (m_maxAnisotropy < 1.0f)
        return;
    nEGLTexture::SetAnisotropy(static_cast<float>(
        check.Within(m_registry, 1, static_cast<int32_t>(m_maxAnisotropy), defaultSamples)));
}
