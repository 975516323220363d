#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace vantorel::test
{
// Eight blocks of a 220 Hz sine (0.4) through the processor's external input at 48 kHz; returns
// the last block, where the effects have settled.
inline juce::AudioBuffer<float> renderInputSine (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 8; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, 0.4f * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0
                                                        * (block * 512 + i) / 48000.0));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
    return buffer;
}

// The largest sample difference on the first channel.
inline float worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;
    for (int i = 0; i < a.getNumSamples(); ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    return worst;
}
} // namespace vantorel::test
