#pragma once

#include "engine/core/DspMath.h"
#include "engine/voice/VoiceRandom.h"

#include <algorithm>
#include <cmath>

// The voice's sub-oscillator: one to eight detuned copies of a simple wave one to five octaves
// below the note, band-limited with polynomial step (and, for the triangle, ramp) corrections.

namespace vantorel
{
constexpr int maxSubVoices = 8;

enum SubWave
{
    subSquare = 0,
    subPulse,
    subSine,
    subFatSine,
    subTriangle,
    subSaw,
    numSubWaves
};

inline float polyBlep (float t, float d) noexcept
{
    if (t < d)
    {
        const float y = t / d;
        return 2.0f * y - y * y - 1.0f;
    }
    if (t > 1.0f - d)
    {
        const float y = (t - 1.0f) / d;
        return y * y + 2.0f * y + 1.0f;
    }
    return 0.0f;
}

inline float polyBlamp (float t, float d) noexcept
{
    if (t < d)
    {
        const float y = t / d - 1.0f;
        return -y * y * y / 3.0f;
    }
    if (t > 1.0f - d)
    {
        const float y = (t - 1.0f) / d + 1.0f;
        return y * y * y / 3.0f;
    }
    return 0.0f;
}

// One sample of a wave at phase t with phase step u (0..0.5).
inline float subWaveSample (int wave, float t, float u) noexcept
{
    switch (wave)
    {
    case subSquare:
    {
        const float t2 = t + 0.5f - std::floor (t + 0.5f);
        return polyBlep (t, u) + (t < 0.5f ? 1.0f : -1.0f) - polyBlep (t2, u);
    }
    case subPulse:
    {
        const float t3 = t + 0.75f - std::floor (t + 0.75f);
        return (polyBlep (t, u) + (t < 0.25f ? 1.0f : -1.0f) - polyBlep (t3, u) + 0.5f) / 1.5f;
    }
    case subSine:
        return std::sin (twoPiF * t);
    case subFatSine:
    {
        float s = std::sin (twoPiF * t);
        s = 1.5f * s - 0.5f * s * s * s;
        return 1.5f * s - 0.5f * s * s * s;
    }
    case subTriangle:
    {
        const float t2 = t + 0.5f - std::floor (t + 0.5f);
        return 4.0f * u * polyBlamp (t, u) + (t < 0.5f ? 4.0f * t - 1.0f : 3.0f - 4.0f * t) -
               4.0f * u * polyBlamp (t2, u);
    }
    default:
        return 2.0f * t - 1.0f - polyBlep (t, u);
    }
}

// The sub-oscillator's settings for a block, read by the voice.
struct SubOscillatorSettings
{
    int octave = 0;         // 0..4: one to five octaves down
    float tuneCents = 0.0f; // -50..50
    float keytrack = 1.0f;  // 1 follows the keyboard, 0 stays at key 60
    float level = 0.4f;
    int wave = subSquare;
    int count = 1; // 1..8
    float spreadCents = 0.0f;
    float driftCents = 0.0f;
    float width = 0.0f;
    float startPhase = 0.0f;
    bool reset = true; // "Reset" start; false: "Free"
    bool on = false;
};

struct SubOscillator
{
    int count = 1;
    float phase[maxSubVoices]{};
    float ratio[maxSubVoices]{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float random[maxSubVoices]{};
    float gainLeft[maxSubVoices]{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float gainRight[maxSubVoices]{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    float norm = 1.0f;
    float increment = 0.0f; // cycles per sample, before glide and per-sample pitch
    float level = 0.4f;
    int wave = subSquare;
    bool on = false;

    // Note start (isStart) and before each block. bendOctaves: the pitch bend plus the block's
    // pitch modulation.
    void configure (const SubOscillatorSettings& settings, int note, float noteFrequency, float bendOctaves,
                    float sampleRate, bool isStart, VoiceRandom& random) noexcept;

    // The stereo sums of the active copies over a stretch, times norm: at sample n each copy j
    // reads its wave at its phase with the step steps[n] x ratio[j] (clamped to 0..0.5), then
    // its phase advances by that step and wraps. The copies run one after another over the
    // stretch, each added in its place, so every sum takes its additions in copy order.
    void renderSpan (const float* steps, int length, float* left, float* right) noexcept;
};
} // namespace vantorel
