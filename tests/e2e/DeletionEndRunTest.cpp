#include "e2e/KestrunProcess.h"
#include "e2e/ScriptedScenes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <string>
#include <vector>

// Scripts whose item "OnDelete" makes and deletes items: the deletion flush of a frame and the
// destruction of a scene at shut-down end all the same. A flush whose handlers queue an item from
// every "OnDelete" runs until a stop is asked (the run time, or the first stop signal), then frees
// what its handlers queued without their events and ends; while a scene deletes its content or is
// destroyed, it makes no item, so its destruction always ends. Every run ends within two seconds
// of its stop, exit code 0, under the sanitizers with their leak check.

namespace
{

const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
const std::string SceneStarted = "[H] Reset scene 's.nms'.\n";
const std::string RefusedItem = "[!] A scene cannot make an item while it deletes its content.\n";
constexpr double RunTime = 2.0;   // the -time_live of the timed runs
constexpr double EndWithin = 2.0; // how long after its stop a run may take to end

// X copies itself from its "OnDelete" and deletes the copy, which does the same: a chain of
// deletions that only a stop ends. The others say when they are deleted. Every copy runs the file
// again, so the main script holds the count ("::Copies <- 0;").
const char* const CopyingOnDelete =
    "class O { function OnDelete(i) {\n"
    "  if (ItemGetName(i) != \"X\") { print(\"deleted \" + ItemGetName(i)); return; }\n"
    "  if (++::Copies == 2) print(\"copying\");\n"
    "  local d = SceneDuplicateItem(g_scene, i);\n"
    "  if (ObjectIsValid(d)) SceneDeleteItem(g_scene, d);\n"
    "} }\n";

struct EndedRun
{
    KestrunRun run;
    double secondsAfterStop = 0.0;
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the files until their stop: the run time, asked RunTime after the scene started, or, when
// signalAfter is given, one SIGTERM once the output holds it.
EndedRun RunUntilStopped(const KestrunFiles& files, const std::string& signalAfter = "")
{
    TemporaryDirectory directory;
    for (const auto& [name, content] : files)
        directory.WriteFile(name, content);
    const bool timed = signalAfter.empty();
    std::vector<std::string> arguments = SceneRun;
    if (timed)
        arguments.insert(arguments.end(), {"-time_live", "2"});
    KestrunProcess process(directory.Path(), arguments);
    EndedRun ended;
    if (!process.WaitForText(timed ? SceneStarted : signalAfter, 30.0))
    {
        ended.run = process.WaitAtMost(1.0);
        return ended;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!timed)
        process.Signal(SIGTERM);
    ended.run = process.WaitAtMost(15.0);
    ended.secondsAfterStop = SecondsSince(started) - (timed ? RunTime : 0.0);
    return ended;
}

void ExpectEndedInTime(const EndedRun& ended)
{
    EXPECT_EQ(ended.run.exitCode, 0) << ended.run.output.substr(0, 6000);
    EXPECT_EQ(CountOccurrences(ended.run.output, "Done.\n"), 1u) << ended.run.output.substr(0, 6000);
    EXPECT_LT(ended.secondsAfterStop, EndWithin) << ended.run.output.substr(0, 6000);
    EXPECT_EQ(ended.run.output.find("[!] Script"), std::string::npos) << ended.run.output.substr(0, 6000);
}

} // namespace

// Frame 1 queues X, then Y: the next frame's flush sends X's "OnDelete", which queues a copy behind
// Y. Y, queued before the flush began, hears its "OnDelete" whenever the stop comes; Z, never
// deleted, hears it at shut-down.
TEST(DeletionEndRun, AFlushWhoseHandlersQueueForeverEndsAtTheStopAndOwesNoQueuedItemItsEvent)
{
    const KestrunFiles files = {{"s.nms", ScriptedObjects({"X", "Y", "Z"}, true)},
                                {"o.nut", CopyingOnDelete},
                                {"s.nut",
                                 "::Copies <- 0;\nclass S { frames = 0; function OnUpdate(s) {\n"
                                 "  if (++frames == 1) { SceneDeleteItem(s, SceneFindItem(s, \"X\"));\n"
                                 "    SceneDeleteItem(s, SceneFindItem(s, \"Y\")); } } }\n"}};
    for (const EndedRun& ended : {RunUntilStopped(files), RunUntilStopped(files, "[S] copying\n")})
    {
        ExpectEndedInTime(ended);
        for (const char* line : {"[S] copying\n", "[S] deleted Y\n", "[S] deleted Z\n"})
            EXPECT_EQ(CountOccurrences(ended.run.output, line), 1u)
                << line << ended.run.output.substr(0, 6000);
    }
}

// At shut-down the scene destroys X, whose "OnDelete" may no longer copy it.
TEST(DeletionEndRun, TheDestructionOfAScenePastItsStopMakesNoItemAndEnds)
{
    const KestrunFiles files = {
        {"s.nms", ScriptedObjects({"X", "Y"}, true)},
        {"o.nut", CopyingOnDelete},
        {"s.nut", "::Copies <- 0;\nclass S { frames = 0; function OnUpdate(s) { if (++frames == 1) "
                  "print(\"running\"); } }\n"}};
    for (const EndedRun& ended : {RunUntilStopped(files), RunUntilStopped(files, "[S] running\n")})
    {
        ExpectEndedInTime(ended);
        for (const std::string& line : {RefusedItem, std::string("[S] deleted Y\n")})
            EXPECT_EQ(CountOccurrences(ended.run.output, line), 1u)
                << line << ended.run.output.substr(0, 6000);
    }
}

// The run ends by itself and its scene's 300 objects take far longer to hear their "OnDelete" than
// the run may: a stop signal while the scene is destroyed frees the rest without their events.
TEST(DeletionEndRun, AStopAskedWhileASceneIsDestroyedFreesTheRestWithoutTheirEvents)
{
    std::vector<std::string> names;
    for (int index = 0; index < 300; ++index)
        names.push_back("O" + std::to_string(index));
    const KestrunFiles files = {
        {"s.nms", ScriptedObjects(names, true)},
        {"o.nut",
         "class O { function OnDelete(i) { for (local k = 0; k < 3000000; ++k) {} print(\"gone\"); } }\n"},
        {"s.nut", "class S { function OnUpdate(s) { SceneEnd(s); } }\n"}};
    const EndedRun ended = RunUntilStopped(files, "[S] gone\n");
    ExpectEndedInTime(ended);
    EXPECT_LT(CountOccurrences(ended.run.output, "[S] gone\n"), names.size())
        << ended.run.output.substr(0, 6000);
}

namespace
{

const char* const QuadGeometry =
    "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=1.0><Y=1.0><Z=1.0><W=1.0>>>>"
    "<AVertex=<Count=4><Data=<V=<X=0.0><Y=0.0><Z=0.0>><V=<X=1.0><Y=0.0><Z=0.0>>"
    "<V=<X=1.0><Y=1.0><Z=0.0>><V=<X=0.0><Y=1.0><Z=0.0>>>><APolygon=<Count=1>"
    "<BindingCount=4><Data=<Polygon=<Count=4><Material=0><Index=0><Index=1><Index=2>"
    "<Index=3>>>>>\n";

// H, deleted first, calls every native that makes an item from its "OnDelete"; A and B, deleted
// after it, are objects with a geometry and a body, so each native gets as far as making its item.
// The scene lists them and the default camera its reader adds: 4 items while H hears "OnDelete".
std::string MakerItems()
{
    auto body = [](const char* name, int uid)
    {
        return std::string("<MObject=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
               "><Active><PhysicItem=<Mode=\"Dynamic\"><Shapes=<PhysicShape=<Type=\"Box\">>>>>"
               "<Object=<Item><Geometry=\"q.geo\">>>";
    };
    return "<MObject=<MItem=<Id=\"H\"><UId=0><Active><ScriptUnit=<Script=\"h.nut\"><Class=\"H\">>>"
           "<Object=<Item>>>" +
           body("A", 1) + body("B", 2);
}

const char* const MakingOnDelete =
    "class H { function OnDelete(i) {\n"
    "  local s = i.scene(); local a = SceneFindItem(s, \"A\"); local b = SceneFindItem(s, \"B\");\n"
    "  local made = [SceneAddObject(s, \"N\"), SceneAddCamera(s, \"N\"), SceneAddLight(s, \"N\"),\n"
    "    SceneDuplicateItem(s, a), SceneAddPointConstraint(s, \"N\", a, b, Vector(), Vector()),\n"
    "    SceneMergeItems(s, a, b), s.addObject(\"N\")];\n"
    "  local line = \"made\";\n"
    "  foreach (handle in made) line += \" \" + ObjectIsValid(handle);\n"
    "  print(line + \", items \" + SceneGetItemList(s).len());\n"
    "} }\n";

struct MakerCase
{
    const char* description;
    std::string scene; // s.nms, whose unit "S" is in s.nut
    const char* script;
};

const std::string MainScene = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items";

const MakerCase MakerCases[] = {
    {"from an OnDelete while SceneDeleteContent empties a scene", MainScene + ">>\n",
     "class S { frames = 0; function OnUpdate(s) { ++frames;\n"
     "  if (frames == 1) { local x = ProjectSceneGetInstance(ProjectInstantiateScene(g_project, "
     "\"h.nms\"));\n"
     "    SceneDeleteContent(x); print(\"left \" + SceneGetItemList(x).len()); }\n"
     "  if (frames == 2) SceneEnd(s); } }\n"},
    {"from an OnDelete while the scene is destroyed at shut-down", MainScene + "=" + MakerItems() + ">>\n",
     "class S { function OnUpdate(s) { SceneEnd(s); } }\n"},
};

class ItemMakersWhileDeleting : public ::testing::TestWithParam<size_t>
{
};

} // namespace

TEST_P(ItemMakersWhileDeleting, EachRefusesWithTheLineAndAnswersNull)
{
    const MakerCase& testCase = MakerCases[GetParam()];
    SCOPED_TRACE(testCase.description);
    const KestrunRun run =
        RunKestrunWithFiles({{"s.nms", testCase.scene},
                             {"h.nms", "<NML=1.0>\n<Scene=<Items=" + MakerItems() + ">>\n"},
                             {"q.geo", QuadGeometry},
                             {"h.nut", MakingOnDelete},
                             {"s.nut", testCase.script}},
                            SceneRun);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "Done.\n"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, RefusedItem), 7u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[S] made false false false false false false false, items 4\n"),
              1u)
        << run.output;
    EXPECT_EQ(run.output.find("[!] Script"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(DeletionEndRun, ItemMakersWhileDeleting,
                         ::testing::Range<size_t>(0, std::size(MakerCases)));
