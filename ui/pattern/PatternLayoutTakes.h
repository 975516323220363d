#pragma once

#include <juce_graphics/juce_graphics.h>

// Strips taken from the edge of an area: at most the amount asked and never more than is left,
// so no width or height of the page's layout becomes negative.
namespace vantorel::patternlayout
{
inline juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromTop (juce::jlimit (0, area.getHeight(), amount));
}

inline juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromBottom (juce::jlimit (0, area.getHeight(), amount));
}

inline juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromLeft (juce::jlimit (0, area.getWidth(), amount));
}

inline juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromRight (juce::jlimit (0, area.getWidth(), amount));
}
} // namespace vantorel::patternlayout
