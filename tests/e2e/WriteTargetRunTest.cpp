#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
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
} // namespace
