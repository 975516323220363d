/*
 * Builds a rail with one page, the route table labelled MATRIX, and hands it back through a
 * checked cast of page zero.
 */
#include "ui/routing/ModRoutesBridge.h"

#include "ui/routing/ModRoutingPage.h"

namespace vantorel
{
ModRoutesBridge::ModRoutesBridge (VantorelProcessor& processor)
{
    std::vector<std::unique_ptr<RoutingPage>> onePage;
    onePage.push_back (std::make_unique<ModRoutingPage> (processor));
    setPages (std::move (onePage), { "MATRIX" });
}

ModRoutingPage* ModRoutesBridge::routesPage() const
{
    return getNumPages() > 0 ? dynamic_cast<ModRoutingPage*> (getPage (0)) : nullptr;
}
} // namespace vantorel
