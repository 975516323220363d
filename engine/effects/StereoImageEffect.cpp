/*
 * Widens, narrows and balances a stereo pair in place. process runs each sample through the
 * right-channel delay, splits the pair into mid and side, scales and low-cuts the side, then
 * rebuilds left and right. prepare sizes the delay line and must come before process, which
 * otherwise returns without touching the audio.
 */
#include "engine/effects/StereoImageEffect.h"

#include "engine/core/FxCatalogue.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
void StereoImageEffect::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lineLength = std::max (64, (int) std::ceil (sampleRate * 0.05));
    if (line.getNumChannels() != 1 || line.getNumSamples() != lineLength)
        line.setSize (1, lineLength);
    reset();
}

void StereoImageEffect::reset() noexcept
{
    line.clear();
    writeIndex = 0;
    sideLowMemory = 0.0f;
}

void StereoImageEffect::process (juce::AudioBuffer<float>& buffer, int numSamples,
                                 const FxSlotParams& params) noexcept
{
    if (! params.isOn() || buffer.getNumChannels() < 2 || lineLength < 2 || line.getNumSamples() < lineLength)
        return;

    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (numSamples <= 0)
        return;

    float v[numParams];
    params.readModulated (fxStereo, v, numParams);

    const float width = 2.0f * v[0];
    const float bassMonoAmount = v[1];
    const bool bassMono = bassMonoAmount > 0.0001f;
    // One-pole coefficient for a cutoff of 40 * 10^v[1] Hz: about 126 Hz at 0.5 and 400 Hz at 1.
    const float lowCoef = bassMono ? (float) std::clamp (1.0 - std::exp (-6.283185307179586 * 40.0
                                                                          * std::pow (10.0, (double) bassMonoAmount)
                                                                          / std::max (sampleRate, 1.0)),
                                                         0.0, 1.0)
                                   : 0.0f;
    // At v[2] = 1 this is 20 ms, or 960 samples at 48 kHz, within a line of 2400.
    const int delay = std::clamp ((int) std::lround (v[2] * 0.02 * sampleRate), 0, lineLength - 2);
    const float balance = 2.0f * v[3] - 1.0f;
    // Balance only attenuates the opposite side: v[3] = 0.75 gives left 0.5 and right 1.
    const float leftGain = std::clamp (1.0f - std::max (balance, 0.0f), 0.0f, 1.0f);
    const float rightGain = std::clamp (1.0f + std::min (balance, 0.0f), 0.0f, 1.0f);

    float* history = line.getWritePointer (0);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        float r = right[i];
        // Stored even when the delay is 0, so raising it later finds recent samples.
        history[writeIndex] = r;
        if (delay > 0)
        {
            // With writeIndex 10, delay 100 and a line of 2400 this wraps to 2310.
            int readIndex = writeIndex - delay;
            if (readIndex < 0)
                readIndex += lineLength;
            r = history[readIndex];
        }
        if (++writeIndex >= lineLength)
            writeIndex = 0;

        const float mid = (l + r) * 0.5f;
        float side = (l - r) * 0.5f * width;
        if (bassMono)
        {
            // The memory follows the low part of the side; subtracting it leaves the highs, and
            // mid is untouched.
            sideLowMemory += (side - sideLowMemory) * lowCoef;
            side -= sideLowMemory;
        }

        left[i] = (mid + side) * leftGain;
        right[i] = (mid - side) * rightGain;
    }
}
} // namespace vantorel
