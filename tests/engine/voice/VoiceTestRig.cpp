#include "VoiceTestRig.h"

#include "processor/VantorelProcessor.h"

// The real processor supplies the parameter state and the binding of every voice-facing
// parameter. This file sees the processor's headers and not the voice's.

namespace vantorel::test
{
namespace
{
class ProcessorBoundEngine : public BoundEngine
{
public:
    // The voices render along the plan the audio thread latched; without a processed block
    // that is still the empty one, so take the constructor's commit now.
    ProcessorBoundEngine() { processor.getRoutePlans().latchForBlock(); }

    const EngineState& engineState() const override { return processor.getEngineState(); }
    juce::AudioProcessorValueTreeState& parameters() override { return processor.getParameterState(); }
    int waveIndex (int oscillator) const override { return processor.getOscWaveIndex (oscillator); }

    void useGraph (const Graph& graph) override
    {
        processor.getRoutePlans().commitGraph (graph);
        processor.getRoutePlans().latchForBlock();
    }

private:
    VantorelProcessor processor;
};
} // namespace

std::unique_ptr<BoundEngine> BoundEngine::create()
{
    return std::make_unique<ProcessorBoundEngine>();
}
} // namespace vantorel::test
