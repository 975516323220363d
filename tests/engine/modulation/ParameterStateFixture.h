#pragma once

#include "processor/ParameterLayout.h"

#include "NullProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <memory>

// A real parameter state built from the catalogue, on a processor that does nothing else,
// for tests that need bound parameter pointers and state-tree properties.

namespace vantorel::test
{
using ParameterHostProcessor = NullProcessor;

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
