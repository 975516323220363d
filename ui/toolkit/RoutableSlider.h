#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// The knob's rotary slider. This form carries the rotary set-up and snapping to an arbitrary set
// of allowed values; the drag feel and the right-button modulation gestures come with the knob's
// mouse handling.

namespace vantorel
{
class DragFeelSlider : public juce::Slider
{
public:
    DragFeelSlider();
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

    std::function<void()> onResetRequest;
    std::function<void()> onTypedEntry;

private:
    std::vector<float> allowedStops;
};
} // namespace vantorel
