#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace vantorel::platform
{
constexpr std::size_t hugePageBytes = std::size_t{2} << 20;

enum class PageAdvice
{
    huge,  // whole 2 MB pages, advised for transparent huge pages
    normal // the system's own pages, no advice
};

// One zero-filled block of memory the audio thread walks every block (voice state, work areas,
// wavetables). With PageAdvice::huge it starts on a 2 MB boundary, covers whole 2 MB pages and is
// advised for transparent huge pages, so a handful of TLB entries reach all of it; a system
// without them, or one that refuses the advice, simply backs it with normal pages, and when no
// whole huge pages can be mapped the block takes the bytes asked for in normal pages. Every page
// is backed before the constructor returns, so no reader meets a page fault later; allocate off
// the audio thread only.
class HugePageBlock
{
public:
    HugePageBlock() noexcept = default;
    // Throws std::bad_alloc when no memory can be had.
    explicit HugePageBlock (std::size_t bytes, PageAdvice advice = PageAdvice::huge);
    ~HugePageBlock();

    HugePageBlock (HugePageBlock&& other) noexcept;
    HugePageBlock& operator= (HugePageBlock&& other) noexcept;
    HugePageBlock (const HugePageBlock&) = delete;
    HugePageBlock& operator= (const HugePageBlock&) = delete;

    void* data() const noexcept { return base; }
    std::size_t size() const noexcept { return bytes; } // as asked for
    // Whether the system took the huge page advice (it may still back some pages normally).
    bool isAdvised() const noexcept { return advised; }

private:
    void release() noexcept;

    void* base = nullptr;
    std::size_t bytes = 0, mapped = 0;
    bool advised = false;
};

// One object built in a block of its own, destroyed with it.
template <typename T>
class HugePageObject
{
public:
    template <typename... Args>
    explicit HugePageObject (Args&&... args) : block (sizeof (T))
    {
        object = new (block.data()) T (std::forward<Args> (args)...);
    }
    ~HugePageObject() { object->~T(); }

    HugePageObject (const HugePageObject&) = delete;
    HugePageObject& operator= (const HugePageObject&) = delete;

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    const HugePageBlock& memory() const noexcept { return block; }

private:
    HugePageBlock block;
    T* object = nullptr;
};
} // namespace vantorel::platform
