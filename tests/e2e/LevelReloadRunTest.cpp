#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A level whose units' script objects hold each other (a table naming its unit, a callback bound
// to it), unloaded and loaded again: what the level's scripts made goes with it, so nothing is
// left for the script's own collection to find, however often the level comes back.
namespace
{
std::string Level(int units)
{
    std::string items;
    for (int i = 0; i < units; ++i)
        items += "<MObject=<MItem=<Id=\"U" + std::to_string(i) + "\"><UId=" + std::to_string(i) +
                 "><Active><ScriptUnit=<Script=\"unit.nut\"><Class=\"Unit\">>><Object=<Item>>>";
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"level.nut\"><Class=\"Level\">><Items=" + items + ">>\n";
}

const char* const UnitScript = "class Unit {\n"
                               "  state = null; hits = 0;\n"
                               "  function OnSetup(item) {\n"
                               "    state = { owner = this, onHit = function() { hits++; }.bindenv(this) };\n"
                               "  }\n"
                               "}\n";

const char* const LevelScript = "class Level { me = null; function OnSetup(s) { me = this; } }\n";

const char* const GameScript = "class Game {\n"
                               "  level = null; loads = 0;\n"
                               "  function OnSetup(p) { level = ProjectInstantiateScene(p, \"level.nms\"); }\n"
                               "  function OnUpdate(p) {\n"
                               "    ProjectUnloadScene(p, level);\n"
                               "    print(\"left \" + collectgarbage());\n"
                               "    if (++loads == 3) { ProjectEnd(p); return; }\n"
                               "    level = ProjectInstantiateScene(p, \"level.nms\");\n"
                               "  }\n"
                               "}\n";
} // namespace

TEST(LevelReloadRun, AnUnloadedLevelLeavesNoScriptObjectsBehind)
{
    const KestrunRun run = RunKestrunWithFiles(
        {{"game.ngp", "<NML=1.0>\n<Environment=<Name=\"G\"><ScriptUnit=<Script=\"game.nut\"><Class=\"Game\">>>\n"},
         {"game.nut", GameScript},
         {"level.nms", Level(20)},
         {"level.nut", LevelScript},
         {"unit.nut", UnitScript}},
        {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"left 0", "left 0", "left 0"})) << run.output;
}
