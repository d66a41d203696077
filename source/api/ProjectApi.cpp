/*
 * Binds project, layer and scene-instance calls to Squirrel natives that scripts call with a
 * handle first. Each native reads its handles with the three typed readers below, returns SQ_ERROR
 * when a required one is missing, then calls one method on the engine object and pushes its answer
 * or nothing. Natives that need both a project and an instance read the instance only once the
 * project is found, so a bad project handle fails before the instance is looked at. Script units
 * of an instance are found either in its scripted scene or in its 2D scene. RegisterProjectApi
 * puts the table and the scene-kind constants into the VM.
 */
#include "api/ScriptApiGroups.h"
#include "engine/project/nProject.h"
#include "engine/project/nProjectLayer.h"
#include "engine/project/nProjectSceneInstance.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nScriptVM.h"
#include "script/nScriptValue.h"
#include "script/units/nScriptUnit.h"
#include "script/units/nScriptedObject.h"
#include "ui/nScene2D.h"

namespace
{
// Index 2 is the first script argument, because index 1 holds the environment Squirrel passes to
// every native. Callers treat a null answer from any of these three readers as failure and return
// SQ_ERROR.
nProject* ProjectArg(HSQUIRRELVM vm, SQInteger index)
{
    return GetObjectArg<nProject>(vm, index, ObjectTypeProject);
}

nProjectSceneInstance* InstanceArg(HSQUIRRELVM vm, SQInteger index)
{
    return GetObjectArg<nProjectSceneInstance>(vm, index, ObjectTypeProjectScene);
}

nProjectLayer* LayerArg(HSQUIRRELVM vm, SQInteger index)
{
    return GetObjectArg<nProjectLayer>(vm, index, ObjectTypeProjectLayer);
}

SQInteger ProjectGetScriptInstance(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    return PushScriptInstance(vm, project->GetScriptInstance());
}

SQInteger ProjectUpdateScriptClock(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    project->UpdateScriptClock();
    return 0;
}

// Only asks for the end through RequestEnd. The native returns 0, so the script gets no value.
SQInteger ProjectEnd(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    project->RequestEnd();
    return 0;
}

SQInteger ProjectLayerGetScene(HSQUIRRELVM vm)
{
    nProjectLayer* layer = LayerArg(vm, 2);
    if (!layer)
        return SQ_ERROR;
    // The answer is a scene-instance handle, so it can be passed straight back to the instance
    // natives such as ProjectSceneIsActive.
    return PushHandle(vm, layer->GetInstance(), ObjectTypeProjectScene);
}

SQInteger ProjectAddLayer(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    // The instance at 3 is read only once the project at 2 is found. Either one missing gives
    // SQ_ERROR.
    nProjectSceneInstance* instance = project ? InstanceArg(vm, 3) : nullptr;
    if (!instance)
        return SQ_ERROR;
    // Layers are kept in z order: one that cannot be ordered is not added.
    float zOrder = 0.0f;
    if (!GetFloatArg(ScriptArgs(vm), 4, AnyFinite, zOrder))
        return PushHandle(vm, nullptr, ObjectTypeProjectLayer);
    // The new layer comes back as an ObjectTypeProjectLayer handle, and a null from AddLayer is
    // pushed the same way.
    return PushHandle(vm, project->AddLayer(instance, zOrder), ObjectTypeProjectLayer);
}

SQInteger ProjectLayerSetZOrder(HSQUIRRELVM vm)
{
    nProjectLayer* layer = LayerArg(vm, 2);
    if (!layer)
        return SQ_ERROR;
    float zOrder = 0.0f;
    // A z order that fails the check leaves the layer's old one, and the call returns 0 either
    // way.
    if (GetFloatArg(ScriptArgs(vm), 3, AnyFinite, zOrder))
        layer->SetZOrder(zOrder);
    return 0;
}

SQInteger ProjectLayerGetZOrder(HSQUIRRELVM vm)
{
    nProjectLayer* layer = LayerArg(vm, 2);
    if (!layer)
        return SQ_ERROR;
    return ScriptArgs(vm).PushFloat(layer->GetZOrder());
}

SQInteger ProjectSetAll2DLayerOffset(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    // x and y are read from arguments 3 and 4 as one pair. If the pair is rejected, no offset is
    // applied.
    float offset[2];
    if (GetFloatArgs(ScriptArgs(vm), 3, 2, AnyFinite, offset))
        project->SetAll2DLayerOffset(offset[0], offset[1]);
    return 0;
}

SQInteger ProjectNewScene(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    // ProjectNewScene3D is bound to this same native. The scene is pushed as an ObjectTypeScene
    // handle with the last flag true.
    return PushHandle(vm, project->NewScene(), ObjectTypeScene, true);
}

SQInteger ProjectNewScene2D(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    // The 2D scene is pushed as ObjectTypeWindowSystem, the type ProjectSceneGetInstance also uses
    // for an instance's 2D scene.
    return PushHandle(vm, project->NewScene2D(), ObjectTypeWindowSystem, true);
}

SQInteger ProjectFindScene(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    // The name at 3 is looked up. No match comes back as a handle on no instance, not as an error.
    return PushHandle(vm, project->FindScene(ScriptArgs(vm).GetString(3)), ObjectTypeProjectScene);
}

SQInteger ProjectGetSceneLayerList(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    nProjectSceneInstance* instance = project ? InstanceArg(vm, 3) : nullptr;
    if (!instance)
        return SQ_ERROR;
    // The array is pushed first and sits at -2 while each layer is pushed on top of it;
    // sq_arrayappend then pops the layer into the array. Layers of other instances are skipped, so
    // an instance with no layers answers an empty array. Example: layers A (inst1), B (inst2) and
    // C (inst1) asked for inst1 give [A, C] in list order.
    sq_newarray(vm, 0);
    for (auto* node = project->GetLayers().GetHead(); node; node = node->next)
    {
        if (node->value->GetInstance() != instance)
            continue;
        // A failed push ends the native with SQ_ERROR.
        if (!PushCObject(vm, node->value, ObjectTypeProjectLayer, false))
            return SQ_ERROR;
        sq_arrayappend(vm, -2);
    }
    // Returning 1 hands the array on top of the stack to the script.
    return 1;
}

SQInteger ProjectSceneIsActive(HSQUIRRELVM vm)
{
    // The project at 2 is only checked to exist; the answer comes from the instance at 3 alone.
    // ProjectIsSceneActive is bound to this same native.
    nProjectSceneInstance* instance = ProjectArg(vm, 2) ? InstanceArg(vm, 3) : nullptr;
    if (!instance)
        return SQ_ERROR;
    return ScriptArgs(vm).PushBool(instance->IsActive());
}

SQInteger ProjectSceneActivate(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    nProjectSceneInstance* instance = project ? InstanceArg(vm, 3) : nullptr;
    if (!instance)
        return SQ_ERROR;
    // The bool at 4 goes to ActivateScene together with the instance. ProjectActivateScene is
    // bound here too.
    project->ActivateScene(instance, ScriptArgs(vm).GetBool(4));
    return 0;
}

SQInteger ProjectInstantiateScene(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    // Instantiate takes the name at 3, and the new instance, or null, is pushed as a
    // scene-instance handle.
    return PushHandle(vm, project->Instantiate(ScriptArgs(vm).GetString(3)), ObjectTypeProjectScene);
}

SQInteger ProjectSceneSetGlobal(HSQUIRRELVM vm)
{
    nProjectSceneInstance* instance = InstanceArg(vm, 2);
    if (!instance)
        return SQ_ERROR;
    // An instance without a scene VM is left alone. Otherwise that VM's g_scene slot is set to the
    // instance's scene as an ObjectTypeScene value.
    if (nScriptVM* sceneVM = instance->GetSceneVM())
        sceneVM->SetSlot("g_scene", nScriptValue(ObjectTypeScene, instance->GetScene()), nullptr);
    return 0;
}

SQInteger ProjectUnloadScene(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    nProjectSceneInstance* instance = project ? InstanceArg(vm, 3) : nullptr;
    if (!instance)
        return SQ_ERROR;
    project->Unload(instance);
    return 0;
}

SQInteger ProjectSceneGetType(HSQUIRRELVM vm)
{
    nProjectSceneInstance* instance = InstanceArg(vm, 2);
    if (!instance)
        return SQ_ERROR;
    // The kind is pushed as a plain integer, for comparison with the ProjectSceneType* constants
    // registered below.
    return ScriptArgs(vm).PushInt(int32_t(instance->GetKind()));
}

SQInteger ProjectSceneGetInstance(HSQUIRRELVM vm)
{
    nProjectSceneInstance* instance = InstanceArg(vm, 2);
    if (!instance)
        return SQ_ERROR;
    // A 2D scene wins. Only an instance without one answers its 3D scene, as an ObjectTypeScene
    // handle.
    if (nScene2D* scene = instance->GetScene2D())
        return PushHandle(vm, scene, ObjectTypeWindowSystem);
    return PushHandle(vm, instance->GetScene(), ObjectTypeScene);
}

// A null className matches the first unit; otherwise the first unit whose class name equals
// className is taken. No units, or no match, gives null.
nScriptUnit* FindSceneUnit(const nScriptedObject* scene, const char* className)
{
    for (auto* node = scene->GetScriptUnits().GetHead(); node; node = node->next)
        if (!className || node->value->GetClassName() == className)
            return node->value;
    return nullptr;
}

// A 2D scene has one unit, which counts once it names a script class.
nScriptUnit* Scene2DUnit(const nProjectSceneInstance* instance)
{
    nScene2D* scene = instance->GetScene2D();
    return scene && scene->GetScriptUnit().IsDeclared() ? &scene->GetScriptUnit() : nullptr;
}

SQInteger ProjectSceneGetScriptInstance(HSQUIRRELVM vm)
{
    nProjectSceneInstance* instance = InstanceArg(vm, 2);
    if (!instance)
        return SQ_ERROR;
    // A scripted scene answers its first unit; otherwise the 2D scene's declared unit is used. If
    // neither exists, the script gets the "No script unit" error.
    nScriptUnit* unit = instance->GetScriptedScene() ? FindSceneUnit(instance->GetScriptedScene(), nullptr)
                                                     : Scene2DUnit(instance);
    if (!unit)
        return sq_throwerror(vm, "No script unit");
    return PushScriptInstance(vm, unit->GetInstance());
}

SQInteger ProjectSceneGetScriptInstanceFromClass(HSQUIRRELVM vm)
{
    nProjectSceneInstance* instance = InstanceArg(vm, 2);
    if (!instance)
        return SQ_ERROR;
    const char* className = ScriptArgs(vm).GetString(3);
    // The class name is used only with a scripted scene. For an instance without one, or when no
    // name was read, the 2D unit is taken whatever the name says. Example: a 2D instance asked for
    // class "Foo" answers its declared unit even if that unit's class is another.
    nScriptUnit* unit = instance->GetScriptedScene() && className
                            ? FindSceneUnit(instance->GetScriptedScene(), className)
                            : Scene2DUnit(instance);
    if (!unit)
        return sq_throwerror(vm, "Script unit not found");
    return PushScriptInstance(vm, unit->GetInstance());
}

SQInteger ProjectRender(HSQUIRRELVM vm)
{
    nProject* project = ProjectArg(vm, 2);
    if (!project)
        return SQ_ERROR;
    project->RenderOutsideFrame();
    return 0;
}

// Each entry binds a script name to a native and a Squirrel parameter mask. In the mask, '.'
// stands for the environment, x for a handle, n for a number, s for a string and b for a bool.
// Several names share one native: ProjectNewScene3D, ProjectIsSceneActive and ProjectActivateScene
// behave exactly as their partners.
const nNativeEntry ProjectNatives[] = {
    {"ProjectGetScriptInstance", ProjectGetScriptInstance, ".x"},
    {"ProjectUpdateScriptClock", ProjectUpdateScriptClock, ".x"},
    {"ProjectEnd", ProjectEnd, ".x"},
    {"ProjectLayerGetScene", ProjectLayerGetScene, ".x"},
    {"ProjectAddLayer", ProjectAddLayer, ".xxn"},
    {"ProjectLayerSetZOrder", ProjectLayerSetZOrder, ".xn"},
    {"ProjectLayerGetZOrder", ProjectLayerGetZOrder, ".x"},
    {"ProjectSetAll2DLayerOffset", ProjectSetAll2DLayerOffset, ".xnn"},
    {"ProjectNewScene", ProjectNewScene, ".x"},
    {"ProjectNewScene3D", ProjectNewScene, ".x"},
    {"ProjectNewScene2D", ProjectNewScene2D, ".x"},
    {"ProjectFindScene", ProjectFindScene, ".xs"},
    {"ProjectGetSceneLayerList", ProjectGetSceneLayerList, ".xx"},
    {"ProjectSceneIsActive", ProjectSceneIsActive, ".xx"},
    {"ProjectIsSceneActive", ProjectSceneIsActive, ".xx"},
    {"ProjectSceneActivate", ProjectSceneActivate, ".xxb"},
    {"ProjectActivateScene", ProjectSceneActivate, ".xxb"},
    {"ProjectInstantiateScene", ProjectInstantiateScene, ".xs"},
    {"ProjectSceneSetGlobal", ProjectSceneSetGlobal, ".x"},
    {"ProjectUnloadScene", ProjectUnloadScene, ".xx"},
    {"ProjectSceneGetType", ProjectSceneGetType, ".x"},
    {"ProjectSceneGetInstance", ProjectSceneGetInstance, ".x"},
    {"ProjectSceneGetScriptInstance", ProjectSceneGetScriptInstance, ".x"},
    {"ProjectSceneGetScriptInstanceFromClass", ProjectSceneGetScriptInstanceFromClass, ".xs"},
    {"ProjectRender", ProjectRender, ".x"},
};
} // namespace

void RegisterProjectApi(HSQUIRRELVM vm)
{
    // The natives go in first, then the three ProjectSceneType* integers and NullItem, a
    // null-handle constant of ObjectTypeItem.
    RegisterNatives(vm, ProjectNatives);
    RegisterIntegerConstant(vm, "ProjectSceneTypeNone", ProjectSceneNone);
    RegisterIntegerConstant(vm, "ProjectSceneTypeScene3d", ProjectSceneScene3D);
    RegisterIntegerConstant(vm, "ProjectSceneTypeScene2d", ProjectSceneScene2D);
    RegisterNullHandleConstant(vm, "NullItem", ObjectTypeItem);
}
