#pragma once

#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

class VantorelProcessor;

// The two process-wide tickers that keep every parameter control current: the control ticker
// runs each control's per-frame refresh at up to 20 Hz, the ghost ticker moves the modulation
// ghosts at the frame rate. Each walks only the controls that are awake: a control wakes when
// something it shows may have changed (its value, the routes or hover state of its processor,
// the pointer over it, a paint after it was hidden) and sleeps again once a refresh finds it
// settled. Message thread only.

namespace vantorel
{
class ParameterControl;

// The control ticker's rate at most, in ticks a second.
constexpr int maxControlRefreshRate = 20;

// Raised on whatever thread a watched parameter moves (the host's automation arrives on the
// audio thread): it stores two atomics, so it takes no lock besides the parameter's own listener
// lock, allocates nothing and posts no message. The control ticker wakes the control that owns
// a raised one on its next tick.
class ParameterWake : private juce::AudioProcessorParameter::Listener
{
public:
    ParameterWake() = default;
    ~ParameterWake() override;
    ParameterWake (const ParameterWake&) = delete;
    ParameterWake& operator= (const ParameterWake&) = delete;

    void watch (juce::AudioProcessorParameter& parameter);
    void forgetAll();
    // Whether a watched parameter moved since the last call.
    bool take() noexcept { return raised.exchange (false, std::memory_order_acq_rel); }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    std::vector<juce::AudioProcessorParameter*> watched;
    std::atomic<bool> raised { false };
};

class ControlTicker : public juce::Timer
{
public:
    static ControlTicker& get();

    void add (ParameterControl* control);
    void remove (ParameterControl* control);
    bool holds (const ParameterControl* control) const;
    // Refreshes the control on the next tick and on every tick after until it settles.
    void wake (ParameterControl* control);
    bool isAwake (const ParameterControl* control) const;
    void timerCallback() override;

private:
    // What every control of one processor reads besides its own parameters.
    struct Readings
    {
        std::uint64_t matrix = 0, display = 0, state = 0;
        int armed = -1;
        double tempo = -1.0;
    };
    struct Watched
    {
        const VantorelProcessor* processor = nullptr;
        int users = 0;
        Readings last;
    };
    static Readings readingsOf (const VantorelProcessor& processor);

    void watch (const VantorelProcessor* processor);
    void unwatch (const VantorelProcessor* processor);
    void wakeOnProcessorChanges();
    void wakeOnParameterMoves();
    void wakeUnderPointer (juce::Point<int> mouse);

    std::vector<ParameterControl*> controls;
    std::vector<ParameterControl*> awake;
    std::vector<Watched> watched;
    juce::Point<int> lastMouse { -1000000, -1000000 };
    int lastButtons = 0;
    std::uint32_t seenParameterMoves = 0;
    bool walking = false;
};

class GhostTicker : public FrameTimer
{
public:
    static GhostTicker& get();

    void add (ParameterControl* control);
    void remove (ParameterControl* control);
    bool holds (const ParameterControl* control) const;
    // Moves the control's ghost each frame while it has routes and is shown.
    void wake (ParameterControl* control);
    bool isAwake (const ParameterControl* control) const;
    void onFrame() override;

private:
    std::vector<ParameterControl*> controls;
    std::vector<ParameterControl*> awake;
    bool walking = false;
};
} // namespace vantorel
