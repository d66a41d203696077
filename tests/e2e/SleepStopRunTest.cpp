#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

// A script that sleeps for a day still lets the run end when asked: by the run time, or by one stop
// signal. The sleep ends early, the frame ends, and the run shuts down as usual: "Done.", exit 0.

namespace
{

constexpr double EndWithin = 2.0; // how long after its stop a run may take to end

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct SleepCase
{
    const char* native;
    bool bySignal;
};

class SleepStopRun : public testing::TestWithParam<SleepCase>
{
};

TEST_P(SleepStopRun, ADaysSleepEndsAtTheStop)
{
    const SleepCase& sleep = GetParam();
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>");
    directory.WriteFile("s.nut", std::string("class S { function OnUpdate(s) { print(\"sleeping\"); ") +
                                     sleep.native + "(86400000); print(\"woke\"); } }\n");
    std::vector<std::string> arguments = {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
    if (!sleep.bySignal)
        arguments.insert(arguments.end(), {"-time_live", "1"});
    KestrunProcess process(directory.Path(), arguments);
    ASSERT_TRUE(process.WaitForText("[S] sleeping\n", 30.0)) << process.Output();
    const auto asked = std::chrono::steady_clock::now();
    if (sleep.bySignal)
        process.Signal(SIGTERM);
    const KestrunRun run = process.WaitAtMost(15.0);
    const double runTimeLeft = sleep.bySignal ? 0.0 : 1.0;
    EXPECT_LT(SecondsSince(asked) - runTimeLeft, EndWithin) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[S] woke\n"), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "Done.\n"), 1u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Natives, SleepStopRun,
                         testing::Values(SleepCase{"SystemSleep", false}, SleepCase{"SystemSleep", true},
                                         SleepCase{"_Sleep", false}, SleepCase{"_Sleep", true}));

} // namespace
