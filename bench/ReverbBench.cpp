#include "engine/effects/CombReverb.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// The REVERB slot's room against the juce::Reverb it renders the same samples as: stereo noise
// at 48 kHz in 256-sample blocks, the rack's settings (wet only, no dry). "realtime" is seconds
// of audio per second of CPU.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

template <typename Reverb>
void renderReverb (benchmark::State& state)
{
    Reverb reverb;
    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.7f;
    p.damping = 0.4f;
    p.wetLevel = 1.0f / 3.0f;
    p.dryLevel = 0.0f;
    p.width = 0.5f;
    reverb.setParameters (p);

    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> source[2], l (blockSize), r (blockSize);
    for (auto& s : source)
    {
        s.resize (blockSize);
        for (auto& x : s)
            x = dist (rng);
    }

    for (auto _ : state)
    {
        l = source[0];
        r = source[1];
        reverb.processStereo (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    state.counters["realtime"] =
        benchmark::Counter ((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK_TEMPLATE (renderReverb, juce::Reverb);
BENCHMARK_TEMPLATE (renderReverb, vantorel::CombReverb);
} // namespace
