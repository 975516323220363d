#include "engine/effects/MasterChain.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The master output stage (EQ, transient shaper, compressor, stereo stage, limiter) at its
// defaults on one 256-sample block at 48 kHz, as the processor runs it after the voices: a
// mono block (both channels the same) and a stereo one. The signal, a sum of detuned saws
// peaking near the knee, keeps the limiter and the DC blocker busy.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void masterOutputStage (benchmark::State& state)
{
    const bool stereo = state.range (0) != 0;
    vantorel::GlobalBindings globals;
    vantorel::MasterChain chain;
    chain.bind (&globals, nullptr, nullptr);
    chain.prepare (sampleRate, blockSize);

    constexpr int blocks = 64;
    juce::AudioBuffer<float> input (2, blockSize * blocks), buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            float x = 0.0f;
            for (int k = 0; k < 3; ++k)
            {
                const double hz = 110.0 * (1.0 + 0.003 * k + (stereo ? 0.002 * c : 0.0));
                const double phase = hz * i / sampleRate;
                x += 0.3f * (float) (2.0 * (phase - std::floor (phase)) - 1.0);
            }
            input.setSample (c, i, x);
        }

    int block = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, block * blockSize, blockSize);
        block = (block + 1) % blocks;
        chain.processOutputStage (buffer, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    state.SetLabel (stereo ? "stereo" : "mono");
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (masterOutputStage)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
