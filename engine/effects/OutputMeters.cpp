/*
 * Turns finished audio into meter values and fills the host's extra output buses. The meter
 * methods share only atomics with their readers, so neither side waits for the other. The bus copy
 * keeps no state and works out each bus's place in the host buffer as it walks the bus list.
 */
#include "engine/effects/OutputMeters.h"

#include <cmath>

namespace vantorel
{
void OutputMeters::publishOutputRms (const juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    double sum = 0.0;
    const int n = juce::jmin (numSamples, main.getNumSamples());
    if (main.getNumChannels() > 0 && ! main.hasBeenCleared())
    {
        const float* x = main.getReadPointer (0);
        for (int i = 0; i < n; ++i)
            sum += (double) x[i] * x[i];
    }
    // The scale reaches the top at an RMS of 0.4, so a full-scale sine, at about 0.707, reads 1.
    // The jmax avoids dividing by zero on an empty block.
    const float value = (float) std::sqrt (sum / juce::jmax (numSamples, 1)) * 2.5f;
    rms.exchange (juce::jlimit (0.0f, 1.0f, value));
}

void OutputMeters::publishSourcePeaks (std::atomic<float>* accumulators) noexcept
{
    for (int i = 0; i < numSources; ++i)
    {
        // Reading and emptying in one exchange keeps a peak stored in between from being lost.
        // Without accumulators the peak counts as 0, so the meters still fall.
        const float p = accumulators != nullptr ? juce::jlimit (0.0f, 1.0f, accumulators[i].exchange (0.0f)) : 0.0f;
        const float current = sourceMeters[i].load (std::memory_order_relaxed);
        sourceMeters[i].exchange (p > current ? p : current * 0.88f);
    }
}

void copyExtraOutputBuses (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& hostBuffer,
                           int numSamples, const juce::AudioBuffer<float>* const (&sources)[3]) noexcept
{
    int firstChannel = 0;
    const int busCount = processor.getBusCount (false);
    for (int bus = 0; bus < busCount; ++bus)
    {
        const auto* output = processor.getBus (false, bus);
        const int channels = output != nullptr && output->isEnabled() ? output->getNumberOfChannels() : 0;

        if (bus >= 1 && bus <= 3 && channels > 0)
        {
            const auto* source = sources[bus - 1];
            const bool clear = source == nullptr || source->hasBeenCleared() || source->getNumChannels() == 0;
            const int n = juce::jmin (numSamples, hostBuffer.getNumSamples(),
                                      clear ? numSamples : source->getNumSamples());
            for (int k = 0; k < channels && firstChannel + k < hostBuffer.getNumChannels(); ++k)
            {
                if (clear)
                    hostBuffer.clear (firstChannel + k, 0, n);
                else
                    hostBuffer.copyFrom (firstChannel + k, 0, *source, juce::jmin (k, source->getNumChannels() - 1), 0, n);
            }
        }

        // Advances for buses that are not copied too, because the host buffer holds the enabled
        // buses' channels in a row. With a stereo bus 0 and bus 1 disabled, bus 2 starts at
        // channel 2.
        firstChannel += channels;
    }
}
} // namespace vantorel
