#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The synthesiser's one sound: every voice plays it, on every key and channel.

namespace vantorel
{
class VantorelSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};
} // namespace vantorel
