#include "runner/Runner.h"

#include <cstdio>
#include <string>

// Runs a script file: print goes to stdout, errors to stderr; exit code 1 after an error.
int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: sqrun script.nut\n");
        return 2;
    }
    std::string source;
    if (!ReadWholeFile(argv[1], source)) {
        fprintf(stderr, "[!] cannot read %s\n", argv[1]);
        return 2;
    }
    HSQUIRRELVM v = OpenRunnerMachine();
    int status = RunSource(v, source, argv[1]);
    sq_close(v);
    fflush(stdout);
    return status;
}
