#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantorel
{
// An opaque child that paints a piece of its parent, in the parent's coordinates, through the
// parent's own painting code. A repaint inside it then paints only it: the framework leaves the
// parent and everything under the parent unpainted there. The mouse passes through to the parent.
// The painter must cover the layer's whole bounds with opaque pixels. Message thread only.
class ParentPaintLayer : public juce::Component
{
public:
    explicit ParentPaintLayer (std::function<void (juce::Graphics&)> paintInParent);

    void paint (juce::Graphics& g) override;

private:
    std::function<void (juce::Graphics&)> painter;

    JUCE_DECLARE_NON_COPYABLE (ParentPaintLayer)
};
} // namespace vantorel
