/*
 * Draws the project's layer stack and prints its statistics. Render sorts the layers, sends
 * OnRender, then hands each layer with an active instance to RenderLayer. RenderLayer resets the
 * viewport, raises OnRenderScene, clears the frame, and draws either through RenderScene for a 3D
 * scene or through the 2D scene's own Render. m_busy is set over the walk, so calls guarded by
 * CheckNotBusy are refused meanwhile. RenderOutsideFrame wraps a script-free Render between the
 * engine's frame start and the present.
 */
#include "engine/project/nProject.h"

#include "core/math/nColor.h"
#include "engine/Quenvar.h"
#include "engine/project/nProjectLayer.h"
#include "engine/project/nProjectSceneInstance.h"
#include "engine/scene/nScene.h"
#include "platform/nStopSignal.h"
#include "render/nFontPair.h"
#include "render/nRenderer.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "ui/nScene2D.h"

#include <utility>

namespace
{
// Mask for the first drawn layer's clear.
constexpr uint32_t ClearEverything = 0xFFFFFFFFu;
// Mask for every later layer's clear.
constexpr uint32_t ClearDepth = 2;
// Horizontal offset of the per-scene statistics under the layer stack.
constexpr float StatsIndent = 16.0f;
} // namespace

// Bubble sort on the node values into descending z-order; nodes stay in place. Equal values never
// swap. Z-orders 1,3,2 become 3,1,2, then 3,2,1, and a second pass with no swaps ends the loop.
void nProject::SortLayers()
{
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        for (auto* node = m_layers.GetHead(); node && node->next; node = node->next)
        {
            if (node->value->GetZOrder() < node->next->value->GetZOrder())
            {
                std::swap(node->value, node->next->value);
                swapped = true;
            }
        }
    }
}

void nProject::Render(uint32_t flags)
{
    if (!CheckNotBusy("nProject::Render"))
        return;
    // Sorted before OnRender, so a z-order changed by that event applies on the next frame.
    SortLayers();
    SendEvent("OnRender", nullptr, nullptr);
    // Held over the whole walk, events included: an event that unloaded a layer's instance would
    // leave the walk on freed memory.
    m_busy = true;
    // Skipped layers do not use up first, so the first layer actually drawn does the full clear.
    bool first = true;
    // A layer added by an event of this walk is drawn from the next frame on.
    nListWalk<nProjectLayer*> layers = m_layers.BeginWalk();
    while (nProjectLayer* layer = m_layers.Next(layers))
    {
        // A stop ends the walk early, but m_busy is still reset below.
        if (IsStopRequested())
            break;
        nProjectSceneInstance* instance = layer->GetInstance();
        if (!instance || !instance->IsActive())
            continue;
        RenderLayer(layer, flags, first);
        first = false;
    }
    m_busy = false;
}

void nProject::RenderLayer(nProjectLayer* layer, uint32_t flags, bool first)
{
    nRenderer* renderer = m_engine->GetRenderer();
    nProjectSceneInstance* instance = layer->GetInstance();
    // A viewport is the layer's own: one that sets none draws over the whole output, whatever the
    // layer before it set; and none outlives its layer, since the projections of the next update
    // (a click picked through the camera, a health bar placed over its unit) answer for the window.
    uint32_t width = 0, height = 0;
    renderer->GetOutputSize(width, height);
    renderer->SetViewport(0, 0, int32_t(width), int32_t(height));
    renderer->BeginFrame();
    // A 3D scene goes out as a scene handle and a 2D scene as a window-system handle, each
    // followed by the layer. Without a scene, the layer handle is the only argument.
    if (!(flags & RenderWithoutScripts))
    {
        const nScriptValue layerHandle(ObjectTypeProjectLayer, layer);
        if (instance->GetScene())
        {
            const nScriptValue sceneHandle(ObjectTypeScene, instance->GetScene());
            SendEvent("OnRenderScene", &sceneHandle, &layerHandle);
        }
        else if (instance->GetScene2D())
        {
            const nScriptValue sceneHandle(ObjectTypeWindowSystem, instance->GetScene2D());
            SendEvent("OnRenderScene", &sceneHandle, &layerHandle);
        }
        else
        {
            SendEvent("OnRenderScene", &layerHandle, nullptr);
        }
    }
    nScene* scene = instance->GetScene();
    if (first)
    {
        // The background comes from the 3D scene, or is opaque black for a 2D or empty layer.
        // Alpha is always 1.
        const nColor background = scene ? scene->GetBackgroundColor() : nColor(0.0f, 0.0f, 0.0f, 1.0f);
        renderer->ClearFrame(background.r, background.g, background.b, 1.0f, 1.0f, ClearEverything);
    }
    else
    {
        // Later layers clear only with the depth mask, so earlier layers stay visible beneath
        // them.
        renderer->ClearFrame(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, ClearDepth);
    }
    if (scene)
        RenderScene(scene, flags);
    else if (nScene2D* scene2D = instance->GetScene2D())
        scene2D->Render((flags & RenderWithoutScripts) != 0);
    renderer->EndFrame();
    // Restored to the whole output, so a viewport set during this layer does not outlive it.
    renderer->SetViewport(0, 0, int32_t(width), int32_t(height));
}

void nProject::RenderScene(nScene* scene, uint32_t flags)
{
    nRenderer* renderer = m_engine->GetRenderer();
    const bool withoutScripts = (flags & RenderWithoutScripts) != 0;
    // Held for the whole step, so the scene counts as in use while it renders.
    const nScene::UseScope use(*scene);
    scene->RegisterAsPropertyCallback(renderer);
    scene->RenderSetup(0);
    if (withoutScripts)
    {
        scene->RenderToQueue(SceneRenderDisableScript);
    }
    else
    {
        // The current scene is set only when scripts may run.
        SetCurrentScene(scene);
        scene->RenderToQueue(SceneRenderClearViewport);
    }
    renderer->RenderQueue();
    // The queue is emptied before the render-done call, so the next layer starts from an empty
    // queue.
    renderer->ResetRenderQueue();
    // Passes the same flag that RenderToQueue received.
    scene->SendRenderDone(withoutScripts ? SceneRenderDisableScript : SceneRenderClearViewport);
    scene->RenderUI(0);
}

void nProject::PrintStats(const nFontPair& fonts, float x, float y)
{
    nRenderer* renderer = m_engine->GetRenderer();
    const nTextFlags textFlags;
    auto write = [&](nRasterFont* font, const nString& text)
    { renderer->Write(font, text.GetText(), x, y, textFlags, 1.0f, nullptr, 0); };
    nPerfCounter& frames = m_engine->GetFrameCounter();
    write(fonts.bold, nString::Format("Perf. = %0.02f fps (%0.02f ms)\n\n", double(frames.GetRate()),
                                      double(frames.GetAverage())));
    write(fonts.bold, nString::Format("Scene list (%d instantiated, %d active):\n\n",
                                      int(m_scenes.GetCount()), int(CountActiveScenes())));
    write(fonts.bold, "Layer stack:");
    // Walks tail to head, which after SortLayers means ascending z-order.
    for (auto* node = m_layers.GetTail(); node; node = node->prev)
    {
        nProjectSceneInstance* instance = node->value->GetInstance();
        write(fonts.regular,
              nString::Format("  -> %s\n", instance ? instance->GetName().GetText() : "No Instance"));
    }
    write(fonts.regular, "\n");
    x += StatsIndent;
    for (auto* node = m_scenes.GetHead(); node; node = node->next)
    {
        nProjectSceneInstance* instance = node->value;
        // Only active instances get a statistics block.
        if (!instance->IsActive())
            continue;
        write(fonts.bold, nString::Format("Scene instance '%s':\n\n", instance->GetName().GetText()));
        if (nScene* scene = instance->GetScene())
            scene->PrintStats(fonts, x, y);
        else if (nScene2D* scene2D = instance->GetScene2D())
            scene2D->DrawStatistics(fonts, x, y);
    }
}

void nProject::RenderOutsideFrame()
{
    m_engine->BeginFrame();
    // Drawn without scripts: no OnRenderScene events, and scenes render with scripts disabled.
    Render(RenderWithoutScripts);
    nRenderer* renderer = m_engine->GetRenderer();
    renderer->PresentFrame();
    renderer->EndPresent();
}
