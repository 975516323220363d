/*
 * Keeps two process-wide lists in order of registration: contexts by processor, and reveal hooks
 * by owner. A context adds itself when built and takes out itself and its hook when destroyed, so
 * a lookup can't return one that has gone. Its setters bump the display revision only on a real
 * change.
 */
#include "ui/routing/RoutingContext.h"

#include "processor/VantorelProcessor.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vantorel
{
namespace
{
struct ContextEntry
{
    const VantorelProcessor* processor;
    RoutingContext* context;
};

std::vector<ContextEntry>& contexts()
{
    // The list is built on the first call, so it is ready whenever the first context registers.
    static std::vector<ContextEntry> list;
    return list;
}

struct RevealEntry
{
    const void* owner;
    std::function<void (const juce::String&)> hook;
};

std::vector<RevealEntry>& revealHooks()
{
    static std::vector<RevealEntry> list;
    return list;
}
} // namespace

RoutingContext::RoutingContext (VantorelProcessor& p) : processor (p)
{
    contexts().push_back ({ &processor, this });
}

RoutingContext::~RoutingContext()
{
    // The hook is keyed by this object's address, so it has to leave with it or it could still be
    // called after the context has gone.
    clearRouteRevealHook (this);
    auto& list = contexts();
    list.erase (std::remove_if (list.begin(), list.end(), [this] (const ContextEntry& e) { return e.context == this; }),
                list.end());
}

RoutingContext* RoutingContext::find (const VantorelProcessor* p) noexcept
{
    if (p == nullptr)
        return nullptr;
    const auto& list = contexts();
    // The latest wins, should a second editor be opened on the same processor.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->processor == p)
            return it->context;
    return nullptr;
}

void RoutingContext::setHoveredSourceId (const juce::String& sourceId)
{
    // Setting the same id again would otherwise bump the revision and make controls rebuild for
    // nothing.
    if (hoveredSource == sourceId)
        return;
    hoveredSource = sourceId;
    processor.bumpDisplayRevision();
}

void RoutingContext::setPreviewedRoute (const juce::String& sourceId, const juce::String& destinationId)
{
    if (previewSource == sourceId && previewDestination == destinationId)
        return;
    previewSource = sourceId;
    previewDestination = destinationId;
    processor.bumpDisplayRevision();
}

void RoutingContext::setSourcesPageShown (bool shown)
{
    if (sourcesShown == shown)
        return;
    sourcesShown = shown;
    processor.bumpDisplayRevision();
}

void RoutingContext::setRevealHook (std::function<void (const juce::String&)> hook)
{
    setRouteRevealHook (this, std::move (hook));
}

//==============================================================================
void setRouteRevealHook (const void* owner, std::function<void (const juce::String&)> hook)
{
    // Clearing first keeps one hook per owner and moves a renewed one to the back, where it counts
    // as the latest. Passing an empty hook therefore just removes the old one.
    clearRouteRevealHook (owner);
    if (owner != nullptr && hook)
        revealHooks().push_back ({ owner, std::move (hook) });
}

void clearRouteRevealHook (const void* owner)
{
    auto& list = revealHooks();
    list.erase (std::remove_if (list.begin(), list.end(), [owner] (const RevealEntry& e) { return e.owner == owner; }),
                list.end());
}

std::function<void (const juce::String&)> routeRevealHook (const void* preferredOwner)
{
    const auto& list = revealHooks();
    if (preferredOwner != nullptr)
        for (const auto& e : list)
            if (e.owner == preferredOwner)
                return e.hook;
    // The hook is returned as a copy, so it stays callable even if the list changes.
    return list.empty() ? std::function<void (const juce::String&)>() : list.back().hook;
}
} // namespace vantorel
