/*
 * Tests how a project instantiates, unloads, closes and profiles scene instances. The fixture
 * opens a project on a recording renderer with a main script whose Main class prints from its
 * update, unload and close handlers. That class keeps handles to the instance, layer and scene it
 * is given, so Check can report whether they are still valid and whether g_scene is set. Tests run
 * script methods through the project's VM, then inspect captured log lines, drawn texts and the
 * project's scene and layer lists. Instantiate and Unload, called while the scene stack is being
 * evaluated or while a 2D scene or layer is in use, are expected to be refused with the busy line.
 */
#include "api/ScriptApi.h"
#include "engine/Quenvar.h"
#include "engine/project/nProject.h"
#include "engine/project/nProjectLayer.h"
#include "engine/project/nProjectSceneInstance.h"
#include "engine/scene/nScene.h"
#include "render/nFontPair.h"
#include "script/nObjectType.h"
#include "script/nScriptObject.h"
#include "script/nScriptValue.h"
#include "support/CapturedLog.h"
#include "support/RecordingRenderer.h"
#include "support/TemporaryFiles.h"
#include "ui/nScene2D.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The project script keeps handles on what it instantiates, so that the tests can see them turn
// dead; "Check" reports them and "g_scene".
const char* const ProjectScript = R"(
class Main
{
    instance = null; layer = null; scene = null;
    function OnUpdate(p) { print("project OnUpdate"); }
    function OnUnloadScene(p, i) { print("unload, active " + ProjectSceneIsActive(p, i)); }
    function OnClose(p) { print("close"); }
    function Keep(p, i)
    {
        instance = i;
        layer = ProjectAddLayer(p, i, 1.0);
        scene = ProjectSceneGetInstance(i);
    }
    function Check(p)
    {
        print("instance " + ObjectIsValid(instance) + ", layer " + ObjectIsValid(layer) + ", scene " +
              ObjectIsValid(scene) + ", g_scene " + (g_scene == null ? "null" : "set"));
    }
}
)";

// A scene with an empty item list and no name, so each instance of it takes its file path as its
// name.
const char* const EmptyScene = "<NML=1.0>\n<Scene=<Items>>";

// A project opened on a recording renderer, whose scenes come from files.
class ProjectScenes : public ::testing::Test
{
protected:
    ProjectScenes()
    {
        // The renderer is set before Open and cleared only after Close in the destructor, so the
        // project has it for as long as it is open.
        engine.SetRenderer(&renderer);
        files.Write("main.nut", ProjectScript);
        files.Write("empty.nms", EmptyScene);
        project.GetScriptUnit().SetScript("main.nut");
        project.GetScriptUnit().SetClassName("Main");
        // EXPECT rather than ASSERT: a failed open is reported, and construction goes on.
        EXPECT_TRUE(project.Open(true));
    }
    ~ProjectScenes() override
    {
        project.Close(true);
        engine.SetRenderer(nullptr);
    }

    // Calls a method of the project's script instance with the project and optional instance.
    void CallScript(const char* name, nProjectSceneInstance* instance = nullptr)
    {
        // Looks up the method by name on the project's script instance, pushes the project and
        // then the optional instance as arguments, and runs the call.
        nSquirrelVM& vm = project.GetVM();
        nScriptObject* method = vm.GetObject(name, project.GetScriptInstance());
        // ASSERT in this void helper returns from the helper only; the calling test keeps running.
        ASSERT_NE(method, nullptr) << name;
        ASSERT_TRUE(vm.BeginCall(name, method, project.GetScriptInstance()));
        vm.PushArgument(nScriptValue(ObjectTypeProject, &project));
        if (instance)
            vm.PushArgument(nScriptValue(ObjectTypeProjectScene, instance));
        EXPECT_TRUE(vm.EndCall(nullptr));
        // The method object obtained from GetObject is deleted here after the call.
        delete method;
    }

    size_t Count(const std::string& text, const std::string& part) const
    {
        size_t count = 0;
        // Restarting the search one character past each match counts overlapping matches: "aa"
        // occurs twice in "aaa".
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // Members are constructed top to bottom and destroyed bottom to top. The files exist before
    // the constructor writes into them, and the project is destroyed before the renderer and
    // engine it was given.
    TemporaryFiles files;
    Quenvar engine;
    RecordingRenderer renderer{&engine};
    nProject project{&engine, RegisterScriptApi};
};

// The file names no scene, so the scene takes its path as its name and the second call finds it.
TEST_F(ProjectScenes, TheSamePathInstantiatedTwiceGivesOneInstance)
{
    CapturedLog log;
    nProjectSceneInstance* first = project.Instantiate("empty.nms");
    ASSERT_NE(first, nullptr) << log.text;
    EXPECT_EQ(first->GetName(), "empty.nms");
    // The second call returns the existing instance, and the file is not loaded again.
    EXPECT_EQ(project.Instantiate("empty.nms"), first);
    EXPECT_EQ(project.GetScenes().GetCount(), 1u);
    EXPECT_EQ(Count(log.text, "[H] Loading scene 'empty.nms'.\n"), 1u) << log.text;
    EXPECT_EQ(Count(log.text, "[H] Setup scene 'empty.nms'.\n"), 1u);
}

// A scene's "OnUpdate" runs while the project evaluates its stack; the project's own runs before.
TEST_F(ProjectScenes, AGuardedOperationFromASceneUpdateIsRefused)
{
    // The scene's own script tries both guarded project calls from its update handler.
    files.Write("busy.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"busy.nut\"><Class=\"Busy\">><Items>>");
    files.Write(
        "busy.nut",
        "class Busy { function OnUpdate(s) {\n"
        "  print(\"scene got \" + ObjectIsValid(ProjectInstantiateScene(g_project, \"empty.nms\")));\n"
        "  ProjectUnloadScene(g_project, ProjectFindScene(g_project, \"busy.nms\"));\n"
        "} }");
    ASSERT_NE(project.Instantiate("busy.nms"), nullptr);
    CapturedLog log;
    // The project's update prints first; the scene's update then hits both guards, and Instantiate
    // yields an invalid object, so ObjectIsValid prints false.
    project.Evaluate(SceneUpdateAll);
    EXPECT_EQ(
        log.text,
        "[S] project OnUpdate\n"
        "[!] Cannot call 'nProject::Instantiate' while rendering or evaluating the project scene stack.\n"
        "[S] scene got false\n"
        "[!] Cannot call 'nProject::Unload' while rendering or evaluating the project scene stack.\n");
    // Neither refused call changed the scene list, and the busy state ends with the evaluation.
    EXPECT_EQ(project.GetScenes().GetCount(), 1u);
    EXPECT_FALSE(project.IsBusy());
    ASSERT_NE(project.Instantiate("empty.nms"), nullptr); // allowed again once the evaluation is over
    EXPECT_EQ(project.GetScenes().GetCount(), 2u);
}

TEST_F(ProjectScenes, UnloadTellsTheProjectThenKillsTheHandlesOfTheInstanceItsLayersAndItsScene)
{
    nProjectSceneInstance* instance = project.Instantiate("empty.nms");
    ASSERT_NE(instance, nullptr);
    // Keep stores the instance, a layer added for it and its scene, so Check can later report all
    // three.
    CallScript("Keep", instance);
    ASSERT_EQ(project.GetLayers().GetCount(), 1u);
    CapturedLog log;
    CallScript("Check");
    // The unload handler runs while the instance still reports active; only afterwards do the
    // three handles turn invalid and g_scene become null.
    project.Unload(instance);
    CallScript("Check");
    EXPECT_EQ(log.text, "[S] instance true, layer true, scene true, g_scene set\n"
                        "[S] unload, active true\n"
                        "[S] instance false, layer false, scene false, g_scene null\n");
    EXPECT_EQ(project.GetLayers().GetCount(), 0u);
    EXPECT_EQ(project.GetScenes().GetCount(), 0u);
}

// "g_scene" stays with a scene that is still alive when another one goes.
TEST_F(ProjectScenes, UnloadingAnotherSceneKeepsTheCurrentOne)
{
    files.Write("other.nms", EmptyScene);
    nProjectSceneInstance* gone = project.Instantiate("empty.nms");
    nProjectSceneInstance* kept = project.Instantiate("other.nms");
    ASSERT_TRUE(gone && kept);
    CallScript("Keep", gone);
    project.Unload(gone);
    // Points g_scene at the surviving scene before Check runs, so its line shows "set" although
    // the other scene's handles are dead.
    kept->GetScene()->SetGlobal();
    CapturedLog log;
    CallScript("Check");
    EXPECT_EQ(log.text, "[S] instance false, layer false, scene false, g_scene set\n");
}

TEST_F(ProjectScenes, CloseTellsTheProjectFirst)
{
    ASSERT_NE(project.Instantiate("empty.nms"), nullptr);
    CapturedLog log;
    project.Close(false);
    // rfind at position 0 succeeds only if the log starts with the close line, so OnClose runs
    // before anything else Close logs.
    EXPECT_EQ(log.text.rfind("[S] close\n", 0), 0u) << log.text;
    EXPECT_EQ(project.GetScenes().GetCount(), 0u);
}

TEST_F(ProjectScenes, TheProfilerListsEachActiveSceneWithItsStatistics)
{
    files.Write("other.nms", EmptyScene);
    nProjectSceneInstance* shown = project.Instantiate("empty.nms");
    nProjectSceneInstance* hidden = project.Instantiate("other.nms");
    ASSERT_TRUE(shown && hidden);
    // Only the first instance gets a layer, and the second is deactivated, so the profiler counts
    // 2 instantiated but 1 active and lists only the first.
    project.AddLayer(shown, 1.0f);
    project.ActivateScene(hidden, false);
    CapturedLog log;
    // Statistics are drawn starting at (32, 32).
    project.PrintStats(nFontPair(), 32.0f, 32.0f);
    std::string texts;
    for (const RecordingRenderer::Text& text : renderer.texts)
        texts += text.text + "|";
    EXPECT_EQ(texts.find("Scene instance 'other.nms'"), std::string::npos) << texts;
    // The drawn texts are joined with "|", so each "|" marks where one text call ends and the next
    // begins.
    const std::string expected =
        "Scene list (2 instantiated, 1 active):\n\n|Layer stack:|  -> empty.nms\n|\n|"
        "Scene instance 'empty.nms':\n\n|Scene\n\n|Evaluate = ";
    EXPECT_NE(texts.find(expected), std::string::npos) << texts;
    const RecordingRenderer::Text& header = renderer.texts[5];
    const RecordingRenderer::Text& scene = renderer.texts[6];
    // The header is indented 16 from the starting x of 32, giving 48. The next text keeps that x
    // and sits 16 lower.
    EXPECT_EQ(header.x, 32.0f + 16.0f);
    EXPECT_EQ(scene.x, header.x);
    EXPECT_EQ(scene.y, header.y + 16.0f);
}

} // namespace

// A 2D scene instance that draws or runs a handler, or a 3D one whose 2D layer does, is in use:
// its unload is refused with the busy line, and goes through once the use is over.
TEST_F(ProjectScenes, AnInstanceWhose2DSceneOr2DLayerIsInUseIsNotUnloaded)
{
    // A file holding a 2D scene, so its instance has a 2D scene, while the empty.nms instance has
    // a 3D scene with a 2D UI layer.
    files.Write("menu.nms", "<NML=1.0>\n<Scene2d>");
    nProjectSceneInstance* menu = project.Instantiate("menu.nms");
    nProjectSceneInstance* world = project.Instantiate("empty.nms");
    ASSERT_TRUE(menu && world);
    for (nProjectSceneInstance* instance : {menu, world})
    {
        // The 2D scene itself for the menu, and the 3D scene's UI layer for the world.
        nScene2D* layer = instance->GetScene2D() ? instance->GetScene2D() : instance->GetScene()->GetUI();
        CapturedLog log;
        {
            // The use lasts only to the end of this block, so the unload inside it is refused and
            // the one after the block goes through.
            const nUseCounted::Use use(*layer);
            project.Unload(instance);
        }
        EXPECT_EQ(log.text, "[!] Cannot call 'nProject::Unload' while rendering or evaluating the project "
                            "scene stack.\n");
        // The refused unload leaves the instance in the project's list.
        EXPECT_NE(project.GetScenes().Find(instance), nullptr);
        project.Unload(instance);
        EXPECT_EQ(project.GetScenes().Find(instance), nullptr);
    }
}
