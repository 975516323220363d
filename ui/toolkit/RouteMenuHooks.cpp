/*
 * Connects controls to the route menus through two replaceable global functions. Each opener
 * checks the processor and the id before calling its hook, and the hooks start out forwarding to
 * the routing pages' menu functions, so whoever replaces one changes the menu for every caller of
 * that opener.
 */
#include "ui/toolkit/RouteMenuHooks.h"

#include "ui/routing/RouteMenus.h"

namespace vantorel
{
std::function<void (juce::Component&, VantorelProcessor*, const juce::String&)> parameterRouteMenuHook =
    [] (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId) {
        showParameterRouteMenu (control, processor, destinationId);
    };

std::function<void (juce::Component&, VantorelProcessor*, const juce::String&)> sourceRouteMenuHook =
    [] (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId) {
        showModSourceRouteMenu (control, processor, sourceId, {});
    };

void openParameterRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId)
{
    // A hook set to empty turns the call into nothing.
    if (processor != nullptr && destinationId.isNotEmpty() && parameterRouteMenuHook)
        parameterRouteMenuHook (control, processor, destinationId);
}

void openSourceRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId)
{
    if (processor != nullptr && sourceId.isNotEmpty() && sourceRouteMenuHook)
        sourceRouteMenuHook (control, processor, sourceId);
}
} // namespace vantorel
