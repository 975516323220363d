#include "bankgen/BankAudition.h"
#include "state/FactoryInstaller.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>

// Every factory sound with 8 held voices on one core: how many times faster than real time it
// renders, the slowest ten printed. One pass over the bank per iteration.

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

    auto processor = audition::makeProcessor();
    std::vector<std::pair<double, juce::String>> speeds;
    for (auto _ : state)
    {
        speeds.clear();
        for (const auto& sound : sounds)
        {
            processor->applyPatchXml (audition::stateOfPatchText (sound.text));
            speeds.emplace_back (audition::realtimeFactor (*processor, 8, 1.0), sound.path + "/" + sound.name);
        }
    }

    std::sort (speeds.begin(), speeds.end());
    std::cout << "Slowest factory sounds, 8 voices (times real time):\n";
    for (size_t i = 0; i < std::min<size_t> (10, speeds.size()); ++i)
        std::cout << "  " << juce::String (speeds[i].first, 1) << "x  " << speeds[i].second << "\n";

    state.counters["slowest_realtime_x"] = speeds.front().first;
    state.counters["median_realtime_x"] = speeds[speeds.size() / 2].first;
    state.counters["below_20x"] = (double)std::count_if (speeds.begin(), speeds.end(),
                                                         [] (const auto& s) { return s.first < 20.0; });
}

BENCHMARK (renderFactoryBank)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
