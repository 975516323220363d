#pragma once

#include "engine/modulation/SequenceStore.h"
#include "processor/ParameterLayout.h"

#include "NullProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <map>

// A real parameter state built from the catalogue on a processor that does nothing else,
// with a sequence store beside it, for the pattern document tests. Counts change gestures
// per parameter index.

namespace vantorel::test
{
class PatternHostProcessor : public NullProcessor, private juce::AudioProcessorListener
{
public:
    PatternHostProcessor() { addListener (this); }
    ~PatternHostProcessor() override { removeListener (this); }


    std::map<int, int> gesturesBegun, gesturesEnded;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++gesturesBegun[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++gesturesEnded[index]; }
};

struct PatternHost
{
    juce::ScopedJuceInitialiser_GUI juce;
    PatternHostProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr, "PARAMS", createParameterLayout() };
    SequenceStore store;

    void set (const juce::String& id, float normalised)
    {
        if (auto* p = parameters.getParameter (id))
            p->setValueNotifyingHost (normalised);
    }

    float get (const juce::String& id)
    {
        auto* p = parameters.getParameter (id);
        return p != nullptr ? p->getValue() : -1.0f;
    }
};
} // namespace vantorel::test
