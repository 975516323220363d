#pragma once

#include <juce_core/juce_core.h>

// Texts that the description records point at. The records hold plain pointers, so composed
// ids ("osc2-level", "route-osc1-f3") are copied into a list that lives until the process exits.
// Message thread only: records are built while an editor is constructed.

namespace vantorel
{
// A copy of the text that outlives every record; every call makes a new copy.
const char* internId (const juce::String& text);

const char* internSuffixedId (const juce::String& prefix, const char* suffix);

// "route-osc" + oscillator + "-f" + filter.
const char* routeOscFilterId (int oscillator, int filter);

// "noise" for noise 1, else "noise" + n.
juce::String noiseId (int n);

// The literal firstId for noise 1, else "noise" + n + suffix.
const char* noiseSuffixedId (int n, const char* firstId, const char* suffix);

// "filter" + n + suffix, filter 1 included ("filter1-mix").
const char* filterSuffixedId (int n, const char* suffix);
} // namespace vantorel
