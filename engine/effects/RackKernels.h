#pragma once

#include "engine/core/KernelRun.h"
#include "engine/effects/FxSlotDelayLines.h"
#include "engine/effects/RackSlotSettings.h"
#include "engine/effects/RackSlotState.h"

// The rack's per-sample effects as kernels: for each entry of the block the rack picks its
// type's runner once, and the runner takes the whole block of the entry's lane through the
// kernel. Every runner keeps the rack's sample order: the slot's shared state (LFO phases,
// counters, the shift oscillator, filter ramps, wow and flutter) moves before the channels read
// it. CRUSH, RUIN, RING, RESON and SHIFT run the kernels the per-note slots run.

namespace vantorel
{
// One entry's block: its lane's channels, processed in place.
struct RackRun
{
    float* const* lane = nullptr;
    int channels = 0;
    int numSamples = 0;
    MixRamp mix;
    RackSlotState* state = nullptr;
    const RackSlotSettings* settings = nullptr;
    FxSlotDelayLines* lines = nullptr; // null: the delay-line types pass the lane through
    double sampleRate = 44100.0;
    int oversampling = 1; // the global sub-sample count 1, 2 or 4
    bool stereo = true;   // the main buffer has more than one channel
};

using RackRunner = void (*) (const RackRun& run) noexcept;

// The runner of a per-sample rack type, or null for any other type.
RackRunner rackRunnerFor (int type) noexcept;

// The ring a type reads and writes (its runner moves that ring's write index sample by
// sample), or null.
FxDelayLine* rackLineOf (int type, FxSlotDelayLines& lines) noexcept;
} // namespace vantorel
