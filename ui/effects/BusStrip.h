#pragma once

#include "processor/VantorelProcessor.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vantorel
{
// The effect buses' faders (send, bus levels, feedback, ducking, dry) and the two return meters.
class BusStrip : public juce::Component,
                 public FrameTimer
{
public:
    struct FaderSpec
    {
        const char* paramId;
        const char* label;
        juce::uint32 colour;
    };

    struct Fader
    {
        juce::RangedAudioParameter* parameter;
        juce::String label;
        juce::uint32 colour;
        float shownValue;
    };

    BusStrip (VantorelProcessor& processor, const std::vector<FaderSpec>& specs);
    ~BusStrip() override;

    // The six faders of the rack page's BUS tab, in the theme's current colours.
    static std::vector<FaderSpec> rackFaders();

    int faderAt (juce::Point<int> position) const;
    int columnWidth() const;
    int trackHeight() const;
    int trackCentre (int index) const;

    const std::vector<Fader>& getFaders() const noexcept { return faders; }
    float shownMeter (int bus) const noexcept { return shownMeters[bus & 1]; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void onFrame() override;

    // Called when the user presses or double-clicks a fader, before any value change.
    std::function<void()> onPress;

private:
    void paintFader (juce::Graphics& g, int index) const;
    void paintReturn (juce::Graphics& g) const;

    VantorelProcessor& processor;
    std::vector<Fader> faders;
    int dragIndex = -1;
    int hoverIndex = -1;
    float dragStartValue = 0.0f;
    DragPointer dragPointer;
    float shownMeters[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusStrip)
};
} // namespace vantorel
