#pragma once

#include "engine/modulation/SequenceStore.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Pattern documents: a pattern together with the sequencer, arpeggiator, groove and lane
// settings that belong to it, as a JSON object
// {"format": "vantorel-pattern", "version": 2, "name", "category", "pattern", "settings"}.
// Message thread only.

namespace vantorel
{
extern const char* const patternDocumentFormat; // "vantorel-pattern"
constexpr int patternDocumentVersion = 2;

// The 50 parameter ids a document carries, in document order: 26 sequencer, arpeggiator and
// groove ids, then six for each lane. Built once, kept for the life of the process.
const juce::StringArray& patternSettingIds();

// A document of the store's current pattern and the current normalised values of those of the
// 50 settings that exist in `parameters`.
juce::var createPatternDocument (const SequenceStore& store, juce::AudioProcessorValueTreeState& parameters,
                                 const juce::String& name, const juce::String& category);

// False, changing nothing, unless `document` is an object whose "format" is exactly
// "vantorel-pattern". Otherwise stores its pattern (an unusable one clears the sequence,
// with host notification) and sets every one of the 50 settings that exists: the document's
// value clamped to 0..1, or the parameter's default when the document lacks it. Each value is
// set inside its own change gesture.
bool applyPatternDocument (SequenceStore& store, juce::AudioProcessorValueTreeState& parameters,
                           const juce::var& document);

// Whether `document` is an object with the pattern document format.
bool isPatternDocument (const juce::var& document);
} // namespace vantorel
