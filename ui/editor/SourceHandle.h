#pragma once

#include "engine/modulation/ModIds.h"
#include "ui/editor/DrawerTabs.h"

namespace vantorel
{
// A small grip on a macro knob that drags the macro as a modulation source. A drag arms the
// source; a click on a source with routes asks the drawer to show them. With a drawer, the
// strip's tick looks for a change of the armed source; without one, the handle's own timer does.
class DrawerTabs::SourceHandle : public juce::Component, public juce::Timer
{
public:
    SourceHandle (VantorelProcessor& processor, DrawerTabs* drawer, const ModSourceInfo* source);
    ~SourceHandle() override;

    bool isHovered() const noexcept { return hovered; }
    bool isDragging() const noexcept { return dragging; }
    bool isArmed() const noexcept { return armed; }

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

private:
    int sourceIndex() const;
    bool sourceIsArmed() const;

    VantorelProcessor& processor;
    juce::Component::SafePointer<DrawerTabs> drawer; // the drawer may go first
    const ModSourceInfo* source;
    bool hovered = false;
    bool dragging = false;
    bool armed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceHandle)
};
} // namespace vantorel
