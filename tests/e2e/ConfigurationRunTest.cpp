#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What a hand-edited configuration makes of a run without a display: the window keys are checked
// where they are read, and a file that is not there or does not parse is said once.
namespace
{

const char* const EndingScene = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"end.nut\"><Class=\"End\">>>\n";
const char* const EndScript = "class End { function OnUpdate(s) { SceneEnd(s); } }\n";

KestrunRun RunWithConfiguration(const std::string* configuration, const std::string& path = "engine.cfg")
{
    KestrunFiles files{{"s.nms", EndingScene}, {"end.nut", EndScript}};
    if (configuration)
        files.emplace_back("engine.cfg", "<NML=1.0>\n" + *configuration + "\n");
    return RunKestrunWithFiles(
        files, {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core", "-C", path});
}

// A number the NML reader read only the start of, text or a Bool where a number belongs, a Real
// where an Integer does: each is the default with its line. An Integer where a Real belongs is read.
TEST(ConfigurationRun, WindowKeysTheirReaderCannotTakeAreTheDefaultWithOneLineEach)
{
    struct Case
    {
        std::string tags;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"<Height=1e30>", {"[*] Height 1e30 taken as 720."}},
        {"<Width=1e3><Height=720x>", {"[*] Width 1e3 taken as 1280.", "[*] Height 720x taken as 720."}},
        {"<Width=\"big\"><Height=True>",
         {"[*] Width \"big\" taken as 1280.", "[*] Height True taken as 720."}},
        {"<Width=1024.0><Height=-7.5e>",
         {"[*] Width 1024.000 taken as 1280.", "[*] Height -7.5e taken as 720."}},
        {"<AspectRatio=0>", {"[*] AspectRatio 0.000 taken as 1.000."}},
        {"<AspectRatio=\"wide\"><Fullscreen=\"yes\">",
         {"[*] AspectRatio \"wide\" taken as 1.000.", "[*] Fullscreen \"yes\" taken as False."}},
        {"<Width=1024><Height=768><AspectRatio=3><Fullscreen=False>", {}},
        {"<Width=><Height><AspectRatio=<X=1.0>>",
         {"[*] Width (no value) taken as 1280.", "[*] Height (no value) taken as 720.",
          "[*] AspectRatio (no value) taken as 1.000."}},
        {"<Fullscreen=2>", {"[*] Fullscreen 2 taken as True."}},
        {"<Fullscreen=1><Width=800><Width=800>", {}},
        {"<Width=800><Height=600><Width=1024><Width=640>",
         {"[*] Width 640 taken as 800 (the key is given 3 times; the first is read)."}},
        {"<width=1024><HEIGHT=\"big\">",
         {"[*] width 1024 taken as 1280 (keys match letter case: this one is 'Width').",
          "[*] HEIGHT \"big\" taken as 720 (keys match letter case: this one is 'Height')."}},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.tags);
        const KestrunRun run = RunWithConfiguration(&testCase.tags);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& line : testCase.lines)
            EXPECT_EQ(CountOccurrences(run.output, line + "\n"), 1u) << line << "\n" << run.output;
        EXPECT_EQ(CountOccurrences(run.output, " taken as "), testCase.lines.size()) << run.output;
    }
}

TEST(ConfigurationRun, AFileThatIsNotThereOrDoesNotParseIsSaidOnceAndTheRunGoesOn)
{
    const std::string broken = "<Width=640><Height=";
    struct Case
    {
        const char* description;
        const std::string* configuration;
        const char* path;
        std::vector<std::string> lines; // the run's only "[!] " lines, each once
    };
    const Case cases[] = {
        {"a file -C names that is not there",
         nullptr,
         "missing.cfg",
         {"[!] Configuration file 'missing.cfg' not found: the defaults are used.\n"}},
        {"a file that does not parse",
         &broken,
         "engine.cfg",
         {"[!] In file 'engine.cfg': Mangled definition, metatag 'Height'.\n",
          "[!] Could not parse file 'engine.cfg' (line 2).\n"}},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        const KestrunRun run = RunWithConfiguration(testCase.configuration, testCase.path);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& line : testCase.lines)
            EXPECT_EQ(CountOccurrences(run.output, line), 1u) << line << run.output;
        EXPECT_EQ(CountOccurrences(run.output, "[!] "), testCase.lines.size()) << run.output;
    }
}

} // namespace
