#pragma once

#include "engine/core/KernelRun.h"

#include <algorithm>
#include <cmath>

// RUIN, shared by the rack and the per-note slots: gain and bias into a fold, fuzz or rectify
// shape, a DC blocker, and a tone that tilts between the low band and the high band.

namespace vantorel
{
struct RuinKernel
{
    enum Mode
    {
        fold = 0,
        fuzz,
        rectify
    };

    struct Settings
    {
        float gain = 1.0f;
        float bias = 0.0f;
        int mode = fold;
        float tone = 0.0f; // weight of the high band: 0 the low band only, 0.5 flat
    };

    // Per channel: the DC blocker's output and input, and the band split's low-pass.
    struct State
    {
        float* dc;
        float* previous;
        float* lowPass;
    };

    static void reset (const State& s) noexcept
    {
        for (int c = 0; c < 2; ++c)
            s.dc[c] = s.previous[c] = s.lowPass[c] = 0.0f;
    }

    template <int Mode>
    VANTOREL_ALWAYS_INLINE static float shapeAs (float v) noexcept
    {
        if constexpr (Mode == fuzz)
            return std::clamp (v, -0.7f, 1.0f);
        else if constexpr (Mode == rectify)
            return std::clamp (2.0f * std::abs (v) - 1.0f, -1.0f, 1.0f);
        else
            return std::sin (v * 1.57079633f);
    }

    static float shape (int mode, float v) noexcept
    {
        return mode == fuzz ? shapeAs<fuzz> (v) : mode == rectify ? shapeAs<rectify> (v) : shapeAs<fold> (v);
    }

    // The kernel of one shape; the block picks it from the settings.
    template <int Mode>
    struct As
    {
        using Settings = RuinKernel::Settings;
        using State = RuinKernel::State;

        VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
        {
            const float shaped = shapeAs<Mode> (x * k.gain + k.bias);
            s.dc[c] = shaped - s.previous[c] + s.dc[c] * 0.9995f;
            s.previous[c] = shaped;
            s.lowPass[c] += (s.dc[c] - s.lowPass[c]) * 0.35f;
            return mix * (2.0f * k.tone * (s.dc[c] - s.lowPass[c]) + s.lowPass[c]) + (1.0f - mix) * x;
        }

        VANTOREL_ALWAYS_INLINE static void advance (const Settings&, const State&) noexcept {}
    };

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        return k.mode == fuzz      ? As<fuzz>::step (k, s, c, x, mix)
               : k.mode == rectify ? As<rectify>::step (k, s, c, x, mix)
                                   : As<fold>::step (k, s, c, x, mix);
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings&, const State&) noexcept {}

    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        constexpr auto order = AdvanceOrder::afterChannels;
        if (k.mode == fuzz)
            runKernel<As<fuzz>, order> (k, s, channels, numChannels, numSamples, mix);
        else if (k.mode == rectify)
            runKernel<As<rectify>, order> (k, s, channels, numChannels, numSamples, mix);
        else
            runKernel<As<fold>, order> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
