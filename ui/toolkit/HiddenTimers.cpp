#include "ui/toolkit/HiddenTimers.h"

#include "ui/toolkit/FrameTimer.h"

namespace vantorel
{
namespace
{
template <typename Visit>
void forEachTimer (juce::Component& c, Visit visit)
{
    if (auto* timer = dynamic_cast<juce::Timer*> (&c))
        visit (c, *timer);
    for (auto* child : c.getChildren())
        forEachTimer (*child, visit);
}
} // namespace

TimersPausedWhileHidden::TimersPausedWhileHidden (juce::Component& r) : root (r)
{
    root.addComponentListener (this);
    if (!root.isVisible())
        pause();
}

TimersPausedWhileHidden::~TimersPausedWhileHidden()
{
    root.removeComponentListener (this);
}

void TimersPausedWhileHidden::componentVisibilityChanged (juce::Component& component)
{
    if (&component != &root)
        return;
    if (root.isVisible())
        resume();
    else
        pause();
}

void TimersPausedWhileHidden::pause()
{
    forEachTimer (root, [this] (juce::Component& owner, juce::Timer& timer) {
        if (!timerRuns (timer))
            return;
        paused.push_back ({&owner, &timer, timer.getTimerInterval()});
        stopAnyTimer (timer);
    });
}

void TimersPausedWhileHidden::resume()
{
    auto list = std::move (paused);
    paused.clear();
    for (auto& entry : list)
    {
        if (entry.owner == nullptr)
            continue; // deleted while paused
        // A frame timer takes up the frame rate as it is now; it may have changed meanwhile.
        if (auto* frames = dynamic_cast<FrameTimer*> (entry.timer))
            frames->startAtFrameRate();
        else
            entry.timer->startTimer (entry.intervalMs);
    }
    // One tick now, so the page catches up with what changed while it was hidden before it paints.
    for (auto& entry : list)
        if (entry.owner != nullptr && timerRuns (*entry.timer))
            entry.timer->timerCallback();
}
} // namespace vantorel
