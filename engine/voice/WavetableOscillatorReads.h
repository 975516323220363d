#pragma once

#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/WavetableOscillator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// What the oscillator's per-sample path and its fixed-read paths share: the table reads and a
// slot's rise hold and start de-click.

namespace vantorel
{
namespace oscillatorreads
{
// cycle points past the leading guard samples.
inline float readCycle (const float* cycle, int size, float phase) noexcept
{
    const auto at = cyclePoint (size, phase);
    return dotTwelve (cycle + at.first, interpolationKernel()[at.row]);
}

inline const float* cycleOf (const Wavetable& table, int frame, int level) noexcept
{
    const int size = levelSizes[level];
    return table.samples + table.levelOffset[level] +
           (std::int64_t)frame * (size + 2 * wavetableGuardSamples) + wavetableGuardSamples;
}

// Wavetable::read, inline.
inline float readTable (const Wavetable& table, float framePosition, float phase, int level) noexcept
{
    if (table.frames <= 0 || table.samples == nullptr)
        return 0.0f;

    const int size = levelSizes[level];
    const float lastFrame = (float)(table.frames - 1);
    const float position = framePosition >= 0.0f ? std::min (framePosition, lastFrame) : 0.0f;

    if (!table.interpolateFrames)
        return readCycle (cycleOf (table, std::min ((int)(position + 0.5f), table.frames - 1), level), size,
                          phase);

    const int f = (int)position;
    const float amount = position - (float)f;
    const float below = readCycle (cycleOf (table, f, level), size, phase);
    if (amount == 0.0f)
        return below;

    const int g = f + 1 < table.frames ? f + 1 : f;
    return readCycle (cycleOf (table, g, level), size, phase) * amount + below * (1.0f - amount);
}
} // namespace oscillatorreads

// A "Rise" slot at a phase: silent (true) until its first wrap, which starts its de-click.
inline bool WavetableOscillator::riseHolds (int k, float current, float value) noexcept
{
    const bool didWrap = current < lastPhase[k];
    lastPhase[k] = current;
    if (didWrap)
    {
        slotState[k].riseFlag = 0;
        slotState[k].declickOffset = -3.0f * heldValue[k];
        declickSlope[k] = 0.0f;
        return false;
    }
    if (current < 0.98f)
        heldValue[k] = value;
    return true;
}

// One sample of a slot's start de-click: what it adds, and its next offset and slope.
inline float WavetableOscillator::declickStep (int k, const OscillatorRenderInputs& in) noexcept
{
    const float e = slotState[k].declickOffset;
    const float add = e - declickSlope[k];
    const float nextOffset = in.declickDecay * e;
    const float nextSlope = (e * in.declickRate + declickSlope[k]) * in.declickDecay;
    slotState[k].declickOffset = std::abs (nextOffset) < 1.0e-6f ? 0.0f : nextOffset;
    declickSlope[k] = std::abs (nextSlope) < 1.0e-6f ? 0.0f : nextSlope;
    return add;
}
} // namespace vantorel
