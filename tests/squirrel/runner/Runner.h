#pragma once

#include "squirrel/squirrel.h"

#include <cstdio>
#include <string>

// The machine the script runners open: print goes to stdout, errors to stderr, with the test
// natives and the standard libraries registered.
HSQUIRRELVM OpenRunnerMachine();

// Where the runner's machines write errors (stderr unless set).
void SetRunnerErrorStream(FILE* stream);

// Compiles and runs the source with the root table as `this`; 0, or 1 after an error.
int RunSource(HSQUIRRELVM v, const std::string& source, const char* name);

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const char* path, std::string& text);
