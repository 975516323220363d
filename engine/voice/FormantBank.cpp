/*
 * Tunes and levels the vowel bank's four band-pass stages. One update blends two neighbouring
 * table rows into a frequency, bandwidth and gain per formant, applies shift, Q and amount, and
 * hands the result to the ramps that the header's step and process then run per sample.
 */
#include "engine/voice/FormantBank.h"

#include "engine/voice/FilterModelRules.h"

namespace vantorel
{
const char* const vowelNames[5] = {"U", "O", "A", "E", "I"};

const VowelFormants FormantBank::vowelFormants[5] = {
    {{350.0f, 600.0f, 2700.0f, 2900.0f}, {40.0f, 60.0f, 100.0f, 120.0f}, {0.0f, -20.0f, -17.0f, -14.0f}},
    {{400.0f, 800.0f, 2600.0f, 2800.0f}, {40.0f, 80.0f, 100.0f, 120.0f}, {0.0f, -10.0f, -12.0f, -12.0f}},
    {{650.0f, 1080.0f, 2650.0f, 2900.0f}, {80.0f, 90.0f, 120.0f, 130.0f}, {0.0f, -6.0f, -7.0f, -8.0f}},
    {{400.0f, 1700.0f, 2600.0f, 3200.0f}, {70.0f, 80.0f, 100.0f, 120.0f}, {0.0f, -14.0f, -12.0f, -14.0f}},
    {{290.0f, 1870.0f, 2800.0f, 3250.0f}, {40.0f, 90.0f, 100.0f, 120.0f}, {0.0f, -15.0f, -18.0f, -20.0f}},
};

void FormantBank::clear() noexcept
{
    for (auto& s : stage)
    {
        s.clear();
        s.response = filterBandPass;
    }

    // Positions are clamped to 0..1, so -1 lies outside them: initialised turns false and the next
    // update passes its threshold even unforced.
    lastPosition = -1.0f;
}

void FormantBank::update (float position, float q, float shift, float amount, double sampleRate,
                          int rampSteps, bool force) noexcept
{
    const auto p = std::clamp (position, 0.0f, 1.0f);
    const auto s = std::clamp (shift, -1.5f, 1.5f);
    const auto a = std::clamp (amount, 0.0f, 1.0f);

    // The last values are those last applied, not last passed, so a slow drift adds up until it
    // crosses a threshold.
    const bool moved = std::abs (p - lastPosition) >= 5.0e-4f || std::abs (q - lastQ) >= 0.001f ||
                       std::abs (s - lastShift) >= 7.0e-4f || std::abs (a - lastAmount) >= 0.001f;
    if (!force && !moved)
        return;

    lastPosition = p;
    lastQ = q;
    lastShift = s;
    lastAmount = a;

    // The pair of neighbouring vowels and the fraction between them.
    const auto v = 5.0f * p - 0.5f;
    // Position 0.6 gives v = 2.5, so pair 2 and fraction 0.5, halfway from A to E. Position 1
    // gives 4.5, limited to 4: pair 3 with fraction 1, which is I, and pair + 1 stays inside the
    // table.
    int pair = 0;
    float fraction = 0.0f;
    if (v >= 0.0f)
    {
        const auto limited = std::min (v, 4.0f);
        pair = std::min ((int)limited, 3);
        fraction = limited - (float)pair;
    }

    const auto& lo = vowelFormants[pair];
    const auto& hi = vowelFormants[pair + 1];
    const auto shiftRatio = std::exp2 (s);
    const auto widen = std::clamp (1.414f / std::max (q, 0.1f), 0.33f, 2.0f);
    const auto top = std::max (20.0f, (float)(0.45 * sampleRate));
    constexpr float pulledTo[2] = {2632.0f, 3136.0f};

    for (int i = 0; i < 4; ++i)
    {
        // Frequencies blend by ratio, gains linearly in decibels: 1080 to 1700 Hz at 0.5 gives
        // about 1355 Hz.
        auto freq = lo.frequency[i] * std::pow (hi.frequency[i] / lo.frequency[i], fraction);
        auto db = lo.gainDb[i] + (hi.gainDb[i] - lo.gainDb[i]) * fraction;

        if (i >= 2)
        {
            freq *= std::pow (pulledTo[i - 2] / freq, a);
            db += a * 18.0f - 6.0f;
        }

        freq = std::clamp (freq * shiftRatio, 20.0f, top);

        const auto bandwidth =
            (lo.bandwidth[i] + (hi.bandwidth[i] - lo.bandwidth[i]) * fraction) * shiftRatio * widen;
        // Frequency and bandwidth both carry shiftRatio, so a shift leaves Q unchanged unless a
        // clamp takes hold.
        const auto formantQ = std::clamp (freq / std::max (bandwidth, 1.0f), 0.5f, 60.0f);

        gain[i] = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
        ramp[i].setTargets (filterTangent (freq, sampleRate), 1.0f / formantQ,
                            force ? 0 : std::max (rampSteps, 1), force);
        // Needed here because step refreshes rootK only while a ramp is running, and a forced
        // update leaves none.
        rootK[i] = std::sqrt (std::max (ramp[i].k, 0.0f));
    }
}
} // namespace vantorel
