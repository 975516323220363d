/*
 * Hands out fixed-size blocks from two flat allocations, with one atomic flag per block marking it
 * as taken. A claim wins a flag and zero-fills the block, and a release stores 0, so a block's
 * contents belong to whoever set its flag. Touching backs the pages ahead of use, by one system
 * call or by briefly taking free blocks through the same flags, so it can run beside claims.
 * Destruction waits for a background touch, which still uses the pools.
 */
#include "engine/voice/VoiceMemoryPools.h"

#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vantorel
{
int VoicePoolView::claim() noexcept
{
    if (!isUsable())
        return -1;

    for (int i = 0; i < blockCount; ++i)
    {
        if (flags[i].load (std::memory_order_relaxed) != 0)
            continue;

        std::uint8_t expected = 0;
        // Acquire pairs with the store in release(), so the last holder's writes are finished
        // before the block is zeroed. Losing the race just moves on to the next block.
        if (flags[i].compare_exchange_strong (expected, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed))
        {
            std::memset (memory + (std::size_t)i * blockBytes, 0, blockBytes);
            return i;
        }
    }
    return -1;
}

// Only the holder may call this, once per claim, as the flag does not record who set it.
void VoicePoolView::release (int block) noexcept
{
    if (flags != nullptr && block >= 0 && block < blockCount)
        flags[block].store (0, std::memory_order_release);
}

int VoicePoolView::countClaimed() const noexcept
{
    int n = 0;
    if (flags != nullptr)
        for (int i = 0; i < blockCount; ++i)
            n += flags[i].load (std::memory_order_relaxed) != 0 ? 1 : 0;
    return n;
}

void VoiceMemoryPools::AlignedFree::operator() (std::uint8_t* p) const noexcept
{
    std::free (p);
}

namespace
{
std::uint8_t* allocate (std::size_t bytes)
{
    void* p = std::aligned_alloc (32, bytes); // both sizes are multiples of 32
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<std::uint8_t*> (p);
}

// Backs every page of the pool in one call where the system offers it: the contents stay as they
// are, so blocks voices hold are not disturbed, and the pages are not faulted in one by one.
bool populateForWriting (const VoicePoolView& view) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // A failing sysconf returns -1, which turns into all ones and is rejected below as not a power
    // of two.
    const auto pageBytes = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    if (pageBytes == 0 || (pageBytes & (pageBytes - 1)) != 0)
        return false;
    // madvise needs a page-aligned start, so the range grows outwards to whole pages: with
    // 4096-byte pages, a start of 4100 becomes 4096 and an end of 8200 becomes 12288.
    const auto begin = (std::uintptr_t) view.memory & ~(pageBytes - 1);
    const auto end = ((std::uintptr_t) view.memory + (std::size_t) view.blockCount * view.blockBytes + pageBytes - 1)
                     & ~(pageBytes - 1);
    return madvise ((void*) begin, end - begin, MADV_POPULATE_WRITE) == 0;
#else
    (void) view;
    return false;
#endif
}

void touchBlocks (VoicePoolView view) noexcept
{
    if (populateForWriting (view))
        return;

    for (int i = 0; i < view.blockCount; ++i)
    {
        std::uint8_t expected = 0;
        if (view.flags[i].compare_exchange_strong (expected, 1, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
        {
            std::memset (view.memory + (std::size_t)i * view.blockBytes, 0, view.blockBytes);
            view.release (i);
        }
    }
}
} // namespace

VoiceMemoryPools::VoiceMemoryPools()
    : large (allocate (numLargeVoiceBlocks * largeVoiceBlockBytes)),
      small (allocate (numSmallVoiceBlocks * smallVoiceBlockBytes))
{
}

VoiceMemoryPools::~VoiceMemoryPools()
{
    awaitTouch();
}

void VoiceMemoryPools::touch() noexcept
{
    touchBlocks ({large.get(), largeClaimed, numLargeVoiceBlocks, largeVoiceBlockBytes});
    touchBlocks ({small.get(), smallClaimed, numSmallVoiceBlocks, smallVoiceBlockBytes});
}

void VoiceMemoryPools::touchInBackground()
{
    // The future stays valid after wait(), so a background touch is started at most once per
    // object.
    if (pendingTouch.valid())
        return;
    try
    {
        pendingTouch = std::async (std::launch::async, [this] { touch(); });
    }
    catch (const std::system_error&)
    {
        touch();
    }
}

void VoiceMemoryPools::awaitTouch() noexcept
{
    if (pendingTouch.valid())
        pendingTouch.wait();
}
} // namespace vantorel
