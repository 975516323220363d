#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>

// The two block pools every voice of a processor draws from: split-stage buffers (large) and
// filter-node comb lines (small). Blocks are claimed by changing a one-byte flag from 0 to 1
// with a compare-and-swap (first free flag wins) and returned by a plain store of 0, so
// voices never lock. The processor owns one VoiceMemoryPools and hands its four pointers to
// the engine state.

namespace vantorel
{
constexpr int numLargeVoiceBlocks = 192;
constexpr std::size_t largeVoiceBlockBytes = 128 * 1024; // 8 split bands x 4096 floats
constexpr int numSmallVoiceBlocks = 192;
constexpr std::size_t smallVoiceBlockBytes = 16 * 1024;

// A view of one pool: where its blocks are and which are taken.
struct VoicePoolView
{
    std::uint8_t* memory = nullptr;
    std::atomic<std::uint8_t>* flags = nullptr;
    int blockCount = 0;
    std::size_t blockBytes = 0;

    bool isUsable() const noexcept { return memory != nullptr && flags != nullptr && blockCount > 0; }

    // Claims the first free block and zero-fills it; -1 when every block is taken or the pool
    // is missing.
    int claim() noexcept;

    // Gives a claimed block back; out-of-range indices are ignored.
    void release (int block) noexcept;

    float* blockAsFloats (int block) const noexcept
    {
        return reinterpret_cast<float*> (memory + (std::size_t)block * blockBytes);
    }

    int countClaimed() const noexcept;
};

class VoiceMemoryPools
{
public:
    // Allocates both pools (about 27 MiB) without writing them: a claim zero-fills its block
    // anyway, and the system backs a page only when it is first written.
    VoiceMemoryPools();
    // Waits for a touch still under way.
    ~VoiceMemoryPools();

    // Backs every page of both pools, so that no claim on the audio thread is the first to touch
    // one: in one system call that leaves the contents alone where Linux offers it, else by
    // writing each block once, held as a claim while it is written and skipped when a voice
    // holds it (its claim wrote it). Either way this may run beside voices; a claim then finds
    // at most one more block taken. touchInBackground runs it on a thread of its own (at once when none can start) and
    // awaitTouch returns when it is done; both are for the thread that owns the pools.
    void touch() noexcept;
    void touchInBackground();
    void awaitTouch() noexcept;

    VoiceMemoryPools (const VoiceMemoryPools&) = delete;
    VoiceMemoryPools& operator= (const VoiceMemoryPools&) = delete;

    std::uint8_t* largeMemory() const noexcept { return large.get(); }
    std::atomic<std::uint8_t>* largeFlags() noexcept { return largeClaimed; }
    std::uint8_t* smallMemory() const noexcept { return small.get(); }
    std::atomic<std::uint8_t>* smallFlags() noexcept { return smallClaimed; }

private:
    struct AlignedFree
    {
        void operator() (std::uint8_t* p) const noexcept;
    };

    std::unique_ptr<std::uint8_t, AlignedFree> large, small;
    std::atomic<std::uint8_t> largeClaimed[numLargeVoiceBlocks]{};
    std::atomic<std::uint8_t> smallClaimed[numSmallVoiceBlocks]{};
    std::future<void> pendingTouch;
};
} // namespace vantorel
