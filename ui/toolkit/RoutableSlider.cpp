/*
 * Turns mouse input on a rotary slider into value drags, modulation gestures and shortcut
 * callbacks, and maps the slider's travel onto a list of stops. mouseDown decides which kind of
 * gesture has begun and stores it in rightGesture; mouseDrag and mouseUp then follow that choice.
 * Drags pass through dragPointer before the framework slider or onRightDrag sees them, and the
 * range snaps values with snapValue.
 */
#include "ui/toolkit/RoutableSlider.h"

#include <cmath>

namespace vantorel
{
DragFeelSlider::DragFeelSlider()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setVelocityBasedMode (false);
    // The false here keeps modifier keys from swapping a drag into velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
}

void RoutableSlider::setAllowedStops (std::vector<float> stops)
{
    allowedStops = std::move (stops);
    if (allowedStops.size() < 2)
        return;

    // The stops must ascend for the two mappings to be inverses. With 0, 1 and 4, proportion 0.75
    // gives t = 1.5 and value 2.5, and 2.5 maps back to (1 + 0.5) / 2 = 0.75. The lambdas keep
    // their own copy of the stops.
    const auto s = allowedStops;
    const auto k = (int) s.size();
    const double low = getMinimum();
    const double high = getMaximum();

    juce::NormalisableRange<double> range (
        low, high,
        [s, k] (double start, double end, double proportion) {
            const double t = juce::jlimit (0.0, (double) (k - 1), (k - 1) * proportion);
            const int i = (int) std::floor (t);
            const double v = i < k - 1 ? s[(size_t) i] + (t - i) * (s[(size_t) i + 1] - s[(size_t) i]) : s[(size_t) k - 1];
            return juce::jlimit (start, end, v);
        },
        [s, k] (double, double, double value) {
            if (value <= s.front())
                return 0.0;
            if (value >= s.back())
                return 1.0;
            for (int i = 0; i < k - 1; ++i)
                if (value <= s[(size_t) i + 1])
                {
                    const double gap = s[(size_t) i + 1] - s[(size_t) i];
                    const double f = gap > 0.0 ? (value - s[(size_t) i]) / gap : 0.0;
                    return juce::jlimit (0.0, 1.0, (i + f) / (k - 1));
                }
            return 1.0;
        },
        [this] (double, double, double value) { return snapValue (value, notDragging); });

    setNormalisableRange (range);
}

void RoutableSlider::mouseDown (const juce::MouseEvent& e)
{
    // Shortcuts are tested before the button, so they win over a right-button gesture when their
    // callback is set.
    if (e.mods.isAltDown() && onTypedEntry)
    {
        onTypedEntry();
        return;
    }
    if (e.mods.isCtrlDown() && onResetRequest)
    {
        onResetRequest();
        return;
    }

    rightGesture = e.mods.isRightButtonDown();
    if (!rightGesture)
    {
        dragPointer.begin (e, false);
        pressPosition = lastPosition = e.position;
        pressTime = juce::Time::getMillisecondCounterHiRes();
        juce::Slider::mouseDown (e);
        return;
    }

    rightMoved = false;
    if (onRightPress && onRightPress (e))
    {
        depthDragActive = true;
        dragPointer.begin (e, false);
        pressPosition = lastPosition = e.position;
        pressTime = juce::Time::getMillisecondCounterHiRes();
    }
}

void RoutableSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (rightGesture)
    {
        // Once set, this stays set until release, so returning to the start is still no click. A
        // distance of 3.4 rounds to 3 and does not count.
        if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > 3)
            rightMoved = true;
        if (depthDragActive)
        {
            const auto felt = dragPointer.follow (e, depthDragSpan);
            lastPosition = felt.position;
            if (onRightDrag)
                onRightDrag (felt);
        }
        return;
    }

    if (isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled()))
    {
        const auto felt = dragPointer.follow (e, (float) getMouseDragSensitivity());
        lastPosition = felt.position;
        juce::Slider::mouseDrag (felt);
    }
}

void RoutableSlider::mouseUp (const juce::MouseEvent& e)
{
    if (!rightGesture)
    {
        juce::Slider::mouseUp (e);
        return;
    }

    // The state is cleared before the callbacks, which therefore see no gesture in progress; the
    // menu comes after onRightRelease.
    const bool moved = rightMoved;
    depthDragActive = false;
    rightMoved = false;
    rightGesture = false;
    if (onRightRelease)
        onRightRelease();
    if (!moved && onRouteMenu)
        onRouteMenu();
}

void RoutableSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (onResetRequest)
        onResetRequest();
    else
        juce::Slider::mouseDoubleClick (e);
}

double RoutableSlider::snapValue (double attemptedValue, DragMode)
{
    if (allowedStops.empty())
        return attemptedValue;

    double best = allowedStops.front();
    // The strict comparison keeps the earlier stop: 2.5 between 1 and 4 gives 1.
    for (const auto stop : allowedStops)
        if (std::abs (stop - attemptedValue) < std::abs (best - attemptedValue))
            best = stop;
    return best;
}
} // namespace vantorel
