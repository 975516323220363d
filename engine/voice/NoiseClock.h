#pragma once

#include <cstdint>

namespace vantorel
{
// The clock of a layer without hits over `samples` samples, exactly as the per-sample loop runs
// it: at or below zero it restarts from 1, then takes one step. From the first restart on it
// repeats with a period, so whole periods past the first are skipped; every loop is bounded by
// the samples owed.
inline double runNoiseClock (double clock, double step, std::int64_t samples) noexcept
{
    const auto sample = [step] (double c) noexcept { return (c <= 0.0 ? 1.0 : c) - step; };

    // The steps while the clock stays above zero, as many as `left` allows; returns how many.
    // Four go at once where the clock and its third step are above zero: the steps between are
    // then too, whatever the step's sign, so none of the four restarts it.
    const auto fall = [step] (double& c, std::int64_t left) noexcept
    {
        std::int64_t taken = 0;
        double x = c;
        while (left - taken >= 4 && !(x <= 0.0))
        {
            const double third = x - step - step - step;
            if (!(third > 0.0))
                break;
            x = third - step;
            taken += 4;
        }
        while (taken < left && !(x <= 0.0))
        {
            x -= step;
            ++taken;
        }
        c = x;
        return taken;
    };

    samples -= fall (clock, samples);
    if (samples == 0)
        return clock;

    // clock <= 0: this sample restarts it. Count one period, to the next restart.
    clock = sample (clock);
    --samples;
    const std::int64_t fell = fall (clock, samples);
    const std::int64_t period = 1 + fell;
    samples -= fell;

    // Every later period starts and ends at this same clock.
    if (clock <= 0.0)
        samples %= period;
    for (; samples > 0; --samples)
        clock = sample (clock);
    return clock;
}
} // namespace vantorel
