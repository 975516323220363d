#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

// Puts the effects section to sleep once every effect output has been silent for 13.6 s, so
// a long tail delays sleep, and wakes it on the first block with any input. Audio thread only.

namespace vantorel
{
// The five effect outputs tested for silence; any may be null (counts as silent).
struct SilenceSignals
{
    const juce::AudioBuffer<float>* busASend = nullptr;
    const juce::AudioBuffer<float>* busBSend = nullptr;
    const juce::AudioBuffer<float>* dryOut = nullptr;
    const juce::AudioBuffer<float>* laneAOut = nullptr;
    const juce::AudioBuffer<float>* laneBOut = nullptr;
};

class SilenceTracker
{
public:
    static constexpr double sleepSeconds = 13.6;

    void prepare (double sampleRate) noexcept;

    // inputsSilent: before the section ran, the main buffer and the voices' master-filter,
    // bus A and bus B signals all peaked below 1e-8.
    void trackSilence (bool inputsSilent, const juce::AudioBuffer<float>& main, int numSamples,
                       const SilenceSignals& signals) noexcept;

    // The callback's sleep test: true while asleep and the block's inputs are silent. A block
    // with input wakes the section before it runs.
    bool shouldSkip (bool inputsSilent) noexcept
    {
        if (! inputsSilent)
            asleep = false;
        return asleep;
    }

    bool isAsleep() const noexcept { return asleep; }
    std::int32_t silentSamples() const noexcept { return silentSampleCount; }
    std::int32_t sleepThreshold() const noexcept { return threshold; }

    // Peak of a buffer over all channels and min(length, numSamples) samples; 0 when clear.
    static float peakOf (const juce::AudioBuffer<float>* buffer, int numSamples) noexcept;

private:
    std::int32_t silentSampleCount = 0;
    std::int32_t threshold = (std::int32_t) (44100.0 * sleepSeconds);
    bool asleep = false;
};
} // namespace vantorel
