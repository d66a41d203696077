#pragma once

#include "squirrel/sqmem.h"

#include <atomic>
#include <cstdint>
#include <string>

// Arrays, tables, texts and blobs grow as scripts ask. Each growth is checked before it is made
// against the limit of its kind and the host's bound on live bytes (sqmem.h), so that a script
// asking for too much gets a script error it can catch rather than exhausting memory.
constexpr int64_t kMaxTableSize = int64_t(1) << 26;

// Tests lower every limit to `items` (0: the limits as they are), so that a fuzzer reaches each
// growth check with small scripts and sees a container that passes its limit.
inline std::atomic<int64_t> sqGrowthLimitForTests{0};

inline void sqLowerGrowthLimitsForTests(int64_t items) {
    sqGrowthLimitForTests.store(items, std::memory_order_relaxed);
}
inline int64_t sqGrowthLimit(int64_t limit) {
    int64_t lowered = sqGrowthLimitForTests.load(std::memory_order_relaxed);
    return lowered > 0 && lowered < limit ? lowered : limit;
}

// Whether a container may take storage for `wanted` items of itemBytes each: no more than its
// limit, and within the bound while its old storage is still held.
inline bool sqMayGrowTo(int64_t wanted, int64_t limit, int64_t itemBytes) {
    return wanted <= sqGrowthLimit(limit) && sqMayAllocate(wanted * itemBytes);
}

// The one error text for a refused growth, naming what was refused:
// "size too big: an array of 67108865 elements".
std::string sqSizeTooBig(const char* what, int64_t count, const char* unit);
