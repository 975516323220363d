/*
 * Decides for one display whether the source the editor is showing has a route to the display's
 * destination, and keeps the answer until its inputs change. isModulated compares the present
 * state with the stored key and asks routed again only on a difference. frameDue keeps separate
 * state, the time of the last frame it granted.
 */
#include "ui/panel/ModulationPreviewCache.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/FrameTimer.h"

#include <cmath>

namespace vantorel
{
namespace
{
constexpr float routeThreshold = 1e-6f;

bool routed (const VantorelProcessor* processor, const juce::String& source, const juce::String& destination)
{
    if (processor == nullptr || source.isEmpty() || destination.isEmpty())
        return false;
    // The magnitude is tested, so a negative amount such as -0.2 counts as a route while 0 does
    // not.
    return std::abs (processor->getRouteAmount (source, destination)) > routeThreshold;
}
} // namespace

bool ModulationPreviewCache::isModulated (const VantorelProcessor* processor, const juce::String& destinationId)
{
    const auto revision = processor != nullptr ? processor->getMatrixRevision() : std::uint64_t { 0 };
    const auto armed = processor != nullptr ? processor->armedModSource.load() : -1;
    const auto* context = RoutingContext::find (processor);
    const auto page = context != nullptr && context->sourcesPageShown();
    static const juce::String none;
    const auto& held = context != nullptr ? context->hoveredSourceId() : none;
    const auto& previewSource = context != nullptr ? context->previewedRouteSource() : none;
    const auto& previewDestination = context != nullptr ? context->previewedRouteDestination() : none;

    if (valid && revision == matrixRevision && armed == armedSource && page == sourcesPage && heldSource == held
        && previewedSource == previewSource && previewedDestination == previewDestination
        && destination == destinationId)
        return result;

    valid = true;
    matrixRevision = revision;
    armedSource = armed;
    sourcesPage = page;
    heldSource = held;
    previewedSource = previewSource;
    previewedDestination = previewDestination;
    destination = destinationId;

    // A previewed route to this destination takes precedence over the active source and counts
    // even when the sources page is hidden.
    if (previewedSource.isNotEmpty() && previewedDestination == destination)
        result = routed (processor, previewedSource, destination);
    else if (page)
        result = routed (processor, activeSourceId (processor), destination);
    else
        result = false;
    return result;
}

bool ModulationPreviewCache::frameDue (std::uint32_t nowMs)
{
    const auto interval = (std::uint32_t) (1000 / FrameTimer::framesPerSecond());
    // Unsigned subtraction stays correct when the millisecond counter wraps; at 60 frames per
    // second the interval is 16 ms.
    if (nowMs - lastFrame < interval)
        return false;
    lastFrame = nowMs;
    return true;
}
} // namespace vantorel
