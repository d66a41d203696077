#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A scene's script that drives a rival by a coroutine: the thread, woken once a frame inside a
// loop whose body needs more room than the frame used when it waited, goes on with its values.
namespace
{

const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>";

const char* const RivalScript = R"(
function Id(o) { return o; }
function Worker(xs) {
    while (true) { local out = []; foreach (x in xs) out.append({v = Id(x)}); xs = suspend(out[0].v); }
}
class Main {
    rival = null;
    frame = 1;
    function OnSetup(s) { rival = newthread(Worker); print("frame 1: " + rival.call([1])); }
    function OnUpdate(s) {
        ++frame;
        print("frame " + frame + ": " + rival.wakeup([frame]));
        if (frame == 3) SceneEnd(s);
    }
}
)";

} // namespace

TEST(ScriptThreadRun, ACoroutineWokenEachFrameKeepsItsValues)
{
    const KestrunRun run = RunKestrunWithFiles({{"s.nms", SceneFile}, {"s.nut", RivalScript}}, SceneRun);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"frame 1: 1", "frame 2: 2", "frame 3: 3"}))
        << run.output;
}
