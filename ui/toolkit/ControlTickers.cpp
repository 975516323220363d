#include "ui/toolkit/ControlTickers.h"

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/PointerState.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Moves of every watched parameter, so a tick scans the controls' marks only after one.
std::atomic<std::uint32_t> parameterMoves { 0 };

void dropNulls (std::vector<ParameterControl*>& list)
{
    list.erase (std::remove (list.begin(), list.end(), nullptr), list.end());
}

void removeFrom (std::vector<ParameterControl*>& list, bool walking, ParameterControl* control)
{
    // During a walk the entry is cleared, and the walk drops it afterwards.
    for (auto& entry : list)
        if (entry == control)
            entry = nullptr;
    if (!walking)
        dropNulls (list);
}

// Walks the awake list; step returns whether the control stays awake. Controls woken during the
// walk are stepped in the same walk.
template <typename Step>
void walkAwake (std::vector<ParameterControl*>& awake, bool& walking, bool ParameterControl::*flag, Step step)
{
    walking = true;
    for (size_t i = 0; i < awake.size(); ++i)
        if (auto* control = awake[i])
            if (!step (*control))
            {
                control->*flag = false;
                awake[i] = nullptr;
            }
    walking = false;
    dropNulls (awake);
}

void wakeIn (std::vector<ParameterControl*>& awake, bool ParameterControl::*flag, ParameterControl& control)
{
    if (control.*flag)
        return;
    control.*flag = true;
    awake.push_back (&control);
}

// Every control whose bounds hold the point, found by descending only into the visible
// components that hold it.
template <typename Visit>
void visitControlsAt (juce::Component& component, juce::Point<int> local, Visit& visit)
{
    for (int i = component.getNumChildComponents(); --i >= 0;)
    {
        auto* child = component.getChildComponent (i);
        if (!child->isVisible())
            continue;
        const auto inChild = child->getLocalPoint (&component, local);
        if (!child->getLocalBounds().contains (inChild))
            continue;
        if (auto* control = dynamic_cast<ParameterControl*> (child))
            visit (*control);
        visitControlsAt (*child, inChild, visit);
    }
}
} // namespace

ParameterWake::~ParameterWake()
{
    forgetAll();
}

void ParameterWake::watch (juce::AudioProcessorParameter& parameter)
{
    parameter.addListener (this);
    watched.push_back (&parameter);
}

void ParameterWake::forgetAll()
{
    for (auto* parameter : watched)
        parameter->removeListener (this);
    watched.clear();
}

void ParameterWake::parameterValueChanged (int, float)
{
    // The mark first: a tick that sees the new count sees the mark too.
    raised.store (true, std::memory_order_release);
    parameterMoves.fetch_add (1, std::memory_order_acq_rel);
}

ControlTicker& ControlTicker::get()
{
    static ControlTicker ticker;
    return ticker;
}

void ControlTicker::add (ParameterControl* control)
{
    controls.push_back (control);
    watch (control->getProcessor());
    wake (control);
    if (!isTimerRunning())
    {
        const int fps = std::min (FrameTimer::framesPerSecond(), maxControlRefreshRate);
        if (fps >= 1)
            startTimer (1000 / fps);
    }
}

void ControlTicker::remove (ParameterControl* control)
{
    if (!holds (control))
        return;
    removeFrom (controls, walking, control);
    removeFrom (awake, walking, control);
    control->tickerAwake = false;
    unwatch (control->getProcessor());
    // Stopped at once rather than at the next tick: the framework may shut down before it, and a
    // timer left marked as running would never be restarted by the next control.
    if (controls.empty())
        stopTimer();
}

bool ControlTicker::holds (const ParameterControl* control) const
{
    return std::find (controls.begin(), controls.end(), control) != controls.end();
}

void ControlTicker::wake (ParameterControl* control)
{
    wakeIn (awake, &ParameterControl::tickerAwake, *control);
}

bool ControlTicker::isAwake (const ParameterControl* control) const
{
    return std::find (awake.begin(), awake.end(), control) != awake.end();
}

void ControlTicker::watch (const VantorelProcessor* processor)
{
    if (processor == nullptr)
        return;
    for (auto& w : watched)
        if (w.processor == processor)
        {
            ++w.users;
            return;
        }
    watched.push_back ({ processor, 1, readingsOf (*processor) });
}

ControlTicker::Readings ControlTicker::readingsOf (const VantorelProcessor& processor)
{
    return { processor.getMatrixRevision(), processor.getDisplayRevision(), processor.getStateRevision(),
             processor.armedModSource.load(), processor.getPublishedTempo() };
}

void ControlTicker::unwatch (const VantorelProcessor* processor)
{
    for (auto it = watched.begin(); it != watched.end(); ++it)
        if (it->processor == processor)
        {
            if (--it->users == 0)
                watched.erase (it);
            return;
        }
}

void ControlTicker::wakeOnProcessorChanges()
{
    // Routes, hover previews and the armed source reach many controls at once: a change wakes
    // every control of that processor for one refresh. Macro names (among the sound's other
    // edits) reach only the macro knobs, the tempo only the texts that read it.
    for (auto& w : watched)
    {
        const auto now = readingsOf (*w.processor);
        const bool routes = now.matrix != w.last.matrix || now.display != w.last.display || now.armed != w.last.armed;
        const bool names = now.state != w.last.state;
        const bool texts = now.tempo != w.last.tempo;
        if (!routes && !names && !texts)
            continue;
        w.last = now;
        for (auto* control : controls)
            if (control != nullptr && control->getProcessor() == w.processor
                && (routes || (names && control->getMacroIndex() >= 0) || (texts && control->valueTextFunction)))
                wake (control);
    }
}

void ControlTicker::wakeOnParameterMoves()
{
    const auto moves = parameterMoves.load (std::memory_order_acquire);
    if (moves == seenParameterMoves)
        return;
    seenParameterMoves = moves;
    for (auto* control : controls)
        if (control != nullptr && control->valueWake.take())
            wake (control);
}

void ControlTicker::wakeUnderPointer (juce::Point<int> mouse)
{
    // The controls the pointer left are awake already: a control stays awake while it holds the
    // pointer or shows hover.
    auto visit = [this] (ParameterControl& control) { wake (&control); };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* top = desktop.getComponent (i); top != nullptr && top->isVisible())
        {
            const auto local = top->getLocalPoint (nullptr, mouse);
            if (top->getLocalBounds().contains (local))
                visitControlsAt (*top, local, visit);
        }
}

void ControlTicker::timerCallback()
{
    const auto mouse = pointer::screenPosition().roundToInt();
    const int buttons = juce::ModifierKeys::currentModifiers.getRawFlags() & juce::ModifierKeys::allMouseButtonModifiers;
    if (mouse != lastMouse || buttons != lastButtons)
    {
        lastMouse = mouse;
        lastButtons = buttons;
        wakeUnderPointer (mouse);
    }
    wakeOnParameterMoves();
    wakeOnProcessorChanges();

    if (!awake.empty())
    {
        const ShownOnScreenPass pass;
        walkAwake (awake, walking, &ParameterControl::tickerAwake, [mouse] (ParameterControl& control) {
            control.refreshFrame (mouse);
            return control.wantsFrames();
        });
    }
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
    wake (control);
}

void GhostTicker::remove (ParameterControl* control)
{
    removeFrom (controls, walking, control);
    removeFrom (awake, walking, control);
    control->ghostAwake = false;
    if (awake.empty() && !walking)
        stopTimer();
}

bool GhostTicker::holds (const ParameterControl* control) const
{
    return std::find (controls.begin(), controls.end(), control) != controls.end();
}

void GhostTicker::wake (ParameterControl* control)
{
    wakeIn (awake, &ParameterControl::ghostAwake, *control);
    if (!isTimerRunning())
        startAtFrameRate();
}

bool GhostTicker::isAwake (const ParameterControl* control) const
{
    return std::find (awake.begin(), awake.end(), control) != awake.end();
}

void GhostTicker::onFrame()
{
    {
        const ShownOnScreenPass pass;
        walkAwake (awake, walking, &ParameterControl::ghostAwake, [] (ParameterControl& control) {
            return control.advanceGhost();
        });
    }
    if (awake.empty())
        stopTimer();
}
} // namespace vantorel
