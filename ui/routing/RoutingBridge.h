#pragma once

#include "ui/routing/PageRail.h"

class VantorelProcessor;

// The drawer tab "ROUTING": a page rail holding the patch signal-graph page ("PATCH") and the MIDI
// mapping page ("MIDI").

namespace vantorel
{
class RoutingBridge : public PageRail
{
public:
    explicit RoutingBridge (VantorelProcessor& processor);
};
} // namespace vantorel
