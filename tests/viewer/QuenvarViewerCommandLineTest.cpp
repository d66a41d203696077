/*
 * Drives the viewer's command line parser through a helper that builds argv as main receives it,
 * then checks the fields it sets, the lines it logs and whether it accepts the line. Each test
 * installs a CapturedLog first, so every line the parser writes lands in log.text and is compared
 * exactly; an empty text means nothing was logged. Options match whole and case-sensitively, each
 * takes its arguments verbatim, and later values replace earlier ones. Parsing stops at the first
 * unknown argument without undoing what came before.
 */
#include "viewer/QuenvarViewerDesktop.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace
{

// Parses "Kestrun" followed by the arguments; the argument texts must outlive the call.
bool Parse(QuenvarViewerBase& viewer, std::initializer_list<const char*> arguments)
{
    // The program name takes argv[0], so the viewer's options start at index 1 as they do in main.
    std::vector<char*> argv{const_cast<char*>("Kestrun")};
    for (const char* argument : arguments)
        argv.push_back(const_cast<char*>(argument));
    // argv ends in a null pointer like main's, and the count passed leaves that pointer out.
    argv.push_back(nullptr);
    return viewer.ParseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
}

// Turns a null GetText result into an empty std::string, since building a std::string from a null
// pointer is undefined.
std::string Text(const nString& text)
{
    return text.GetText() ? text.GetText() : "";
}

// There is no bounds check: index must be below GetDefines().GetCount(), and the node's value
// pointer is dereferenced as it is.
const nVariant& DefineAt(const QuenvarViewerBase& viewer, uint32_t index)
{
    return *viewer.GetDefines().GetNodeAt(index)->value;
}

} // namespace

TEST(QuenvarViewerCommandLine, DesktopDefaultsBeforeAnyOption)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    ASSERT_TRUE(Parse(viewer, {"s.nms"}));
    EXPECT_EQ(Text(viewer.GetInputPath()), "s.nms");
    EXPECT_EQ(Text(viewer.GetRendererId()), "egl2");
    EXPECT_EQ(Text(viewer.GetMixerId()), "al");
    EXPECT_EQ(Text(viewer.GetDataSourcePath()), "./");
    EXPECT_EQ(viewer.GetDataSourceKind(), DataSourceHostDirectory);
    EXPECT_EQ(viewer.GetViewMode(), ViewModeScene);
    EXPECT_EQ(Text(viewer.GetMixerOutputFile()), "mix_out.pcm");
    EXPECT_EQ(viewer.GetDisplayWidth(), 1280);
    EXPECT_EQ(viewer.GetDisplayHeight(), 720);
    EXPECT_FALSE(viewer.IsFullScreen());
    EXPECT_EQ(viewer.GetRaytraceWidth(), -1);
    EXPECT_EQ(viewer.GetRaytraceHeight(), -1);
    EXPECT_EQ(viewer.GetRaytraceAntialiasGrid(), 4);
    EXPECT_EQ(viewer.GetTimeLive(), 0);
    EXPECT_TRUE(viewer.GetEngine().GetSetupOnLoad());
    EXPECT_TRUE(viewer.GetConfigurationPath().IsEmpty());
    // Defaults alone write no line to the log.
    EXPECT_EQ(log.text, "");
}

TEST(QuenvarViewerCommandLine, EveryOptionSetsItsField)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // -time_live, -C, -A, -r, -m, -S, -CC, -R, -Rw, -Rh, -Raa, -I and -Mf each take one argument.
    // -MC takes a directory and a mount name, and -Ds, -Di and -Df take a name and a value; the
    // rest take none. The "-7" after -Di is read as a value, not as an option.
    ASSERT_TRUE(Parse(viewer, {"game.ngp",
                               "-P",
                               "-time_live",
                               "5",
                               "-ignore_bootstrap",
                               "-ignore_esc",
                               "-ignore_missing",
                               "-tool_mode",
                               "-fallback_disk_fs",
                               "-safe_mode",
                               "-enable_profiler",
                               "-C",
                               "my.cfg",
                               "-A",
                               "data.vxa",
                               "-r",
                               "none",
                               "-m",
                               "file",
                               "-S",
                               "first",
                               "-S",
                               "second",
                               "-CC",
                               "core",
                               "-MC",
                               "src",
                               "@mine/",
                               "-R",
                               "out",
                               "-Rw",
                               "320",
                               "-Rh",
                               "200",
                               "-Raa",
                               "2",
                               "-I",
                               "a.nut",
                               "-I",
                               "b.nut",
                               "-Ds",
                               "name",
                               "String Value",
                               "-Di",
                               "count",
                               "-7",
                               "-Df",
                               "scale",
                               "5.5",
                               "-Mf",
                               "out.pcm"}));
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(Text(viewer.GetInputPath()), "game.ngp");
    // -P switches the view mode from Scene to Project.
    EXPECT_EQ(viewer.GetViewMode(), ViewModeProject);
    EXPECT_EQ(viewer.GetTimeLive(), 5);
    EXPECT_TRUE(viewer.IsIgnoringBootstrap());
    EXPECT_TRUE(viewer.IsIgnoringEscape());
    EXPECT_TRUE(viewer.IsIgnoringMissingResources());
    EXPECT_TRUE(viewer.IsToolMode());
    EXPECT_TRUE(viewer.IsFallingBackToDisk());
    EXPECT_TRUE(viewer.IsSafeMode());
    EXPECT_TRUE(viewer.IsProfilerEnabled());
    EXPECT_EQ(Text(viewer.GetConfigurationPath()), "my.cfg");
    EXPECT_EQ(Text(viewer.GetDataSourcePath()), "data.vxa");
    // -A sets both the path and its kind, an archive.
    EXPECT_EQ(viewer.GetDataSourceKind(), DataSourceArchive);
    EXPECT_EQ(Text(viewer.GetRendererId()), "none");
    EXPECT_EQ(Text(viewer.GetMixerId()), "file");
    // -S and -I accumulate in the order given instead of replacing each other.
    ASSERT_EQ(viewer.GetSearchPaths().GetCount(), 2u);
    EXPECT_EQ(Text(viewer.GetSearchPaths().GetNodeAt(0)->value), "first");
    EXPECT_EQ(Text(viewer.GetSearchPaths().GetNodeAt(1)->value), "second");
    EXPECT_EQ(Text(viewer.GetRaytraceOutputDirectory()), "out");
    EXPECT_FALSE(viewer.GetEngine().GetSetupOnLoad());
    EXPECT_EQ(viewer.GetRaytraceWidth(), 320);
    EXPECT_EQ(viewer.GetRaytraceHeight(), 200);
    EXPECT_EQ(viewer.GetRaytraceAntialiasGrid(), 2);
    ASSERT_EQ(viewer.GetIncludes().GetCount(), 2u);
    EXPECT_EQ(Text(viewer.GetIncludes().GetNodeAt(0)->value), "a.nut");
    EXPECT_EQ(Text(viewer.GetIncludes().GetNodeAt(1)->value), "b.nut");
    EXPECT_EQ(Text(viewer.GetMixerOutputFile()), "out.pcm");

    // Defines keep command line order, each a named nVariant whose type follows its option: -Ds
    // gives a string, -Di an integer and -Df a real.
    ASSERT_EQ(viewer.GetDefines().GetCount(), 3u);
    nString text;
    EXPECT_EQ(Text(DefineAt(viewer, 0).GetName()), "name");
    ASSERT_TRUE(DefineAt(viewer, 0).GetString(text));
    EXPECT_EQ(Text(text), "String Value");
    int32_t integer = 0;
    EXPECT_EQ(Text(DefineAt(viewer, 1).GetName()), "count");
    EXPECT_EQ(DefineAt(viewer, 1).GetType(), TagTypeInteger);
    ASSERT_TRUE(DefineAt(viewer, 1).GetInt(integer));
    EXPECT_EQ(integer, -7);
    float real = 0.0f;
    EXPECT_EQ(Text(DefineAt(viewer, 2).GetName()), "scale");
    EXPECT_EQ(DefineAt(viewer, 2).GetType(), TagTypeReal);
    ASSERT_TRUE(DefineAt(viewer, 2).GetFloat(real));
    EXPECT_FLOAT_EQ(real, 5.5f);
}

TEST(QuenvarViewerCommandLine, LaterPathsAndIdsReplaceEarlierOnes)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // Every path, id and number option appears twice, and each field must hold the second value.
    ASSERT_TRUE(Parse(viewer, {"s.nms", "-A",  "x",  "-f",  "y",  "-r",  "one", "-r",  "two", "-m",
                               "a",     "-m",  "b",  "-C",  "c1", "-C",  "c2",  "-R",  "r1",  "-R",
                               "r2",    "-Mf", "m1", "-Mf", "m2", "-Rw", "1",   "-Rw", "2"}));
    EXPECT_EQ(Text(viewer.GetDataSourcePath()), "y");
    EXPECT_EQ(viewer.GetDataSourceKind(), DataSourceArchive); // "-f" leaves the kind as it is
    EXPECT_EQ(Text(viewer.GetRendererId()), "two");
    EXPECT_EQ(Text(viewer.GetMixerId()), "b");
    EXPECT_EQ(Text(viewer.GetConfigurationPath()), "c2");
    EXPECT_EQ(Text(viewer.GetRaytraceOutputDirectory()), "r2");
    EXPECT_EQ(Text(viewer.GetMixerOutputFile()), "m2");
    EXPECT_EQ(viewer.GetRaytraceWidth(), 2);
}

TEST(QuenvarViewerCommandLine, OptionArgumentsAreTakenVerbatimEvenWhenTheyLookLikeOptions)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // -C takes "-P" as its path, so the view mode stays Scene. -Ds takes "-x" as its name and ""
    // as its value, and -f takes an empty path.
    ASSERT_TRUE(Parse(viewer, {"s.nms", "-C", "-P", "-Ds", "-x", "", "-f", ""}));
    EXPECT_EQ(Text(viewer.GetInputPath()), "s.nms");
    EXPECT_EQ(viewer.GetViewMode(), ViewModeScene);
    EXPECT_EQ(Text(viewer.GetConfigurationPath()), "-P");
    EXPECT_TRUE(viewer.GetDataSourcePath().IsEmpty());
    ASSERT_EQ(viewer.GetDefines().GetCount(), 1u);
    EXPECT_EQ(Text(DefineAt(viewer, 0).GetName()), "-x");
}

TEST(QuenvarViewerCommandLine, RefusalKeepsEarlierOptionsAndStopsAtTheFirstBadArgument)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // Parsing halts at "-d". The -P and the one define before it stay applied, while "-r late"
    // after it is never reached, so the renderer keeps its default.
    EXPECT_FALSE(Parse(viewer, {"s.nms", "-P", "-Ds", "a", "b", "-d", "5", "-r", "late"}));
    EXPECT_EQ(log.text, "[!] Unknown command line parameter '-d'\n");
    EXPECT_EQ(viewer.GetViewMode(), ViewModeProject);
    EXPECT_EQ(viewer.GetDefines().GetCount(), 1u);
    EXPECT_EQ(Text(viewer.GetRendererId()), "egl2");
}

TEST(QuenvarViewerCommandLine, OptionsMatchCaseAndWholeArgument)
{
    // A lower-case letter, a longer option, a changed case, a missing dash and a lone dash are all
    // unknown.
    for (const char* argument : {"-p", "-Pr", "-Log_level", "-mf", "P", "-"})
    {
        CapturedLog log;
        QuenvarViewerDesktop viewer;
        EXPECT_FALSE(Parse(viewer, {"s.nms", argument})) << argument;
        EXPECT_EQ(log.text, std::string("[!] Unknown command line parameter '") + argument + "'\n");
    }
}

TEST(QuenvarViewerCommandLine, BaseViewerRefusesTheDesktopOption)
{
    CapturedLog log;
    // Stubs the renderer, mixer and message hooks so the bare base viewer can run its parser,
    // which lacks the desktop's -Mf.
    struct BareViewer : QuenvarViewerBase
    {
        bool OpenRenderer() override { return true; }
        bool OpenMixer() override { return true; }
        bool ProcessMessages() override { return true; }
        bool CreateRenderer() override { return true; }
        bool CreateMixer() override { return true; }
    } viewer;
    EXPECT_FALSE(Parse(viewer, {"s.nms", "-Mf", "out.pcm"}));
    EXPECT_EQ(log.text, "[!] Unknown command line parameter '-Mf'\n");
}

TEST(QuenvarViewerCommandLine, MissingMixerOutputFileLogsOneLine)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // -Mf as the last argument has no file to take, so the parse fails with its own line rather
    // than the unknown-parameter one.
    EXPECT_FALSE(Parse(viewer, {"s.nms", "-Mf"}));
    EXPECT_EQ(log.text, "[!] -Mf: Missing mixer output file.\n");
}

TEST(QuenvarViewerCommandLine, ARunTimeWithAFractionIsRoundedUpWithALine)
{
    // A fraction rounds up with a line naming the value used, "second" for 1 and "seconds"
    // otherwise. Whole numbers, zero included, log nothing.
    const struct
    {
        const char* seconds;
        int32_t used;
        const char* line;
    } cases[] = {
        {"0.5", 1, "[*] -time_live 0.5 taken as 1 second.\n"},
        {"2.25", 3, "[*] -time_live 2.25 taken as 3 seconds.\n"},
        {"4", 4, ""},
        {"0", 0, ""},
    };
    for (const auto& testCase : cases)
    {
        CapturedLog log;
        QuenvarViewerDesktop viewer;
        ASSERT_TRUE(Parse(viewer, {"s.nms", "-time_live", testCase.seconds}));
        EXPECT_EQ(viewer.GetTimeLive(), testCase.used) << testCase.seconds;
        EXPECT_EQ(log.text, testCase.line);
    }
}

TEST(QuenvarViewerCommandLine, NumbersThatAreNotNumbersReadAsZero)
{
    CapturedLog log;
    QuenvarViewerDesktop viewer;
    // Non-numbers read as zero and trailing text is dropped: "soon", "", "-", "five" and "x1.5"
    // give 0, while "12px" gives 12.
    ASSERT_TRUE(Parse(viewer, {"s.nms", "-time_live", "soon", "-Rw", "", "-Rh", "12px", "-Raa", "-", "-Di",
                               "i", "five", "-Df", "f", "x1.5"}));
    EXPECT_EQ(viewer.GetTimeLive(), 0);
    EXPECT_EQ(viewer.GetRaytraceWidth(), 0);
    EXPECT_EQ(viewer.GetRaytraceHeight(), 12);
    EXPECT_EQ(viewer.GetRaytraceAntialiasGrid(), 0);
    int32_t integer = -1;
    // -Di and -Df still define their variable, with a zero value, when the text is not a number.
    ASSERT_TRUE(DefineAt(viewer, 0).GetInt(integer));
    EXPECT_EQ(integer, 0);
    float real = -1.0f;
    ASSERT_TRUE(DefineAt(viewer, 1).GetFloat(real));
    EXPECT_EQ(real, 0.0f);
}

TEST(QuenvarViewerCommandLine, LogLevelOptionSetsTheMaskOfTheInstalledLog)
{
    struct Case
    {
        std::initializer_list<const char*> arguments;
        uint8_t mask;
    };
    // The masks follow the letters given. "a" then "n" giving 0 shows that a later -log_level
    // replaces the mask instead of adding to it, and an empty level gives 0.
    const Case cases[] = {
        {{"s.nms", "-log_level", "!S*"}, 28},
        {{"s.nms", "-log_level", "a"}, 255},
        {{"s.nms", "-log_level", "a", "-log_level", "n"}, 0},
        {{"s.nms", "-log_level", "n", "-log_level", "sH"}, 3},
        {{"s.nms", "-log_level", ""}, 0},
    };
    for (const Case& testCase : cases)
    {
        CapturedLog log;
        QuenvarViewerDesktop viewer;
        ASSERT_TRUE(Parse(viewer, testCase.arguments));
        // The option changes the mask of the log installed while parsing runs, here the
        // CapturedLog of this case.
        EXPECT_EQ(log.GetMask(), testCase.mask);
    }
}
