#include "engine/voice/ModelFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// The model filter's cost per voice-second: one second of stereo audio at 48 kHz per iteration,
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

// Constant settings through processBlock, the FILTER slot's and an unmodulated master
// filter's path.
void modelFilterBlocks (benchmark::State& state)
{
    const int model = (int)state.range (0);
    const int factor = (int)state.range (1);
    const auto inputL = seededNoise (1u), inputR = seededNoise (2u);
    std::vector<float> left (blockSize), right (blockSize);

    vantorel::ModelFilter filter;
    filter.reset();
    vantorel::ModelFilterSettings s;
    s.model = model;
    s.stages = vantorel::resolveFilterStages (model, 1);
    s.cutoffPosition = 0.62f;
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
            filter.processBlock (s, left.data(), right.data(), blockSize);
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        benchmark::ClobberMemory();
    }

    label (state, model, factor);
}

BENCHMARK (modelFilterBlocks)
    ->ArgsProduct ({{0, 10, 18, 22, 28, 38, 40, 42}, {1, 2, 4}})
    ->Unit (benchmark::kMillisecond);

// The per-sample interface with the cutoff and amount moving every sample, as a modulated
// master filter drives it: coefficients refresh every 16 samples with their Q.
void modelFilterModulated (benchmark::State& state)
{
    const int model = (int)state.range (0);
    const int factor = (int)state.range (1);
    const auto inputL = seededNoise (3u), inputR = seededNoise (4u);
    const int stages = vantorel::resolveFilterStages (model, 1);

    vantorel::ModelFilter filter;
    filter.reset();

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < voiceSecond; ++i)
        {
            const auto lfo = 0.5f + 0.3f * std::sin ((float)i * 0.0005f);
            const auto amount = 0.4f + 0.2f * lfo;
            const auto cutoffHz = vantorel::filterCutoffFromPosition (lfo);
            const auto character = vantorel::characterBlend (0.3f, amount);

            if (filter.coefficientsDue (model, stages, sampleRate))
            {
                const auto q = vantorel::filterQ (vantorel::filterCharacterAmount (model, 0.5f, lfo, amount),
                                                  character, model, stages);
                filter.refreshCoefficients (model, stages, cutoffHz, q, amount, sampleRate);
            }
            filter.stepCoefficients();

            sum += filter.process (model, stages, 0, inputL[(size_t)i], cutoffHz, character, amount,
                                   sampleRate, factor);
            sum += filter.process (model, stages, 1, inputR[(size_t)i], cutoffHz, character, amount,
                                   sampleRate, factor);
        }
        filter.snapStatesToZero();
        benchmark::DoNotOptimize (sum);
    }

    label (state, model, factor);
}

BENCHMARK (modelFilterModulated)->ArgsProduct ({{0, 18, 42}, {1, 4}})->Unit (benchmark::kMillisecond);
} // namespace
