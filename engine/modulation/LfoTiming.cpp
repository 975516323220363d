/*
 * Turns normalised control values into LFO rates, rise and delay times and a smoothing
 * coefficient. Synced values pick a row from a table of beat lengths and scale it by the tempo,
 * while free ones follow an exponential curve. The functions keep no state.
 */
#include "engine/modulation/LfoTiming.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
const LengthDivision lengthDivisions[numLengthDivisions] = {
    { "1/16", 0.25 }, { "1/8", 0.5 },     { "1/4", 1.0 },     { "1/2", 2.0 },
    { "1 BAR", 4.0 }, { "2 BAR", 8.0 },   { "4 BAR", 16.0 },  { "8 BAR", 32.0 },
    { "12 BAR", 48.0 }, { "16 BAR", 64.0 }, { "24 BAR", 96.0 }, { "32 BAR", 128.0 },
};

const int lfoStepCounts[numLfoStepCounts] = { 1, 2, 3, 4, 5, 6, 8, 12 };

double lfoRateHz (float x, bool synced, double bpm) noexcept
{
    x = clampUnit (x);
    if (synced)
    {
        // The min is needed at the top of the range, where x = 1 would otherwise index past the
        // last row.
        const int i = std::min ((int) std::floor (24.0f * x), numSyncDivisions - 1);
        const double period = syncDivisions[i].beats * 60.0 / std::max (bpm, 1.0);
        return 1.0 / std::max (period, 0.0001);
    }
    // Zero stops the LFO; just above it the curve starts near 0.01 Hz and climbs to 60 Hz at 1.
    if (x <= 0.0f)
        return 0.0;
    return 0.01 * std::pow (6000.0, (double) x);
}

double riseSecondsFromValue (float x, bool synced, double bpm) noexcept
{
    x = clampUnit (x);
    if (synced)
    {
        const int i = std::min ((int) std::floor (12.0f * x), numLengthDivisions - 1);
        // At 120 bpm, x = 0.5 picks row 6, 16 beats, giving 8 seconds.
        return lengthDivisions[i].beats * 60.0 / std::max (bpm, 1.0);
    }
    return 0.001 * std::pow (31999.998, (double) x);
}

float delaySecondsFromValue (float x) noexcept
{
    return 0.001f * std::pow (3999.9998f, clampUnit (x));
}

float lfoSmoothingCoefficient (float smooth, float secondsPerSample) noexcept
{
    // The floor of 0.5 ms keeps the division valid when smooth is 0.
    const float tau = std::max (0.25f * smooth, 0.0005f);
    return juce::jlimit (0.0f, 1.0f, 1.0f - std::exp (-secondsPerSample / tau));
}

int syncDivisionIndex (float x) noexcept
{
    // Written as a negation so that NaN also returns 0 and never reaches the integer cast.
    if (! (x >= 0.0f))
        return 0;
    return std::min ((int) std::floor (24.0f * std::min (x, 1.0f)), numSyncDivisions - 1);
}

juce::String syncDivisionName (int index)
{
    return syncDivisions[juce::jlimit (0, numSyncDivisions - 1, index)].name;
}

double syncDivisionBeats (int index) noexcept
{
    if (index < 0)
        return 32.0;
    return syncDivisions[std::min (index, numSyncDivisions - 1)].beats;
}
} // namespace vantorel
