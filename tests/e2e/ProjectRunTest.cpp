/*
 * Runs the engine binary end to end on small projects and scenes written into a temporary
 * directory, and checks its exit code and its log. A table of cases gives each run's files,
 * arguments, expected code, texts that must appear exactly once and texts that must not appear at
 * all. A parameterised test runs one case per instance through RunIn, which adds the core data
 * directory to the arguments. Separate tests cover the run-time limit, stop signals, and a second
 * signal against a script stuck in a loop. The signal tests drive KestrunProcess directly so they
 * can wait for output before signalling.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using Files = std::vector<std::pair<std::string, std::string>>;

// The project names script main.nut with class Main; cases that use it write main.nut themselves,
// or leave it out to make start-up fail.
const char* const GameProject =
    "<NML=1.0>\n<Environment=<Name=\"Demo\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>";
// "-P" opens the first file as a project, and "-r none" "-m none" pick no video and no sound
// output, so these runs need no display or audio device.
const std::vector<std::string> ProjectRun = {"game.ngp", "-P", "-r", "none", "-m", "none"};
// A scene with no items whose script unit is class S of s.nut; tests pair it with one of the S
// scripts below.
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>";
// Ends the scene on its third update, so "frame 4" must never be printed.
const char* const SceneScript =
    "class S { n = 0; function OnUpdate(s) { n++; print(\"frame \" + n); if (n == 3) SceneEnd(s); } }";
// The scene's globals name a texture that is not there.
const char* const MissingTextureScene =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>"
    "<Globals=<Irradiance=\"missing.tga\">>>";
// One active object naming a geometry file that no case writes, and no script unit, so the missing
// file is the only thing the run reports.
const char* const MissingGeometryScene =
    "<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"Crate\"><UId=0><Active>><Object=<Item><Geometry=\"crate.nml\">>>>>";
// Never ends on its own: the cases stop it with -time_live, with the missing-resource exit, or
// with a signal.
const char* const EndlessSceneScript =
    "class S { n = 0; function OnUpdate(s) { n++; print(\"frame \" + n); } }";

// A project script: OnSetup and OnUpdate bodies; OnUpdate counts its calls in "frames".
std::string MainScript(const std::string& setup, const std::string& update)
{
    // frames is raised before the print, so the first update prints "frame 1"; the update text
    // runs after the print, so "if (frames == 2) ProjectEnd(p);" ends the project only after
    // "frame 2" has been printed.
    return "class Main\n{\n    frames = 0;\n    function OnSetup(p) { " + setup +
           " }\n    function OnUpdate(p) { frames++; print(\"frame \" + frames); " + update + " }\n}\n";
}

// The arguments are taken by value, so the shared ProjectRun list stays as it is; With(ProjectRun,
// {"-time_live", "1"}) gives its six entries followed by the two new ones.
std::vector<std::string> With(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching again from at + 1 counts overlapping matches, so "aa" occurs twice in "aaa"; an
    // empty part matches at every position from 0 to the text's size, giving size + 1.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every run has the core data, whose default font start-up loads.
KestrunRun RunIn(const Files& files, std::vector<std::string> arguments)
{
    // Each run gets its own fresh directory, so no case sees another case's files.
    TemporaryDirectory directory;
    for (const auto& [name, content] : files)
        directory.WriteFile(name, content);
    // The core data is appended after the case's own arguments, so it comes last even when a case
    // ends with "-Ds" and its values.
    arguments.insert(arguments.end(), {"-CC", KESTRUN_DATA_DIR "/core"});
    return RunKestrun(directory.Path(), arguments);
}

// One end-to-end run with the result it must produce.
struct RunCase
{
    const char* description;
    Files files;
    std::vector<std::string> arguments;
    // The cases use 0 for a normal end, 3 for script errors and missing resources found while
    // running, and 2 for failures at start-up or for the list and unknown-device runs.
    int exitCode;
    // Each text must occur exactly once in the output, so duplicated log lines fail as well as
    // missing ones.
    std::vector<std::string> mentioned;
    // Each text must not occur anywhere in the output; "[!]" here asserts that no error at all was
    // logged.
    std::vector<std::string> notMentioned;
};

// A case's position in this array is its test parameter, so a new case added here becomes a new
// test instance without further registration.
const RunCase RunCases[] = {
    {"a scene ended by its script",
     {{"s.nms", SceneFile}, {"s.nut", SceneScript}},
     {"s.nms", "-r", "none", "-m", "none"},
     0,
     {"[H] Opening data source from 's.nms' (Scene).\n", "[S] frame 1\n", "[S] frame 2\n", "[S] frame 3\n",
      "Freeing 1 resource cache(s)...\n", "Done.\n"},
     {"[S] frame 4\n", "[!]"}},
    {"the profiler runs without its fonts",
     {{"s.nms", SceneFile}, {"s.nut", SceneScript}},
     {"s.nms", "-r", "none", "-m", "none", "-enable_profiler"},
     0,
     {"[S] frame 3\n", "Done.\n"},
     {"[S] frame 4\n", "[!]"}},
    {"an endless scene ends at its run-time limit",
     {{"s.nms", SceneFile}, {"s.nut", EndlessSceneScript}},
     {"s.nms", "-r", "none", "-m", "none", "-time_live", "1"},
     0,
     {"[S] frame 1\n", "Done.\n"},
     {"[!]"}},
    {"a scene script error ends the run with code 3",
     {{"s.nms", SceneFile}, {"s.nut", "class S { function OnUpdate(s) { throw \"boom\"; } }"}},
     {"s.nms", "-r", "none", "-m", "none"},
     3,
     {"[!] Script runtime error: boom\n", "Done.\n"},
     {}},
    // The runtime-error hook stops the machine inside a function run by call or acall too: the try
    // around the call does not keep the game going.
    {"a runtime error inside call stops the run with code 3 past its try",
     {{"game.ngp", GameProject},
      {"main.nut", "function Boom() { local t = null; return t.x; }\n" +
                       MainScript("try { Boom.call(this); } catch (e) { print(\"caught\"); } print(\"went on\");",
                                  "ProjectEnd(p);")}},
     ProjectRun,
     3,
     {"[!] Script runtime error: the index 'x' does not exist\n", "Done.\n"},
     {"[S] caught", "[S] went on", "[S] frame 1"}},
    {"a runtime error inside acall stops the run with code 3 past its try",
     {{"game.ngp", GameProject},
      {"main.nut", "function Boom() { local t = null; return t.x; }\n" +
                       MainScript("try { Boom.acall([this]); } catch (e) { print(\"caught\"); } print(\"went on\");",
                                  "ProjectEnd(p);")}},
     ProjectRun,
     3,
     {"[!] Script runtime error: the index 'x' does not exist\n", "Done.\n"},
     {"[S] caught", "[S] went on", "[S] frame 1"}},
    {"a scene unit that does not compile runs nothing of it, and the run goes on and ends with code 3",
     {{"s.nms", SceneFile}, {"s.nut", "class S { function OnUpdate(s) { SceneEnd(s); }"}},
     {"s.nms", "-r", "none", "-m", "none", "-time_live", "1"},
     3,
     {"[!] Script compile error in 's.nut' line 1: expected 'IDENTIFIER'\n", "Done.\n"},
     {}},
    {"an included file that does not compile ends the run with code 3 after it went on",
     {{"game.ngp", GameProject},
      {"main.nut", MainScript("Include(\"bad.nut\"); print(\"went on\");", "ProjectEnd(p);")},
      {"bad.nut", "function f( {"}},
     ProjectRun,
     3,
     {"[!] Script compile error in 'bad.nut'", "[S] went on\n", "[S] frame 1\n", "Done.\n"},
     {}},
    {"a compilestring failure the script handles does not count",
     {{"game.ngp", GameProject},
      {"main.nut", MainScript("try { compilestring(\"function f( {\"); } catch (e) { print(\"caught\"); }",
                              "ProjectEnd(p);")}},
     ProjectRun,
     0,
     {"[S] caught\n", "[S] frame 1\n", "Done.\n"},
     {"[!]"}},
    {"a missing resource ends the run after its first frame with code 3",
     {{"s.nms", MissingTextureScene}, {"s.nut", EndlessSceneScript}},
     {"s.nms", "-r", "none", "-m", "none"},
     3,
     {"[S] frame 1\n", "[!] Exiting due to missing resources.\n", "Done.\n"},
     {"[S] frame 2\n"}},
    {"missing resources can be ignored",
     {{"s.nms", MissingTextureScene}, {"s.nut", EndlessSceneScript}},
     {"s.nms", "-r", "none", "-m", "none", "-ignore_missing", "-time_live", "1"},
     0,
     {"[!] Failed to locate 'missing.tga', could not load texture.\n", "[S] frame 2\n", "Done.\n"},
     {"Exiting due to missing resources"}},
    {"an object naming a missing geometry ends the run with code 3",
     {{"s.nms", MissingGeometryScene}},
     {"s.nms", "-r", "none", "-m", "none"},
     3,
     {"[!] Could not access file 'crate.nml'.\n", "[!] Exiting due to missing resources.\n", "Done.\n"},
     {}},
    {"a missing geometry can be ignored",
     {{"s.nms", MissingGeometryScene}},
     {"s.nms", "-r", "none", "-m", "none", "-ignore_missing", "-time_live", "1"},
     0,
     {"[!] Could not access file 'crate.nml'.\n", "Done.\n"},
     {"Exiting due to missing resources"}},
    {"a project ended by its script",
     {{"game.ngp", GameProject},
      {"main.nut", MainScript("print(\"setup \" + g_context_project);", "if (frames == 2) ProjectEnd(p);")}},
     ProjectRun,
     0,
     {"[H] Opening data source from 'game.ngp' (Project).\n", "Parsing NML environment...\n",
      "[S] setup true\n", "[S] frame 1\n", "[S] frame 2\n", "Freeing 1 resource cache(s)...\n", "Done.\n"},
     {"[S] frame 3\n", "[!]"}},
    {"a scene the script made and let go leaves g_scene null",
     {{"game.ngp", GameProject},
      {"main.nut",
       MainScript("local s = ProjectNewScene(p); s = null;",
                  "print(\"g_scene \" + (g_scene == null ? \"null\" : \"set\")); ProjectEnd(p);")}},
     ProjectRun,
     0,
     {"[S] g_scene null\n"},
     {"[!]"}},
    {"an unload asked for again while the project hears of it is refused",
     {{"game.ngp", GameProject},
      {"empty.nms", "<NML=1.0>\n<Scene=<Items>>"},
      {"main.nut",
       "class Main {\n"
       "  function OnSetup(p) { ProjectUnloadScene(p, ProjectInstantiateScene(p, \"empty.nms\")); }\n"
       "  function OnUnloadScene(p, i) { print(\"unloading\"); ProjectUnloadScene(p, i); }\n"
       "  function OnUpdate(p) { print(\"scenes \" + ObjectIsValid(ProjectFindScene(p, \"empty.nms\"))); "
       "ProjectEnd(p); }\n"
       "}\n"}},
     ProjectRun,
     0,
     {"[S] unloading\n", "[*] Scene instance 'empty.nms' is already being unloaded.\n", "[S] scenes false\n"},
     {"[!]"}},
    {"a script error ends the run with code 3",
     {{"game.ngp", GameProject}, {"main.nut", MainScript("", "throw \"boom\";")}},
     ProjectRun,
     3,
     {"[!] Script runtime error: boom\n", "[S] frame 1\n", "Done.\n"},
     {"[S] frame 2\n"}},
    {"a compile error is logged and the project class is missing",
     {{"game.ngp", GameProject}, {"main.nut", "class Main {"}},
     ProjectRun,
     2,
     {"[!] Script compile error in 'main.nut'",
      "[!] Could not instantiate the project script 'main.nut' with class 'Main'.\n"},
     {}},
    {"a missing project class fails start-up",
     {{"game.ngp", GameProject}, {"main.nut", "class Other {}"}},
     ProjectRun,
     2,
     {"[*] Script class 'Main' not found in 'main.nut'.\n",
      "[!] Could not instantiate the project script 'main.nut' with class 'Main'.\n"},
     {}},
    {"a scene unit whose file lacks its class runs on and says so once",
     {{"s.nms", SceneFile}, {"s.nut", "class Other {}"}},
     {"s.nms", "-r", "none", "-m", "none", "-time_live", "1"},
     0,
     {"[*] Script class 'S' not found in 's.nut'.\n", "Done.\n"},
     {"[!]"}},
    {"a missing project script fails start-up",
     {{"game.ngp", GameProject}},
     ProjectRun,
     2,
     {"[!] Could not instantiate the project script 'main.nut' with class 'Main'.\n"},
     {}},
    {"a project without a script unit runs",
     {{"game.ngp", "<NML=1.0>\n<Environment=<Name=\"Empty\">>"}},
     With(ProjectRun, {"-time_live", "1"}),
     0,
     {"Parsing NML environment...\n", "Done.\n"},
     {"[!]"}},
    {"a scene file is no project",
     {{"s.nms", "<NML=1.0>\n<Scene=<Items>>"}},
     {"s.nms", "-P", "-r", "none", "-m", "none"},
     2,
     {"[!] Could not parse environment. Root tag id is incorrect (Scene).\n"},
     {}},
    {"a project file is no scene",
     {{"game.ngp", GameProject}, {"main.nut", MainScript("", "")}},
     {"game.ngp", "-r", "none", "-m", "none"},
     2,
     {"[H] Opening data source from 'game.ngp' (Scene).\n", "[!] No <Scene> tag in 'game.ngp'.\n"},
     {}},
    {"defines are set after the included scripts ran",
     {{"game.ngp", GameProject},
      {"inc.nut", "who <- \"include\"; print(\"included \" + who);"},
      {"main.nut", MainScript("print(\"hi \" + who);", "ProjectEnd(p);")}},
     With(ProjectRun, {"-I", "inc.nut", "-Ds", "who", "world"}),
     0,
     {"[S] included include\n", "[S] hi world\n"},
     {"[!]"}},
    {"the initial script globals",
     {{"game.ngp", GameProject},
      {"main.nut",
       MainScript("print(g_dt_frame + \" \" + g_raw_dt_frame + \" \" + g_width + \"x\" + g_height + "
                  "\" \" + typeof g_clock);",
                  "ProjectEnd(p);")}},
     With(ProjectRun, {"-Ds", "unused", "x"}),
     0,
     {"[S] 0.0166667 0.0166667 1280x720 float\n"},
     {}},
    {"the renderer list",
     {},
     {"game.ngp", "-P", "-r", "list", "-m", "none"},
     2,
     {"Available renderer ID:\n\n'none'\t\t\t\t: No video output.\n'egl2'\t\t\t\t: OpenGL ES 2.0 based "
      "hardware "
      "renderer.\n\n"},
     {"[!]"}},
    {"the mixer list",
     {},
     {"game.ngp", "-P", "-r", "none", "-m", "list"},
     2,
     {"Available mixer ID:\n\n'none'\t\t\t\t: No sound output.\n'al'\t\t\t\t: OpenAL based hardware mixer.\n"
      "'soft'\t\t\t\t: Platform independent software mixer.\n'file' <output.wav>\t: Software mixer with "
      "output "
      "to file.\n\n"},
     {"[!]"}},
    {"an unknown renderer fails silently",
     {},
     {"game.ngp", "-P", "-r", "bogus", "-m", "none"},
     2,
     {},
     {"[!]"}},
    {"an unknown mixer fails silently", {}, {"game.ngp", "-P", "-r", "none", "-m", "bogus"}, 2, {}, {"[!]"}},
    {"the GPU renderer without a display",
     {},
     {"game.ngp", "-P", "-m", "none"},
     2,
     {"[!] Could not open the display: "},
     {}},
    {"a mixer output file that cannot be written",
     {},
     {"game.ngp", "-P", "-r", "none", "-m", "file", "-Mf", "missing/dir/out.wav"},
     2,
     {"[!] Could not open the sound output file 'missing/dir/out.wav': the folder 'missing' does not exist.\n"},
     {}},
};

// One case per test, so that each run of the binary is timed and reported on its own.
class ProjectRunCase : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ProjectRunCase, RunsUntilItsEndAndExitsWithItsCode)
{
    // GetParam is an index produced by the Range in INSTANTIATE_TEST_SUITE_P, so it always falls
    // inside RunCases.
    const RunCase& testCase = RunCases[GetParam()];
    // Attaches the case's description to every failure below, since the parameter index alone does
    // not say which run failed.
    SCOPED_TRACE(testCase.description);
    const KestrunRun run = RunIn(testCase.files, testCase.arguments);
    EXPECT_EQ(run.exitCode, testCase.exitCode) << run.output;
    // Count must be exactly 1, not merely non-zero, which catches a line logged twice as well as
    // one never logged.
    for (const std::string& text : testCase.mentioned)
        EXPECT_EQ(Count(run.output, text), 1u) << text << "\n" << run.output;
    for (const std::string& text : testCase.notMentioned)
        EXPECT_EQ(run.output.find(text), std::string::npos) << text << "\n" << run.output;
}

// Range excludes its end, so the indexes run from 0 to one less than the number of cases.
INSTANTIATE_TEST_SUITE_P(ProjectRun, ProjectRunCase, ::testing::Range<size_t>(0, std::size(RunCases)));

TEST(ProjectRun, RunTimeLimitEndsAnEndlessProject)
{
    // The clock starts before the directory is written and the process is launched, so the
    // measured time includes start-up and shut-down as well as the one-second limit.
    const auto start = std::chrono::steady_clock::now();
    const KestrunRun run = RunIn({{"game.ngp", GameProject}, {"main.nut", MainScript("", "")}},
                                 With(ProjectRun, {"-time_live", "1"}));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // At least one second shows the run was not cut short before its limit of one second.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 30.0); // ends by the limit, not by a hang: start-up and shut-down under the
                              // sanitizers on a loaded machine take a few seconds more
    EXPECT_NE(run.output.find("Done.\n"), std::string::npos);
}

TEST(ProjectRun, StopSignalsEndAnEndlessProjectOrSceneThroughItsShutDown)
{
    // Each endless run pairs its files with its arguments; the two entries cover a project and a
    // scene, so each kind is stopped by each signal.
    struct EndlessRun
    {
        Files files;
        std::vector<std::string> arguments;
    };
    const EndlessRun runs[] = {
        {{{"game.ngp", GameProject}, {"main.nut", MainScript("", "")}}, ProjectRun},
        {{{"s.nms", SceneFile}, {"s.nut", EndlessSceneScript}}, {"s.nms", "-r", "none", "-m", "none"}},
    };
    for (const EndlessRun& endless : runs)
        for (const int signalNumber : {SIGINT, SIGTERM})
        {
            // Names the run's first argument and the signal number, so a failure shows which file
            // and which signal it came from.
            SCOPED_TRACE(endless.arguments[0] + " " + std::to_string(signalNumber));
            TemporaryDirectory directory;
            for (const auto& [name, content] : endless.files)
                directory.WriteFile(name, content);
            // The process is started directly instead of through RunIn so the test can act while
            // it runs; these arguments carry no "-CC" core data.
            KestrunProcess process(directory.Path(), endless.arguments);
            // Waiting for the first frame, for up to 20 seconds, makes the signal arrive once the
            // update loop is running rather than during start-up.
            ASSERT_TRUE(process.WaitForText("[S] frame 1\n", 20.0)) << process.Output();
            process.Signal(signalNumber);
            const KestrunRun run = process.Wait();
            // Exit code 0 together with the cache-freeing and "Done." lines shows the signal led
            // to the normal shut-down path instead of killing the process.
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_NE(run.output.find("Freeing 1 resource cache(s)...\nDone.\n"), std::string::npos)
                << run.output;
        }
}

TEST(ProjectRun, ASecondSignalStopsAHungScript)
{
    TemporaryDirectory directory;
    directory.WriteFile("game.ngp", GameProject);
    // OnUpdate prints "hung" and then loops forever, so the first signal arrives while the script
    // is running and cannot end the run at a frame boundary.
    directory.WriteFile("main.nut", MainScript("", "print(\"hung\"); while (true) {}"));
    KestrunProcess process(directory.Path(), ProjectRun);
    // The first signal is sent only after "hung" is seen, so both signals reach the process while
    // the loop is running.
    ASSERT_TRUE(process.WaitForText("[S] hung\n", 20.0)) << process.Output();
    process.Signal(SIGINT);
    // Two signals sent at once would arrive as one.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    process.Signal(SIGINT);
    // -SIGINT here, against 0 in the test above, means the process was ended by the second signal
    // itself instead of finishing through its shut-down.
    EXPECT_EQ(process.Wait().exitCode, -SIGINT);
}

} // namespace
