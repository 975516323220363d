#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel
{
// Grid line count of an LFO grid parameter: "lfo" N "-grid" gives 1..32, any other grid
// parameter one of 2, 3, 4, 6, 8, 12, 16, 24, 32; 8 when the parameter is missing.
int gridDivisions (juce::AudioProcessorValueTreeState& parameters, const juce::String& id);
} // namespace vantorel
