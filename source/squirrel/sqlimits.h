#pragma once

#include "squirrel/sqmem.h"

#include <cstdint>
#include <string>

// Arrays, tables, texts and blobs grow as scripts ask. Each growth is checked before it is made
// against the limit of its kind and the host's bound on live bytes (sqmem.h), so that a script
// asking for too much gets a script error it can catch rather than exhausting memory.
constexpr int64_t kMaxTableSize = int64_t(1) << 26;

// Whether a container may take storage for `wanted` items of itemBytes each: no more than its
// limit, and within the bound while its old storage is still held.
inline bool sqMayGrowTo(int64_t wanted, int64_t limit, int64_t itemBytes) {
    return wanted <= limit && sqMayAllocate(wanted * itemBytes);
}

// The one error text for a refused growth, naming what was refused:
// "size too big: an array of 67108865 elements".
std::string sqSizeTooBig(const char* what, int64_t count, const char* unit);
