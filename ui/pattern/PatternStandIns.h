#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the pattern page borrows from a neighbour that is not built yet: the note-name helper,
// the least the page needs, kept here so the real one replaces it by deleting this file pair.

namespace vantorel::standin
{
// "C4" for 60; the note clamped to 0..127.
juce::String midiNoteName (int note);
} // namespace vantorel::standin
