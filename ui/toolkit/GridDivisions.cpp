/*
 * Maps a grid parameter's normalised value to a line count by cutting 0..1 into equal bands, 32
 * for an LFO grid and 9 for others.
 */
#include "ui/toolkit/GridDivisions.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
bool isLfoGridParameter (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID().startsWith ("lfo") && parameter.getParameterID().endsWith ("-grid");
}

int gridDivisions (const juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return 8;

    const auto v = std::clamp (parameter->getValue(), 0.0f, 1.0f);
    // Only v = 1 reaches 32 before the min; v = 0.5 gives 16 + 1 = 17.
    if (isLfoGridParameter (*parameter))
        return std::min (31, (int) std::floor (32.0f * v)) + 1;

    static constexpr int divisions[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    return divisions[std::min (8, (int) std::floor (9.0f * v))];
}

int gridDivisions (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    return gridDivisions (parameters.getParameter (id));
}
} // namespace vantorel
