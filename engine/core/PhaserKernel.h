#pragma once

#include "engine/core/KernelRun.h"
#include "engine/core/RackSine.h"

#include <cmath>

// PHASER: up to eight first-order allpass stages swept by the LFO, with a saturated feedback
// of the last stage into the first; channels other than 0 read the LFO a phase offset later.

namespace vantorel
{
struct PhaserKernel
{
    static constexpr int maxStages = 8;

    struct Settings
    {
        float phaseStep = 0.0f;
        float depth = 0.0f, centre = 0.15f;
        int stages = 4;
        float feedback = 0.0f;
        float phaseOffset = 0.25f;
    };

    struct State
    {
        float* phase;
        float (*stage)[maxStages];
        float* feedback;
    };

    // The allpass coefficient at LFO phase p.
    VANTOREL_ALWAYS_INLINE static float coefficient (const Settings& k, float p) noexcept
    {
        const float a = (rackSin2Pi (p) * 0.18f + 0.65f) * k.depth + k.centre;
        return a < 0.05f ? 0.05f : (0.95f < a ? 0.95f : a);
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings& k, const State& s) noexcept
    {
        *s.phase = wrapPhase (*s.phase + k.phaseStep);
    }

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        const float a = coefficient (k, c == 0 ? *s.phase : *s.phase + k.phaseOffset);
        float y = k.feedback * s.feedback[c] + x;
        for (int j = 0; j < k.stages; ++j)
        {
            float& state = s.stage[c][j];
            const float v = state - a * y;
            state = a * v + y;
            y = v;
        }
        s.feedback[c] = std::tanh (y);
        return x + mix * ((x + y) * 0.70710677f - x);
    }

    template <AdvanceOrder Order>
    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        runKernel<PhaserKernel, Order> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
