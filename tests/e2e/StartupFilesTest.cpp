/*
 * Runs the Kestrun binary in a fresh temporary directory to check where it looks for its bootstrap
 * file, its configuration file and a data archive at startup. Each case writes its files, either
 * plain or packed into an archive made by the engine's own archive writer. It then runs the binary
 * with its arguments and checks the exit code, and whether a given text is or is not in the
 * output. Most inputs the runs name are absent, so the exit code alone shows whether the command
 * line was taken.
 */
#include "e2e/KestrunProcess.h"

#include "core/base/nSharedPtr.h"
#include "core/io/nArchive.h"
#include "core/io/nIOCFile.h"
#include "platform/nPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

// The inputs these runs name do not exist: a run that got past its command line ends with its
// failure.
constexpr int CommandLineAccepted = 2;
// A refused command line prints the usage text. The cases tell it apart from a run that failed
// later by exit code alone.
constexpr int CommandLineRefused = 1;

using Files = std::vector<std::pair<std::string, std::string>>;

// Writes an archive holding the entries into the directory.
void WriteArchive(const TemporaryDirectory& directory, const std::string& name, const Files& entries)
{
    // The empty file is written first so that the path, with any subdirectory such as native/,
    // exists before the archive writer opens it through the mount.
    directory.WriteFile(name, "");
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    const nSharedPtr<nIOCFile> root(new nIOCFile(nString(directory.Path().c_str())));
    // Mounting the directory under test@writer/ lets the archive be created through the engine's
    // IO system. A failed ASSERT here returns only from this helper, so the calling test goes on.
    ASSERT_TRUE(files.Mount(root.Get(), "test@writer/"));
    nArchive archive;
    EXPECT_TRUE(archive.Create(("test@writer/" + name).c_str()));
    for (const auto& [name, content] : entries)
        EXPECT_TRUE(archive.AddEntry(nString(name.c_str()), content.data(),
                                     static_cast<uint32_t>(content.size()), 6));
    EXPECT_TRUE(archive.Close());
    // The mount was given root's raw pointer, so it is removed here, before root is released at
    // the end of the helper.
    files.Unmount(root.Get());
}

struct StartupCase
{
    const char* description;
    Files files;
    Files archiveEntries; // "native/000.vxa" when not empty
    std::vector<std::string> arguments;
    int exitCode;
    const char* mentioned;    // a text the output holds; null: none
    const char* notMentioned; // a text the output lacks; null: none
};

// It names the project x.ngp, which no case writes. A run that reads this bootstrap therefore gets
// past its command line and then fails.
const char* const ProjectBootstrap = "<NML=1.0>\n<ViewMode=\"Project\">\n<Input=\"x.ngp\">\n";
// It is cut off inside a tag, so reading it fails with an error that names the file.
const char* const BrokenConfiguration = "<NML=1.0>\n<Width=";
const std::vector<std::string> SceneRun = {"s.nms", "-r", "none", "-m", "none"};

// The scene run goes first, so {"-C", "bad.cfg"} gives s.nms -r none -m none -C bad.cfg. Only the
// aspect-ratio cases write s.nms.
std::vector<std::string> SceneRunWith(std::vector<std::string> options)
{
    options.insert(options.begin(), SceneRun.begin(), SceneRun.end());
    return options;
}

} // namespace

TEST(StartupFiles, BootstrapAndConfigurationFilesAreFoundWhereTheUserPutThem)
{
    // With no arguments, a bootstrap file or archive supplies them, so no usage text appears. An
    // archive holding only other.txt leaves the command line empty, and the run is refused with
    // the usage text.
    const StartupCase cases[] = {
        {"bootstrap file of the working directory",
         {{"bootstrap.txt", ProjectBootstrap}},
         {},
         {},
         CommandLineAccepted,
         nullptr,
         "Usage:"},
        {"bootstrap archive",
         {},
         {{"bootstrap.txt", ProjectBootstrap}},
         {},
         CommandLineAccepted,
         nullptr,
         "Usage:"},
        {"bootstrap archive without a bootstrap file",
         {},
         {{"other.txt", ProjectBootstrap}},
         {},
         CommandLineRefused,
         "Usage: Kestrun",
         nullptr},
        {"missing configuration",
         {},
         {},
         SceneRunWith({"-C", "missing.cfg"}),
         CommandLineAccepted,
         "[!] Configuration file 'missing.cfg' not found: the defaults are used.\n",
         nullptr},
        {"configuration of the working directory",
         {{"bad.cfg", BrokenConfiguration}},
         {},
         SceneRunWith({"-C", "bad.cfg"}),
         CommandLineAccepted,
         "In file 'bad.cfg'",
         nullptr},
        {"configuration through a mounted directory",
         {{"sub/bad.cfg", BrokenConfiguration}},
         {},
         SceneRunWith({"-MC", "sub", "mnt/", "-C", "mnt/bad.cfg"}),
         CommandLineAccepted,
         "'mnt/bad.cfg'",
         nullptr},
        {"a sound configuration",
         {{"good.cfg", "<NML=1.0>\n<Fullscreen=False><Width=640><Height=480>"}},
         {},
         SceneRunWith({"-C", "good.cfg"}),
         CommandLineAccepted,
         nullptr,
         "good.cfg"},
        {"a configured aspect ratio reaches the renderer",
         {{"wide.cfg", "<NML=1.0>\n<AspectRatio=1.25>"},
          {"s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n"},
          {"s.nut",
           "class S { function OnSetup(s) { print(\"ratio \" + RendererGetGlobalAspectRatio(g_render));"
           " SceneEnd(s); } }\n"}},
         {},
         SceneRunWith({"-C", "wide.cfg"}),
         0,
         "[S] ratio 1.25\n",
         nullptr},
        {"an aspect ratio that is no size is taken as the default",
         {{"flat.cfg", "<NML=1.0>\n<AspectRatio=0.0>"},
          {"s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n"},
          {"s.nut", "class S { function OnSetup(s) { SceneEnd(s); } }\n"}},
         {},
         SceneRunWith({"-C", "flat.cfg"}),
         0,
         "[*] AspectRatio 0.000 taken as 1.000.\n",
         nullptr},
    };
    for (const StartupCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        // Each case starts from its own empty directory, so the files of one case never reach
        // another.
        TemporaryDirectory directory;
        for (const auto& [name, content] : testCase.files)
            directory.WriteFile(name, content);
        if (!testCase.archiveEntries.empty())
            WriteArchive(directory, "native/000.vxa", testCase.archiveEntries);

        const KestrunRun run = RunKestrun(directory.Path(), testCase.arguments);
        EXPECT_EQ(run.exitCode, testCase.exitCode) << run.output;
        if (testCase.mentioned)
        {
            EXPECT_NE(run.output.find(testCase.mentioned), std::string::npos) << run.output;
        }
        if (testCase.notMentioned)
        {
            EXPECT_EQ(run.output.find(testCase.notMentioned), std::string::npos) << run.output;
        }
    }
}

TEST(StartupFiles, AnArchiveNamedWithoutMountPrefixIsTheDataSource)
{
    TemporaryDirectory directory;
    // The archive sits at the directory's top and is named by -A as plain data.vxa. A printed
    // "packed" line and exit code 0 show that game.ngp and main.nut were read from it.
    WriteArchive(directory, "data.vxa",
                 {{"game.ngp", "<NML=1.0>\n<Environment=<ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>"},
                  {"main.nut", "class Main { function OnSetup(p) { print(\"packed\"); ProjectEnd(p); } }"}});
    const KestrunRun run =
        RunKestrun(directory.Path(), {"game.ngp", "-P", "-A", "data.vxa", "-r", "none", "-m", "none"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[S] packed\n"), std::string::npos) << run.output;
}

TEST(StartupFiles, AnArchiveThatCannotBeOpenedIsNamed)
{
    TemporaryDirectory directory;
    directory.WriteFile("broken.vxa", "not an archive");
    // A missing file and a file that is not an archive both fail to open. Both are named in the
    // same error line, with exit code 2.
    for (const char* archive : {"missing.vxa", "broken.vxa"})
    {
        SCOPED_TRACE(archive);
        const KestrunRun run =
            RunKestrun(directory.Path(), {"game.ngp", "-P", "-A", archive, "-r", "none", "-m", "none"});
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(std::string("[!] Could not open the archive '") + archive + "'.\n"),
                  std::string::npos)
            << run.output;
    }
}
