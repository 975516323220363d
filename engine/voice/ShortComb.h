#pragma once

#include "engine/core/AlwaysInline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel
{
// The short feedback comb of the comb filter models: a 256-sample line per channel, so the
// delay stays within 2..254 samples.
struct ShortComb
{
    float line[2][256] = {};
    std::int32_t write[2] = {};
};

// One comb sample tuned to cutoffHz x ratio (clamped to 20..18000 Hz), with the feedback held
// in -0.95..0.95 and the output scaled by sqrt(1 - fb^2). Passes x through when the ratio or the
// sample rate is not positive.
VANTOREL_ALWAYS_INLINE float combTick (ShortComb& comb, int channel, float x, float cutoffHz, float ratio,
                                       float feedback, double sampleRate) noexcept
{
    if (ratio <= 0.0f || sampleRate <= 0.0)
        return x;

    const auto frequency = std::clamp (cutoffHz * ratio, 20.0f, 18000.0f);
    const auto delay = std::clamp ((float)(sampleRate / (double)frequency), 2.0f, 254.0f);
    const auto whole = (int)delay;
    const auto frac = delay - (float)whole;

    auto* line = comb.line[channel];
    const auto w = comb.write[channel];
    const auto a = line[(w - whole) & 255];
    const auto b = line[(w - whole - 1) & 255];

    const auto fb = std::clamp (feedback, -0.95f, 0.95f);
    const auto y = (a + (b - a) * frac) * fb + x;
    line[w] = y;
    comb.write[channel] = (w + 1) & 255;

    return std::sqrt (1.0f - fb * fb) * y;
}
} // namespace vantorel
