/*
 * Builds each frame as a sum of sine partials whose levels depend on the position t along the
 * bank. partialSeries picks the recipe for a kind, partialSeriesLevel turns t into one loudness c,
 * and renderPartialFrame applies c to each harmonic with its own exponent, wobble and phase before
 * renderPartials sums the list. No state is kept between frames, so they can be rendered in any
 * order.
 */
#include "engine/wavetables/PartialSeriesGenerators.h"

#include "engine/core/DspMath.h"
#include "engine/wavetables/BankFrames.h"
#include "engine/wavetables/GeneratorToolkit.h"
#include "engine/wavetables/WavetableCatalogue.h"
#include "engine/wavetables/WavetableSignal.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

KindGeneratorRow row (int kind)
{
    const auto& entry = wavetableCatalogue[firstPartialSeriesBank + kind];
    return { entry.id, entry.displayName, kind, entry.frameCount };
}
} // namespace

std::vector<int> harmonicRange (int last, int step)
{
    // Stays empty for a step below 1, which would otherwise keep the loop from ending.
    std::vector<int> harmonics;
    if (step < 1)
        return harmonics;

    for (int h = 1; h <= last; h += step)
        harmonics.push_back (h);
    return harmonics;
}

PartialSeriesSpec partialSeries (int kind)
{
    switch (kind)
    {
        case 0: return { { 1, 3, 4, 7, 10, 16, 26 }, 0.85, 0.85, 0.65, 2.4, 0, 27653 };
        case 1: return { { 1, 2, 3, 5, 8, 13, 21, 34 }, 0.95, 0.25, 0.7, 1.8, 1, 13175 };
        case 2: return { harmonicRange (85, 2), 1.05, 0.4, 0.6, 0.7, 2, 8011 };
        // The negative brightness makes the exponent shrink with m, so high harmonics fade less
        // than low ones: at c = 0.5, harmonic 80 still has 0.86 before tilt.
        case 3: return { harmonicRange (80, 1), 1.3, -0.35, 0.75, 0.9, 3, 22754 };
        default: return { harmonicRange (64, 1), 1.0, 0.5, 0.4, 1.0, 2, 1 };
    }
}

double raiseFloor (double v, double floor) noexcept
{
    // Maps 0..1 onto floor..1, so 0.5 with floor 0.24 gives 0.62.
    return floor + (1.0 - floor) * clamp01 (v);
}

double partialSeriesLevel (int levelCurve, double t) noexcept
{
    switch (levelCurve)
    {
        case 0: // two strikes
        {
            // The first strike has died by t = 0.42; the second enters at 0.5 with 0.8, which the
            // floor lifts to 0.848.
            const double second = t < 0.5 ? 0.0 : 0.8 * std::pow (clamp01 (1.0 - 2.0 * (t - 0.5)), 1.5);
            return raiseFloor (std::max (std::pow (clamp01 (1.0 - t / 0.42), 1.8), second), 0.24);
        }
        case 1: // a valley
        {
            const double notch = clamp01 (std::abs (t - 0.36) / 0.11);
            return raiseFloor (std::pow (clamp01 (1.0 - t), 1.1) * notch * notch, 0.22);
        }
        case 2: // swell and ebb
        {
            const double v = t < 0.25 ? std::pow (4.0 * t, 1.6) : std::pow (clamp01 (1.0 - (t - 0.25) / 0.75), 1.7);
            return raiseFloor (v, 0.26);
        }
        case 3: // bloom
        {
            const double v = std::pow (clamp01 (t / 0.16), 1.3) * (0.74 + 0.26 * std::sin (twoPi * (1.35 * t - 0.25)));
            return raiseFloor (v, 0.3);
        }
        default:
            return std::pow (clamp01 (1.0 - t), 1.6);
    }
}

WavetableFrame renderPartialFrame (int kind, int frameIndex, int frameCount)
{
    const auto spec = partialSeries (kind);
    // The lower bound of 1 avoids dividing by zero and puts a single-frame bank at t = 0.
    const double t = (double) frameIndex / (double) std::max (frameCount - 1, 1);
    const double c = partialSeriesLevel (spec.levelCurve, t);

    const double last = spec.harmonics.empty() ? 1.0 : (double) std::max (spec.harmonics.back(), 1);
    const double squaredLast = last * last;

    // Restarted for every frame: the random rates, offsets and start phases belong to the
    // harmonic, so a partial moves smoothly from frame to frame.
    std::int32_t state = spec.seed;

    std::vector<Partial> partials;
    for (int harmonic : spec.harmonics)
    {
        const double m = harmonic;
        // All draws come before the level test, so a silent partial cannot shift the random
        // numbers of later harmonics.
        const double startPhase = harmonic != 1 ? twoPi * randomUnit (state) : 0.0;
        const double rate = 0.8 + 2.6 * randomUnit (state);
        const double offset = randomUnit (state);

        // With brightness 0.5 and c = 0.5, harmonic 1 keeps 0.5 while harmonic 16 gets 0.5^4 =
        // 0.0625.
        const double level = std::pow (c, std::pow (m, spec.brightness))
                             * std::max (1.0 + spec.wobble * std::sin (twoPi * (rate * t + offset)), 0.0)
                             / std::pow (m, spec.tilt);
        if (level > 0.0)
        {
            const double phase = spec.dispersion * pi * c * m * m / squaredLast
                                 + spec.wobble * (pi / 2.0) * std::sin (twoPi * (0.6 * rate * t + offset))
                                 + startPhase;
            partials.push_back ({ m, level, phase });
        }
    }

    return renderPartials (partials);
}

const KindGeneratorRow partialSeriesGenerators[numPartialSeriesGenerators] = { row (0), row (1), row (2), row (3) };
} // namespace vantorel
