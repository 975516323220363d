#include "ui/toolkit/ModulationReadouts.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/RouteQueries.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
juce::String previewedSourceId;
juce::String previewedDestinationId;

namespace
{
constexpr float routeThreshold = 0.000001f;

bool previewing (const juce::String& destinationId)
{
    return previewedSourceId.isNotEmpty() && previewedDestinationId == destinationId;
}
} // namespace

juce::String sourceShownFor (const juce::String& destinationId, const VantorelProcessor* processor)
{
    return previewing (destinationId) ? previewedSourceId : activeSourceId (processor);
}

juce::String shownSourceFor (const VantorelProcessor* processor, const juce::String& destinationId,
                             const juce::String& current)
{
    if (previewing (destinationId))
        return previewedSourceId;

    const auto inPlay = activeSourceId (processor);
    if (inPlay.isEmpty() || inPlay == current || processor == nullptr)
        return current;

    return std::abs (processor->getRouteAmount (inPlay, destinationId)) > routeThreshold ? inPlay : current;
}

juce::Colour sourceColour (const juce::String& sourceId, bool muted)
{
    const int i = modSourceIndex (sourceId);
    juce::Colour colour = palette.modAccent;

    if (i >= 0 && i < numModSources)
    {
        const float hue = (float) std::fmod ((i - 4) * 0.618034 + 0.9371428 + 1000.0, 1.0) * 0.4861111f + 0.06944445f;
        colour = juce::Colour::fromHSV (hue, themeMetrics.sourceSaturation, themeMetrics.sourceBrightness, 1.0f);
    }

    return muted ? colour.interpolatedWith (palette.text, 0.35f) : colour;
}

bool isBipolarSource (const juce::String& sourceId, const VantorelProcessor* processor)
{
    const int index = modSourceIndex (sourceId);
    if (processor != nullptr)
        return const_cast<VantorelProcessor*> (processor)->getModulationMatrix().isSourceBipolar (index);
    return index >= 0 && index < numModSources && sourceBipolarDefaults[index] != 0;
}

std::pair<float, float> modulationSpan (float depth, const juce::String& sourceId, const VantorelProcessor* processor,
                                        float low, float high)
{
    if (isBipolarSource (sourceId, processor))
    {
        low = 2.0f * low - 1.0f;
        high = 2.0f * high - 1.0f;
    }

    const float a = low * depth;
    const float b = high * depth;
    return { std::min ({ 0.0f, a, b }), std::max ({ 0.0f, a, b }) };
}
} // namespace vantorel
