#include "ui/toolkit/ControlTooltips.h"

namespace vantorel
{
namespace
{
constexpr int tipDelayMs = 600;
// The framework window's own polling period.
constexpr int pollMs = 123;
// Polling stops this long after the last mouse event: a tip due by then has shown.
constexpr juce::uint32 restMs = (juce::uint32)tipDelayMs + 4 * pollMs;
} // namespace

juce::String tooltipFor (juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::TooltipClient*> (c))
        {
            auto tip = client->getTooltip();
            if (tip.isNotEmpty())
                return tip;
        }
    return {};
}

ControlTooltipWindow::ControlTooltipWindow (juce::Component* parent) : juce::TooltipWindow (parent, tipDelayMs)
{
    setComponentID ("tooltips");
}

ControlTooltipWindow::~ControlTooltipWindow()
{
    if (auto* root = watched.getComponent())
    {
        root->removeMouseListener (this);
        root->removeMouseListener (&waker);
    }
}

// The framework's window is its own timer through a private base.
juce::Timer& ControlTooltipWindow::polling()
{
    return *(juce::Timer*)static_cast<juce::TooltipWindow*> (this);
}

const juce::Timer& ControlTooltipWindow::polling() const
{
    return *(const juce::Timer*)static_cast<const juce::TooltipWindow*> (this);
}

void ControlTooltipWindow::watch (juce::Component& root)
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    // The window's own handlers (a click or the wheel dismisses a tip) hear root's events now.
    root.addMouseListener (this, true);
    root.addMouseListener (&waker, true);
    watched = &root;
    polling().stopTimer();
}

bool ControlTooltipWindow::isPolling() const
{
    return polling().isTimerRunning();
}

void ControlTooltipWindow::Waker::wake()
{
    lastEventMs = juce::Time::getMillisecondCounter();
    if (!window.polling().isTimerRunning())
    {
        window.polling().startTimer (pollMs);
        if (window.onPointerActive)
            window.onPointerActive();
    }
    if (!isTimerRunning())
        startTimer ((int)restMs);
}

void ControlTooltipWindow::Waker::timerCallback()
{
    if (juce::Time::getMillisecondCounter() - lastEventMs < restMs)
        return;
    window.polling().stopTimer();
    stopTimer();
}

juce::String ControlTooltipWindow::getTipFor (juce::Component& component)
{
    // The framework's poll asks for the pointer right after this.
    if (afterPointerQuery)
        juce::MessageManager::callAsync (afterPointerQuery);
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || component.isCurrentlyBlockedByAnotherModalComponent())
        return {};
    return tooltipFor (component);
}
} // namespace vantorel
