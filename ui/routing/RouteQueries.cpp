/*
 * Answers which modulation routes reach a parameter and how to show them. Parameter ids are first
 * turned into destination ids through a map built from the destination table and its renames.
 * routesForParameter() then asks the processor for each source's amount on that destination, marks
 * the source in play and sorts for painting. anyRouteHighlighted() reads those marks, so it needs
 * a list made by routesForParameter(). Nothing is cached here except the id map.
 */
#include "ui/routing/RouteQueries.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/RoutingContext.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <cmath>

namespace vantorel
{
namespace
{
// An amount of this size or less, of either sign, counts as no route.
constexpr float routeThreshold = 0.000001f;

struct RenamedDestination
{
    const char* destination;
    const char* parameter;
};

// The destinations whose parameter id differs from their own ("pitch" has none).
constexpr RenamedDestination renamedDestinations[] = {
    { "pitch", "" },
    { "filter1-cutoff", "cutoff" },
    { "filter1-res", "res" },
    { "filter1-env", "filter-env" },
    { "filter1-attack", "filter-attack" },
    { "filter1-decay", "filter-decay" },
    { "filter1-sustain", "filter-sustain" },
    { "filter1-release", "filter-release" },
    { "bend-range", "pitch-bend-range" },
    { "filter1-drive", "filter-drive" },
    { "filter1-character", "filter-character" },
    { "osc1-morph", "osc1-morph-amount" },
    { "osc2-morph", "osc2-morph-amount" },
    { "osc3-morph", "osc3-morph-amount" },
    { "filter1-amount", "filter-amount" },
};
} // namespace

// An id missing from the rename table is returned as it stands, while "filter1-res" gives "res".
juce::String modDestinationParameterId (int destinationIndex)
{
    if (destinationIndex < 0 || destinationIndex >= numModDestinations)
        return {};

    const char* id = modDestinationIds()[destinationIndex];
    for (const auto& r : renamedDestinations)
        if (std::strcmp (r.destination, id) == 0)
            return r.parameter;
    return id;
}

juce::String destinationIdFor (const juce::String& parameterId)
{
    if (parameterId.isEmpty())
        return {};

    // Every control asks once when it is built: a map made on first use keeps that cheap.
    static const auto byParameter = [] {
        // Destinations with an empty parameter id are skipped, so "pitch" can't be found from a
        // parameter.
        std::unordered_map<std::string, int> map;
        for (int i = 0; i < numModDestinations; ++i)
            if (const auto id = modDestinationParameterId (i); id.isNotEmpty())
                map.emplace (id.toStdString(), i); // the first destination of a parameter wins
        return map;
    }();

    const auto found = byParameter.find (parameterId.toStdString());
    return found != byParameter.end() ? juce::String (modDestinationIds()[found->second]) : juce::String();
}

juce::String activeSourceId (const VantorelProcessor* processor)
{
    if (processor == nullptr)
        return {};

    if (const auto* context = RoutingContext::find (processor))
        if (context->hoveredSourceId().isNotEmpty())
            return context->hoveredSourceId();

    // The atomic is read once, so the range test and the lookup use the same index even if it
    // changes in between.
    const int armed = processor->armedModSource.load();
    return armed >= 0 && armed < numModSources ? juce::String (modSourceIds[armed]) : juce::String();
}

// Depth 0 gives 1.34 times the saturation, 0.44 times the brightness and alpha 0.82. Depth 1 keeps
// saturation and brightness and gives alpha 0.98. Saturation and brightness are capped at 1.
juce::Colour modulationTint (juce::Colour colour, float depth)
{
    const float d = juce::jlimit (0.0f, 1.0f, depth);
    const auto saturated = colour.withSaturation (std::min (1.0f, colour.getSaturation() * (1.0f + 0.34f * (1.0f - d))));
    const auto lit = saturated.withBrightness (std::min (1.0f, saturated.getBrightness() * (0.44f + 0.56f * d)));
    return lit.withAlpha (0.82f + 0.16f * d);
}

std::vector<ParameterRoute> routesForParameter (const VantorelProcessor* processor, const juce::String& destinationId)
{
    std::vector<ParameterRoute> routes;
    if (processor == nullptr || destinationId.isEmpty())
        return routes;

    const auto* context = RoutingContext::find (processor);
    // A preview counts only on the destination it names; on others the hovered or armed source is
    // still the one in play.
    const bool previewing = context != nullptr && context->previewedRouteSource().isNotEmpty()
                            && context->previewedRouteDestination() == destinationId;
    const auto chosen = previewing ? context->previewedRouteSource() : activeSourceId (processor);

    for (const auto* source : modSourceIds)
    {
        const float amount = processor->getRouteAmount (source, destinationId);
        if (std::abs (amount) <= routeThreshold)
            continue;

        const auto shape = processor->getRouteShape (source, destinationId);
        const bool active = chosen == source;
        routes.push_back ({ source, amount, shape.min, shape.max, active, previewing && active });
    }

    std::stable_sort (routes.begin(), routes.end(), [] (const ParameterRoute& a, const ParameterRoute& b) {
        // With the source in play at 0.9 and others at 0.2 and -0.5, the order is -0.5, 0.2, 0.9.
        // Equal amounts keep the order of the source table.
        if (a.isActiveSource != b.isActiveSource)
            return ! a.isActiveSource;
        return std::abs (a.amount) > std::abs (b.amount);
    });
    return routes;
}

bool anyRouteHighlighted (const std::vector<ParameterRoute>& routes, const VantorelProcessor* processor)
{
    if (std::any_of (routes.begin(), routes.end(), [] (const ParameterRoute& r) { return r.isPreviewed; }))
        return true;

    const auto* context = RoutingContext::find (processor);
    // With the sources page hidden, an active source alone doesn't count as a highlight.
    return context != nullptr && context->sourcesPageShown()
           && std::any_of (routes.begin(), routes.end(), [] (const ParameterRoute& r) { return r.isActiveSource; });
}
} // namespace vantorel
