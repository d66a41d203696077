#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>

// Where a script error happened, as the log of a run tells the game maker: runtime errors with
// the call stack that led to them, in the scene's own script and in the files it includes.
namespace
{

const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>";

KestrunRun RunScene(const std::string& script, KestrunFiles files = {})
{
    files.emplace_back("s.nms", SceneFile);
    files.emplace_back("s.nut", script);
    return RunKestrunWithFiles(files, SceneRun);
}

// The lines of the log from the first that holds the text on, as one text.
std::string From(const std::string& output, const std::string& text)
{
    const size_t at = output.find(text);
    return at == std::string::npos ? std::string() : output.substr(output.rfind('\n', at) + 1);
}

} // namespace

TEST(ScriptErrorRun, ARuntimeErrorIsFollowedByTheCallStackThatNamesFunctionFileAndLine)
{
    const KestrunRun run = RunScene("function Inner(a) {\n"
                                    "    return a.missing;\n"
                                    "}\n"
                                    "function Outer() {\n"
                                    "    local value = Inner({});\n"
                                    "    return value;\n"
                                    "}\n"
                                    "class Main { function OnSetup(s) {\n"
                                    "    Outer();\n"
                                    "} }\n");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_EQ(From(run.output, "[!] Script runtime error"),
              "[!] Script runtime error: the index 'missing' does not exist\n"
              "[|] \n"
              "[|] Call stack (Runtime error: the index 'missing' does not exist):\n"
              "[|]   1: Inner() s.nut(2)\n"
              "[|]   2: Outer() s.nut(5)\n"
              "[|]   3: OnSetup() s.nut(9)\n"
              "[|] \n" +
                  From(run.output, "[H] Reset scene"))
        << run.output;
}

// A runtime error in an included file is reported once with its place and stops the machine,
// also when the Include sits inside try: the rest of the file is skipped, the catch does not run,
// and no later event reaches the script (its first update would end the run with exit code 0).
TEST(ScriptErrorRun, ARuntimeErrorInAnIncludedFileStopsTheMachineWithOrWithoutTry)
{
    for (const char* include :
         {"Include(\"bad.nut\");", "try { Include(\"bad.nut\"); } catch (e) { print(\"caught \" + e); }"})
    {
        SCOPED_TRACE(include);
        const KestrunRun run = RunScene(
            std::string("class Main {\nfunction OnSetup(s) {\n    ") + include +
                "\n}\nfunction OnUpdate(s) { print(\"update\"); SceneEnd(s); }\n}\n",
            {{"bad.nut", "print(\"in bad\");\nlocal n = null;\nn.field <- 1;\nprint(\"rest of bad\");\n"}});
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_TRUE(HasLine(run.output, "[S] in bad")) << run.output;
        EXPECT_FALSE(HasLine(run.output, "[S] rest of bad")) << run.output;
        EXPECT_EQ(run.output.find("[S] caught"), std::string::npos) << run.output;
        EXPECT_FALSE(HasLine(run.output, "[S] update")) << run.output;
        EXPECT_EQ(CountOccurrences(run.output, "[!] Script runtime error: indexing null with string\n"), 1u)
            << run.output;
        EXPECT_NE(run.output.find(
                      "[|]   1: main() bad.nut(3)\n[|]   2: Include() C/C++\n[|]   3: OnSetup() s.nut(3)\n"),
                  std::string::npos)
            << run.output;
    }
}

TEST(ScriptErrorRun, ACompileErrorInAnIncludedFileNamesThatFileAndLine)
{
    const KestrunRun run =
        RunScene("class Main { function OnSetup(s) {\n    Include(\"bad.nut\");\n    SceneEnd(s);\n} }\n",
                 {{"bad.nut", "local a = 1;\nlocal b = ;\n"}});
    EXPECT_NE(run.output.find("[!] Script compile error in 'bad.nut' line 2: "), std::string::npos)
        << run.output;
}

TEST(ScriptErrorRun, AFileThatIncludesItselfWithoutEndStopsWithOneLineNamingItAndTheDepth)
{
    const KestrunRun run = RunScene("class Main { function OnSetup(s) {\n    Include(\"loop.nut\");\n} }\n",
                                    {{"loop.nut", "Include(\"loop.nut\");\n"}});
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_EQ(CountOccurrences(run.output, "[!] "), 1u) << run.output;
    EXPECT_TRUE(HasLine(run.output,
                        "[!] Script runtime error: Include of 'loop.nut' stopped: files included 32 deep."))
        << run.output;
    // The call stack shows the innermost frames and counts the rest.
    EXPECT_EQ(CountOccurrences(run.output, "[|]   "), 41u) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[|]   ... 25 more")) << run.output;
}

// An event whose script function takes other parameters than the engine passes stops the machine
// with a line that names the event, the class and the file: a project's setup without its project,
// a 2D scene's setup without its scene, an item's update with one too many.
TEST(ScriptErrorRun, AnEventTheFunctionCannotTakeNamesTheEventTheClassAndTheFile)
{
    const std::vector<std::string> projectRun = {"game.ngp", "-P",   "-r",  "none",
                                                 "-m",       "none", "-CC", KESTRUN_DATA_DIR "/core"};
    const std::string project =
        "<NML=1.0>\n<Environment=<Name=\"Game\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>";
    const std::string menu = "<NML=1.0>\n<Scene2d=<ScriptUnit=<Script=\"menu.nut\"><Class=\"Menu\">>>";
    const std::string withMenu = "class Main {\n"
                                 "  function OnSetup(p) {\n"
                                 "    ProjectAddLayer(p, ProjectInstantiateScene(p, \"menu.n2d\"), 1.0);\n"
                                 "  }\n"
                                 "  function OnUpdate(p) { print(\"update\"); ProjectEnd(p); }\n"
                                 "}\n";
    struct Row
    {
        KestrunFiles files;
        std::vector<std::string> arguments;
        const char* line;
    };
    const Row rows[] = {
        {{{"game.ngp", project},
          {"main.nut", "class Main {\n  function OnSetup() { print(\"setup\"); }\n}\n"}},
         projectRun,
         "[!] Script runtime error: wrong number of parameters in 'OnSetup' of class 'Main' (main.nut)"},
        {{{"game.ngp", project},
          {"main.nut", withMenu},
          {"menu.n2d", menu},
          {"menu.nut", "class Menu {\n  function OnSetup() { print(\"setup\"); }\n}\n"}},
         projectRun,
         "[!] Script runtime error: wrong number of parameters in 'OnSetup' of class 'Menu' (menu.nut)"},
        {{{"s.nms", "<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"Crate\"><UId=1><Active>"
                    "<ScriptUnit=<Script=\"crate.nut\"><Class=\"Crate\">>><Object=<Item>>>>>"},
          {"crate.nut", "class Crate {\n  function OnUpdate(item, extra) { print(\"update\"); }\n}\n"}},
         SceneRun,
         "[!] Script runtime error: wrong number of parameters in 'OnUpdate' of class 'Crate' (crate.nut)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.line);
        const KestrunRun run = RunKestrunWithFiles(row.files, row.arguments);
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_TRUE(HasLine(run.output, row.line)) << run.output;
        EXPECT_EQ(CountOccurrences(run.output, "[!] "), 1u) << run.output;
        EXPECT_EQ(run.output.find("[S] setup"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("[S] update"), std::string::npos) << run.output;
    }
}

// A native or a method of a script class called with a count of arguments it does not take names
// itself and the counts: what it takes and what it got, "this" not counted.
TEST(ScriptErrorRun, ANativeCalledWithTheWrongCountNamesItselfAndTheCounts)
{
    struct Row
    {
        const char* call;
        const char* line;
    };
    const Row rows[] = {
        {"WindowSetBackgroundColor(UIAddWindow(SceneGetUI(s), 1, 0, 0, 8, 8), 1, 2, 3, 4)",
         "[!] Script runtime error: WindowSetBackgroundColor: expected 2 parameters, got 5"},
        {"SceneEnd()", "[!] Script runtime error: SceneEnd: expected 1 parameter, got 0"},
        {"s.load()", "[!] Script runtime error: load: expected at least 1 parameter, got 0"},
        {"Vector(1, 2, 3).Dot()", "[!] Script runtime error: Dot: expected 1 parameter, got 0"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.call);
        const KestrunRun run = RunScene(std::string("class Main {\n  function OnSetup(s) {\n    ") +
                                        row.call + ";\n    print(\"went on\");\n  }\n}\n");
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_TRUE(HasLine(run.output, row.line)) << run.output;
        EXPECT_NE(run.output.find("[|]   1: OnSetup() s.nut(3)\n"), std::string::npos) << run.output;
        EXPECT_FALSE(HasLine(run.output, "[S] went on")) << run.output;
    }
}

// A scene script cannot take the program down by growing without end: each growth is refused at
// its limit with a runtime error, the run ends with exit code 3 and no signal. A blob written into
// itself is no fault at all: it doubles and the script goes on.
TEST(ScriptErrorRun, GrowingPastALimitIsARuntimeErrorAndABlobWrittenIntoItselfDoubles)
{
    struct Row
    {
        const char* growth;
        const char* line;
    };
    const Row rows[] = {
        {"[0].resize(1 << 27)", "[!] Script runtime error: size too big: an array of 134217728 elements"},
        {"local text = \"x\"; while (true) text += text",
         "[!] Script runtime error: size too big: a string of 536870912 bytes"},
        {"local b = blob(1 << 20); while (true) { b.seek(b.len()); b.writeblob(b); }",
         "[!] Script runtime error: size too big: a blob of 536870912 bytes"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.growth);
        const KestrunRun run = RunScene(std::string("class Main {\n  function OnSetup(s) {\n    ") + row.growth +
                                        ";\n    print(\"went on\");\n  }\n}\n");
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_TRUE(HasLine(run.output, row.line)) << run.output;
        EXPECT_NE(run.output.find("[|]   1: OnSetup() s.nut(3)\n"), std::string::npos) << run.output;
        EXPECT_FALSE(HasLine(run.output, "[S] went on")) << run.output;
    }
    const KestrunRun run = RunScene("class Main {\n  function OnSetup(s) {\n"
                                    "    local b = blob(1 << 20);\n"
                                    "    b[0] = 7;\n"
                                    "    b.seek(b.len());\n"
                                    "    b.writeblob(b);\n"
                                    "    print(b.len() + \" \" + b[1 << 20]);\n"
                                    "    SceneEnd(s);\n  }\n}\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] 2097152 7")) << run.output;
}
