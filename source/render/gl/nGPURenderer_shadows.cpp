/*
 * Renders one light's shadow casters into a single depth atlas and records, per split, the
 * matrices and distances the lighting programs read. RenderShadowMap clears any earlier record,
 * binds the shadow FBO with the atlas as depth target and clears it. It then works by light type:
 * point lights draw six faces into a 3 x 2 grid, parallel lights draw splits, and spots draw into
 * the whole atlas. Each cell is drawn by RenderShadowCasters, which swaps in a shadow camera and
 * draws only opaque primitives. Afterwards the earlier viewport, camera view and batch state are
 * restored. m_shadowSplits, m_shadowSplitCount and m_shadowLight form the record that
 * RecordProjectionSplit also fills without drawing.
 */
#include "render/gl/nGPURenderer.h"

#include "core/base/nLog.h"
#include "core/math/nFrustum.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLTexture.h"
#include "render/gl/nGPUShadowView.h"
#include "render/nLightSource.h"
#include "render/nRenderView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr uint32_t CullBackFaces = 1;
constexpr uint32_t ShadowCasterPass = 1;
constexpr uint32_t ShadowCasterProgram = 0;

constexpr float PointFieldOfView = 1.6580628f; // 95 degrees: neighbouring faces overlap
constexpr float PointZNear = 0.1f;
constexpr float Pi = 3.14159265358979f;

// Each face's cell corner is given as a fraction of the atlas, with Euler turns about X and Y that
// aim the face's camera.
struct PointFace
{
    float cellX;
    float cellY;
    float turnX;
    float turnY;
};
// A 3 x 2 grid of cells; the fractions are those the point shadow programs test against.
constexpr PointFace PointFaces[6] = {
    {0.0f, 0.0f, 0.0f, 0.0f},       {0.33f, 0.0f, 0.0f, Pi / 2.0f},
    {0.66f, 0.0f, 0.0f, Pi},        {0.0f, 0.5f, 0.0f, 3.0f * Pi / 2.0f},
    {0.33f, 0.5f, Pi / 2.0f, 0.0f}, {0.66f, 0.5f, 3.0f * Pi / 2.0f, 0.0f},
};

// A square perspective projection looking down +Z, depth 0 at zNear and 1 at zFar.
nMatrix4 Perspective(float fieldOfView, float zNear, float zFar)
{
    nMatrix4 out;
    for (float& element : out.m)
        element = 0.0f;
    const float half = 0.5f * fieldOfView;
    // The zoom is the cotangent of half the field; a 90 degree field gives 1.
    out.m[0] = out.m[5] = std::cos(half) / std::sin(half);
    // With zNear 0.1 and zFar 100, z 0.1 gives (100 * 0.1 - 10) / 0.1 / 99.9 = 0 after the divide
    // by w = z, and z 100 gives 1.
    out.m[10] = zFar / (zFar - zNear);
    out.m[11] = -zNear * zFar / (zFar - zNear);
    out.m[14] = 1.0f;
    return out;
}
} // namespace

void nGPURenderer::RenderShadowPointFaces(nLightSource& light, const nLightSourceSettings& settings)
{
    // A point light of range 0 reaches everything: its shadow camera reaches as far as its volume.
    float zFar = settings.range > 0.0f ? settings.range : settings.volumeRange;
    // Written negated so that NaN also falls back; any far distance not above 0.2 becomes 1000.
    if (!(zFar > PointZNear * 2.0f))
        zFar = 1000.0f;
    const nMatrix4 projection = Perspective(PointFieldOfView, PointZNear, zFar);
    const nVector position = light.GetLightWorldMatrix().GetTranslation();
    const float size = static_cast<float>(m_shadowMapSize);
    for (uint32_t face = 0; face < 6; ++face)
    {
        const PointFace& cell = PointFaces[face];
        const nMatrix4 world = nMatrix4::ComposeEuler(nVector(position.x, position.y, position.z, 1.0f),
                                                      nVector(cell.turnX, cell.turnY, 0.0f, 0.0f),
                                                      nVector(1.0f, 1.0f, 1.0f, 0.0f), 0);
        nFrustum frustum;
        frustum.SetPerspective(PointFieldOfView, PointZNear, zFar, &world, 1.0f, 1.0f);
        nGPUShadowView shadowView(world, projection, frustum);
        // Cells are a third of the atlas wide and half high. With size 1024, face 4 starts at
        // (337, 512) and measures 341x512.
        SetViewport(static_cast<int32_t>(cell.cellX * size), static_cast<int32_t>(cell.cellY * size),
                    static_cast<int32_t>(size / 3.0f), static_cast<int32_t>(size / 2.0f));
        RenderShadowCasters(shadowView);
        ShadowSplit& split = m_shadowSplits[face];
        split.farDistance = zFar;
        split.cameraWorld = world;
        split.shadowMatrix = shadowView.ShadowMatrix(cell.cellX, cell.cellY, 1.0f / 3.0f, 0.5f);
    }
    // All six faces are recorded, so a point light's look-up reads six splits.
    m_shadowSplitCount = 6;
}

void nGPURenderer::RenderShadowCasters(nRenderView& shadowView)
{
    // The current item stays; only the view becomes the shadow camera, which ApplyView then
    // uploads.
    SetViewItem(GetViewItem(), &shadowView);
    ApplyView();
    nAutoList<nRenderablePrimitive*> collected;
    CollectRenderPrimitives(ShadowCasterPass, collected);
    nGPURenderPrimitiveList opaque(MemCategoryRenderer);
    nGPURenderPrimitiveList transparent(MemCategoryRenderer);
    // Transparent primitives are split off and never drawn here, so they cast no shadow.
    SplitPrimitives(collected, opaque, transparent);
    DrawPrimitiveList(opaque, nGPUPass{nGPUPass::Base, nGPUPass::BlendOpaque, ShadowCasterProgram, nullptr});
}

// The spot's one cell is the whole atlas; its camera spans the light's z-near to its volume range.
// A perspective map cannot hold a cone of a right angle or more from its axis, and one near it
// spreads its texels over a vast floor: like any camera set up from a light, the spot's opens no
// wider than a zoom of SpotShadowMinimumZoom, and its look-up lights the cone beyond the map
// unshadowed.
void nGPURenderer::RecordSpotSplit(nLightSource& light, const nLightSourceSettings& settings,
                                   bool drawCasters)
{
    nMatrix4 projection;
    light.ComputeProjectionMatrix(projection);
    const float angle = settings.coneAngle + settings.edgeAngle;
    // The zoom drops to SpotShadowMinimumZoom when the cone plus edge reaches a right angle or
    // more, or when the light's own zoom is below the minimum. A zero or negative angle leaves the
    // projection as it is.
    if (angle > 0.0f && !(angle < 0.5f * Pi && projection.m[0] >= SpotShadowMinimumZoom))
    {
        projection.m[0] = projection.m[5] = SpotShadowMinimumZoom;
        // Only a call that draws casters logs, so a projection-only record stays silent.
        if (drawCasters)
            TellWideSpot(light, angle);
    }
    nGPUShadowView shadowView(light.GetLightWorldMatrix(), projection, light.GetLightFrustum());
    if (drawCasters)
        RenderShadowCasters(shadowView);
    ShadowSplit& split = m_shadowSplits[0];
    split.farDistance = settings.volumeRange;
    split.cameraWorld = shadowView.GetViewWorldMatrix();
    split.shadowMatrix = shadowView.ShadowMatrix(0.0f, 0.0f, 1.0f, 1.0f);
    m_shadowSplitCount = 1;
    m_shadowLight = &light;
}

void nGPURenderer::TellWideSpot(const nLightSource& light, float angle)
{
    // Each light is logged once over the renderer's life, tracked by its address.
    if (std::find(m_toldWideSpots.begin(), m_toldWideSpots.end(), &light) != m_toldWideSpots.end())
        return;
    m_toldWideSpots.push_back(&light);
    nLogHolder::Get() << "[*] A spot light's cone opens "
                      << static_cast<int32_t>(std::lround(angle * 180.0f / Pi))
                      << " degrees from its axis, wider than its shadow map reaches ("
                      << static_cast<int32_t>(
                             std::lround(std::atan(1.0f / SpotShadowMinimumZoom) * 180.0f / Pi))
                      << " degrees): it casts no shadow beyond that.\n";
}

void nGPURenderer::RecordProjectionSplit(nLightSource& light)
{
    nLightSourceSettings settings;
    light.GetLightSettings(settings);
    // Only a spot with a projection map is recorded; any other light leaves the record as it was.
    if (settings.type == nLightSourceSettings::TypeSpot && settings.projectionMap)
        RecordSpotSplit(light, settings, false);
}

// A context that does not tell its largest texture leaves the size unbounded above.
uint32_t nGPURenderer::ReadShadowMapSize() const
{
    constexpr int32_t DefaultSize = 1024;
    const uint32_t largest = GetMaxTextureSize();
    // For example, a largest size of 4096 bounds the setting at 4096; a reported 0 leaves it
    // bounded only by INT32_MAX.
    const int32_t highest = largest >= MinShadowMapSize
                                ? static_cast<int32_t>(std::min<uint32_t>(largest, INT32_MAX))
                                : INT32_MAX;
    return static_cast<uint32_t>(
        m_shadowMapSizeCheck.Clamp(m_registry, static_cast<int32_t>(MinShadowMapSize), highest, DefaultSize));
}

bool nGPURenderer::RenderShadowMap(nLightSource& light)
{
    // The record is cleared first, so a false return leaves no splits from an earlier light.
    m_shadowSplitCount = 0;
    m_shadowLight = nullptr;
    nEGLTexture* atlas = m_shadowMaps[0].get();
    nRenderView* viewCamera = GetViewCamera();
    if (!m_shadowFBO || !atlas || !GetViewItem() || !viewCamera)
        return false;
    nLightSourceSettings settings;
    light.GetLightSettings(settings);
    // Lights of any other type cast no map.
    if (settings.type != nLightSourceSettings::TypeSpot && settings.type != nLightSourceSettings::TypePoint &&
        settings.type != nLightSourceSettings::TypeParallel)
        return false;

    int32_t viewport[4];
    // The caller's viewport is saved because each cell sets its own viewport on the atlas.
    GetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (!m_shadowFBO->Bind())
        return false;
    m_shadowFBO->SetDepthTexture(atlas);
    // Batch state is reset on entering and on leaving, since the casters draw to another target
    // with back-face culling.
    ResetBatchState();
    SetCullFace(CullBackFaces);
    const int32_t size = static_cast<int32_t>(m_shadowMapSize);
    SetViewport(0, 0, size, size);
    ClearFrame(0.0f, 0.0f, 0.0f, 0.0f, 1.0f, ClearDepth);

    if (settings.type == nLightSourceSettings::TypePoint)
        RenderShadowPointFaces(light, settings);
    else if (settings.type == nLightSourceSettings::TypeParallel)
        RenderShadowParallelSplits(light, settings, *viewCamera);
    else
        RecordSpotSplit(light, settings, true);
    // Set for every type; for spots this repeats what RecordSpotSplit already stored.
    m_shadowLight = &light;

    m_shadowFBO->Unbind();
    SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The view camera is put back in place of the last shadow camera before the frame's drawing
    // continues.
    SetViewItem(GetViewItem(), viewCamera);
    ApplyView();
    ResetBatchState();
    return true;
}
