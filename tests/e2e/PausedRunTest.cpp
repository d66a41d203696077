/*
 * Each test writes a scene (and for a project, its project file) with a script into a temporary
 * directory, runs the program on it, and checks the exit code and the lines printed by the script.
 * The scene script drives the situation itself: it sets the clock scale, deactivates its scene, or
 * waits on the system clock. The expected lines show whether the scene kept stepping or stopped.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What stops a run or a scene, and what does not: a clock scale of 0 (PAUSE) still steps a scene
// by the engine's smallest frame time, a project scene made inactive stops and leaves the window,
// and a run time with a fraction is rounded up to the next whole second.
namespace
{
// The core data directory passed after "-CC" to every run below.
const std::string CoreData = KESTRUN_DATA_DIR "/core";

TEST(PausedRun, AClockScaleOfZeroStillStepsTheSceneByItsSmallestFrameTime)
{
    TemporaryDirectory directory;
    // The one item, "Box", is the active object that the script looks up by name to give it a
    // command list and later read its position.
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items="
                                 "<MObject=<MItem=<Id=\"Box\"><UId=0><Active>><Object=<Item>>>>>");
    // The command list moves the box 10 units along z in 100 seconds: 0.0005 a step of 0.005 s.
    directory.WriteFile("s.nut", "class S {\n"
                                 "  frames = 0;\n"
                                 "  function OnSetup(s) {\n"
                                 "    EngineSetClockScale(g_engine, 0.0);\n"
                                 "    ItemSetCommandList(SceneFindItem(s, \"Box\"), \"toposition 100,0,0,10;\");\n"
                                 "  }\n"
                                 "  function OnUpdate(s) {\n"
                                 "    if (++frames < 101) return;\n"
                                 "    local z = ItemGetPosition(SceneFindItem(s, \"Box\")).z;\n"
                                 "    print(\"step \" + g_dt_frame + \", moved \" + (z > 0.045 && z < 0.055));\n"
                                 "    SceneEnd(s);\n"
                                 "  }\n"
                                 "}\n");
    // The check waits until frame 101, after 100 steps. At 0.0005 a step the box should be near z
    // 0.05, and the bounds 0.045 to 0.055 allow ten steps either way.
    const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Even with a clock scale of 0, g_dt_frame prints 0.005 and the box has moved.
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"step 0.005, moved true"})) << run.output;
}

TEST(PausedRun, AnInactiveProjectSceneStopsAndLeavesTheWindow)
{
    TemporaryDirectory directory;
    // The project's own script, main.nut, instantiates a.nms and adds it as a layer. Scene a's
    // script prints on each update, and the project prints each time it draws a scene.
    directory.WriteFile("game.ngp",
                        "<NML=1.0>\n<Environment=<Name=\"P\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>");
    directory.WriteFile("a.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"a.nut\"><Class=\"A\">><Items>>");
    directory.WriteFile("a.nut", "class A { function OnUpdate(s) { print(\"update\"); } }\n");
    // The project deactivates the scene on its second update and ends on its fourth.
    directory.WriteFile("main.nut", "class Main {\n"
                                    "  frames = 0; a = null;\n"
                                    "  function OnSetup(p) { a = ProjectInstantiateScene(p, \"a.nms\"); "
                                    "ProjectAddLayer(p, a, 1.0); }\n"
                                    "  function OnRenderScene(p, s, l) { print(\"drawn\"); }\n"
                                    "  function OnUpdate(p) {\n"
                                    "    if (++frames == 2) ProjectSceneActivate(p, a, false);\n"
                                    "    if (frames == 4) ProjectEnd(p);\n"
                                    "  }\n"
                                    "}\n");
    const KestrunRun run =
        RunKestrun(directory.Path(), {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", CoreData});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // A single "update" and a single "drawn" mean the scene was updated and drawn only before it
    // was deactivated, and never again through frame 4.
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"update", "drawn"})) << run.output;
}

// The scene would end itself after three seconds: the run time ends it first.
TEST(PausedRun, ARunTimeWithAFractionEndsAtTheNextWholeSecond)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>");
    // The script prints only once three seconds of system clock ticks have passed since setup.
    directory.WriteFile("s.nut", "class S {\n"
                                 "  start = 0;\n"
                                 "  function OnSetup(s) { start = SystemGetClock(); }\n"
                                 "  function OnUpdate(s) {\n"
                                 "    if (SystemGetClock() - start < 3 * SystemGetClockFrequency()) return;\n"
                                 "    print(\"ran on\");\n"
                                 "    SceneEnd(s);\n"
                                 "  }\n"
                                 "}\n");
    // The run time is given as 0.5, which the program reports as taken as 1 second.
    const KestrunRun run =
        RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData, "-time_live", "0.5"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[*] -time_live 0.5 taken as 1 second.")) << run.output;
    // No script line means the run ended before the three seconds passed, and the exit code is
    // still 0.
    EXPECT_TRUE(ScriptLines(run.output).empty()) << run.output;
}
} // namespace
