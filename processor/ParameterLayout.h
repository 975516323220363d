#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The host-visible parameter catalogue. Its creation order is the hosts' parameter index,
// so it is part of the plug-in's external interface.

namespace vantorel
{
constexpr int numParameters = 1767;

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Names of the sections the state document keeps beside the parameter values.
extern const juce::Identifier sequencerSectionId; // "SEQUENCER"
extern const juce::Identifier modMatrixSectionId; // "MOD_MATRIX"
extern const juce::Identifier waveformsSectionId; // "WAVEFORMS"
extern const juce::Identifier macrosSectionId;    // "MACROS"
} // namespace vantorel
