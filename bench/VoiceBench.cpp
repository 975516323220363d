#include "engine/modulation/ModulationRouter.h"
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/ParameterValueCache.h"
#include "engine/voice/VantorelSound.h"
#include "engine/voice/VantorelSynthesiser.h"
#include "engine/voice/VantorelVoice.h"
#include "engine/voice/VoiceMemoryPools.h"
#include "engine/wavetables/WavetableBank.h"
#include "processor/VantorelProcessor.h"

#include "BenchPatches.h"

#include <benchmark/benchmark.h>

#include <array>

// The synthesiser alone (sources, filter nodes and routing, without the effects and master
// section) rendering held notes at 48 kHz in 256-sample blocks: the cost of the voice engine
// per block and per voice-second, for the init sound and for a three-oscillator saw patch
// (unison 1 and unison 4).

namespace
{
using namespace vantorel::bench;

const char* const patchNames[] = {"init", "3 saws", "3 saws unison 4"};

struct Engine
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    vantorel::EngineState engine;
    vantorel::ParameterValueCache cache;
    vantorel::VoiceMemoryPools pools;
    std::array<std::uint8_t, vantorel::numModDestinations> noRoutes{};
    vantorel::VoiceModulationInputs modulation;
    vantorel::VoiceEngineInputs inputs;
    VantorelSynthesiser synth;

    explicit Engine (int patch)
    {
        setPatch (processor.getParameterState(), patch);
        // The voices render along the plan the audio thread latched; take the default graph's.
        processor.getRoutePlans().latchForBlock();
        engine = processor.getEngineState();
        engine.valueCache = &cache;
        engine.largeVoicePool = pools.largeMemory();
        engine.largeVoicePoolFlags = pools.largeFlags();
        engine.smallVoicePool = pools.smallMemory();
        engine.smallVoicePoolFlags = pools.smallFlags();

        // As the note engine publishes it for a patch without modulation routes.
        modulation.anyRoute = noRoutes.data();
        inputs.modulation = &modulation;

        for (int w = 0; w < 3; ++w)
            vantorel::WavetableBank::instance().getOrBuild (processor.getOscWaveIndex (w));

        synth.addSound (new vantorel::VantorelSound());
        for (int i = 0; i < VantorelProcessor::numVoices; ++i)
            synth.addVoice (new vantorel::VantorelVoice (&engine, &inputs));
        synth.setCurrentPlaybackSampleRate (sampleRate);
        synth.setVoiceCap (128);
    }

    void startNotes (int count)
    {
        for (int k = 0; k < count; ++k)
            synth.noteOn (1, 127 - k, 0.8f);
    }
};

// Held notes from their start, past the attack and decay into the sustain, then one block a
// round.
void renderHeld (benchmark::State& state, Engine& e, int voices)
{
    e.startNotes (voices);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;
    for (int b = 0; b < 40; ++b)
    {
        block.clear();
        e.synth.renderNextBlock (block, none, 0, blockSize);
    }
    if (e.synth.getNumActiveVoices() != voices)
        state.SkipWithError ("not every voice is sounding");

    for (auto _ : state)
    {
        block.clear();
        e.synth.renderNextBlock (block, none, 0, blockSize);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

void renderVoices (benchmark::State& state)
{
    const int voices = (int)state.range (0);
    const int patch = (int)state.range (1);

    Engine e (patch);
    renderHeld (state, e, voices);

    const double blockSeconds = blockSize / sampleRate;
    state.SetLabel (std::string (patchNames[patch]) + ", " + std::to_string (voices) + " voices");
    // Seconds of processing per second of one voice's audio, and audio seconds rendered per second.
    state.counters["per_voice_second"] =
        benchmark::Counter ((double)state.iterations() * voices * blockSeconds,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] =
        benchmark::Counter ((double)state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (renderVoices)
    ->ArgsProduct ({{1, 16, 64, 128}, {initSound, threeSaws, threeSawsUnison4}})
    ->Unit (benchmark::kMicrosecond);

namespace
{
// The three saws through filter 1 of one model at an oversampling choice (0 off, 1 2x, 2 4x):
// the rows whose side pair, loss, hold, comb, drives or oversampling take more than the
// plainest cascade.
void renderModelVoices (benchmark::State& state)
{
    const int voices = (int)state.range (0);
    const int model = (int)state.range (1);
    const int oversampling = (int)state.range (2);

    Engine e (threeSaws);
    auto& parameters = e.processor.getParameterState();
    setParameter (parameters, "filter-type", ((float)model + 0.5f) / (float)vantorel::numFilterModels);
    setParameter (parameters, "res", 0.5f);
    setParameter (parameters, "oversampling", ((float)oversampling + 0.5f) / 3.0f);
    renderHeld (state, e, voices);

    const double blockSeconds = blockSize / sampleRate;
    state.SetLabel ("model " + std::to_string (model) + " at " + std::to_string (1 << oversampling) + "x, "
                    + std::to_string (voices) + " voices");
    state.counters["realtime_x"] =
        benchmark::Counter ((double)state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
}
} // namespace

// Hollow (side pair, swept), Grit (hold), Weave (comb), Clear Ladder Loss (loss and side pair),
// Furnace (drives), Note Comb and Vowel, each at 1x, and the plain low-pass and Weave at 4x.
BENCHMARK (renderModelVoices)
    ->Args ({32, 41, 0})
    ->Args ({32, 42, 0})
    ->Args ({32, 11, 0})
    ->Args ({32, 23, 0})
    ->Args ({32, 28, 0})
    ->Args ({32, 40, 0})
    ->Args ({32, 10, 0})
    ->Args ({32, 0, 2})
    ->Args ({32, 28, 2})
    ->Unit (benchmark::kMicrosecond);
