#pragma once

#include "ui/toolkit/DragPointer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The knob's rotary slider: the framework slider with the drag feel, snapping to an arbitrary set
// of allowed values, and modulation gestures on the right button (a vertical drag sets a route's
// depth, a click without movement opens the route menu).

namespace vantorel
{
class DragFeelSlider : public juce::Slider
{
public:
    DragFeelSlider();

    DragPointer dragPointer;
    juce::Point<float> pressPosition, lastPosition;
    double pressTime = 0.0;
};

class RoutableSlider : public DragFeelSlider
{
public:
    // Every gap between neighbouring stops takes the same share of the knob's travel; fewer than
    // two stops leave the range as it is.
    void setAllowedStops (std::vector<float> stops);
    const std::vector<float>& getAllowedStops() const noexcept { return allowedStops; }

    // The nearest allowed stop (the first of two equally near), or the value without stops.
    double snapValue (double attemptedValue, DragMode dragMode) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    // The full scale of a depth drag, in pixels.
    static constexpr float depthDragSpan = 160.0f;

    std::function<bool (const juce::MouseEvent&)> onRightPress;
    std::function<void (const juce::MouseEvent&)> onRightDrag;
    std::function<void()> onRouteMenu;
    std::function<void()> onRightRelease;
    std::function<void()> onTypedEntry;
    std::function<void()> onResetRequest;

    bool isRightGesture() const noexcept { return rightGesture; }
    bool isDepthDragActive() const noexcept { return depthDragActive; }

private:
    std::vector<float> allowedStops;
    bool rightGesture = false;
    bool depthDragActive = false;
    bool rightMoved = false;
};
} // namespace vantorel
