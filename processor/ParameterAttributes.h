#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Which range and which value-text family each parameter gets. Every float parameter is
// normalised to 0..1 with skew 1; the unit and musical span live only in its texts.

namespace vantorel
{
const juce::NormalisableRange<float>& unitRange();           // interval 0.0001
const juce::NormalisableRange<float>& continuousUnitRange(); // no snapping
juce::NormalisableRange<float> coarseUnitRange();            // interval 0.01

// The attributes of a table parameter (its full id) or of an effect-slot parameter (its
// base id, the effect type's suffix, with effectSlot true).
juce::AudioParameterFloatAttributes attributesFor (const juce::String& id, bool effectSlot);

// True for envelope-style times ("-attack", "-decay", "-release", "-delay", "-hold"), except
// curves, LFO parameters and the few non-envelope ids that share those endings.
bool isEnvelopeTimeParameter (const juce::String& id);
} // namespace vantorel
