/*
 * Collects the ids of the processor's ranged parameters once, listens to each, and stops listening
 * through the same list. The parameters must exist before construction, and the tree state must
 * outlive the counter.
 */
#include "processor/ParameterChangeCounter.h"

namespace vantorel
{
ParameterChangeCounter::ParameterChangeCounter (juce::AudioProcessorValueTreeState& s) : state (s)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ids.add (ranged->paramID);
    for (const auto& id : ids)
        state.addParameterListener (id, this);
}

ParameterChangeCounter::~ParameterChangeCounter()
{
    for (const auto& id : ids)
        state.removeParameterListener (id, this);
}
} // namespace vantorel
