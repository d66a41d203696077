#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr uint64_t BudgetBytes = uint64_t(2048) << 20;
const char* const PeakLine = "The run's memory budget granted at most ";

size_t CountLines(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        count += c == '\n';
    return count;
}

// The most bytes the run's budget granted at once, from its line at shut-down; -1 without it.
int64_t BudgetPeak(const std::string& output)
{
    const size_t at = output.find(PeakLine);
    if (at == std::string::npos)
        return -1;
    return std::stoll(output.substr(at + std::string(PeakLine).size()));
}

std::vector<std::string> Arguments(std::vector<std::string> first, const std::vector<std::string>& more = {})
{
    first.insert(first.end(), {"-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// A project whose setup instantiates each scene file and gives it a layer.
KestrunFiles ProjectOf(const std::vector<std::string>& sceneFiles)
{
    std::string setup;
    for (const std::string& file : sceneFiles)
        setup += "ProjectAddLayer(p, ProjectInstantiateScene(p, \"" + file + "\"), 1.0); ";
    return {{"game.ngp", "<NML=1.0>\n<Environment=<Name=\"Game\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>"},
            {"main.nut", "class Main { function OnSetup(p) { " + setup + "} function OnUpdate(p) { ProjectEnd(p); } }"}};
}

std::string Instance(int index, const std::string& templateFile)
{
    return "<Instance=<MItem=<Id=\"i" + std::to_string(index) + "\"><UId=" + std::to_string(index) +
           "><Active>><Item><Template=\"" + templateFile + "\">>";
}

// Fourteen scene files, each holding the given number of instances of the one before; the last
// is loaded. Its scene ends itself after its first frame.
KestrunFiles FanOut(int width)
{
    KestrunFiles files;
    for (int level = 0; level < 14; ++level)
    {
        std::string items;
        for (int index = 0; level > 0 && index < width; ++index)
            items += Instance(index, "f" + std::to_string(level - 1) + ".nms");
        std::string script = level == 13 ? "<ScriptUnit=<Script=\"end.nut\"><Class=\"End\">>" : "";
        files.push_back({"f" + std::to_string(level) + ".nms", "<NML=1.0>\n<Scene=" + script + "<Items=" + items + ">>\n"});
    }
    files.push_back({"end.nut", "class End { function OnUpdate(s) { SceneEnd(s); } }"});
    return files;
}

// The emitter of "e0.nms" holds a pool of 1,048,576 particles; each further file holds four
// instances of the one before, and the last is loaded. Its scene script says when the items' own
// set-up (where the pools are made) begins, and ends the scene after its first frame.
KestrunFiles EmitterFanOut(int levels)
{
    KestrunFiles files{{"p.npm", "<NML=1.0>\n<ParticleModel=<TTL=1.0>>\n"},
                       {"e0.nms", "<NML=1.0>\n<Scene=<Items=<MEmitter=<MItem=<Id=\"E\"><UId=0><Active>><Emitter=<Item>"
                                  "<PoolSize=1048576><ParticleModel=\"p.npm\">>>>>\n"},
                       {"main.nut", "class Main { function OnSetup(s) { print(\"items set up next\"); }\n"
                                    "function OnUpdate(s) { SceneEnd(s); } }"}};
    for (int level = 1; level <= levels; ++level)
    {
        std::string items;
        for (int index = 0; index < 4; ++index)
            items += Instance(index, "e" + std::to_string(level - 1) + ".nms");
        const std::string script = level == levels ? "<ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>" : "";
        files.push_back({"e" + std::to_string(level) + ".nms", "<NML=1.0>\n<Scene=" + script + "<Items=" + items + ">>\n"});
    }
    return files;
}

std::string Windows2D(int count, float side)
{
    std::string text = "<NML=1.0>\n<Scene2d=<Sprites=";
    for (int index = 0; index < count; ++index)
        text += "<Window=<Sprite2d=<Item2d=<Name=\"w" + std::to_string(index) + "\"><Size=<X=" +
                std::to_string(side) + "><Y=" + std::to_string(side) + ">>><Flag=<Visible>>>>";
    return text + ">>\n";
}

void ExpectAnOrderlyEnd(const KestrunRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_TRUE(HasLine(run.output, "Done.")) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    const int64_t peak = BudgetPeak(run.output);
    EXPECT_GE(peak, 0);
    EXPECT_LE(uint64_t(peak), BudgetBytes);
}

// Files that make the budget refuse: each fills it, so these rows run alone.
TEST(BudgetRefusalRun, FullParticlePoolsInTwelveScenesStayWithinTheBudget)
{
    std::string items;
    for (int index = 0; index < 4; ++index)
        items += "<MEmitter=<MItem=<Id=\"e" + std::to_string(index) + "\"><UId=" + std::to_string(index) +
                 "><Active>><Emitter=<Item><PoolSize=1048576><ParticleModel=\"p.npm\">>>";
    const std::string scene = "<NML=1.0>\n<Scene=<Items=" + items + ">>\n";
    std::vector<std::string> names;
    KestrunFiles files{{"p.npm", "<NML=1.0>\n<ParticleModel=<TTL=1.0>>\n"}};
    for (int index = 0; index < 12; ++index)
    {
        names.push_back("s" + std::to_string(index) + ".nms");
        files.push_back({names.back(), scene});
    }
    const KestrunFiles project = ProjectOf(names);
    files.insert(files.end(), project.begin(), project.end());
    const KestrunRun run = RunKestrunWithFiles(files, Arguments({"game.ngp", "-P"}), 300.0);
    ExpectAnOrderlyEnd(run);
    // One line per refused pool, each naming its emitter once; some pools fit.
    const size_t refused = CountOccurrences(run.output, "' (size 1048576) would pass the run's 2 GiB memory budget: "
                                                       "the emitter has no pool.\n");
    EXPECT_GT(refused, 0u);
    EXPECT_LT(refused, 48u);
    EXPECT_EQ(CountOccurrences(run.output, "[H] Setup scene '"), 12u);
}

TEST(BudgetRefusalRun, BigWindowsInEightFilesStayWithinTheBudget)
{
    std::vector<std::string> names;
    KestrunFiles files;
    for (int index = 0; index < 8; ++index)
    {
        names.push_back("ui" + std::to_string(index) + ".nms");
        files.push_back({names.back(), Windows2D(4, 8192.0f)});
    }
    const KestrunFiles project = ProjectOf(names);
    files.insert(files.end(), project.begin(), project.end());
    const KestrunRun run = RunKestrunWithFiles(files, Arguments({"game.ngp", "-P"}), 300.0);
    ExpectAnOrderlyEnd(run);
    // Eight caches of 256 MB fill the budget (seven when start-up holds anything beside them);
    // each other window is named once.
    const size_t refused =
        CountOccurrences(run.output, "' would pass the run's 2 GiB memory budget: the window draws nothing.\n");
    EXPECT_GE(refused, 24u);
    EXPECT_LE(refused, 25u);
    EXPECT_GE(uint64_t(BudgetPeak(run.output)), uint64_t(32 - refused) * (uint64_t(256) << 20));
}

// A PNG whose header asks for 16384 x 16384 grey pixels: the file holds no picture data worth
// the name (a large text chunk passes the readers' pixels-per-byte check), so a picture that got
// past the budget would fail to decode. Decoding one takes its picture and the decoder's block,
// the whole budget: beside a window's cache the budget refuses each before a pixel is decoded.
std::string HugePngHeader()
{
    const auto word = [](uint32_t value)
    {
        return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    const auto chunk = [&word](const char* type, const std::string& data)
    { return word(uint32_t(data.size())) + type + data + word(0); };
    const std::string header = word(16384) + word(16384) + std::string{8, 0, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("tEXt", std::string(20000, 'a')) +
           chunk("IDAT", std::string(16, '\0')) + chunk("IEND", "");
}

TEST(BudgetRefusalRun, BigPicturesAreRefusedBeforeTheyAreDecoded)
{
    KestrunFiles files;
    std::string sprites;
    for (int index = 0; index < 6; ++index)
    {
        const std::string name = "big" + std::to_string(index) + ".png";
        files.push_back({name, HugePngHeader()});
        sprites += "<Sprite2d=<Item2d=<Name=\"s" + std::to_string(index) + "\">><Texture=\"" + name + "\">>";
    }
    files.push_back({"ui.nms", "<NML=1.0>\n<Scene2d=<Sprites=<Window=<Sprite2d=<Item2d=<Name=\"big\">"
                               "<Size=<X=8192.0><Y=8192.0>>>>>" +
                                   sprites + ">>\n"});
    const KestrunFiles project = ProjectOf({"ui.nms"});
    files.insert(files.end(), project.begin(), project.end());
    const KestrunRun run = RunKestrunWithFiles(files, Arguments({"game.ngp", "-P"}), 300.0);
    ExpectAnOrderlyEnd(run);
    for (int index = 0; index < 6; ++index)
    {
        const std::string line = "[!] 'big" + std::to_string(index) + ".png' asks for ";
        EXPECT_EQ(CountOccurrences(run.output, line), 1u) << run.output;
    }
    EXPECT_EQ(CountOccurrences(run.output, " MiB more than the run's 2 GiB budget allows: the picture refused.\n"), 6u);
    EXPECT_LT(uint64_t(BudgetPeak(run.output)), uint64_t(300) << 20) << "nothing was decoded";
}

// Sixteen instances per file: the levels multiply until the items they make would pass the
// budget, which refuses the rest of the load with one line.
TEST(BudgetRefusalRun, AWiderTemplateFanOutIsRefusedByTheBudget)
{
    const KestrunRun run = RunKestrunWithFiles(FanOut(16), Arguments({"f13.nms"}), 300.0);
    ExpectAnOrderlyEnd(run);
    EXPECT_LT(CountLines(run.output), 1000u);
    EXPECT_EQ(CountOccurrences(run.output, "[!] 'f13.nms' asks for "), 1u) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "more than the run's 2 GiB budget allows: instance '"), 1u);
}

// 65,536 emitters from one template: the budget refuses nearly every pool, and the load says so once,
// with the number of emitters refused.
TEST(BudgetRefusalRun, ATemplateFanOutOfEmittersSaysItsPoolRefusalOnceWithTheCount)
{
    const KestrunRun run = RunKestrunWithFiles(EmitterFanOut(8), Arguments({"e8.nms"}), 600.0);
    ExpectAnOrderlyEnd(run);
    EXPECT_LT(CountLines(run.output), 1000u);
    const std::string line = "[!] The particle pool of emitter 'E' (size 1048576) would pass the run's 2 GiB memory "
                             "budget: the emitter has no pool. (said once for the ";
    ASSERT_EQ(CountOccurrences(run.output, line), 1u) << run.output.substr(0, 4000);
    const size_t count = std::stoul(run.output.substr(run.output.find(line) + line.size()));
    EXPECT_GT(count, 65000u);
    EXPECT_TRUE(HasLine(run.output, line + std::to_string(count) + " items of template 'e0.nms' in this load)"));
}

// A stop while the instanced emitters make their pools ends the load after the item in hand; the
// run then ends as after any stop. Five runs, the signal at other moments of the set-up.
TEST(BudgetRefusalRun, ASignalWhileInstancedItemsAreSetUpEndsTheRunSoon)
{
#if defined(__SANITIZE_ADDRESS__)
    const double allowed = 3.0; // the sanitizers' allocator frees the scene's items much more slowly
#else
    const double allowed = 1.0;
#endif
    TemporaryDirectory directory;
    for (const auto& [name, content] : EmitterFanOut(7))
        directory.WriteFile(name, content);
    for (const int delay : {0, 150, 300, 450, 600})
    {
        KestrunProcess process(directory.Path(), Arguments({"e7.nms"}));
        ASSERT_TRUE(process.WaitForText("[S] items set up next", 300.0)) << process.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        process.Signal(SIGTERM);
        const auto signalled = std::chrono::steady_clock::now();
        const KestrunRun run = process.WaitAtMost(60.0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
        EXPECT_LT(seconds, allowed) << "signal " << delay << " ms into the set-up";
        ExpectAnOrderlyEnd(run);
    }
}

// Four instances per file: the depth limit ends the chain, said once, and the run ends by itself.
TEST(BudgetRun, ATemplateFanOutEndsByItself)
{
    const KestrunRun run = RunKestrunWithFiles(FanOut(4), Arguments({"f13.nms"}), 300.0);
    ExpectAnOrderlyEnd(run);
    EXPECT_LT(CountLines(run.output), 1000u);
    EXPECT_EQ(CountOccurrences(run.output,
                               "[!] 'f13.nms': instance chain deeper than 8; the deeper instances are not built.\n"),
              1u);
    EXPECT_EQ(CountOccurrences(run.output, "budget allows"), 0u);
}

// A window larger than a cache can be is capped with its line and made: one such cache no
// longer fills the budget.
TEST(BudgetRun, AWindowPastTheLargestCacheIsCappedAndMade)
{
    KestrunFiles files = ProjectOf({"ui.nms"});
    files.push_back({"ui.nms", "<NML=1.0>\n<Scene2d=<Sprites=<Window=<Sprite2d=<Item2d=<Name=\"huge\">"
                               "<Size=<X=20000.0><Y=9000.0>>><Flag=<Visible>>>>>>\n"});
    const KestrunRun run = RunKestrunWithFiles(files, Arguments({"game.ngp", "-P"}), 120.0);
    ExpectAnOrderlyEnd(run);
    EXPECT_TRUE(HasLine(run.output,
                        "[*] Window 'huge' is larger than its cache can be; the cache stops at 8192 pixels a side."))
        << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_GE(uint64_t(BudgetPeak(run.output)), uint64_t(256) << 20);
}

// A SIGTERM while start-up loads a long 3D scene stops the load between instances: the run
// shuts down as after any stop, soon.
TEST(BudgetRun, ASignalStopsAStartUpLoad)
{
    TemporaryDirectory directory;
    for (const auto& [name, content] : FanOut(4))
        directory.WriteFile(name, content);
    KestrunProcess process(directory.Path(), Arguments({"f13.nms"}));
    ASSERT_TRUE(process.WaitForText("[H] Setup scene 'f13.nms'.", 120.0)) << process.Output();
    process.Signal(SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    const KestrunRun run = process.WaitAtMost(30.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    EXPECT_LT(seconds, 2.0);
    ExpectAnOrderlyEnd(run);
}

// The run time ends while a frame's script instantiates a 2D scene: the load stops, and the
// scene made so far is a scene the script can give a layer; no script error.
TEST(BudgetRun, TheRunTimeStopsALoadMadeInAFrame)
{
    KestrunFiles files{
        {"game.ngp", "<NML=1.0>\n<Environment=<Name=\"Game\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>"},
        {"main.nut", "class Main { function OnUpdate(p) {\n"
                     "  local start = clock(); while (clock() - start < 1.5) {}\n"
                     "  local layer = ProjectAddLayer(p, ProjectInstantiateScene(p, \"ui.nms\"), 1.0);\n"
                     "  print(\"layer \" + ObjectIsValid(layer));\n} }"},
        {"ui.nms", Windows2D(100, 16.0f)},
    };
    const auto started = std::chrono::steady_clock::now();
    const KestrunRun run = RunKestrunWithFiles(files, Arguments({"game.ngp", "-P"}, {"-time_live", "1"}), 120.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ExpectAnOrderlyEnd(run);
    EXPECT_TRUE(HasLine(run.output, "[*] Loading of 2D scene 'ui.nms' stopped.")) << run.output;
    EXPECT_EQ(ScriptLines(run.output), std::vector<std::string>{"layer true"}) << run.output;
    EXPECT_EQ(run.output.find("CObject is null"), std::string::npos) << run.output;
    EXPECT_LT(seconds, 30.0);
}

} // namespace
