#pragma once

#include "engine/core/EngineState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The output RMS meter, the per-source peak meters and the copy of the "Dry", "Bus A" and
// "Bus B" signals into the host's extra output buses. Meters are written on the audio thread
// by atomic exchange and read by the editor's timers.

namespace vantorel
{
class OutputMeters
{
public:
    static constexpr int numSources = 7;

    // rms of channel 0 over the block x 2.5, clamped to 0..1.
    void publishOutputRms (const juce::AudioBuffer<float>& main, int numSamples) noexcept;

    // Empties the voices' accumulators (source-mix order): a meter jumps up to a new peak at
    // once and otherwise falls by 12 % per block.
    void publishSourcePeaks (std::atomic<float>* accumulators) noexcept;

    float outputRms() const noexcept { return rms.load (std::memory_order_relaxed); }
    float sourcePeak (int source) const noexcept { return sourceMeters[source].load (std::memory_order_relaxed); }

private:
    std::atomic<float> rms { 0.0f };
    std::atomic<float> sourceMeters[numSources] {};
};

// Copies dry out, lane A out and lane B out into output buses 1, 2 and 3 of the processor,
// each only while that bus exists and is enabled; a source with fewer channels repeats its last
// channel, and a source marked clear (or null) clears the bus.
void copyExtraOutputBuses (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& hostBuffer,
                           int numSamples, const juce::AudioBuffer<float>* const (&sources)[3]) noexcept;
} // namespace vantorel
