#pragma once

#include "processor/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <memory>

// A real parameter state built from the catalogue, on a processor that does nothing else,
// for tests that need bound parameter pointers and state-tree properties.

namespace vantorel::test
{
class ParameterHostProcessor : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "ParameterHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

struct ParameterState
{
    juce::ScopedJuceInitialiser_GUI juce;
    ParameterHostProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "PARAMS", createParameterLayout() };

    void set (const juce::String& id, float normalised)
    {
        auto* p = state.getParameter (id);
        jassert (p != nullptr);
        if (p != nullptr)
            p->setValueNotifyingHost (normalised);
    }

    float get (const juce::String& id) const
    {
        auto* p = state.getRawParameterValue (id);
        return p != nullptr ? p->load() : -1.0f;
    }
};
} // namespace vantorel::test
