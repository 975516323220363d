#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class VantorelProcessor;

// The one path by which controls open route pop-ups. The hooks start out as the routing pages'
// menus; an owner (or a test) may put its own in their place.

namespace vantorel
{
extern std::function<void (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId)>
    parameterRouteMenuHook;
extern std::function<void (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId)>
    sourceRouteMenuHook;

// The route pop-up of one control; nothing without a processor or with an empty destination id.
void openParameterRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId);
// The route pop-up of one source (its destinations), with no extra items.
void openSourceRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId);
} // namespace vantorel
