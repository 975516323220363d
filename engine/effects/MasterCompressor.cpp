/*
 * Multiplies samples in place by a gain that falls as a smoothed peak envelope rises past the
 * threshold. Each setter stores its value and has update() recompute the derived factors, so the
 * sample loops only read finished numbers. Envelopes carry over from call to call, so a channel's
 * blocks must arrive in order.
 */
#include "engine/effects/MasterCompressor.h"

#include "engine/core/SameBits.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>

namespace vantorel
{
void MasterCompressor::prepare (double sampleRate) noexcept
{
    // Must be set before update(), which divides it by the times in milliseconds. At 48000 Hz it
    // is about -0.131, so 1 ms gives a coefficient of 0.877 and 100 ms gives 0.9987.
    expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate;
    update();
    reset();
}

void MasterCompressor::reset() noexcept
{
    for (auto& e : envelope)
        e = 0.0f;
}

void MasterCompressor::setThreshold (float decibels) noexcept
{
    thresholdDb = decibels;
    update();
}

void MasterCompressor::setRatio (float newRatio) noexcept
{
    ratio = newRatio;
    update();
}

void MasterCompressor::setAttack (float milliseconds) noexcept
{
    attackMs = milliseconds;
    update();
}

void MasterCompressor::setRelease (float milliseconds) noexcept
{
    releaseMs = milliseconds;
    update();
}

float MasterCompressor::limitedCoefficient (float milliseconds) const noexcept
{
    // A time near zero skips the division and returns 0, which makes the envelope equal the level
    // at once.
    return milliseconds < 1.0e-3f ? 0.0f : (float) std::exp (expFactor / milliseconds);
}

void MasterCompressor::update() noexcept
{
    threshold = thresholdDb > -200.0f ? std::pow (10.0f, thresholdDb * 0.05f) : 0.0f;
    thresholdInverse = 1.0f / threshold;
    ratioInverse = 1.0f / ratio;
    attackCoefficient = limitedCoefficient (attackMs);
    releaseCoefficient = limitedCoefficient (releaseMs);
}

namespace
{
struct Ballistics
{
    float attack, release, above, inverse, exponent;
};

inline float compressSample (float x, float& e, const Ballistics& b) noexcept
{
    const float level = std::abs (x);
    e = level + (level > e ? b.attack : b.release) * (e - level);
    // At ratio 4 the exponent is -0.75, so an envelope at twice the threshold gives a gain of
    // about 0.59.
    const float gain = e < b.above ? 1.0f : std::pow (e * b.inverse, b.exponent);
    return gain * x;
}

} // namespace

void MasterCompressor::process (int channel, float* samples, int n) noexcept
{
    if (channel < 0 || channel >= maxChannels)
        return;
    const Ballistics b { attackCoefficient, releaseCoefficient, threshold, thresholdInverse, ratioInverse - 1.0f };
    float e = envelope[channel];
    for (int i = 0; i < n; ++i)
        samples[i] = compressSample (samples[i], e, b);
    envelope[channel] = e;
}

void MasterCompressor::processPair (float* left, float* right, int n) noexcept
{
    if (n <= 0)
        return;
    // One buffer passed twice is compressed twice, once per envelope. This test comes first
    // because such a buffer also equals itself below and would be compressed only once.
    if (left == right)
    {
        process (0, left, n);
        process (1, right, n);
        return;
    }
    if (sameBits (&envelope[0], &envelope[1], 1) && sameBits (left, right, n))
    {
        process (0, left, n);
        std::memcpy (right, left, sizeof (float) * (size_t) n);
        envelope[1] = envelope[0];
        return;
    }

    // Each envelope is a chain of dependent steps: two in one loop overlap.
    const Ballistics b { attackCoefficient, releaseCoefficient, threshold, thresholdInverse, ratioInverse - 1.0f };
    float e0 = envelope[0], e1 = envelope[1];
    for (int i = 0; i < n; ++i)
    {
        left[i] = compressSample (left[i], e0, b);
        right[i] = compressSample (right[i], e1, b);
    }
    envelope[0] = e0;
    envelope[1] = e1;
}
} // namespace vantorel
