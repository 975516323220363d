#include "engine/effects/MasterCompressor.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vantorel
{
void MasterCompressor::prepare (double sampleRate) noexcept
{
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

void MasterCompressor::process (int channel, float* samples, int n) noexcept
{
    if (channel < 0 || channel >= maxChannels)
        return;
    const float attack = attackCoefficient, release = releaseCoefficient;
    const float above = threshold, inverse = thresholdInverse, exponent = ratioInverse - 1.0f;
    float e = envelope[channel];
    for (int i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const float level = std::abs (x);
        e = level + (level > e ? attack : release) * (e - level);
        const float gain = e < above ? 1.0f : std::pow (e * inverse, exponent);
        samples[i] = gain * x;
    }
    envelope[channel] = e;
}
} // namespace vantorel
