/*
 * Computes single samples for the displays to plot. wavetableSampleAt reads the plain table;
 * waveShapeAt sends the phase through morphPhase before that read and, for types 9 to 18, also
 * reshapes what was read.
 */
#include "ui/panel/WaveShapes.h"

#include "engine/voice/OscillatorMorphs.h"
#include "engine/wavetables/Wavetable.h"
#include "engine/wavetables/WavetableBank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel
{
namespace
{
constexpr int waveCount = 73;
constexpr int morphTypeCount = 19;

float fractionOf (float x) { return x - std::floor (x); }

// Smooth value noise over 64 cells of the cycle, -1..1.
float cellNoise (int cell)
{
    // The mask makes cell 64 equal cell 0, so the noise joins up where the cycle repeats.
    auto u = (std::uint32_t) (cell & 63) * 0x9E3779B1u;
    u ^= u >> 15;
    u *= 0x85EBCA77u;
    u ^= u >> 13;
    return (float) (u & 0xFFFFu) / 32767.5f - 1.0f;
}
} // namespace

float wavetableSampleAt (int wave, float phase, float position)
{
    const auto* table = WavetableBank::instance().getOrBuild (std::clamp (wave, 0, waveCount - 1));
    if (table == nullptr || table->frames < 1)
        return 0.0f;
    // Position spans the first to the last frame: with 5 frames, 0.5 reads at 2.0. A single frame
    // is read at 0.
    const auto lastFrame = (float) (table->frames - 1);
    return Wavetable::read (*table, std::clamp (position * lastFrame, 0.0f, lastFrame), phase, 0);
}

float waveShapeAt (int wave, float phase, float position, int morphType, float morphAmount)
{
    const auto type = std::clamp (morphType, 0, morphTypeCount - 1);
    const auto w = std::clamp (wave, 0, waveCount - 1);
    const auto sample = [w, position] (float x) { return wavetableSampleAt (w, x, position); };

    if (morphAmount <= 0.0f)
        return sample (phase);

    const auto p = morphPhase (type, morphAmount, phase);

    if (type == 18) // harmonics: the second to fourth partials fade in one after the other
    {
        const auto g = std::clamp (morphAmount, 0.0f, 1.0f);
        // At amount 0.5, w2 is 0.5, w3 is 0.1665 and w4 is still 0; the sum is then divided by
        // about 1.333 to restrain the level.
        const auto w2 = std::clamp (2.0f * g, 0.0f, 1.0f) * 0.5f;
        const auto w3 = std::clamp (2.0f * (g - 0.25f), 0.0f, 1.0f) * 0.333f;
        const auto w4 = std::clamp (2.0f * (g - 0.5f), 0.0f, 1.0f) * 0.25f;
        auto u = sample (p);
        if (w2 > 0.0f)
            u += w2 * sample (fractionOf (2.0f * p));
        if (w3 > 0.0f)
            u += w3 * sample (fractionOf (3.0f * p));
        if (w4 > 0.0f)
            u += w4 * sample (fractionOf (4.0f * p));
        return u / ((w2 + w3 + w4) * 0.5f + 1.0f);
    }

    const auto r = sample (p);
    const auto twoPi = juce::MathConstants<float>::twoPi;
    switch (type)
    {
        // The sample shifts its own read phase, and fractionOf wraps negative results back into
        // the cycle too.
        case 14: return sample (fractionOf (p + 0.3f * morphAmount * r));
        case 15:
        case 16:
        {
            auto m = std::sin (twoPi * 3.0f * phase);
            // Type 15 lifts the sine to 0..1 so it only scales the level; type 16 keeps its sign
            // and can invert the sample.
            if (type == 15)
                m = 0.5f * m + 0.5f;
            return r + (r * m - r) * morphAmount;
        }
        case 17:
        {
            const auto x = 64.0f * phase;
            const auto n = (int) std::floor (x);
            const auto t = x - (float) n;
            const auto a = cellNoise (n), b = cellNoise (n + 1);
            // Smoothstep between neighbouring cells avoids corners at their borders.
            const auto v = a + (b - a) * t * t * (3.0f - 2.0f * t);
            // At full amount the strongest noise removes 0.75 of the level, leaving a quarter.
            const auto d = std::clamp ((0.5f * v + 0.5f) * 0.75f * morphAmount, 0.0f, 1.0f);
            return (1.0f - d) * r;
        }
        case 10:
        case 11:
        case 12:
        case 13: return morphSample (type, morphAmount, r);
        case 9:
        {
            // The window is 0 at the cycle's ends and 1 in its middle, so full amount silences the
            // ends and leaves the middle unchanged.
            const auto g = 0.5f - 0.5f * std::cos (twoPi * phase);
            return r * (g * g * morphAmount + 1.0f - morphAmount);
        }
        // Types 0 to 8 are finished by the phase change alone.
        default: break;
    }
    return r;
}
} // namespace vantorel
