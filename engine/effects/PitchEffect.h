#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// PITCH: a delay-line pitch shifter. Two read taps run through the line at the pitch ratio
// while the write head moves at normal speed; each tap is weighted by a Hann window of its
// distance from the write head, so it fades out before the head overtakes it. Left and right
// can be detuned against each other, and a low-passed feedback path feeds the shifted signal
// back into the line.

namespace vantorel
{
constexpr int grainWindowSize = 4096;

// The 4097-point Hann table T[i] = 0.5 - 0.5 cos (2 pi i / 4096), built once at the first call
// (PitchEffect::prepare makes that call).
const float* grainWindow() noexcept;

// The window at x in 0..1, linearly interpolated from the table.
float grainWindowAt (const float* table, float x) noexcept;
inline float grainWindowAt (float x) noexcept { return grainWindowAt (grainWindow(), x); }

class PitchEffect
{
public:
    static constexpr int numParams = 7;

    // Sizes the line to max(64, ceil(sr * 0.1)) samples and resets.
    void prepare (double sampleRate);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

    int getLineLength() const noexcept { return lineLength; }

private:
    juce::AudioBuffer<float> line;
    const float* window = nullptr;
    int lineLength = 0;
    int writeIndex = 0;
    float readPhase[2] {};
    float feedbackSample[2] {};
    float toneMemory[2] {};
};
} // namespace vantorel
