#include "ui/routing/RoutingBridge.h"

#include "ui/routing/PatchRoutingPage.h"

namespace vantorel
{
RoutingBridge::RoutingBridge (VantorelProcessor& processor)
{
    std::vector<std::unique_ptr<RoutingPage>> hosted;
    hosted.push_back (std::make_unique<PatchRoutingPage> (processor));
    setPages (std::move (hosted), { "PATCH" });
}
} // namespace vantorel
