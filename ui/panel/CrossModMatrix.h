#pragma once

#include "ui/panel/PanelAudit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The CROSS MOD page of an oscillator section: the three oscillators as numbered nodes with an
// arrow from each modulating oscillator to the one it modulates, and a strip that edits the own
// oscillator's source (Off, Next, Prev), depth and mode (PM or AM). It polls its nine
// parameters at up to 20 Hz while visible. Message thread only.

namespace vantorel
{
class CrossModMatrix : public juce::Component, public juce::Timer, public audit::OwnsParameters
{
public:
    CrossModMatrix (juce::AudioProcessorValueTreeState& state, int oscIndex);
    ~CrossModMatrix() override;

    juce::StringArray ownedParameterIds() const override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;

    // The strip's zones: 1 source, 2 depth, 3 mode; 0 none.
    juce::Rectangle<int> zoneBounds (int zone) const;
    int zoneAt (juce::Point<int> p) const;
    float depthFromX (int x) const;

    // What oscillator k (0..2) reads: its choice (0 off, 1 next, 2 prev), the oscillator that
    // modulates it (-1 none), depth and mode.
    int choiceOf (int k) const;
    int sourceOf (int k) const;
    float depthOf (int k) const;
    bool amOf (int k) const;

    // One poll (the timer's step): true when it repainted.
    bool poll();

    const int oscIndex;
    int getHoverZone() const noexcept { return hoverZone; }
    int getPressedZone() const noexcept { return pressedZone; }

private:
    struct Shown
    {
        int source = -1;
        float depth = -1.0f;
        bool am = false;
    };

    void timerCallback() override { poll(); }
    juce::RangedAudioParameter* parameterOf (int k, const char* suffix) const;
    void setOwnParameter (const char* suffix, float value);
    juce::Colour modeColour (int k) const;
    void paintLink (juce::Graphics& g, int k);
    void paintChip (juce::Graphics& g, int zone, bool on);

    juce::AudioProcessorValueTreeState& state;
    std::array<Shown, 3> shown;
    int hoverZone = 0, pressedZone = 0;
    bool draggingDepth = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossModMatrix)
};
} // namespace vantorel
