#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// DRIVE on the mix: pre-emphasis (low cut, bias), sag, a stereo drive offset, one of five
// curves (optionally evaluated at 2 or 4 points along each input step), a DC blocker while
// biased, a tone low-pass, wet/dry mix, an automatic gain that holds the output as loud as the
// input, and an output trim. Channel 0 runs on the left state, every later channel on the right.

namespace vantorel
{
class DriveEffect
{
public:
    static constexpr int numParams = 9;

    void prepare (double newSampleRate) noexcept;
    void reset() noexcept;

    // `oversampling` is the sub-sample count 1, 2 or 4 (oversamplingFactorFromValue).
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params,
                  int oversampling) noexcept;

    float currentAutoGain() const noexcept { return autoGain; }

private:
    struct Constants
    {
        float mix, bias, sag, stereo;
        float toneCoef, loCutCoef, sagCoef, energyCoef, fallCoef, riseCoef;
        float maxGain, driveValue, driveOffset;
        bool toneOn;
        int holdSamples;
        const float* driveRow;
        int driveRowLength;
    };

    using Runner = void (DriveEffect::*) (float* const*, int, int, const Constants&) noexcept;

    template <int Curve, int Factor>
    void run (float* const* channels, int numChannels, int numSamples, const Constants& k) noexcept;

    template <int Curve>
    static Runner runnerFor (int factor) noexcept;

    void clearAutoGain() noexcept;

    double sampleRate = 0.0;

    float previousInput[2] {};
    float toneMemory[2] {};
    float loCutMemory[2] {};
    float dcOutput[2] {};
    float dcInput[2] {};
    float sagEnvelope[2] {};
    float autoGain = 1.0f;
    float drySmoothed = 0.0f;
    float wetSmoothed = 0.0f;
    int silentCount = 0;
    bool gainStarted = false;
};
} // namespace vantorel
