#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Painters for the recurring elements of the drawer pages and panels: inset panels, cards,
// segmented cell groups and power lamps. They keep no state and read the theme at each call.

namespace vantorel
{
struct GroupCell
{
    juce::String label;
    juce::Rectangle<int> bounds;
};

// A recessed panel area: the standard card.
void paintInsetPanel (juce::Graphics& g, const juce::Rectangle<float>& area, float corner);
// A square-cornered card, with an outline fading from top to bottom when sheen is set.
void paintCard (juce::Graphics& g, const juce::Rectangle<float>& area, bool sheen);
// Equal cells left to right; the division leftover goes to the last cells. Consumes the strip.
void layoutCellsEvenly (std::vector<GroupCell>& cells, juce::Rectangle<int>& strip);
// A joined row of labelled cells with a selected and a hovered cell (-1 for none).
void paintCellGroup (juce::Graphics& g, const std::vector<GroupCell>& cells, int selected, int hovered,
                     juce::Colour accent, const juce::Font& font, bool square);
// A round power lamp; phase 0..1 drives the pulse of a lit lamp.
void paintPowerLamp (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour colour, bool on,
                     bool emphasised, float phase);

// True when the filter model (clamped to the table) is not a character model.
bool filterModelLacksCharacter (int model);
} // namespace vantorel
