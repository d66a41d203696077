/*
 * Checks the core script natives through a script fixture. Each case runs a script and compares
 * the text it prints, or the error it raises, with a fixed string. Further tests read the
 * fixture's log for shell commands and rename real files in the fixture's directory. Others
 * register the API a second time, and push math values from C++ into script classes that nad.nut
 * defines, reading them back on both sides. The pushers are also tried with that library never
 * loaded.
 */
#include "ScriptApiFixture.h"

#include "api/ScriptApi.h"
#include "core/math/nMinMax.h"
#include "core/math/nRect.h"
#include "script/binding/nScriptValuePush.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <regex>

namespace
{
// One script and the exact text Evaluate is expected to return for it, either printed output or an
// error message.
struct EvaluationCase
{
    const char* script;
    const char* expected;
};

class CoreApiTest : public ScriptApiFixture
{
};

TEST_F(CoreApiTest, CoreNativesAndConstantsAnswerAsDocumented)
{
    // Mod keeps the dividend's sign (-7 = 3 * -2 - 1 gives -1), while AbsMod gives the
    // non-negative remainder (-7 = 3 * -3 + 2 gives 2). Pow takes floats only, so integer
    // arguments raise a type error. The smallest 32-bit integer divided by -1, whose quotient
    // overflows, is expected to fail with the same message as a zero divisor. ShellExecute prints
    // the command's exit code.
    const EvaluationCase cases[] = {
        {"print(Mod(-7, 3))", "-1"},
        {"print(AbsMod(-7, 3))", "2"},
        {"print(AbsMod(7, 3))", "1"},
        {"print(Pow(2.0, 3.0))", "8"},
        {"Pow(2, 3)", "error: parameter 1 has an invalid type 'integer' ; expected: 'float'"},
        {"Mod(1, 0)", "error: division by zero"},
        {"AbsMod(-2147483647 - 1, -1)", "error: division by zero"},
        {"__Assert(false, \"boom\")", "error: boom"},
        {"__Assert(true, \"boom\"); print(\"fine\")", "fine"},
        {"print(SystemClockFrequency)", "10000"},
        {"print(EngineTypeDeletednative + \",\" + EngineTypeSceneGroup + \",\" + EngineTypeCollisionShape)", "1,23,38"},
        {"print(EngineTypeProjectLayer + \",\" + EngineTypeAnimationSource + \",\" + EngineTypeResourceSet)", "46,47,4"},
        {"print(ShellExecute(\"exit\", \"3\"))", "3"},
        {"print(typeof CObject() + typeof GeometryTemplate)", "CObjectclass"},
    };
    // The script goes into each failure message, so a failing row can be told apart from the
    // others.
    for (const EvaluationCase& c : cases)
        EXPECT_EQ(Evaluate(c.script), c.expected) << c.script;
}

TEST_F(CoreApiTest, ShellExecuteLogsTheCommandAndItsOutput)
{
    Reopen();
    Run("print(ShellExecute(\"echo\", \"hello\"));");
    // Index 0 must be the command line itself. The command's output may land on any later line,
    // and the script's last printed line is the exit code, zero here.
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "[H] Execute command 'echo hello'\n\n");
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "hello\n"), log.lines.end());
    EXPECT_EQ(ScriptLines().back(), "[S] 0\n");
}

TEST_F(CoreApiTest, FileRenameRefusesAnExistingTarget)
{
    // Both files exist before the script runs, so the first rename targets a name that is already
    // taken.
    std::ofstream(directory + "/a.txt") << "a";
    std::ofstream(directory + "/b.txt") << "b";
    const std::string script = "print(FileRename(\"" + directory + "/a.txt\", \"" + directory + "/b.txt\")); print(FileRename(\"" +
                               directory + "/a.txt\", \"" + directory + "/c.txt\"));";
    // Two prints with no separator: the rename onto b.txt returns false, and the rename to the
    // free name c.txt returns true.
    EXPECT_EQ(Evaluate(script), "falsetrue");
}

// Paths as a Windows editor writes them: backslashes, and letters (accented ones too) in another case.
TEST_F(CoreApiTest, FileRenameFindsWindowsPathsWhateverTheirCase)
{
    std::filesystem::create_directories(directory + "/Saves");
    std::ofstream(directory + "/Saves/Fumée.TXT") << "smoke";
    // The same directory spelled with backslashes. The @ strings in the script keep those
    // backslashes literal.
    const std::string windowsDirectory = std::regex_replace(directory, std::regex("/"), "\\\\");
    const std::string script = "print(FileRename(@\"" + windowsDirectory + "\\SAVES\\FUMÉE.txt\", @\"" +
                               windowsDirectory + "\\saves\\Slot1.txt\")); print(FileRename(@\"" +
                               windowsDirectory + "\\saves\\fumée.txt\", \"" + directory + "/x.txt\"));";
    // The first rename reaches Fumée.TXT through SAVES and FUMÉE written in other cases, and moves
    // it to Slot1.txt in the same folder. The second rename then names a file that no longer
    // exists, so it returns false.
    EXPECT_EQ(Evaluate(script), "truefalse");
    std::ifstream renamed(directory + "/Saves/Slot1.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(renamed), {}), "smoke");
    EXPECT_FALSE(std::filesystem::exists(directory + "/Saves/Fumée.TXT"));
}

TEST_F(CoreApiTest, RegisteringTwiceLeavesOneSlotPerName)
{
    // A further registration on the same VM must not add copies of root slots. The script counts
    // three sample names and expects each to appear exactly once.
    RegisterScriptApi(machine.GetHandle());
    Run("local count = 0; foreach (k, v in getroottable()) if (k == \"Mod\" || k == \"Vector\" || k == \"EngineTypeItem\") ++count; print(count);");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] 3\n"});
}

TEST_F(CoreApiTest, PushersFillTheScriptClassesOfTheLibrary)
{
    std::ifstream library(KESTRUN_DATA_DIR "/core/scriptlib/nad.nut");
    std::string text((std::istreambuf_iterator<char>(library)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Run(text, "nad.nut"));
    HSQUIRRELVM vm = machine.GetHandle();
    // The stack height is saved so each push below can be undone with sq_settop.
    const SQInteger top = sq_gettop(vm);
    ASSERT_TRUE(PushMinMax(vm, nMinMax(nVector(1, 2, 3), nVector(4, 5, 6))));
    sq_pushroottable(vm);
    sq_pushstring(vm, "box", -1);
    // The stack holds the MinMax instance, the root table and the key. Copying the instance to the
    // top lets sq_newslot at -3 store it in the root table as box.
    sq_push(vm, -3);
    sq_newslot(vm, -3, SQFalse);
    sq_settop(vm, top);
    nRect rect{1, 2, 3, 4};
    ASSERT_TRUE(PushRect(vm, rect));
    nRect read;
    // GetRectArg reads the instance just pushed. The third and fourth values given to the nRect
    // come back as x1 and y1.
    ASSERT_TRUE(GetRectArg(vm, -1, read));
    EXPECT_EQ(read.x1, 3);
    EXPECT_EQ(read.y1, 4);
    sq_settop(vm, top);
    // V prints a vector's four components, so the pushed vectors show a w of 1. The script also
    // stores a Rect whose ex, 3.0e10, lies beyond the 32-bit range.
    Run("function V(v) { return format(\"(%g,%g,%g,%g)\", v.x, v.y, v.z, v.w); }\n"
        "print(V(box.min) + V(box.max)); local r = Rect(); r.ex = 3.0e10; ::rect <- r;");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] (1,2,3,1)(4,5,6,1)\n"});
    sq_pushroottable(vm);
    sq_pushstring(vm, "rect", -1);
    sq_get(vm, -2);
    ASSERT_TRUE(GetRectArg(vm, -1, read));
    // The out-of-range float is read back clamped to INT_MAX.
    EXPECT_EQ(read.x1, INT_MAX);
    sq_settop(vm, top);
}

// Natives fill bare instances; scripts give the values to the constructors.
TEST_F(CoreApiTest, LibraryClassesTakeTheirValuesFromTheirConstructors)
{
    std::ifstream library(KESTRUN_DATA_DIR "/core/scriptlib/nad.nut");
    ASSERT_TRUE(Run(std::string(std::istreambuf_iterator<char>(library), std::istreambuf_iterator<char>()),
                    "nad.nut"));
    // Rect turns integer arguments into floats and leaves omitted ones at 0. MinMax copies the
    // vectors it is given, so changing a afterwards leaves b.min.x at 1. Instances made without
    // arguments share no vectors, neither with each other nor between their own min and max.
    const EvaluationCase cases[] = {
        {"local r = Rect(1, 2, 300, 1000); print(r.sx + \",\" + r.sy + \",\" + r.ex + \",\" + r.ey + \" \" + "
         "typeof r.ex)",
         "1,2,300,1000 float"},
        {"local r = Rect(7); print(r.sx + \",\" + r.ey + \" \" + typeof r.ey)", "7,0 float"},
        {"local a = Vector(1, 2, 3); local b = MinMax(a, Vector(4, 5, 6)); a.x = 9; print(b.min.x + \",\" + "
         "b.max.z)",
         "1,6"},
        {"local a = MinMax(); local b = MinMax(); a.min.x = 1; a.max.y = 2; print(b.min.x + \",\" + a.min.y)",
         "0,0"},
    };
    for (const EvaluationCase& c : cases)
        EXPECT_EQ(Evaluate(c.script), c.expected) << c.script;
}

TEST_F(CoreApiTest, PushersWithoutTheLibraryReportABindingErrorAndPushNothing)
{
    HSQUIRRELVM vm = machine.GetHandle();
    const SQInteger top = sq_gettop(vm);
    // With nad.nut never run, neither class exists. Each pusher must return false, leave the stack
    // as it was and log a binding error.
    EXPECT_FALSE(PushMinMax(vm, nMinMax()));
    EXPECT_FALSE(PushRect(vm, nRect{}));
    EXPECT_EQ(sq_gettop(vm), top);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "[|] Call stack (Binding error: Class 'MinMax' is not declared.):\n"),
              log.lines.end());
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "[|] Call stack (Binding error: Failed to create Rect instance.):\n"),
              log.lines.end());
}
} // namespace
