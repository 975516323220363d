#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The key page's keyboard picture: two octaves showing the current scale and its root, dots on
// the notes of the chord, and a caption naming the scale and the key split. Reads its seven
// parameters at every paint and keeps nothing.

namespace vantorel
{
void drawKeyStrip (juce::Graphics& g, juce::Rectangle<float> area, const juce::Component& owner,
                   juce::AudioProcessorValueTreeState& state);

// The caption text: "C MAJOR", and "   SPLIT C4" while the split is on.
juce::String keyStripCaption (juce::AudioProcessorValueTreeState& state);
} // namespace vantorel
