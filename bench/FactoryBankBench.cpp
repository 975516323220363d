#include "bankgen/BankAudition.h"
#include "state/FactoryInstaller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>

// Every factory sound with 8 held voices: how many times faster than real time it renders (the
// render thread's CPU time, best of four half-second takes, each on a freshly struck chord), the
// slowest ten printed and how many miss the bank's goal of 20x.
// Run it on one core: taskset -c N vantorel_bench --benchmark_filter=renderFactoryBank

namespace
{
namespace audition = vantorel::bankaudition;

void renderFactoryBank (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto sounds = vantorel::patchstorage::factorySounds();
    if (sounds.empty())
    {
        state.SkipWithError ("this build embeds no factory sounds");
        return;
    }

    constexpr double goal = audition::speedGoal;
    std::vector<std::pair<double, juce::String>> speeds;
    for (auto _ : state)
    {
        speeds.clear();
        // A fresh processor per sound, as a host loads it and as the generator measured it.
        for (const auto& sound : sounds)
            if (auto processor = audition::loadFresh (sound.text))
                speeds.emplace_back (audition::realtimeFactor (*processor, 8, 0.5, 4), sound.path + "/" + sound.name);
    }

    std::sort (speeds.begin(), speeds.end());
    const auto below = std::count_if (speeds.begin(), speeds.end(), [] (const auto& s) { return s.first < goal; });
    std::cout << "Slowest factory sounds, 8 voices (times real time):\n";
    for (size_t i = 0; i < std::min<size_t> (10, speeds.size()); ++i)
        std::cout << "  " << juce::String (speeds[i].first, 1) << "x  " << speeds[i].second << "\n";
    std::cout << below << " of " << speeds.size() << " sounds below " << goal << "x real time\n";

    state.counters["slowest_realtime_x"] = speeds.front().first;
    state.counters["median_realtime_x"] = speeds[speeds.size() / 2].first;
    state.counters["below_20x"] = (double)below;
}

BENCHMARK (renderFactoryBank)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
