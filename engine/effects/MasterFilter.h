#pragma once

#include "engine/core/ProcessorBindings.h"
#include "engine/voice/FilterUnit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The master filter: one filter unit on the main buffer, once per block, with per-sample
// cutoff, resonance and amount modulation, and a dry path delayed by the model's oversampling
// latency so the dry/wet mix stays aligned. Audio thread; never allocates.

namespace vantorel
{
class MasterFilter
{
public:
    static constexpr int dryRingLength = 64;

    void bind (const GlobalBindings* globals, const std::atomic<float>* modulationOffsets,
               const juce::AudioBuffer<float>* modulationBuffers) noexcept;

    // Before the first block: stores the sample rate and clears the unit and the dry rings.
    void prepare (double sampleRate) noexcept;

    // Filters the first two channels of main in place; nothing while "filter4-on" is off or unbound.
    void processMasterFilter (juce::AudioBuffer<float>& main, int numSamples) noexcept;

    int currentModel() const noexcept { return lastModel; }
    int currentStages() const noexcept { return lastStages; }
    int currentDryDelay() const noexcept { return lastDryDelay; }

private:
    float offsetOf (int destination) const noexcept;
    const float* rowOf (int destination, int numSamples) const noexcept;

    const GlobalBindings* globals = nullptr;
    const std::atomic<float>* offsets = nullptr;
    const juce::AudioBuffer<float>* rows = nullptr;
    double sampleRate = 44100.0;

    FilterUnit unit;
    int lastModel = -1, lastStages = 0, lastDryDelay = 0;
    float dryRing[2][dryRingLength] {};
    int dryWrite = 0;
};
} // namespace vantorel
