#pragma once

#include <complex>
#include <cstdint>
#include <vector>

// Mip levels of a built bank: each level keeps the harmonics up to its limit, half an octave
// below the previous level, and stores every frame's cycle with 6 wrap-around guard samples on
// each side so that a 12-tap read never has to wrap.

namespace vantorel
{
constexpr int numWavetableLevels = 19;
constexpr int wavetableGuardSamples = 6;

// floor (1023 * 2^(-i/2))
constexpr int levelHarmonicLimits[numWavetableLevels] = { 1023, 723, 511, 361, 255, 180, 127, 90, 63, 45,
                                                          31,   22,  15,  11,  7,   5,   3,   2,  1 };

// Samples of one cycle in a level: 2048 for level 0, else the smallest power of two that is at
// least 16 and at least 4 * limit + 4.
constexpr int levelSize (int level) noexcept
{
    if (level <= 0)
        return 2048;

    const int limit = levelHarmonicLimits[level < numWavetableLevels ? level : numWavetableLevels - 1];
    int size = 16;
    while (size < 4 * limit + 4)
        size *= 2;
    return size;
}

// The sizes once more as a table, for readers that look them up per sample.
constexpr int levelSizes[numWavetableLevels] = {
    levelSize (0),  levelSize (1),  levelSize (2),  levelSize (3),  levelSize (4),  levelSize (5),  levelSize (6),
    levelSize (7),  levelSize (8),  levelSize (9),  levelSize (10), levelSize (11), levelSize (12), levelSize (13),
    levelSize (14), levelSize (15), levelSize (16), levelSize (17), levelSize (18),
};

constexpr int levelRowLength (int level) noexcept
{
    return levelSize (level) + 2 * wavetableGuardSamples;
}

// Sum of all row lengths: the samples one frame occupies across the 19 levels.
constexpr int samplesPerFrameAllLevels = []
{
    int total = 0;
    for (int i = 0; i < numWavetableLevels; ++i)
        total += levelRowLength (i);
    return total;
}();

struct WavetableLevelLayout
{
    int levelOffset[numWavetableLevels] {};
    std::int64_t totalSamples = 0;
};

// Levels follow one another; level i is a block of one row per frame.
WavetableLevelLayout computeLevelLayout (int frameCount) noexcept;

// Writes the 12 guard samples of the row starting at rowStart whose cycle has cycleSize samples.
void wrapGuardSamples (float* storage, std::int64_t rowStart, int cycleSize) noexcept;

// Writes the 19 band-limited rows of one 2048-sample frame into a bank's storage. scratch is
// reused between calls to avoid reallocating.
void bandLimitFrame (const float* frame, float* storage, const WavetableLevelLayout& layout, int frameIndex,
                     std::vector<std::complex<double>>& scratch);
} // namespace vantorel
