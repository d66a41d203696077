/*
 * Holds one project scene, either 3D or 2D, along with its kind, name, active flag and teardown.
 * The kind is fixed by which constructor ran and whether its pointer was null, and the accessors
 * check both the kind and the pointer. Release clears the pointer before handing the scene to
 * DestroyWhenUnused, so a second call, such as the destructor after an explicit Release, does
 * nothing.
 */
#include "engine/project/nProjectSceneInstance.h"

#include "engine/project/nProject.h"
#include "engine/scene/nScene.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "ui/nScene2D.h"

nProjectSceneInstance::nProjectSceneInstance(nScene* scene)
    : m_kind(scene ? ProjectSceneScene3D : ProjectSceneNone), m_scene(scene), m_scriptedScene(scene),
      m_sceneVM(scene ? scene->GetVM() : nullptr)
{
}

// A 2D instance has no scripted scene or VM, so GetScriptedScene and GetSceneVM answer null.
nProjectSceneInstance::nProjectSceneInstance(nScene2D* scene)
    : m_kind(scene ? ProjectSceneScene2D : ProjectSceneNone), m_scene(nullptr), m_scene2D(scene),
      m_scriptedScene(nullptr), m_sceneVM(nullptr)
{
}

nString nProjectSceneInstance::GetName() const
{
    if (m_kind == ProjectSceneScene3D && m_scene)
        return m_scene->GetName();
    if (m_kind == ProjectSceneScene2D && m_scene2D)
        return m_scene2D->GetName();
    return nString("Empty");
}

void nProjectSceneInstance::Activate(nProject& project, bool active)
{
    const nScriptValue instance(ObjectTypeProjectScene, this);
    // The flag changes only when the event call succeeds, and handlers still see the former state.
    if (project.SendInstanceEvent(this, "OnActivateScene", &instance, nullptr))
        m_active = active;
}

bool nProjectSceneInstance::IsSceneInUse() const
{
    // Tests the pointers rather than the kind, so a released instance is never in use.
    return (m_scene && m_scene->IsInUse()) || (m_scene2D && m_scene2D->IsInUse());
}

// A scene still in use goes when that use ends.
void nProjectSceneInstance::Release()
{
    if (m_kind == ProjectSceneScene2D && m_scene2D)
    {
        nScene2D* scene = m_scene2D;
        m_scene2D = nullptr;
        scene->DestroyWhenUnused();
        return;
    }
    if (m_kind != ProjectSceneScene3D || !m_scene)
        return;
    nScene* scene = m_scene;
    // The pointer is cleared first, so GetScene answers null while the scene is being destroyed.
    m_scene = nullptr;
    nProject::SetCurrentScene(scene);
    scene->DestroyWhenUnused();
}
