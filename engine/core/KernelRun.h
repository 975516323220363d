#pragma once

#include "engine/core/AlwaysInline.h"

// The block loop every per-sample effect kernel shares. A kernel names its Settings (filled
// once per block by its owner) and a State view onto the owner's memory, and provides
// `step` (one channel's sample) and `advance` (the per-sample state shared by the channels).
// The owner chooses the kernel once per block, so the sample loop holds no type switch.

namespace vantorel
{
// The wet amount across a block: from start to target, landing on the target at the last
// sample; a steady amount (start == target) stays exactly that value.
struct MixRamp
{
    float start = 0.0f;
    float target = 0.0f;
    int length = 1;

    VANTOREL_ALWAYS_INLINE float at (int i) const noexcept
    {
        return start + (target - start) * (float) (i + 1) / (float) length;
    }
};

// Whether a sample's shared state moves before the channels read it (the rack's order) or
// after (the per-note order).
enum class AdvanceOrder
{
    beforeChannels,
    afterChannels
};

template <typename Kernel, AdvanceOrder Order>
void runKernel (const typename Kernel::Settings& settings, const typename Kernel::State& state,
                float* const* channels, int numChannels, int numSamples, MixRamp mix) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (Order == AdvanceOrder::beforeChannels)
            Kernel::advance (settings, state);
        const float w = mix.at (i);
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = Kernel::step (settings, state, c, channels[c][i], w);
        if constexpr (Order == AdvanceOrder::afterChannels)
            Kernel::advance (settings, state);
    }
}
} // namespace vantorel
