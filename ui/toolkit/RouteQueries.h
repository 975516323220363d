#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class VantorelProcessor;

// What the controls read of the routing pages: the source in play, the routes that reach one
// parameter and whether one of them is highlighted. The drawer writes the two source strings.

namespace vantorel
{
// The source whose chip or handle the pointer is over, and the one being dragged; empty for none.
extern juce::String hoveredSourceId;
extern juce::String draggedSourceId;

struct ParameterRoute
{
    juce::String sourceId;
    float amount = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool active = false;    // the source in play (or the previewed source of this destination)
    bool previewed = false; // the route previewed on the routing page
};

// Empty without a processor; else the hovered source when there is one; else empty.
juce::String activeSourceId (const VantorelProcessor* processor);

// The destination id equal to the parameter id, or empty when the parameter is no destination.
juce::String destinationIdFor (const juce::String& parameterId);

// Routes of the sources whose amount on the destination exceeds 1e-6 in magnitude: the others by
// descending magnitude, the source in play last.
std::vector<ParameterRoute> routesForParameter (const VantorelProcessor* processor, const juce::String& destinationId);

// A previewed route, or, while the drawer's source page is shown, a route of the source in play.
bool anyRouteHighlighted (const std::vector<ParameterRoute>& routes);

// A source colour shaded by a route depth (clamped to 0..1): deeper is brighter and more opaque.
juce::Colour modulationTint (juce::Colour colour, float depth);

// The route pop-ups live with the routing pages; the editor (or the routing layer) installs them
// here so that controls can open them without depending on those pages. Empty = no menu.
extern std::function<void (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId)>
    parameterRouteMenuHook;
extern std::function<void (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId)>
    sourceRouteMenuHook;

// The route pop-up of one control; nothing without a processor or with an empty destination id.
void openParameterRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& destinationId);
// The route pop-up of one source (its destinations), with no extra items.
void openSourceRouteMenu (juce::Component& control, VantorelProcessor* processor, const juce::String& sourceId);
} // namespace vantorel
