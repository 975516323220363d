#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// What the pattern page borrows from neighbours that are not built yet: the card and cell-group
// painters and the note-name helper. Each is the least the page needs, kept here in one place so
// the real ones replace them by deleting this file pair.

namespace vantorel::standin
{
struct GroupCell
{
    juce::String label;
    juce::Rectangle<int> bounds;
};

// A recessed panel area: the standard card.
void paintInsetPanel (juce::Graphics& g, juce::Rectangle<float> area, float corner);
// A square-cornered card, with a top-to-bottom fading outline when sheen is set.
void paintCard (juce::Graphics& g, juce::Rectangle<float> area, bool sheen);
// A joined row of labelled cells with a selected and a hovered cell (-1 for none).
void paintCellGroup (juce::Graphics& g, const std::vector<GroupCell>& cells, int selected, int hovered,
                     juce::Colour accent, const juce::Font& font, bool square);

// "C4" for 60; the note clamped to 0..127.
juce::String midiNoteName (int note);
} // namespace vantorel::standin
