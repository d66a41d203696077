#include "e2e/KestrunProcess.h"

#include "core/io/nArchive.h"
#include "core/io/nIOCFile.h"
#include "core/io/nIOSystem.h"
#include "platform/nPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// What the log tells a game maker when something goes wrong: the real reason, once, with the
// file named as the game maker gave it.
namespace
{

const std::string CoreData = KESTRUN_DATA_DIR "/core";

std::vector<std::string> ErrorLines(const std::string& output)
{
    std::vector<std::string> lines;
    for (size_t at = output.find("[!] "); at != std::string::npos; at = output.find("[!] ", at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

// A run that hangs fails its test instead of the suite.
KestrunRun RunKestrunIn(const TemporaryDirectory& directory, const std::vector<std::string>& arguments)
{
    KestrunProcess process(directory.Path(), arguments);
    return process.WaitAtMost(60.0);
}

} // namespace

TEST(MessagesRun, AFileThatDoesNotParseIsReportedOnceWithItsReasonNotAsMissing)
{
    struct Case
    {
        const char* scene;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"A\">>>\n",
         {"[!] In file 's.nms': Mangled definition, metatag 'Items'.", "[!] Could not parse file 's.nms' (line 2)."}},
        {"<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"A\"><UId=5 >>>>>\n",
         {"[!] In file 's.nms': Unexpected trailing expression following value, metatag 'UId'.",
          "[!] Could not parse file 's.nms' (line 2)."}},
        {"<NML=1.0>\n<Scene=<Items=\n  <MObject=<MItem=<Id=\"A\">>>\n  <MObject=<MItem=<Id=\"B\"><UId=x>>>>>\n",
         {"[!] In file 's.nms': Unexpected 'x' in assignation, metatag 'UId'.",
          "[!] Could not parse file 's.nms' (line 4)."}},
        // A '>' too many closes the scene on line 3, which leaves the one meant to close it over.
        {"<NML=1.0>\n<Scene=<Items=\n  <MObject=<MItem=<Id=\"A\">>>>>\n  // the camera\n\n>\n",
         {"[!] In file 's.nms': '>' on line 6 closes no tag; the last top-level tag, 'Scene' (from line 2), "
          "closed on line 3.",
          "[!] Could not parse file 's.nms' (line 6)."}},
        // Two too many on line 3 close the scene there: the next object is read as a top-level tag.
        {"<NML=1.0>\n<Scene=<Items=\n  <MObject=<MItem=<Id=\"A\">>>>>\n  <MObject=<MItem=<Id=\"B\">>>\n>>\n",
         {"[!] In file 's.nms': '>' on line 5 closes no tag; the last top-level tag, 'MObject' (from line 4), "
          "closed on line 4, and the one before it, 'Scene' (from line 2), on line 3.",
          "[!] Could not parse file 's.nms' (line 5)."}},
        // A '>' too many inside a nested tag, and one at the file's end without a line break.
        {"<NML=1.0>\n<Scene=<Items=\n  <MObject=<MItem=<Id=\"A\">>>>\n  <MObject=<MItem=<Id=\"B\">>>\n>>",
         {"[!] In file 's.nms': '>' on line 5 closes no tag; the last top-level tag, 'Scene' (from line 2), "
          "closed on line 5.",
          "[!] Could not parse file 's.nms' (line 5)."}},
    };
    for (const Case& bad : cases)
    {
        SCOPED_TRACE(bad.scene);
        TemporaryDirectory directory;
        directory.WriteFile("s.nms", bad.scene);
        const KestrunRun run =
            RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(ErrorLines(run.output), bad.errors) << run.output;
    }
}

TEST(MessagesRun, AFrameThatCannotBeWrittenIsNamedAsTheCommandLineGaveIt)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("s.nut", "class Main { function OnUpdate(s) { SceneEnd(s); } }\n");
    std::filesystem::create_directories(directory.Path() / "rt" / "out_00000.tga");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData,
                                                    "-R", "rt", "-Rw", "8", "-Rh", "8", "-time_live", "0"});
    EXPECT_TRUE(HasLine(run.output, "[!] Cannot write to 'rt/out_00000.tga': 'rt/out_00000.tga' is a folder."))
        << run.output;
}

// A damaged entry of the data archive is reported once however often it is asked for.
TEST(MessagesRun, ADamagedArchiveEntryIsReportedOnce)
{
    TemporaryDirectory directory;
    directory.WriteFile("data.vxa", "");
    {
        nIOSystem& files = nPlatform::Get().GetIOSystem();
        const nSharedPtr<nIOCFile> root(new nIOCFile(nString(directory.Path().c_str())));
        ASSERT_TRUE(files.Mount(root.Get(), "test@writer/"));
        nArchive archive;
        ASSERT_TRUE(archive.Create("test@writer/data.vxa"));
        const std::string scene = "<NML=1.0>\n<Scene=<Items>>\n" + std::string(400, ' ');
        ASSERT_TRUE(archive.AddEntry(nString("s.nms"), scene.data(), uint32_t(scene.size()), 6));
        ASSERT_TRUE(archive.Close());
        files.Unmount(root.Get());
    }
    std::string bytes;
    {
        std::ifstream in(directory.Path() / "data.vxa", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t stream = bytes.find("\x78\x9c");
    ASSERT_NE(stream, std::string::npos);
    for (size_t at = stream + 2; at < stream + 8 && at < bytes.size(); ++at)
        bytes[at] = char(~bytes[at]);
    std::ofstream(directory.Path() / "data.vxa", std::ios::binary) << bytes;

    const KestrunRun run = RunKestrun(
        directory.Path(), {"s.nms", "-A", "data.vxa", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(CountOccurrences(run.output, "Failed to decompress"), 1u) << run.output;
}

TEST(MessagesRun, HeadingsCarryTheirPrefixAndPassTheHeadingFilter)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("s.nut", "class Main { function OnSetup(s) {\n"
                                 "    ShellExecute(\"true\", \"\");\n"
                                 "    DeviceAny();\n"
                                 "    local v = Matrix3().AsEuler();\n"
                                 "    print(v.x + \" \" + v.y + \" \" + v.z);\n"
                                 "    SceneEnd(s);\n"
                                 "} }\n");
    const KestrunRun run = RunKestrun(
        directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData, "-log_level", "HS"});
    EXPECT_TRUE(HasLine(run.output, "[H] Execute command 'true'")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[H] Starting input device enumeration.")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] 0 0 0")) << run.output;
}

// A scene's set-up builds its bodies and keeps the motion given meanwhile; a body loaded into a
// scene that is already set up has none until a set-up builds it, so what it is given then is lost,
// and the log says so once per call, naming the item and when to give it. An item of mode None never
// gets a body.
TEST(MessagesRun, MotionGivenBeforeTheBodiesAreBuiltIsReportedWithTheEventToUse)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile(
        "more.nms", "<NML=1.0>\n<Scene=<Items="
                    "<MObject=<MItem=<Id=\"Box\"><UId=1><Active><PhysicItem=<Mode=\"Dynamic\"><Shapes=<PhysicShape="
                    "<Type=\"Box\">>>>><Object=<Item>>>"
                    "<MObject=<MItem=<Id=\"Mark\"><UId=2><Active>><Object=<Item>>>>>");
    directory.WriteFile("s.nut", R"(class Main {
  function Give(s, name) {
    local item = SceneFindItem(s, name);
    ItemApplyLinearImpulse(item, Vector(0, 1, 0));
    ItemApplyForce(item, Vector(0, 0, 0), Vector(0, 1, 0));
    ItemSetLinearVelocity(item, Vector(0, 1, 0));
    ItemSetAngularVelocity(item, Vector(0, 1, 0));
  }
  function OnUpdate(s) {
    print("loaded " + SceneFromNML(s, "more.nms"));
    Give(s, "Box");
    Give(s, "Mark");
    SceneEnd(s);
  }
}
)");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[*] Item 'Box' has no physics body yet, so this impulse, force or "
                                           "velocity is lost: give it once the scene's set-up has begun (from its "
                                           "OnPreSetup on), which builds its bodies.\n"),
              4u)
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[*] Item '"), 4u) << run.output;
    EXPECT_EQ(ScriptLines(run.output), std::vector<std::string>{"loaded true"}) << run.output;
}

// NML escapes nothing, so a text whose last backslash would take the closing quote cannot be saved;
// the line says which character is at fault and the file is not written.
TEST(MessagesRun, AStringEndingInABackslashRefusesTheSaveAndSaysWhy)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("s.nut", R"(class Main {
  function OnSetup(s) {
    local file = MetafileNew();
    MetafileAddRootWithValue(file, "Folder", "C:\\data\\");
    print("saved " + MetafileSave(file, "m.nml"));
    SceneEnd(s);
  }
}
)");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ErrorLines(run.output),
              std::vector<std::string>{"[!] String of tag 'Folder' ends in a backslash that would take its "
                                       "closing quote; it cannot be written."})
        << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] saved false")) << run.output;
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "m.nml"));
}

// A template whose scene script is a bare <ScriptUnit> gives its instances no script: said once for
// the template, however many instances it has. A command list that does not compile keeps its own
// line and is placed by a second one: the item and the character where the compiler stopped.
TEST(MessagesRun, ATemplatesBareScriptUnitAndACommandListThatDoesNotCompileArePlaced)
{
    TemporaryDirectory directory;
    directory.WriteFile("crate.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"crate.nut\"><Class=\"Crate\">>"
                                     "<Items=<MObject=<MItem=<Id=\"Box\"><UId=0><Active>><Object=<Item>>>>>");
    directory.WriteFile("crate.nut", "class Crate { function OnSetup(i) { print(\"crate script\"); } }\n");
    directory.WriteFile(
        "s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items="
                 "<Instance=<MItem=<Id=\"CrateA\"><UId=1><Active>><Item><Template=\"crate.nms\">>"
                 "<Instance=<MItem=<Id=\"CrateB\"><UId=2><Active>><Item><Template=\"crate.nms\">>"
                 "<MObject=<MItem=<Id=\"Door\"><UId=3><Active>><Object=<Item>>>>>");
    directory.WriteFile("s.nut", R"(class Main {
  function OnSetup(s) {
    ItemSetCommandList(SceneFindItem(s, "Door"), "toposition 1,0,5,0; toposition -2,0,0,0;");
    ItemSetCommandList(SceneFindItem(s, "Door"), "toposition 1,0,5,0");
  }
  function OnUpdate(s) { SceneEnd(s); }
}
)");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[*] Template 'crate.nms' gives its scene script as a bare <ScriptUnit>: "
                                           "its instances run only the units of a <ScriptedObject=<ScriptUnit=...>> "
                                           "tag, so they run none.\n"),
              1u)
        << run.output;
    EXPECT_EQ(run.output.find("[S] crate script"), std::string::npos) << run.output;
    EXPECT_EQ(ErrorLines(run.output),
              (std::vector<std::string>{"[!] Expected ',' in ACE list declaration.",
                                        "[!] In the command list of item 'Door', at character 31.",
                                        "[!] Mangled ACE command list.",
                                        "[!] In the command list of item 'Door', at character 18 (its end)."}))
        << run.output;
}

// "-R" traces the frames of scene runs; a project run says so at start-up rather than nothing.
TEST(MessagesRun, RaytracingAProjectRunSaysThatItTracesSceneRunsOnly)
{
    TemporaryDirectory directory;
    directory.WriteFile("game.ngp",
                        "<NML=1.0>\n<Environment=<ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>\n");
    directory.WriteFile("main.nut", "class Main { function OnUpdate(p) { ProjectEnd(p); } }\n");
    const KestrunRun run = RunKestrunIn(
        directory, {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", CoreData, "-R", "frames"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOccurrences(run.output,
                               "[*] -R raytraces scene runs only: this project run writes no frames.\n"),
              1u)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(directory.Path() / "frames"));
}

// The reason names what stands in the way as the script named it: the first folder that is missing
// or is a file, the same through "view@cfile/", whose prefix the game maker did not write.
TEST(MessagesRun, APictureSavedWhereNoFileCanGoSaysWhatIsInTheWay)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("afile", "x");
    std::filesystem::create_directories(directory.Path() / "there");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nodir/x.tga", "the folder 'nodir' does not exist"},
        {"a/b/x.tga", "the folder 'a' does not exist"},
        {"there/nodir/x.tga", "the folder 'there/nodir' does not exist"},
        {"afile/x.tga", "'afile' is a file, not a folder"},
        {"afile/b/x.tga", "'afile' is a file, not a folder"},
        {"there", "'there' is a folder"},
        {"view@cfile/a/b/x.tga", "the folder 'a' does not exist"},
        {"view@cfile/afile/x.tga", "'afile' is a file, not a folder"},
    };
    std::string script = "class Main { function OnSetup(s) { local p = PictureNew(); PictureAlloc(p, 2, 2);\n";
    for (const auto& [path, reason] : cases)
        script += "print(PictureSaveTGA(p, \"" + path + "\"));\n";
    script += "print(PictureSaveTGA(p, \"x.tga\")); }\nfunction OnUpdate(s) { SceneEnd(s); } }\n";
    directory.WriteFile("s.nut", script);
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> printed(cases.size(), "false");
    printed.push_back("true");
    EXPECT_EQ(ScriptLines(run.output), printed) << run.output;
    std::vector<std::string> reasons;
    for (const std::string& line : ErrorLines(run.output))
        if (line.rfind("[!] Cannot write to '", 0) == 0)
            reasons.push_back(line);
    ASSERT_EQ(reasons.size(), cases.size()) << run.output;
    for (size_t index = 0; index < cases.size(); ++index)
    {
        const std::string& path = cases[index].first;
        const std::string shown = path.rfind("view@cfile/", 0) == 0 ? path.substr(11) : path;
        EXPECT_EQ(reasons[index], "[!] Cannot write to '" + shown + "': " + cases[index].second + ".") << path;
    }
    EXPECT_TRUE(HasLine(run.output, "[!] The write of 'nodir/x.tga' was tried at './nodir/x.tga'.")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[!] The write of 'there' was tried at './there'.")) << run.output;
}

// A loading screen asks every frame whether its threads are done: the platform line comes once.
TEST(MessagesRun, ALoadingScreenThatPollsItsThreadsHearsThePlatformLineOnce)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("s.nut", "class Main { n = 0; function OnUpdate(s) {\n"
                                 "if (!LoadThreadIsDone(g_engine)) print(\"waiting\");\n"
                                 "if (++n == 5) SceneEnd(s); } }\n");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(
        CountOccurrences(run.output, "[*] threaded binding is only available on the Windows platform.\n"), 1u)
        << run.output;
    EXPECT_TRUE(ScriptLines(run.output).empty()) << run.output;
}

// A picture or texture whose file is missing is named with what it was to be loaded as, once a
// run however often it is asked for; a file that is there but cannot be read keeps its reader's
// line alone.
TEST(MessagesRun, APictureOrTextureWhoseFileIsMissingIsNamed)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>");
    directory.WriteFile("bad.tga", "not a picture");
    directory.WriteFile("s.nut", "class Main { function OnSetup(s) {\n"
                                 "print(ObjectIsValid(EngineLoadPicture(g_engine, \"nopic.tga\")));\n"
                                 "print(ObjectIsValid(EngineLoadTexture(g_engine, \"tex/notex.png\")));\n"
                                 "print(ObjectIsValid(EngineLoadPicture(g_engine, \"bad.tga\")));\n"
                                 "for (local i = 0; i < 3; ++i) {\n"
                                 "EngineLoadPicture(g_engine, \"nopic.tga\");\n"
                                 "EngineLoadTexture(g_engine, \"tex/notex.png\"); }\n"
                                 "SceneEnd(s); } }\n");
    const KestrunRun run = RunKestrunIn(directory, {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 3) << run.output; // the missing texture ends the run
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"false", "false", "false"})) << run.output;
    EXPECT_EQ(ErrorLines(run.output),
              (std::vector<std::string>{"[!] Failed to locate 'nopic.tga', could not load picture.",
                                        "[!] Failed to locate 'tex/notex.png', could not load texture.",
                                        "[!] Picture file 'bad.tga' could not be read.",
                                        "[!] Exiting due to missing resources.",
                                        "[!] Missing resources: texture 'tex/notex.png'."}))
        << run.output;
}
