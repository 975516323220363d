/*
 * Sums a few detuned copies of one low wave into a stereo pair. configure turns the settings and
 * the note into a ratio, a gain pair and a starting phase for each copy; renderSpan reads these
 * and leaves the advanced phases for the next stretch. renderSpan applies norm but not increment,
 * level or on, which are left to the caller.
 */
#include "engine/voice/SubOscillator.h"

#include "engine/voice/WavetableOscillator.h"

namespace vantorel
{
namespace
{
constexpr int maxSubSpan = 256;

// One copy's samples over the stretch, its wave fixed so that no sample switches on it.
template <int wave>
void copySamples (const float* phases, const float* steps, int length, float* out) noexcept
{
    for (int n = 0; n < length; ++n)
        out[n] = subWaveSample (wave, phases[n], steps[n]);
}

using CopySamples = void (*) (const float*, const float*, int, float*) noexcept;
// In the order of the SubWave enumerators, because the wave number is the index.
constexpr CopySamples copyKernels[numSubWaves] = {copySamples<subSquare>, copySamples<subPulse>,
                                                  copySamples<subSine>,   copySamples<subFatSine>,
                                                  copySamples<subTriangle>, copySamples<subSaw>};
} // namespace

void SubOscillator::renderSpan (const float* steps, int length, float* left, float* right) noexcept
{
    const auto samples = copyKernels[std::clamp (wave, 0, numSubWaves - 1)];
    // Chunks of at most 256 samples keep the scratch arrays at a fixed size on the stack; phase[j]
    // carries each copy across the seams.
    for (int from = 0; from < length; from += maxSubSpan)
    {
        const int n = std::min (maxSubSpan, length - from);
        const float* p = steps + from;
        float* l = left + from;
        float* r = right + from;
        for (int j = 0; j < count; ++j)
        {
            // The phase chain, then the wave at its phases and clamped steps.
            float phases[maxSubSpan], clamped[maxSubSpan], s[maxSubSpan];
            float at = phase[j];
            for (int i = 0; i < n; ++i)
            {
                const float step = p[i] * ratio[j];
                phases[i] = at;
                clamped[i] = std::clamp (step, 0.0f, 0.5f);
                at += step;
                // One subtraction wraps any step below 1: 0.9 + 0.25 gives 1.15, then 0.15.
                if (at >= 1.0f)
                    at -= 1.0f;
            }
            phase[j] = at;
            samples (phases, clamped, n, s);
            const float gl = gainLeft[j], gr = gainRight[j];
            // The first copy overwrites, so the caller need not clear the outputs. Adding 0.0f
            // turns a negative zero positive, as a sum into a cleared buffer would.
            if (j == 0)
                for (int i = 0; i < n; ++i)
                {
                    l[i] = 0.0f + s[i] * gl;
                    r[i] = 0.0f + s[i] * gr;
                }
            else
                for (int i = 0; i < n; ++i)
                {
                    l[i] += s[i] * gl;
                    r[i] += s[i] * gr;
                }
        }
        if (count <= 0)
            for (int i = 0; i < n; ++i)
                l[i] = r[i] = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            l[i] = norm * l[i];
            r[i] = norm * r[i];
        }
    }
}

void SubOscillator::configure (const SubOscillatorSettings& s, int note, float noteFrequency,
                               float bendOctaves, float sampleRate, bool isStart, VoiceRandom& rng) noexcept
{
    const int octave = std::clamp (s.octave, 0, 4);
    // With octave 0, no tuning and keytrack 1 this is -1, half the note's frequency. With keytrack
    // 0, note 72 gives -2, the same pitch as note 60.
    const float exponent =
        s.tuneCents / 1200.0f - (float)(octave + 1) + (float)(note - 60) * (s.keytrack - 1.0f) / 12.0f;
    increment = std::exp2 (exponent) * std::exp2 (bendOctaves) * noteFrequency / sampleRate;
    level = s.level;
    wave = std::clamp (s.wave, 0, numSubWaves - 1);

    // Between note starts only copies beyond the old count draw new values; the running ones keep
    // their phase and drift.
    const int previous = isStart ? 0 : count;
    const int newCount = std::clamp (s.count, 1, maxSubVoices);
    const float spread = newCount > 1 ? s.spreadCents : 0.0f;

    for (int j = 0; j < newCount; ++j)
    {
        if (j >= previous)
        {
            random[j] = rng.nextBipolar();
            if (!isStart)
                phase[j] = rng.nextFloat();
            else if (s.reset)
                phase[j] = s.startPhase;
            else if (j > 0)
                phase[j] = rng.nextFloat(); // "Free": the first copy keeps its running phase
        }

        // Three copies get -1, 0 and 1; a single copy stays at 0, which also avoids dividing by
        // zero.
        const float x = newCount == 1 ? 0.0f : 2.0f * (float)j / (float)(newCount - 1) - 1.0f;
        // The signed square crowds the inner copies: at a spread of 10 cents, x = 1 gives 13.5
        // cents and x = 0.5 only 3.375.
        ratio[j] = std::exp2 ((1.35f * x * std::abs (x) * spread + s.driftCents * random[j]) / 1200.0f);
        spreadGains (x * s.width, gainLeft[j], gainRight[j]);
    }

    count = newCount;
    norm = 1.0f / std::sqrt ((float)count);
    on = s.on;
}
} // namespace vantorel
