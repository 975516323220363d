/*
 * Turns normalised control values into seconds, scale factors, levels and curve amounts, clamping
 * each control value before the arithmetic. rateFromValue is the junction: unsynced values go to
 * freeRateFromValue, while synced ones pick a table row and go on to syncDivisionSeconds. No state
 * is kept beyond the constant division table.
 */
#include "engine/core/EnvelopeTimes.h"

#include "engine/core/DspMath.h"

#include <cmath>

namespace vantorel
{
namespace
{
// NaN goes to 0 so that nothing downstream sees it.
int minInt (int a, int b) noexcept
{
    return a < b ? a : b;
}
} // namespace

const SyncDivision syncDivisions[numSyncDivisions] = {
    {"8 bar", 32.0},     {"6 bar", 24.0},     {"4 bar", 16.0},       {"3 bar", 12.0},
    {"2 bar", 8.0},      {"1 bar", 4.0},      {"1/2D", 3.0},         {"1/1T", 8.0 / 3.0},
    {"1/2", 2.0},        {"1/4D", 1.5},       {"1/2T", 4.0 / 3.0},   {"1/4", 1.0},
    {"1/8D", 0.75},      {"1/4T", 2.0 / 3.0}, {"1/8", 0.5},          {"1/16D", 0.375},
    {"1/8T", 1.0 / 3.0}, {"1/16", 0.25},      {"1/32D", 0.1875},     {"1/16T", 1.0 / 6.0},
    {"1/32", 0.125},     {"1/64D", 0.09375},  {"1/32T", 1.0 / 12.0}, {"1/64", 0.0625},
};

double syncDivisionSeconds (int row, double bpm) noexcept
{
    row = row < 0 ? 0 : minInt (row, numSyncDivisions - 1);
    // NaN and tempos below 1 bpm count as 1 bpm.
    const double tempo = bpm >= 1.0 ? bpm : 1.0;
    return syncDivisions[row].beats * 60.0 / tempo;
}

float rateFromValue (float v, bool synced, double bpm) noexcept
{
    if (!synced)
        return freeRateFromValue (v);

    // The table runs longest first, so the step is counted from its end: 0.5 gives step 12, row
    // 11, "1/4", which is 0.5 s at 120 bpm. At 1 the product is 24, hence the cap at 23.
    const int d = minInt (numSyncDivisions - 1, (int)(24.0f * clampUnit (v)));
    return (float)syncDivisionSeconds (numSyncDivisions - 1 - d, bpm);
}

float octaveScaleFromValue (float v) noexcept
{
    const float e = 2.0f * clampUnit (v) - 1.0f;
    return e == 0.0f ? 1.0f : std::pow (8.0f, e);
}

float skewLevel (float level, float skew) noexcept
{
    const float a = clampUnit (level);
    const float d = 2.0f * clampUnit (skew) - 1.0f;

    if (d > 0.0f)
        return a + (1.0f - a) * d;
    if (d < 0.0f)
        return a * (1.0f + d);
    return a;
}

float freeRateFromValue (float v) noexcept
{
    v = clampUnit (v);

    if (v <= 0.0f)
        return 0.0f;

    // 199999.98 is 100 / 0.0005 in single precision.
    return 0.0005f * std::pow (199999.98f, v);
}

float curveFromValue (float v) noexcept
{
    v = clampUnit (v);
    // Dividing by 0.49 puts -1 at 0.01, the point where envelopeCurveFromValue stops returning
    // -100.
    return v >= 0.5f ? 2.0f * v - 1.0f : (v - 0.5f) / 0.49f;
}

float envelopeCurveFromValue (float v) noexcept
{
    v = clampUnit (v);
    return v < 0.01f ? -100.0f : curveFromValue (v);
}
} // namespace vantorel
