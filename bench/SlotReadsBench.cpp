#include "engine/voice/PlainSlotReads.h"
#include "engine/wavetables/WavetableBank.h"

#include "BenchPatches.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The plain slot reads alone, as a block of the matched patch runs them: three slots a voice
// (the saw bank, each slot its own sums at equal gains), four voices' slots a call, 256 samples.
// slotReadsNotes spans the notes the processor bench holds (127 down, one a voice), so its table
// and kernel lines are the processor's; slotReadsLevel holds every slot at one increment, so the
// lines stay in the first-level cache and the figure is the arithmetic of one kind of read:
// 0 no level blend, 1 a blend of two levels of one size, 2 a blend with the level of half the size.

namespace
{
using namespace vantorel;

constexpr int sawBank = 1; // "Saw Rolloff", the bench patch's wave

const float* cycleAt (const Wavetable& t, int level)
{
    return t.samples + t.levelOffset[level] + wavetableGuardSamples;
}

PlainRead readFor (const Wavetable& t, float increment)
{
    const auto mip = chooseMipLevel (increment);
    PlainRead r {};
    r.size = levelSizes[mip.level];
    r.blend = mip.blend < 0.001f ? 0.0f : mip.blend;
    r.sizeNext = r.blend != 0.0f ? levelSizes[mip.level + 1] : 0;
    r.amount = 0.0f;
    r.below = r.above = cycleAt (t, mip.level);
    r.belowNext = r.aboveNext = r.blend != 0.0f ? cycleAt (t, mip.level + 1) : nullptr;
    return r;
}

struct Slots
{
    static constexpr int count = bench::blockSize;

    std::vector<PlainSlotRun> runs;
    std::vector<PlainRead> reads;
    std::vector<float> sums; // two channels a slot
    float glide[count], level[count];

    explicit Slots (const std::vector<float>& increments)
    {
        const auto* table = WavetableBank::instance().getOrBuild (sawBank);
        const int slots = (int)increments.size();
        sums.assign ((size_t)slots * 2 * count, 0.0f);
        for (int n = 0; n < count; ++n)
        {
            glide[n] = 1.0f;
            level[n] = 0.8f;
        }
        for (int i = 0; i < slots; ++i)
        {
            PlainSlotRun run;
            run.glide = glide;
            run.steadyGlide = true;
            run.level = level;
            run.left = sums.data() + (size_t)i * 2 * count;
            run.right = run.left + count;
            run.overwrite = true;
            run.count = count;
            run.phase = 0.1 + 0.37 * i - std::floor (0.1 + 0.37 * i);
            run.increment = increments[(size_t)i];
            runs.push_back (run);
            reads.push_back (readFor (*table, increments[(size_t)i]));
        }
    }

    void render() noexcept
    {
        constexpr int perCall = 12;
        for (size_t i = 0; i < runs.size(); i += perCall)
            renderPlainSlots (runs.data() + i, reads.data() + i,
                              (int)std::min<size_t> (perCall, runs.size() - i));
    }
};

void runSlots (benchmark::State& state, Slots& slots)
{
    for (auto _ : state)
    {
        slots.render();
        benchmark::DoNotOptimize (slots.sums.data());
    }
    state.SetItemsProcessed (state.iterations() * (std::int64_t)slots.runs.size() * Slots::count);
}

void slotReadsNotes (benchmark::State& state)
{
    const float detune[3] = {1.0f, 1.0005f, 0.9995f};
    std::vector<float> increments;
    for (int k = 0; k < (int)state.range (0); ++k)
        for (float d : detune)
            increments.push_back (
                (float)(440.0 * std::pow (2.0, (127 - k - 69) / 12.0) / bench::sampleRate) * d);
    Slots slots (increments);
    runSlots (state, slots);
}

void slotReadsLevel (benchmark::State& state)
{
    // Increments whose mip choice falls mid-level: level 18 alone, levels 4 and 5 (1024 and 1024
    // samples), levels 3 and 4 (2048 and 1024).
    const float increments[3] = {0.3f, 0.00148f, 0.001046f};
    Slots slots (std::vector<float> (3 * 64, increments[state.range (0)]));
    runSlots (state, slots);
}
} // namespace

BENCHMARK (slotReadsNotes)->Arg (64)->Arg (128);
BENCHMARK (slotReadsLevel)->DenseRange (0, 2);
