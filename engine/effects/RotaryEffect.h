#pragma once

#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>

// ROTARY: a two-rotor rotating speaker. Horn and drum each read a Doppler-modulated tap of a
// short input history; the drum's tap is the low band (800 Hz one-pole) with amplitude
// modulation, the horn's the rest with a tremolo in decibels. The rotors accelerate and brake
// smoothly towards the set speed. Channel 0 uses the left line, every later channel the right.

namespace vantorel
{
class RotaryEffect
{
public:
    static constexpr int numParams = 7;

    // Sizes the line to max(64, ceil(sr * 0.03)) samples and resets.
    void prepare (double newSampleRate);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const FxSlotParams& params) noexcept;

    double hornSpeedHz() const noexcept { return hornSpeed; }
    double drumSpeedHz() const noexcept { return drumSpeed; }
    int getLineLength() const noexcept { return lineLength; }

    // The sine of a phase in cycles, by the odd polynomial the rotors use.
    static double sineOfCycles (double phase) noexcept;

private:
    double sampleRate = 0.0;
    juce::AudioBuffer<float> line;
    int lineLength = 0;
    int writeIndex = 0;
    float crossover[2] {};
    // Double precision: a float speed stalls short of its target once the per-sample step
    // falls below its resolution, and a float phase drifts the rotor rate.
    double hornSpeed = 0.0, drumSpeed = 0.0;
    double hornPhase = 0.0, drumPhase = 0.0;
};
} // namespace vantorel
