#include "processor/VantorelProcessor.h"

#include "BenchPatches.h"

#include <benchmark/benchmark.h>

// A whole patch load, the init sound and "3 saws + filter" in turn, on a prepared processor
// with no audio thread running. While a host plays, the same load first fades the old sound out
// (5 ms); the audio thread then renders silence for about this time, until the new sound starts.
namespace
{
using namespace vantorel::bench;

void loadPatch (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    const juce::String init = processor.capturePatchXml();
    setPatch (processor.getParameterState(), threeSaws);
    const juce::String saws = processor.capturePatchXml();

    bool which = false;
    for (auto _ : state)
    {
        which = ! which;
        if (! processor.applyPatchXml (which ? saws : init))
            state.SkipWithError ("the patch did not load");
    }
}
} // namespace

BENCHMARK (loadPatch)->Unit (benchmark::kMillisecond);
