#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The tempo-aware texts of the modulator controls: while a time is synced its control shows the
// division's name instead of the parameter's own text. An empty text (or a negative parsed
// value) leaves the control's own text and parsing in place.

namespace vantorel
{
// An LFO's Rate while its "-sync" is on: the name of division min(23, floor(24 rate)).
juce::String lfoRateText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix);
// A typed division name ("8 bars", "8BAR", "1/4." for dotted) as a synced rate, else -1.
float parseLfoRateText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix, const juce::String& text);
// An LFO's Rise while its "-rise-sync" is on: the rise division of the rise value.
juce::String lfoRiseText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix);
// An envelope time while the row's "-sync" is on: the division that time's value selects.
juce::String envelopeTimeText (juce::AudioProcessorValueTreeState& state, const juce::String& syncId,
                               const juce::String& timeId);
} // namespace vantorel
