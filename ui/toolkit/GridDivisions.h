#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel
{
// Whether the parameter is an LFO's horizontal grid ("lfo" N "-grid"), which counts 1..32.
bool isLfoGridParameter (const juce::RangedAudioParameter& parameter);

// Grid line count of a grid parameter: an LFO grid gives 1..32, any other grid parameter one of
// 2, 3, 4, 6, 8, 12, 16, 24, 32; 8 when the parameter is missing.
int gridDivisions (const juce::RangedAudioParameter* parameter);
int gridDivisions (juce::AudioProcessorValueTreeState& parameters, const juce::String& id);
} // namespace vantorel
