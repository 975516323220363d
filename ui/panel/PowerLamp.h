#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
// A round power lamp centred in the area: a dim ring when off; a glow, a lit body and a
// highlight when on. press (0..1) swells the glow and the body once as it falls.
void paintPowerLamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool on, bool hovered,
                     float press);
} // namespace vantorel
