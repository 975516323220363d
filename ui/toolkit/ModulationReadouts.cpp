/*
 * Works out what a control shows about modulation: which source stands for a destination, in which
 * colour, and how far a route reaches. Both source lookups let a previewed route win and fall back
 * on the active source, while modulationSpan takes the polarity from isBipolarSource. No state is
 * kept here, so a result holds only until the routing context or the processor changes.
 */
#include "ui/toolkit/ModulationReadouts.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/DrawerText.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr float routeThreshold = 0.000001f;

// The route the route table of this processor's editor previews, when it lands on the destination.
juce::String previewedSourceFor (const juce::String& destinationId, const VantorelProcessor* processor)
{
    const auto* context = RoutingContext::find (processor);
    // The empty string stands for "not previewed"; both callers test for it before they look at
    // the source in play.
    if (context == nullptr || context->previewedRouteDestination() != destinationId)
        return {};
    return context->previewedRouteSource();
}
} // namespace

juce::String sourceShownFor (const juce::String& destinationId, const VantorelProcessor* processor)
{
    const auto previewed = previewedSourceFor (destinationId, processor);
    return previewed.isNotEmpty() ? previewed : activeSourceId (processor);
}

juce::String shownSourceFor (const VantorelProcessor* processor, const juce::String& destinationId,
                             const juce::String& current)
{
    if (const auto previewed = previewedSourceFor (destinationId, processor); previewed.isNotEmpty())
        return previewed;

    const auto inPlay = activeSourceId (processor);
    if (inPlay.isEmpty() || inPlay == current || processor == nullptr)
        return current;

    // The magnitude is compared, so a route of -0.3 counts like one of 0.3, and an amount within
    // the threshold counts as no route.
    return std::abs (processor->getRouteAmount (inPlay, destinationId)) > routeThreshold ? inPlay : current;
}

juce::Colour sourceColour (const juce::String& sourceId, bool muted)
{
    // The same hue rule as the index form.
    const int i = modSourceIndex (sourceId);
    const auto colour = i >= 0 && i < numModSources ? sourceColourAt (i) : palette.modAccent;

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
        // Maps the source's 0..1 onto -1..1, so 0.25 becomes -0.5 and 0.5 becomes 0.
        low = 2.0f * low - 1.0f;
        high = 2.0f * high - 1.0f;
    }

    const float a = low * depth;
    const float b = high * depth;
    // Zero takes part so that the span includes the unmodulated value: a one-way source over
    // 0.5..1 at depth 0.4 gives {0, 0.4}, not {0.2, 0.4}. A negative depth swaps a and b, which
    // min and max put back in order.
    return { std::min ({ 0.0f, a, b }), std::max ({ 0.0f, a, b }) };
}
} // namespace vantorel
