#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The slot EQ: low shelf, peaking mid and high shelf (audio-EQ cookbook biquads designed once
// per block), after an optional stage that makes everything below a crossover mono.

namespace vantorel
{
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f; // a0 normalised to 1
};

struct BiquadState
{
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    // One direct-form-I step.
    inline float process (const BiquadCoefficients& k, float x) noexcept
    {
        const float y = k.b0 * x + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Every design clamps its normalised frequency to 0.0001..3.1 radians per sample.
BiquadCoefficients eqHighPassCoefficients (double frequency, double q, double sampleRate) noexcept;
BiquadCoefficients eqShelfCoefficients (double frequency, double gainDb, double slope, bool lowShelf,
                                        double sampleRate) noexcept;
BiquadCoefficients eqPeakCoefficients (double frequency, double gainDb, double q, double sampleRate) noexcept;

class EqEffect
{
public:
    static constexpr int numParams = 9;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

private:
    enum Stage
    {
        bassMonoStage = 0, lowShelfStage, midStage, highShelfStage, numStages
    };

    double sampleRate = 0.0;
    BiquadState channelState[2][numStages];
    BiquadState monoState;
};
} // namespace vantorel
