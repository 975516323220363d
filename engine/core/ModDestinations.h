#pragma once

#include "engine/core/FxCatalogue.h"

// The numbering of the modulation destinations: their count, the stretches of the id table, and
// the destinations the engine reads by number. A destination's number is its position in
// modDestinationIds(); ModDestinationsTest checks each name below against its id.

namespace vantorel
{
constexpr int numModDestinations = 1367;

// 0 .. 326 the synthesis parameters, 327 .. 1280 the effect-slot parameters (159 per slot),
// then the envelope curves and the curve nodes.
constexpr int firstFxDestination = 327;
constexpr int firstEnvelopeCurveDestination = firstFxDestination + numFxSlots * fxParamsPerSlot; // 1281
constexpr int firstNodeLevelDestination = 1335; // "node1-level" .. "node16-level"
constexpr int firstNodeCurveDestination = 1351; // "node1-curve" .. "node16-curve"
constexpr int numNodeDestinations = firstNodeCurveDestination - firstNodeLevelDestination;

constexpr int destLevel = 26;

// The effect rack's global controls: bus send, ducking, feedback and the two lane pans.
constexpr int destFxSend = 27, destFxDuck = 94, destFxFeedback = 95, destFxLaneAPan = 321, destFxLaneBPan = 322;

// Master filter.
constexpr int destMasterFilterCutoff = 40, destMasterFilterResonance = 41, destMasterFilterMix = 42,
              destMasterFilterCharacter = 135, destMasterFilterAmount = 326;

// Global modulation sources: macro 1, the first LFO's settings (LFO k adds k - 1), tracker 1.
constexpr int destMacro1 = 164, destTracker1Level = 216;
constexpr int destLfo1Rate = 172, destLfo1Phase = 178, destLfo1Delay = 184, destLfo1Rise = 190,
              destLfo1Smooth = 196, destLfo1Amount = 202;

// The attack of each mod envelope; decay, sustain and release follow it.
constexpr int destModEnvelopeAttacks[8] = { 13, 17, 208, 212, 247, 251, 255, 259 };

// Pans of the seven sources in source-mix order, and of the three filter outputs.
constexpr int destSourcePans[7] = { 311, 314, 312, 315, 313, 316, 317 };
constexpr int destFilterOutputPans[3] = { 318, 319, 320 };

// Destination of type parameter `index` (0..158) of effect slot `slot` (0..5).
constexpr int fxDestinationIndex (int slot, int index) noexcept
{
    return slot * fxParamsPerSlot + index + firstFxDestination;
}
} // namespace vantorel
