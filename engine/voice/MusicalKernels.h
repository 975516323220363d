#pragma once

// Pure functions of musical time shared by the note pipeline, the pattern page and the
// parameter texts.

namespace vantorel
{
// A quarter note; a whole note is 4 of these.
constexpr int ticksPerQuarter = 5040;

struct TimeSignature
{
    const char* name;
    int beats;
    int unit;
};

constexpr int numTimeSignatures = 5;

// Indexed by the "seq-signature" choice, whose names are these names.
extern const TimeSignature timeSignatures[numTimeSignatures];

// Ticks in one bar of the signature; the index is clamped to the table.
int ticksPerBar (int signature) noexcept;

// Playback-rate factor of the pattern and lanes: 0.25 at 0, 1 at 0.5, 4 at 1.
double rateMultiplierFromValue (float x) noexcept;
} // namespace vantorel
