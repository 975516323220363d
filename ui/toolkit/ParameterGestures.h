#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel
{
// One host change gesture around a one-shot edit, so hosts record it as one automation step.
void setParameterAsGesture (juce::RangedAudioParameter& parameter, float normalised);
} // namespace vantorel
