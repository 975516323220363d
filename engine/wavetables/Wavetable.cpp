#include "engine/wavetables/Wavetable.h"

#include "platform/HugePageBlock.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Kaiser-windowed sinc over the 12 taps. Every level above 0 is at least twice oversampled
// (content below a quarter of its rate), where this window keeps the error near 4e-4; level 0,
// critically sampled, is only read far below audible fundamentals.
constexpr double kaiserBeta = 7.0;

double besselI0 (double x) noexcept
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k)
    {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        if (term < sum * 1.0e-17)
            break;
    }
    return sum;
}

struct KernelHolder
{
    alignas (64) InterpolationKernel rows {};

    KernelHolder() noexcept
    {
        const double pi = 3.14159265358979323846;
        const double halfWidth = interpolationKernelTaps / 2.0;
        const double norm = besselI0 (kaiserBeta);

        for (int r = 0; r < interpolationKernelRows; ++r)
        {
            const double fraction = (double) r / interpolationKernelRows;
            double taps[interpolationKernelTaps];
            double sum = 0.0;

            for (int t = 0; t < interpolationKernelTaps; ++t)
            {
                // Distance from the read position to sample j - 5 + t.
                // sin (pi u) from the fraction alone, so whole-sample positions give exact zeros.
                const double u = (double) (t - 5) - fraction;
                const double sign = (t - 5) % 2 == 0 ? -1.0 : 1.0;
                const double sinc = std::abs (u) < 1.0e-12 ? 1.0 : sign * std::sin (pi * fraction) / (pi * u);
                const double w = u / halfWidth;
                const double window = std::abs (w) >= 1.0 ? 0.0 : besselI0 (kaiserBeta * std::sqrt (1.0 - w * w)) / norm;
                taps[t] = sinc * window;
                sum += taps[t];
            }

            // Unity gain at DC for every fraction, so a constant reads as itself.
            for (int t = 0; t < interpolationKernelTaps; ++t)
                rows[r][t] = (float) (taps[t] / sum);
        }
    }
};

const KernelHolder& kernelHolder() noexcept
{
    // On a huge page of its own: the reads take rows from all over it, 16 normal pages. Kept
    // to the end of the process, like a static table, for any reader still running at exit.
    static const auto* const holder = new platform::HugePageObject<KernelHolder>();
    return **holder;
}

// Builds the kernel during static initialisation so that no audio thread meets the first use.
[[maybe_unused]] const KernelHolder& kernelAtStartUp = kernelHolder();

inline float readLevel (const Wavetable& table, int frame, int level, float phase) noexcept
{
    const int size = levelSizes[level];
    const float x = (float) size * phase;

    int j = x >= 0.0f ? (int) x : 0; // also catches NaN
    j = std::min (j, size - 1);

    const float fraction = x - (float) j;
    int row = fraction > 0.0f ? (int) (fraction * (float) interpolationKernelRows) : 0;
    row = std::min (row, interpolationKernelRows - 1);

    const float* cycle = table.samples + table.levelOffset[level]
                         + (std::int64_t) frame * (size + 2 * wavetableGuardSamples) + wavetableGuardSamples;
    const float* s = cycle + j - 5;
    const float* k = kernelHolder().rows[row];

    // Four independent sums, so the taps do not wait on one long chain of additions.
    float sum[4] = {};
    for (int t = 0; t < interpolationKernelTaps; t += 4)
        for (int lane = 0; lane < 4; ++lane)
            sum[lane] += s[t + lane] * k[t + lane];
    return (sum[0] + sum[1]) + (sum[2] + sum[3]);
}
} // namespace

const InterpolationKernel& interpolationKernel() noexcept
{
    return kernelHolder().rows;
}

float Wavetable::read (const Wavetable& table, float framePosition, float phase, int level) noexcept
{
    if (table.frames <= 0 || table.samples == nullptr)
        return 0.0f;

    level = std::clamp (level, 0, numWavetableLevels - 1);

    const float lastFrame = (float) (table.frames - 1);
    float position = framePosition >= 0.0f ? std::min (framePosition, lastFrame) : 0.0f;

    if (! table.interpolateFrames)
        return readLevel (table, std::min ((int) (position + 0.5f), table.frames - 1), level, phase);

    const int f = (int) position;
    const int g = f + 1 < table.frames ? f + 1 : f;
    const float amount = position - (float) f;
    return readLevel (table, g, level, phase) * amount + readLevel (table, f, level, phase) * (1.0f - amount);
}

float Wavetable::readAtIncrement (const Wavetable& table, float framePosition, float phase,
                                  double increment) noexcept
{
    const auto choice = chooseMipLevel (increment);
    const float v = read (table, framePosition, phase, choice.level);
    if (choice.blend < 0.001f)
        return v;

    return v + (read (table, framePosition, phase, choice.level + 1) - v) * choice.blend;
}
} // namespace vantorel
