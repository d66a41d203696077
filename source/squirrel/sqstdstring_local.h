#pragma once

#include "squirrel/sqstdstring.h"

#include <cstdint>
#include <string>

// Pieces of the string library kept in their own files.

// Adds the script class "regexp" to the table at idx.
SQRESULT sqstdRegisterRegexpClass(HSQUIRRELVM v, SQInteger idx);

// Whether a text of size bytes may be made: no more than the string limit, within the host's
// bound. False after raising the "size too big" error.
bool sqstdTextFits(HSQUIRRELVM v, int64_t size);

// Formats like sqstd_format into out; false after raising a script error.
bool sqstdFormatToString(HSQUIRRELVM v, SQInteger formatIndex, std::string& out);
