#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// Framework-held colours (a label's text, a button's faces) that follow theme changes: a colour
// function per component and colour id, evaluated again after every theme change.

namespace vantorel
{
struct ThemedColourBinding
{
    juce::WeakReference<juce::Component> component;
    int colourId = 0;
    std::function<juce::Colour()> colour;
};

// The process-wide list; it owns the functions and does not keep components alive.
std::vector<ThemedColourBinding>& themedColourBindings();

// Sets the colour now and keeps it bound; binding the same component and colour id again
// replaces the function.
void bindThemedColour (juce::Component& component, int colourId, std::function<juce::Colour()> colour);

// Drops the bindings of deleted components, then sets every bound colour again and repaints
// its component.
void reapplyThemedColours();
} // namespace vantorel
