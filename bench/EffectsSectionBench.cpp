/*
 * Runs the effects section as one unit, once on noise that keeps it awake and once on silence
 * after it has gone to sleep. Section owns the parameter values, the buffers and the processors,
 * and its constructor binds and prepares them. Its process() either runs the rack and the master
 * filter or skips both, then runs the master chain on the result. The silence tracker carries the
 * sleep state from one block to the next, so the asleep benchmark must first feed silent blocks
 * until it reports sleep.
 */
#include "engine/effects/EffectRack.h"
#include "engine/effects/MasterChain.h"
#include "engine/effects/MasterFilter.h"
#include "engine/effects/SilenceTracker.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <random>

// One 512-sample stereo block of the effects section at 48 kHz: the bus stage with six busy
// slots (rack and block effects on all three lanes), the master filter, silence tracking and
// the master chain; and the same section asleep, which only scans its inputs for silence.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The bindings and the rack are given addresses of members of this same object, so a Section has
// to stay where it was built.
struct Section
{
    // A deque, because emplace_back leaves existing elements where they are. The bindings keep
    // pointers to them, which a growing vector would invalidate.
    std::deque<std::atomic<float>> values;
    vantorel::GlobalBindings globals;
    vantorel::FxRackBindings rackBindings;
    vantorel::FxSlotDelayLines lines[vantorel::numFxSlots];
    vantorel::BlockEffectSlot blockEffects[vantorel::numFxSlots];
    vantorel::CombReverb reverbs[vantorel::numFxSlots];
    vantorel::RoutePlan plan;
    vantorel::FxSlotConfig config;
    vantorel::EffectRack rack;
    vantorel::MasterFilter masterFilter;
    vantorel::MasterChain chain;
    vantorel::SilenceTracker tracker;
    // The bus inputs and mflt are cleared once in the constructor. mflt is only scanned for
    // silence in process() and goes no further.
    juce::AudioBuffer<float> busAInput { 2, blockSize }, busBInput { 2, blockSize }, mflt { 2, blockSize };

    vantorel::ParamPtr make (float v)
    {
        values.emplace_back (v);
        return &values.back();
    }

    Section()
    {
        using namespace vantorel;
        // types and lanes are read by the same index: slots 0 and 1 (delay, chorus) run in series,
        // slots 2 and 4 (reverb, EQ) on bus A, slots 3 and 5 (filter, crush) on bus B.
        const int types[numFxSlots] = { fxDelay, fxChorus, fxReverb, fxFilter, fxEq, fxCrush };
        const int lanes[numFxSlots] = { fxLaneSeries, fxLaneSeries, fxLaneBusA, fxLaneBusB, fxLaneBusA, fxLaneBusB };
        for (int s = 0; s < numFxSlots; ++s)
        {
            config.type[s] = types[s];
            config.lane[s] = lanes[s];
            rackBindings.slots[s][0] = make (1.0f);
            for (int k = 1; k < FxRackBindings::entriesPerSlot; ++k)
                rackBindings.slots[s][k] = make (0.7f);
            lines[s].prepare (sampleRate);
            blockEffects[s].prepare (sampleRate);
            reverbs[s].setSampleRate (sampleRate);
        }
        // "Digital": the BBD character adds noise into its feedback loop, which never sleeps.
        values.emplace_back (0.0f);
        // Replaces the 0.7 bound by the loop above, so it has to come after it. Slot 0 must hold
        // the delay for this index to fit; the leading 1 steps over entry 0, which the loop sets
        // apart at 1.0.
        rackBindings.slots[0][1 + fxParamOffset (fxDelay) + 7] = &values.back();
        // The serial lane feeds the master filter directly and also both buses, and each bus
        // returns to the master filter, so all three lanes carry signal although the external bus
        // inputs are silent.
        const std::pair<int, int> routes[] = { { moduleFxSerial, moduleMasterFilter }, { moduleFxSerial, moduleFxBusA },
                                               { moduleFxSerial, moduleFxBusB }, { moduleFxBusA, moduleMasterFilter },
                                               { moduleFxBusB, moduleMasterFilter } };
        for (const auto& [from, to] : routes)
        {
            plan.routes[plan.routeCount].from = from;
            plan.routes[plan.routeCount].to = to;
            ++plan.routeCount;
        }

        globals.masterFilterOn = make (1.0f);
        globals.masterFilterCutoff = make (0.7f);
        globals.eqOn = make (1.0f);
        globals.eqLow = make (0.7f);
        globals.transientAttack = make (0.7f);
        globals.compressorThreshold = make (0.5f);

        RackResources resources;
        resources.lines = lines;
        resources.blockEffects = blockEffects;
        resources.reverbs = reverbs;
        rack.bind (&globals, &rackBindings, nullptr, nullptr, resources);
        rack.prepare (sampleRate, blockSize);
        masterFilter.bind (&globals, nullptr, nullptr);
        masterFilter.prepare (sampleRate);
        chain.bind (&globals, nullptr, nullptr);
        chain.prepare (sampleRate, blockSize);
        tracker.prepare (sampleRate);
        busAInput.clear();
        busBInput.clear();
        mflt.clear();
    }

    // 1.0e-8 is 160 dB below a full scale of 1.0, so tiny residues still count as silence.
    static bool quiet (const juce::AudioBuffer<float>& b) noexcept
    {
        return vantorel::SilenceTracker::peakOf (&b, blockSize) < 1.0e-8f;
    }

    void process (juce::AudioBuffer<float>& main) noexcept
    {
        // The && stops at the first buffer that is not quiet: with noise in main only main is
        // scanned, while a silent block pays for all four scans.
        const bool inputsSilent = quiet (main) && quiet (mflt) && quiet (busAInput) && quiet (busBInput);
        if (tracker.shouldSkip (inputsSilent))
        {
            main.clear();
            rack.clearForSleep();
        }
        else
        {
            vantorel::RackBlock block;
            block.plan = &plan;
            block.busAInput = &busAInput;
            block.busBInput = &busBInput;
            rack.processFxBus (main, blockSize, config, block);
            masterFilter.processMasterFilter (main, blockSize);
            // Tracking comes after the rack and the master filter, so it sees their output, tails
            // included, but not what the master chain does to it.
            tracker.trackSilence (inputsSilent, main, blockSize, rack.silenceSignals());
        }
        // The chain runs in both branches, so the asleep timing includes these five stages as well
        // as the silence scan.
        chain.processEq (main, blockSize);
        chain.processTransientShaper (main, blockSize);
        chain.processCompressor (main);
        chain.processStereoOutput (main, blockSize);
        chain.processLimiter (main, blockSize);
    }
};

void effectsSectionBusy (benchmark::State& state)
{
    auto section = std::make_unique<Section>();
    juce::AudioBuffer<float> input (2, blockSize), main (2, blockSize);
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, dist (rng));

    for (auto _ : state)
    {
        // process() overwrites main, so the noise is copied in again for each block. Its peak lies
        // far above the quiet threshold, which keeps inputsSilent false.
        main.makeCopyOf (input, true);
        section->process (main);
        benchmark::DoNotOptimize (main.getReadPointer (0));
    }
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void effectsSectionAsleep (benchmark::State& state)
{
    auto section = std::make_unique<Section>();
    juce::AudioBuffer<float> main (2, blockSize);
    // Reach sleep: 13.6 s of silence at every output.
    for (int i = 0; i < (int) (sampleRate * 60.0) / blockSize && ! section->tracker.isAsleep(); ++i)
    {
        // The loop gives up after 2880000 / 512 = 5625 blocks, one minute of audio; 13.6 s is 1275
        // blocks.
        main.clear();
        section->process (main);
    }
    // After SkipWithError the timed loop below runs no iterations, so an awake section is reported
    // as an error instead of being timed as asleep.
    if (! section->tracker.isAsleep())
        state.SkipWithError ("the section did not fall asleep");

    for (auto _ : state)
    {
        // Clears whatever the master chain left in main, so each timed block starts from silent
        // input.
        main.clear();
        section->process (main);
        benchmark::DoNotOptimize (main.getReadPointer (0));
    }
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

BENCHMARK (effectsSectionBusy)->Unit (benchmark::kMicrosecond);
BENCHMARK (effectsSectionAsleep)->Unit (benchmark::kMicrosecond);
} // namespace
