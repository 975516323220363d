#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

// The name lists of the choice parameters. A choice parameter is a plain 0..1 float whose
// value picks one entry of its list; patches store choices by these names, so both the names
// and their order are part of the patch format.

namespace vantorel
{
using ChoiceNames = std::vector<juce::String>;

// The process-wide table from parameter id to its names. Complete before any processor exists
// (a static initialiser builds it) and read-only afterwards, so any thread may read it.
const std::map<juce::String, ChoiceNames>& choiceTable();

// Fills the table; later calls do nothing.
void buildChoiceTable();

// The list of `id`, or nullptr when `id` is no choice parameter. A full effect-slot id
// ("fx-slot3-delay-mode") falls back to the list of its effect type's base id ("delay-mode").
// The pointer stays valid for the life of the process.
const ChoiceNames* choiceNamesFor (const juce::String& id);

// A new list of the noise type names, in type order.
ChoiceNames noiseTypeChoices();
} // namespace vantorel
