#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A game shipped as the README says: its files, the core data and a bootstrap file packed by the
// archive tool into "native/000.vxa", beside copies of Kestrun and the launcher, started with no
// arguments from that folder.

namespace
{

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

KestrunRun RunArchiveTool(const fs::path& directory, const std::vector<std::string>& arguments)
{
    return RunProgram(KESTRUN_ARCHIVE_TOOL, directory, arguments);
}

// The tool's listing ("size stored method name" lines) as name and size.
std::map<std::string, uintmax_t> Listed(const std::string& output)
{
    std::map<std::string, uintmax_t> entries;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        uintmax_t size = 0, stored = 0;
        std::string method;
        if (!(fields >> size >> stored >> method) || (method != "zlib" && method != "raw"))
            continue;
        std::string name;
        std::getline(fields >> std::ws, name);
        entries[name] = size;
    }
    return entries;
}

// A folder's files that are not empty, by their path in it with forward slashes, and their sizes.
std::map<std::string, uintmax_t> FilesOf(const fs::path& folder)
{
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.file_size() > 0)
            files[entry.path().lexically_relative(folder).generic_string()] = entry.file_size();
    return files;
}

std::vector<std::string> LinesWith(const std::string& output, const std::string& part)
{
    std::vector<std::string> found;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(part) != std::string::npos)
            found.push_back(line);
    return found;
}

TEST(ArchiveTool, PacksAFolderAsItsFilesAndListsThemAsTheFolderHoldsThem)
{
    TemporaryDirectory directory;
    const fs::path game = directory.Path() / "game";
    std::string everyByte;
    for (int value = 0; value < 256; ++value)
        everyByte += char(value);
    WriteAll(game / "scene.nms", "<NML=1.0>\n<Scene=<Items>>\n");
    WriteAll(game / "Models" / "Crate.nml", std::string(20000, 'c'));
    WriteAll(game / "Effects" / "Fumée.npm", "smoke");
    WriteAll(game / "a" / "b" / "bytes.bin", everyByte);
    WriteAll(game / "empty.txt", "");

    const KestrunRun packed = RunArchiveTool(directory.Path(), {"pack", "game", "out/game.vxa"});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    EXPECT_TRUE(HasLine(packed.output, "[*] 'empty.txt' is left out: an archive holds no empty file."))
        << packed.output;
    EXPECT_EQ(packed.output.find("[!]"), std::string::npos) << packed.output;
    const KestrunRun listed = RunArchiveTool(directory.Path(), {"list", "out/game.vxa"});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_EQ(Listed(listed.output), FilesOf(game)) << listed.output;
    EXPECT_EQ(LinesWith(listed.output, " raw ").size(), 0u) << "every entry is compressed\n" << listed.output;

    // Packed again, the same folder gives the same bytes; an archive written inside the folder it
    // packs is not packed into itself.
    ASSERT_EQ(RunArchiveTool(directory.Path(), {"pack", "game", "again.vxa"}).exitCode, 0);
    EXPECT_EQ(ReadAll(directory.Path() / "again.vxa"), ReadAll(directory.Path() / "out" / "game.vxa"));
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(RunArchiveTool(directory.Path(), {"pack", "game", "game/native/000.vxa"}).exitCode, 0);
    const KestrunRun inside = RunArchiveTool(directory.Path(), {"list", "game/native/000.vxa"});
    EXPECT_EQ(Listed(inside.output).count("native/000.vxa"), 0u) << inside.output;
    EXPECT_EQ(Listed(inside.output).size(), 4u) << inside.output;

    struct Refusal
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* line;
    };
    const Refusal refusals[] = {
        {{"pack", "missing", "x.vxa"}, 1, "[!] 'missing' is not a folder."},
        {{"list", "game/scene.nms"}, 1, "[!] Invalid archive type 'game/scene.nms'."},
        {{"list", "absent.vxa"}, 1, "[!] Failed to open archive 'absent.vxa'."},
        {{"pack", "game"}, 2, nullptr},
        {{"unpack", "x.vxa"}, 2, nullptr},
    };
    for (const Refusal& refusal : refusals)
    {
        const KestrunRun run = RunArchiveTool(directory.Path(), refusal.arguments);
        EXPECT_EQ(run.exitCode, refusal.exitCode) << refusal.arguments[0] << "\n" << run.output;
        if (refusal.line)
        {
            EXPECT_TRUE(HasLine(run.output, refusal.line)) << run.output;
        }
    }
    EXPECT_FALSE(fs::exists(directory.Path() / "x.vxa"));
}

// The paths of the tool's command line are the user's: absolute, or leading out of the working
// folder, they are taken as given, as Kestrun takes the paths of its own command line.
TEST(ArchiveTool, TakesAbsolutePathsAndPathsAboveTheWorkingFolder)
{
    TemporaryDirectory directory;
    const fs::path game = directory.Path() / "game";
    WriteAll(game / "scene.nms", "<NML=1.0>\n<Scene=<Items>>\n");
    WriteAll(game / "sub" / "a.txt", "a");
    fs::create_directories(directory.Path() / "work");
    const fs::path work = directory.Path() / "work";
    const std::string absolute = (directory.Path() / "abs" / "game.vxa").string();

    struct Step
    {
        std::vector<std::string> arguments;
        fs::path archive;
    };
    const Step steps[] = {
        {{"pack", game.string(), absolute}, absolute},
        {{"pack", "../game", "../up/game.vxa"}, directory.Path() / "up" / "game.vxa"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.arguments[1] + " " + step.arguments[2]);
        const KestrunRun packed = RunArchiveTool(work, step.arguments);
        ASSERT_EQ(packed.exitCode, 0) << packed.output;
        EXPECT_TRUE(fs::exists(step.archive));
        EXPECT_FALSE(fs::exists(step.archive.string() + ".packing"));
    }
    for (const std::string& archive : {absolute, std::string("../up/game.vxa")})
    {
        const KestrunRun listed = RunArchiveTool(work, {"list", archive});
        ASSERT_EQ(listed.exitCode, 0) << listed.output;
        EXPECT_EQ(Listed(listed.output), FilesOf(game)) << listed.output;
    }
}

// The README's steps: the core data and the game's files in one folder with the bootstrap file,
// packed into ship/native/000.vxa, Kestrun and the launcher copied beside it.
class ShippingFolder
{
public:
    ShippingFolder(const fs::path& game, const std::string& bootstrapName, const std::string& bootstrap)
    {
        const fs::path pack = directory.Path() / "pack";
        fs::copy(KESTRUN_DATA_DIR "/core", pack, fs::copy_options::recursive);
        fs::copy(game, pack, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        WriteAll(pack / bootstrapName, bootstrap);
        packed = RunArchiveTool(directory.Path(), {"pack", "pack", "ship/native/000.vxa"});
        listed = RunArchiveTool(directory.Path(), {"list", "ship/native/000.vxa"});
        packedFiles = FilesOf(pack);
        fs::copy_file(KESTRUN_BINARY, Ship() / "Kestrun");
        fs::copy_file(KESTRUN_LAUNCHER, Ship() / "launcher");
    }

    fs::path Ship() const { return directory.Path() / "ship"; }
    KestrunRun Start() const { return RunProgram("./Kestrun", Ship(), {}); }

    TemporaryDirectory directory;
    KestrunRun packed;
    KestrunRun listed;
    std::map<std::string, uintmax_t> packedFiles;
};

const char* const DemoBootstrap = "<NML=1.0>\n<Input=\"demo.ngp\"><ViewMode=\"Project\">\n";

// The bundled demo as a Windows editor writes it: CRLF line ends, files in folders under names in
// mixed case (an accented one among them), and references that use backslashes in another case.
struct WindowsName
{
    const char* original;
    const char* windows;
    const char* reference; // as the content names it, "" when nothing names it
};

const WindowsName WindowsNames[] = {
    {"demo.ngp", "Demo.NGP", ""},
    {"project.nut", "Scripts/Project.Nut", "SCRIPTS\\project.nut"},
    {"scene.nms", "Scene.Nms", "SCENE.NMS"},
    {"demo.nut", "Scripts/Demo.nut", "scripts\\DEMO.NUT"},
    {"gate.nut", "Scripts/Gate.NUT", "Scripts\\gate.nut"},
    {"ball.nml", "Models/Ball.NML", "models\\ball.nml"},
    {"crate.nml", "Models/Crate.Nml", "MODELS\\CRATE.NML"},
    {"floor.nml", "Models/Floor.nml", "Models\\FLOOR.NML"},
    {"pillar.nml", "Models/PILLAR.nml", "models\\Pillar.Nml"},
    {"terrain.raw", "Models/Terrain.Raw", "MODELS\\terrain.raw"},
    {"knock.wav", "Sounds/Knock.Wav", "sounds\\KNOCK.WAV"},
    {"smoke.npm", "Effects/Fumée.npm", "EFFECTS\\FUMÉE.NPM"},
    {"skin_top.tga", "Skin/Skin_Top.TGA", "skin\\SKIN_TOP.tga"},
    {"skin_left.tga", "Skin/Skin_Left.TGA", "SKIN\\skin_left.TGA"},
    {"skin_right.tga", "Skin/Skin_Right.tga", "Skin\\SKIN_RIGHT.TGA"},
    {"skin_bottom.tga", "Skin/Skin_Bottom.Tga", "skin\\Skin_bottom.tga"},
    {"skin_top_left.tga", "Skin/Skin_Top_Left.TGA", "SKIN\\SKIN_TOP_LEFT.TGA"},
    {"skin_top_right.tga", "Skin/Skin_Top_Right.TGA", "skin\\skin_top_RIGHT.tga"},
    {"skin_bottom_left.tga", "Skin/Skin_Bottom_Left.tga", "Skin\\Skin_Bottom_Left.TGA"},
    {"skin_bottom_right.tga", "Skin/Skin_Bottom_Right.tga", "SKIN\\skin_bottom_right.TGA"},
    {"@core/noise.tga", "", "@core/Noise.TGA"},
};

bool IsText(const fs::path& name)
{
    for (const char* extension : {".ngp", ".nut", ".nms", ".nml", ".npm", ".txt"})
        if (name.extension() == extension)
            return true;
    return false;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string WithCrlf(const std::string& text)
{
    return ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\n", "\r\n");
}

// The bundled demo's files (what an earlier run wrote beside them left out), as they are or as
// made on Windows.
void WriteDemo(const fs::path& folder, bool windows)
{
    for (const auto& file : fs::directory_iterator(KESTRUN_DEMO_DIR))
    {
        const std::string original = file.path().filename().string();
        if (!file.is_regular_file() || original == ".gitignore")
            continue;
        if (!windows)
        {
            fs::copy_file(file.path(), folder / original);
            continue;
        }
        std::string name = original;
        for (const WindowsName& renamed : WindowsNames)
            if (original == renamed.original)
                name = renamed.windows;
        std::string content = ReadAll(file.path());
        if (IsText(original))
        {
            // Squirrel strings take a backslash doubled; NML strings take it as it is.
            const bool script = file.path().extension() == ".nut";
            for (const WindowsName& renamed : WindowsNames)
                if (*renamed.reference)
                    content = ReplaceAll(content, std::string("\"") + renamed.original + "\"",
                                         "\"" + (script ? ReplaceAll(renamed.reference, "\\", "\\\\")
                                                        : std::string(renamed.reference)) +
                                             "\"");
            content = WithCrlf(content);
        }
        WriteAll(folder / name, content);
    }
}

// Every line the demo's scripts printed, but the frame rate of its last one, which is the
// machine's.
std::vector<std::string> GameLines(const std::string& output)
{
    std::vector<std::string> lines = ScriptLines(output);
    for (std::string& line : lines)
        if (line.rfind("Demo done after ", 0) == 0)
            line = line.substr(0, line.find(" frames,"));
    return lines;
}

// What a shipped demo shows: it plays to its end, and the only errors are the writes of its grabs
// and its raytrace, which the read-only archive refuses: eleven writes, each refused in two lines
// (the writer's, then that no host folder takes it).
void ExpectTheShippedDemoPlayedOut(const ShippingFolder& shipped, const KestrunRun& run)
{
    ASSERT_EQ(shipped.packed.exitCode, 0) << shipped.packed.output;
    EXPECT_EQ(Listed(shipped.listed.output), shipped.packedFiles) << shipped.listed.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] trigger entered by Ball")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] sound started on the trigger: true")) << run.output;
    EXPECT_NE(run.output.find("[S] Demo done after "), std::string::npos) << run.output;
    const std::vector<std::string> errors = LinesWith(run.output, "[!]");
    EXPECT_EQ(errors.size(), 22u) << run.output;
    for (const std::string& error : errors)
        EXPECT_NE(error.find("demo-out/"), std::string::npos) << error;
    EXPECT_EQ(LinesWith(run.output, "demo-out/rt.tga").size(), 2u) << run.output;
    EXPECT_EQ(LinesWith(run.output, "(an archive is read-only)").size(), 11u) << run.output;
    EXPECT_FALSE(fs::exists(shipped.Ship() / "demo-out"));
}

// Run by CTest under a virtual X server (tests/e2e/CMakeLists.txt); elsewhere it has no display.
class ShippedGameGl : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
    }
};

// One shipped demo and its run.
struct ShippedDemo
{
    ShippedDemo(bool windows, const char* bootstrapName, const std::string& bootstrap)
    {
        WriteDemo(game.Path(), windows);
        folder = std::make_unique<ShippingFolder>(game.Path(), bootstrapName, bootstrap);
        run = folder->Start();
    }

    TemporaryDirectory game;
    std::unique_ptr<ShippingFolder> folder;
    KestrunRun run;
};

// Both rows look at the demo as made; it runs once.
const ShippedDemo& OriginalDemo()
{
    static const ShippedDemo shipped(false, "bootstrap.txt", DemoBootstrap);
    return shipped;
}

TEST_F(ShippedGameGl, TheDemoShippedAsTheReadmeSaysRunsWithNoArguments)
{
    const ShippedDemo& shipped = OriginalDemo();
    ExpectTheShippedDemoPlayedOut(*shipped.folder, shipped.run);
    EXPECT_TRUE(HasLine(shipped.run.output, "Device: OpenAL Soft")) << shipped.run.output;
}

TEST_F(ShippedGameGl, AWindowsMadeDemoShippedTheSameWayPlaysTheSameGame)
{
    const ShippedDemo windows(true, "Bootstrap.TXT", WithCrlf(DemoBootstrap));
    ExpectTheShippedDemoPlayedOut(*windows.folder, windows.run);
    EXPECT_EQ(Listed(windows.folder->listed.output).count("Effects/Fumée.npm"), 1u) << windows.folder->listed.output;
    EXPECT_EQ(GameLines(windows.run.output), GameLines(OriginalDemo().run.output));
}

} // namespace
