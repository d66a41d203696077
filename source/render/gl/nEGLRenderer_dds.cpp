/*
 * Loads a DDS file into a new GL texture. The file size is checked against LargestFile before
 * reading, the bytes are parsed by nDDSFile, and each mip level is uploaded to the 2D texture
 * target, compressed or not. The result is null when compressed upload is unavailable, the file is
 * too large, cannot be read, is not DDS, is unsupported, or no texture name can be made; only
 * too-large and corrupt files are logged.
 */
#include "render/gl/nEGLRenderer.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "platform/nPlatform.h"
#include "render/gl/nDDSFile.h"
#include "render/gl/nEGLEntryPoints.h"
#include "render/gl/nEGLTexture.h"

namespace
{
// Larger files are refused before they are read.
constexpr uint64_t LargestFile = uint64_t{256} << 20;

// data points at the start of the whole file, and each level's offset locates its bytes; the size
// is read only for compressed levels.
void UploadLevel(const nDDSFile& file, uint32_t level, const uint8_t* data)
{
    const nDDSFile::Level& at = file.levels[level];
    const auto width = static_cast<GLsizei>(at.width);
    const auto height = static_cast<GLsizei>(at.height);
    if (file.compressed)
        EGL().CompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), file.internalFormat, width,
                                   height, 0, static_cast<GLsizei>(at.size), data + at.offset);
    else
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(file.internalFormat), width,
                     height, 0, file.dataFormat, file.dataType, data + at.offset);
}
} // namespace

nEGLTexture* nEGLRenderer::LoadDDS(const nString& path)
{
    // Without the compressed-upload entry point no DDS is loaded at all, uncompressed ones
    // included.
    if (EGL().CompressedTexImage2D == nullptr)
        return nullptr;
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    if (files.GetFileSize(path) > LargestFile)
    {
        nLogHolder::Get() << "[!] DDS '" << path << "' is too large.\n";
        return nullptr;
    }
    nAutoArray<uint8_t> bytes(MemCategoryTexture);
    if (!files.LoadFile(path, bytes))
        return nullptr;

    nDDSFile file;
    switch (file.Parse(bytes.GetData(), bytes.GetCount()))
    {
    case nDDSFile::Loaded:
        break;
    case nDDSFile::Corrupt:
        nLogHolder::Get() << "[!] DDS '" << path << "' cannot be read: " << file.reason << ".\n";
        return nullptr;
    case nDDSFile::NotDDS:
    case nDDSFile::Unsupported:
        return nullptr;
    }

    auto* texture = new nEGLTexture(this);
    if (!texture->GenerateName())
    {
        delete texture;
        return nullptr;
    }
    nLogHolder::Get() << "DDS '" << path << "' has " << file.levelCount << " level(s).\n";
    // The top level limits sampling to the levels uploaded; for example, a file with 5 levels sets
    // it to 4.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(file.levelCount - 1));
    // Alignment 1 reads rows of any width tightly packed; it is set back to GL's default of 4
    // afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t level = 0; level < file.levelCount; ++level)
        UploadLevel(file, level, bytes.GetData());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    texture->SetInternalFormat(file.internalFormat);
    // 4 samples is this reader's default when the setting is absent or refused.
    ApplyAnisotropy(m_ddsAnisotropyCheck, 4);
    return texture;
}
