#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The hover bubble of the bubble-stepper fields: while the pointer is over such a field it grows
// out of it sideways (up to 28 px each side) to show the whole value text, outlined together with
// the field's arrow row, with a track and a marker of the selected choice. One per editor,
// canvas-sized and click-transparent, shared by every stepper field. Message thread only.

namespace vantorel
{
class ParameterControl;

class StepperBubble : public juce::Component, private juce::Timer
{
public:
    StepperBubble();
    ~StepperBubble() override;

    // The bubble of the editor built last; null before an editor built one and after it is gone.
    static StepperBubble* instance;

    // The rectangles are in the target's coordinates. Ignored for a null target, and for another
    // control while the selection panel is open (the bubble stays with the pop-up's control).
    void show (ParameterControl* newTarget, juce::Rectangle<int> valueRow, juce::Rectangle<int> lowerRow,
               juce::String valueText, juce::Rectangle<float> trackLine, juce::Rectangle<float> markerLine,
               float widening);
    void hide();
    void release (const juce::Component* component);
    // The widened bubble in component's coordinates while it shows for component, else empty.
    juce::Rectangle<int> bubbleArea (const juce::Component* component) const;

    // A control that goes away while it is the target: the bubble drops it at once (no target,
    // level 0, timer stopped), so it never calls into the deleted control.
    void forget (const ParameterControl* control);

    ParameterControl* currentTarget() const noexcept { return target.getComponent(); }
    float currentLevel() const noexcept { return level; }
    float wantedLevel() const noexcept { return targetLevel; }
    float currentSpread() const noexcept { return spread; }
    juce::Rectangle<float> bubbleRectangle() const;
    juce::Rectangle<int> lastPaintedArea() const noexcept { return paintedArea; }
    bool isAnimating() const { return isTimerRunning(); }

    void paint (juce::Graphics& g) override;

    // One animation step at the given time on the high-resolution millisecond clock.
    void advanceTo (double nowMs);

private:
    void timerCallback() override;
    void startAnimating();
    void repaintBubble();

    juce::Component::SafePointer<ParameterControl> target;
    juce::Rectangle<int> valueArea;
    juce::Rectangle<int> lowerArea;
    juce::Rectangle<float> track;
    juce::Rectangle<float> marker;
    juce::String text;
    float spread = 0.0f;
    float level = 0.0f;
    float targetLevel = 0.0f;
    double lastTickMs = 0.0;
    juce::Rectangle<int> paintedArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepperBubble)
};
} // namespace vantorel
