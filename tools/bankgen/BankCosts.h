#pragma once

#include <juce_core/juce_core.h>

namespace vantorel::bankgen
{
// For every factory sound (the patch files in `folder`, or the embedded bank when it is empty)
// whose name starts with `only` or whose folder contains it, and that renders slower than `below`
// times real time: its speed at 8 held voices, then (with `variants`) the speed with each cost
// taken away in turn. Best of `takes` takes.
int printCosts (const juce::String& folder, const juce::String& only, double below, int takes, bool variants);
} // namespace vantorel::bankgen
