/*
 * Routes every form of global operator new and delete in the test programs that link it through
 * the machine's allocation hook and the C heap. Plain and array allocation use Allocate, aligned
 * allocation uses AllocateAligned, and each nothrow form wraps one of those two in AllocateOrNull.
 * The hook is consulted before any memory is taken, so a refused allocation takes none. Every
 * delete form hands the pointer to free, which releases blocks from both malloc and
 * posix_memalign.
 */
#include "squirrel/sqmem.h"

#include <cstdlib>
#include <new>

// The test programs that link this file allocate through the machine's failure hook
// (sqFailAllocationAfter) everywhere, so that failing the k-th allocation reaches every standard
// container too, not only the blocks the machine allocates itself. Unarmed, the hook lets every
// allocation through.

namespace {

void* Allocate(std::size_t bytes) {
    sqCheckAllocation();
    // Asking for at least one byte keeps a zero-byte request from yielding a null pointer, which
    // operator new may not return.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (!p) throw std::bad_alloc();
    return p;
}

void* AllocateAligned(std::size_t bytes, std::align_val_t alignment) {
    sqCheckAllocation();
    void* p = nullptr;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so smaller ones are
    // raised: alignment 4 on a machine with 8-byte pointers becomes 8.
    if (posix_memalign(&p, align < sizeof(void*) ? sizeof(void*) : align, bytes == 0 ? 1 : bytes) != 0) {
        throw std::bad_alloc();
    }
    return p;
}

// Turns a std::bad_alloc from either allocator into nullptr, as the nothrow forms require.
template <typename AllocateFunction>
void* AllocateOrNull(AllocateFunction allocate) noexcept {
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void* operator new(std::size_t bytes, std::align_val_t alignment) { return AllocateAligned(bytes, alignment); }
void* operator new[](std::size_t bytes, std::align_val_t alignment) { return AllocateAligned(bytes, alignment); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateOrNull([&] { return Allocate(bytes); });
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
    return AllocateOrNull([&] { return Allocate(bytes); });
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull([&] { return AllocateAligned(bytes, alignment); });
}
void* operator new[](std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull([&] { return AllocateAligned(bytes, alignment); });
}

// Sizes and alignments are ignored because free needs neither.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
