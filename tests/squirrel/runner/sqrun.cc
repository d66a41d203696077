#include "runner/Runner.h"

#include <cstdio>
#include <string>

// Runs a script file: print goes to stdout, errors to stderr; exit code 1 after an error.
// Given several files, runs each in a machine of its own and ends what each printed with a
// record separator (0x1e) and its status ("0" or "1") on a line, so that a test comparing many
// scripts starts one process for all of them; the exit code is then 0.

// 0 after a normal end, 1 after a compile or runtime error, 2 when the file cannot be read.
static int RunScript(const char* path) {
    std::string source;
    if (!ReadWholeFile(path, source)) {
        fprintf(stderr, "[!] cannot read %s\n", path);
        return 2;
    }
    HSQUIRRELVM v = OpenRunnerMachine();
    int status = RunSource(v, source, path);
    sq_close(v);
    fflush(stdout);
    return status;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: sqrun script.nut [more.nut ...]\n");
        return 2;
    }
    if (argc == 2) return RunScript(argv[1]);
    for (int i = 1; i < argc; ++i) {
        int status = RunScript(argv[i]);
        if (status == 2) return 2;
        printf("\x1e%d\n", status);
        fflush(stdout);
    }
    return 0;
}
