#include "ui/toolkit/ControlTickers.h"

#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/PointerState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace vantorel
{
namespace
{
constexpr int maxRefreshRate = 20;

template <typename List>
void removeFrom (List& controls, bool walking, ParameterControl* control)
{
    // During a walk the entry is cleared, and the walk drops it afterwards.
    for (auto& entry : controls)
        if (entry == control)
            entry = nullptr;
    if (!walking)
        controls.erase (std::remove (controls.begin(), controls.end(), nullptr), controls.end());
}

template <typename List, typename Step>
void walk (List& controls, bool& walking, Step step)
{
    walking = true;
    for (size_t i = 0; i < controls.size(); ++i)
        if (auto* control = controls[i])
            step (*control);
    walking = false;
    controls.erase (std::remove (controls.begin(), controls.end(), nullptr), controls.end());
}
} // namespace

ControlTicker& ControlTicker::get()
{
    static ControlTicker ticker;
    return ticker;
}

void ControlTicker::add (ParameterControl* control)
{
    controls.push_back (control);
    if (!isTimerRunning())
    {
        const int fps = std::min (FrameTimer::framesPerSecond(), maxRefreshRate);
        if (fps >= 1)
            startTimer (1000 / fps);
    }
}

void ControlTicker::remove (ParameterControl* control)
{
    removeFrom (controls, walking, control);
    // Stopped at once rather than at the next tick: the framework may shut down before it, and a
    // timer left marked as running would never be restarted by the next control.
    if (controls.empty())
        stopTimer();
}

bool ControlTicker::holds (const ParameterControl* control) const
{
    return std::find (controls.begin(), controls.end(), control) != controls.end();
}

void ControlTicker::timerCallback()
{
    const auto mouse = pointer::screenPosition().roundToInt();
    const ShownOnScreenPass pass;
    walk (controls, walking, [mouse] (ParameterControl& control) { control.refreshFrame (mouse); });
    if (controls.empty())
        stopTimer();
}

GhostTicker& GhostTicker::get()
{
    static GhostTicker ticker;
    return ticker;
}

void GhostTicker::add (ParameterControl* control)
{
    controls.push_back (control);
    if (!isTimerRunning())
        startAtFrameRate();
}

void GhostTicker::remove (ParameterControl* control)
{
    removeFrom (controls, walking, control);
    if (controls.empty())
        stopTimer();
}

bool GhostTicker::holds (const ParameterControl* control) const
{
    return std::find (controls.begin(), controls.end(), control) != controls.end();
}

void GhostTicker::onFrame()
{
    const ShownOnScreenPass pass;
    walk (controls, walking, [] (ParameterControl& control) { control.advanceGhost(); });
    if (controls.empty())
        stopTimer();
}
} // namespace vantorel
