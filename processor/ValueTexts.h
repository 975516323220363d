#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

// Value-text families: the pairs of value-to-text and text-to-value functions that give the
// catalogue's 0..1 float parameters their units. Hosts and the editor reach them only through
// AudioProcessorParameter::getText and getValueForText. Only the two functions are set on each
// attributes object; everything else keeps JUCE's default.
//
// Typed text never fails: text without a number gives the family's fallback, numbers beyond
// the family's span are limited, and the result is limited to 0..1.

namespace vantorel
{
// Static families, each built once and shared by every parameter that uses it.
const juce::AudioParameterFloatAttributes& percentAttributes();
const juce::AudioParameterFloatAttributes& cutoffAttributes();
const juce::AudioParameterFloatAttributes& bipolarPercentAttributes();
const juce::AudioParameterFloatAttributes& envelopeTimeAttributes();
const juce::AudioParameterFloatAttributes& offOrSignedAttributes();
const juce::AudioParameterFloatAttributes& envelopeCurveAttributes();
const juce::AudioParameterFloatAttributes& semitoneStepAttributes();
const juce::AudioParameterFloatAttributes& tempoAttributes();
const juce::AudioParameterFloatAttributes& fineTuneAttributes(); // text only
const juce::AudioParameterFloatAttributes& panAttributes();
const juce::AudioParameterFloatAttributes& detuneCentsAttributes();
const juce::AudioParameterFloatAttributes& rateMultiplierAttributes();
const juce::AudioParameterFloatAttributes& barsAttributes();
const juce::AudioParameterFloatAttributes& lfoRateAttributes();         // text only
const juce::AudioParameterFloatAttributes& noiseRateAttributes();       // text only
const juce::AudioParameterFloatAttributes& bipolarSemitoneAttributes(); // text only
const juce::AudioParameterFloatAttributes& trimDecibelAttributes();     // text only
const juce::AudioParameterFloatAttributes& bitsAttributes();
const juce::AudioParameterFloatAttributes& attenuationDecibelAttributes();
const juce::AudioParameterFloatAttributes& ratioAttributes();
const juce::AudioParameterFloatAttributes& shortTimeAttributes();

// Builds all static families; runs from a static initialiser and is safe to call again.
void buildStaticValueTexts();

// Factory families: a new attributes object per call, capturing the arguments by value.
// A choice value x selects name int (n * x), at most n - 1; index i is written as (i + 0.5) / n.
juce::AudioParameterFloatAttributes choiceAttributes (std::vector<juce::String> names);
// unit must be a string of static lifetime (a literal such as " ct" or " oct").
juce::AudioParameterFloatAttributes bipolarUnitAttributes (float range, const char* unit);
juce::AudioParameterFloatAttributes millisecondAttributes (float maxSeconds);
juce::AudioParameterFloatAttributes centsSpreadAttributes (float range);
juce::AudioParameterFloatAttributes bipolarHertzAttributes (float range);
juce::AudioParameterFloatAttributes logTimeAttributes (float lo, float hi);
juce::AudioParameterFloatAttributes logFrequencyAttributes (float lo, float hi);
juce::AudioParameterFloatAttributes logPlainAttributes (float lo, float hi);
juce::AudioParameterFloatAttributes bipolarDecibelAttributes (float range);
juce::AudioParameterFloatAttributes gainDecibelAttributes();

// Controller-number text of the ccN-number switches' values: "Off", "CC 0" .. "CC 127".
juce::String ccNumberText (float x, int maximumLength);

// Readers of typed numbers. Each returns false, leaving out untouched, when the text holds no
// number (a reading of NaN counts as none).
// The first number in the text, from its first digit, sign or decimal point on.
bool parseLeadingNumber (const juce::String& text, float& out);
// A time in seconds: "s" without "ms" means seconds, anything else milliseconds.
bool parseSeconds (const juce::String& text, float& out);
// A frequency in Hz: a "k" anywhere means kHz.
bool parseFrequency (const juce::String& text, float& out);
} // namespace vantorel
