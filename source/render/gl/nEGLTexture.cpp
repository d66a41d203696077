/*
 * Owns one GL 2D texture name and its sampling state. GenerateName frees any old name, makes a new
 * one and binds it, and Create builds on that to allocate level 0 for a pixel format. The setters
 * all act on the texture currently bound to GL_TEXTURE_2D, so GenerateName or Create must have
 * run, or the caller must have bound the texture. Free releases the name and is also called from
 * the destructor.
 */
#include "render/gl/nEGLTexture.h"

#include "core/base/nLog.h"
#include "render/gl/nEGLTables.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

nEGLTexture::~nEGLTexture()
{
    Free();
}

void nEGLTexture::SetDepthCompareMode()
{
    // Sampling then returns the result of comparing the reference coordinate with the stored depth
    // under GL_LEQUAL, not the depth itself.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

bool nEGLTexture::GenerateName()
{
    // Free runs first so calling Create twice does not leak the earlier name.
    Free();
    GLuint name = 0;
    glGenTextures(1, &name);
    // glGenTextures never returns 0 as a name, so 0 marks failure here and means no texture in
    // Free.
    m_name = name;
    if (m_name == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, m_name);
    return true;
}

bool nEGLTexture::Create(uint32_t width, uint32_t height, uint32_t pixelFormat, bool renderTarget)
{
    if (!GenerateName())
        return false;
    // m_renderTarget must be set before SetFiltering, which picks the min filter from it.
    m_renderTarget = renderTarget;
    SetFiltering(true);
    // A zero size still counts as success: the name exists with its filters but has no storage,
    // and m_internalFormat keeps its old value.
    if (width == 0 || height == 0)
        return true;

    GLint internalFormat = GL_RGBA8;
    GLenum dataFormat = GL_RGBA;
    GLenum dataType = GL_UNSIGNED_BYTE;
    switch (pixelFormat)
    {
    case nEGLTables::PixelRGBA8:
    case nEGLTables::PixelBGRA8:
        break;
    case nEGLTables::PixelRGBAHalf:
    case nEGLTables::PixelRGBAFloat:
        // Half and full float formats both get 16-bit float storage.
        internalFormat = GL_RGBA16F_ARB;
        break;
    case nEGLTables::PixelDepth24:
    case nEGLTables::PixelDepthFloat:
        internalFormat = pixelFormat == nEGLTables::PixelDepth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT;
        dataFormat = GL_DEPTH_COMPONENT;
        dataType = pixelFormat == nEGLTables::PixelDepth24 ? GL_UNSIGNED_INT : GL_FLOAT;
        // A depth texture read without comparison comes back as luminance.
        glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
        break;
    // An unknown format is logged but still allocated as RGBA8.
    default:
        nLogHolder::Get() << "[!] Unsupported texture format.\n";
        break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                 0, dataFormat, dataType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    m_internalFormat = static_cast<uint32_t>(internalFormat);
    return true;
}

void nEGLTexture::SetFiltering(bool on)
{
    GLint minFilter = on ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST;
    // Render targets have no mip levels, and a mipmap min filter would make such a texture
    // incomplete, so targets use plain linear or nearest filtering.
    if (m_renderTarget)
        minFilter = on ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, on ? GL_LINEAR : GL_NEAREST);
}

void nEGLTexture::SetClampToEdge()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void nEGLTexture::Free()
{
    if (m_name == 0)
        return;
    GLuint name = m_name;
    glDeleteTextures(1, &name);
    m_name = 0;
}

namespace
{
bool HasAnisotropicFiltering()
{
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A substring search of the extension string; a null string counts as the extension being
    // absent.
    return extensions != nullptr && strstr(extensions, "GL_EXT_texture_filter_anisotropic") != nullptr;
}
} // namespace

void nEGLTexture::SetAnisotropy(float samples)
{
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, samples);
}

float nEGLTexture::GetMaxAnisotropy()
{
    GLfloat largest = 0.0f;
    if (HasAnisotropicFiltering())
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
    return largest;
}
