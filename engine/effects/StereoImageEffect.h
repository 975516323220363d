#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// STEREO: a Haas delay on the right channel, mid/side width, a low cut on the side signal that
// keeps the bass centred, and a balance. Works on channels 0 and 1; a buffer with fewer than
// two channels is left alone.

namespace vantorel
{
class StereoImageEffect
{
public:
    static constexpr int numParams = 4;

    // Sizes the right-channel history to max(64, ceil(sr * 0.05)) samples and resets.
    void prepare (double newSampleRate);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

    int getLineLength() const noexcept { return lineLength; }

private:
    double sampleRate = 0.0;
    juce::AudioBuffer<float> line;
    int lineLength = 0;
    int writeIndex = 0;
    float sideLowMemory = 0.0f;
};
} // namespace vantorel
