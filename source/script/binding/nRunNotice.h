#pragma once

#include "squirrel/squirrel.h"

// Logs the line the first time the calling machine is asked to, and never again in its run: a
// native that a frame loop calls says such a line once, not once a frame.
void LogOncePerRun(HSQUIRRELVM vm, const char* line);
