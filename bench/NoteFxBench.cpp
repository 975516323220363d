/*
 * Times per-note effect slots in two ways: a single slot driven straight through its kernel, and
 * eight banks gathered in a queue and run together. Both build seeded noise before the timed loop
 * and copy it into work buffers for each stretch, because processing happens in place and would
 * otherwise eat its own input. Effect state carries over from one iteration to the next, so later
 * iterations start from a slot already in use. In the second path every bank is updated before it
 * is queued, and the queue runs last.
 */
#include "engine/core/FxCatalogue.h"
#include "engine/voice/NoteFx.h"
#include "engine/voice/NoteFxLanes.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <random>
#include <string>
#include <vector>

// One second of stereo audio at 48 kHz through one per-note slot of each type, in 512-sample
// blocks with the coefficients rebuilt per block and the slot's kernel run over the block as a
// voice does; every parameter at 0.7.
// "voices" is how many such slots one core could run in real time.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 1;

void noteFx (benchmark::State& state)
{
    const int type = (int)state.range (0);
    state.SetLabel (vantorel::fxTypes[type].name);

    const int lineLength = vantorel::noteFxLineLength (sampleRate);
    // The slot keeps a bare pointer into this vector, which therefore has to outlive it and must
    // not be resized.
    std::vector<float> line ((size_t)(2 * lineLength), 0.0f);
    vantorel::NoteFxState slot;
    slot.line = line.data();
    slot.lineLength = lineLength;
    vantorel::NoteFxSlot::reset (slot);

    vantorel::NoteFxParams params;
    for (auto& p : params.p)
        p = 0.7f;

    const int total = (int)sampleRate * seconds;
    std::vector<float> left ((size_t)total), right ((size_t)total);
    // The fixed seed gives every effect type the same noise, so their timings compare.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int i = 0; i < total; ++i)
    {
        left[(size_t)i] = dist (rng);
        right[(size_t)i] = dist (rng);
    }

    std::vector<float> blockLeft ((size_t)blockSize), blockRight ((size_t)blockSize);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int start = 0; start < total; start += blockSize)
        {
            const auto k = vantorel::computeNoteFxCoefficients (type, params, 220.0f, sampleRate);
            // 48000 is not a multiple of 512: after 93 full blocks the last one holds 384 samples.
            const int end = std::min (total, start + blockSize);
            std::copy (left.begin() + start, left.begin() + end, blockLeft.begin());
            std::copy (right.begin() + start, right.begin() + end, blockRight.begin());
            vantorel::noteFxRunnerFor (k) (k, slot, blockLeft.data(), blockRight.data(), end - start);
            // Reading a sample of each channel into a sum that is kept afterwards stops the
            // compiler from dropping the work.
            sum += blockLeft[0] + blockRight[(size_t)(end - start - 1)];
        }
        benchmark::DoNotOptimize (sum);
    }

    // An iteration is one second of one slot, so 200 iterations per second of run time read as 200
    // voices.
    state.counters["voices"] =
        benchmark::Counter ((double)state.iterations() * seconds, benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (noteFx)
    ->Arg (vantorel::fxDrive)
    ->Arg (vantorel::fxCrush)
    ->Arg (vantorel::fxRuin)
    ->Arg (vantorel::fxRing)
    ->Arg (vantorel::fxReson)
    ->Arg (vantorel::fxShift)
    ->Arg (vantorel::fxString)
    ->Arg (vantorel::fxVowel)
    ->Arg (vantorel::fxSub)
    ->Arg (vantorel::fxPunch)
    ->Arg (vantorel::fxDrift)
    ->Unit (benchmark::kMillisecond);

namespace
{
// The same second through eight voices' banks at once, as a group renders them: one slot of the
// type per bank (its own note), the banks queued and run together in 256-sample stretches.
// "voices" counts each bank.
void noteFxLanes (benchmark::State& state)
{
    constexpr int banks = 8, stretch = 256;
    const int type = (int)state.range (0);
    state.SetLabel (vantorel::fxTypes[type].name);

    const int lineLength = vantorel::noteFxLineLength (sampleRate);
    std::vector<float> lines ((size_t)(banks * 4 * lineLength), 0.0f);
    std::vector<vantorel::NoteFxBank> bank (banks);
    vantorel::NoteFxList list;
    list.count = 1;
    list.slot[0] = 0;
    list.type[0] = type;
    // Each bank gets its own region of four line lengths; bank 3 starts at 12 * lineLength.
    for (int j = 0; j < banks; ++j)
        bank[(size_t)j].attachLines (lines.data() + (size_t)j * 4 * (size_t)lineLength, lineLength);

    const int total = (int)sampleRate * seconds;
    std::vector<float> input ((size_t)total);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& x : input)
        x = dist (rng);

    // Bank j works in its own 256 floats from j * 256, since all eight buffers must stay intact
    // until the queue runs.
    std::vector<float> left ((size_t)(banks * stretch)), right ((size_t)(banks * stretch));
    const auto read = [] (int, const std::atomic<float>*) { return 0.7f; };
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int start = 0; start < total; start += stretch)
        {
            // The 188th and last stretch is 128 samples long.
            const int length = std::min (stretch, total - start);
            vantorel::NoteFxLaneQueue queue;
            for (int j = 0; j < banks; ++j)
            {
                float* l = left.data() + j * stretch;
                float* r = right.data() + j * stretch;
                std::copy (input.begin() + start, input.begin() + start + length, l);
                std::copy (input.begin() + start, input.begin() + start + length, r);
                // Frequencies run from 220 for bank 0 to 990 for bank 7.
                bank[(size_t)j].update (&list, 110.0f * (float)(j + 2), sampleRate, nullptr, read);
                queue.add (bank[(size_t)j], l, r, length);
            }
            queue.run();
            // Both samples come from bank 0 and are valid only after the run.
            sum += left[0] + right[(size_t)(length - 1)];
        }
        benchmark::DoNotOptimize (sum);
    }

    state.counters["voices"] =
        benchmark::Counter ((double)state.iterations() * seconds * banks, benchmark::Counter::kIsRate);
}
} // namespace

// These types are also in the single-slot list, so the two "voices" figures can be set side by
// side.
BENCHMARK (noteFxLanes)
    ->Arg (vantorel::fxString)
    ->Arg (vantorel::fxPunch)
    ->Arg (vantorel::fxDrift)
    ->Unit (benchmark::kMillisecond);
