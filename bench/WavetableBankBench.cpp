#include "engine/wavetables/WavetableBank.h"

#include <benchmark/benchmark.h>

// How long building each bank takes: rendering its frames and band-limiting them into the 19
// levels. Each iteration builds into a fresh bank, so nothing is cached between iterations.
static void buildBank (benchmark::State& state)
{
    const int index = (int) state.range (0);
    state.SetLabel (vantorel::wavetableCatalogue[index].id);

    for (auto _ : state)
    {
        vantorel::WavetableBank bank;
        benchmark::DoNotOptimize (bank.build (index));
    }

    state.counters["frames"] = vantorel::wavetableCatalogue[index].frameCount;
    // Seconds per frame.
    state.counters["per_frame"] = benchmark::Counter (
        (double) vantorel::wavetableCatalogue[index].frameCount * (double) state.iterations(),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK (buildBank)->DenseRange (0, vantorel::numWavetables - 1)->Unit (benchmark::kMillisecond)->Iterations (3);

// The oscillator's read path: one mip-blended read per call.
static void readTable (benchmark::State& state)
{
    vantorel::WavetableBank bank;
    const auto* table = bank.build (49);
    float phase = 0.0f, sum = 0.0f;

    for (auto _ : state)
    {
        sum += vantorel::Wavetable::readAtIncrement (*table, 37.3f, phase, 0.01);
        phase += 0.0101f;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }

    benchmark::DoNotOptimize (sum);
}

BENCHMARK (readTable);

// A builder pass with nothing requested, as every 5 ms pass at idle is (one in fifty also runs
// the eviction pass). Goal: a few nanoseconds, so the thread costs its wake and nothing more.
static void idleBuilderPass (benchmark::State& state)
{
    vantorel::WavetableBank bank;
    std::atomic<int> indices[3] { { 0 }, { 0 }, { 0 } };
    vantorel::WavetableBank::Client client (bank, indices, false);

    for (auto _ : state)
        client.servicePass();
}

BENCHMARK (idleBuilderPass);
