#include "ui/toolkit/GridDivisions.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
int gridDivisions (juce::AudioProcessorValueTreeState& parameters, const juce::String& id)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return 8;

    const auto v = std::clamp (parameter->getValue(), 0.0f, 1.0f);
    if (id.startsWith ("lfo") && id.endsWith ("-grid"))
        return std::min (31, (int) std::floor (32.0f * v)) + 1;

    static constexpr int divisions[] = { 2, 3, 4, 6, 8, 12, 16, 24, 32 };
    return divisions[std::min (8, (int) std::floor (9.0f * v))];
}
} // namespace vantorel
