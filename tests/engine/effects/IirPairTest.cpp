/*
 * Checks processIirPair, which filters the first two channels of a buffer in place, each through
 * its own filter. Most cases feed an impulse to one-pole filters, whose output is a plain power of
 * the pole, so that the state left after a block can be read off as the first output of a
 * following silent block. The remaining cases cover mono buffers, tiny states, a change of filter
 * order and the limit on the sample count.
 */
#include "engine/effects/IirPair.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel
{
namespace
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;

// y[n] = b0 x[n] + pole y[n-1]: a first-order filter whose impulse response is b0 pole^n.
Coefficients::Ptr onePole (float b0, float pole)
{
    // The arguments are b0, b1, a0, a1. JUCE subtracts the a1 term, so the pole goes in negated.
    return new Coefficients (b0, 0.0f, 1.0f, -pole);
}

juce::AudioBuffer<float> impulses (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    buffer.clear();
    for (int c = 0; c < channels; ++c)
        buffer.setSample (c, 0, 1.0f);
    return buffer;
}

TEST (IirPair, EachChannelRunsThroughItsOwnFilter)
{
    IirFilter pair[2] = { IirFilter (onePole (1.0f, 0.5f)), IirFilter (onePole (2.0f, -0.25f)) };
    auto buffer = impulses (3, 8);

    processIirPair (pair, buffer, 8);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR (buffer.getSample (0, i), std::pow (0.5, i), 1.0e-7) << i;
        EXPECT_NEAR (buffer.getSample (1, i), 2.0 * std::pow (-0.25, i), 1.0e-7) << i;
        EXPECT_EQ (buffer.getSample (2, i), i == 0 ? 1.0f : 0.0f) << "third channel is left alone";
    }

    // The state carries into the next block.
    juce::AudioBuffer<float> next (2, 2);
    next.clear();
    processIirPair (pair, next, 2);
    // The impulse was 8 samples ago, so silence now yields 0.5^8 = 0.0039 and not 0.
    EXPECT_NEAR (next.getSample (0, 0), std::pow (0.5, 8), 1.0e-9);
    EXPECT_NEAR (next.getSample (1, 1), 2.0 * std::pow (-0.25, 9), 1.0e-9);
}

TEST (IirPair, MonoBufferLeavesTheSecondFilterUntouched)
{
    IirFilter first (onePole (1.0f, 0.5f));
    IirFilter second (onePole (1.0f, 0.5f));
    auto mono = impulses (1, 4);

    processIirPair (first, second, mono, 4);
    EXPECT_NEAR (mono.getSample (0, 3), 0.125f, 1.0e-7);

    // Silence into the second filter stays silent: it holds no state from the mono block.
    juce::AudioBuffer<float> silence (2, 4);
    silence.clear();
    processIirPair (first, second, silence, 4);
    // The first filter carries on from the mono block: 0.5^3 was its last output, so 0.5^4 =
    // 0.0625 comes next.
    EXPECT_NEAR (silence.getSample (0, 0), 0.0625f, 1.0e-7);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (silence.getSample (1, i), 0.0f);
}

#if JUCE_INTEL
TEST (IirPair, SnapsTinyStateToZeroAtTheBlockEnd)
{
    struct Case
    {
        int samples;      // impulse block length; the state is then 0.5^samples
        bool tailSurvives; // above 1e-8 it is kept
    };

    // The limit falls between 26 and 27 samples: 0.5^26 is about 1.49e-8 and stays, 0.5^27 is
    // about 0.75e-8 and becomes 0.
    const Case cases[] = { { 20, true }, { 26, true }, { 27, false }, { 40, false } };

    for (const auto& c : cases)
    {
        IirFilter pair[2] = { IirFilter (onePole (1.0f, 0.5f)), IirFilter (onePole (1.0f, 0.5f)) };
        auto block = impulses (2, c.samples);
        processIirPair (pair, block, c.samples);

        juce::AudioBuffer<float> next (2, 1);
        next.clear();
        // With a zero input the single output sample is the stored state itself, which makes the
        // snap visible.
        processIirPair (pair, next, 1);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (c.tailSurvives)
                EXPECT_NEAR (next.getSample (ch, 0), std::pow (0.5, c.samples), 1.0e-12) << c.samples;
            else
                EXPECT_EQ (next.getSample (ch, 0), 0.0f) << c.samples;
        }
    }
}
#endif

TEST (IirPair, NewOrderResetsTheStateAndTheBufferHoldsSound)
{
    IirFilter pair[2] = { IirFilter (onePole (1.0f, 0.9f)), IirFilter (onePole (1.0f, 0.9f)) };
    auto block = impulses (2, 4);
    processIirPair (pair, block, 4);

    // A second-order response replaces the first-order one: the old tail is gone.
    const auto biquad = Coefficients::makeLowPass (48000.0, 1000.0);
    // Both filters may share one coefficient object, since each keeps its own state. The swap
    // calls no reset; the change of order has to bring it about during processing.
    pair[0].coefficients = biquad;
    pair[1].coefficients = biquad;

    juce::AudioBuffer<float> silence (2, 16);
    silence.clear();
    ASSERT_TRUE (silence.hasBeenCleared());
    processIirPair (pair, silence, 16);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (silence.getSample (ch, i), 0.0f);
    // JUCE operations such as addFrom skip a source still flagged as cleared, so the flag must
    // drop once the filters have written, even though these samples are all 0.
    EXPECT_FALSE (silence.hasBeenCleared());
}

TEST (IirPair, SampleCountIsLimitedToTheBuffer)
{
    // With the pole at 0 the filter has no memory and halves each sample it reaches, so the values
    // show which samples were processed.
    IirFilter pair[2] = { IirFilter (onePole (0.5f, 0.0f)), IirFilter (onePole (0.5f, 0.0f)) };
    juce::AudioBuffer<float> buffer (2, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            buffer.setSample (ch, i, 1.0f);

    processIirPair (pair, buffer, 0);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);

    processIirPair (pair, buffer, 2);
    EXPECT_EQ (buffer.getSample (0, 1), 0.5f);
    EXPECT_EQ (buffer.getSample (1, 2), 1.0f);

    // A count of 1000 is cut to the 4 samples present. Index 3 is reached for the first time here
    // and goes from 1 to 0.5.
    processIirPair (pair, buffer, 1000);
    EXPECT_EQ (buffer.getSample (1, 3), 0.5f);
}
} // namespace
} // namespace vantorel
