/*
 * Tests nSettingCheck, which checks a setting by clamping, by range with a fallback, by
 * finiteness, positivity, flag or choice list. It returns the value or a substitute and logs one
 * "[*] <name> <value> taken as <result>." line for each refusal. Values come either directly or
 * from a key in a parsed nMetaFile. A check object that is kept remembers its last refusal, so
 * repeated reads of the same bad value log only once.
 */
#include "core/nml/nMetaFile.h"
#include "core/nml/nSettingCheck.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

TEST(SettingCheck, ValuesOutOfRangeAreClampedOrReplacedWithTheLine)
{
    CapturedLog log;
    // Clamp moves a value to the nearest bound and logs. A value already in range, like 2, logs
    // nothing.
    EXPECT_EQ(nSettingCheck("Quality").Clamp(7, 0, 3), 3);
    EXPECT_EQ(nSettingCheck("Quality").Clamp(-3, 0, 3), 0);
    EXPECT_EQ(nSettingCheck("Quality").Clamp(2, 0, 3), 2);
    // Within replaces an out-of-range value with the fallback. Both bounds are inclusive, so 16384
    // passes silently.
    EXPECT_EQ(nSettingCheck("Width").Within(-5, 1, 16384, 1280), 1280);
    EXPECT_EQ(nSettingCheck("Width").Within(16384, 1, 16384, 1280), 16384);
    // Finite refuses infinity but keeps a finite negative value such as -2.
    EXPECT_EQ(nSettingCheck("Sample").Finite(-std::numeric_limits<float>::infinity(), 4.0f), 4.0f);
    EXPECT_EQ(nSettingCheck("Sample").Finite(-2.0f, 4.0f), -2.0f);
    // Positive refuses 0, so zero takes the fallback.
    EXPECT_EQ(nSettingCheck("Ratio").Positive(0.0f, 1.0f), 1.0f);
    EXPECT_EQ(nSettingCheck("Ratio").Positive(0.5f, 1.0f), 0.5f);
    // Integers are printed plainly and floats with three decimals; accepted values add no line.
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

namespace
{
std::string Text(const nString& text)
{
    // Maps a null text pointer to an empty string so the comparisons below work.
    return text.GetText() ? text.GetText() : "";
}
} // namespace

// Keys read from a document as the NML reader left them: what a key's reader cannot take is the
// fallback with the line; a missing key is the fallback without one.
TEST(SettingCheck, ValuesTheReaderCannotTakeAreTheFallbackWithTheLine)
{
    const std::string text = "<NML=1.0>\n<Int=5><Cut=1e30><Text=\"big\"><Flag=True><Real=2.5><Neg=-7>"
                             "<Tech=\"Deffered\"><Good=\"Deferred\"><A=<B=3>><Pure>";
    nMetaFile file;
    ASSERT_TRUE(file.Parse(text.data(), text.size()));
    CapturedLog log;
    // "A:B" reads the nested key. A missing key returns the fallback without a line, while a key
    // with no value logs "(no value)".
    EXPECT_EQ(nSettingCheck("Int").Within(file, 1, 10, 3), 5);
    EXPECT_EQ(nSettingCheck("A:B").Within(file, 1, 10, 9), 3);
    EXPECT_EQ(nSettingCheck("Missing").Within(file, 1, 10, 3), 3);
    EXPECT_EQ(nSettingCheck("Pure").Within(file, 1, 10, 3), 3);
    // Values the integer reader cannot take fall back with a line: 1e30, a string, and 2.5, which
    // is not rounded.
    EXPECT_EQ(nSettingCheck("Cut").Within(file, 1, 10, 3), 3);
    EXPECT_EQ(nSettingCheck("Text").Within(file, 1, 10, 3), 3);
    EXPECT_EQ(nSettingCheck("Real").Within(file, 1, 10, 3), 3);
    // Clamp from a document clamps readable values (-7 becomes 0) and clamps 1e30 to the upper
    // bound 4.
    EXPECT_EQ(nSettingCheck("Neg").Clamp(file, 0, 4, 9), 0);
    EXPECT_EQ(nSettingCheck("Cut").Clamp(file, 0, 4, 9), 4);
    // Finite accepts the integer 5 as 5.0, while Positive refuses the boolean True.
    EXPECT_EQ(nSettingCheck("Int").Finite(file, 1.0f), 5.0f);
    EXPECT_EQ(nSettingCheck("Flag").Positive(file, 1.0f), 1.0f);
    EXPECT_TRUE(nSettingCheck("Flag").Flag(file, false));
    // Flag accepts True silently, takes integer 5 as True with a line, and refuses a string.
    EXPECT_TRUE(nSettingCheck("Int").Flag(file, false));
    EXPECT_FALSE(nSettingCheck("Text").Flag(file, false));
    // Choice needs an exact listed value, so the misspelt "Deffered" and the integer fall back to
    // "Forward".
    EXPECT_EQ(Text(nSettingCheck("Good").Choice(file, {"Forward", "Deferred"}, "Forward")), "Deferred");
    EXPECT_EQ(Text(nSettingCheck("Tech").Choice(file, {"Forward", "Deferred"}, "Forward")), "Forward");
    EXPECT_EQ(Text(nSettingCheck("Int").Choice(file, {"Forward", "Deferred"}, "Forward")), "Forward");
    EXPECT_EQ(log.text, "[*] Pure (no value) taken as 3.\n"
                        "[*] Cut 1e30 taken as 3.\n"
                        "[*] Text \"big\" taken as 3.\n"
                        "[*] Real 2.500 taken as 3.\n"
                        "[*] Neg -7 taken as 0.\n"
                        "[*] Cut 1e30 taken as 4.\n"
                        "[*] Flag True taken as 1.000.\n"
                        "[*] Int 5 taken as True.\n"
                        "[*] Text \"big\" taken as False.\n"
                        "[*] Tech Deffered taken as Forward.\n"
                        "[*] Int 5 taken as Forward.\n");
}

// A kept check read from a document that does not change tells its refusal once.
TEST(SettingCheck, AKeptCheckTellsTheSameRefusedTextOnce)
{
    const std::string text = "<NML=1.0>\n<Technique=\"Deffered\"><Size=\"big\">";
    nMetaFile file;
    ASSERT_TRUE(file.Parse(text.data(), text.size()));
    CapturedLog log;
    nSettingCheck technique("Technique");
    nSettingCheck size("Size");
    for (int read = 0; read < 3; ++read)
    {
        technique.Choice(file, {"Forward", "Deferred"}, "Forward");
        size.Within(file, 1, 10, 4);
    }
    // Each kept check logs its refusal once across the three reads of the unchanged document.
    EXPECT_EQ(log.text, "[*] Technique Deffered taken as Forward.\n[*] Size \"big\" taken as 4.\n");
}
