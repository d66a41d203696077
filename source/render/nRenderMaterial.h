#pragma once

#include "render/nRenderData.h"

class nTexture;

// The renderer's object for one material; back ends derive their own.
class nRenderMaterial : public nRenderData
{
public:
    using nRenderData::nRenderData;

    // What sampled one texture samples another from the next draw, without building anything again.
    virtual void ReplaceTexture(const nTexture* previous, nTexture* texture)
    {
        (void)previous;
        (void)texture;
    }
};
