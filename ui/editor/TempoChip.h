#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantorelProcessor;

namespace vantorel
{
// The tempo chip: shows the current tempo; a click opens a typed entry that sets the synth tempo.
class TempoChip : public juce::Component, private juce::Timer
{
public:
    explicit TempoChip (VantorelProcessor& processor);
    ~TempoChip() override;

    // The rounded tempo as shown after "BPM ": 120, 100 (from 99.96), 87.3 (from 87.25).
    static juce::String tempoText (double tempo);

    bool isEditing() const noexcept { return entry.isVisible(); }
    int getState() const noexcept { return state; }
    juce::TextEditor& getEntry() noexcept { return entry; }
    void close (bool commit);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    // Another tick looks for a new tempo in place of the chip's own timer, which stops.
    void tickFromOutside();

private:
    VantorelProcessor& processor;
    juce::TextEditor entry;
    int state = 0;
    double shownTempo = -1.0;
};
} // namespace vantorel
