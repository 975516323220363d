#pragma once

#include "ui/modulators/CurveModel.h"

class VantorelProcessor;

namespace vantorel
{
// The shared half of the LFO and tracker models: a plain list of up to 64 points in 0..1
// without a time axis, every point free to move, be deleted or carry a curve handle.
class PointCurveModel : public CurveModel
{
public:
    PointCurveModel (VantorelProcessor& owner, juce::AudioProcessorValueTreeState& state)
        : processor (owner), parameters (state)
    {
    }

    bool canMoveX (int) const override { return true; }
    bool canInsertAt (const CurvePoints&, float) const override { return true; }
    bool canDelete (int) const override { return true; }
    bool canMoveY (int) const override { return true; }
    float maxCurve (int) const override { return 3.0f; }
    bool hasCurveHandle (int) const override { return true; }
    void moveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows) override
    {
        moveCurveNode (list, node, target, snap, columns, rows);
    }
    juce::String formatX (float x) const override { return formatProportionX (x); }
    bool parseX (const juce::String& text, float& x) override { return parseProportionX (text, x); }
    float stepX (float x, int steps) const override { return stepProportionX (x, steps); }
    void reset() override { setPoints ({}); }
    bool canZoom() const override { return false; }
    bool isDefaultView() const override { return true; }
    void resetView() override {}
    bool followLength() override { return false; }
    bool animateView (double, bool) override { return false; }
    bool zoomAt (float, float) override { return false; }
    void scrollBy (float) override {}

protected:
    // The list as the store keeps it: x and y in 0..1, curves in -3..3.
    static CurvePoints clampedForStore (CurvePoints list);

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
};
} // namespace vantorel
