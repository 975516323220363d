#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <set>

// Default values of every parameter, by id, and the small id tables that pick a parameter's
// range and text. A generic row is also a parameter the catalogue creates straight from the
// table, in table order; every other row only supplies the default of a parameter built
// elsewhere (or, for an effect suffix, of that suffix in each of the six slots).

namespace vantorel
{
struct ParameterDefault
{
    const char* id;
    float value;
    bool generic;
};

struct SwitchDefault
{
    const char* id;
    bool value;
    bool generic;
};

constexpr int numFloatDefaults = 813;
constexpr int numSwitchDefaults = 157;

extern const ParameterDefault floatDefaults[numFloatDefaults];
extern const SwitchDefault switchDefaults[numSwitchDefaults];

// First row whose id equals `id` byte for byte, else 0.5. A null `id` gets the fallback.
float defaultValueFor (const char* id) noexcept;

// First row whose id equals `id` byte for byte, else false. A null `id` gets the fallback.
bool defaultSwitchFor (const char* id) noexcept;

// Table-built parameters that need a continuous range and cutoff text.
const std::set<juce::String>& continuousCutoffIds();

// Ids shown as a left/right pan position.
const std::set<juce::String>& panParameterIds();

// Filter key-tracking amounts, shown as off or a signed percentage.
const std::set<juce::String>& filterKeyIds();

// Bipolar parameters shown in cents, with their half-span.
const std::map<juce::String, float>& centSpanById();

// Bipolar parameters shown in octaves, with their half-span.
const std::map<juce::String, float>& octaveSpanById();
} // namespace vantorel
