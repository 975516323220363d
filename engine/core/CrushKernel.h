#pragma once

#include "engine/core/KernelRun.h"

#include <algorithm>
#include <cmath>

// CRUSH, shared by the rack and the per-note slots: a sample and hold every holdSamples
// samples, quantised to a bit depth, through a one-pole tone low-pass.

namespace vantorel
{
struct CrushKernel
{
    struct Settings
    {
        int bits = 16;
        int holdSamples = 1;
        float toneCoefficient = 1.0f; // 1 = open
    };

    // The owner's memory: a held value and a low-pass per channel, one hold counter.
    struct State
    {
        float* held;
        float* lowPass;
        int* counter;
    };

    static void reset (const State& s) noexcept
    {
        s.held[0] = s.held[1] = s.lowPass[0] = s.lowPass[1] = 0.0f;
        *s.counter = 0;
    }

    static float quantise (float x, int bits) noexcept
    {
        const float b = (float) (1 << (std::clamp (bits, 1, 24) - 1));
        return std::round (b * std::clamp (x, -1.0f, 1.0f)) / b;
    }

    // A new value is held on the samples where the counter has run out.
    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        if (*s.counter < 1)
            s.held[c] = quantise (x, k.bits);
        s.lowPass[c] += (s.held[c] - s.lowPass[c]) * k.toneCoefficient;
        return (1.0f - mix) * x + mix * s.lowPass[c];
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings& k, const State& s) noexcept
    {
        if (*s.counter <= 0)
            *s.counter = k.holdSamples;
        --*s.counter;
    }

    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        runKernel<CrushKernel, AdvanceOrder::afterChannels> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
