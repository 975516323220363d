#pragma once

#include "ui/toolkit/Theme.h"

// The colour roles of the effects rack, as entries of the theme palette (the same entries the
// routing pages use for these roles). Read at paint time, so a theme change shows at once.

namespace vantorel::rackColours
{
inline juce::Colour text() { return palette.text; }
inline juce::Colour secondaryText() { return palette.itemText; }
inline juce::Colour busA() { return palette.modAccent; }
inline juce::Colour secondCyan() { return palette.signalAccent; }
inline juce::Colour coral() { return palette.accentWarm; }
inline juce::Colour edge() { return palette.cardEdge; }
inline juce::Colour background() { return palette.background; }
} // namespace vantorel::rackColours
