#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantorelProcessor;

namespace vantorel
{
// Two output peak bars (-48..0 dB) with clip lights held for 45 ticks. Once something calls
// wakeOnPeak from a tick of its own, the meter's timer stops while it rests at silence and that
// tick starts it again at the next peak.
class HeaderMeter : public juce::Component, private juce::Timer
{
public:
    explicit HeaderMeter (VantorelProcessor& processor);
    ~HeaderMeter() override;

    static float position (float level) noexcept;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;
    void wakeOnPeak();

    float getLevel (int channel) const noexcept { return level[channel]; }
    int getClipHold (int channel) const noexcept { return clipHold[channel]; }
    // The x of channel 0's bar and the top of the clip lights, as painted.
    juce::Rectangle<int> barTrack (int channel) const;
    juce::Rectangle<int> clipLight (int channel) const;

private:
    void step();
    bool atRest() const noexcept;

    VantorelProcessor& processor;
    bool restsAtSilence = false;
    float level[2] {};
    int clipHold[2] {};
};
} // namespace vantorel
