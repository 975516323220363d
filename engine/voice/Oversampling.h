#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/AdaaSaturators.h"

#include <cstddef>
#include <cstdint>

// Running a saturator at 2x or 4x: an 8-taps-per-phase polyphase interpolator in front of it
// and a decimation filter, evaluated once per input sample, behind it. Both use one linear-
// phase Kaiser-windowed sinc of 8 x factor taps, so a saturator in the path delays the signal
// by exactly 7 input samples.
//
// While the saturator is switched off (and its last saturated samples have left the high-rate
// history) the chain is linear, so it runs as the equivalent 15-tap filter at the base rate
// instead: same delay, same response, no up- or down-sampling. The input history is kept in
// both modes, and the high-rate history is rebuilt from it when the saturator switches back
// on, so the two modes join without a seam.

namespace vantorel
{
struct OversamplingKernel
{
    int factor = 1;
    int taps = 0;             // 16 or 32
    float h[32] = {};         // normalised to sum 1
    float phase[4][8] = {};   // phase[j][k] = factor x h[k x factor + j], the interpolator's taps
    float byInput[8][4] = {}; // phase[j][k] stored as [k][j], so all phases of one input run together
    float linear[15] = {};    // the whole chain with the saturator off, at the base rate
};

// The 32-tap kernel for factor > 3, else the 16-tap one; each is built once, on first use.
const OversamplingKernel* oversamplingKernel (int factor) noexcept;

// The oversampling setting as a factor: 1 below 2, 2 for 2..3, 4 from 4.
constexpr int oversamplingFactor (int setting) noexcept
{
    return setting >= 4 ? 4 : (setting >= 2 ? 2 : 1);
}

struct OversampledShaper
{
    // Histories are mirrored rings read newest first without wrapping.
    float input[32] = {};  // the last 16 inputs
    float output[64] = {}; // the last 8 x factor saturator outputs at the high rate
    std::int32_t inputPos = 0, outputPos = 0;
    AdaaState saturator; // its previous input runs on at the high rate
    std::int32_t factor = 0;
    bool highRateStale = false;      // the high-rate history was skipped while the saturator was off
    std::int32_t saturatedSteps = 0; // inputs until saturated samples have left the high-rate history
    const OversamplingKernel* kernel = nullptr;

    void clear() noexcept { *this = OversampledShaper{}; }

    // Clears the histories when the factor changes, so switching 2x and 4x starts clean once.
    void prepareFactor (int n) noexcept
    {
        if (n == factor)
            return;

        clear();
        factor = n;
        kernel = n > 1 ? oversamplingKernel (n) : nullptr;
    }

    // One sample through the saturator at the factor the setting maps to.
    template <typename Curve> float process (float x, int factorSetting, const Curve& curve) noexcept
    {
        const auto n = oversamplingFactor (factorSetting);
        prepareFactor (n);

        if (n == 4)
            return runAt<4> (x, curve);
        if (n == 2)
            return runAt<2> (x, curve);
        return runAt<1> (x, curve);
    }

    // The same at a factor fixed by the caller, who has called prepareFactor (N) since the
    // factor last changed.
    template <int N, typename Curve> VANTOREL_ALWAYS_INLINE float runAt (float x, const Curve& curve) noexcept
    {
        if constexpr (N == 1)
        {
            return curve (x, saturator);
        }
        else
        {
            inputPos = (inputPos - 1) & 15;
            input[inputPos] = x;
            input[inputPos + 16] = x;
            const float* in = input + inputPos;

            if (curve.bypassed)
            {
                // Saturated samples still in the high-rate history keep the full path running
                // until they have left it.
                if (saturatedSteps > 0)
                {
                    --saturatedSteps;
                    return oversampled<N> (in, curve);
                }

                highRateStale = true;
                return linearChain (in);
            }

            if (highRateStale)
                rebuildHighRate<N>();

            saturatedSteps = 7;
            return oversampled<N> (in, curve);
        }
    }

private:
    float linearChain (const float* in) noexcept
    {
        const float* g = kernel->linear;
        float a = 0.0f, b = 0.0f, c = 0.0f;
        for (int d = 0; d < 15; d += 3)
        {
            a += g[d] * in[d];
            b += g[d + 1] * in[d + 1];
            c += g[d + 2] * in[d + 2];
        }
        return a + b + c;
    }

    template <int N> VANTOREL_ALWAYS_INLINE void interpolate (const float* in, float (&u)[static_cast<std::size_t> (N)]) const noexcept
    {
        const auto& kern = *kernel;
        for (int j = 0; j < N; ++j)
            u[j] = 0.0f;
        for (int k = 0; k < 8; ++k)
            for (int j = 0; j < N; ++j)
                u[j] += kern.byInput[k][j] * in[k];
    }

    template <int N, typename Curve>
    VANTOREL_ALWAYS_INLINE float oversampled (const float* in, const Curve& curve) noexcept
    {
        constexpr int taps = 8 * N;
        float u[static_cast<std::size_t> (N)];
        interpolate<N> (in, u);

        for (int j = 0; j < N; ++j)
        {
            const auto y = curve (u[j], saturator);
            outputPos = (outputPos - 1) & (taps - 1);
            output[outputPos] = y;
            output[outputPos + taps] = y;
        }

        const float* out = output + outputPos;
        const float* h = kernel->h;
        float acc[4] = {};
        for (int i = 0; i < taps; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                acc[lane] += h[i + lane] * out[i + lane];

        return (acc[0] + acc[1]) + (acc[2] + acc[3]);
    }

    // What the high-rate history would hold had the saturator passed its input through: the
    // interpolated sub-samples of the 8 inputs before the current one (the input ring holds the
    // 15 they need).
    template <int N> void rebuildHighRate() noexcept
    {
        constexpr int taps = 8 * N;
        outputPos = 0;
        for (int step = 0; step < 8; ++step)
        {
            float u[static_cast<std::size_t> (N)];
            interpolate<N> (input + inputPos + 1 + step, u);
            for (int j = 0; j < N; ++j)
            {
                // Newest first: sub-sample N - 1 of the newest input sits at the front.
                const int i = step * N + (N - 1 - j);
                output[i] = u[j];
                output[i + taps] = u[j];
            }
            if (step == 0)
                saturator.previous = u[N - 1];
        }
        saturator.forget();
        highRateStale = false;
    }
};
} // namespace vantorel
