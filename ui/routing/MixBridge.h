#pragma once

#include "ui/routing/PageRail.h"

class VantorelProcessor;

// The drawer tab "MIX": a page rail holding the sources, sends and master mixer pages.

namespace vantorel
{
class MixBridge : public PageRail
{
public:
    explicit MixBridge (VantorelProcessor& processor);
};
} // namespace vantorel
