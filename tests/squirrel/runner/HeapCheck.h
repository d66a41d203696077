#pragma once

#include "squirrel/squirrel.h"

#include <string>

// What an allocation-failure run checks once its script has ended: every table and class the
// machine still holds answers a lookup of each key it holds with that key's own slot, counts what
// a walk finds, and keeps its member handles within its member lists; and, after a collection,
// no object is left that nothing holds (it would live until the machine closes). Empty when
// all is well, else the first problem found.
std::string CheckLiveObjects(HSQUIRRELVM v);
