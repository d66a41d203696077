#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The allocation-failure sweep of scene scripts, through the program: each row runs again and
// again with the k-th allocation of its script machine failing (kestrun_failing), once for every
// k up to its count (every stride-th past RunsOnce runs, so that a row keeps within two minutes
// under the sanitizers), and for good at a few k spread over it. Every run must end by itself,
// with no sanitizer report: as without the failure, or with "Out of memory" seen by the script
// (caught and printed) or ending the run as a runtime error (exit code 3).
namespace
{

// A run whose script failed to compile plays its scene with no script: -time_live ends it.
const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-time_live", "1", "-CC", KESTRUN_DATA_DIR "/core"};
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items="
                              "<MObject=<MItem=<Id=\"Box\"><UId=7><Active>><Object=<Item>>>>>";

constexpr long long RunsOnce = 50;
constexpr long long RunsForGood = 4;

KestrunRun RunFailing(const std::string& script, long long k, const char* how)
{
    std::vector<std::string> arguments = {std::to_string(k), how};
    arguments.insert(arguments.end(), SceneRun.begin(), SceneRun.end());
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    directory.WriteFile("s.nut", script);
    return RunProgram(KESTRUN_FAILING, directory.Path(), arguments);
}

long long CountedAllocations(const std::string& output)
{
    const size_t at = output.rfind("[sweep] ");
    return at == std::string::npos ? -1 : std::atoll(output.c_str() + at + 8);
}

void Sweep(const std::string& script)
{
    const KestrunRun plain = RunFailing(script, 0, "once");
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    const long long count = CountedAllocations(plain.output);
    ASSERT_GT(count, 0) << plain.output;
    const std::vector<std::string> lines = ScriptLines(plain.output);
    const auto judge = [&](long long k, const char* how) {
        const KestrunRun run = RunFailing(script, k, how);
        const std::string where = "allocation " + std::to_string(k) + " of " + std::to_string(count) +
                                  " failing " + how + "\n" + run.output;
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << where;
        if (run.exitCode == 0 && ScriptLines(run.output) == lines)
            return;
        EXPECT_NE(run.output.find("Out of memory"), std::string::npos) << where;
    };
    const long long stride = (count + RunsOnce - 1) / RunsOnce;
    for (long long k = 1; k <= count; k += stride)
        judge(k, "once");
    for (long long k = 1; k <= count; k += count / RunsForGood + 1)
        judge(k, "good");
}

} // namespace

// The host's events: a setup that builds what the updates use, and a coroutine woken each frame.
TEST(OutOfMemorySweepRun, EventsAndACoroutine)
{
    Sweep(R"(
function Id(o) { return o; }
function Rival(xs) { while (true) { local out = []; foreach (x in xs) out.append({v = Id(x)}); xs = suspend(out[0].v); } }
class Main {
    frames = 0; thread = null; seen = null;
    function OnSetup(s) {
        seen = {};
        thread = newthread(Rival);
        print("setup " + thread.call([0]));
    }
    function OnUpdate(s) {
        ++frames;
        seen[frames] <- thread.wakeup([frames * 10]);
        if (frames == 3) {
            local text = "";
            foreach (k, v in seen) text += " " + k + "=" + v;
            print("frames" + text + " len " + seen.len());
            SceneEnd(s);
        }
    }
}
)");
}

// Natives of the host: native classes and their instances, the scene's items, system services.
TEST(OutOfMemorySweepRun, HostNatives)
{
    Sweep(R"(
class Main {
    function OnSetup(s) {
        local at = TransformationMatrix(Vector(1, 2, 3), Vector(0.2, 0.4, 0.6), Vector(2, 2, 2), Vector(4, 0, 0))
                       .GetPosition();
        print("at " + at.x + "," + at.y + "," + at.z);
        local v = MatrixToEuler(Matrix3(), 0);
        print("euler " + v.x + " " + v.y + " " + v.z);
        print("box " + ItemGetName(SceneFindItem(s, "Box")));
        print("files " + FileExists("s.nms") + " " + FileExists("none"));
        SystemSeedRand(3);
        print("rand " + (SystemRand(100) >= 0));
    }
    function OnUpdate(s) { SceneEnd(s); }
}
)");
}

// A script that catches the failure and goes on: what it holds answers as before, and its length
// is what a walk finds.
TEST(OutOfMemorySweepRun, CaughtWhileGrowing)
{
    Sweep(R"(
class Main {
    function OnSetup(s) {
        local t = {name = "kept"}, a = [];
        try {
            for (local i = 0; i < 40; ++i) { t[i] <- "v" + i; a.append({n = i}); }
        } catch (e) { print("caught " + e); }
        local walked = 0;
        foreach (k, v in t) { if (t[k] != v) print("lost " + k); ++walked; }
        print(t.name + " " + (walked == t.len()) + " " + (a.len() <= 40));
        a = null;
        SceneEnd(s);
    }
}
)");
}
