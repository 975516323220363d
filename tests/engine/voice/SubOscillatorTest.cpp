#include "engine/voice/SubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace vantorel;

// The sub-oscillator sample by sample: every copy read at its phase, summed in copy order from
// zero and scaled by norm, then every phase advanced by its step.
void referenceSample (SubOscillator& s, float p, float& left, float& right)
{
    float l = 0.0f, r = 0.0f;
    for (int j = 0; j < s.count; ++j)
    {
        const float u = std::clamp (p * s.ratio[j], 0.0f, 0.5f);
        const float v = subWaveSample (s.wave, s.phase[j], u);
        l += v * s.gainLeft[j];
        r += v * s.gainRight[j];
    }
    left = s.norm * l;
    right = s.norm * r;
    for (int j = 0; j < s.count; ++j)
    {
        s.phase[j] += p * s.ratio[j];
        if (s.phase[j] >= 1.0f)
            s.phase[j] -= 1.0f;
    }
}

SubOscillator configured (int wave, int count)
{
    SubOscillatorSettings settings;
    settings.wave = wave;
    settings.count = count;
    settings.spreadCents = 30.0f;
    settings.driftCents = 8.0f;
    settings.width = 0.7f;
    settings.startPhase = 0.9f; // the first copy wraps early
    SubOscillator sub;
    VoiceRandom random (0x5eedu);
    sub.configure (settings, 48, 130.81f, 0.0f, 48000.0f, true, random);
    return sub;
}

TEST (SubOscillator, SpansGiveTheSamplesOfThePerSampleLoop)
{
    // Every wave and copy count over stretches of odd lengths, one longer than the kernel's own
    // span, with steps that wrap, that the clamp cuts (above half a cycle) and that are zero.
    const int lengths[] = {1, 7, 256, 300, 64};
    for (int wave = 0; wave < numSubWaves; ++wave)
        for (const int count : {1, 3, 8})
        {
            SubOscillator spans = configured (wave, count), single = spans;
            int t = 0;
            for (const int length : lengths)
            {
                std::vector<float> steps ((size_t)length), left ((size_t)length), right ((size_t)length);
                for (int n = 0; n < length; ++n, ++t)
                    steps[(size_t)n] = t % 97 == 13 ? 0.0f : t % 61 == 5 ? 0.8f : 0.002f + 0.03f * (float)(t % 11);
                spans.renderSpan (steps.data(), length, left.data(), right.data());
                for (int n = 0; n < length; ++n)
                {
                    float l, r;
                    referenceSample (single, steps[(size_t)n], l, r);
                    ASSERT_EQ (left[(size_t)n], l) << "wave " << wave << ", " << count << " copies, sample " << n;
                    ASSERT_EQ (right[(size_t)n], r) << "wave " << wave << ", " << count << " copies, sample " << n;
                }
                for (int j = 0; j < count; ++j)
                    ASSERT_EQ (spans.phase[j], single.phase[j]) << "wave " << wave << ", copy " << j;
            }
        }
}
} // namespace
