#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <map>
#include <utility>

// Small animations (hover states, knob positions) without a timer of their own: per component
// and key a value glides towards its target, and one shared timer advances every such value at
// the frame rate, repainting its component until all have arrived. Message thread only.

namespace vantorel::ease
{
// The shared animator. Each look and feel holds it through a juce::SharedResourcePointer, so it
// lives while any look and feel does.
class Levels : public juce::Timer
{
public:
    Levels();
    ~Levels() override;

    float level (juce::Component& component, double target, float timeConstant, int key, float start);

    // One animation step by the time elapsed since the last one (at most 0.1 s), on the
    // high-resolution millisecond clock.
    void timerCallback() override;
    void advanceTo (double nowMs);
    double lastStepMs() const noexcept { return lastTickMs; }

private:
    struct Level
    {
        juce::WeakReference<juce::Component> component;
        float current = 0.0f;
        float target = 0.0f;
        float timeConstant = 0.14f;
    };

    void startAtFrameRate();

    std::map<std::pair<const juce::Component*, int>, Level> levels;
    double lastTickMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE (Levels)
};

// The live animator, or null while no look and feel exists.
extern Levels* activeLevels;

// The eased value of (component, key) moving towards target; timeConstant is in seconds (0 jumps
// at once). A level met for the first time starts at `start`, or at the target when start is
// not a number. With no animator alive the target is returned and nothing is remembered.
float level (juce::Component& component, double target, float timeConstant, int key,
             float start = std::numeric_limits<float>::quiet_NaN());
} // namespace vantorel::ease
