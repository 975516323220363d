#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The grouped choice lists that the selection panel shows for a morph type, a wavetable, an LFO's
// built-in shape and a noise layer's type. Flattening the morph, shape or noise catalogue (the
// entries' values in order) gives the parameter's choices in choice order, each once, so flat
// item k is choice k.

namespace vantorel
{
struct PickerEntry
{
    juce::String label;       // the group's title
    juce::StringArray values; // item names in display order
};

struct PickerCategory
{
    juce::String title;
    std::vector<PickerEntry> entries;
};

// "MORPH": the 19 morph types grouped "Phase", "Distortion", "Modulation", "Harmonic".
PickerCategory morphPickerCatalogue();

// "WAVETABLE": the 73 built-in wavetables in eight groups, items in natural order and groups by
// title, so flat items are not wave indices: the toolbar maps an item to its wave by name.
PickerCategory wavePickerCatalogue();

// "SHAPE": the 72 built-in LFO shapes grouped by runs of their group titles.
PickerCategory shapePickerCatalogue();

// "NOISE": the 35 noise types grouped "Coloured", "Percussive", "Environment", "Granular", "Deep".
PickerCategory noisePickerCatalogue();

// The items of every entry, in order.
juce::StringArray flattenedItems (const PickerCategory& category);
} // namespace vantorel
