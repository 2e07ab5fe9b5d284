#include "core/row_blocks.h"

#include <algorithm>
#include <cstdint>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define TIRVO_ROW_BLOCKS_MAPPED 1
#endif

namespace Oxlume {

namespace {

// Blocks start small, so that a small matrix takes little, and double up to the largest size;
// a place larger than that gets a block of its own.
std::size_t const kFirstBlockBytes = std::size_t(64) << 10;
std::size_t const kLargestBlockBytes = std::size_t(4) << 20;
std::size_t const kPageBytes = std::size_t(4) << 10;

std::size_t RoundUp(std::size_t bytes, std::size_t unit)
{
    return (bytes + unit - 1) / unit * unit;
}

// Blocks come straight from the system and go straight back to it: the general heap keeps
// freed memory of its own (or, for large pieces, adapts its thresholds so that it starts to),
// and would return it only with a walk over the whole heap.
void* TakeFromSystem(std::size_t bytes)
{
#if defined(TIRVO_ROW_BLOCKS_MAPPED)
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return block;
#else
    return ::operator new(bytes);
#endif
}

void ReturnToSystem(void* block, std::size_t bytes) noexcept
{
#if defined(TIRVO_ROW_BLOCKS_MAPPED)
    munmap(block, bytes);
#else
    (void)bytes;
    ::operator delete(block);
#endif
}

} // namespace

void* RowBlocks::Allocate(std::size_t bytes)
{
    std::size_t const size = RoundUp(std::max<std::size_t>(bytes, 1), 16);
    for (FreeList& list : mFree) {
        if (list.bytes == size && list.first) {
            void* place = list.first;
            list.first = *static_cast<void**>(place);
            ++mLive;
            return place;
        }
    }
    if (static_cast<std::size_t>(mEnd - mNext) < size) {
        std::size_t const planned = mNextBlockBytes ? mNextBlockBytes : kFirstBlockBytes;
        std::size_t const blockBytes = std::max(planned, RoundUp(size, kPageBytes));
        mBlocks.reserve(mBlocks.size() + 1);
        void* block = TakeFromSystem(blockBytes);
        mBlocks.push_back(std::make_pair(block, blockBytes));
        mHeldBytes += blockBytes;
        mNextBlockBytes = std::min(kLargestBlockBytes, 2 * planned);
        // The rest of the previous block is left unused: rows ask for few different sizes, and
        // the places taken back serve them.
        mNext = static_cast<char*>(block);
        mEnd = mNext + blockBytes;
    }
    void* place = mNext;
    mNext += size;
    ++mLive;
    return place;
}

void RowBlocks::Deallocate(void* place, std::size_t bytes) noexcept
{
    if (!place)
        return;
    if (--mLive == 0) {
        Release();
        return;
    }
    std::size_t const size = RoundUp(std::max<std::size_t>(bytes, 1), 16);
    for (FreeList& list : mFree) {
        if (list.bytes == size) {
            *static_cast<void**>(place) = list.first;
            list.first = place;
            return;
        }
    }
    // A list for a new size; should its entry not fit, the place stays unused until the release.
    try {
        mFree.push_back(FreeList{size, nullptr});
    } catch (...) {
        return;
    }
    *static_cast<void**>(place) = nullptr;
    mFree.back().first = place;
}

void RowBlocks::ReturnBlock(std::size_t k) noexcept
{
    if (k >= mBlocks.size() || !mBlocks[k].first)
        return;
    ReturnToSystem(mBlocks[k].first, mBlocks[k].second);
    mHeldBytes -= mBlocks[k].second;
    mBlocks[k] = std::make_pair(nullptr, std::size_t(0));
    mFree.clear();
    mNext = mEnd = nullptr;
}

void RowBlocks::Release() noexcept
{
    for (auto const& block : mBlocks)
        if (block.first)
            ReturnToSystem(block.first, block.second);
    std::vector<std::pair<void*, std::size_t> >().swap(mBlocks);
    mFree.clear();
    mNext = mEnd = nullptr;
    mLive = 0;
    mHeldBytes = 0;
    mNextBlockBytes = 0;
}

} // namespace Oxlume
