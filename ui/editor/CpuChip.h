#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VantorelProcessor;

namespace vantorel
{
// "CPU" over a ten-second history of the audio load, one sample a second.
class CpuChip : public juce::Component, private juce::Timer
{
public:
    explicit CpuChip (VantorelProcessor& processor);
    ~CpuChip() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    int sampleCount() const noexcept { return count; }
    float newestSample() const noexcept { return history[newest]; }

    bool showHistory = true;

private:
    VantorelProcessor& processor;
    float history[10] {};
    int newest = 0;
    int count = 0;
};
} // namespace vantorel
