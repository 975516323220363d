#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Stops the timers of a component's subtree while the component is hidden and starts them again
// when it shows, with one tick at once so nothing stale is painted, so a page out of view costs
// no timer ticks. Only components that are timers through a public base are found. Message
// thread only.

namespace vantorel
{
class TimersPausedWhileHidden : private juce::ComponentListener
{
public:
    // Pauses at once when root is hidden already. root must outlive this.
    explicit TimersPausedWhileHidden (juce::Component& root);
    ~TimersPausedWhileHidden() override;

    // The timers paused now (for checks).
    size_t pausedCount() const noexcept { return paused.size(); }

private:
    struct Paused
    {
        juce::Component::SafePointer<juce::Component> owner;
        juce::Timer* timer;
        int intervalMs;
    };

    void componentVisibilityChanged (juce::Component& component) override;
    void pause();
    void resume();

    juce::Component& root;
    std::vector<Paused> paused;

    JUCE_DECLARE_NON_COPYABLE (TimersPausedWhileHidden)
};
} // namespace vantorel
