#pragma once

#include "engine/core/AlwaysInline.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
// Sample-and-hold of the decimating filter models, per channel.
struct SampleHold
{
    float phase[2] = {};
    float held[2] = {};
};

// Holds x at a rate of cutoffHz x factor (clamped to 20..18000 Hz); passes x through when the
// factor or the sample rate is not positive.
VANTOREL_ALWAYS_INLINE float sampleAndHold (SampleHold& s, int channel, float x, float cutoffHz, float factor,
                                            double sampleRate) noexcept
{
    if (factor <= 0.0f || sampleRate <= 0.0)
        return x;

    auto& phase = s.phase[channel];
    phase += (float)((double)std::clamp (cutoffHz * factor, 20.0f, 18000.0f) / sampleRate);

    if (phase >= 1.0f)
    {
        phase -= std::floor (phase);
        s.held[channel] = x;
    }

    return s.held[channel];
}
} // namespace vantorel
