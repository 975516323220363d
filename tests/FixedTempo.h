#pragma once

#include "processor/VantorelProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel::test
{
// A host play head that reports one tempo and nothing else.
struct FixedTempo : juce::AudioPlayHead
{
    double bpm = 120.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};

// One block at the host tempo, so the processor publishes it as the audio thread would.
inline void renderAtTempo (VantorelProcessor& processor, FixedTempo& playHead, double bpm)
{
    playHead.bpm = bpm;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    processor.setPlayHead (nullptr);
}
} // namespace vantorel::test
