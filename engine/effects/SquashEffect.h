#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// SQUASH: a peak compressor-limiter. The gain that would bring the channels' peak down to the
// ceiling, raised to the ratio exponent (0 no change, 1 hard limit), is smoothed with separate
// attack and release times, then mixed in parallel and trimmed by the output gain.

namespace vantorel
{
class SquashEffect
{
public:
    static constexpr int numParams = 6;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

    float currentGain() const noexcept { return smoothedGain; }

private:
    double sampleRate = 0.0;
    float smoothedGain = 1.0f;
};
} // namespace vantorel
