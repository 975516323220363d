#pragma once

#include "engine/core/KernelRun.h"
#include "engine/effects/FxSlotDelayLines.h"
#include "engine/effects/FxSlotParams.h"
#include "engine/effects/RackSlotSettings.h"
#include "engine/effects/RackSlotState.h"

// The rack's DELAY: tempo sync, ping-pong, per-side times and feedback, cross-feedback and the
// "Digital", "Tape" and "BBD" feedback characters. Settings once per block, then a kernel per
// channel and sample, run over the block of the entry's lane.

namespace vantorel
{
struct DelaySyncDivision
{
    double quarterNotes;
    const char* label;
};

constexpr int numDelaySyncDivisions = 16;
extern const DelaySyncDivision delaySyncDivisions[numDelaySyncDivisions];

// Fills the DELAY fields of settings (not mix) from the slot's parameters. lineLength is the
// ring length L; rackFeedback the rack's "fx-feedback"; tempo in beats per minute.
void prepareDelaySettings (RackSlotSettings& settings, const FxSlotParams& params, double sampleRate,
                           int lineLength, float rackFeedback, double tempo) noexcept;

// Once per sample before the channels: advances wow and flutter.
void advanceDelay (RackSlotState& state, const RackSlotSettings& settings, double sampleRate) noexcept;

// One channel's sample; channel is the main buffer channel, stereo whether the main buffer has
// more than one channel. Writes the ring at the line's write index (advanced by the caller).
float processDelaySample (RackSlotState& state, const RackSlotSettings& settings, FxDelayLine& line, int channel,
                          bool stereo, float x, float mix) noexcept;

// The rack's block of one DELAY entry on its lane, in place: per sample the wow and flutter
// move, the channels run, and the ring's write index moves on. The character is chosen once.
void processDelayBlock (RackSlotState& state, const RackSlotSettings& settings, FxDelayLine& line, float* const* lane,
                        int channels, bool stereo, int numSamples, MixRamp mix, double sampleRate) noexcept;
} // namespace vantorel
