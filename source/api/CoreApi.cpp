/*
 * Registers the core script natives: an assertion, float power, two integer remainders, tests for
 * handle validity and identity, running a host command and renaming a host file. Each native reads
 * its arguments through ScriptArgs, starting at stack index 2. It then either pushes one result or
 * throws a script error. The command and rename natives first ask sqstd_hostadmits, so the host's
 * policy can refuse them before anything runs.
 */
#include "api/ScriptApi.h"
#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "platform/nHostFile.h"
#include "platform/nPlatform.h"
#include "platform/nstring/nString.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "squirrel/sqstdhost.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sys/wait.h>

namespace
{
constexpr size_t ShellOutputPiece = 255;

SQInteger Assert(HSQUIRRELVM vm)
{
    const ScriptArgs args(vm);
    // The text at index 3 becomes the thrown error, and only when the condition is false.
    if (!args.GetBool(2))
        return sq_throwerror(vm, args.GetString(3));
    return 0;
}

SQInteger Pow(HSQUIRRELVM vm)
{
    const ScriptArgs args(vm);
    // Both operands are widened to double for std::pow and the result is narrowed back, so Pow(2,
    // 0.5) pushes about 1.4142 as a float.
    return args.PushFloat(static_cast<float>(
        std::pow(static_cast<double>(args.GetFloat(2)), static_cast<double>(args.GetFloat(3)))));
}

// Division by 0, and the smallest integer by -1, would trap; both are script errors instead.
bool ReadDivision(HSQUIRRELVM vm, int32_t& dividend, int32_t& divisor)
{
    const ScriptArgs args(vm);
    dividend = args.GetInt(2);
    divisor = args.GetInt(3);
    // Example: -2147483648 / -1 would be 2147483648, which int32_t cannot hold. Both refusals give
    // the same "division by zero" message.
    return divisor != 0 && !(divisor == -1 && dividend == std::numeric_limits<int32_t>::min());
}

SQInteger Mod(HSQUIRRELVM vm)
{
    int32_t dividend = 0, divisor = 0;
    if (!ReadDivision(vm, dividend, divisor))
        return sq_throwerror(vm, "division by zero");
    // The % operator truncates toward zero, so Mod(-7, 3) pushes -1 and Mod(7, -3) pushes 1.
    return ScriptArgs(vm).PushInt(dividend % divisor);
}

SQInteger AbsMod(HSQUIRRELVM vm)
{
    int32_t dividend = 0, divisor = 0;
    if (!ReadDivision(vm, dividend, divisor))
        return sq_throwerror(vm, "division by zero");
    const int32_t remainder = dividend % divisor;
    // With a positive divisor the result lands in 0 to divisor - 1: -7 % 3 is -1, and -1 + 3
    // pushes 2.
    return ScriptArgs(vm).PushInt(remainder < 0 ? remainder + divisor : remainder);
}

SQInteger ObjectIsValid(HSQUIRRELVM vm)
{
    void* object = nullptr;
    if (!GetCObject(vm, 2, object, 0))
        return SQ_ERROR;
    return ScriptArgs(vm).PushBool(object != nullptr);
}

SQInteger ObjectIsSame(HSQUIRRELVM vm)
{
    void* first = nullptr;
    void* second = nullptr;
    if (!GetCObject(vm, 2, first, 0) || !GetCObject(vm, 3, second, 0))
        return SQ_ERROR;
    // Handles compare by the object address they hold, so two empty handles count as the same.
    return ScriptArgs(vm).PushBool(first == second);
}

SQInteger ShellExecute(HSQUIRRELVM vm)
{
    const ScriptArgs args(vm);
    nString command = args.GetString(2);
    const char* parameters = args.GetString(3);
    // The parameters are joined after one space only when they are not empty, so ("ls", "") runs
    // just "ls".
    if (parameters && parameters[0])
    {
        command += " ";
        command += parameters;
    }
    // A refused command answers as one whose pipe could not be opened.
    if (!sqstd_hostadmits(vm, SQHOST_RUNCOMMAND, "ShellExecute", command.GetText() ? command.GetText() : ""))
        return args.PushInt(-1);
    nLog& log = nLogHolder::Get();
    log << "[H] Execute command '" << command << "'\n\n";
    FILE* pipe = popen(command.GetText() ? command.GetText() : "", "r");
    if (!pipe)
        return args.PushInt(-1);
    char piece[ShellOutputPiece + 1];
    size_t length;
    // Output is read in pieces of at most 255 bytes, and the extra byte of the buffer holds the
    // terminator the log needs. The loop ends at end of file or on a read error.
    while ((length = std::fread(piece, 1, ShellOutputPiece, pipe)) > 0)
    {
        piece[length] = '\0';
        log << piece;
    }
    const int status = pclose(pipe);
    if (status == -1)
        return args.PushInt(-1);
    // A command ended by a signal, like a failed pclose, answers -1; otherwise the process's exit
    // code is pushed.
    return args.PushInt(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// Host paths of the working folder as content made on Windows writes them: a backslash separates
// and another letter case finds what the folder holds, as for every other file native.
SQInteger FileRename(HSQUIRRELVM vm)
{
    const ScriptArgs args(vm);
    const nString workingFolder;
    const nString from = HostResolvePath(workingFolder, nString(args.GetString(2)));
    const nString to = HostResolvePath(workingFolder, nString(args.GetString(3)));
    // Both paths must be admitted for writing before the rename is tried; the && chain stops at
    // the first refusal and pushes false.
    return args.PushBool(sqstd_hostadmits(vm, SQHOST_WRITEFILE, "FileRename", from.GetText()) &&
                         sqstd_hostadmits(vm, SQHOST_WRITEFILE, "FileRename", to.GetText()) &&
                         HostRenameFile(from, to));
}

// The IsValid entries for other handle types share ObjectIsValid, since each only tests whether
// the handle holds an object.
const nNativeEntry CoreNatives[] = {
    {"__Assert", Assert, ".bs"},
    {"Pow", Pow, ".ff"},
    {"Mod", Mod, ".ii"},
    {"AbsMod", AbsMod, ".ii"},
    {"ObjectIsValid", ObjectIsValid, ".x"},
    {"ObjectIsSame", ObjectIsSame, ".xx"},
    {"ShellExecute", ShellExecute, ".ss"},
    {"FileRename", FileRename, ".ss"},
    {"_Sleep", SleepNative, ".i"},
    {"AIPathIsValid", ObjectIsValid, ".x"},
    {"GeometryIsValid", ObjectIsValid, ".x"},
    {"ItemIsValid", ObjectIsValid, ".x"},
    {"MetatagIsValid", ObjectIsValid, ".x"},
    {"TextureIsValid", ObjectIsValid, ".x"},
    {"WidgetIsValid", ObjectIsValid, ".x"},
    {"WindowIsValid", ObjectIsValid, ".x"},
};
} // namespace

void RegisterCoreApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, CoreNatives);
}
