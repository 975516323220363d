#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The patches the voice and processor benchmarks play, set on a processor's parameters.

namespace vantorel::bench
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum Patch
{
    initSound = 0,
    threeSaws = 1,
    threeSawsUnison4 = 2,
    threeSawsThreeFilters = 3 // every saw into filters 1, 2 and 3 side by side
};

inline void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* p = state.getParameter (id))
        p->setValueNotifyingHost (value);
}

// Three saws a few cents apart (unison 1 or 4), the sub off; the init sound stays as it is.
inline void setPatch (juce::AudioProcessorValueTreeState& state, int patch)
{
    if (patch == initSound)
        return;

    const char* const oscillators[3] = {"osc1", "osc2", "osc3"};
    const float pitches[3] = {0.5f, 0.5005f, 0.4995f};
    for (int i = 0; i < 3; ++i)
    {
        const juce::String o (oscillators[i]);
        setParameter (state, o + "-on", 1.0f);
        setParameter (state, o + "-wave", 1.5f / 73.0f); // "Saw Rolloff"
        setParameter (state, o + "-position", 0.0f);
        setParameter (state, o + "-level", 0.6f);
        setParameter (state, o + "-pitch", pitches[i]);
        setParameter (state, o + "-unison", patch == threeSawsUnison4 ? 0.45f : 0.0f);
    }
    setParameter (state, "sub-on", 0.0f);
}
} // namespace vantorel::bench
