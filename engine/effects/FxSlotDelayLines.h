#pragma once

#include "engine/effects/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The delay memories of the rack effects of one slot (the block effects keep their own lines), sized from the sample rate when the processor is
// prepared, so that no effect allocates on the audio thread.

namespace vantorel
{
struct FxDelayLine
{
    juce::AudioBuffer<float> buffer;
    int length = 0;
    int writeIndex = 0;

    // Sizes the line and clears it; keeps the storage when it already fits.
    void prepare (int channels, int frames)
    {
        buffer.setSize (channels, frames, false, true, true);
        buffer.clear();
        length = frames;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        buffer.clear();
        writeIndex = 0;
    }
};

struct FxSlotDelayLines
{
    FxDelayLine delay;    // 2 channels, 12.85 s
    DelayLine preDelay;   // 2 channels, REVERB and CONV pre-delay, 0.25 s
    FxDelayLine chorus;   // 2 channels, 60 ms
    FxDelayLine flanger;  // 2 channels, 30 ms

    void prepare (double sampleRate)
    {
        const double sr = juce::jmax (0.0, sampleRate);
        const auto frames = [sr] (double seconds, int minimum, int extra = 0)
        { return juce::jmax (minimum, (int) std::ceil (sr * seconds) + extra); };

        delay.prepare (2, frames (12.85, 1));
        preDelay.prepare (2, frames (0.25, 64, 2));
        chorus.prepare (2, frames (0.06, 64));
        flanger.prepare (2, frames (0.03, 64));
    }
};
} // namespace vantorel
