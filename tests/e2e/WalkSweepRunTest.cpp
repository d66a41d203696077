#include "e2e/KestrunProcess.h"
#include "e2e/PointerScript.h"
#include "e2e/ScriptedScenes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// Every native that deletes, unloads, resets, sets up, loads into, runs or ends a scene, group,
// instance or item, called from every kind of event the engine sends while it walks something:
// each run ends by itself, under the sanitizers, with exit code 0. What each call then does is
// checked elsewhere; here only that nothing the engine walks is freed under it, and that every
// frame ends.
//
// The project shows scene "a.nms" and the 2D scene "m.nms" (unit "M") as layers; the group
// "g.nms" of two overlapping falling boxes X and Y (unit "I") inside a trigger Z (unit "T") is
// loaded into it. Frame 2 deactivates X and resets the group (OnActivate, OnReset through a group
// walk), frame 3 activates X again and deletes Y (OnDelete at the next flush), frame 5 ends.

namespace
{

struct SweepNative
{
    const char* name;
    const char* call; // may use Scn(), Inst(), Item() and Grp(), each null once gone
};

const SweepNative Natives[] = {
    {"SceneDeleteItem", "if (Item()) SceneDeleteItem(Scn(), Item());"},
    {"SceneDeleteContent", "if (Scn()) SceneDeleteContent(Scn());"},
    {"SceneFlushDeletionQueue", "if (Scn()) SceneFlushDeletionQueue(Scn());"},
    {"SceneDeleteGroup", "if (Grp()) SceneDeleteGroup(Scn(), Grp());"},
    {"SceneReset", "if (Scn()) SceneReset(Scn());"},
    {"SceneSetup", "if (Scn()) SceneSetup(Scn());"},
    {"SceneFromFile", "if (Scn()) SceneFromFile(Scn(), \"p.nms\");"},
    {"SceneFromFileStoreGroup", "if (Scn()) SceneFromFileStoreGroup(Scn(), \"p.nms\", 0xFFFFFFFF);"},
    {"SceneUpdate", "if (Scn()) SceneUpdate(Scn());"},
    {"SceneRender", "if (Scn()) SceneRender(Scn(), 0);"},
    {"SceneEnd", "if (Scn()) SceneEnd(Scn());"},
    {"ProjectUnloadScene", "if (Inst()) ProjectUnloadScene(g_project, Inst());"},
    {"ItemActivate", "if (Item()) ItemActivate(Item(), false);"},
    {"GroupReset", "if (Grp()) GroupReset(Grp());"},
    {"GroupActivate", "if (Grp()) GroupActivate(Grp(), false);"},
    {"ProjectUnloadScene of the 2D scene", "if (Inst2D()) ProjectUnloadScene(g_project, Inst2D());"},
    {"UIRender", "if (Inst2D()) UIRender(ProjectSceneGetInstance(Inst2D()));"},
    {"a dropped script-made scene", "local x = ProjectNewScene(g_project); SceneFromFile(x, \"p.nms\"); "
                                    "SceneSetup(x); SceneUpdate(x); x = null;"},
};

// The events, by where their handler sits.
enum SweepEvent
{
    ItemUpdate,
    ItemRenderDone,
    ItemActivated,
    ItemResetByGroupWalk,
    ItemDeleted,
    TriggerEntered,
    Collided,
    SceneUpdated,
    SceneRenderUI,
    ProjectUpdated,
    ProjectRenderScene,
    Scene2DUpdated,
    EventCount,
};

const char* const EventNames[EventCount] = {
    "item OnUpdate",    "item OnRenderDone",   "item OnActivate",       "item OnReset in GroupReset",
    "item OnDelete",    "trigger OnItemEnter", "item OnCollision",      "scene OnUpdate",
    "scene OnRenderUI", "project OnUpdate",    "project OnRenderScene", "2D scene OnUpdate",
};

const char* const Helpers =
    "function Inst() { local i = ProjectFindScene(g_project, \"a.nms\"); return ObjectIsValid(i) ? i : null; "
    "}\n"
    "function Scn() { local i = Inst(); return i ? ProjectSceneGetInstance(i) : null; }\n"
    "function Item() { local s = Scn(); if (!s) return null; local x = SceneFindItem(s, \"X\");\n"
    "  return ObjectIsValid(x) ? x : null; }\n"
    "function Inst2D() { local i = ProjectFindScene(g_project, \"m.nms\"); return ObjectIsValid(i) ? i : "
    "null; }\n"
    "function Grp() { local s = Scn(); if (!s || !ObjectIsValid(::G)) return null; return ::G; }\n";

KestrunFiles SweepFiles(const SweepNative& native, SweepEvent event)
{
    auto at = [&](SweepEvent place) { return place == event ? std::string(native.call) : std::string(); };
    // X and Y stand inside the trigger Z, so it sees them enter.
    const std::string detected = "<Active><TriggerDetected><ScriptUnit=<Script=\"i.nut\"><Class=\"I\">>"
                                 "<PhysicItem=<Mode=\"Dynamic\"><Shapes=<PhysicShape=<Type=\"Box\">>>>>";
    const std::string objects =
        "<MObject=<MItem=<Id=\"X\"><UId=0>" + detected + "<Object=<Item>>>" +
        "<MObject=<MItem=<Id=\"Y\"><UId=1>" + detected + "<Object=<Item>>>" +
        "<Trigger=<MItem=<Id=\"Z\"><UId=2><Active><ScriptUnit=<Script=\"i.nut\"><Class=\"T\">>><Item>>";
    return {
        {"game.ngp",
         "<NML=1.0>\n<Environment=<Name=\"Sweep\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>"},
        {"m.nms", "<NML=1.0>\n<Scene2d=<ScriptUnit=<Script=\"m.nut\"><Class=\"M\">>>"},
        {"m.nut", "class M { function OnUpdate(ui, dt) { " + at(Scene2DUpdated) + " } }\n"},
        {"a.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"a.nut\"><Class=\"A\">><Items>>"},
        {"g.nms", "<NML=1.0>\n<Scene=<Items=" + objects + ">>\n"},
        {"p.nms", "<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"P\"><UId=0><Active>><Object=<Item>>>>>\n"},
        {"i.nut", "class I {\n  function OnUpdate(i) { " + at(ItemUpdate) +
                      " }\n  function OnRenderDone(i) { " + at(ItemRenderDone) +
                      " }\n  function OnActivate(i, a) { " + at(ItemActivated) +
                      " }\n  function OnReset(i) { if (::Frames == 2) { " + at(ItemResetByGroupWalk) +
                      " } }\n  function OnDelete(i) { " + at(ItemDeleted) +
                      " }\n  function OnCollision(i, o) { " + at(Collided) +
                      " }\n}\n"
                      "class T { function OnItemEnter(t, i) { " +
                      at(TriggerEntered) + " } }\n"},
        {"a.nut", "class A {\n  function OnUpdate(s) { " + at(SceneUpdated) +
                      " }\n  function OnRenderUI(s) { " + at(SceneRenderUI) + " }\n}\n"},
        {"main.nut",
         std::string(Helpers) +
             "::G <- null; ::Frames <- 0;\n"
             "class Main {\n"
             "  function OnSetup(p) { local a = ProjectInstantiateScene(p, \"a.nms\"); ProjectAddLayer(p, a, "
             "1.0);\n"
             "    ProjectAddLayer(p, ProjectInstantiateScene(p, \"m.nms\"), 2.0);\n"
             "    ::G = SceneFromFileStoreGroup(Scn(), \"g.nms\", 0xFFFFFFFF); GroupSetupScript(::G); "
             "GroupSetup(::G); }\n"
             "  function OnUpdate(p) { ::Frames++;\n"
             "    if (::Frames == 2) { if (Item()) ItemActivate(Item(), false); if (Grp()) "
             "GroupReset(Grp()); }\n"
             "    if (::Frames == 3 && Scn()) { if (Item()) ItemActivate(Item(), true);\n"
             "      local y = SceneFindItem(Scn(), \"Y\"); if (ObjectIsValid(y)) SceneDeleteItem(Scn(), y); "
             "}\n"
             "    if (::Frames >= 2 && ::Frames <= 4) { " +
             at(ProjectUpdated) +
             " }\n"
             "    if (::Frames == 5) { print(\"end\"); ProjectEnd(p); } }\n"
             "  function OnRenderScene(p, s, l) { " +
             at(ProjectRenderScene) + " }\n}\n"},
    };
}

class WalkSweep : public ::testing::TestWithParam<std::tuple<size_t, int>>
{
};

TEST_P(WalkSweep, EndsByItselfWithoutASanitizerReport)
{
    const SweepNative& native = Natives[std::get<0>(GetParam())];
    const auto event = static_cast<SweepEvent>(std::get<1>(GetParam()));
    SCOPED_TRACE(std::string(native.name) + " from " + EventNames[event]);
    const KestrunRun run = RunKestrunWithFiles(
        SweepFiles(native, event),
        {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"}, 60.0);
    // A handler that calls the native which sends that same event again (OnActivate activating its
    // item, OnReset resetting its group or scene) recurses without end: the machine stops that
    // script, and the run ends with the script-error code.
    const bool recursed = CountOccurrences(run.output, "[!] Script runtime error: stack overflow\n") == 1;
    EXPECT_EQ(run.exitCode, recursed ? 3 : 0) << run.output.substr(0, 6000);
    EXPECT_EQ(CountOccurrences(run.output, "Done.\n"), 1u) << run.output.substr(0, 6000);
    if (!recursed)
    {
        EXPECT_EQ(run.output.find("[!] Script"), std::string::npos) << run.output.substr(0, 6000);
    }
}

INSTANTIATE_TEST_SUITE_P(NativeFromEvent, WalkSweep,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(Natives)),
                                            ::testing::Range<int>(0, EventCount)));

} // namespace

// The natives that unload, let go of or delete what a 2D layer draws, called from the events of
// one of its windows while the real pointer (xdotool under the virtual display) enters the window,
// clicks it and leaves it. The layer is drawn by hand ("UIRender") every frame; after the pointer
// has left, a grab of the frame tells whether the window is still drawn. An unload while the
// layer is in use is refused with the busy line and the layer is drawn on; a scene let go is
// freed once the event's walk ends; a window deleted is gone at once.
namespace
{

struct WindowSweepCase
{
    const char* description;
    const char* make; // sets ::Owner and ::Ui, the layer drawn
    const char* call; // the native, from the window's event
    bool kept;        // the window is still drawn at the end
    bool windowAfterCall;
};

const WindowSweepCase WindowSweepCases[] = {
    {"ProjectUnloadScene of the 2D scene instance",
     "::Owner = ProjectInstantiateScene(g_project, \"m.nms\"); ::Ui = ProjectSceneGetInstance(::Owner);",
     "ProjectUnloadScene(g_project, ::Owner);", true, true},
    {"ProjectUnloadScene of the 3D scene instance whose 2D layer it is",
     "::Owner = ProjectInstantiateScene(g_project, \"a.nms\"); ::Ui = "
     "SceneGetUI(ProjectSceneGetInstance(::Owner));",
     "ProjectUnloadScene(g_project, ::Owner);", true, true},
    {"the last handle of a script-made 2D scene dropped",
     "::Owner = ProjectNewScene2D(g_project); ::Ui = ::Owner;", "::Owner = null; ::Ui = null;", false, true},
    {"the last handle of the script-made 3D scene whose 2D layer it is dropped",
     "::Owner = ProjectNewScene(g_project); ::Ui = SceneGetUI(::Owner);", "::Owner = null; ::Ui = null;",
     false, true},
    {"UIDeleteWindow of the window",
     "::Owner = ProjectInstantiateScene(g_project, \"m.nms\"); ::Ui = ProjectSceneGetInstance(::Owner);",
     "UIDeleteWindow(::Ui, ::W);", false, false},
    {"SceneDeleteContent of the 3D scene whose 2D layer it is",
     "::Owner = ProjectInstantiateScene(g_project, \"a.nms\"); ::Ui = "
     "SceneGetUI(ProjectSceneGetInstance(::Owner));",
     "SceneDeleteContent(ProjectSceneGetInstance(::Owner));", false, false},
};

const char* const WindowEvents[] = {"EventMouseEnter", "EventLeftMouseClick", "EventMouseLeave"};

// The window (40, 40)-(280, 200) is red; the pointer starts outside it at (10, 10), enters to its
// centre, presses and releases the left button there and leaves to (10, 10) again.
std::string WindowSweepScript(const WindowSweepCase& sweepCase, const char* event)
{
    return std::string(PointerHelpers) +
           "const Gap = 3;\nconst FrameLimit = 2000;\n"
           "::Owner <- null; ::Ui <- null; ::W <- null;\n"
           "class S {\n"
           "  frames = 0; steps = null; step = -1; settled = 0;\n"
           "  function OnSetup(s) {\n    " +
           sweepCase.make +
           "\n    UISetInternalResolution(::Ui, 320, 240);\n"
           "    ::W = UIAddWindow(::Ui, 1, 40, 40, 240, 160);\n"
           "    WindowSetStyle(::W, StyleNoDecoration);\n"
           "    WindowSetBackgroundColor(::W, 0xFF0000FF);\n"
           "    WindowSetEventHandler(::W, " +
           event + ", function(e, t) { print(\"event\"); " + sweepCase.call +
           " print(\"handled \" + ObjectIsValid(t.window)); });\n"
           "    steps = [Move([10, 10]), Move([160, 120]), Press(true), Press(false), Move([10, 10])];\n"
           "  }\n"
           "  function OnUpdate(s) { MouseUpdate(); }\n"
           "  function OnRenderUI(s) {\n"
           "    if (::Ui && ObjectIsValid(::Ui)) UIRender(::Ui);\n"
           "    if (++frames == FrameLimit) { print(\"out of time at step \" + step); SceneEnd(s); return; "
           "}\n"
           "    if (step >= 0 && step < steps.len() && !Reached(steps[step])) return;\n"
           "    if (++settled < Gap) return;\n"
           "    settled = 0;\n"
           "    if (++step < steps.len()) {\n"
           "      if (Xdo(steps[step][0]) != 0) { print(\"xdotool failed\"); SceneEnd(s); }\n"
           "      return;\n"
           "    }\n"
           "    local grab = PictureNew();\n"
           "    RendererGrabDisplayToPicture(g_render, grab);\n"
           "    local centre = PictureGetPixel(grab, 160, 120);\n"
           "    print(\"window \" + ObjectIsValid(::W) + \", drawn \" + (centre.x > 0.5 || centre.z > "
           "0.5));\n"
           "    SceneEnd(s);\n"
           "  }\n"
           "}\n";
}

class WalkSweepGl : public ::testing::TestWithParam<std::tuple<size_t, size_t>>
{
};

} // namespace

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
TEST_P(WalkSweepGl, EndsByItselfWithWhatTheLayerStillDraws)
{
    if (const std::string unavailable = PointerRunUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    const WindowSweepCase& sweepCase = WindowSweepCases[std::get<0>(GetParam())];
    const char* event = WindowEvents[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(sweepCase.description) + " from " + event);
    auto text = [](bool value) { return std::string(value ? "true" : "false"); };
    const KestrunRun run = RunKestrunWithFiles(
        {{"engine.cfg", "<NML=1.0>\n<Width=320><Height=240>\n"},
         {"s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>\n"},
         {"s.nut", WindowSweepScript(sweepCase, event)},
         {"m.nms", "<NML=1.0>\n<Scene2d>\n"},
         {"a.nms", "<NML=1.0>\n<Scene=<Items>>\n"}},
        {"s.nms", "-r", "egl2", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core", "-C", "engine.cfg"}, 120.0);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 6000);
    EXPECT_EQ(CountOccurrences(run.output, "Done.\n"), 1u) << run.output.substr(0, 6000);
    EXPECT_EQ(run.output.find("[!] Script"), std::string::npos) << run.output.substr(0, 6000);
    const std::string lines[] = {
        "[S] event\n",
        "[S] handled " + text(sweepCase.windowAfterCall) + "\n",
        "[S] window " + text(sweepCase.kept) + ", drawn " + text(sweepCase.kept) + "\n",
    };
    for (const std::string& line : lines)
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << run.output.substr(0, 6000);
    EXPECT_EQ(CountOccurrences(run.output, RefusedUnload), sweepCase.kept ? 1u : 0u)
        << run.output.substr(0, 6000);
}

INSTANTIATE_TEST_SUITE_P(NativeFromWindowEvent, WalkSweepGl,
                         ::testing::Combine(::testing::Range<size_t>(0, std::size(WindowSweepCases)),
                                            ::testing::Range<size_t>(0, std::size(WindowEvents))));
