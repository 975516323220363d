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

    while (samples > 0 && !(clock <= 0.0))
    {
        clock -= step;
        --samples;
    }
    if (samples == 0)
        return clock;

    // clock <= 0: this sample restarts it. Count one period, to the next restart.
    std::int64_t period = 0;
    do
    {
        clock = sample (clock);
        ++period;
        --samples;
    } while (samples > 0 && !(clock <= 0.0));

    // Every later period starts and ends at this same clock.
    if (clock <= 0.0)
        samples %= period;
    for (; samples > 0; --samples)
        clock = sample (clock);
    return clock;
}
} // namespace vantorel
