/*
 * Exercises nLog, which collects pieces streamed with << into one pending line and, once a piece
 * ends that line, hands the whole line to the virtual Output together with a level read from its
 * bracketed prefix. The tests expect a line to pass only when its level shares a bit with the
 * mask. CapturingLog overrides Output to record text and level instead of printing them.
 * nLogHolder swaps the process-wide log and nLogErrorsOnly narrows the mask for a scope, so tests
 * that install a log set it back to nullptr before they end.
 */
#include "core/base/nLog.h"
#include "platform/nstring/nString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
// One Output call as received: the full line text, newline included, and the level nLog computed
// for it.
struct CapturedLine
{
    std::string text;
    uint8_t level;
};

// The vector has no lock of its own, so the concurrency test expects nLog itself to keep calls to
// Output from overlapping.
class CapturingLog : public nLog
{
public:
    void Output(const char* line, uint8_t level) override { lines.push_back({line, level}); }

    std::vector<CapturedLine> lines;
};
} // namespace

// Levels here are 9 = 8|1, 5 = 4|1, 3 = 2|1 and 17 = 16|1, and every case falls back to 1: an
// unknown letter, a missing ']', a cut-off prefix, no prefix or an empty string.
TEST(LogTest, LevelComesFromThePrefix)
{
    struct Case
    {
        const char* line;
        uint8_t level;
    } cases[] = {
        {"[!] failed\n", 9},  {"[*] careful\n", 5},
        {"[H] title\n", 3},   {"[S] script\n", 17},
        {"[|] listing\n", 1}, {"[X] other\n", 1},
        {"[!x\n", 1},         {"[!", 1},
        {"plain\n", 1},       {"", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nLog::GetLineLevel(c.line), c.level) << c.line;
}

// Mask 8 keeps the error (9 & 8) and drops the warning (5 & 8 = 0); mask 1 keeps both because both
// levels hold bit 1, giving 3 lines; mask 0 drops everything, so the count stays 3.
TEST(LogTest, MaskSelectsLines)
{
    CapturingLog log;
    log.SetMask(8);
    log << "[!] error\n"
        << "[*] warning\n";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "[!] error\n");
    EXPECT_EQ(log.lines[0].level, 9);

    log.SetMask(1);
    log << "[!] error\n"
        << "[*] warning\n";
    EXPECT_EQ(log.lines.size(), 3u);

    log.SetMask(0);
    log << "[!] error\n";
    EXPECT_EQ(log.lines.size(), 3u);
}

// A char is printed as its number (65, not 'A'), a float with three decimals, and bools as
// True/False. An empty nString adds nothing, so -3, 200 and 65535 run together as "-320065535",
// and '%' passes through literally.
TEST(LogTest, PiecesBuildOneLine)
{
    CapturingLog log;
    log << "[*] n=" << static_cast<char>(65) << " u=" << 4294967295u << " f=" << 0.5f << " b=" << true << "/"
        << false << " s=" << nString("str") << nString() << static_cast<short>(-3)
        << static_cast<unsigned char>(200) << static_cast<unsigned short>(65535) << " 100%";
    EXPECT_TRUE(log.lines.empty()); // nothing is written before a newline arrives
    log << "\n";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "[*] n=65 u=4294967295 f=0.500 b=True/False s=str-320065535 100%\n");
    EXPECT_EQ(log.lines[0].level, 5);
}

// The two newlines inside one piece do not split it: the whole piece arrives in a single Output
// call.
TEST(LogTest, OnePieceWithTwoNewlinesIsOneOutput)
{
    CapturingLog log;
    log << "a\nb\n";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "a\nb\n");
    log << "next\n";
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text, "next\n");
}

// Only a char-string piece ends a line here: "a\n" inside an nString and the int leave the line
// pending, and ClearLine discards it so "fresh\n" starts clean.
TEST(LogTest, NumbersAndStringsNeverEndALine)
{
    CapturingLog log;
    log << nString("a\n") << 1 << "";
    EXPECT_TRUE(log.lines.empty());
    log.ClearLine();
    log << "fresh\n";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "fresh\n");
}

// The cut keeps 4096 bytes, newline included: "[!] " (4) + 4091 x's + "\n"; the rest, " tail"
// included, is dropped, and the level still comes from the prefix.
TEST(LogTest, LongLineIsCutAndKeepsItsNewline)
{
    CapturingLog log;
    std::string text(5000, 'x');
    log << "[!] " << text.c_str() << " tail\n";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text.size(), 4096u);
    EXPECT_EQ(log.lines[0].text, "[!] " + text.substr(0, 4091) + "\n");
    EXPECT_EQ(log.lines[0].level, 9);

    // 4094 bytes plus the newline make 4095, which is kept whole; the final line shows the buffer
    // is empty again after a cut.
    std::string exact(4094, 'y');
    log << exact.c_str() << "\n"; // exactly at the limit: not cut
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[1].text, exact + "\n");

    log << "after\n";
    EXPECT_EQ(log.lines.back().text, "after\n");
}

// Base Output prints the text as is, so "%d %s" is never read as a format, and the unterminated
// "pending" is never printed.
TEST(LogTest, DefaultOutputWritesTextUnchangedToStandardOutput)
{
    nLog log;
    testing::internal::CaptureStdout();
    log << "[|] 100% %d %s\n";
    log << "pending";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[|] 100% %d %s\n");
}

TEST(LogTest, HolderInstallsAndRestores)
{
    // Get hands back the default instance while none is installed; Set(nullptr) must bring back
    // that same object.
    nLog& defaultLog = nLogHolder::Get();
    CapturingLog log;
    nLogHolder::Set(&log);
    EXPECT_EQ(&nLogHolder::Get(), &log);
    nLogHolder::Get() << "[S] hi\n";
    nLogHolder::Set(nullptr);
    EXPECT_EQ(&nLogHolder::Get(), &defaultLog);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, 17);
}

// Work repeated under the scope says its error lines only, within the mask the user chose.
TEST(LogTest, ErrorsOnlyKeepsErrorLinesAndRestoresTheMask)
{
    CapturingLog log;
    nLogHolder::Set(&log);
    // The header level is outside the mask chosen before the scope, so "[H]" would be dropped even
    // without it.
    log.SetMask(LogLevelAll & ~LogLevelHeader);
    {
        // Inside the scope the warning, the plain line and the heading are all dropped; only the
        // error reaches Output.
        const nLogErrorsOnly quiet;
        nLogHolder::Get() << "[*] warning\n"
                          << "[H] heading\n"
                          << "plain\n"
                          << "[!] error\n";
    }
    nLogHolder::Get() << "[*] after\n";
    nLogHolder::Set(nullptr);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, "[!] error\n");
    EXPECT_EQ(log.lines[1].text, "[*] after\n");
    EXPECT_EQ(log.GetMask(), uint8_t(LogLevelAll & ~LogLevelHeader));
}

// 4 threads × 500 lines = 2000 Output calls, and each must equal the full text, so pieces from
// different threads never mix within one line.
TEST(LogTest, ConcurrentLinesAreWrittenWhole)
{
    CapturingLog log;
    std::thread threads[4];
    for (std::thread& thread : threads)
        thread = std::thread(
            [&]
            {
                for (int i = 0; i < 500; ++i)
                    log << "[*] whole line\n";
            });
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_EQ(log.lines.size(), 2000u);
    for (const CapturedLine& line : log.lines)
        EXPECT_EQ(line.text, "[*] whole line\n");
}
