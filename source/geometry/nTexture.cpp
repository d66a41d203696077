/*
 * Keeps a texture's object and its pixel blocks in the texture memory category, and tells the
 * owning engine about its destruction. The destructor sends one message before and one after the
 * render data is released, then frees the pixel buffer.
 */
#include "geometry/nTexture.h"

#include "core/base/nMemory.h"
#include "render/nCoreEventData.h"
#include "render/nEngineServices.h"

void* nTexture::operator new(size_t size) noexcept
{
    return MemAllocTexture(size);
}

void nTexture::operator delete(void* memory) noexcept
{
    MemFreeTexture(memory);
}

nTexture::nTexture(nEngineServices* owner, uint32_t creationWord, uint32_t gpuPixelFormat)
    : m_gpuPixelFormat(gpuPixelFormat), m_creationWord(creationWord), m_owner(owner)
{
}

nTexture::~nTexture()
{
    // Both messages carry the same event data. With no owner, the render data is still released,
    // just without the messages.
    nCoreEventData data(this);
    if (m_owner)
        m_owner->SendCoreMessage(CoreMessageResourceDestroying, &data);
    m_renderData = nullptr;
    if (m_owner)
        m_owner->SendCoreMessage(CoreMessageResourceDestroyed, &data);
    FreeBuffer(); // here, while FreeBlock still returns the pixels to the texture category
}

uint8_t* nTexture::AllocBlock(size_t bytes)
{
    return NewPixelBlock(bytes, MemCategoryTexture);
}

void nTexture::FreeBlock(uint8_t* block)
{
    DeletePixelBlock(block, MemCategoryTexture);
}

void nTexture::SetGPURenderTarget(bool on)
{
    // Only the GPU render-target bit changes; the other flags keep their values.
    if (on)
        m_textureFlags |= TextureGPURenderTarget;
    else
        m_textureFlags &= ~uint32_t(TextureGPURenderTarget);
}
