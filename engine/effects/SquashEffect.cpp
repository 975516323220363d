/*
 * Turns down passages whose peak passes a ceiling. process measures one peak over the first two
 * channels, derives a target gain and moves smoothedGain towards it, then scales both channels by
 * the same factor, which keeps the stereo balance. smoothedGain carries over between blocks and is
 * held while the effect is off.
 */
#include "engine/effects/SquashEffect.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
void SquashEffect::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void SquashEffect::reset() noexcept
{
    smoothedGain = 1.0f;
}

void SquashEffect::process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept
{
    if (! params.isOn())
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (numSamples <= 0 || numChannels <= 0)
        return;

    float v[numParams];
    params.readModulated (fxSquash, v, numParams);

    const float outGain = (float) std::pow (10.0, (v[5] * 48.0 - 24.0) / 20.0);
    const float mix = v[2];
    float* const* channels = buffer.getArrayOfWritePointers();

    // With no compressed signal in the mix only the output gain applies, here to all channels, and
    // smoothedGain stays as it was.
    if (mix <= 0.0001f)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::multiply (channels[c], outGain, numSamples);
        return;
    }

    const float ceiling = (float) std::pow (10.0, (v[0] * 48.0 - 48.0) / 20.0);
    const double rate = std::max (sampleRate, 1.0);
    // Exponential scale: 5 ms at 0, about 63 ms at 0.5 and 800 ms at 1.
    const double releaseMs = 5.0 * std::pow (160.0, (double) v[1]);
    const float releaseCoef = (float) std::exp (-1.0 / (releaseMs * 0.001 * rate));
    const bool instantAttack = v[3] <= 0.0001f;
    const double attackMs = 0.05 * std::pow (200.0 / 0.05, (double) v[3]);
    const float attackCoef = instantAttack ? 0.0f : (float) std::exp (-1.0 / (attackMs * 0.001 * rate));
    const float ratio = v[4];
    const bool partialRatio = ratio < 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = std::max (peak, std::abs (channels[c][i]));

        // A peak of 1 over a ceiling of 0.25 gives 0.25; a ratio of 0.5 softens that to 0.5.
        float target = peak > ceiling ? ceiling / peak : 1.0f;
        if (partialRatio && target < 1.0f)
            target = std::pow (target, ratio);

        // A falling gain uses the attack coefficient, a rising one the release; a coefficient of 0
        // lands on the target at once.
        smoothedGain = target + (smoothedGain - target) * (smoothedGain > target ? attackCoef : releaseCoef);

        const float wet = 1.0f - mix + smoothedGain * mix;
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= wet * outGain;
    }
}
} // namespace vantorel
