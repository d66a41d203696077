/*
 * Drives nProject's layer stack through a fixture that opens a project on a RecordingRenderer,
 * with a script whose callbacks print, so each test reads the order of rendering and activation
 * from the captured log and the renderer's recorded clears, frames, batches and texts. The
 * fixture's vector owns every scene instance it makes, while layers only point at them, so
 * instances are destroyed before the project closes or the renderer changes. Tests cover z-order,
 * inactive and null layers, script-free rendering, unloading, failed and 2D instantiation, calls
 * made while a layer is drawn, and closing.
 */
#include "api/ScriptApi.h"
#include "engine/Quenvar.h"
#include "engine/project/nProject.h"
#include "engine/project/nProjectLayer.h"
#include "engine/project/nProjectSceneInstance.h"
#include "engine/scene/nScene.h"
#include "render/nFontPair.h"
#include "ui/nScene2D.h"
#include "support/CapturedLog.h"
#include "support/RecordingRenderer.h"
#include "support/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// OnRender prints once per Render call, OnRenderScene prints the z-order of the layer being drawn,
// and OnActivateScene prints the active state the instance had before the change, so the log shows
// the callback runs ahead of the switch.
const char* const StackScript = R"(
class Main
{
    function OnRender(p) { print("render"); }
    function OnRenderScene(p, scene, layer) { print("layer " + ProjectLayerGetZOrder(layer)); }
    function OnActivateScene(p, instance) { print("activate, was " + ProjectSceneIsActive(p, instance)); }
}
)";

// Flags the tests expect on every clear after the first layer's; the first clear is only required
// to carry some other bit.
constexpr uint32_t ClearDepthOnly = 2;

// A project opened on a recording renderer, with scene instances it does not own (the stack only
// points at them).
class ProjectStack : public ::testing::Test
{
protected:
    // The renderer is installed and main.nut written before Open(true), so the project can load
    // the script and find class Main; EXPECT lets a failed open still reach each test.
    ProjectStack()
    {
        engine.SetRenderer(&renderer);
        files.Write("main.nut", StackScript);
        project.GetScriptUnit().SetScript("main.nut");
        project.GetScriptUnit().SetClassName("Main");
        EXPECT_TRUE(project.Open(true));
    }
    // Instances go first, while the project, engine and renderer they refer to still exist; then
    // the project closes and the engine drops the renderer.
    ~ProjectStack() override
    {
        instances.clear();
        project.Close(true);
        engine.SetRenderer(nullptr);
    }

    // The returned pointer stays valid until the fixture clears its vector; the instance is not
    // registered with the project, which matters for FindScene, CountActiveScenes and Unload
    // below.
    nProjectSceneInstance* NewInstance(const char* name)
    {
        nScene* scene = new nScene(&engine, &project.GetVM());
        scene->SetName(name);
        instances.push_back(std::make_unique<nProjectSceneInstance>(scene));
        return instances.back().get();
    }

    // Members are built in this order and destroyed in reverse, so the engine exists before the
    // renderer and project that take its address, and outlives them.
    TemporaryFiles files;
    Quenvar engine;
    RecordingRenderer renderer{&engine};
    nProject project{&engine, RegisterScriptApi};
    std::vector<std::unique_ptr<nProjectSceneInstance>> instances;
};

// Layers are added at 1, 3, 2 and drawn 3, 2, 1, so drawing runs from the largest z-order down
// whatever the insertion order; each layer gets its own clear and its own BeginFrame/EndFrame
// pair, three of each here.
TEST_F(ProjectStack, LayersDrawFromTheLargestZOrderAndOnlyTheFirstClearsColour)
{
    project.AddLayer(NewInstance("one"), 1.0f);
    project.AddLayer(NewInstance("three"), 3.0f);
    project.AddLayer(NewInstance("two"), 2.0f);
    CapturedLog log;
    project.Render(0);
    EXPECT_EQ(log.text, "[S] render\n[S] layer 3\n[S] layer 2\n[S] layer 1\n");
    ASSERT_EQ(renderer.clears.size(), 3u);
    EXPECT_NE(renderer.clears[0].flags & ~ClearDepthOnly, 0u);
    EXPECT_EQ(renderer.clears[1].flags, ClearDepthOnly);
    EXPECT_EQ(renderer.clears[2].flags, ClearDepthOnly);
    EXPECT_EQ(renderer.CountCalls("BeginFrame"), 3u);
    EXPECT_EQ(renderer.CountCalls("EndFrame"), 3u);
}

// The hidden instance at 5 is deactivated and the null layer at 9 is skipped, leaving only "shown"
// at 1; because it is the first layer actually drawn, its single clear is the colour clear, not
// the depth-only one.
TEST_F(ProjectStack, AnInactiveInstanceIsSkippedAndIsNotTheFirstLayer)
{
    nProjectSceneInstance* hidden = NewInstance("hidden");
    project.AddLayer(hidden, 5.0f);
    project.AddLayer(NewInstance("shown"), 1.0f);
    project.AddLayer(nullptr, 9.0f);
    CapturedLog log;
    project.ActivateScene(hidden, false);
    EXPECT_FALSE(hidden->IsActive());
    project.Render(0);
    EXPECT_EQ(log.text, "[S] activate, was true\n[S] render\n[S] layer 1\n");
    ASSERT_EQ(renderer.clears.size(), 1u);
    EXPECT_NE(renderer.clears[0].flags, ClearDepthOnly);
}

// RenderWithoutScripts suppresses OnRenderScene but not OnRender, and the layer is still drawn,
// giving one clear.
TEST_F(ProjectStack, RenderingWithoutScriptsStillCallsOnRender)
{
    project.AddLayer(NewInstance("one"), 1.0f);
    CapturedLog log;
    project.Render(nProject::RenderWithoutScripts);
    EXPECT_EQ(log.text, "[S] render\n");
    EXPECT_EQ(renderer.clears.size(), 1u);
}

// Name and kind come from the wrapped scene: an nScene instance reports its scene's name and the
// 3D kind.
TEST_F(ProjectStack, FindSceneComparesTheSceneNameAndCountsActiveInstances)
{
    EXPECT_EQ(project.FindScene("nothing"), nullptr);
    EXPECT_EQ(project.CountActiveScenes(), 0u);
    nProjectSceneInstance* instance = NewInstance("named");
    EXPECT_EQ(instance->GetName(), "named");
    EXPECT_EQ(instance->GetKind(), ProjectSceneScene3D);
}

// The instance was made outside Instantiate, so Unload logs a warning, yet its layer is still
// removed; the instance itself stays intact and usable afterwards.
TEST_F(ProjectStack, UnloadingAnInstanceTheProjectDoesNotHoldWarnsAndKeepsIt)
{
    nProjectSceneInstance* instance = NewInstance("loose");
    nProjectLayer* layer = project.AddLayer(instance, 1.0f);
    ASSERT_NE(layer, nullptr);
    CapturedLog log;
    project.Unload(instance);
    EXPECT_EQ(log.text, "[*] Trying to unload an invalid scene instance.\n");
    EXPECT_EQ(project.GetLayers().GetCount(), 0u);
    EXPECT_EQ(instance->GetName(), "loose");
}

// Three failures return null: a missing file, a project file instead of a scene, and malformed
// NML; the log is cleared before the broken case so the checks at the end prove a parse failure is
// not reported as a missing file, and no scene is kept.
TEST_F(ProjectStack, MissingBrokenAndForeignFilesInstantiateNothing)
{
    files.Write("project.ngp", "<NML=1.0>\n<Environment=<Name=\"x\">>");
    CapturedLog log;
    EXPECT_EQ(project.Instantiate("missing.nms"), nullptr);
    EXPECT_NE(log.text.find("[!] Could not instantiate scene 'missing.nms', file not found.\n"),
              std::string::npos);
    EXPECT_EQ(project.Instantiate("project.ngp"), nullptr);
    files.Write("broken.nms", "<NML=1.0>\n<Scene=<Items>>>\n");
    log.text.clear();
    EXPECT_EQ(project.Instantiate("broken.nms"), nullptr);
    EXPECT_NE(log.text.find("[!] Could not instantiate scene 'broken.nms', the file could not be parsed.\n"),
              std::string::npos)
        << log.text;
    EXPECT_EQ(log.text.find("file not found"), std::string::npos);
    EXPECT_EQ(project.GetScenes().GetCount(), 0u);
}

// A Scene2d file yields a 2D instance named after its path, with no 3D scene; a second Instantiate
// of the same path returns the same instance.
TEST_F(ProjectStack, AScene2dFileBecomesA2DInstanceThatItsLayerDraws)
{
    files.Write("ui.n2d", "<NML=1.0>\n<Scene2d=<ScriptUnit=<Script=\"ui.nut\"><Class=\"UI\">>"
                          "<Sprites=<Window=<Sprite2d=<Item2d=<Name=\"w\">>>>>>");
    files.Write("ui.nut", "class UI { function OnSetup(ui) { print(\"2d setup\"); }\n"
                          "function OnReset(ui) { print(\"2d reset\"); }\n"
                          "function OnUpdate(ui, dt) { print(\"2d update\"); } }");
    CapturedLog log;
    nProjectSceneInstance* instance = project.Instantiate("ui.n2d");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetKind(), ProjectSceneScene2D);
    EXPECT_EQ(instance->GetScene(), nullptr);
    ASSERT_NE(instance->GetScene2D(), nullptr);
    EXPECT_EQ(instance->GetName(), "ui.n2d");
    EXPECT_EQ(project.Instantiate("ui.n2d"), instance);
    project.AddLayer(instance, 1.0f);
    project.Evaluate(SceneUpdateAll);
    project.Render(0);
    project.Render(nProject::RenderWithoutScripts);
    // The exact order is pinned: setup and reset print during instantiation, Evaluate adds nothing
    // to the log, and "2d update" appears in the second, script-free render ahead of its OnRender
    // line.
    EXPECT_EQ(log.text, "[S] 2d setup\n[S] 2d reset\n[S] render\n[S] layer 1\n[S] 2d update\n[S] render\n");
    // Two renders of one layer give two clears, the first with a zero red component.
    ASSERT_EQ(renderer.clears.size(), 2u);
    EXPECT_EQ(renderer.clears[0].colour.r, 0.0f);
    EXPECT_EQ(renderer.triangleBatches.size(), 4u);

    std::string texts;
    // Each drawn string is joined with "|", so the expected text also checks where one drawn line
    // ends and the next begins.
    project.PrintStats(nFontPair(), 0.0f, 0.0f);
    for (const RecordingRenderer::Text& text : renderer.texts)
        texts += text.text + "|";
    EXPECT_NE(texts.find("Scene instance 'ui.n2d':\n\n|Scene 2D:\n\n|Window count = 1\n\n|"), std::string::npos)
        << texts;
    // Unlike the loose instance above, one made by Instantiate is removed from the project's scene
    // list.
    project.Unload(instance);
    EXPECT_EQ(project.GetScenes().GetCount(), 0u);
}

// A renderer that, while it draws a layer's scene, tries to change the stack.
class MeddlingRenderer : public RecordingRenderer
{
public:
    using RecordingRenderer::RecordingRenderer;

    // Runs after the queue is drawn, while the project is still inside Render, so both the Unload
    // and the nested Render are refused and logged.
    void RenderQueue() override
    {
        RecordingRenderer::RenderQueue();
        project->Unload(victim);
        project->Render(0);
    }

    nProject* project = nullptr;
    nProjectSceneInstance* victim = nullptr;
};

// After the refused calls the layer is still present and IsBusy is false again, so the busy state
// ends when the outer Render returns.
TEST_F(ProjectStack, TheStackCannotChangeWhileALayerIsDrawn)
{
    MeddlingRenderer meddler(&engine);
    meddler.project = &project;
    meddler.victim = NewInstance("drawn");
    engine.SetRenderer(&meddler);
    project.AddLayer(meddler.victim, 1.0f);
    CapturedLog log;
    project.Render(nProject::RenderWithoutScripts);
    EXPECT_EQ(log.text,
              "[S] render\n"
              "[!] Cannot call 'nProject::Unload' while rendering or evaluating the project scene stack.\n"
              "[!] Cannot call 'nProject::Render' while rendering or evaluating the project scene stack.\n");
    EXPECT_EQ(project.GetLayers().GetCount(), 1u);
    EXPECT_FALSE(project.IsBusy());
    instances.clear(); // the scene knows the renderer it drew with
    // The fixture renderer is put back before the local meddler is destroyed at the end of the
    // test, so teardown unsets a live renderer.
    engine.SetRenderer(&renderer);
}

// Close(false) empties the stack, including a null layer, resets the end request and the script
// name, but leaves the VM open.
TEST_F(ProjectStack, CloseEmptiesTheStackAndClearsTheEndRequest)
{
    project.AddLayer(nullptr, 1.0f);
    project.RequestEnd();
    EXPECT_TRUE(project.IsEnded());
    project.Close(false);
    EXPECT_FALSE(project.IsEnded());
    EXPECT_EQ(project.GetLayers().GetCount(), 0u);
    EXPECT_TRUE(project.GetScriptUnit().GetScript().IsEmpty());
    EXPECT_TRUE(project.GetVM().IsOpen());
}

} // namespace
