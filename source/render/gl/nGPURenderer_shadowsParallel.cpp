#include "render/gl/nGPURenderer.h"

#include "core/math/nFrustum.h"
#include "render/gl/nGPUShadowView.h"
#include "render/gl/nGPUVisibleDepths.h"
#include "render/nLightSource.h"
#include "render/nRenderView.h"

#include <algorithm>
#include <cmath>

namespace
{
// The logarithmic term divides by the near distance.
constexpr float MinPSSMNear = 0.001f;
// A slice that collapses to a point or a plane still gets a projection that divides by nothing.
constexpr float MinShadowExtent = 0.001f;
constexpr uint32_t MaxPSSMSplits = 4;
// The share of a split, at its far end, over which the split shadow text of the shader dictionary
// blends a position's look-up into the next split: the next split's camera reaches back over it.
constexpr float SplitBlendShare = 0.2f;
constexpr float VisibleDepthMargin = 1.01f;
// Texels of a cell kept around its slice, so that the filter's taps around a position at the
// slice's edge and its lift off its surface stay in the cell and never read the next one.
constexpr int32_t CellBorderTexels = 4;
// The casters' depth moves away from the sun by their own slope over this many texels and a few of
// the depth buffer's steps. With the look-up's lift off its surface (the split shadow text of the
// shader dictionary) it keeps a surface's slope behind the filter's two texels of reach, while a
// caster met face on (a post under a low sun) barely moves, so its shadow starts at its foot; a
// larger share here detaches the shadows of casters met at a slant, a larger lift moves look-ups
// sideways into neighbouring casters.
constexpr float CasterDepthSlopes = 1.25f;
constexpr float CasterDepthSteps = 4.0f;
// The depths the splits share move in steps of this share of an octave, and each split's camera
// across the light in whole texels: a view or a scene that moves a little leaves the shadow map's
// texels where they lie on the ground, so that a still shadow's edges do not crawl from frame to
// frame. (A finer step changes the splits more often; a coarser one wastes more of their texels.)
constexpr float StepsPerOctave = 16.0f;
// The splits' cells of the atlas, a 2 x 2 grid.
constexpr float SplitCells[MaxPSSMSplits][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};

// The eight corners of the view frustum cut at the depths from and to: each edge of the frustum
// runs straight from its near corner to its far one, perspective or orthographic alike.
void SliceCorners(const nFrustum& frustum, float zNear, float zFar, float from, float to, nVector* out)
{
    const float span = zFar - zNear;
    for (int corner = 0; corner < 4; ++corner)
    {
        const nVector& nearCorner = frustum.corners[corner];
        const nVector edge = frustum.corners[corner + 4] - nearCorner;
        const float fromShare = span > 0.0f ? (from - zNear) / span : 0.0f;
        const float toShare = span > 0.0f ? (to - zNear) / span : 1.0f;
        out[corner] = nearCorner + edge * fromShare;
        out[corner + 4] = nearCorner + edge * toShare;
    }
}

// The nearest step of StepsPerOctave per octave at or below (down) or at or above the positive value.
float OctaveStep(float value, bool down)
{
    const float steps = std::log2(value) * StepsPerOctave;
    return std::exp2((down ? std::floor(steps) : std::ceil(steps)) / StepsPerOctave);
}

// An orthographic camera turned like the light, far enough behind the slice that casters between
// the light and the slice are drawn too.
struct FittedCamera
{
    nMatrix4 world;
    float width = 0.0f;
    float height = 0.0f;
    float zFar = 0.0f;
};

FittedCamera FitToSlice(const nMatrix4& lightWorld, const nVector* corners, float pullBack)
{
    const nMatrix4 turn = lightWorld.Orthonormalize();
    const nVector axes[3] = {turn.GetColumn(0, false), turn.GetColumn(1, false), turn.GetColumn(2, false)};
    nVector low = corners[0], high = corners[0];
    for (int corner = 0; corner < 8; ++corner)
    {
        const nVector inLight(axes[0].Dot(corners[corner]), axes[1].Dot(corners[corner]), axes[2].Dot(corners[corner]));
        low = corner ? low.Min(inLight) : inLight;
        high = corner ? high.Max(inLight) : inLight;
    }
    const nVector centre = (low + high) * 0.5f;
    const nVector position =
        axes[0] * centre.x + axes[1] * centre.y + axes[2] * (centre.z - pullBack);

    FittedCamera fitted;
    fitted.world = turn;
    fitted.world.SetColumn(3, nVector(position.x, position.y, position.z, 1.0f));
    float reachX = 0.0f, reachY = 0.0f, reachZ = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const nVector offset = corners[corner] - position;
        reachX = std::max(reachX, std::fabs(axes[0].Dot(offset)));
        reachY = std::max(reachY, std::fabs(axes[1].Dot(offset)));
        reachZ = std::max(reachZ, axes[2].Dot(offset));
    }
    fitted.width = std::max(2.0f * reachX, MinShadowExtent);
    fitted.height = std::max(2.0f * reachY, MinShadowExtent);
    fitted.zFar = std::max(reachZ, MinShadowExtent);
    return fitted;
}

// Moves the camera across the light to the nearest whole texel of its cell, of cellSize texels a
// side: the cell's border holds the half texel that the slice may then reach past its side.
void SnapToTexels(FittedCamera& fitted, int32_t cellSize)
{
    const nVector across[2] = {fitted.world.GetColumn(0, false), fitted.world.GetColumn(1, false)};
    const float extents[2] = {fitted.width, fitted.height};
    nVector position = fitted.world.GetColumn(3, true);
    for (int axis = 0; axis < 2; ++axis)
    {
        const float texel = extents[axis] / static_cast<float>(std::max(cellSize, 1));
        const float at = across[axis].Dot(position);
        position = position + across[axis] * (std::round(at / texel) * texel - at);
    }
    fitted.world.SetColumn(3, nVector(position.x, position.y, position.z, 1.0f));
}

// Depth 0 at the camera and 1 at zFar, as the cameras' orthographic projection.
nMatrix4 Orthographic(float width, float height, float zFar)
{
    nMatrix4 out;
    out.m[0] = 2.0f / width;
    out.m[5] = 2.0f / height;
    out.m[10] = 1.0f / zFar;
    return out;
}
} // namespace

// Blends logarithmic split ends (even resolution per depth) with uniform ones (even spacing) by
// the weight, so near splits stay short without the far ones growing out of reach.
void nGPURenderer::ComputePSSMSplits(float zNear, float zFar, float weight, uint32_t count, float* ends)
{
    if (count == 0 || !ends)
        return;
    // A scene's distances and weight may be anything: what is not a finite number takes the
    // nearest sound value, so that no split end and no fitted camera becomes NaN.
    const float nearEnd = std::isfinite(zNear) ? std::max(zNear, MinPSSMNear) : MinPSSMNear;
    const float farEnd = std::isfinite(zFar) ? std::max(zFar, nearEnd) : nearEnd;
    weight = std::isfinite(weight) ? weight : 0.0f;
    for (uint32_t index = 1; index <= count; ++index)
    {
        const float fraction = static_cast<float>(index) / static_cast<float>(count);
        const float logarithmic = nearEnd * std::pow(farEnd / nearEnd, fraction);
        const float uniform = nearEnd + (farEnd - nearEnd) * fraction;
        ends[index - 1] = weight * logarithmic + (1.0f - weight) * uniform;
    }
    ends[count - 1] = farEnd;
}

// Each split of the view's depth range gets its own cell and a camera fitted to its slice, so
// near casters get as many texels as far ones.
void nGPURenderer::RenderShadowParallelSplits(nLightSource& light, const nLightSourceSettings& settings,
                                              nRenderView& viewCamera)
{
    const uint32_t count = std::min(GetPSSMSplitCount(), MaxPSSMSplits);
    const float zNear = viewCamera.GetViewZNear();
    const float zFar = viewCamera.GetViewZFar();
    // The casters redraw the view item, which leaves the camera's frustum alone; a copy keeps it so.
    const nFrustum viewFrustum = viewCamera.GetViewFrustum();
    // The splits share what the frame draws, up to the light's shadow distance; the last split
    // reaches a little past the farthest surface, which the look-up takes only when it lies nearer
    // than the split's end.
    float nearest = zNear;
    float farthest = settings.shadowRange;
    if (m_frameEntries && FrameVisibleDepths(*m_frameEntries, viewFrustum, viewCamera.GetViewInverseWorldMatrix(),
                                              nearest, farthest))
    {
        nearest = std::max(nearest, zNear);
        farthest = std::min(farthest * VisibleDepthMargin, settings.shadowRange);
    }
    if (!(nearest < farthest))
    {
        nearest = zNear;
        farthest = settings.shadowRange;
    }
    if (nearest > MinPSSMNear && std::isfinite(farthest))
    {
        nearest = std::max(OctaveStep(nearest, true), zNear);
        farthest = std::max(std::min(OctaveStep(farthest, false), settings.shadowRange), nearest);
    }
    float ends[MaxPSSMSplits];
    ComputePSSMSplits(nearest, farthest, settings.shadowDistribution, count, ends);
    const float pullBack = 4.0f * ends[count - 1];
    const int32_t cellSize = static_cast<int32_t>(m_shadowMapSize / 2);
    const float border =
        cellSize > 4 * CellBorderTexels
            ? static_cast<float>(cellSize) / static_cast<float>(cellSize - 2 * CellBorderTexels)
            : 1.0f;
    float start = std::max(nearest, MinPSSMNear);
    // The shader takes the first split to start where the ratio of the first two ends would put
    // the end before it.
    float previousEnd = count > 1 ? ends[0] * ends[0] / ends[1] : start;
    for (uint32_t split = 0; split < count; ++split)
    {
        nVector corners[8];
        SliceCorners(viewFrustum, zNear, zFar, start, ends[split], corners);
        FittedCamera fitted = FitToSlice(light.GetLightWorldMatrix(), corners, pullBack);
        fitted.width *= border;
        fitted.height *= border;
        SnapToTexels(fitted, cellSize);
        nFrustum frustum;
        frustum.SetOrthographic(fitted.width, fitted.height, 0.0f, fitted.zFar, &fitted.world, 1.0f, 1.0f);
        nGPUShadowView shadowView(fitted.world, Orthographic(fitted.width, fitted.height, fitted.zFar), frustum);
        const float cellX = SplitCells[split][0];
        const float cellY = SplitCells[split][1];
        SetViewport(static_cast<int32_t>(cellX * static_cast<float>(m_shadowMapSize)),
                    static_cast<int32_t>(cellY * static_cast<float>(m_shadowMapSize)), cellSize, cellSize);
        SetDepthOffset(CasterDepthSlopes, CasterDepthSteps);
        RenderShadowCasters(shadowView);
        SetDepthOffset(0.0f, 0.0f);
        ShadowSplit& record = m_shadowSplits[split];
        record.farDistance = ends[split];
        record.cameraWorld = fitted.world;
        record.shadowMatrix = shadowView.ShadowMatrix(cellX, cellY, 0.5f, 0.5f);
        start = ends[split] - SplitBlendShare * (ends[split] - previousEnd);
        previousEnd = ends[split];
    }
    m_shadowSplitCount = count;
}
