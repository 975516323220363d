#pragma once

#include "ui/routing/MixPageBase.h"
#include "ui/toolkit/FrameTimer.h"

#include <array>
#include <memory>

// The mixer's "MASTER" page: the master filter, the engine's quality settings, DC and dither,
// the voice stereo controls, the output chain's knobs, mono, the pan / width bar, the mid/side
// balance and the output meter with limiter gain reduction and a peak readout.

namespace vantorel
{
class ParameterControl;

// Master pan (left button) and stereo width (right button) edited on one bar.
class PanWidthBar : public juce::Component, public FrameTimer
{
public:
    explicit PanWidthBar (VantorelProcessor& processor);
    ~PanWidthBar() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override { repaint(); }

private:
    void onFrame() override;

    RoutingPage::ParamBinding panBinding, widthBinding;
    float drawnPan = -1.0f, drawnWidth = -1.0f;
    float dragStart = 0.0f;
    bool draggingWidth = false;
};

class MixMasterPage : public MixPageBase
{
public:
    explicit MixMasterPage (VantorelProcessor& processor);
    ~MixMasterPage() override;

    juce::Rectangle<float> upperSection() const noexcept { return upperArea; }
    juce::Rectangle<float> lowerSection() const noexcept { return lowerArea; }
    juce::Rectangle<float> meterBounds() const noexcept { return meterArea; }
    ParameterControl* control (int index) const; // the sixteen in table order
    PanWidthBar* panWidthBar() const noexcept { return bar.get(); }

    // The readout of a peak: "-inf" or the dB value with one decimal and " dB".
    static juce::String peakText (float peak);

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool refreshFromModel() override;

private:
    void paintMeter (juce::Graphics& g);

    juce::Rectangle<float> upperArea, lowerArea, msLabel, controlRow, meterArea, panWidthLabel, voiceWidthLabel,
        voiceBalanceLabel;
    std::array<std::unique_ptr<ParameterControl>, 7> filterControls;
    std::array<std::unique_ptr<ParameterControl>, 3> engineControls;
    juce::Rectangle<float> outputCaption;
    std::array<std::unique_ptr<ParameterControl>, 6> outputControls;
    std::unique_ptr<PanWidthBar> bar;
    float level = 0.0f, peak = 0.0f, gainReduction = 0.0f;
};
} // namespace vantorel
