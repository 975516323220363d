#pragma once

#include "engine/core/AlwaysInline.h"

#include <cstdint>

// The state-variable stage every filter model cascades, and the ramped coefficients a group
// of stages shares. Trapezoidal integrators: g = tan(pi fc / sampleRate), k = 1/Q,
// a1 = 1 / (1 + g (g + k)); stable for any g > 0 and k > 0.

namespace vantorel
{
struct SvfRamp
{
    float g = 0.0f, k = 0.0f, a1 = 0.0f; // current
    float gTarget = 0.0f, kTarget = 0.0f;
    float gStep = 0.0f, kStep = 0.0f;
    std::int32_t steps = 0; // steps left

    // Jumps to the targets (force) or ramps to them over rampSteps linear steps; a ramp
    // with nothing to move leaves steps at 0.
    void setTargets (float newG, float newK, int rampSteps, bool force) noexcept
    {
        gTarget = newG;
        kTarget = newK;

        if (force || rampSteps < 1)
        {
            g = gTarget;
            k = kTarget;
            a1 = 1.0f / (1.0f + g * (g + k));
            gStep = kStep = 0.0f;
            steps = 0;
            return;
        }

        const auto n = (float)rampSteps;
        gStep = (gTarget - g) / n;
        kStep = (kTarget - k) / n;
        steps = (gStep == 0.0f && kStep == 0.0f) ? 0 : rampSteps;
    }

    // Once per sample of the owner's clock; the last step lands exactly on the targets.
    VANTOREL_ALWAYS_INLINE void step() noexcept
    {
        if (steps < 1)
            return;

        if (--steps == 0)
        {
            g = gTarget;
            k = kTarget;
        }
        else
        {
            g += gStep;
            k += kStep;
        }

        a1 = 1.0f / (1.0f + g * k + g * g);
    }
};

struct SvfOutputs
{
    float lp, bp, hp;
};

// One stage for two channels. The four integrator states sit together (s1 and s2 of channel
// 0, then of channel 1) so a whole stage can be snapped to zero in one call.
struct SvfStageState
{
    float state[4] = {};
    std::int32_t response = 0; // FilterResponse

    VANTOREL_ALWAYS_INLINE SvfOutputs tickAll (int channel, float x, const SvfRamp& r) noexcept
    {
        auto& s1 = state[2 * channel];
        auto& s2 = state[2 * channel + 1];

        const auto hp = (x - (r.g + r.k) * s1 - s2) * r.a1;
        const auto v1 = r.g * hp;
        const auto bp = v1 + s1;
        s1 = bp + v1;
        const auto v2 = r.g * bp;
        const auto lp = v2 + s2;
        s2 = lp + v2;
        return {lp, bp, hp};
    }

    VANTOREL_ALWAYS_INLINE float tick (int channel, float x, const SvfRamp& r) noexcept
    {
        const auto o = tickAll (channel, x, r);
        return response == 1 ? o.bp : (response == 2 ? o.hp : o.lp);
    }

    // The same with the response settled by the caller, for loops that choose it once.
    template <int Response>
    VANTOREL_ALWAYS_INLINE float tickAs (int channel, float x, const SvfRamp& r) noexcept
    {
        const auto o = tickAll (channel, x, r);
        if constexpr (Response == 1)
            return o.bp;
        else if constexpr (Response == 2)
            return o.hp;
        else
            return o.lp;
    }

    VANTOREL_ALWAYS_INLINE float tickBandPass (int channel, float x, const SvfRamp& r) noexcept
    {
        return tickAll (channel, x, r).bp;
    }

    void clear() noexcept
    {
        for (auto& s : state)
            s = 0.0f;
    }
};
} // namespace vantorel
