#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantorelProcessor;

// What every oscillator display does with a modulation source dropped from the source strip.
// Message thread only.

namespace vantorel
{
// A display with a destination takes any drag whose description (the source id) is not empty.
bool takesSourceDrag (const VantorelProcessor* processor, const juce::String& destinationId,
                      const juce::DragAndDropTarget::SourceDetails& details);

// Routes the source to the destination at depth 0.5 (new or overwritten) and arms it when it is
// one of the sources; nothing without a processor, source or destination.
void routeDroppedSource (VantorelProcessor* processor, const juce::String& sourceId, const juce::String& destinationId);
} // namespace vantorel
