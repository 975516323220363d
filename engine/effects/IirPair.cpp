/*
 * Filters up to two channels in place, giving each its own filter because a JUCE IIR filter holds
 * the state of a single channel.
 */
#include "engine/effects/IirPair.h"

namespace vantorel
{
void processIirPair (IirFilter& first, IirFilter& second, juce::AudioBuffer<float>& buffer,
                     int numSamples) noexcept
{
    const int n = std::min (numSamples, buffer.getNumSamples());
    const int channels = std::min (buffer.getNumChannels(), 2);
    if (n <= 0 || channels <= 0)
        return;

    IirFilter* const filters[2] = { &first, &second };
    for (int c = 0; c < channels; ++c)
    {
        // getWritePointer marks the buffer as holding sound.
        float* const data[1] = { buffer.getWritePointer (c) };
        // The block exposes one channel and only the clamped sample count, so the rest of the
        // buffer stays unchanged.
        juce::dsp::AudioBlock<float> block (data, 1, 0, (size_t) n);
        filters[c]->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}
} // namespace vantorel
