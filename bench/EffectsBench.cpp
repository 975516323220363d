/*
 * Times processBlockEffect on the same seeded noise for a list of effect types and oversampling
 * factors. Each run prepares one slot and one constant parameter table, then processes a new copy
 * of the noise per iteration. The slot is not prepared again between iterations, so it runs on
 * from block to block as in continuous audio.
 */
#include "engine/core/FxCatalogue.h"
#include "engine/effects/BlockEffects.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <random>

// One 512-sample stereo block of each block effect at 48 kHz, every parameter at 0.7 and the
// slot on. "realtime" is seconds of audio processed per second of CPU.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Owns the values the effect reads. pointers refers to values in the same object and params()
// hands out these arrays, so the object must stay in place and outlive what params() returns.
struct SlotParameters
{
    SlotParameters()
    {
        for (int i = 0; i < 160; ++i)
        {
            values[i].store (i == 0 ? 1.0f : 0.7f);
            pointers[i] = &values[i];
        }
        for (auto& o : offsets)
            o.store (0.0f);
    }

    vantorel::FxSlotParams params() const
    {
        vantorel::FxSlotParams p;
        p.table = pointers;
        p.modulationOffsets = offsets;
        return p;
    }

    std::atomic<float> values[160];
    const std::atomic<float>* pointers[160];
    std::atomic<float> offsets[1367];
};

void blockEffect (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const int oversampling = (int) state.range (1);
    state.SetLabel (std::string (vantorel::fxTypes[type].name) + (type == vantorel::fxDrive
                                                                        ? " x" + std::to_string (oversampling)
                                                                        : std::string()));

    auto slot = std::make_unique<vantorel::BlockEffectSlot>();
    slot->prepare (sampleRate);
    auto parameters = std::make_unique<SlotParameters>();
    const auto params = parameters->params();

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, dist (rng));

    for (auto _ : state)
    {
        // The buffer is processed in place; without this copy each iteration would take the
        // previous output as its input. The copy is timed too.
        buffer.makeCopyOf (input, true);
        vantorel::processBlockEffect (type, *slot, buffer, blockSize, params, oversampling);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // One block is 512 / 48000 = 10.67 ms of audio, so an iteration costing 100 us of CPU gives
    // about 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (blockEffect)
    ->Args ({ vantorel::fxDrive, 1 })
    ->Args ({ vantorel::fxDrive, 2 })
    ->Args ({ vantorel::fxDrive, 4 })
    ->Args ({ vantorel::fxRotary, 1 })
    ->Args ({ vantorel::fxSpectral, 1 })
    ->Args ({ vantorel::fxPitch, 1 })
    ->Args ({ vantorel::fxEq, 1 })
    ->Args ({ vantorel::fxStereo, 1 })
    ->Args ({ vantorel::fxSquash, 1 })
    ->Unit (benchmark::kMicrosecond);
