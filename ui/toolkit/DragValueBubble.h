#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The read-out bubble a control shows while its knob is dragged or a modulation depth is set.
// This form only holds the text; showing it on screen comes with the drag handling.

namespace vantorel
{
class DragValueBubble : public juce::Component
{
public:
    void show (const juce::String& newText, juce::Point<int>) { text = newText; }
    const juce::String& shownText() const noexcept { return text; }

private:
    juce::String text;
};
} // namespace vantorel
