#ifndef OXLUME_ROW_BLOCKS_H
#define OXLUME_ROW_BLOCKS_H

// Storage for the rows of the assembled system, kept in a few large blocks taken straight from the
// system. A row grows as the elements add to it; the storage it leaves behind is kept for the next
// row that needs a place of that size. Once every place handed out has come back (the rows it
// serves are freed), all blocks go back to the system at once, a handful of calls however many
// rows there were. A copy that frees the rows as it goes can also hand the blocks back one by one:
// it frees the rows held in one block, then returns that block.
//
// Not for use from several threads at once.

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace Oxlume {

class RowBlocks {
public:
    RowBlocks() {}
    ~RowBlocks() { Release(); }
    RowBlocks(RowBlocks const&) = delete;
    RowBlocks& operator=(RowBlocks const&) = delete;

    // A place of at least `bytes` bytes (more than zero), aligned to 16 bytes.
    void* Allocate(std::size_t bytes);
    // Takes back a place that Allocate gave with the same `bytes`; the last one back returns
    // every block to the system.
    void Deallocate(void* place, std::size_t bytes) noexcept;

    // The blocks, as (start, bytes), in the order they were taken; a returned block has none.
    std::vector<std::pair<void*, std::size_t> > const& Blocks() const { return mBlocks; }
    // Returns block k to the system; no place in it may be in use. The places taken back so far
    // are forgotten, and new places come from new blocks.
    void ReturnBlock(std::size_t k) noexcept;

    // Bytes taken from the system and not yet returned.
    std::size_t HeldBytes() const { return mHeldBytes; }
    // Places handed out and not yet taken back.
    std::size_t LivePlaces() const { return mLive; }

private:
    struct FreeList {
        std::size_t bytes;
        void* first;
    };
    void Release() noexcept;

    std::vector<std::pair<void*, std::size_t> > mBlocks;
    std::vector<FreeList> mFree; // places taken back, by size, for reuse
    char* mNext = nullptr;       // the unused end of the last block
    char* mEnd = nullptr;
    std::size_t mLive = 0;
    std::size_t mHeldBytes = 0;
    std::size_t mNextBlockBytes = 0;
};

// Allocator of the rows: from a RowBlocks, or from the free store where it has none (a
// default-made allocator, and every copy of a row made elsewhere). A row moved or swapped takes
// its storage along; it must not outlive the matrix whose storage it uses.
template <class T>
class RowAllocator {
public:
    typedef T value_type;
    typedef std::false_type propagate_on_container_copy_assignment;
    typedef std::true_type propagate_on_container_move_assignment;
    typedef std::true_type propagate_on_container_swap;
    typedef std::false_type is_always_equal;

    RowAllocator() noexcept {}
    explicit RowAllocator(RowBlocks* blocks) noexcept : mBlocks(blocks) {}
    template <class U>
    RowAllocator(RowAllocator<U> const& other) noexcept : mBlocks(other.Blocks())
    {
    }

    T* allocate(std::size_t n)
    {
        static_assert(alignof(T) <= 16, "row storage aligns to 16 bytes");
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        if (!mBlocks)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(mBlocks->Allocate(n * sizeof(T)));
    }
    void deallocate(T* place, std::size_t n) noexcept
    {
        if (!mBlocks)
            ::operator delete(static_cast<void*>(place));
        else
            mBlocks->Deallocate(place, n * sizeof(T));
    }
    // A copy of a row owns its own storage.
    RowAllocator select_on_container_copy_construction() const { return RowAllocator(); }

    RowBlocks* Blocks() const { return mBlocks; }

private:
    RowBlocks* mBlocks = nullptr;
};

template <class T, class U>
bool operator==(RowAllocator<T> const& a, RowAllocator<U> const& b)
{
    return a.Blocks() == b.Blocks();
}

template <class T, class U>
bool operator!=(RowAllocator<T> const& a, RowAllocator<U> const& b)
{
    return a.Blocks() != b.Blocks();
}

} // namespace Oxlume

#endif
