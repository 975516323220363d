#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace vantorel
{
// A short bus delay of up to two channels, used in place on a lane's buffer. The owner sizes it
// when preparing; process never allocates. The ring's own "has been cleared" flag goes false as
// soon as audio is written, which tells the owner the line may still hold sound.
struct DelayLine
{
    juce::AudioBuffer<float> channels; // the ring, one channel per side
    std::int32_t length = 0;
    std::int32_t writeIndex = 0;
    float highPassState[2] {};

    // Sizes the ring and zeroes everything. Allocates: call while preparing, not per block.
    void prepare (int numChannels, int newLength);

    // Silences the ring and the high-pass without touching its size.
    void clear() noexcept;

    bool holdsSound() const noexcept { return ! channels.hasBeenCleared(); }

    // Delays the first two channels of buffer in place by delay samples (clamped to
    // 0..length-1; 0 passes the input), then, when highPass > 0, removes the part a one-pole
    // low-pass with that coefficient follows, which takes out DC. The write index moves once
    // per sample. Does nothing for a buffer without channels or a line shorter than 2 samples.
    static void process (DelayLine& line, juce::AudioBuffer<float>& buffer, int numSamples, int delay,
                         float highPass) noexcept;
};
} // namespace vantorel
