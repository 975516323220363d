#pragma once

#include "ui/toolkit/FrameTimer.h"

#include <juce_events/juce_events.h>

#include <vector>

// The two process-wide tickers that keep every parameter control current: the control ticker
// runs each control's per-frame refresh at up to 20 Hz, the ghost ticker moves the modulation
// ghosts at the frame rate. Message thread only.

namespace vantorel
{
class ParameterControl;

class ControlTicker : public juce::Timer
{
public:
    static ControlTicker& get();

    void add (ParameterControl* control);
    void remove (ParameterControl* control);
    bool holds (const ParameterControl* control) const;
    void timerCallback() override;

private:
    std::vector<ParameterControl*> controls;
    bool walking = false;
};

class GhostTicker : public FrameTimer
{
public:
    static GhostTicker& get();

    void add (ParameterControl* control);
    void remove (ParameterControl* control);
    bool holds (const ParameterControl* control) const;
    void onFrame() override;

private:
    std::vector<ParameterControl*> controls;
    bool walking = false;
};
} // namespace vantorel
