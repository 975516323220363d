/*
 * Counts how long the inputs and all effect outputs have stayed below a tiny peak and sets the
 * sleep flag once the count reaches the threshold. Tracking belongs after a block has been
 * processed, since it measures the outputs, while the skip test comes before the next one.
 */
#include "engine/effects/SilenceTracker.h"

namespace vantorel
{
namespace
{
constexpr float silenceThreshold = 1.0e-8f;
constexpr std::int64_t silenceCap = 1 << 30;
} // namespace

void SilenceTracker::prepare (double sampleRate) noexcept
{
    threshold = (std::int32_t) (juce::jmax (sampleRate, 0.0) * sleepSeconds);
    silentSampleCount = 0;
    asleep = false;
}

float SilenceTracker::peakOf (const juce::AudioBuffer<float>* buffer, int numSamples) noexcept
{
    if (buffer == nullptr || buffer->hasBeenCleared() || buffer->getNumChannels() == 0)
        return 0.0f;
    const int n = juce::jmin (numSamples, buffer->getNumSamples());
    return n > 0 ? buffer->getMagnitude (0, n) : 0.0f;
}

void SilenceTracker::trackSilence (bool inputsSilent, const juce::AudioBuffer<float>& main, int numSamples,
                                   const SilenceSignals& signals) noexcept
{
    // Loud inputs already decide the result, so the buffer scans are skipped.
    bool silent = inputsSilent && peakOf (&main, numSamples) < silenceThreshold;

    const juce::AudioBuffer<float>* outputs[] = { signals.busASend, signals.busBSend, signals.dryOut,
                                                  signals.laneAOut, signals.laneBOut };
    for (auto* output : outputs)
    {
        if (! silent)
            break;
        if (peakOf (output, numSamples) >= silenceThreshold)
            silent = false;
    }

    // One audible block restarts the count. The sum is taken in 64 bits and capped, so long
    // silence cannot overflow the 32-bit counter.
    silentSampleCount = silent ? (std::int32_t) juce::jmin ((std::int64_t) silentSampleCount + juce::jmax (numSamples, 0),
                                                            silenceCap)
                               : 0;
    asleep = silentSampleCount >= threshold;
}
} // namespace vantorel
