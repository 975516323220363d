/*
 * Builds the patch page and then the MIDI page on one processor, and hands both to the rail with
 * titles in the same order.
 */
#include "ui/routing/RoutingBridge.h"

#include "ui/routing/MidiRoutingPage.h"
#include "ui/routing/PatchRoutingPage.h"

namespace vantorel
{
RoutingBridge::RoutingBridge (VantorelProcessor& processor)
{
    std::vector<std::unique_ptr<RoutingPage>> hosted;
    hosted.push_back (std::make_unique<PatchRoutingPage> (processor));
    hosted.push_back (std::make_unique<MidiRoutingPage> (processor));
    setPages (std::move (hosted), { "PATCH", "MIDI" });
}
} // namespace vantorel
