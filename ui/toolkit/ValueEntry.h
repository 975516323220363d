#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// A typed-value box over a control: Return commits the text, Escape or a lost focus close it
// without committing. The holder owns the box; a new box replaces any open one.

namespace vantorel
{
void openValueEntry (std::unique_ptr<juce::TextEditor>& holder, juce::Component& parent, juce::Rectangle<int> area,
                     const juce::String& initialText, std::function<void (const juce::String&)> onCommit);
} // namespace vantorel
