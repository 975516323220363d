#pragma once

#include "engine/voice/WavetableOscillator.h"

// The wavetable oscillator under a per-sample pitch (a pitch envelope, a routed pitch) with no
// morph, cross-modulation, sync, start-phase ramp, rise hold or frame crossfade: each slot's phase
// chain in one pass, its reads with the mip level picked again only where the increment moves,
// then its share of the unison sums. Every sample is what the general per-sample path gives.

namespace vantorel
{
// Renders samples begin..end-1 and returns true when the stretch fits the path (and
// in.pitchedSlots lets it take it); otherwise returns false having changed nothing.
bool renderPitchedSlots (WavetableOscillator& osc, const OscillatorRenderInputs& in, int begin, int end,
                         OscillatorRenderOutputs& out) noexcept;
} // namespace vantorel
