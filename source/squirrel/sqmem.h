#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

// Bytes held by script objects and their growing parts (stacks, table nodes, array and
// instance slots, strings, userdata), summed over the process. Tests read it to see that a
// collection gives memory back; nothing in the VM depends on it.
inline std::atomic<int64_t> sqLiveBytesCounter{0};

inline void sqCountBytes(int64_t delta) { sqLiveBytesCounter.fetch_add(delta, std::memory_order_relaxed); }
inline int64_t sqLiveBytes() { return sqLiveBytesCounter.load(std::memory_order_relaxed); }

// A host that runs untrusted scripts may bound the bytes they hold (0: no bound, the default).
// A size a script asks for at once (an array, a blob, a joined text) that would pass the bound
// is refused with a script error; the host stops a script whose total grows past it from its
// debug hook (sqLiveBytesOverLimit).
inline std::atomic<int64_t> sqLiveBytesLimit{0};

inline void sqSetLiveBytesLimit(int64_t bytes) { sqLiveBytesLimit.store(bytes, std::memory_order_relaxed); }
inline bool sqMayAllocate(int64_t bytes) {
    int64_t limit = sqLiveBytesLimit.load(std::memory_order_relaxed);
    return limit <= 0 || sqLiveBytes() + bytes <= limit;
}
inline bool sqLiveBytesOverLimit() { return !sqMayAllocate(0); }

// Tests make one allocation of the machine fail, to see it recover from running out of memory:
// the allocation after `count` more succeed throws std::bad_alloc (0: none fails). With
// sqAllocationsStayFailing set, every allocation from that one on fails, as when memory stays out.
inline std::atomic<int64_t> sqAllocationsBeforeFailure{0};
inline std::atomic<bool> sqAllocationsStayFailing{false};
inline std::atomic<int64_t> sqAllocationsFailed{0};  // how many the hook has failed

// A test of a whole program, a host with its machine, counts only the allocations made while the
// machine runs (a call, a compilation or a wakeup, with the natives they call): what the host does
// on its own is not the machine's to survive.
inline std::atomic<bool> sqCountOnlyWhileRunning{false};
inline thread_local int sqRunningDepth = 0;

class SQRunning {
public:
    SQRunning() { ++sqRunningDepth; }
    ~SQRunning() { --sqRunningDepth; }
    SQRunning(const SQRunning&) = delete;
    SQRunning& operator=(const SQRunning&) = delete;
};

inline void sqFailAllocationAfter(int64_t count) {
    sqAllocationsBeforeFailure.store(count + 1, std::memory_order_relaxed);
}
inline void sqCheckAllocation() {
    if (sqAllocationsBeforeFailure.load(std::memory_order_relaxed) > 0 &&
        (sqRunningDepth > 0 || !sqCountOnlyWhileRunning.load(std::memory_order_relaxed)) &&
        sqAllocationsBeforeFailure.fetch_sub(1, std::memory_order_relaxed) == 1) {
        if (sqAllocationsStayFailing.load(std::memory_order_relaxed)) {
            sqAllocationsBeforeFailure.store(1, std::memory_order_relaxed);
        }
        sqAllocationsFailed.fetch_add(1, std::memory_order_relaxed);
        throw std::bad_alloc();
    }
}

// Tests read how many "Out of memory" errors the machine has raised, to tell a failure the script
// saw from one it never noticed.
inline std::atomic<int64_t> sqOutOfMemoryErrors{0};

// Memory from the heap, given back with sqFree; a failure is std::bad_alloc. It comes from malloc
// rather than operator new, so that a test program that makes operator new fail counts each of the
// machine's own blocks once (they are counted here, by the caller's sqCheckAllocation).
inline void* sqAllocate(size_t bytes) {
    void* p = std::malloc(bytes);
    if (!p) throw std::bad_alloc();
    return p;
}
inline void sqFree(void* p) { std::free(p); }

// Blocks for the growing parts of script objects; large ones are kept for reuse when freed
// (see sqmem.cpp). `bytes` must be the same at both calls.
void* sqAllocateBlock(size_t bytes);
void sqFreeBlock(void* block, size_t bytes);
// Memory kept for reuse is out of bounds to the address sanitizer until it is handed out again,
// so that a use after free is still found (no-ops in other builds).
void sqPoisonKept(void* block, size_t bytes);
void sqUnpoisonKept(void* block, size_t bytes);

template <typename T>
struct SQAllocator {
    using value_type = T;
    SQAllocator() = default;
    template <typename U>
    SQAllocator(const SQAllocator<U>&) {}
    T* allocate(size_t n) {
        T* p = static_cast<T*>(sqAllocateBlock(n * sizeof(T)));
        sqCountBytes((int64_t)(n * sizeof(T)));
        return p;
    }
    void deallocate(T* p, size_t n) {
        sqCountBytes(-(int64_t)(n * sizeof(T)));
        sqFreeBlock(p, n * sizeof(T));
    }
    template <typename U>
    bool operator==(const SQAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using SQVector = std::vector<T, SQAllocator<T>>;
