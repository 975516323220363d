#pragma once

// Positions 0..1 on logarithmic axes, used by the modulator editor and to turn typed values
// back into parameter values.

namespace vantorel
{
// ln (v / lo) / ln (hi / lo) with v limited to lo..hi; 0 for a degenerate axis.
float logProportion (float v, float lo, float hi) noexcept;

// Position of a time in seconds on the 0.5 ms .. 100 s axis of the free envelope times.
float timeToProportion (float t) noexcept;
} // namespace vantorel
