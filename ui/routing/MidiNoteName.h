#pragma once

#include <juce_core/juce_core.h>

namespace vantorel
{
// "C4" for 60, "C-1" for 0, "G9" for 127; the note is clamped to 0..127.
juce::String midiNoteName (int note);
} // namespace vantorel
