/*
 * Paints part of a parent by calling the parent's painter.
 */
#include "ui/toolkit/ParentPaintLayer.h"

namespace vantorel
{
ParentPaintLayer::ParentPaintLayer (std::function<void (juce::Graphics&)> paintInParent)
    : painter (std::move (paintInParent))
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void ParentPaintLayer::paint (juce::Graphics& g)
{
    // A layer at (30, 10) gets its origin at (-30, -10).
    g.setOrigin (-getPosition());
    painter (g);
}
} // namespace vantorel
