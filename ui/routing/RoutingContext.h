#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class VantorelProcessor;

// What one editor knows about the pointer that the route queries of its controls read: the
// hovered source chip, the route previewed in the route table, whether the MOD SOURCES page is
// shown. The editor owns one per instance, so one instance's hover never lights another's
// controls; controls and pages find it through their processor. Every change bumps the
// processor's display counter (never the matrix revision, so the audio thread never recompiles
// for a hover). Message thread only.

namespace vantorel
{
class RoutingContext
{
public:
    explicit RoutingContext (VantorelProcessor& processor);
    ~RoutingContext();

    // The context of the editor open on this processor; null when none (or a null processor).
    static RoutingContext* find (const VantorelProcessor* processor) noexcept;

    const juce::String& hoveredSourceId() const noexcept { return hoveredSource; }
    void setHoveredSourceId (const juce::String& sourceId);

    const juce::String& previewedRouteSource() const noexcept { return previewSource; }
    const juce::String& previewedRouteDestination() const noexcept { return previewDestination; }
    void setPreviewedRoute (const juce::String& sourceId, const juce::String& destinationId);

    bool sourcesPageShown() const noexcept { return sourcesShown; }
    void setSourcesPageShown (bool shown);

    // The editor's "Go to source" target, registered as this context's reveal hook.
    void setRevealHook (std::function<void (const juce::String&)> hook);

private:
    VantorelProcessor& processor;
    juce::String hoveredSource, previewSource, previewDestination;
    bool sourcesShown = false;

    JUCE_DECLARE_NON_COPYABLE (RoutingContext)
};

//==============================================================================
// The process-wide "Go to source" hook. Each editor sets it with itself as the owner and clears
// it when it goes; with several editors open the hook of the latest one still open holds, so a
// closed editor is never called.
void setRouteRevealHook (const void* owner, std::function<void (const juce::String& sourceId)> hook);
void clearRouteRevealHook (const void* owner);

// The hook in force: the owner's own when it registered one, else the latest; empty when none.
std::function<void (const juce::String& sourceId)> routeRevealHook (const void* preferredOwner = nullptr);
} // namespace vantorel
