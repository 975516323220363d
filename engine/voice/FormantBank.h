#pragma once

#include "engine/voice/SvfStage.h"

#include <algorithm>
#include <cmath>

// The four-formant vowel bank of the "Vowel" model: four band-pass stages tuned between two
// neighbouring vowels of the table, their levels set by the vowels' formant gains.

namespace vantorel
{
// The labels the editor shows for the Vowel model's cutoff, in table order.
extern const char* const vowelNames[5];

struct VowelFormants
{
    float frequency[4]; // Hz
    float bandwidth[4]; // Hz
    float gainDb[4];
};

struct FormantBank
{
    // U, O, A, E, I. A member of the bank because the wavetable generators already own a
    // namespace-level table of the same name.
    static const VowelFormants vowelFormants[5];

    SvfStageState stage[4];
    SvfRamp ramp[4];
    float gain[4] = {};  // linear
    float rootK[4] = {}; // sqrt of each ramp's current k, kept with it
    float lastPosition = -1.0f, lastQ = 0.0f, lastShift = 0.0f, lastAmount = 0.0f;

    // Zeroes the stages, makes them band-pass and marks the bank uninitialised, so the next
    // update sets its coefficients at once.
    void clear() noexcept;

    bool initialised() const noexcept { return lastPosition >= 0.0f; }

    // position 0..1 moves through the vowels (U at 0.1, O 0.3, A 0.5, E 0.7, I from 0.9), q widens
    // or narrows the formants, shift (octaves, +-1.5) moves them, amount pulls formants 3 and 4
    // together. Does nothing unless forced or an input moved past its threshold.
    void update (float position, float q, float shift, float amount, double sampleRate, int rampSteps,
                 bool force) noexcept;

    void step() noexcept
    {
        for (int i = 0; i < 4; ++i)
        {
            if (ramp[i].steps > 0)
            {
                ramp[i].step();
                rootK[i] = std::sqrt (std::max (ramp[i].k, 0.0f));
            }
        }
    }

    VANTOREL_ALWAYS_INLINE float process (int channel, float x) noexcept
    {
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
            sum += rootK[i] * gain[i] * stage[i].tickBandPass (channel, x, ramp[i]);
        return 2.0f * sum;
    }
};
} // namespace vantorel
