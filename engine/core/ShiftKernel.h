#pragma once

#include "engine/core/KernelRun.h"

#include <cmath>

// SHIFT, shared by the rack and the per-note slots: a single-sideband frequency shift. Two
// chains of four allpass sections with the published 90-degree phase-difference design, one
// on the input and one on the input a sample earlier, are combined with a quadrature
// oscillator that turns by a fixed rotation each sample; channels other than 0 read the
// oscillator a spread angle further on. The output feeds back through a soft clip.

namespace vantorel
{
struct ShiftKernel
{
    static constexpr int numSections = 4;
    static constexpr float chainX[numSections] = { 0.40219212f, 0.8561711f, 0.97229093f, 0.9952885f };
    static constexpr float chainY[numSections] = { 0.6923878f, 0.93606544f, 0.9882295f, 0.99874884f };

    struct Settings
    {
        float stepCos = 1.0f, stepSin = 0.0f;     // the oscillator's rotation per sample
        float spreadCos = 1.0f, spreadSin = 0.0f; // the rotation of channels other than 0
        bool spread = false;
        bool rotates = true;
        float feedback = 0.0f;
    };

    // The oscillator's cosine and sine, and per channel the two chains (four sections of
    // {in[n-1], in[n-2], out[n-1], out[n-2]}), the previous input and the feedback.
    struct State
    {
        float* cosValue;
        float* sinValue;
        float (*x)[numSections][4];
        float (*y)[numSections][4];
        float* previousInput;
        float* feedback;
    };

    static void reset (const State& s) noexcept
    {
        *s.cosValue = 1.0f;
        *s.sinValue = 0.0f;
        for (int c = 0; c < 2; ++c)
        {
            for (int j = 0; j < numSections; ++j)
                for (int m = 0; m < 4; ++m)
                    s.x[c][j][m] = s.y[c][j][m] = 0.0f;
            s.previousInput[c] = s.feedback[c] = 0.0f;
        }
    }

    VANTOREL_ALWAYS_INLINE static float allpass (float* m, float a, float in) noexcept
    {
        const float out = a * (in + m[3]) - m[1];
        m[1] = m[0];
        m[0] = in;
        m[3] = m[2];
        m[2] = out;
        return out;
    }

    // Turns (c, s) by (stepCos, stepSin) and brings it back to unit length.
    VANTOREL_ALWAYS_INLINE static void rotate (float& c, float& s, float stepCos, float stepSin) noexcept
    {
        float co = c * stepCos - s * stepSin;
        float si = s * stepCos + c * stepSin;
        const float length = std::sqrt (co * co + si * si);
        if (length > 1.0e-6f)
        {
            co /= length;
            si /= length;
        }
        c = co;
        s = si;
    }

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        float co = *s.cosValue, si = *s.sinValue;
        if (c != 0 && k.spread)
        {
            const float rc = co * k.spreadCos - si * k.spreadSin;
            si = si * k.spreadCos + co * k.spreadSin;
            co = rc;
        }
        const float v = x + k.feedback * s.feedback[c];
        float xs = v, ys = s.previousInput[c];
        for (int j = 0; j < numSections; ++j)
        {
            xs = allpass (s.x[c][j], chainX[j], xs);
            ys = allpass (s.y[c][j], chainY[j], ys);
        }
        s.previousInput[c] = v;
        const float y = co * ys - si * xs;
        s.feedback[c] = std::tanh (y);
        return (1.0f - mix) * x + mix * y;
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings& k, const State& s) noexcept
    {
        if (k.rotates)
            rotate (*s.cosValue, *s.sinValue, k.stepCos, k.stepSin);
    }

    template <AdvanceOrder Order>
    static void process (const Settings& k, const State& s, float* const* channels, int numChannels,
                         int numSamples, MixRamp mix) noexcept
    {
        runKernel<ShiftKernel, Order> (k, s, channels, numChannels, numSamples, mix);
    }
};
} // namespace vantorel
