#pragma once

#include <algorithm>
#include <cmath>

// The oscillator morphs: phase morphs (types 0-9) bend the read position within a cycle,
// sample morphs (types 10-13) shape the read sample. Inline, since the oscillators call them
// for every unison slot and sample; the oscillator displays of the editor call them too.

namespace vantorel
{
enum OscillatorMorphType
{
    morphSync = 0,
    morphBendUp,
    morphBendDown,
    morphBendBoth,
    morphPwm,
    morphAsymUp,
    morphAsymDown,
    morphFlip,
    morphMirror,
    morphFormant,
    morphClip,
    morphFold,
    morphSaturate,
    morphCrush,
    morphFm,
    morphAm,
    morphRing,
    morphNoise,
    morphHarmonics,
    numOscillatorMorphTypes
};

inline float fractionalPart (float x) noexcept
{
    return x - std::floor (x);
}

// AM and Ring run their own modulator, at the morph rate.
inline bool morphTypeUsesRate (int type) noexcept
{
    return type == morphAm || type == morphRing;
}

// The morphs that render a second (right) value when given a width.
inline bool morphTypeIsAmplitudeMorph (int type) noexcept
{
    return (type >= morphClip && type <= morphCrush) || (type >= morphAm && type <= morphNoise);
}

inline float morphPhase (int type, float amount, float p) noexcept
{
    if (type < morphSync || type > morphFormant || !(amount > 0.0f))
        return p;

    const float a = std::min (1.0f, amount);
    switch (type)
    {
    case morphSync:
        return fractionalPart ((1.0f + 3.0f * a) * p);
    case morphBendUp:
        return std::pow (p, std::pow (8.0f, a));
    case morphBendDown:
        return std::pow (p, std::pow (8.0f, -a));
    case morphBendBoth:
    {
        const float e = std::pow (8.0f, a);
        return p < 0.5f ? 0.5f * std::pow (2.0f * p, e) : 1.0f - 0.5f * std::pow (2.0f * (1.0f - p), e);
    }
    case morphPwm:
        return std::min (1.0f, p / std::max (0.02f, 1.0f - 0.98f * a));
    case morphAsymUp:
    case morphAsymDown:
    {
        const float f = std::clamp (type == morphAsymUp ? 0.5f + 0.48f * a : 0.5f - 0.48f * a, 0.02f, 0.98f);
        return p < f ? 0.5f * p / f : 0.5f + 0.5f * (p - f) / (1.0f - f);
    }
    case morphFlip:
        return (1.0f - 2.0f * p) * a + p;
    case morphMirror:
    {
        const float t = 2.0f * p <= 1.0f ? 2.0f * p : 2.0f - 2.0f * p;
        return (t - p) * a + p;
    }
    case morphFormant:
        return fractionalPart ((1.0f + 7.0f * a) * p);
    default:
        return p;
    }
}

inline float morphSample (int type, float amount, float x) noexcept
{
    if (type < morphClip || type > morphCrush || !(amount > 0.0f))
        return x;

    const float c = std::min (1.0f, amount);
    switch (type)
    {
    case morphClip:
    {
        const float e = 1.0f - 0.85f * c;
        const float y = std::clamp ((63.0f * c * c + 1.0f) * x, -1.0f, e);
        return std::clamp ((y - (e - 1.0f) * 0.5f) * 2.0f / (e + 1.0f), -1.0f, 1.0f);
    }
    case morphFold:
    {
        float y = (7.0f * c + 1.0f) * x;
        for (int i = 0; i < 4; ++i)
        {
            if (y > 1.0f)
                y = 2.0f - y;
            else if (y < -1.0f)
                y = -2.0f - y;
            else
                break;
        }
        return std::clamp (y, -1.0f, 1.0f);
    }
    case morphSaturate:
    {
        const float k = 9.0f * c + 1.0f;
        return std::tanh (k * x) / std::tanh (k);
    }
    case morphCrush:
    {
        const float g = std::exp2 (6.0f * (1.0f - c) + 1.0f);
        return std::round (g * x) / g;
    }
    default:
        return x;
    }
}
} // namespace vantorel
