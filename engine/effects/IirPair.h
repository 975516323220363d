#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace vantorel
{
using IirFilter = juce::dsp::IIR::Filter<float>;

// Runs channel 0 through first and channel 1 through second, in place, over the first
// numSamples samples; channels beyond the second are left alone, and a mono buffer leaves the
// second filter untouched. JUCE's own block processing resets a filter whose coefficients
// changed order and snaps state at or below 1e-8 to zero at the end of the block.
void processIirPair (IirFilter& first, IirFilter& second, juce::AudioBuffer<float>& buffer,
                     int numSamples) noexcept;

inline void processIirPair (IirFilter (&pair)[2], juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    processIirPair (pair[0], pair[1], buffer, numSamples);
}
} // namespace vantorel
