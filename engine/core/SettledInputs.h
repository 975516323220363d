#pragma once

#include <atomic>
#include <cstdint>

// Settings a block derives from parameters, route offsets, tempo and rate come out the same when
// none of those moved. An idle block checks a few words instead of re-reading every parameter:
// the parameter count moves after any value is stored, so a block that sees it unchanged reads
// values that are current.

namespace vantorel
{
// Bumped by every parameter change, after the new value is stored.
using ParameterGeneration = std::atomic<std::uint32_t>;

struct SettledKey
{
    std::uint32_t parameters = 0;
    std::uint64_t compile = 0; // the route compile whose offsets the settings read
    double bpm = 0.0;
    double sampleRate = 0.0;

    bool operator== (const SettledKey& o) const noexcept
    {
        return parameters == o.parameters && compile == o.compile && bpm == o.bpm && sampleRate == o.sampleRate;
    }
};

class SettledInputs
{
public:
    // The settings computed under the last key may be kept.
    bool unchanged (const SettledKey& key) const noexcept { return valid && key == last; }

    // After computing the settings; routed: a route reaches what they read, so its offsets may
    // move from block to block and the settings are computed every block.
    void computed (const SettledKey& key, bool routed) noexcept
    {
        last = key;
        valid = ! routed;
    }

    void invalidate() noexcept { valid = false; }

private:
    SettledKey last;
    bool valid = false;
};

inline std::uint32_t readGeneration (const ParameterGeneration* generation) noexcept
{
    return generation->load (std::memory_order_acquire);
}
} // namespace vantorel
