#pragma once

#include "ui/routing/PageRail.h"

class VantorelProcessor;

// The drawer tab "MOD ROUTES": a page rail holding the route table alone ("MATRIX").

namespace vantorel
{
class ModRoutingPage;

class ModRoutesBridge : public PageRail
{
public:
    explicit ModRoutesBridge (VantorelProcessor& processor);

    // The route table; null only if the rail holds something else.
    ModRoutingPage* routesPage() const;
};
} // namespace vantorel
