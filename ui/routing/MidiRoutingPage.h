#pragma once

#include "ui/routing/RoutingPage.h"

#include <array>
#include <memory>

// The MIDI mapping page behind "MIDI" in the ROUTING tab: the eight macro knobs, the four
// controller slots with their learn switches and live meters, the note settings (bend range and
// velocity amounts) and the velocity response curve with its floor and fixed switch.

namespace vantorel
{
class ParameterControl;

class MidiRoutingPage : public RoutingPage
{
public:
    explicit MidiRoutingPage (VantorelProcessor& processor);
    ~MidiRoutingPage() override;

    ParameterControl* macroControl (int index) const noexcept
    {
        return index >= 0 && index < 8 ? macroControls[(size_t) index].get() : nullptr;
    }
    juce::Rectangle<float> getMacrosArea() const noexcept { return macrosArea; }
    juce::Rectangle<float> getControllersArea() const noexcept { return controllersArea; }
    juce::Rectangle<float> getNoteArea() const noexcept { return noteArea; }
    juce::Rectangle<float> getVelocityArea() const noexcept { return velocityArea; }
    juce::Rectangle<float> ccMeterArea (int slot) const noexcept { return ccMeterAreas[(size_t) slot]; }
    juce::Rectangle<float> getFloorLabelArea() const noexcept { return floorLabelArea; }
    float shownCcValue (int slot) const noexcept { return shownCcValues[(size_t) slot]; }

    // The velocity response box at the current size; empty when too small to draw.
    juce::Rectangle<float> velocityCurveBox() const;
    // The response a velocity v gets from the three settings.
    static float velocityResponse (float v, float curve, float floor, bool fixed);

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool refreshFromModel() override;

private:
    std::array<std::unique_ptr<ParameterControl>, 8> macroControls;
    juce::Rectangle<float> velocityArea, noteArea, controllersArea, macrosArea;
    std::array<juce::Rectangle<float>, 4> noteLabelAreas {};
    std::array<juce::String, 4> noteLabels;
    std::array<juce::Rectangle<float>, 4> ccLabelAreas {}, ccMeterAreas {};
    juce::Rectangle<float> floorLabelArea;
    std::array<float, 4> shownCcValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiRoutingPage)
};
} // namespace vantorel
