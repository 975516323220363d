#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Names on hover for controls that show no caption of their own. Message thread only.

namespace vantorel
{
// The tip of the component under the pointer: its own, or else that of the nearest enclosing
// component that has one (a knob's slider or a stepper's arrow carries no tip; its control does).
juce::String tooltipFor (juce::Component& component);

// The editor's one tooltip window; it asks tooltipFor, so a tip set on a control also shows over
// its parts.
class ControlTooltipWindow : public juce::TooltipWindow
{
public:
    explicit ControlTooltipWindow (juce::Component* parent);

    juce::String getTipFor (juce::Component& component) override;
};
} // namespace vantorel
