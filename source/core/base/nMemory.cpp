/*
 * Counts heap use per category. MemNew asks for 16 more bytes than requested, writes the size and
 * category into that header, and returns the address just after it. MemDelete reads the header
 * back, subtracts the block under the category it was allocated with, and frees it. The live and
 * peak counters of each category change only under one process-wide mutex, and MemGetCounters
 * copies them out under the same lock. MemAllocateBlock and MemFreeBlock are untracked, and both
 * choose between the host's large-block calls and the heap by size.
 */
#include "core/base/nMemory.h"

#include "core/base/nLog.h"
#include "platform/nHostMemory.h"
#include "platform/nMutex.h"

#include <new>
#include <string>

// Indexed by nMemCategory value, as pairs of group and name. Only the name appears in the log
// lines below.
const nMemCategoryName nMemCategoryNames[MemCategoryCount] = {
    {"General", "System"},    {"Container", "List Item"}, {"I/O", "Filesystem"},   {"I/O", "Metatag"},
    {"Animation", "Curve"},   {"Maths", "Vector"},        {"Maths", "Matrix"},     {"Scene 3D", "Item"},
    {"Resource", "Geometry"}, {"Resource", "Material"},   {"Resource", "Texture"}, {"Resource", "Picture"},
    {"Renderer", "System"},   {"Renderer", "Render Job"}, {"Renderer", "Terrain"}, {"Renderer", "VBO"},
};

namespace
{
// A namespace-scope array, so every counter starts at zero.
nMemCounters counters[MemCategoryCount];

// Never destroyed: tracked blocks may still be freed by other static destructors at exit.
nMutex& AccountingMutex()
{
    static nMutex* const mutex = new nMutex();
    return *mutex;
}

bool IsValidCategory(uint32_t category)
{
    if (category < MemCategoryCount)
        return true;
    // The category is logged through the unsigned int overload, so a value such as 16 reads as 16
    // and not as a negative number.
    nLogHolder::Get() << "[!] Invalid memory category " << category << ".\n";
    return false;
}
} // namespace

void MemTrackAlloc(uint64_t size, uint32_t category)
{
    if (!IsValidCategory(category))
        return;
    AccountingMutex().Lock();
    nMemCounters& counter = counters[category];
    ++counter.liveCount;
    // The peaks record the highest live values reached since the start, and frees never lower
    // them.
    if (counter.liveCount > counter.peakCount)
        counter.peakCount = counter.liveCount;
    counter.liveBytes += size;
    if (counter.liveBytes > counter.peakBytes)
        counter.peakBytes = counter.liveBytes;
    AccountingMutex().Unlock();
}

void MemTrackFree(uint64_t size, uint32_t category)
{
    if (!IsValidCategory(category))
        return;
    AccountingMutex().Lock();
    nMemCounters& counter = counters[category];
    // An unbalanced free leaves this category's counters unchanged instead of letting them wrap.
    const bool balanced = counter.liveCount > 0 && counter.liveBytes >= size;
    if (balanced)
    {
        --counter.liveCount;
        counter.liveBytes -= size;
    }
    // The lock is released before logging, so the accounting mutex is never held while the log
    // takes its own mutex.
    AccountingMutex().Unlock();
    // A wrapped counter would show the category holding exabytes in every later report.
    if (!balanced)
        nLogHolder::Get() << "[!] Memory category '" << nMemCategoryNames[category].name << "' frees "
                          << std::to_string(size).c_str() << " bytes more than it holds.\n";
}

nMemCounters MemGetCounters(uint32_t category)
{
    if (!IsValidCategory(category))
        return {};
    AccountingMutex().Lock();
    // Copied whole under the lock, so the four values belong to one moment. An invalid category
    // gives all zeros.
    nMemCounters snapshot = counters[category];
    AccountingMutex().Unlock();
    return snapshot;
}

size_t MemHeaderedSize(size_t size)
{
    return size + MemHeaderSize;
}

void* MemWriteHeader(void* block, size_t size, uint32_t category)
{
    *static_cast<uint64_t*>(block) = size;
    // The header layout is the size as uint64_t in bytes 0 to 7 and the category as uint32_t in
    // bytes 8 to 11. Bytes 12 to 15 are unused.
    static_cast<uint32_t*>(block)[2] = category;
    return static_cast<unsigned char*>(block) + MemHeaderSize;
}

void* MemReadHeader(void* user)
{
    return static_cast<unsigned char*>(user) - MemHeaderSize;
}

size_t MemBlockSize(const void* user)
{
    return size_t(*static_cast<const uint64_t*>(MemReadHeader(const_cast<void*>(user))));
}

void* MemNew(size_t size, uint32_t category)
{
    // Guards against overflow, so size + MemHeaderSize cannot wrap round to a small block.
    if (size > SIZE_MAX - MemHeaderSize)
        return nullptr;
    // For example, MemNew(100, MemCategoryMaterial) allocates 116 bytes and returns the block
    // address plus 16.
    void* block = MemAllocateBlock(MemHeaderedSize(size));
    if (!block)
        return nullptr;
    MemTrackAlloc(size, category);
    return MemWriteHeader(block, size, category);
}

void* MemAllocateBlock(size_t size)
{
    if (size >= MemLargeBlockSize)
        return HostAllocateLargeBlock(size);
    // A request for zero bytes asks the heap for one byte.
    return ::operator new[](size ? size : 1, std::nothrow);
}

void MemFreeBlock(void* block, size_t size)
{
    // The size alone chooses the path, so it must equal the size given to MemAllocateBlock, or the
    // block would go back through the wrong call.
    if (size >= MemLargeBlockSize)
        HostFreeLargeBlock(block, size);
    else
        ::operator delete[](block);
}

void MemDelete(void* user, uint32_t category)
{
    if (!user)
        return;
    void* block = MemReadHeader(user);
    // The block is counted where it was allocated, whatever the caller names.
    const uint32_t allocated = static_cast<uint32_t*>(block)[2];
    // A recorded category out of range is not used, and the caller's category stands. A Texture
    // block (10) freed as General (0) is logged and then counted under 10.
    if (allocated != category && allocated < MemCategoryCount)
    {
        nLogHolder::Get() << "[!] A block of memory category '" << nMemCategoryNames[allocated].name
                          << "' is freed as category " << category << ".\n";
        category = allocated;
    }
    const uint64_t size = *static_cast<uint64_t*>(block);
    MemTrackFree(size, category);
    // The header was allocated together with the user's bytes, so the header size is added again
    // to reach the size that MemAllocateBlock received.
    MemFreeBlock(block, MemHeaderedSize(size));
}
