#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Scene and NML text as editors write it: a scene file that does not parse is not a missing one,
// and text made on Windows (a byte-order mark, Latin-1 letters) reads as it was meant.
namespace
{

const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};

// A file that exists but does not parse is not a missing file; a missing one keeps its line.
TEST(ContentTextRun, AProjectSaysWhetherTheSceneItInstantiatesIsMissingOrDoesNotParse)
{
    const KestrunRun run = RunKestrunWithFiles(
        {{"game.ngp", "<NML=1.0>\n<Environment=<ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>\n"},
         {"main.nut", "class Main { function OnSetup(p) { ProjectInstantiateScene(p, \"broken.nms\");\n"
                      "ProjectInstantiateScene(p, \"missing.nms\"); ProjectInstantiateScene(p, \"bare.nms\");\n"
                      "ProjectEnd(p); } }\n"},
         {"broken.nms", "<NML=1.0>\n<Scene=<Items>>>\n"},
         {"bare.nms", "<NML=1.0>\n<Items=<MObject=<MItem=<Id=\"A\">>>>\n"}},
        {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(
        HasLine(run.output, "[!] Could not instantiate scene 'broken.nms', the file could not be parsed."))
        << run.output;
    EXPECT_TRUE(HasLine(run.output, "[!] Could not instantiate scene 'missing.nms', file not found."))
        << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "file not found"), 1u) << run.output;
    // A file that parses but holds no scene is said, not instantiated as nothing.
    EXPECT_TRUE(HasLine(run.output,
                        "[!] Could not instantiate scene 'bare.nms', the file holds no <Scene> or <Scene2d> tag."))
        << run.output;
}

// Preloading a file that holds no scene fails as instantiating it does; a 2D scene has nothing to
// preload but is a scene.
TEST(ContentTextRun, PreloadingAFileThatHoldsNoSceneFailsAndSaysSo)
{
    const KestrunRun run = RunKestrunWithFiles(
        {{"s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n"},
         {"s.nut", "class S { function OnSetup(s) { print(ScenePreloadResources(s, \"bare.nms\") + \" \" +\n"
                   "ScenePreloadResources(s, \"ui.nms\") + \" \" + ScenePreloadResources(s, \"s.nms\")); }\n"
                   "function OnUpdate(s) { SceneEnd(s); } }\n"},
         {"bare.nms", "<NML=1.0>\n<Items=<MObject=<MItem=<Id=\"A\">>>>\n"},
         {"ui.nms", "<NML=1.0>\n<Scene2d>\n"}},
        SceneRun);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), std::vector<std::string>{"false true true"}) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[!] "), 1u) << run.output;
    EXPECT_TRUE(HasLine(run.output,
                        "[!] Could not preload scene 'bare.nms', the file holds no <Scene> or <Scene2d> tag."))
        << run.output;
}

// Windows editors begin UTF-8 text with a byte-order mark: the scene, and an NML document a script
// loads, read as without it.
TEST(ContentTextRun, AByteOrderMarkBeforeTheHeaderIsSkipped)
{
    const std::string mark = "\xEF\xBB\xBF";
    const KestrunRun run = RunKestrunWithFiles(
        {{"s.nms", mark + "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n"},
         {"s.nut",
          "class S { function OnSetup(s) { local m = MetafileNew(); print(MetafileLoad(m, \"t.nml\") + \" \" "
          "+\n"
          "MetatagGetValue(MetafileGetTag(m, \"Title\"))); }\n function OnUpdate(s) { SceneEnd(s); } }\n"},
         {"t.nml", mark + "<NML=1.0>\r\n<Title=\"Caf\xC3\xA9\">\r\n"}},
        SceneRun);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), std::vector<std::string>{"true Caf\xC3\xA9"}) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
}

// A title saved as Latin-1 holds "\xE9" for e with an acute accent, a byte that starts no valid
// UTF-8 sequence: it is that one letter, and the letters after it stay, so the title lays out as
// wide as when saved as UTF-8.
TEST(ContentTextRun, ALatinOneLetterInATitleTakesNoLettersAfterIt)
{
    const char* script = R"(
function Width(file) {
    local m = MetafileNew();
    MetafileLoad(m, file);
    local r = Rect();
    r.ex = 1000;
    r.ey = 100;
    local text = TextComputeRect(r, MetatagGetValue(MetafileGetTag(m, "Title")), "Default", {});
    return text.ex - text.sx;
}
class S {
    function OnSetup(s) {
        local latin = Width("latin.nml"), utf8 = Width("utf8.nml"), shorter = Width("short.nml");
        print((latin == utf8) + " " + (shorter < utf8));
    }
    function OnUpdate(s) { SceneEnd(s); }
}
)";
    const KestrunRun run =
        RunKestrunWithFiles({{"s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n"},
                             {"s.nut", script},
                             {"latin.nml", "<NML=1.0>\n<Title=\"Caf\xE9 au lait\">\n"},
                             {"utf8.nml", "<NML=1.0>\n<Title=\"Caf\xC3\xA9 au lait\">\n"},
                             {"short.nml", "<NML=1.0>\n<Title=\"Caf\xC3\xA9 u lait\">\n"}},
                            SceneRun);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), std::vector<std::string>{"true true"}) << run.output;
}

} // namespace
