/*
 * Decides whether a dragged modulation source may land on a display, then turns the drop into a
 * route and arms the source.
 */
#include "ui/panel/SourceDrops.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"

namespace vantorel
{
bool takesSourceDrag (const VantorelProcessor* processor, const juce::String& destinationId,
                      const juce::DragAndDropTarget::SourceDetails& details)
{
    return processor != nullptr && destinationId.isNotEmpty() && details.description.toString().isNotEmpty();
}

void routeDroppedSource (VantorelProcessor* processor, const juce::String& sourceId, const juce::String& destinationId)
{
    if (processor == nullptr || sourceId.isEmpty() || destinationId.isEmpty())
        return;
    processor->setRouteAmount (sourceId, destinationId, 0.5f);
    // A negative index means the id has no place in the source list; the route set above stays and
    // arming is skipped.
    if (const auto index = modSourceIndex (sourceId); index >= 0)
        processor->armedModSource.exchange (index);
}
} // namespace vantorel
