/*
 * Answers what controls need to know about modulation routes and shades source colours by depth.
 * routesForParameter reads amounts and shapes from the processor and marks the source in play, and
 * anyRouteHighlighted then judges such a list. The hovered and dragged source ids are shared
 * globals, and the openers at the end do nothing while their hook is empty.
 */
#include "ui/toolkit/RouteQueries.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/UiState.h"
#include "ui/toolkit/ModulationReadouts.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
juce::String hoveredSourceId;
juce::String draggedSourceId;

namespace
{
constexpr float routeThreshold = 0.000001f;
}

juce::String activeSourceId (const VantorelProcessor* processor)
{
    if (processor == nullptr)
        return {};
    return hoveredSourceId;
}

juce::String destinationIdFor (const juce::String& parameterId)
{
    const int index = findModIdIndex (parameterId, modDestinationIds());
    return index >= 0 ? juce::String (modDestinationIds()[index]) : juce::String();
}

std::vector<ParameterRoute> routesForParameter (const VantorelProcessor* processor, const juce::String& destinationId)
{
    std::vector<ParameterRoute> routes;
    if (processor == nullptr || destinationId.isEmpty())
        return routes;

    // The source in play and the preview state are read once here; only that source's route can be
    // marked as previewed.
    const auto inPlay = sourceShownFor (destinationId, processor);
    const bool previewing = previewedSourceId.isNotEmpty() && previewedDestinationId == destinationId;
    ParameterRoute last;
    bool hasLast = false;

    for (const auto* source : modSourceIds)
    {
        const float amount = processor->getRouteAmount (source, destinationId);
        if (std::abs (amount) <= routeThreshold)
            continue;

        const auto shape = processor->getRouteShape (source, destinationId);
        ParameterRoute route { source, amount, shape.min, shape.max, false, false };
        // Held back from the list so that the sort cannot move it. Amounts 0.2, -0.7 and 0.5 with
        // the last in play come out as -0.7, 0.2, 0.5.
        if (route.sourceId == inPlay)
        {
            route.active = true;
            route.previewed = previewing;
            last = route;
            hasLast = true;
        }
        else
        {
            routes.push_back (route);
        }
    }

    // Stable, so equal magnitudes keep the order of modSourceIds.
    std::stable_sort (routes.begin(), routes.end(), [] (const ParameterRoute& a, const ParameterRoute& b) {
        return std::abs (a.amount) > std::abs (b.amount);
    });
    if (hasLast)
        routes.push_back (last);
    return routes;
}

bool anyRouteHighlighted (const std::vector<ParameterRoute>& routes)
{
    // Loaded once, so all routes are judged by the same value; relaxed order is enough, as no
    // other data is read on the strength of it.
    const bool sourcesShown = sourceRoutesHighlighted.load (std::memory_order_relaxed);
    return std::any_of (routes.begin(), routes.end(),
                        [sourcesShown] (const ParameterRoute& r) { return r.previewed || (sourcesShown && r.active); });
}

juce::Colour modulationTint (juce::Colour colour, float depth)
{
    // Saturation falls as brightness rises: depth 0 gives 1.34 times the saturation, 0.44 of the
    // brightness and alpha 0.82, while depth 1 keeps both and gives alpha 0.98.
    const float d = juce::jlimit (0.0f, 1.0f, depth);
    float h, s, b;
    colour.getHSB (h, s, b);
    s = std::min (1.0f, s * (1.0f + 0.34f * (1.0f - d)));
    b = std::min (1.0f, b * (0.44f + 0.56f * d));
    return juce::Colour::fromHSV (h, s, b, 0.82f + 0.16f * d);
}

std::function<void (juce::Component&, VantorelProcessor*, const juce::String&)> parameterRouteMenuHook;
std::function<void (juce::Component&, VantorelProcessor*, const juce::String&)> sourceRouteMenuHook;

void openParameterRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId)
{
    if (processor != nullptr && destinationId.isNotEmpty() && parameterRouteMenuHook)
        parameterRouteMenuHook (control, processor, destinationId);
}

void openSourceRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId)
{
    if (processor != nullptr && sourceId.isNotEmpty() && sourceRouteMenuHook)
        sourceRouteMenuHook (control, processor, sourceId);
}
} // namespace vantorel
