#include "processor/VantorelProcessor.h"

#include "BenchPatches.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

// The whole processor at 48 kHz in 256-sample blocks with held notes: the init sound; three
// saws (unison 1 and 4) through filter 1, with some resonance, and the amplitude and filter
// envelopes; and the three saws into all three filters side by side. The counters give the cost
// per voice-second and how many times faster than real time it runs; with no notes, the fixed
// cost of a block.
//
// Goals, on one core: "3 saws + filter" at least 30x real time at 64 voices and 15x at 128,
// "3 saws + 3 filters" at least 15x at 64 voices, "3 saws unison 4 + filter" at least 6x at 64,
// the block with no notes within 3 us; side by side with the open peer (bench/compare-peer.sh), twice its factor at 64 notes.

namespace
{
using namespace vantorel::bench;

const char* const patchNames[] = {"init", "3 saws + filter", "3 saws unison 4 + filter", "3 saws + 3 filters"};

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;

    explicit Rig (int patch)
    {
        processor.setNonRealtime (true); // tables are built in the first block
        set ("voice-count", 1.0f);        // "MAX"
        setPatch (processor.getParameterState(), patch);
        if (patch != initSound)
        {
            // Every oscillator into filter 1.
            for (const char* o : {"osc1", "osc2", "osc3"})
                for (int f = 1; f <= 3; ++f)
                    set ("route-" + juce::String (o) + "-f" + juce::String (f),
                         f == 1 || patch == threeSawsThreeFilters ? 1.0f : 0.0f);
            set ("filter-on", 1.0f);
            if (patch == threeSawsThreeFilters)
                for (const char* f : {"filter2", "filter3"})
                {
                    const juce::String id (f);
                    set (id + "-on", 1.0f);
                    set (id + "-env", 0.7f);
                    set (id + "-sustain", 1.0f);
                    set (id + "-cutoff", 0.5f);
                    set (id + "-res", 0.3f);
                }
            set ("filter-env", 0.7f);
            set ("filter-sustain", 0.5f);
            set ("cutoff", 0.6f); // the peer comparison's cutoff and resonance
            set ("res", 0.4f);
            for (const char* o : {"osc1", "osc2", "osc3"})
                set (juce::String (o) + "-amp-sustain", 1.0f); // held at full level
            vantorel::Graph graph;
            graph.buildFromLegacyParams (processor.getParameterState());
            processor.commitGraph (graph);
        }
        processor.prepareToPlay (sampleRate, blockSize);
    }

    void set (const juce::String& id, float value) { setParameter (processor.getParameterState(), id, value); }
};

// Its own symbol, so a profiler can count only the timed blocks:
// valgrind --tool=callgrind --cache-sim=yes --collect-atstart=no --toggle-collect='*steadyBlock*'
[[gnu::noinline]] void steadyBlock (VantorelProcessor& processor, juce::AudioBuffer<float>& block,
                                    juce::MidiBuffer& midi)
{
    processor.processBlock (block, midi);
}

void renderOn (benchmark::State& state, bool grouped, bool editorOpen = false, bool bending = false)
{
    const int voices = (int)state.range (0);
    const int patch = (int)state.range (1);

    Rig rig (patch);
    rig.processor.setEditorOpen (editorOpen);
    auto paths = rig.processor.getVoicePaths();
    paths.groups = grouped;
    rig.processor.setVoicePaths (paths);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer notes;
    for (int k = 0; k < voices; ++k)
        notes.addEvent (juce::MidiMessage::noteOn (1, 127 - k, (juce::uint8)100), 0);

    // Past the attack and decay, into the sustain.
    juce::MidiBuffer none;
    for (int b = 0; b < 40; ++b)
    {
        block.clear();
        rig.processor.processBlock (block, b == 0 ? notes : none);
    }
    if (rig.processor.getSynthesiser().getNumActiveVoices() != voices)
        state.SkipWithError ("not every voice is sounding");

    // Bending: up and down over a quarter of the wheel's throw, a new value each block.
    int wheel = 8192, step = 64;
    juce::MidiBuffer bend;
    for (auto _ : state)
    {
        if (bending)
        {
            wheel += step;
            if (wheel >= 8192 + 2048 || wheel <= 8192 - 2048)
                step = -step;
            bend.clear();
            bend.addEvent (juce::MidiMessage::pitchWheel (1, wheel), 0);
        }
        block.clear();
        steadyBlock (rig.processor, block, bending ? bend : none);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    const double blockSeconds = blockSize / sampleRate;
    state.SetLabel (std::string (patchNames[patch]) + ", " + std::to_string (voices) + " voices" +
                    (bending ? ", bending" : ""));
    if (voices > 0)
        state.counters["per_voice_second"] =
            benchmark::Counter ((double)state.iterations() * voices * blockSeconds,
                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] =
        benchmark::Counter ((double)state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
}
void renderProcessor (benchmark::State& state)
{
    renderOn (state, true);
}

// The same voices under a pitch bend that moves every block: each voice's pitch set-up (the
// increments, the mip choice, the sub) runs afresh every block instead of holding.
void renderProcessorBend (benchmark::State& state)
{
    renderOn (state, true, false, true);
}

// The same with every voice rendered alone (no groups sharing vector lanes): the reference path,
// for comparing in one binary.
void renderProcessorAlone (benchmark::State& state)
{
    renderOn (state, false);
}

// The same while the editor is open, so each block also publishes what the editor draws of the
// voices: with no notes, what the audio thread spends on an open, idle editor.
void renderProcessorEditorOpen (benchmark::State& state)
{
    renderOn (state, true, true);
}

// Its own symbol, so a profiler can count only the cold blocks:
// valgrind --tool=callgrind --cache-sim=yes --collect-atstart=no --toggle-collect='*coldBlock*'
[[gnu::noinline]] void coldBlock (VantorelProcessor& processor, juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    processor.processBlock (block, midi);
}

// The block with no notes as the audio thread meets it after sleeping a period on a busy
// machine: between blocks a 32 MB sweep pushes the processor's code and data out of every cache
// level, so the time is mostly the lines the block touches. Realtime, as in a player.
// Arguments: whether the effects have gone to sleep (13.6 s after the last sound, as in a
// standalone left alone; before that they run on silence), and whether the editor is open.
void renderProcessorCold (benchmark::State& state)
{
    const bool effectsAsleep = state.range (0) != 0;
    Rig rig (initSound);
    rig.processor.setEditorOpen (state.range (1) != 0);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer none;
    const int maxWarmBlocks = (int) (sampleRate * 30.0) / blockSize;
    for (int b = 0; b < (effectsAsleep ? maxWarmBlocks : 40) && ! (effectsAsleep && rig.processor.isEffectsSectionAsleep()); ++b)
    {
        block.clear();
        rig.processor.processBlock (block, none);
    }
    if (effectsAsleep != rig.processor.isEffectsSectionAsleep())
        state.SkipWithError ("the effects are not in the state asked for");
    rig.processor.setNonRealtime (false);

    std::vector<char> sweep (32u << 20, 1);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (std::size_t i = 0; i < sweep.size(); i += 64)
            sweep[i] = (char) (sweep[i] + 1);
        benchmark::ClobberMemory();
        block.clear();
        state.ResumeTiming();
        coldBlock (rig.processor, block, none);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetLabel (std::string (effectsAsleep ? "effects asleep" : "effects awake")
                    + (state.range (1) != 0 ? ", editor open" : ""));
}

// Constructing the processor (its voice pool, tables and modulation cells), which every start
// and every plug-in instance pays before anything shows. Goal: within 60 ms.
void constructProcessor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    for (auto _ : state)
    {
        auto processor = std::make_unique<VantorelProcessor>();
        benchmark::DoNotOptimize (processor.get());
        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (constructProcessor)->Unit (benchmark::kMillisecond);

BENCHMARK (renderProcessorAlone)->Args ({64, threeSaws})->Args ({128, threeSaws})->Args ({64, threeSawsUnison4})->Unit (benchmark::kMicrosecond);

// VANTOREL_BENCH_BLOCKS=N: exactly N timed blocks, one run (instruction counts of two builds
// then count the same blocks).
void fixedBlocks (benchmark::internal::Benchmark* bench)
{
    const auto* blocks = std::getenv ("VANTOREL_BENCH_BLOCKS");
    if (blocks != nullptr && std::atoi (blocks) > 0)
        bench->Iterations (std::atoi (blocks));
}

BENCHMARK (renderProcessor)
    ->ArgsProduct ({{1, 16, 64, 128}, {initSound, threeSaws, threeSawsUnison4}})
    ->Args ({64, threeSawsThreeFilters})
    ->Args ({0, initSound}) // the fixed cost of a block with no notes
    ->Apply (fixedBlocks)
    ->Unit (benchmark::kMicrosecond);

BENCHMARK (renderProcessorBend)->Args ({64, threeSaws})->Unit (benchmark::kMicrosecond);

BENCHMARK (renderProcessorCold)->Args ({0, 0})->Args ({1, 0})->Args ({1, 1})->Iterations (2000)->Unit (benchmark::kMicrosecond);

BENCHMARK (renderProcessorEditorOpen)->Args ({0, initSound})->Args ({16, threeSaws})->Unit (benchmark::kMicrosecond);
