#pragma once

// Normalised-value conversions for envelope times and segment curves. Shared by the voice
// envelopes, the note engine's global envelopes and the parameter value texts.

namespace vantorel
{
// Seconds of a free (unsynced) time: 0 at 0, else 0.5 ms .. 100 s, exponential.
float freeRateFromValue (float v) noexcept;

// Segment curve: -1.0204 .. 1, with 0.5 linear (0).
float curveFromValue (float v) noexcept;

// As curveFromValue, except that values below 0.01 select the fixed exponential shape (-100).
float envelopeCurveFromValue (float v) noexcept;
} // namespace vantorel
