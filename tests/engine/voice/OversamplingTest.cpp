#include "engine/voice/Oversampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vantorel
{
namespace
{
TEST (Oversampling, SettingsMapToFactors)
{
    struct Case
    {
        int setting, factor;
    };
    for (const auto& c :
         {Case{-1, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{8, 4}})
        EXPECT_EQ (oversamplingFactor (c.setting), c.factor) << c.setting;

    EXPECT_EQ (oversamplingKernel (2)->taps, 16);
    EXPECT_EQ (oversamplingKernel (3)->taps, 16);
    EXPECT_EQ (oversamplingKernel (4)->taps, 32);
    EXPECT_EQ (oversamplingKernel (2), oversamplingKernel (3)); // built once
}

TEST (Oversampling, KernelsAreNormalisedLinearPhaseLowPasses)
{
    for (const int factor : {2, 4})
    {
        const auto& k = *oversamplingKernel (factor);
        double sum = 0.0;
        for (int i = 0; i < k.taps; ++i)
        {
            sum += k.h[i];
            EXPECT_FLOAT_EQ (k.h[i], k.h[k.taps - 1 - i]) << factor << " tap " << i;
        }
        EXPECT_NEAR (sum, 1.0, 1.0e-6);

        // Each interpolation phase is the factor times every factor-th tap.
        for (int j = 0; j < factor; ++j)
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ (k.phase[j][i], (float)factor * k.h[i * factor + j]);
    }
}

// With its saturator off the oversampled path is a linear-phase filter centred 7 samples back,
// with unity gain at DC.
TEST (Oversampling, BypassedShaperDelaysBySevenSamples)
{
    for (const int factor : {2, 4})
    {
        OversampledShaper shaper;
        const AdaaTanhCurve off (0.0f);
        std::vector<float> impulse (32);
        for (size_t i = 0; i < impulse.size(); ++i)
            impulse[i] = shaper.process (i == 0 ? 1.0f : 0.0f, factor, off);

        size_t peak = 0;
        for (size_t i = 0; i < impulse.size(); ++i)
            if (std::abs (impulse[i]) > std::abs (impulse[peak]))
                peak = i;
        EXPECT_EQ (peak, 7u) << factor;
        for (size_t i = 0; i <= 14; ++i)
            EXPECT_NEAR (impulse[i], impulse[14 - i], 1.0e-6f) << factor << " at " << i;
        for (size_t i = 15; i < impulse.size(); ++i)
            EXPECT_EQ (impulse[i], 0.0f);

        float dc = 0.0f;
        for (int i = 0; i < 64; ++i)
            dc = shaper.process (1.0f, factor, off);
        EXPECT_NEAR (dc, 1.0f, 2.0e-3f) << factor;
    }
}

// The oversampled saturator as its steps read, with shifted histories and plain sums.
struct ReferenceShaper
{
    float input[8] = {};
    float output[32] = {};
    float previous = 0.0f;

    float process (float x, int n, float drive)
    {
        const auto& k = *oversamplingKernel (n);
        for (int i = 7; i > 0; --i)
            input[i] = input[i - 1];
        input[0] = x;

        for (int j = 0; j < n; ++j)
        {
            float u = 0.0f;
            for (int tap = 0; tap < 8; ++tap)
                u += k.h[tap * n + j] * input[tap];
            const auto y = adaaTanh ((float)n * u, previous, drive);
            for (int i = k.taps - 1; i > 0; --i)
                output[i] = output[i - 1];
            output[0] = y;
        }

        float sum = 0.0f;
        for (int i = 0; i < k.taps; ++i)
            sum += k.h[i] * output[i];
        return sum;
    }
};

// Switching the saturator off runs the equivalent base-rate filter; switching it back on rebuilds
// the high-rate history, so the output follows the full path throughout.
TEST (Oversampling, SwitchedOffSaturatorJoinsTheFullPathSeamlessly)
{
    std::mt19937 rng (8u);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);

    for (const int factor : {2, 4})
    {
        OversampledShaper shaper;
        ReferenceShaper reference;
        for (int i = 0; i < 600; ++i)
        {
            const float drive = (i / 37) % 2 == 0 ? 0.8f : 0.0f;
            const float x = dist (rng);
            const auto expected = reference.process (x, factor, drive);
            ASSERT_NEAR (shaper.process (x, factor, AdaaTanhCurve (drive)), expected, 2.0e-6f)
                << "x" << factor << " sample " << i;
        }
    }
}

TEST (Oversampling, ChangingTheFactorClearsTheHistoriesOnce)
{
    std::mt19937 rng (4u);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> first (100), second (100);
    for (auto& x : first)
        x = dist (rng);
    for (auto& x : second)
        x = dist (rng);

    const AdaaTanhCurve curve (0.7f);
    const auto run = [&] (OversampledShaper& s, const std::vector<float>& in, int factor)
    {
        std::vector<float> out;
        for (const auto x : in)
            out.push_back (s.process (x, factor, curve));
        return out;
    };

    // Run at 2x, switch to 4x: the same as a fresh shaper at 4x.
    OversampledShaper switched, fresh;
    run (switched, first, 2);
    EXPECT_EQ (run (switched, second, 4), run (fresh, second, 4));

    // Staying at 2x keeps the history, so the output differs from a fresh start.
    OversampledShaper kept, freshTwice;
    run (kept, first, 2);
    EXPECT_NE (run (kept, second, 2), run (freshTwice, second, 2));

    // Back at 1x the saturator runs on the input directly.
    OversampledShaper plain;
    float previous = 0.0f;
    for (const auto x : first)
        EXPECT_EQ (plain.process (x, 1, curve), adaaTanh (x, previous, 0.7f));
}
} // namespace
} // namespace vantorel
