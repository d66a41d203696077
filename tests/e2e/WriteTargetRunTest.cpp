#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Where a script's writes land: a path without a mount prefix, an absolute one too, is taken
// inside the data source's folder; "view@cfile/" writes to the working folder, where MetafileLoad
// reads the file back but the resource loaders do not find it. A failed write says where it was
// tried, after the writer's own line.
namespace
{
namespace fs = std::filesystem;
const std::string CoreData = KESTRUN_DATA_DIR "/core";

// The script writes a picture and a document to the path it is given, then through "view@cfile/".
std::string Writer(const std::string& path)
{
    return "class S {\n"
           "  function OnSetup(s) {\n"
           "    local p = PictureNew(); PictureAlloc(p, 4, 4);\n"
           "    local m = MetafileNew();\n"
           "    print(\"picture \" + PictureSaveTGA(p, \"" + path + ".tga\"));\n" +
           "    print(\"document \" + MetafileSave(m, \"" + path + ".nml\"));\n" +
           "    print(\"view \" + PictureSaveTGA(p, \"view@cfile/v.tga\") + \" \" + MetafileSave(m, \"view@cfile/v.nml\"));\n"
           "    local back = MetafileNew();\n"
           "    print(\"read back \" + MetafileLoad(back, \"view@cfile/v.nml\") + \" \" +\n"
           "          ObjectIsValid(EngineLoadPicture(g_engine, \"view@cfile/v.tga\")) + \" \" +\n"
           "          ObjectIsValid(EngineLoadTexture(g_engine, \"view@cfile/v.tga\")));\n"
           "  }\n"
           "  function OnUpdate(s) { SceneEnd(s); }\n"
           "}\n";
}

const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>";

class WriteTargetRun : public testing::Test
{
protected:
    KestrunRun Run(const std::string& path, const std::vector<std::string>& source)
    {
        directory.WriteFile("data/s.nms", SceneFile);
        directory.WriteFile("data/s.nut", Writer(path));
        std::vector<std::string> arguments = {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData,
                                              "-ignore_missing"};
        arguments.insert(arguments.end(), source.begin(), source.end());
        return RunKestrun(directory.Path(), arguments);
    }

    TemporaryDirectory directory;
};

TEST_F(WriteTargetRun, AnAbsolutePathIsTakenInsideTheDataFolder)
{
    const fs::path outside = directory.Path() / "outside";
    fs::create_directories(outside);
    const std::string absolute = (outside / "grab").string();
    // The host path as the data folder was given ("-f data", from the working folder).
    const std::string tried = "data" + absolute;
    const std::string inside = (directory.Path() / "data").string() + absolute;
    // The first folder of the path that the data folder lacks.
    const std::string top = "/" + std::next(fs::path(absolute).begin())->string();

    const KestrunRun refused = Run(absolute, {"-f", "data"});
    ASSERT_EQ(refused.exitCode, 0) << refused.output;
    EXPECT_NE(refused.output.find("[!] Cannot write to '" + absolute + ".tga': the folder '" + top +
                                  "' does not exist.\n[!] The write of '" + absolute + ".tga' was tried at '" +
                                  tried + ".tga'.\n"),
              std::string::npos)
        << refused.output;
    EXPECT_NE(refused.output.find("[!] Failed to open nml output '" + absolute + ".nml': the folder '" + top +
                                  "' does not exist.\n[!] The write of '" + absolute + ".nml' was tried at '" +
                                  tried + ".nml'.\n"),
              std::string::npos)
        << refused.output;
    EXPECT_FALSE(fs::exists(outside / "grab.tga"));

    fs::create_directories(fs::path(inside).parent_path());
    const KestrunRun written = Run(absolute, {"-f", "data"});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    EXPECT_EQ(ScriptLines(written.output), (std::vector<std::string>{"picture true", "document true",
                                                                      "view true true", "read back true false false"}))
        << written.output;
    EXPECT_TRUE(fs::exists(inside + ".tga"));
    EXPECT_TRUE(fs::exists(inside + ".nml"));
    EXPECT_FALSE(fs::exists(outside / "grab.tga")) << "the absolute path itself is never written";
    EXPECT_TRUE(fs::exists(directory.Path() / "v.tga")) << "view@cfile/ is the working folder";
}

TEST_F(WriteTargetRun, AWriteIntoAnArchiveDataSourceIsRefusedWithoutAHostFolder)
{
    directory.WriteFile("data/s.nms", SceneFile);
    directory.WriteFile("data/s.nut", Writer("grab"));
    const KestrunRun packed = RunProgram(KESTRUN_ARCHIVE_TOOL, directory.Path(), {"pack", "data", "game.vxa"});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const KestrunRun run = Run("grab", {"-A", "game.vxa"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[!] Cannot write to 'grab.tga'.\n[!] No host folder takes a write of 'grab.tga' "
                              "(an archive is read-only).\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ScriptLines(run.output)[0], "picture false");
}
// A script's path never climbs out of where its writes are rooted, through "view@cfile/" or the data
// folder, written or read: each is refused with its own line and answers false, and nothing lands
// outside. A path whose ".." stays inside is written as before, and the host's own paths named on
// the command line (the -R folder beside the working folder) still lead out of it.
TEST_F(WriteTargetRun, APathThatClimbsOutOfItsRootIsRefused)
{
    const fs::path outside = directory.Path().parent_path() / (directory.Path().filename().string() + "-outside");
    fs::create_directories(outside);
    const std::string away = "../" + outside.filename().string();
    const std::vector<std::string> escapes = {"view@cfile/" + away + "/a", "view@cfile/sub/../" + away + "/b",
                                              "view@cfile/.\\\\..\\\\" + outside.filename().string() + "/c",
                                              "view@cfile/" + outside.string() + "/d", "data-free/../../" + away + "/e"};
    std::string script = "class S {\n  function OnSetup(s) {\n    local p = PictureNew(); PictureAlloc(p, 4, 4);\n";
    for (const std::string& path : escapes)
        script += "    print(PictureSaveTGA(p, \"" + path + ".tga\") + \" \" + MetafileSave(MetafileNew(), \"" + path +
                  ".nml\") + \" \" + MetafileLoad(MetafileNew(), \"" + path + ".nml\"));\n";
    script += "    print(PictureSaveTGA(p, \"view@cfile/sub/../inside.tga\") + \" \" + PictureSaveTGA(p, \"sub/../inside.tga\"));\n"
              "  }\n  function OnUpdate(s) { SceneEnd(s); }\n}\n";
    fs::create_directories(directory.Path() / "sub");
    fs::create_directories(directory.Path() / "data/sub");
    directory.WriteFile("data/s.nms", SceneFile);
    directory.WriteFile("data/s.nut", script);
    std::ofstream(outside / "b.nml") << "<NML=1.0>\n<Secret=1>\n";
    const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData,
                                                         "-ignore_missing", "-f", "data", "-R", away + "/frames",
                                                         "-Rw", "4", "-Rh", "4", "-time_live", "30"});
    const bool framed = fs::exists(outside / "frames/out_00000.tga");
    fs::remove_all(outside / "frames");
    const std::vector<fs::path> landed{fs::directory_iterator(outside), fs::directory_iterator()};
    fs::remove_all(outside);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"false false false", "false false false",
                                                                  "false false false", "false false false",
                                                                  "false false false", "true true"}))
        << run.output;
    for (const char* line : {"[!] '../", "[!] 'sub/../", "[!] '.\\..\\", "[!] '/"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("[!] '" + away + "/a.nml' leads out of the working directory; refused.\n[!] Failed to "
                              "open 'view@cfile/" + away + "/a.nml'.\n[!] Could not access file '" + away + "/a.nml'.\n"),
              std::string::npos)
        << run.output;
    // A write refused so is said in that one line: no folder it would need, no outside place it was
    // "tried at". The document's load that follows says its own refusal.
    const std::string refusedE = "[!] 'data-free/../../" + away + "/e";
    const std::string outOfData = "' leads out of the mounted directory 'data'; refused.\n";
    const std::string threeRefusals =
        refusedE + ".tga" + outOfData + refusedE + ".nml" + outOfData + refusedE + ".nml" + outOfData;
    EXPECT_NE(run.output.find(threeRefusals), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("was tried at"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[!] Cannot write to"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[!] Failed to open nml output"), std::string::npos) << run.output;
    ASSERT_EQ(landed.size(), 1u) << "only the file the test put there";
    EXPECT_EQ(landed[0].filename(), "b.nml");
    EXPECT_TRUE(fs::exists(directory.Path() / "inside.tga"));
    EXPECT_TRUE(fs::exists(directory.Path() / "data/inside.tga"));
    EXPECT_TRUE(framed) << "the -R folder named on the command line";
}
} // namespace

namespace
{
// The command line may name any host path: the mixer's file above the data folder is written there
// without a word of refusal, though the mount table does not take that path.
TEST(WriteTargetCommandLine, TheMixerFileAboveTheDataFolderIsWrittenWithoutARefusal)
{
    TemporaryDirectory directory;
    directory.WriteFile("work/data/s.nms", SceneFile);
    directory.WriteFile("work/data/s.nut", "class S { function OnUpdate(s) { SceneEnd(s); } }\n");
    const std::vector<std::string> arguments = {"s.nms", "-r", "none", "-m", "file", "-Mf", "../mix.wav",
                                                "-f", "data", "-CC", CoreData};
    const KestrunRun run = RunKestrun(directory.Path() / "work", arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(directory.Path() / "mix.wav"));
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
}
} // namespace
