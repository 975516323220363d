/*
 * Turns a time signature into bar ticks and a 0..1 control into a playback-rate factor.
 */
#include "engine/voice/MusicalKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
const TimeSignature timeSignatures[numTimeSignatures] = {
    { "3/4", 3, 4 }, { "4/4", 4, 4 }, { "5/4", 5, 4 }, { "7/4", 7, 4 }, { "6/8", 6, 8 },
};

int ticksPerBar (int signature) noexcept
{
    const auto& row = timeSignatures[std::clamp (signature, 0, numTimeSignatures - 1)];
    // 7/4 gives 7 x 20160 / 4 = 35280 ticks, 6/8 gives 15120.
    return row.beats * (4 * ticksPerQuarter) / row.unit;
}

double rateMultiplierFromValue (float x) noexcept
{
    // NaN reads as 0, like any value below the range.
    const float c = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    // Each quarter of the range doubles the rate: 0.75 gives 2.
    return std::pow (2.0, ((double) c - 0.5) * 4.0);
}
} // namespace vantorel
