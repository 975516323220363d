#pragma once

#include "engine/voice/VantorelVoice.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

// For processor tests that compare two renders sample for sample.
namespace seededrender
{
// A parameter set as the host sets it; an id the processor lacks fails the test.
inline void set (VantorelProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (value);
}

// Prepares the processor and gives every voice fixed random seeds, so that two renders of the
// same notes can hold the same bits.
inline void prepareSeeded (VantorelProcessor& processor, double sampleRate, int blockSize)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto& synth = processor.getSynthesiser();
    for (int v = 0; v < synth.getNumVoices(); ++v)
        if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (v)))
            voice->setRandomSeeds (1000 + 7919 * v);
}
} // namespace seededrender
