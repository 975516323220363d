#pragma once

#include "engine/core/MusicalKernels.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

// The sequencer pattern: notes plus four modulation lanes, in ticks (5040 per quarter note).
// The same value travels between the pattern page, the processor's sequence store, the state
// document and the pattern files; whatever enters the processor is sanitised first.

namespace vantorel
{
constexpr int maxPatternNotes = 2048;
constexpr int maxLanePoints = 256;
constexpr int numPatternLanes = 4;

// A sixteenth note, the step of the pattern grid and of the factory pattern texts.
constexpr int ticksPerStep = ticksPerQuarter / 4;

// End of the pattern range (56 quarter notes). A note must start before it; a lane point may
// sit on it.
constexpr int patternEndTick = 56 * ticksPerQuarter;

constexpr int lowestPatternPitch = 24;
constexpr int highestPatternPitch = 84;

struct PatternNote
{
    std::int32_t start = 0;
    std::int32_t length = ticksPerStep;
    std::int32_t pitch = 48;
    float level = 0.8f;
};

static_assert (sizeof (PatternNote) == 16, "PatternNote is a fixed 16-byte record");

struct Pattern
{
    std::vector<PatternNote> notes;
    std::array<std::vector<LanePoint>, numPatternLanes> lanes;

    // Drops unplayable notes, clamps everything else into range, orders notes by start then
    // pitch and lane points by tick (both stably) and cuts the lists to their capacities.
    void sanitise();

    // Field by field; levels and lane floats compare as floats.
    bool operator== (const Pattern& other) const;
    bool operator!= (const Pattern& other) const { return ! (*this == other); }

    // {"notes": [...], "lanes": [[...] x4]}, floats rounded to four decimals. Writes exactly
    // what the pattern holds, without sanitising.
    juce::var toVar() const;

    // Reads the form toVar writes; absent fields take their defaults, anything malformed
    // degrades to defaults or empty lists. The result is sanitised.
    static Pattern fromVar (const juce::var& value);
};
} // namespace vantorel
