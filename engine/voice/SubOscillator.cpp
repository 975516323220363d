#include "engine/voice/SubOscillator.h"

#include "engine/voice/WavetableOscillator.h"

namespace vantorel
{
void SubOscillator::configure (const SubOscillatorSettings& s, int note, float noteFrequency,
                               float bendOctaves, float sampleRate, bool isStart, VoiceRandom& rng) noexcept
{
    const int octave = std::clamp (s.octave, 0, 4);
    const float exponent =
        s.tuneCents / 1200.0f - (float)(octave + 1) + (float)(note - 60) * (s.keytrack - 1.0f) / 12.0f;
    increment = std::exp2 (exponent) * std::exp2 (bendOctaves) * noteFrequency / sampleRate;
    level = s.level;
    wave = std::clamp (s.wave, 0, numSubWaves - 1);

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

        const float x = newCount == 1 ? 0.0f : 2.0f * (float)j / (float)(newCount - 1) - 1.0f;
        ratio[j] = std::exp2 ((1.35f * x * std::abs (x) * spread + s.driftCents * random[j]) / 1200.0f);
        spreadGains (x * s.width, gainLeft[j], gainRight[j]);
    }

    count = newCount;
    norm = 1.0f / std::sqrt ((float)count);
    on = s.on;
}
} // namespace vantorel
