#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The built-in sequencer patterns. Each is a row of a static table holding its notes and lanes
// as short texts (see PatternText.h) and its parameter settings; a row becomes a pattern
// document only when it is listed or loaded. Row order is the picker order.

namespace vantorel
{
struct PatternSetting
{
    juce::String id; // one of patternSettingIds()
    float value = 0.0f; // normalised 0..1
};

using PatternSettings = std::vector<PatternSetting>;

struct FactoryPattern
{
    juce::String name;
    juce::String category;
    juce::String notes;
    std::array<juce::String, 4> lanes;
    PatternSettings settings;
};

constexpr int numFactoryPatterns = 51;

// The table, built on first use (thread-safe) and kept for the life of the process.
const std::vector<FactoryPattern>& factoryPatterns();

// The row's pattern document: texts parsed, pattern sanitised, settings as numbers (a repeated
// id keeps its last value), category and name from the row.
juce::var factoryPatternDocument (const FactoryPattern& row);

// Helpers the table is written with.

// (index + 0.5) / count, the middle of a choice's share of 0..1; 0 when count is not positive.
float choiceValue (int index, int count);

// "groove-template", "groove-amount", "groove-jitter".
PatternSettings grooveSettings (int templateIndex, float amount, float jitter);

// "arp-shift" for -12..12 semitones, "arp-shift-cycles" for 1..8 passes, "arp-shift-dir".
PatternSettings arpShiftSettings (int semitones, int cycles, int directionIndex);

// A row's own settings, then the shift triple, then the groove triple.
PatternSettings joinSettings (PatternSettings own, const PatternSettings& shift = {},
                              const PatternSettings& groove = {});
} // namespace vantorel
