/*
 * Draws a 2D item as a textured quad and runs the sprite's share of the 2D command vocabulary.
 * Opacity and visibility are kept per sprite and combined along the parent chain. Draw takes its
 * alpha from the scene's inherited state while the scene's draw pass has set a stamp, and from a
 * walk up the ancestors otherwise. ExecuteCommand eases opacity, position, scale and angle toward
 * a command's target each frame, while show and hide finish at once. Command lists are compiled by
 * the owning scene, so a sprite without a scene cannot take one.
 */
#include "ui/nSprite2D.h"

#include "animation/nACECommand.h"
#include "core/math/nVector.h"
#include "geometry/nTexture.h"
#include "render/nRenderer.h"
#include "ui/nItem2DMath.h"
#include "ui/nScene2D.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RadiansPerDegree = 0.017453292f;

float MovedToward(float from, float to, float fraction)
{
    return from + (to - from) * fraction;
}

float Clamp01(float value)
{
    // std::clamp would pass a NaN through unchanged, so it is caught first: SetOpacity(NaN) stores
    // 0 and SetOpacity(1.5) stores 1.
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
} // namespace

nSprite2D::nSprite2D(nScene2D* scene, nTexture* texture, nItem2D* parent, const char* name,
                     const float* position, const float* size)
    : nItem2D(scene, parent, name, position, size), m_texture(texture)
{
    SetType(Item2DSprite);
}

nSprite2D::~nSprite2D() = default;

void nSprite2D::SetTexture(nTexture* texture)
{
    m_texture = texture;
}

void nSprite2D::SetTextureReference(nTexture* texture)
{
    m_texture = texture;
}

void nSprite2D::SetOpacity(float opacity)
{
    m_opacity = Clamp01(opacity);
}

float nSprite2D::GetEffectiveOpacity() const
{
    float opacity = m_opacity;
    // Only sprite ancestors count; a plain item in the chain leaves the product as it is. A sprite
    // at 0.5 under a sprite at 0.5 gives 0.25.
    for (nItem2D* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent())
        if (const nSprite2D* sprite = AsSprite(ancestor))
            opacity *= sprite->m_opacity;
    return opacity;
}

bool nSprite2D::IsShown() const
{
    if (!HasFlag(SpriteFlagVisible))
        return false;
    // Only sprite ancestors are checked, so a plain item in the chain cannot hide its descendants.
    for (nItem2D* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent())
        if (const nSprite2D* sprite = AsSprite(ancestor); sprite && !sprite->HasFlag(SpriteFlagVisible))
            return false;
    return true;
}

int32_t nSprite2D::SetCommandList(const char* text)
{
    // Without a scene there is no vocabulary to compile against, so the same -1 as a failed
    // compile comes back.
    return GetScene() ? GetScene()->CompileCommandList(text, this) : -1;
}

// Each step covers step / remaining of what is left, so the target is met in the command's last
// step; a paused clock (step 0) changes nothing.
nString nSprite2D::GetCommandListOwner() const
{
    return nString(GetType() == Item2DWindow ? "window '" : "sprite '") + GetName() + "'";
}

bool nSprite2D::ExecuteCommand(nACECommand* command, float step)
{
    // Codes outside ToAlpha..Hide, globalfade among them, go to the generic unit.
    if (!command || command->code < Command2DToAlpha || command->code > Command2DHide)
        return nACEUnit::ExecuteCommand(command, step);
    if (step == 0.0f)
        return false;
    // With a step of 0.1 and 0.4 remaining, the fraction is 0.25, so an opacity of 0.2 heading for
    // 1.0 becomes 0.4. When no time is left, or less than one step, the value snaps to the target.
    const float fraction = command->remaining > 0.0f ? std::min(step / command->remaining, 1.0f) : 1.0f;
    const float* p = command->parameters;
    switch (command->code)
    {
    case Command2DToAlpha:
        SetOpacity(MovedToward(m_opacity, p[0], fraction));
        break;
    case Command2DToPosition:
        SetPosition(MovedToward(GetX(), p[0], fraction), MovedToward(GetY(), p[1], fraction));
        break;
    case Command2DToScale:
        SetScale(MovedToward(GetScaleX(), p[0], fraction), MovedToward(GetScaleY(), p[1], fraction));
        break;
    case Command2DToAngle:
        // The target is given in degrees and turned to radians, in which the current angle is
        // kept.
        SetAngle(MovedToward(GetAngle(), p[0] * RadiansPerDegree, fraction));
        break;
    case Command2DShow:
    case Command2DHide:
        SetFlags(SpriteFlagVisible, command->code == Command2DShow);
        // Show and hide have no duration: a remaining time of zero ends the command in this step.
        command->remaining = 0.0f;
        break;
    default:
        break;
    }
    return true;
}

// The quad's corners go through world . projection straight to clip space; texture coordinates
// show only the part of a larger texture that the item covers.
void nSprite2D::Draw(nRenderer* renderer)
{
    nTexture* texture = m_texture.Get();
    // Only the sprite's own flag and opacity are checked here; the ancestors' opacity comes in
    // through the vertex alpha below.
    if (!renderer || !texture || !HasFlag(SpriteFlagVisible) || m_opacity == 0.0f || !GetScene())
        return;
    // World matrix times the scene's projection maps item-local pixels straight to clip space, so
    // each corner needs a single transform.
    const nMatrix3 screen = GetWorldMatrix().Multiply(
        GetScene()->GetItemProjection(HasStyle(StyleResolutionInvariant), renderer));
    const float width = GetWidth();
    const float height = GetDrawnHeight();
    const float corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {0.0f, height}, {width, height}};
    nVector points[4];
    for (int index = 0; index < 4; ++index)
    {
        float x = 0.0f, y = 0.0f;
        TransformPoint2D(screen, corners[index][0], corners[index][1], x, y);
        points[index] = nVector(x, y, 0.0f, 1.0f);
    }
    const float textureWidth = float(texture->GetWidth());
    const float textureHeight = float(texture->GetHeight());
    // A 64-pixel-wide item on a 256-pixel texture gets u from 0 to 0.25; a texture reporting a
    // size of 0 is shown whole.
    const float uMax = textureWidth > 0.0f ? width / textureWidth : 1.0f;
    const float vMax = textureHeight > 0.0f ? height / textureHeight : 1.0f;
    // Flipping swaps the ends of the texture range instead of mirroring the geometry.
    const float u0 = HasFlag(SpriteFlagFlipU) ? uMax : 0.0f;
    const float u1 = HasFlag(SpriteFlagFlipU) ? 0.0f : uMax;
    const float v0 = HasFlag(SpriteFlagFlipV) ? vMax : 0.0f;
    const float v1 = HasFlag(SpriteFlagFlipV) ? 0.0f : vMax;
    const float uvs[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};

    const uint32_t stamp = GetScene()->GetDrawStamp();
    // A nonzero stamp means the scene's draw pass is running, so this frame's inherited state can
    // be reused; outside it the ancestors are walked.
    const nVector colour(1.0f, 1.0f, 1.0f, stamp ? GetInheritedState(stamp).opacity : GetEffectiveOpacity());
    const int32_t blend = HasStyle(StyleBlendAdditive) ? nRenderer::BlendAdditive : nRenderer::BlendAlpha;
    // The corners are top-left, top-right, bottom-left and bottom-right, so these two triangles
    // share the diagonal from 1 to 2 and cover the quad.
    static constexpr int Triangles[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (const auto& triangle : Triangles)
    {
        const nVector vertices[3] = {points[triangle[0]], points[triangle[1]], points[triangle[2]]};
        const nVector colours[3] = {colour, colour, colour};
        float triangleUVs[6];
        for (int corner = 0; corner < 3; ++corner)
        {
            triangleUVs[corner * 2] = uvs[triangle[corner]][0];
            triangleUVs[corner * 2 + 1] = uvs[triangle[corner]][1];
        }
        renderer->DrawTriangle(vertices, colours, triangleUVs, texture, blend, QuadRenderFlags);
    }
}
