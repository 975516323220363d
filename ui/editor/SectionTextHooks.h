#pragma once

#include "ui/toolkit/ControlSpec.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Value and caption texts that the filter and noise controls show in place of their own:
// the vowel under a Vowel filter's cutoff, the model's word for its amount, a noise layer's
// centre frequency and its synced rate. Every text is empty when a parameter it reads is
// missing, so the control keeps its normal text. Filter 4 is the master filter.

namespace vantorel
{
using ParameterState = juce::AudioProcessorValueTreeState;

// The current choice of filter n's type, 0..42; -1 when the parameter does not exist.
int filterTypeIndex (int n, const ParameterState& state);

// Whether the type control offers a model: only the character models (8 to 42).
bool filterTypeIsCharacter (int choice);

juce::String filterCutoffVowelText (int n, const ParameterState& state);
juce::String filterAmountCaption (int n, const ParameterState& state);
juce::String noiseFreqText (int n, const ParameterState& state);
juce::String noiseRateText (int n, const ParameterState& state);

// The hooks carry no context, so each module number has its own instance: filters 1 to 4 and
// noise layers 1 to 3; other numbers give null.
ControlSpec::TextHook filterCutoffVowelHook (int n);
ControlSpec::TextHook filterAmountCaptionHook (int n);
ControlSpec::TextHook noiseFreqTextHook (int n);
ControlSpec::TextHook noiseRateTextHook (int n);

juce::String masterFilterCutoffText (const ParameterState& state);
juce::String masterFilterAmountCaption (const ParameterState& state);
} // namespace vantorel
