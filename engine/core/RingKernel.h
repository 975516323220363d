#pragma once

#include "engine/core/KernelRun.h"
#include "engine/core/RackSine.h"

#include <cmath>

// RING, shared by the rack and the per-note slots: the input (plus a saturated feedback of the
// output) times a carrier that morphs from a sine toward a square; channels other than 0 read
// the carrier a spread later. The rack evaluates its carrier with the folded polynomial sine,
// the per-note slots with the library sine; the policy is the template argument.

namespace vantorel
{
struct PolynomialSine
{
    static float at (float phase) noexcept { return rackSin2Pi (phase); }
};

struct LibrarySine
{
    static float at (float phase) noexcept
    {
        phase -= std::floor (phase);
        return std::sin (6.28318531f * phase);
    }
};

template <typename Sine>
struct RingKernel
{
    struct Settings
    {
        float step = 0.0f;   // carrier cycles per sample
        float shape = 0.0f;  // 0 sine, 1 square
        float spread = 0.0f; // carrier offset of channels other than 0, in cycles
        float feedback = 0.0f;
    };

    // The carrier phase and the per-channel feedback.
    struct State
    {
        float* phase;
        float* feedback;
    };

    static void reset (const State& s) noexcept
    {
        *s.phase = 0.0f;
        s.feedback[0] = s.feedback[1] = 0.0f;
    }

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        const float sine = Sine::at (*s.phase + (c == 0 ? 0.0f : k.spread));
        const float carrier = sine + ((sine >= 0.0f ? 1.0f : -1.0f) - sine) * k.shape;
        const float y = carrier * (k.feedback * s.feedback[c] + x);
        s.feedback[c] = std::tanh (y);
        return (1.0f - mix) * x + mix * y;
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings& k, const State& s) noexcept
    {
        *s.phase = wrapPhase (*s.phase + k.step);
    }

    template <AdvanceOrder Order>
    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        runKernel<RingKernel, Order> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
