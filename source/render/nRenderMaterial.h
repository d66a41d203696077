#pragma once

#include "render/nRenderData.h"

class nMaterial;
class nTexture;

// The renderer's object for one material; back ends derive their own.
class nRenderMaterial : public nRenderData
{
public:
    using nRenderData::nRenderData;

    // The object for the material once its shader map was built again, whose programs follow the
    // new map: a new one, or this one when the renderer builds nothing.
    virtual nRenderMaterial* Rebuild(nMaterial& material)
    {
        (void)material;
        return this;
    }
    // What sampled one texture samples another from the next draw, without building anything again.
    virtual void ReplaceTexture(const nTexture* previous, nTexture* texture)
    {
        (void)previous;
        (void)texture;
    }
};
