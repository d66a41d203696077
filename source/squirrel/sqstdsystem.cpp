/*
 * Native functions that give scripts the environment, shell commands, a process clock, calendar
 * time and date parts, and file removal and renaming. Each one reads its arguments from stack
 * index 2 on, because index 1 holds the receiver. It returns 1 after pushing a result, 0 when it
 * pushes nothing, or whatever sq_throwerror returns. Running a command or changing a file first
 * asks sqstd_hostadmits. kSystemFunctions binds the script names, and sqstd_register_systemlib
 * adds them to the table on top of the stack.
 */
#include "squirrel/sqstdsystem.h"

#include "squirrel/sqstdhost.h"
#include "squirrel/sqstdregister.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// clock() measures wall time from the start of the process, not processor time.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

// The typemasks already demand a string here; the empty default is returned only if sq_getstring
// leaves s unset.
const SQChar* StringArg(HSQUIRRELVM v, SQInteger idx) {
    const SQChar* s = "";
    sq_getstring(v, idx, &s);
    return s;
}

SQInteger GetEnv(HSQUIRRELVM v) {
    // An unset variable returns 0 and pushes nothing, while a set but empty one pushes "".
    const char* value = std::getenv(StringArg(v, 2));
    if (!value) return 0;
    sq_pushstring(v, value, -1);
    return 1;
}

// A refused command answers as one that could not be started.
SQInteger System(HSQUIRRELVM v) {
    const SQChar* command = StringArg(v, 2);
    if (!sqstd_hostadmits(v, SQHOST_RUNCOMMAND, "system", command)) {
        sq_pushinteger(v, -1);
        return 1;
    }
    // The raw std::system status is returned, in the platform's own encoding of exit codes.
    sq_pushinteger(v, (SQInteger)std::system(command));
    return 1;
}

SQInteger Clock(HSQUIRRELVM v) {
    // The count is taken in double and then narrowed to SQFloat, a 32-bit float, so at 16384
    // seconds its step is already about 2 milliseconds.
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - kProcessStart;
    sq_pushfloat(v, (SQFloat)elapsed.count());
    return 1;
}

SQInteger Time(HSQUIRRELVM v) {
    sq_pushinteger(v, (SQInteger)std::time(nullptr));
    return 1;
}

SQInteger Remove(HSQUIRRELVM v) {
    const SQChar* path = StringArg(v, 2);
    if (!sqstd_hostadmits(v, SQHOST_WRITEFILE, "remove", path) || std::remove(path) != 0)
        return sq_throwerror(v, "remove() failed");
    return 0;
}

// As on Windows, an existing target is never replaced.
SQInteger Rename(HSQUIRRELVM v) {
    const SQChar* from = StringArg(v, 2);
    const SQChar* to = StringArg(v, 3);
    if (!sqstd_hostadmits(v, SQHOST_WRITEFILE, "rename", from) ||
        !sqstd_hostadmits(v, SQHOST_WRITEFILE, "rename", to)) {
        return sq_throwerror(v, "rename() failed");
    }
    std::error_code ec;
    // symlink_status treats a dangling link as an existing target. If the target cannot be
    // examined, ec is set and the status reads as absent, so the rename is still attempted.
    if (std::filesystem::exists(std::filesystem::symlink_status(to, ec))) {
        return sq_throwerror(v, "rename() failed: the target exists");
    }
    if (std::rename(from, to) != 0) return sq_throwerror(v, "rename() failed");
    return 0;
}

// The value is pushed above the table, so the table must be on top when this is called; it then
// sits at -2 for the store.
void SetInteger(HSQUIRRELVM v, const SQChar* name, SQInteger value) {
    sq_pushinteger(v, value);
    sqstdSetSlot(v, -2, name);
}

SQInteger Date(HSQUIRRELVM v) {
    std::time_t t = std::time(nullptr);
    SQInteger format = 'l';
    // The receiver is entry 1, so a top above 1 means seconds were passed, and a top above 2 means
    // a format was passed too.
    if (sq_gettop(v) > 1) {
        SQInteger seconds = 0;
        sq_getinteger(v, 2, &seconds);
        t = (std::time_t)seconds;
    }
    // The format is a character code: 'u' (117) picks UTC and 'l' (108) picks local time; any
    // other value raises an error.
    if (sq_gettop(v) > 2) sq_getinteger(v, 3, &format);
    std::tm parts{};
    if (format == 'u') {
        if (!gmtime_r(&t, &parts)) return sq_throwerror(v, "the time cannot be converted");
    } else if (format == 'l') {
        if (!localtime_r(&t, &parts)) return sq_throwerror(v, "the time cannot be converted");
    } else {
        return sq_throwerror(v, "invalid format: 'l' (local time) or 'u' (UTC) expected");
    }
    sq_newtable(v);
    SetInteger(v, "sec", parts.tm_sec);
    SetInteger(v, "min", parts.tm_min);
    SetInteger(v, "hour", parts.tm_hour);
    SetInteger(v, "day", parts.tm_mday);
    // tm_mon stays 0-based, with 0 for January, while tm_year counts from 1900, so 1900 is added
    // to it.
    SetInteger(v, "month", parts.tm_mon);
    SetInteger(v, "year", parts.tm_year + 1900);
    SetInteger(v, "wday", parts.tm_wday);
    SetInteger(v, "yday", parts.tm_yday);
    return 1;
}

// nparamscheck counts the receiver: clock takes no script argument and checks 1, and rename takes
// two and checks 3. date's -1 sets only a minimum. The all-null entry ends the list.
const SQRegFunction kSystemFunctions[] = {
    {"getenv", GetEnv, 2, ".s"},
    {"system", System, 2, ".s"},
    {"clock", Clock, 1, nullptr},
    {"time", Time, 1, nullptr},
    {"date", Date, -1, ".nn"},
    {"remove", Remove, 2, ".s"},
    {"rename", Rename, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr}};

}  // namespace

SQRESULT sqstd_register_systemlib(HSQUIRRELVM v) { return sqstdRegisterFunctions(v, -1, kSystemFunctions); }
