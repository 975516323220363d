#pragma once

// Normalised-value conversions for envelope times, scales, levels and segment curves, and the
// tempo-sync division table. Shared by the voice envelopes, the note engine's global envelopes,
// the noise clocks and the parameter value texts. Pure functions, callable from any thread.

namespace vantorel
{
struct SyncDivision
{
    const char* name;
    double beats;
};

constexpr int numSyncDivisions = 24;

// Longest first: row 0 is "8 bar" (32 beats), row 23 "1/64" (1/16 beat).
extern const SyncDivision syncDivisions[numSyncDivisions];

// Seconds of a division row (clamped to the table) at a tempo (at least 1 bpm).
double syncDivisionSeconds (int row, double bpm) noexcept;

// Seconds of a free (unsynced) time: 0 at 0, else 0.5 ms .. 100 s, exponential.
float freeRateFromValue (float v) noexcept;

// Seconds of a time that may be tempo-synced: synced, 0 is "1/64" and 1 is "8 bar".
float rateFromValue (float v, bool synced, double bpm) noexcept;

// Scale factor 1/8 .. 8, exactly 1 at the middle.
float octaveScaleFromValue (float v) noexcept;

// Pushes a level towards 1 (skew above 0.5) or towards 0 (below); 0.5 leaves it.
float skewLevel (float level, float skew) noexcept;

// Segment curve: -1.0204 .. 1, with 0.5 linear (0).
float curveFromValue (float v) noexcept;

// As curveFromValue, except that values below 0.01 select the fixed exponential shape (-100).
float envelopeCurveFromValue (float v) noexcept;
} // namespace vantorel
