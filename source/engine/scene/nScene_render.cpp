/*
 * Prepares and drives the scene's part of a frame. It sets renderer state from the scene globals
 * and current camera, queues emitters, terrains and both culling systems, and runs the render-done
 * and UI script events. It also picks lights for a point, either by reach or by weighted distance.
 * RegisterAsPropertyCallback makes the scene the renderer's environment, which the ambient and
 * environment-texture getters serve. Each frame method holds a UseScope for its whole run; the
 * queue and render-done methods add to the same timer.
 */
#include "engine/scene/nScene.h"

#include "core/base/nLog.h"
#include "core/math/nFrustum.h"
#include "core/math/nScalar.h"
#include "engine/Quenvar.h"
#include "engine/items/nCamera.h"
#include "engine/items/nLight.h"
#include "engine/items/nMCamera.h"
#include "engine/items/nMEmitter.h"
#include "engine/items/nMLight.h"
#include "engine/items/nMTerrain.h"
#include "geometry/nTexture.h"
#include "platform/nStopSignal.h"
#include "render/nRenderer.h"
#include "script/units/nItemEventHandler.h"
#include "script/units/nManagerScriptUnit.h"
#include "script/units/nSceneEventHandler.h"
#include "ui/nScene2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace
{
// Every mask bit set.
constexpr uint32_t ClearAllMasks = 0xFFFFFFFFu;

// The box that holds a spot's cone out to its range, in the light's own space (the cone opens
// along +z from the lamp), its corners placed in the world by the light's world matrix. The lamp
// itself may lie outside the view while its cone lights what the view shows.
void SpotConeCorners(nLight& light, float range, nVector* corners)
{
    // Clamped to [0, π].
    const float angle = std::clamp(light.GetConeAngle() + light.GetEdgeAngle(), 0.0f, kPi);
    // Below 90°, the half-width at full range is range·sin(angle); wider cones use the full range.
    // For example, 30° and range 10 give a side of 5.
    const float side = angle < 0.5f * kPi ? range * std::sin(angle) : range;
    // Cones wider than 90° have a negative cosine, so the box reaches behind the lamp. For
    // example, 120° and range 10 give a back of -5; narrower cones keep 0.
    const float back = std::min(0.0f, range * std::cos(angle));
    const nMatrix4& world = light.GetWorldMatrix();
    for (int index = 0; index < 8; ++index)
    {
        // Bit 0 of the index picks x, bit 1 picks y, and bit 2 picks the far or back z.
        const nVector corner(index & 1 ? side : -side, index & 2 ? side : -side, index & 4 ? range : back,
                             1.0f);
        world.TransformVector4Array(&corners[index], &corner, 1);
    }
}

// A range of 0 counts as unlimited. Points beyond range plus clip distance are out of reach. Point
// lights are tested against the frustum as spheres and spots by their cone box; other types always
// reach.
bool Reaches(nLight& light, const nVector& point, const nFrustum& frustum)
{
    const float range = light.GetRange();
    if (range == 0.0f)
        return true;
    const nVector position = light.GetWorldPosition();
    if ((position - point).Length() >= range + light.GetClipDistance())
        return false;
    if (light.GetType() == LightTypePoint)
        return frustum.TestSphere(position, range) != 0;
    if (light.GetType() == LightTypeSpot)
    {
        nVector corners[8];
        SpotConeCorners(light, range, corners);
        return frustum.TestCorners(corners) != 0;
    }
    return true;
}

// Sort entry for GetNearestLights; a smaller key sorts first.
struct LightKey
{
    float key;
    nLight* light;
};
nRenderer* RendererOfEngine(const Quenvar* engine)
{
    return engine ? engine->GetRenderer() : nullptr;
}
} // namespace

// The old renderer is detached only if it still points at this scene.
void nScene::RegisterAsPropertyCallback(nRenderer* renderer)
{
    if (m_renderer && m_renderer != renderer && m_renderer->GetEnvironment() == this)
        m_renderer->SetEnvironment(nullptr);
    m_renderer = renderer;
    if (renderer)
        renderer->SetEnvironment(this);
}

// Does nothing for a renderless scene or when there is no renderer. Fog is on only when its far
// distance is positive.
void nScene::RenderSetup(uint32_t flags)
{
    const UseScope use(*this);
    nRenderer* renderer = RendererOfEngine(m_engine);
    if ((m_renderFlags & SceneRenderFlagRenderless) || !renderer)
        return;
    if (flags & SceneRenderClearViewport)
        renderer->ClearFrame(m_backgroundColor.r, m_backgroundColor.g, m_backgroundColor.b, 1.0f, 0.0f,
                             ClearAllMasks);
    renderer->SetExposure(m_targetExposure);
    renderer->SetFog(m_fogFar > 0.0f, &m_fogColor, m_fogNear, m_fogFar);
    if (m_currentCamera)
    {
        nMItem* owner = m_currentCamera->GetMItem();
        // A view is passed only when the camera's owner is a camera item.
        nRenderView* view = owner && owner->GetKind() == ItemTypeCamera
                                ? static_cast<nRenderView*>(&static_cast<nMCamera*>(owner)->GetCamera())
                                : nullptr;
        renderer->SetViewItem(m_currentCamera, view);
        renderer->ApplyView();
    }
}

void nScene::AddRenderable(nRenderable* renderable, bool useOctree)
{
    if (useOctree)
        m_octreeCulling.Add(renderable);
    else
        m_simpleCulling.Add(renderable);
}

void nScene::RemoveRenderable(nRenderable* renderable)
{
    // Removed from both systems, so callers need not know which one took it.
    m_simpleCulling.Remove(renderable);
    m_octreeCulling.Remove(renderable);
}

// Emitters and terrains draw themselves; the culling systems hold the objects and are queued even
// for a renderless scene.
void nScene::RenderToQueue(uint32_t)
{
    const UseScope use(*this);
    m_timers[TimerSendToRender].Begin();
    if (nRenderer* renderer = RendererOfEngine(m_engine))
    {
        if (!(m_renderFlags & SceneRenderFlagRenderless))
        {
            const bool modeOne = IsModeOne();
            nWalkList<nMItem*>::Walk items(m_activeItems);
            while (nMItem* item = items.Next())
            {
                const int32_t kind = item->GetKind();
                // Only visible emitters and terrains are queued here. In mode one, items flagged
                // render-hidden are skipped too.
                if ((kind != ItemTypeEmitter && kind != ItemTypeTerrain) ||
                    (item->GetItem()->GetFlags() & ItemFlagInvisible) ||
                    (modeOne && (item->GetFlags() & MItemFlagRenderHidden)))
                    continue;
                if (kind == ItemTypeEmitter)
                    renderer->AddToRenderQueue(&static_cast<nMEmitter*>(item)->GetEmitter());
                else
                    renderer->AddToRenderQueue(&static_cast<nMTerrain*>(item)->GetTerrain());
            }
        }
        renderer->AddToRenderQueue(&m_simpleCulling);
        renderer->AddToRenderQueue(&m_octreeCulling);
    }
    m_timers[TimerSendToRender].End();
}

void nScene::SendRenderDone(uint32_t flags)
{
    const UseScope use(*this, UseDraw);
    m_timers[TimerSendToRender].Begin();
    // Item handlers run only when some item has a RenderDone method. A stop request skips the
    // remaining items. The scene handler still runs, even when renderless, unless scripts are
    // disabled.
    if (!(m_renderFlags & SceneRenderFlagRenderless) && !(flags & SceneRenderDisableScript) &&
        SomeItemHasScriptMethod(ItemMethodRenderDone))
    {
        const ItemWalk walk(*this);
        nWalkList<nMItem*>::Walk active(m_activeItems);
        while (nMItem* item = active.Next())
            if (!item->GetScriptUnits().IsEmpty() && !IsStopRequested())
                item->GetEventHandler()->OnRenderDone(item);
    }
    if (!(flags & SceneRenderDisableScript))
        m_eventHandler->OnRenderDone(this);
    m_timers[TimerSendToRender].End();
}

void nScene::RenderUI(uint32_t flags)
{
    const UseScope use(*this, UseDraw);
    m_timers[TimerUserInterface].Begin();
    // The UI is drawn only when the scene is not renderless, but the scene's UI event still fires
    // unless scripts are disabled.
    if (!(m_renderFlags & SceneRenderFlagRenderless) && m_ui)
        m_ui->Render((flags & SceneRenderDisableScript) != 0);
    if (!(flags & SceneRenderDisableScript))
        m_eventHandler->OnRenderUI(this);
    m_timers[TimerUserInterface].End();
}

nColor nScene::GetAmbientColor()
{
    // All four components are scaled, alpha included. For example, intensity 2 turns 0.5 into 1.0.
    return nColor(m_ambientColor.r * m_ambientIntensity, m_ambientColor.g * m_ambientIntensity,
                  m_ambientColor.b * m_ambientIntensity, m_ambientColor.a * m_ambientIntensity);
}

void nScene::GetEnvironmentTexture(nSharedPtr<nTexture>& first, nSharedPtr<nTexture>& second)
{
    // Each output is reassigned only when it points elsewhere.
    if (first.Get() != m_radiance.Get())
        first = m_radiance;
    if (second.Get() != m_irradiance.Get())
        second = m_irradiance;
}

// Takes lights in list order until maximum is reached, not the nearest ones.
void nScene::GetLightsAt(const nVector& point, const nFrustum& frustum, nList<nLightSource*>& out, uint32_t maximum)
{
    out.Clear();
    nListIterator<nMLight*> iterator;
    while (nMLight* light = m_lights.Next(iterator))
    {
        if (out.GetCount() >= maximum)
            return;
        if (light->IsEnabled() && Reaches(light->GetLight(), point, frustum))
            out.PushBack(&light->GetLight());
    }
}

void nScene::GetNearestLights(const nVector& point, nList<nLightSource*>& out, uint32_t maximum)
{
    out.Clear();
    // One slot per light plus one.
    std::unique_ptr<LightKey[]> keys(new (std::nothrow) LightKey[m_lights.GetCount() + 1]);
    if (!keys)
    {
        nLogHolder::Get() << "[!] Failed to allocated sort structure.\n";
        return;
    }
    uint32_t count = 0;
    nListIterator<nMLight*> iterator;
    while (nMLight* light = m_lights.Next(iterator))
    {
        if (!light->IsEnabled())
            continue;
        nLight& node = light->GetLight();
        const float distance = (node.GetWorldPosition() - point).LengthSquared();
        // Key is squared distance times (1 − priority). For example, priority 0.5 halves the key,
        // and priority 1 gives 0, which sorts first.
        keys[count++] = {distance * (1.0f - light->GetPriority()), &node};
    }
    // The stable sort keeps list order among equal keys.
    std::stable_sort(keys.get(), keys.get() + count,
                     [](const LightKey& a, const LightKey& b) { return a.key < b.key; });
    for (uint32_t index = 0; index < count && out.GetCount() < maximum; ++index)
        out.PushBack(keys[index].light);
}
