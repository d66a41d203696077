/*
 * Opens the machine that the script runners use and compiles and runs source text in it. print
 * goes to stdout, while compile errors and runtime errors (the latter with one line per stack
 * frame) go to errorStream. SetRunnerErrorStream can redirect errorStream for every machine in the
 * process. OpenRunnerMachine installs the handlers before it registers the natives and libraries.
 * It leaves the stack as it found it, and so does RunSource.
 */
#include "runner/Runner.h"

#include "runner/TestNatives.h"

#include "squirrel/sqstdblob.h"
#include "squirrel/sqstdio.h"
#include "squirrel/sqstdmath.h"
#include "squirrel/sqstdstring.h"
#include "squirrel/sqstdsystem.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// This is file-scope state shared by every machine in the process, so redirecting it affects all
// of them until it is set back.
FILE* errorStream = stderr;

void PrintToStdout(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vfprintf(stdout, fmt, args);
    va_end(args);
}

void PrintToStderr(HSQUIRRELVM, const SQChar* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vfprintf(errorStream, fmt, args);
    va_end(args);
}

void ReportCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column) {
    fprintf(errorStream, "[!] %s:%d:%d: %s\n", source, line, column, desc);
}

SQInteger ReportRuntimeError(HSQUIRRELVM v) {
    const SQChar* message = "unknown";
    // The handler receives the error object at index 2. If there is no such argument or it cannot
    // be turned into a string, the message stays "unknown".
    if (sq_gettop(v) >= 2 && SQ_SUCCEEDED(sq_tostring(v, 2))) sq_getstring(v, -1, &message);
    fprintf(errorStream, "[!] runtime error: %s\n", message);
    SQStackInfos si;
    // Levels count up from 1 until sq_stackinfos fails, so one line is printed per frame it
    // reports.
    for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
        fprintf(errorStream, "    at %s (%s:%d)\n", si.funcname, si.source, si.line);
    }
    return 0;
}

}  // namespace

void SetRunnerErrorStream(FILE* stream) { errorStream = stream; }

HSQUIRRELVM OpenRunnerMachine() {
    HSQUIRRELVM v = sq_open(1024);
    sq_setprintfunc(v, PrintToStdout, PrintToStderr);
    sq_setcompilererrorhandler(v, ReportCompileError);
    // sq_seterrorhandler takes the closure from the top of the stack, so the closure must be
    // pushed immediately before the call.
    sq_newclosure(v, ReportRuntimeError, 0);
    sq_seterrorhandler(v);
    RegisterTestNatives(v);
    // The standard libraries register into the table on top of the stack, which is why the root
    // table is pushed before them and popped afterwards.
    sq_pushroottable(v);
    sqstd_register_bloblib(v);
    sqstd_register_iolib(v);
    sqstd_register_systemlib(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    return v;
}

int RunSource(HSQUIRRELVM v, const std::string& source, const char* name) {
    // Passing SQTrue routes compile errors through ReportCompileError. On success the compiled
    // closure is left on top of the stack.
    if (SQ_FAILED(sq_compilebuffer(v, source.data(), (SQInteger)source.size(), name, SQTrue))) return 1;
    sq_pushroottable(v);
    // The single parameter is the root table pushed as this. No return value is kept, and runtime
    // errors reach ReportRuntimeError; the sq_pop that follows removes the closure.
    int status = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)) ? 0 : 1;
    sq_pop(v, 1);
    return status;
}

bool ReadWholeFile(const char* path, std::string& text) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    // Binary mode reads the bytes unchanged; an empty file gives empty text and still returns
    // true.
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}
