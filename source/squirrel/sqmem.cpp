#include "squirrel/sqmem.h"

#include <bit>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SQ_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define SQ_ASAN 1
#endif
#ifdef SQ_ASAN
#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>

// The sanitizer's runtime answers the size a block was allocated with (not every compiler ships
// the header that declares it).
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace {

// Large blocks (array and instance slots, table nodes) are freed and requested again at
// the same sizes as scripts build and drop their containers. Handing such a block back to
// the system and faulting a new one in costs far more than the copy that fills it, so freed
// blocks are kept per size class, up to a bound, for the next request of their class.
constexpr size_t kSmallestCachedBlock = size_t(1) << 14;
constexpr size_t kLargestCachedBlock = size_t(1) << 26;
constexpr int kClassesPerOctave = 4;
constexpr int kClassCount = (26 - 14 + 1) * kClassesPerOctave;
constexpr size_t kMaxBlocksPerClass = 8;
constexpr size_t kMaxCachedBytes = size_t(64) << 20;

// Small blocks (strings, the nodes of small tables) are made and dropped at a high rate as
// scripts build texts and containers; the allocator's own bookkeeping then costs as much as the
// work that fills them. They are kept per 16-byte class, a few dozen each, and every small block
// is made at its class's full size, so that it can serve any request of the class.
constexpr size_t kSmallClassBytes = 16;
constexpr size_t kLargestSmallBlock = 256;
constexpr int kSmallClassCount = (int)(kLargestSmallBlock / kSmallClassBytes);
constexpr size_t kMaxSmallBlocksPerClass = 64;

int SmallClass(size_t bytes) { return bytes > 0 ? (int)((bytes - 1) / kSmallClassBytes) : 0; }
size_t SmallClassBytes(int index) { return (size_t)(index + 1) * kSmallClassBytes; }

// Sizes from kSmallestCachedBlock up round to a quarter of their octave, so that a block
// serves any request of its class with at most a quarter of it unused.
size_t ClassSize(size_t bytes, int& index) {
    int octave = std::bit_width(bytes) - 1;
    size_t step = size_t(1) << (octave - 2);
    size_t rounded = (bytes + step - 1) & ~(step - 1);
    if ((int)std::bit_width(rounded) - 1 != octave) {  // rounded up to the next power of two
        ++octave;
        step <<= 1;
    }
    index = (octave - 14) * kClassesPerOctave + (int)(rounded / step) - kClassesPerOctave;
    return rounded;
}

// Under AddressSanitizer a cached block is poisoned, so that a use after free is still found.
void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#ifdef SQ_ASAN
    ASAN_POISON_MEMORY_REGION(block, size);
#endif
}

// A block is kept to serve any request of its class, so it must be as large as the class: one
// that is not would be overrun, and unpoisoning it for the next request would hide that from
// the sanitizer. Under it, a smaller block stops the program at once.
void KeepPoisoned([[maybe_unused]] void* block, [[maybe_unused]] size_t classBytes) {
#ifdef SQ_ASAN
    if (__sanitizer_get_allocated_size(block) < classBytes) {
        fprintf(stderr, "a %zu-byte block kept for a %zu-byte class\n", __sanitizer_get_allocated_size(block),
                classBytes);
        abort();
    }
#endif
    Poison(block, classBytes);
}

void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] size_t size) {
#ifdef SQ_ASAN
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
}

// The size of the blocks of a class.
size_t ClassBytes(int index) {
    int octave = 14 + index / kClassesPerOctave;
    return (size_t)(kClassesPerOctave + index % kClassesPerOctave) << (octave - 2);
}

struct BlockCache {
    void* blocks[kClassCount][kMaxBlocksPerClass];
    size_t counts[kClassCount] = {};
    size_t cachedBytes = 0;
    void* smallBlocks[kSmallClassCount][kMaxSmallBlocksPerClass];
    size_t smallCounts[kSmallClassCount] = {};
    bool open = true;  // blocks freed after the thread's cache is gone go back directly

    ~BlockCache() {
        open = false;
        for (int c = 0; c < kClassCount; ++c) {
            while (counts[c] > 0) {
                void* block = blocks[c][--counts[c]];
                Unpoison(block, ClassBytes(c));
                sqFree(block);
            }
        }
        for (int c = 0; c < kSmallClassCount; ++c) {
            while (smallCounts[c] > 0) {
                void* block = smallBlocks[c][--smallCounts[c]];
                Unpoison(block, SmallClassBytes(c));
                sqFree(block);
            }
        }
    }
};

// One per thread: VMs of different threads never share a lock.
thread_local BlockCache cache;

}  // namespace

void sqPoisonKept(void* block, size_t bytes) { Poison(block, bytes); }
void sqUnpoisonKept(void* block, size_t bytes) { Unpoison(block, bytes); }

void* sqAllocateBlock(size_t bytes) {
    sqCheckAllocation();
    if (bytes <= kLargestSmallBlock) {
        int index = SmallClass(bytes);
        size_t size = SmallClassBytes(index);
        if (cache.smallCounts[index] > 0) {
            void* block = cache.smallBlocks[index][--cache.smallCounts[index]];
            Unpoison(block, size);
            return block;
        }
        return sqAllocate(size);
    }
    if (bytes < kSmallestCachedBlock || bytes > kLargestCachedBlock) return sqAllocate(bytes);
    int index = 0;
    size_t size = ClassSize(bytes, index);
    if (cache.counts[index] > 0) {
        cache.cachedBytes -= size;
        void* block = cache.blocks[index][--cache.counts[index]];
        Unpoison(block, size);
        return block;
    }
    return sqAllocate(size);
}

void sqFreeBlock(void* block, size_t bytes) {
    if (bytes <= kLargestSmallBlock) {
        int index = SmallClass(bytes);
        if (cache.open && cache.smallCounts[index] < kMaxSmallBlocksPerClass) {
            KeepPoisoned(block, SmallClassBytes(index));
            cache.smallBlocks[index][cache.smallCounts[index]++] = block;
            return;
        }
        sqFree(block);
        return;
    }
    if (bytes < kSmallestCachedBlock || bytes > kLargestCachedBlock) {
        sqFree(block);
        return;
    }
    int index = 0;
    size_t size = ClassSize(bytes, index);
    if (cache.open && cache.counts[index] < kMaxBlocksPerClass && cache.cachedBytes + size <= kMaxCachedBytes) {
        KeepPoisoned(block, size);
        cache.blocks[index][cache.counts[index]++] = block;
        cache.cachedBytes += size;
        return;
    }
    sqFree(block);
}
