#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The effect types as the palette and the type arrows list them.

namespace vantorel
{
// "Drive", "Convolution", ...; "Empty" for 0 and for numbers outside the catalogue.
juce::String fxTypeDisplayName (int type);

// Types 1..25 by display name, ignoring case.
const std::vector<int>& sortedFxTypes();
// The sorted types that can run per note (the per-note capable ones and 21..25).
const std::vector<int>& perNoteFxTypes();
// The sorted types that run in the rack (all but 21..25).
const std::vector<int>& rackFxTypes();

bool fxTypeAlwaysPerNote (int type) noexcept;
bool fxTypeCanRunPerNote (int type) noexcept; // by the slot's per-note switch
} // namespace vantorel
