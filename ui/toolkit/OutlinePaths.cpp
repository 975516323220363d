#include "ui/toolkit/OutlinePaths.h"

#include "ui/toolkit/PaintCache.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace vantorel
{
namespace
{
// Far more than the editor's distinct outlines; when it fills it starts again.
constexpr size_t outlineCapacity = 1024;

class OutlineStore : private juce::DeletedAtShutdown
{
public:
    ~OutlineStore() override { clearSingletonInstance(); }

    juce::CriticalSection lock;
    std::unordered_map<std::uint64_t, juce::Path> outlines;

    JUCE_DECLARE_SINGLETON (OutlineStore, false)
};

JUCE_IMPLEMENT_SINGLETON (OutlineStore)
} // namespace

void drawRoundedOutline (juce::Graphics& g, juce::Rectangle<float> rect, float corner, float thickness)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    auto* store = OutlineStore::getInstance();
    const juce::ScopedTryLock locked (store->lock);
    if (!locked.isLocked())
    {
        g.drawRoundedRectangle (rect, corner, thickness);
        return;
    }

    // Made as strokePath makes it, where it lies: moving a kept stroke would round its points
    // differently, and the flattening of its corners with them.
    PaintKey key;
    key.add (rect.getX())
        .add (rect.getY())
        .add (rect.getWidth())
        .add (rect.getHeight())
        .add (corner)
        .add (thickness)
        .add (scale);
    auto found = store->outlines.find (key.value());
    if (found == store->outlines.end())
    {
        if (store->outlines.size() >= outlineCapacity)
            store->outlines.clear();
        juce::Path shape, stroke;
        shape.addRoundedRectangle (rect, corner);
        juce::PathStrokeType (thickness).createStrokedPath (stroke, shape, {}, scale);
        found = store->outlines.emplace (key.value(), std::move (stroke)).first;
    }
    g.fillPath (found->second);
}
} // namespace vantorel
