#include "ScriptLoop.h"

#include "core/base/nLog.h"
#include "engine/Quenvar.h"
#include "engine/items/nMObject.h"
#include "engine/scene/nScene.h"
#include "render/nRenderer.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"

// A game that makes and deletes items every frame (shots, debris): each frame a script deletes the
// 1000 objects the frame before made and makes 1000 new ones, among a scene's static objects; then
// the scene runs its whole frame update and the render sequence on the null renderer. The argument
// is the number of static objects. One iteration is one frame; a delete should cost the same
// however many objects the scene holds.

namespace
{
constexpr int kChurn = 1000;

const char kScript[] = R"(
Shots <- [];
function Churn(count) {
    foreach (shot in Shots) SceneDeleteItem(g_scene, shot);
    Shots = [];
    for (local i = 0; i < count; ++i) Shots.append(ObjectGetItem(SceneAddObject(g_scene, "Shot")));
}
)";

// One frame; kept out of line so that an instruction count can be taken of frames alone.
[[gnu::noinline]] bool RunChurnFrame(ScriptLoop& loop, Quenvar& engine, nScene& scene)
{
    if (!loop.Call("Churn", kChurn))
        return false;
    nRenderer* renderer = engine.GetRenderer();
    engine.UpdateClock();
    scene.Update(SceneUpdateAll);
    scene.RegisterAsPropertyCallback(renderer);
    scene.RenderSetup(SceneRenderClearViewport);
    scene.RenderToQueue(0);
    renderer->RenderQueue();
    renderer->ResetRenderQueue();
    scene.SendRenderDone(0);
    scene.RenderUI(0);
    return true;
}

void ChurnAmongStaticObjects(benchmark::State& state)
{
    nLogHolder::Get().SetMask(LogLevelNone);
    Quenvar engine;
    engine.SetFixedDeltaFrame(1.0f / 60.0f);
    ScriptLoop loop;
    nScene* scene = new nScene(&engine, &loop.GetMachine());
    scene->AddRef();
    for (int64_t index = 0; index < state.range(0); ++index)
        scene->NewObject("Wall")->SetFlag(MItemFlagStatic, true);
    loop.GetMachine().SetSlot("g_scene", nScriptValue(ObjectTypeScene, scene), nullptr);
    loop.Run(kScript);
    scene->Setup();
    scene->Reset();
    // Every measured frame then deletes as many objects as it makes.
    loop.Call("Churn", kChurn);
    for (auto _ : state)
        if (!RunChurnFrame(loop, engine, *scene))
        {
            state.SkipWithError("the churn script failed");
            break;
        }
    state.SetItemsProcessed(state.iterations());
    scene->Release();
}
} // namespace

BENCHMARK(ChurnAmongStaticObjects)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
