#pragma once

#include <cstddef>

// From this size up, blocks are mapped as below; smaller ones come from the heap.
constexpr size_t HostLargeBlockSize = size_t(4) << 20;

// Blocks of tens of megabytes (file images, decoded Binary values, mesh arrays) are mapped on
// their own, aligned and sized to whole huge pages, and marked for huge pages: the first touch
// then costs a few dozen page faults instead of tens of thousands. A freed block is kept for the next
// request of the same length (up to 256 MiB of them in all), else returned to the system. Where the
// system refuses huge pages the block is still valid.
void* HostAllocateLargeBlock(size_t size);
// size as given to HostAllocateLargeBlock.
void HostFreeLargeBlock(void* block, size_t size);

// While one lives (they nest), the heap merges each freed small block with its free neighbours at
// once, instead of setting it aside for a sweep that the next free of a large block makes over all
// of them: a teardown of a great many small blocks (a scene's hundred thousand items) then costs
// each block its merge while it is still in the cache.
class nHostMergeFreedBlocksScope
{
public:
    nHostMergeFreedBlocksScope();
    ~nHostMergeFreedBlocksScope();
    nHostMergeFreedBlocksScope(const nHostMergeFreedBlocksScope&) = delete;
    nHostMergeFreedBlocksScope& operator=(const nHostMergeFreedBlocksScope&) = delete;
};
