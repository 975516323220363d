#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Names on hover for controls that show no caption of their own. Message thread only.

namespace vantorel
{
// The tip of the component under the pointer: its own, or else that of the nearest enclosing
// component that has one (a knob's slider or a stepper's arrow carries no tip; its control does).
juce::String tooltipFor (juce::Component& component);

// The editor's one tooltip window; it asks tooltipFor, so a tip set on a control also shows over
// its parts.
//
// The framework's window listens to the mouse globally, which has the desktop ask the display
// server for the pointer ten times a second, and polls for the component under the pointer eight
// times a second, for as long as it lives. This one takes the mouse events of the window it
// watches instead, and polls only from a mouse event there until the pointer has rested long
// enough for a tip to show.
class ControlTooltipWindow : public juce::TooltipWindow
{
public:
    explicit ControlTooltipWindow (juce::Component* parent);
    ~ControlTooltipWindow() override;

    // Takes the mouse events of root and everything inside it; root must outlive this.
    void watch (juce::Component& root);

    juce::String getTipFor (juce::Component& component) override;

    // Whether the window polls for the component under the pointer now (for checks).
    bool isPolling() const;

    // Each poll over a component asks the display server where the pointer is, a round trip that
    // may leave input queued in the client library; when set, this is called after such a poll,
    // from a posted message, to hand that input on.
    std::function<void()> afterPointerQuery;
    // Called when a mouse event starts the polling after a rest.
    std::function<void()> onPointerActive;

private:
    // Starts the polling on any mouse event and stops it once the pointer has rested.
    struct Waker : public juce::MouseListener, private juce::Timer
    {
        explicit Waker (ControlTooltipWindow& w) : window (w) {}
        ~Waker() override { stopTimer(); }
        void wake();
        void timerCallback() override;

        void mouseMove (const juce::MouseEvent&) override { wake(); }
        void mouseEnter (const juce::MouseEvent&) override { wake(); }
        void mouseExit (const juce::MouseEvent&) override { wake(); }
        void mouseDown (const juce::MouseEvent&) override { wake(); }
        void mouseDrag (const juce::MouseEvent&) override { wake(); }
        void mouseUp (const juce::MouseEvent&) override { wake(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wake(); }

        ControlTooltipWindow& window;
        juce::uint32 lastEventMs = 0;
    };

    juce::Timer& polling();
    const juce::Timer& polling() const;

    juce::Component::SafePointer<juce::Component> watched;
    Waker waker{*this};
};
} // namespace vantorel
