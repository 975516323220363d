#pragma once

#include "engine/wavetables/WavetableLayout.h"

#include <cmath>
#include <cstdint>

namespace vantorel
{
constexpr int interpolationKernelRows = 1024;
constexpr int interpolationKernelTaps = 12;
// Floats from one row to the next: each row starts a 64-byte cache line (its last 4 floats
// unused), so the 12 taps of a read come from one line.
constexpr int interpolationKernelStride = 16;

using InterpolationKernel = float[interpolationKernelRows][interpolationKernelStride];

// Row r weights the samples j - 5 .. j + 6 for a read at j + r / 1024. Built once, at static
// initialisation; reading it afterwards never locks.
const InterpolationKernel& interpolationKernel() noexcept;

// The mip level an oscillator reads for a phase increment (cycles per sample), and how far to
// crossfade towards the next level.
struct MipLevelChoice
{
    int level = 0;
    float blend = 0.0f; // 0 when no crossfade is needed
};

// Inline: the pitched reads choose again at every sample whose increment moves.
inline MipLevelChoice chooseMipLevel (double increment) noexcept
{
    MipLevelChoice choice;
    const double c = std::abs (increment);
    if (! (c > 1.0e-7))
        return choice;

    const double e = 2.0 * std::log2 (c * (double) levelHarmonicLimits[0] / 0.45);
    if (e < -1.0)
        return choice;

    const double whole = std::floor (e);
    if (whole + 1.0 >= (double) (numWavetableLevels - 1))
    {
        choice.level = numWavetableLevels - 1;
        return choice;
    }

    choice.level = (int) whole + 1;
    choice.blend = (float) (e - whole);
    return choice;
}

// One built bank. The samples belong to the bank's storage (layout: WavetableLevelLayout).
struct Wavetable
{
    std::int32_t frames = 0;
    const float* samples = nullptr;
    std::int32_t levelOffset[numWavetableLevels] {};
    bool interpolateFrames = false; // crossfade neighbouring frames; otherwise the nearest frame

    // Reads one sample of a level at a phase (0..1) and a frame position (in frames). Real-time
    // safe: no allocation, no locks.
    static float read (const Wavetable& table, float framePosition, float phase, int level) noexcept;

    // Reads at the level chosen for the increment, crossfading to the next level as needed.
    static float readAtIncrement (const Wavetable& table, float framePosition, float phase,
                                  double increment) noexcept;
};
} // namespace vantorel
