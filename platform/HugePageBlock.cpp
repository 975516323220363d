/*
 * Obtains zero-filled memory in whole pages and makes the system back it before anyone uses it.
 * The constructor tries a mapping on a huge page boundary first, falls back to normal pages, and
 * only then throws. On Linux the address and the rounded length belong together, since both are
 * needed to unmap. Moves hand over all four fields, so one object at a time owns the mapping, and
 * an empty object owns nothing.
 */
#include "platform/HugePageBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vantorel::platform
{
namespace
{
std::size_t roundUp (std::size_t bytes, std::size_t unit) noexcept
{
    // With a 2 MB unit, 3 MB becomes 4 MB, while 4 MB stays as it is.
    return (bytes + unit - 1) / unit * unit;
}

#if defined(__linux__)
std::size_t systemPageBytes() noexcept
{
    const long page = sysconf (_SC_PAGESIZE);
    return page > 0 ? (std::size_t)page : 4096;
}

// A fresh anonymous mapping (zero-filled) of whole pages, on a 2 MB boundary when asked: the
// mapping is made one huge page longer and trimmed at both ends.
void* mapBlock (std::size_t mapped, std::size_t alignment) noexcept
{
    // mmap already returns page-aligned addresses, so extra room is needed only for a larger
    // alignment.
    const std::size_t spare = alignment > systemPageBytes() ? alignment : 0;
    void* raw = mmap (nullptr, mapped + spare, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    if (spare == 0)
        return raw;

    const auto start = (std::uintptr_t)raw;
    // If the mapping starts 4 KB past a 2 MB boundary, aligned lies 2044 KB further on. That much
    // is unmapped in front and the remaining 4 KB behind the block.
    const auto aligned = (start + alignment - 1) / alignment * alignment;
    if (aligned > start)
        munmap (raw, aligned - start);
    if (const auto tail = start + mapped + spare - (aligned + mapped); tail > 0)
        munmap ((void*)(aligned + mapped), tail);
    return (void*)aligned;
}

// Backs every page now, so that no reader on the audio thread is the first to touch one.
void populate (void* base, std::size_t mapped) noexcept
{
#if defined(MADV_POPULATE_WRITE)
    // A kernel that doesn't know this advice returns an error, and the loop below then touches the
    // pages one by one.
    if (madvise (base, mapped, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    const std::size_t step = systemPageBytes();
    // Writing zero leaves the fresh mapping's contents unchanged; volatile keeps the compiler from
    // dropping the writes.
    auto* bytes = static_cast<volatile unsigned char*> (base);
    for (std::size_t at = 0; at < mapped; at += step)
        bytes[at] = 0;
}
#endif
} // namespace

HugePageBlock::HugePageBlock (std::size_t byteCount, PageAdvice advice) : bytes (byteCount)
{
    if (bytes == 0)
        return;
#if defined(__linux__)
    if (advice == PageAdvice::huge)
    {
        mapped = roundUp (bytes, hugePageBytes);
        base = mapBlock (mapped, hugePageBytes);
#if defined(MADV_HUGEPAGE)
        // The advice has to come before populate(), because it affects how the pages are backed
        // when first touched.
        advised = base != nullptr && madvise (base, mapped, MADV_HUGEPAGE) == 0;
#endif
    }
    // Reached with a null base both for normal advice and after a failed huge page mapping.
    if (base == nullptr)
    {
        mapped = roundUp (bytes, systemPageBytes());
        base = mapBlock (mapped, 0);
    }
    if (base == nullptr)
        throw std::bad_alloc();
    populate (base, mapped);
#else
    // Elsewhere: an ordinary aligned allocation, zero-filled like a fresh mapping.
    (void)advice;
    // aligned_alloc expects a size that is a multiple of the alignment.
    mapped = roundUp (bytes, 64);
    base = std::aligned_alloc (64, mapped);
    if (base == nullptr)
        throw std::bad_alloc();
    std::memset (base, 0, mapped);
#endif
}

HugePageBlock::~HugePageBlock()
{
    release();
}

HugePageBlock::HugePageBlock (HugePageBlock&& other) noexcept
    : base (std::exchange (other.base, nullptr)), bytes (std::exchange (other.bytes, 0)),
      mapped (std::exchange (other.mapped, 0)), advised (std::exchange (other.advised, false))
{
}

HugePageBlock& HugePageBlock::operator= (HugePageBlock&& other) noexcept
{
    if (this != &other)
    {
        // The old block must go first, or its address would be overwritten and its memory leaked.
        release();
        base = std::exchange (other.base, nullptr);
        bytes = std::exchange (other.bytes, 0);
        mapped = std::exchange (other.mapped, 0);
        advised = std::exchange (other.advised, false);
    }
    return *this;
}

void HugePageBlock::release() noexcept
{
    if (base == nullptr)
        return;
#if defined(__linux__)
    munmap (base, mapped);
#else
    std::free (base);
#endif
    base = nullptr;
}
} // namespace vantorel::platform
