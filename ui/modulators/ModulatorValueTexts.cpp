/*
 * Turns normalised parameter values into division names and typed names back into values. The
 * value range is cut into equal bins, one per table entry, and reading and parsing must use the
 * same bin count to round-trip. A missing parameter reads as -1, which fails the sync tests and so
 * ends in the empty or negative result.
 */
#include "ui/modulators/ModulatorValueTexts.h"

#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/LfoTiming.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// -1 when the parameter does not exist.
float valueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->getValue() : -1.0f;
}

// Both the typed text and the table names pass through here, so "8 bars" and "8BAR" meet as
// "8BAR", and "1/4." becomes "1/4D".
juce::String normalisedDivision (juce::String text)
{
    text = text.removeCharacters (" ").toUpperCase().replace ("BARS", "BAR");
    if (text.containsChar ('.'))
        text = text.dropLastCharacters (1) + "D";
    return text;
}
} // namespace

juce::String lfoRateText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix)
{
    const float rate = valueOf (state, lfoPrefix + "-rate");
    const float sync = valueOf (state, lfoPrefix + "-sync");
    if (rate < 0.0f || sync < 0.5f)
        return {};
    // A rate of 1 gives 24, one past the last bin, so the minimum pulls it back.
    const int i = std::min (numSyncDivisions - 1, (int) std::floor (juce::jlimit (0.0f, 1.0f, rate) * 24.0f));
    return syncDivisions[i].name;
}

float parseLfoRateText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix, const juce::String& text)
{
    if (valueOf (state, lfoPrefix + "-sync") <= 0.5f)
        return -1.0f;
    const auto typed = normalisedDivision (text);
    // Returns the middle of the bin, away from rounding at its edges: entry 5 gives 5.5 / 24,
    // which lfoRateText floors back to 5.
    for (int i = 0; i < numSyncDivisions; ++i)
        if (normalisedDivision (syncDivisions[i].name) == typed)
            return ((float) i + 0.5f) / 24.0f;
    return -1.0f;
}

juce::String lfoRiseText (juce::AudioProcessorValueTreeState& state, const juce::String& lfoPrefix)
{
    auto* rise = state.getParameter (lfoPrefix + "-rise");
    if (rise == nullptr || valueOf (state, lfoPrefix + "-rise-sync") <= 0.5f)
        return {};
    const float v = rise->getValue();
    const int i = v < 0.0f ? 0 : std::min (numLengthDivisions - 1, (int) std::floor (std::min (1.0f, v) * 12.0f));
    return lengthDivisions[i].name;
}

juce::String envelopeTimeText (juce::AudioProcessorValueTreeState& state, const juce::String& syncId,
                               const juce::String& timeId)
{
    const float v = valueOf (state, timeId);
    if (v < 0.0f || valueOf (state, syncId) <= 0.5f)
        return {};
    // The table is read backwards here: value 0 picks the last entry and value 1 the first.
    return syncDivisions[numSyncDivisions - 1 - std::min (numSyncDivisions - 1, (int) std::floor (24.0f * v))].name;
}
} // namespace vantorel
