/*
 * Designs up to four biquads once per block from nine normalised slot parameters and filters the
 * buffer in place, sample by sample. Both channels share the block's coefficients, while each
 * keeps its own filter memory from block to block. The bass-mono stage has one more memory, run on
 * the sum of both sides, whose low end replaces the low end taken from each side. prepare() must
 * have supplied a positive sample rate before process() touches the audio.
 */
#include "engine/effects/EqEffect.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
double omegaOf (double frequency, double sampleRate) noexcept
{
    // The upper limit stays just under pi, so sin (w) remains positive and so does alpha, which
    // keeps a0 away from zero. At a rate of 32000, 20000 Hz would give 3.93 and becomes 3.1.
    return std::clamp (6.283185307179586 * frequency / sampleRate, 0.0001, 3.1);
}

BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // The divisions run in double and only the results are narrowed to float, which matters at low
    // frequencies where the terms nearly cancel.
    return { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
}
} // namespace

BiquadCoefficients eqHighPassCoefficients (double frequency, double q, double sampleRate) noexcept
{
    const double w = omegaOf (frequency, sampleRate);
    const double cosw = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * q);
    return normalised ((1.0 + cosw) / 2.0, -(1.0 + cosw), (1.0 + cosw) / 2.0, 1.0 + alpha, -2.0 * cosw,
                       1.0 - alpha);
}

BiquadCoefficients eqShelfCoefficients (double frequency, double gainDb, double slope, bool lowShelf,
                                        double sampleRate) noexcept
{
    const double w = omegaOf (frequency, sampleRate);
    const double cosw = std::cos (w);
    // This is the square root of the linear gain, because the shelf reaches a * a at its far end.
    // For 12 dB, a is about 1.995 and the plateau about 3.98.
    const double a = std::pow (10.0, gainDb / 40.0);
    // slope takes the place that q has in the other designs, so it must be above zero and a larger
    // value makes the transition steeper.
    const double alpha = std::sin (w) / (2.0 * slope);
    const double beta = 2.0 * std::sqrt (a) * alpha;

    if (lowShelf)
        return normalised (a * ((a + 1.0) - (a - 1.0) * cosw + beta), 2.0 * a * ((a - 1.0) - (a + 1.0) * cosw),
                           a * ((a + 1.0) - (a - 1.0) * cosw - beta), (a + 1.0) + (a - 1.0) * cosw + beta,
                           -2.0 * ((a - 1.0) + (a + 1.0) * cosw), (a + 1.0) + (a - 1.0) * cosw - beta);

    return normalised (a * ((a + 1.0) + (a - 1.0) * cosw + beta), -2.0 * a * ((a - 1.0) + (a + 1.0) * cosw),
                       a * ((a + 1.0) + (a - 1.0) * cosw - beta), (a + 1.0) - (a - 1.0) * cosw + beta,
                       2.0 * ((a - 1.0) - (a + 1.0) * cosw), (a + 1.0) - (a - 1.0) * cosw - beta);
}

BiquadCoefficients eqPeakCoefficients (double frequency, double gainDb, double q, double sampleRate) noexcept
{
    const double w = omegaOf (frequency, sampleRate);
    const double cosw = std::cos (w);
    const double a = std::pow (10.0, gainDb / 40.0);
    const double alpha = std::sin (w) / (2.0 * q);
    // At the centre frequency the gain is (1 + alpha * a) / (1 + alpha / a) over its counterpart,
    // which comes to a * a. At 0 dB a is 1, numerator and denominator match, and the filter passes
    // its input.
    return normalised (1.0 + alpha * a, -2.0 * cosw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cosw,
                       1.0 - alpha / a);
}

void EqEffect::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void EqEffect::reset() noexcept
{
    for (auto& channel : channelState)
        for (auto& stage : channel)
            stage = {};
    monoState = {};
}

void EqEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept
{
    // The negated comparison also rejects a NaN rate, besides the 0 that stands before prepare().
    if (! params.isOn() || ! (sampleRate > 0.0))
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0)
        return;

    float v[numParams];
    params.readModulated (fxEq, v, numParams);

    // The first parameter is both switch and crossover position: at or below 0.0001 the stage is
    // off.
    const bool bassMono = v[0] > 0.0001f;
    // A value of 0.5 is 0 dB, and the ends are -18 and +18 dB.
    const double lowGain = v[2] * 36.0 - 18.0;
    const double midGain = v[4] * 36.0 - 18.0;
    const double highGain = v[7] * 36.0 - 18.0;

    if (! bassMono && std::abs (lowGain) <= 0.01 && std::abs (midGain) <= 0.01 && std::abs (highGain) <= 0.01)
        return;

    const double slope = v[8] * 1.2 + 0.4;
    BiquadCoefficients k[numStages];
    // The crossover runs exponentially from 20 to 300 Hz; 0.5 gives about 77 Hz.
    if (bassMono)
        k[bassMonoStage] = eqHighPassCoefficients (20.0 * std::pow (15.0, (double) v[0]), 0.707, sampleRate);
    k[lowShelfStage] = eqShelfCoefficients (40.0 * std::pow (12.5, (double) v[1]), lowGain, slope, true, sampleRate);
    k[midStage] = eqPeakCoefficients (200.0 * std::pow (30.0, (double) v[3]), midGain,
                                      0.3 * std::pow (8.0 / 0.3, (double) v[5]), sampleRate);
    k[highShelfStage] = eqShelfCoefficients (1500.0 * std::pow (16000.0 / 1500.0, (double) v[6]), highGain, slope,
                                             false, sampleRate);

    float* const* channels = buffer.getArrayOfWritePointers();
    const bool addMonoLow = bassMono && numChannels >= 2;

    for (int i = 0; i < numSamples; ++i)
    {
        // Results wait here because the mono sum below still needs the unfiltered input of both
        // channels.
        float out[2];
        for (int c = 0; c < numChannels; ++c)
        {
            auto* st = channelState[c];
            float x = channels[c][i];
            if (bassMono)
                x = st[bassMonoStage].process (k[bassMonoStage], x);
            x = st[lowShelfStage].process (k[lowShelfStage], x);
            x = st[midStage].process (k[midStage], x);
            out[c] = st[highShelfStage].process (k[highShelfStage], x);
        }

        // Each side loses what lies below the crossover and both get the mono sum's instead.
        if (addMonoLow)
        {
            const float mono = (channels[0][i] + channels[1][i]) * 0.5f;
            // Subtracting the high-passed sum leaves its exact complement, so with identical sides
            // and flat bands the output is the input again. The low part joins after the shelves
            // and therefore bypasses their gains.
            const float low = mono - monoState.process (k[bassMonoStage], mono);
            out[0] += low;
            out[1] += low;
        }

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = out[c];
    }
}
} // namespace vantorel
