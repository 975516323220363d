#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the pointer is, as the mouse events of the tracked windows last placed it (logical screen
// coordinates). Timers and painting read this instead of asking the display server: such a query
// is a round trip that, on X11, also strands the input that arrived meanwhile in the client
// library's queue. Message thread only.

namespace vantorel::pointer
{
// Every mouse event of the component and its children updates the position. A component is
// tracked until untrack is called for it.
void track (juce::Component& component);
void untrack (juce::Component& component);

// The last position seen; far off every screen until a tracked component saw the pointer.
juce::Point<float> screenPosition() noexcept;
juce::Point<int> position (const juce::Component& relativeTo);

// As juce::Component::isMouseOver, at the tracked position.
bool isOver (const juce::Component& component, bool includeChildren);
} // namespace vantorel::pointer
