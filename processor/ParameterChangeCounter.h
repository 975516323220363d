#pragma once

#include "engine/core/SettledInputs.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Counts every parameter change, of any parameter, from any thread. The value tree state calls
// its listeners after it stores the new value, so a block that reads the count unchanged knows
// every value it read before is still current.

namespace vantorel
{
class ParameterChangeCounter final : private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit ParameterChangeCounter (juce::AudioProcessorValueTreeState& state);
    ~ParameterChangeCounter() override;

    const ParameterGeneration& generation() const noexcept { return count; }

private:
    void parameterChanged (const juce::String&, float) override { count.fetch_add (1, std::memory_order_release); }

    juce::AudioProcessorValueTreeState& state;
    juce::StringArray ids;
    ParameterGeneration count { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeCounter)
};
} // namespace vantorel
