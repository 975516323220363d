#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The background of every small value field (stepper and value fields of parameter controls,
// switch-stack rows, grid-stepper fields). It follows the owner's style keys, so one field looks
// flat in the modulator editor, carded on the drawer and inset elsewhere. Paint methods only.

namespace vantorel
{
struct FieldFrame
{
    juce::Rectangle<float> textArea; // the field less 22 % of its width each side, 26 % of its height top and bottom
    juce::Colour ink;                // colour for the field's text
};

// owner may be null; muted asks for the subdued look of a field that is switched off.
FieldFrame paintFieldFrame (juce::Graphics& g, const juce::Component* owner, juce::Rectangle<float> field, bool muted);
} // namespace vantorel
