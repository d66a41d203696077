/*
 * Checks how the engine resolves an input given as an absolute host path, with a folder "work"
 * inside a temporary directory as the working folder. The fixture writes the same game twice, once
 * under work/inside and once under elsewhere/game. Each copy holds a scene, a project, their
 * scripts and a texture. Every script prints whether art/t.tga loads, so a "[S] texture true" line
 * shows that the game's folder served as the data source. The tests cover inputs inside and
 * outside the data source, with and without -f, a refused combination, and option words given in
 * place of an input.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The input named by its host path, as a shell's completion gives it. Each game's folder holds a
// scene and a project whose scripts sit beside them and name a texture by its path in the folder:
// a run that finds both runs with that folder as its data source.
namespace
{
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n";
// Both scripts end their run right after one print in OnSetup, so a run whose paths resolve ends
// without further frames.
const char* const SceneScript =
    "class S { function OnSetup(s) { print(\"texture \" + (EngineLoadTexture(g_engine, \"art/t.tga\") != null));"
    " SceneEnd(s); } }\n";
const char* const ProjectFile = "<NML=1.0>\n<Environment=<Name=\"G\"><ScriptUnit=<Script=\"p.nut\"><Class=\"P\">>>\n";
const char* const ProjectScript =
    "class P { function OnSetup(p) { print(\"texture \" + (EngineLoadTexture(g_engine, \"art/t.tga\") != null));"
    " ProjectEnd(p); } }\n";

// A 1 x 1 texel TGA.
std::string Texel()
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = 1;
    file[14] = 1;
    file[16] = 32;
    return file + std::string("\x10\x20\x30\xFF", 4);
}

class InputPathRun : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trailing slashes let each game name be joined directly with the file names below.
        for (const char* game : {"work/inside/", "elsewhere/game/"})
        {
            directory.WriteFile(std::string(game) + "level.nms", SceneFile);
            directory.WriteFile(std::string(game) + "s.nut", SceneScript);
            directory.WriteFile(std::string(game) + "game.ngp", ProjectFile);
            directory.WriteFile(std::string(game) + "p.nut", ProjectScript);
            directory.WriteFile(std::string(game) + "art/t.tga", Texel());
        }
    }

    // Joins a name under the temporary directory into an absolute host string, as a shell
    // completion would give it.
    std::string Host(const std::string& name) const { return (directory.Path() / name).string(); }

    // Runs from the folder "work" with the input and the options.
    KestrunRun Run(const std::string& input, const std::vector<std::string>& options) const
    {
        // The input always comes first, and the caller's options follow the fixed ones.
        std::vector<std::string> arguments{input, "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        // The working folder is "work", so relative names such as "inside" are resolved from
        // there.
        return RunKestrun(directory.Path() / "work", arguments);
    }

    TemporaryDirectory directory;
};

TEST_F(InputPathRun, AnInputNamedByItsHostPathRuns)
{
    struct Case
    {
        const char* description;
        std::string input;
        std::vector<std::string> options;
        std::string dataSourceLine; // the "[*]" line when its folder becomes the data source
    };
    // The trailing slash is kept because the expected messages quote the folder with it.
    const std::string outside = Host("elsewhere/game/");
    const Case cases[] = {
        {"a scene inside the working folder", Host("work/inside/level.nms"), {"-f", "inside"}, ""},
        {"a project inside the data source", Host("work/inside/game.ngp"), {"-P", "-f", "inside"}, ""},
        {"a scene inside, spelt with dots", Host("work/../work/inside/./level.nms"), {"-f", "inside/"}, ""},
        {"a scene elsewhere", Host("elsewhere/game/level.nms"), {},
         "[*] The input '" + outside + "level.nms' lies outside the data source './': its folder '" + outside +
             "' is taken as the data source."},
        {"a project elsewhere", Host("elsewhere/game/game.ngp"), {"-P"},
         "[*] The input '" + outside + "game.ngp' lies outside the data source './': its folder '" + outside +
             "' is taken as the data source."},
        {"the data source named as a host path", Host("elsewhere/game/level.nms"), {"-f", outside}, ""},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        const KestrunRun run = Run(testCase.input, testCase.options);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        EXPECT_TRUE(HasLine(run.output, "[S] texture true")) << run.output;
        // The notice must appear exactly once when the input's folder becomes the data source, and
        // never otherwise.
        EXPECT_EQ(CountOccurrences(run.output, "[*] The input"), testCase.dataSourceLine.empty() ? 0u : 1u)
            << run.output;
        if (!testCase.dataSourceLine.empty())
            EXPECT_TRUE(HasLine(run.output, testCase.dataSourceLine)) << run.output;
    }
}

TEST_F(InputPathRun, AnInputOutsideTheDataSourceNamedWithMinusFIsRefused)
{
    const std::string input = Host("elsewhere/game/level.nms");
    // -f names the inside folder, yet the input lies under elsewhere. The run is therefore refused
    // with exit code 1 and a single error line that quotes the data source both as given and as
    // resolved.
    const KestrunRun run = Run(input, {"-f", "inside"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[!]"), 1u) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[!] The input '" + input + "' lies outside the data source 'inside' ('" +
                                        Host("work/inside") + "'): name it inside, or give its folder with -f."))
        << run.output;
}

TEST_F(InputPathRun, AnOptionWordAsInputWritesTheUsage)
{
    for (const char* word : {"-h", "--help", "-help"})
    {
        SCOPED_TRACE(word);
        // No other arguments are given, so the option word is the whole command line after the
        // program name.
        const KestrunRun run = RunKestrun(directory.Path() / "work", {word});
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("Usage: Kestrun input(.nms|.ngp)"), std::string::npos) << run.output;
        // The word must not be taken as a file name to open.
        EXPECT_EQ(run.output.find("Could not access"), std::string::npos) << run.output;
    }
    // A file whose name starts like an option is still an input.
    directory.WriteFile("work/-odd.nms", SceneFile);
    directory.WriteFile("work/s.nut", SceneScript);
    directory.WriteFile("work/art/t.tga", Texel());
    // Without -f the data source is the working folder, which now holds the script and the texture
    // that -odd.nms needs.
    const KestrunRun odd = Run("-odd.nms", {});
    EXPECT_EQ(odd.exitCode, 0) << odd.output;
    EXPECT_EQ(odd.output.find("Usage:"), std::string::npos) << odd.output;
}
} // namespace
