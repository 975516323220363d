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
    const EngineState& engineState() const override { return processor.getEngineState(); }
    juce::AudioProcessorValueTreeState& parameters() override { return processor.getParameterState(); }
    int waveIndex (int oscillator) const override { return processor.getOscWaveIndex (oscillator); }

private:
    VantorelProcessor processor;
};
} // namespace

std::unique_ptr<BoundEngine> BoundEngine::create()
{
    return std::make_unique<ProcessorBoundEngine>();
}
} // namespace vantorel::test
