#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

// What a script reaches on the host. By default it has the user's rights: commands run, and the io
// and system libraries and FileRename take any host path; a link in the data folder leads wherever
// it points. With -sandbox each of those calls that would reach outside the mounted folders, or run
// a command, is refused with one line and fails as the call fails otherwise, while what a game
// needs inside its folders goes on working.
namespace
{
namespace fs = std::filesystem;
const std::string CoreData = KESTRUN_DATA_DIR "/core";

struct Call
{
    const char* name;
    std::string body;        // a Squirrel function body that returns the call's answer
    std::string withSandbox; // what the script prints after the name
    std::string withoutSandbox;
    std::string refusal; // the line -sandbox says, empty for a call it lets through
};

std::string ScriptOf(const std::vector<Call>& calls)
{
    std::string script =
        "function Try(name, call) {\n"
        "  try { print(name + \" \" + call()); } catch (e) { print(name + \" error \" + e); }\n"
        "}\n"
        "class S {\n"
        "  function OnSetup(s) {\n";
    for (const Call& call : calls)
        script += std::string("    Try(\"") + call.name + "\", function() { " + call.body + " });\n";
    return script + "  }\n  function OnUpdate(s) { SceneEnd(s); }\n}\n";
}

// Each call printed its answer, and in the sandbox each refused call said its line once.
void ExpectAnswers(const KestrunRun& run, const std::vector<Call>& calls, bool sandboxed)
{
    const std::vector<std::string> printed = ScriptLines(run.output);
    ASSERT_EQ(printed.size(), calls.size()) << run.output;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        SCOPED_TRACE(calls[i].name);
        EXPECT_EQ(printed[i], std::string(calls[i].name) + " " +
                                  (sandboxed ? calls[i].withSandbox : calls[i].withoutSandbox));
        if (sandboxed && !calls[i].refusal.empty())
        {
            EXPECT_EQ(CountOccurrences(run.output, calls[i].refusal + "\n"), 1u) << run.output;
        }
    }
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The run works in work/, with work/data as its data source; outside/ lies beside work/, and the
// data folder holds a link to it ("saves") and a link to a file in it ("note.nml"), as a game
// unpacked from anywhere may.
class SandboxRun : public testing::Test
{
protected:
    void SetUp() override
    {
        directory.WriteFile("outside/secret.nut", "return 42;");
        directory.WriteFile("outside/removable.txt", "x");
        directory.WriteFile("outside/note.nml", "<NML=1.0>\n<Note=1>\n");
        directory.WriteFile("work/data/s.nms",
                            "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>");
        directory.WriteFile("work/data/victim.txt", "v");
        directory.WriteFile("work/data/renamed.txt", "r");
        fs::create_directories(directory.Path() / "mounted");
        directory.WriteFile("work/data/lib.nut", "return 7;");
        fs::create_directories(Work() / "data/sub");
        fs::create_directory_symlink(Outside(), Work() / "data/saves");
        fs::create_symlink(Outside() / "note.nml", Work() / "data/note.nml");
        fs::create_directory_symlink("sub", Work() / "data/inner");
    }

    KestrunRun Run(const std::vector<Call>& calls, std::vector<std::string> options,
                   const std::string& core = CoreData)
    {
        directory.WriteFile("work/data/s.nut", ScriptOf(calls));
        std::vector<std::string> arguments = {"s.nms", "-r", "none", "-m",  "none",       "-CC",
                                              core,    "-f", "data", "-MC", "../mounted", "@m/"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunKestrun(Work(), arguments);
    }

    fs::path Work() const { return directory.Path() / "work"; }
    fs::path Outside() const { return directory.Path() / "outside"; }

    TemporaryDirectory directory;
};

TEST_F(SandboxRun, CallsThatReachOutsideTheMountedFoldersAreRefusedOnlyInTheSandbox)
{
    const std::string out = Outside().string();
    // The program's folder, mounted as "@config/", is read but not written: every later run starts
    // the program it holds.
    const std::string probe = (fs::path(KESTRUN_BINARY).parent_path() / "sandbox-probe.txt").string();
    const std::string outsideRefused = "'): it lies outside the mounted folders.";
    const std::vector<Call> calls = {
        {"ShellExecute", "return ShellExecute(\"touch\", \"" + out + "/shell\");", "-1", "0",
         "[!] -sandbox refuses ShellExecute('touch " + out + "/shell'): scripts run no commands."},
        {"system", "return system(\"touch " + out + "/system\");", "-1", "0",
         "[!] -sandbox refuses system('touch " + out + "/system'): scripts run no commands."},
        {"file",
         "local f = file(\"" + out + "/file.txt\", \"w\"); f.writen(65, 'b'); f.close(); return true;",
         "error cannot open file", "true",
         "[!] -sandbox refuses file('" + out + "/file.txt" + outsideRefused},
        {"dofile", "return dofile(\"" + out + "/secret.nut\");", "error cannot open file", "42",
         "[!] -sandbox refuses dofile('" + out + "/secret.nut" + outsideRefused},
        {"loadfile", "return loadfile(\"data/../../outside/secret.nut\")();", "error cannot open file", "42",
         "[!] -sandbox refuses loadfile('data/../../outside/secret.nut" + outsideRefused},
        {"FileRename", "return FileRename(\"data/victim.txt\", \"" + out + "/victim.txt\");", "false", "true",
         "[!] -sandbox refuses FileRename('" + out + "/victim.txt" + outsideRefused},
        {"remove", "return remove(\"" + out + "/removable.txt\");", "error remove() failed", "null",
         "[!] -sandbox refuses remove('" + out + "/removable.txt" + outsideRefused},
        {"rename", "return rename(\"data/renamed.txt\", \"" + out + "/renamed.txt\");",
         "error rename() failed", "null",
         "[!] -sandbox refuses rename('" + out + "/renamed.txt" + outsideRefused},
        {"save through a link", "return MetafileSave(MetafileNew(), \"saves/linked.nml\");", "false", "true",
         "[!] -sandbox refuses 'saves/linked.nml': a link leads it out of the mounted directory 'data'."},
        {"file through a link", "local f = file(\"data/saves/linked.txt\", \"w\"); f.close(); return true;",
         "error cannot open file", "true",
         "[!] -sandbox refuses file('data/saves/linked.txt'): a link leads it out of the mounted folders."},
        {"load through a link", "return MetafileLoad(MetafileNew(), \"note.nml\");", "false", "true",
         "[!] -sandbox refuses 'note.nml': a link leads it out of the mounted directory 'data'."},
        {"program's folder", "local f = file(\"" + probe + "\", \"w\"); f.close(); return true;",
         "error cannot open file", "true",
         "[!] -sandbox refuses file('" + probe + "'): scripts may not write the program's folder."},
        // What a game needs inside its folders, and a link that stays inside.
        {"file inside",
         "local f = file(\"data/save.txt\", \"w\"); f.writen(66, 'b'); f.close(); return true;", "true",
         "true", ""},
        {"FileRename inside", "return FileRename(\"data/save.txt\", \"data/save2.txt\");", "true", "true",
         ""},
        {"dofile inside", "return dofile(\"data/lib.nut\");", "7", "7", ""},
        {"save inside", "return MetafileSave(MetafileNew(), \"view@cfile/v.nml\");", "true", "true", ""},
        {"save through a link inside", "return MetafileSave(MetafileNew(), \"inner/x.nml\");", "true", "true",
         ""},
        {"core folder", "return file(\"" + CoreData + "/scriptlib/nad.nut\", \"r\").len() > 0;", "true",
         "true", ""},
        {"folder of -MC", "local f = file(\"../mounted/m.txt\", \"w\"); f.close(); return true;", "true",
         "true", ""},
    };
    const std::set<std::string> before = Listing(Outside());
    const KestrunRun sandboxed = Run(calls, {"-sandbox"});
    EXPECT_FALSE(fs::remove(probe));
    ASSERT_EQ(sandboxed.exitCode, 0) << sandboxed.output;
    EXPECT_TRUE(
        HasLine(sandboxed.output,
                "[H] Sandbox: scripts run no commands and reach files only inside the mounted folders."))
        << sandboxed.output;
    EXPECT_EQ(Listing(Outside()), before) << "nothing outside changed";
    EXPECT_EQ(ReadAll(Work() / "data/victim.txt"), "v");
    EXPECT_EQ(ReadAll(Work() / "data/renamed.txt"), "r");
    EXPECT_EQ(ReadAll(Work() / "data/save2.txt"), "B");
    EXPECT_TRUE(fs::exists(Work() / "v.nml"));
    EXPECT_TRUE(fs::exists(Work() / "data/sub/x.nml"));
    ExpectAnswers(sandboxed, calls, true);
    EXPECT_EQ(sandboxed.output.find("Execute command"), std::string::npos) << sandboxed.output;

    fs::remove(Work() / "data/save2.txt");
    const KestrunRun free = Run(calls, {});
    EXPECT_TRUE(fs::remove(probe));
    ASSERT_EQ(free.exitCode, 0) << free.output;
    EXPECT_EQ(free.output.find("-sandbox"), std::string::npos) << free.output;
    ExpectAnswers(free, calls, false);
    EXPECT_EQ(Listing(Outside()),
              (std::set<std::string>{"secret.nut", "note.nml", "shell", "system", "file.txt", "victim.txt",
                                     "renamed.txt", "linked.nml", "linked.txt"}));
}

// The configuration the next run reads, the -R folder the run writes its frames to, and the core
// data every later run executes are the host's: in the sandbox scripts read them but do not write
// them, and the frames are written.
TEST_F(SandboxRun, TheHostsOwnFilesAreClosedToScriptWrites)
{
    const std::string configuration = "<NML=1.0>\n<Width=64>\n";
    directory.WriteFile("work/cfg/engine.cfg", configuration);
    const fs::path core = directory.Path() / "core";
    fs::copy(CoreData, core, fs::copy_options::recursive);
    const std::vector<Call> calls = {
        {"save configuration", "return MetafileSave(MetafileNew(), \"view@cfile/cfg/engine.cfg\");", "false",
         "true",
         "[!] -sandbox refuses a write of 'cfg/engine.cfg': scripts may not write the configuration file."},
        {"file configuration", "local f = file(\"cfg/engine.cfg\", \"r+\"); f.close(); return true;",
         "error cannot open file", "true",
         "[!] -sandbox refuses file('cfg/engine.cfg'): scripts may not write the configuration file."},
        {"read configuration", "return file(\"cfg/engine.cfg\", \"r\").len();",
         std::to_string(configuration.size()), std::to_string(configuration.size()), ""},
        {"rename configuration", "return FileRename(\"cfg/engine.cfg\", \"cfg/other.cfg\");", "false", "true",
         "[!] -sandbox refuses FileRename('cfg/engine.cfg'): scripts may not write the configuration file."},
        {"frame",
         "local p = PictureNew(); PictureAlloc(p, 4, 4); return PictureSaveTGA(p, "
         "\"view@cfile/frames/mine.tga\");",
         "false", "true",
         "[!] -sandbox refuses a write of 'frames/mine.tga': scripts may not write the -R output folder."},
        {"core", "return MetafileSave(MetafileNew(), \"@core/scriptlib/nad.nut\");", "false", "true",
         "[!] -sandbox refuses a write of 'scriptlib/nad.nut': scripts may not write the core data folder."},
    };
    const KestrunRun run = Run(
        calls, {"-sandbox", "-C", "cfg/engine.cfg", "-R", "frames", "-Rw", "4", "-Rh", "4"}, core.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadAll(core / "scriptlib/nad.nut"), ReadAll(CoreData + "/scriptlib/nad.nut"));
    ExpectAnswers(run, calls, true);
    EXPECT_EQ(ReadAll(Work() / "cfg/engine.cfg"), configuration);
    EXPECT_FALSE(fs::exists(Work() / "frames/mine.tga"));
    EXPECT_TRUE(fs::exists(Work() / "frames/out_00000.tga")) << "the run's own frames" << run.output;
}
} // namespace
