#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class VantorelProcessor;

// What every control, display and page asks about the modulation routes that reach a parameter.
// The hovered source, the previewed route and the MOD SOURCES flag are read from the
// RoutingContext of the editor open on the processor. Message thread only.

namespace vantorel
{
struct ParameterRoute
{
    juce::String source;
    float amount = 0.0f;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool isActiveSource = false;
    bool isPreviewed = false; // the active source was chosen by the route table's previewed row
};

// The parameter a destination modulates: the destination id itself but for the few destinations
// whose parameter has another name; empty for "pitch" and for an index outside the table.
juce::String modDestinationParameterId (int destinationIndex);

// The destination whose parameter is parameterId; empty when it is none.
juce::String destinationIdFor (const juce::String& parameterId);

// The hovered source chip's id, else the armed source's; empty when neither (or no processor).
juce::String activeSourceId (const VantorelProcessor* processor);

// A route colour shaded by depth 0..1: shallow routes more saturated and darker.
juce::Colour modulationTint (juce::Colour colour, float depth);

// The routes on one destination in paint order: the others by falling |amount|, the source in
// play last. Callers rebuild it when the matrix revision or the display revision moves.
std::vector<ParameterRoute> routesForParameter (const VantorelProcessor* processor, const juce::String& destinationId);

// A previewed route, or, while the MOD SOURCES page of the processor's editor is shown, a route
// of the source in play.
bool anyRouteHighlighted (const std::vector<ParameterRoute>& routes, const VantorelProcessor* processor);
} // namespace vantorel
