#include "engine/voice/FilterUnit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The filter unit's cost per voice-second (the master filter's and a FILTER slot's filter): one second of stereo audio at 48 kHz per iteration,
// for a few models of each kind, with and without oversampling.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int voiceSecond = 48000;
constexpr int blockSize = 128;

std::vector<float> seededNoise (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t)voiceSecond);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

void label (benchmark::State& state, int model, int factor)
{
    state.SetLabel (std::string (vantorel::filterModels[model].name) + " x" + std::to_string (factor));
    state.counters["voice_s_per_cpu_s"] =
        benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
}

// Constant settings refreshed once per block, the FILTER slot's and an unmodulated master
// filter's path.
void filterUnitBlocks (benchmark::State& state)
{
    const int model = (int)state.range (0);
    const int factor = (int)state.range (1);
    const auto inputL = seededNoise (1u), inputR = seededNoise (2u);
    std::vector<float> left (blockSize), right (blockSize);

    vantorel::FilterUnit filter;
    filter.reset();
    vantorel::FilterUnitSettings s;
    s.model = model;
    s.slope = 1;
    s.cutoff = 0.62f;
    s.resonance = 0.5f;
    s.character = 0.5f;
    s.amount = 0.5f;
    s.sampleRate = sampleRate;
    s.oversampling = factor;

    for (auto _ : state)
    {
        for (int start = 0; start < voiceSecond; start += blockSize)
        {
            std::memcpy (left.data(), inputL.data() + start, sizeof (float) * blockSize);
            std::memcpy (right.data(), inputR.data() + start, sizeof (float) * blockSize);
            filter.refresh (s, blockSize);
            for (int i = 0; i < blockSize; ++i)
                filter.run (s, left[(size_t)i], right[(size_t)i]);
            filter.snapStates();
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        benchmark::ClobberMemory();
    }

    label (state, model, factor);
}

BENCHMARK (filterUnitBlocks)
    ->ArgsProduct ({{0, 10, 18, 22, 28, 38, 40, 42}, {1, 2, 4}})
    ->Unit (benchmark::kMillisecond);

// The cutoff and amount moving every sample, as a modulated master filter drives the unit: it
// refreshes every 16 samples with their Q.
void filterUnitModulated (benchmark::State& state)
{
    const int model = (int)state.range (0);
    const int factor = (int)state.range (1);
    const auto inputL = seededNoise (3u), inputR = seededNoise (4u);

    vantorel::FilterUnit filter;
    filter.reset();
    vantorel::FilterUnitSettings s;
    s.model = model;
    s.slope = 1;
    s.resonance = 0.5f;
    s.character = 0.3f;
    s.sampleRate = sampleRate;
    s.oversampling = factor;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < voiceSecond; ++i)
        {
            const auto lfo = 0.5f + 0.3f * std::sin ((float)i * 0.0005f);
            s.cutoff = lfo;
            s.amount = 0.4f + 0.2f * lfo;
            float l = inputL[(size_t)i], r = inputR[(size_t)i];
            filter.process (s, l, r);
            sum += l + r;
        }
        filter.snapStates();
        benchmark::DoNotOptimize (sum);
    }

    label (state, model, factor);
}

BENCHMARK (filterUnitModulated)->ArgsProduct ({{0, 18, 42}, {1, 4}})->Unit (benchmark::kMillisecond);
} // namespace
