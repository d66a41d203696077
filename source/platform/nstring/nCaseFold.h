#pragma once

#include "platform/nstring/nString.h"

// Text with its letters folded to one case, for comparing names without regard to case: ASCII,
// Latin, Greek, Cyrillic, Armenian, Georgian and full-width letters fold one to one (simple case
// folding, so "ß" stays "ß"). Bytes that are not well-formed UTF-8 are kept as they are.
nString FoldCase(const char* text);

bool EqualWithoutCase(const char* left, const char* right);
