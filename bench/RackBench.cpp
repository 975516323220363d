/*
 * Times two effect chains, the shared bus rack and one voice's note bank, each holding one of two
 * fixed sets of effect types. All set-up happens before the timed loop: parameters are backed by
 * atomics, their addresses are placed in per-slot tables, and the processor is given those tables.
 * Each iteration then copies the same noise into a work buffer and processes it in place, so the
 * copy is part of the measured time. Effect state carries over from one iteration to the next.
 */
#include "engine/effects/EffectRack.h"
#include "engine/voice/NoteFxBank.h"

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <memory>
#include <random>
#include <string>

// The per-sample effects as the engine runs them: the bus rack with six busy slots on the
// serial lane, and a voice's per-note bank with six listed slots, both on seeded noise at
// 48 kHz in 512-sample blocks with every parameter at 0.6. "realtime" is seconds of audio
// processed per second of CPU (for the bank: per voice).
namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The benchmark argument picks the row, and the position within a row is the slot number.
constexpr std::array<std::array<int, numFxSlots>, 2> rackSets = { {
    { fxChorus, fxFlanger, fxPhaser, fxExciter, fxCrush, fxRuin },
    { fxRing, fxReson, fxShift, fxFilter, fxDelay, fxCrush },
} };

constexpr std::array<std::array<int, numFxSlots>, 2> noteSets = { {
    { fxDrive, fxCrush, fxRuin, fxRing, fxReson, fxShift },
    { fxString, fxDrift, fxVowel, fxSub, fxPunch, fxCrush },
} };

std::string setLabel (const std::array<int, numFxSlots>& types)
{
    std::string label;
    for (int t : types)
        label += (label.empty() ? "" : " ") + std::string (fxTypes[t].name);
    return label;
}

void fillNoise (juce::AudioBuffer<float>& buffer)
{
    // The fixed seed gives every run the same samples. Channel 0 is filled before channel 1 from
    // one generator, so the two channels differ.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, dist (rng));
}

struct RackRig
{
    // A deque never moves its elements when it grows at the end, so the addresses handed out by
    // make() stay valid as later parameters are added.
    std::deque<std::atomic<float>> values;
    GlobalBindings globals;
    FxRackBindings bindings;
    FxSlotDelayLines lines[numFxSlots];
    BlockEffectSlot blockEffects[numFxSlots];
    vantorel::CombReverb reverbs[numFxSlots];
    RoutePlan plan;
    FxSlotConfig config;
    // Declared last so that it is destroyed first, while the bindings, lines and reverbs it was
    // bound to still exist.
    EffectRack rack;

    ParamPtr make (float value) { return &values.emplace_back (value); }

    explicit RackRig (const std::array<int, numFxSlots>& types)
    {
        plan.routes[0].from = moduleFxSerial;
        plan.routes[0].to = moduleMasterFilter;
        plan.routes[0].amount = 1.0f;
        plan.routeCount = 1;
        for (int s = 0; s < numFxSlots; ++s)
        {
            lines[s].prepare (sampleRate);
            config.type[s] = types[(size_t) s];
            config.lane[s] = fxLaneSeries;
            // Entry 0 stands apart from the type's own parameters, which therefore start at 1 +
            // offset: a type with offset 4 and three parameters fills entries 5, 6 and 7.
            bindings.slots[s][0] = make (1.0f);
            for (int k = 0; k < fxParamCount (types[(size_t) s]); ++k)
                bindings.slots[s][1 + fxParamOffset (types[(size_t) s]) + k] = make (0.6f);
        }
        RackResources resources;
        resources.lines = lines;
        resources.blockEffects = blockEffects;
        resources.reverbs = reverbs;
        rack.bind (&globals, &bindings, nullptr, nullptr, resources);
        rack.prepare (sampleRate, blockSize);
    }
};

void rackSixSlots (benchmark::State& state)
{
    const auto& types = rackSets[(size_t) state.range (0)];
    state.SetLabel (setLabel (types));
    auto rig = std::make_unique<RackRig> (types);

    juce::AudioBuffer<float> input (2, blockSize), main (2, blockSize), silent (2, blockSize);
    fillNoise (input);
    silent.clear();
    RackBlock block;
    block.plan = &rig->plan;
    block.busAInput = &silent;
    block.busBInput = &silent;

    for (auto _ : state)
    {
        // Processing overwrites main, so without this copy each block would be fed the previous
        // output. Passing true keeps the existing allocation, which keeps the heap out of the
        // timing.
        main.makeCopyOf (input, true);
        rig->rack.processFxBus (main, blockSize, rig->config, block);
        benchmark::DoNotOptimize (main.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    // 1000 iterations are 512000 samples, or about 10.67 s of audio; if they took 0.1 s of CPU,
    // the counter reads about 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

void noteSixSlots (benchmark::State& state)
{
    const auto& types = noteSets[(size_t) state.range (0)];
    state.SetLabel (setLabel (types));

    std::deque<std::atomic<float>> values;
    const std::atomic<float>* slotParameters[numFxSlots][fxParamsPerSlot] {};
    const std::atomic<float>* const* slotTables[numFxSlots] {};
    NoteFxList list;
    for (int s = 0; s < numFxSlots; ++s)
    {
        const int type = types[(size_t) s];
        // Unlike the rack's table, this one has no leading entry, so offset 4 with three
        // parameters fills entries 4, 5 and 6. The rest stay null, which the read lambda turns
        // into 0.
        for (int k = 0; k < fxParamCount (type); ++k)
            slotParameters[s][fxParamOffset (type) + k] = &values.emplace_back (0.6f);
        slotTables[s] = slotParameters[s];
        list.slot[s] = s;
        list.type[s] = type;
    }
    list.count = numFxSlots;

    const int lineLength = noteFxLineLength (sampleRate);
    // One zeroed block holds four lines end to end. It is declared before the bank and never
    // resized, so the attached pointer outlives its user.
    std::vector<float> lines ((size_t) (4 * lineLength), 0.0f);
    auto bank = std::make_unique<NoteFxBank>();
    bank->attachLines (lines.data(), lineLength);
    bank->seedSlots (0x1234u);

    juce::AudioBuffer<float> input (2, blockSize), lane (2, blockSize);
    fillNoise (input);
    const auto read = [] (int, const std::atomic<float>* p) { return p != nullptr ? p->load() : 0.0f; };

    for (auto _ : state)
    {
        lane.makeCopyOf (input, true);
        // Runs once per block ahead of process(), so the cost of reading the parameters is
        // included in the figure.
        bank->update (&list, 220.0f, sampleRate, slotTables, read);
        float* left = lane.getWritePointer (0);
        bank->process (left, lane.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (left);
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace

// The arguments index the set tables unchecked, so a new value needs a matching row there.
BENCHMARK (rackSixSlots)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (noteSixSlots)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
