#include "SquirrelFixture.h"

#include "squirrel/sqmem.h"

namespace {

// What a thread holds while it waits is what its frames use: a thousand threads, each suspended
// a few calls deep, hold about a kilobyte apiece (the thread, its stack and its call records), not
// a whole stack each. Woken, each grows back to full depth and ends with its result.
TEST_F(SquirrelFixture, SuspendedThreadsHoldWhatTheirFramesUse) {
    ASSERT_TRUE(Run(R"nut(
        function dive(n) { return n == 0 ? deep(suspend("bottom")) : 1 + dive(n - 1); }
        function deep(n) { local f = null; f = @(k) k == 0 ? 0 : 1 + f(k - 1); return f(n); }
        threads <- [];
        function start(count) {
            for (local i = 0; i < count; i++) {
                local t = newthread(dive);
                t.call(3);
                threads.append(t);
            }
        }
        start(1);
    )nut")) << LastError();
    const int64_t before = sqLiveBytes();
    ASSERT_TRUE(Run("start(1000);")) << LastError();
    const int64_t perThread = (sqLiveBytes() - before) / 1000;
    EXPECT_LT(perThread, 2048);
    EXPECT_GT(perThread, 0);
    ASSERT_TRUE(Run(R"nut(
        local sum = 0;
        foreach (i, t in threads) {
            sum += t.wakeup(i % 100 == 0 ? 5000 : i);
            if (t.getstatus() != "idle") throw "still " + t.getstatus();
        }
        print(sum);
    )nut")) << LastError();
    EXPECT_EQ("553003", printed);
}

}  // namespace
