/*
 * Builds the three mixer pages on one processor and moves their ownership into the page rail.
 */
#include "ui/routing/MixBridge.h"

#include "ui/routing/MixMasterPage.h"
#include "ui/routing/MixSendsPage.h"
#include "ui/routing/MixSourcesPage.h"

namespace vantorel
{
MixBridge::MixBridge (VantorelProcessor& processor)
{
    std::vector<std::unique_ptr<RoutingPage>> mixer;
    mixer.push_back (std::make_unique<MixSourcesPage> (processor));
    mixer.push_back (std::make_unique<MixSendsPage> (processor));
    mixer.push_back (std::make_unique<MixMasterPage> (processor));
    // Titles are listed in the order the pages were added.
    setPages (std::move (mixer), { "SOURCE", "SENDS", "MASTER" });
}
} // namespace vantorel
