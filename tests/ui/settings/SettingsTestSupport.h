#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel::test
{
inline juce::MouseEvent settingsMouseAt (juce::Component& component, juce::Point<int> position,
                                         juce::ModifierKeys mods = {})
{
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, time, position.toFloat(), time, 1, false);
}

// A press and release in the middle of a button, as its own mouse callbacks receive them.
inline void click (juce::Button& button)
{
    juce::Component& c = button;
    const auto centre = c.getLocalBounds().getCentre();
    c.mouseDown (settingsMouseAt (c, centre, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp (settingsMouseAt (c, centre));
}
} // namespace vantorel::test
