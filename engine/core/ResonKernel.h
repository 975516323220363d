#pragma once

#include "engine/core/KernelRun.h"

#include <cmath>

// RESON (and the per-note VOWEL): three Chamberlin state-variable resonators on the same
// input, their band outputs weighted and summed through a soft clip.

namespace vantorel
{
struct ResonKernel
{
    static constexpr int numBands = 3;

    struct Settings
    {
        float bandCoefficient[numBands] {}; // 2 sin(pi f / sampleRate)
        float bandGain[numBands] {};
        float damping = 1.0f;
    };

    // Per channel, per band: the low-pass and band-pass states.
    struct State
    {
        float (*low)[numBands];
        float (*band)[numBands];
    };

    static void reset (const State& s) noexcept
    {
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < numBands; ++j)
                s.low[c][j] = s.band[c][j] = 0.0f;
    }

    VANTOREL_ALWAYS_INLINE static float resonate (const Settings& k, float* low, float* band, float x) noexcept
    {
        float sum = 0.0f;
        for (int j = 0; j < numBands; ++j)
        {
            low[j] += k.bandCoefficient[j] * band[j];
            band[j] += (x - low[j] - k.damping * band[j]) * k.bandCoefficient[j];
            sum += band[j] * k.bandGain[j];
        }
        return std::tanh (sum / 3.0f);
    }

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        return mix * resonate (k, s.low[c], s.band[c], x) + (1.0f - mix) * x;
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings&, const State&) noexcept {}

    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        runKernel<ResonKernel, AdvanceOrder::afterChannels> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
