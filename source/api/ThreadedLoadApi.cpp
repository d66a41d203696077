#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "engine/Quenvar.h"
#include "engine/scene/nScene.h"
#include "render/nEngineServices.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nObjectType.h"
#include "ui/nScene2D.h"

#include <atomic>

// Scripts written for background loading keep working: each load is done when its native returns,
// so the thread handle it answers holds nothing, and every thread is done.
namespace
{
constexpr int32_t SceneOctreeLimit = 1024;

SQInteger PushFinishedThread(HSQUIRRELVM vm)
{
    return PushHandle(vm, nullptr, ObjectTypeCThread);
}

SQInteger WindowSystemLoadBitmapThreaded(HSQUIRRELVM vm)
{
    nScene2D* windows = GetObjectArg<nScene2D>(vm, 2, ObjectTypeWindowSystem);
    if (!windows)
        return SQ_ERROR;
    if (nEngineServices* engine = windows->GetEngine())
        engine->LoadPicture(ScriptArgs(vm).GetString(3), false);
    return PushFinishedThread(vm);
}

SQInteger SceneFromNMLThreaded(HSQUIRRELVM vm)
{
    nScene* scene = GetObjectArg<nScene>(vm, 2, ObjectTypeScene);
    if (!scene)
        return SQ_ERROR;
    scene->LoadFromFile(ScriptArgs(vm).GetString(3), nullptr, ImportFlagAll, 0);
    scene->OptimizeGeometries(SceneOctreeLimit);
    return PushFinishedThread(vm);
}

// The geometry joins the cache that scenes load from, so that a later load of the same file finds
// it instead of reading it again; it is set up on the renderer by the load that draws it.
SQInteger EngineLoadGeometryThreaded(HSQUIRRELVM vm)
{
    Quenvar* engine = GetObjectArg<Quenvar>(vm, 2, ObjectTypeEngine);
    if (!engine)
        return SQ_ERROR;
    engine->PreloadGeometry(ScriptArgs(vm).GetString(3));
    return PushFinishedThread(vm);
}

// Any handle will do, one on nothing included. A loading screen asks every frame: the line is
// said once a run.
SQInteger LoadThreadIsDone(HSQUIRRELVM vm)
{
    void* thread = nullptr;
    if (!GetCObject(vm, 2, thread, 0))
        return SQ_ERROR;
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        nLogHolder::Get() << "[*] threaded binding is only available on the Windows platform.\n";
    return ScriptArgs(vm).PushBool(true);
}

const nNativeEntry ThreadedLoadNatives[] = {
    {"WindowSystemLoadBitmapThreaded", WindowSystemLoadBitmapThreaded, ".xs"},
    {"SceneFromNMLThreaded", SceneFromNMLThreaded, ".xs"},
    {"EngineLoadGeometryThreaded", EngineLoadGeometryThreaded, ".xs"},
    {"LoadThreadIsDone", LoadThreadIsDone, ".x"},
};
} // namespace

void RegisterThreadedLoadApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, ThreadedLoadNatives);
}
