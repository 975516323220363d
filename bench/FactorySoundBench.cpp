#include "bankgen/BankAudition.h"
#include "state/FactoryInstaller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

// Factory sounds with 32 held notes, past their attack: single sounds timed block by block
// (renderFactorySound: the modulated texture Abyss, Ice Field, the slowest held, and the comb
// texture Engine Hum at the bank's 8 voices), and every sound that holds more than one voice,
// those under 25x real time (and at least the slowest twenty) printed slowest first
// (renderFactoryBankHeld).
// Run them on one core: taskset -c N vantorel_bench --benchmark_filter=Factory
// VANTOREL_BENCH_SOUNDS="Ice Field|Halo Choir" adds renderFactorySound cases for those sounds;
// VANTOREL_BENCH_BLOCKS=N times them over exactly N blocks (for instruction counts: the
// difference of two counts is the held blocks' alone).

namespace
{
namespace audition = vantorel::bankaudition;

constexpr int heldNotes = 32;
constexpr double heldGoal = 25.0;

// Notes two semitones apart from C1 up, struck together, then 20 blocks into the sound.
int strike (VantorelProcessor& processor, juce::AudioBuffer<float>& block, int notes)
{
    juce::MidiBuffer on, none;
    for (int k = 0; k < notes; ++k)
        on.addEvent (juce::MidiMessage::noteOn (1, 24 + 2 * k, (juce::uint8)100), 0);
    for (int b = 0; b < 20; ++b)
    {
        block.clear();
        processor.processBlock (block, b == 0 ? on : none);
    }
    return processor.getSynthesiser().getNumActiveVoices();
}

std::unique_ptr<VantorelProcessor> loadNamed (const juce::String& name)
{
    for (const auto& sound : vantorel::patchstorage::factorySounds())
        if (sound.name == name)
            return audition::loadFresh (sound.text);
    return nullptr;
}

void renderFactorySound (benchmark::State& state, const char* name, int notes = heldNotes)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = loadNamed (name);
    if (processor == nullptr)
    {
        state.SkipWithError ("no such factory sound in this build");
        return;
    }
    juce::AudioBuffer<float> block (2, audition::blockSize);
    const int sounding = strike (*processor, block, notes);
    juce::MidiBuffer none;
    for (auto _ : state)
    {
        block.clear();
        processor->processBlock (block, none);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    const double blockSeconds = audition::blockSize / audition::sampleRate;
    state.SetLabel (std::string (name) + ", " + std::to_string (sounding) + " voices");
    state.counters["realtime_x"] = benchmark::Counter ((double)state.iterations() * blockSeconds,
                                                       benchmark::Counter::kIsRate);
}

double threadSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

void renderFactoryBankHeld (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto sounds = vantorel::patchstorage::factorySounds();
    if (sounds.empty())
    {
        state.SkipWithError ("this build embeds no factory sounds");
        return;
    }
    constexpr int blocks = (int)(0.5 * audition::sampleRate / audition::blockSize);
    std::vector<std::pair<double, juce::String>> speeds;
    for (auto _ : state)
    {
        speeds.clear();
        for (const auto& sound : sounds)
        {
            auto processor = audition::loadFresh (sound.text);
            if (processor == nullptr)
                continue;
            juce::AudioBuffer<float> block (2, audition::blockSize);
            if (strike (*processor, block, heldNotes) < 2)
                continue; // a mono sound
            juce::MidiBuffer none;
            const double start = threadSeconds();
            for (int b = 0; b < blocks; ++b)
            {
                block.clear();
                processor->processBlock (block, none);
            }
            const double seconds = std::max (threadSeconds() - start, 1.0e-9);
            speeds.emplace_back (blocks * audition::blockSize / audition::sampleRate / seconds,
                                 sound.path + "/" + sound.name);
        }
    }
    if (speeds.empty())
        return;
    std::sort (speeds.begin(), speeds.end());
    const auto below = std::count_if (speeds.begin(), speeds.end(), [] (const auto& s) { return s.first < heldGoal; });
    std::cout << "Slowest polyphonic factory sounds, " << heldNotes << " notes held (times real time):\n";
    for (size_t i = 0; i < std::min (std::max<size_t> (20, (size_t) below), speeds.size()); ++i)
        std::cout << "  " << juce::String (speeds[i].first, 1) << "x  " << speeds[i].second << "\n";
    std::cout << below << " of " << speeds.size() << " sounds below " << heldGoal << "x real time\n";
    state.counters["slowest_realtime_x"] = speeds.front().first;
    state.counters["median_realtime_x"] = speeds[speeds.size() / 2].first;
    state.counters["below_goal"] = (double)below;
}

BENCHMARK_CAPTURE (renderFactorySound, abyss, "Abyss")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderFactorySound, iceField, "Ice Field")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (renderFactorySound, engineHum, "Engine Hum", 8)->Unit (benchmark::kMicrosecond);
BENCHMARK (renderFactoryBankHeld)->Iterations (1)->Unit (benchmark::kSecond);

// Sounds named in the environment, to time or profile one sound at a time.
const bool namedSoundsRegistered = [] {
    const auto* names = std::getenv ("VANTOREL_BENCH_SOUNDS");
    if (names == nullptr)
        return false;
    static std::vector<std::string> held;
    for (const auto& name : juce::StringArray::fromTokens (names, "|", ""))
        held.push_back (name.trim().toStdString());
    const auto* blocks = std::getenv ("VANTOREL_BENCH_BLOCKS");
    for (const auto& name : held)
    {
        auto* bench = benchmark::RegisterBenchmark (("renderFactorySound/" + name).c_str(), renderFactorySound,
                                                    name.c_str(), heldNotes)
                          ->Unit (benchmark::kMicrosecond);
        if (blocks != nullptr && std::atoi (blocks) > 0)
            bench->Iterations (std::atoi (blocks));
    }
    return true;
}();
} // namespace
