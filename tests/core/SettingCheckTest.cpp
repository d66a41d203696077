#include "core/nml/nSettingCheck.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SettingCheck, ValuesOutOfRangeAreClampedOrReplacedWithTheLine)
{
    CapturedLog log;
    EXPECT_EQ(nSettingCheck("Quality").Clamp(7, 0, 3), 3);
    EXPECT_EQ(nSettingCheck("Quality").Clamp(-3, 0, 3), 0);
    EXPECT_EQ(nSettingCheck("Quality").Clamp(2, 0, 3), 2);
    EXPECT_EQ(nSettingCheck("Width").Within(-5, 1, 16384, 1280), 1280);
    EXPECT_EQ(nSettingCheck("Width").Within(16384, 1, 16384, 1280), 16384);
    EXPECT_EQ(nSettingCheck("Sample").Finite(-std::numeric_limits<float>::infinity(), 4.0f), 4.0f);
    EXPECT_EQ(nSettingCheck("Sample").Finite(-2.0f, 4.0f), -2.0f);
    EXPECT_EQ(nSettingCheck("Ratio").Positive(0.0f, 1.0f), 1.0f);
    EXPECT_EQ(nSettingCheck("Ratio").Positive(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(log.text, "[*] Quality 7 taken as 3.\n"
                        "[*] Quality -3 taken as 0.\n"
                        "[*] Width -5 taken as 1280.\n"
                        "[*] Sample -inf taken as 4.000.\n"
                        "[*] Ratio 0.000 taken as 1.000.\n");
}

// A reader that runs on every frame keeps its check: one line while the setting stays, one more
// when it changes or comes back after a usable value.
TEST(SettingCheck, AKeptCheckTellsTheSameRefusalOnce)
{
    CapturedLog log;
    nSettingCheck check("Split");
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(check.Clamp(9, 2, 4), 4);
    check.Clamp(1, 2, 4);
    check.Clamp(3, 2, 4);
    check.Clamp(1, 2, 4);
    EXPECT_EQ(log.text, "[*] Split 9 taken as 4.\n[*] Split 1 taken as 2.\n[*] Split 1 taken as 2.\n");

    log.text.clear();
    nSettingCheck ratio("Ratio");
    for (int read = 0; read < 3; ++read)
        EXPECT_EQ(ratio.Positive(std::nanf(""), 1.0f), 1.0f);
    EXPECT_EQ(log.text, "[*] Ratio nan taken as 1.000.\n");
}
