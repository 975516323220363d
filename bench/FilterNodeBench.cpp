#include "engine/voice/FilterLanes.h"
#include "engine/voice/FilterNode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

// One voice filter node's cost per second of audio: a stereo second at 48 kHz per iteration,
// driven the way the voice drives it, one sample at a time.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int audioSecond = 48000;

std::vector<float> seededNoise (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t)audioSecond);
    for (auto& x : v)
        x = dist (rng);
    return v;
}

struct SteadyValues
{
    float amountValue = 0.5f;
    float character() const { return 0.0f; }
    float drive() const { return 0.0f; }
    float amount() const { return amountValue; }
    float cutoff() const { return 0.62f; }
    float envAmount() const { return 0.5f; }
    float velocityAmount() const { return 0.5f; }
    float resonance() const { return 0.3f; }
};

// range(0): model, range(1): slope, range(2): oversampling, range(3): 1 to move the amount
// every sample (a modulated amount).
void filterNodeSecond (benchmark::State& state)
{
    const int model = (int)state.range (0);
    const auto inputL = seededNoise (1u), inputR = seededNoise (2u);

    vantorel::FilterNodeState node;
    vantorel::resetFilterNode (node);
    vantorel::FilterNodeBlock block;
    block.model = model;
    block.slope = (int)state.range (1);
    block.oversampling = (int)state.range (2);
    block.sampleRate = sampleRate;
    block.noteHz = 220.0f;
    block.velocity = 0.8f;
    block.peakDecay = 0.9995f;
    const bool moving = state.range (3) != 0;

    SteadyValues values;
    vantorel::VoicePoolView noPool;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < audioSecond; ++i)
        {
            block.envelopeLevel = 0.5f;
            if (moving)
                values.amountValue = 0.4f + 0.2f * (float)(i & 1023) / 1024.0f;
            auto l = inputL[(size_t)i], r = inputR[(size_t)i];
            vantorel::processFilterNode (node, block, values, l, r, noPool);
            sum += l + r;
        }
        vantorel::snapFilterNodeStates (node);
        benchmark::DoNotOptimize (sum);
    }

    state.SetLabel (std::string (vantorel::filterModels[model].name) + " slope " +
                    std::to_string (block.slope) + " x" + std::to_string (block.oversampling) +
                    (moving ? " moving amount" : ""));
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
}

// The same second the way the voice runs a node that no feedback reaches: 64-sample stretches
// in spans between refreshes, single samples where the span stops.
void filterNodeSpanSecond (benchmark::State& state)
{
    const int model = (int)state.range (0);
    auto inputL = seededNoise (1u), inputR = seededNoise (2u);

    vantorel::FilterNodeState node;
    vantorel::resetFilterNode (node);
    vantorel::FilterNodeBlock block;
    block.model = model;
    block.slope = (int)state.range (1);
    block.oversampling = (int)state.range (2);
    block.sampleRate = sampleRate;
    block.noteHz = 220.0f;
    block.velocity = 0.8f;
    block.peakDecay = 0.9995f;
    block.envelopeLevel = 0.5f;

    SteadyValues values;
    vantorel::VoicePoolView noPool;
    std::vector<float> left ((size_t)audioSecond), right ((size_t)audioSecond);

    for (auto _ : state)
    {
        left = inputL;
        right = inputR;
        for (int start = 0; start < audioSecond; start += 64)
        {
            const int length = std::min (64, audioSecond - start);
            float* l = left.data() + start;
            float* r = right.data() + start;
            for (int i = 0; i < length;)
            {
                const int run = vantorel::runFilterNodeSpan (node, block, 0.0f, 0.0f, &values.amountValue, 0,
                                                             l + i, r + i, length - i, noPool);
                if (run > 0)
                {
                    i += run;
                    continue;
                }
                vantorel::processFilterNode (node, block, values, l[i], r[i], noPool);
                ++i;
            }
        }
        vantorel::snapFilterNodeStates (node);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.SetLabel (std::string (vantorel::filterModels[model].name) + " slope " +
                    std::to_string (block.slope) + " x" + std::to_string (block.oversampling) + " spans");
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter ((double)state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK (filterNodeSpanSecond)
    ->ArgsProduct ({{0, 14, 42}, {1}, {1, 4}})
    ->Unit (benchmark::kMillisecond);

// The default "LP" 24 dB first, then a few character rows.
BENCHMARK (filterNodeSecond)->Args ({0, 1, 1, 0})->Unit (benchmark::kMillisecond);
BENCHMARK (filterNodeSecond)->Args ({0, 1, 1, 1})->Unit (benchmark::kMillisecond);
BENCHMARK (filterNodeSecond)->Args ({0, 1, 4, 0})->Unit (benchmark::kMillisecond);
BENCHMARK (filterNodeSecond)
    ->ArgsProduct ({{14, 18, 28, 38, 42}, {1}, {1, 4}, {0}})
    ->Unit (benchmark::kMillisecond);

// Eight voices' nodes of one model side by side in the lanes over 256-sample stretches, the
// grouped render's filter loop without its refreshes: range(0) the model, range(1) 1 for mono
// voices (one lane each, one register), 2 for stereo ones (two lanes each, two registers). The
// counter is voice-seconds per CPU second, so the two layouts compare directly: a stage's
// recursion is serial per lane, and what a second register costs shows how much of the loop
// waits on it.
void filterLanesStretch (benchmark::State& state)
{
    if (!vantorel::FilterLanes::available())
    {
        state.SkipWithError ("no AVX2 lanes on this processor");
        return;
    }
    constexpr int members = vantorel::FilterLanes::maxMembers, length = vantorel::FilterLanes::maxLength;
    const bool stereo = state.range (1) == 2;
    vantorel::FilterNodeState nodes[members];
    vantorel::FilterNodeBlock blocks[members];
    std::vector<std::vector<float>> rows;
    SteadyValues values;
    vantorel::VoicePoolView noPool;
    for (int m = 0; m < members; ++m)
    {
        vantorel::resetFilterNode (nodes[m]);
        auto& block = blocks[m];
        block.model = (int)state.range (0);
        block.sampleRate = sampleRate;
        block.noteHz = 110.0f * (float)(m + 1);
        block.velocity = 0.8f;
        block.peakDecay = 0.9995f;
        block.envelopeLevel = 0.5f;
        float l = 0.1f, r = 0.1f;
        vantorel::processFilterNode (nodes[m], block, values, l, r, noPool); // voices the node
        for (const unsigned seed : {2u * (unsigned)m + 1u, 2u * (unsigned)m + 2u})
        {
            auto noise = seededNoise (seed);
            noise.resize ((size_t)length);
            rows.push_back (std::move (noise));
        }
    }
    vantorel::PlainCascadeShape shape;
    if (vantorel::laneCascadeBudget (nodes[0], blocks[0], 0.0f, 0.0f, values.amount(), shape) < 0)
    {
        state.SkipWithError ("this model does not take the lanes");
        return;
    }
    auto lanes = std::make_unique<vantorel::FilterLanes>();
    for (auto _ : state)
    {
        lanes->begin (shape, length);
        for (int m = 0; m < members; ++m)
        {
            const float* left = rows[(size_t)(2 * m)].data();
            lanes->add (nodes[m], blocks[m], left, stereo ? rows[(size_t)(2 * m + 1)].data() : left, 0.2f);
        }
        lanes->setInputs();
        benchmark::DoNotOptimize (lanes->run (0, length));
        for (int m = 0; m < members; ++m)
            lanes->store (m);
    }
    state.SetLabel (std::string (vantorel::filterModels[blocks[0].model].name) + ", " + std::to_string (shape.stages)
                    + " stages, " + (stereo ? "stereo" : "mono") + " voices");
    state.counters["voice_s_per_cpu_s"] = benchmark::Counter (
        (double)state.iterations() * members * length / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace
BENCHMARK (filterLanesStretch)->ArgsProduct ({{0, 8}, {1, 2}})->Unit (benchmark::kMicrosecond);
