#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Small helpers the drawer pages, the route menus and several panels share. No state; message
// thread only.

namespace vantorel
{
// Shows the menu asynchronously at the mouse in the anchor's look and feel; the callback gets the
// chosen item id, 0 when dismissed (also when the anchor is deleted while the menu is open).
void showMenuAtMouse (juce::PopupMenu& menu, juce::Component* anchor, std::function<void (int)> callback);

// "osc1" -> "OSC 1": upper-cased, a trailing run of digits set off by one blank.
juce::String prettyIdWord (const juce::String& word);
// "osc1-level" -> "OSC 1 LEVEL": each dash-separated word as by prettyIdWord, joined by blanks.
juce::String prettyParameterId (const juce::String& id);

// A source's colour by matrix index (the theme's source saturation and brightness); the second
// cyan for an index outside the sources.
juce::Colour sourceColourAt (int index);

// The outline colour at the theme's divider alpha.
juce::Colour dividerColour();
} // namespace vantorel
