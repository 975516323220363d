/*
 * Drives the effect rack's bus stage with impulses, constants and sines and checks timing, levels
 * and sleep state in what comes out. The fixture owns the bindings, delay lines, effects and route
 * plan that the rack is given by pointer or array. A test first adds routes and parameter values,
 * then calls start, which empties the lines and binds and prepares the rack, and only then
 * processes audio. The last two tests run no audio and look at the slot settings and the chain
 * order directly.
 */
#include "engine/effects/EffectRack.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum DelayIndex
{
    dTime = 0, dFeedback, dMix, dSync, dPingPong, dPre, dWidth, dMode, dHiCut, dBits
};

int mixIndexFor (int type)
{
    // The position of the mix parameter depends on the effect type, so a test that loops over
    // types has to look it up here.
    return type == fxRuin || type == fxReson ? 4 : type == fxFilter ? 5 : 2;
}

struct EffectRackFixture : ::testing::Test
{
    test::ParamStore store;
    GlobalBindings globals;
    FxRackBindings rackBindings;
    FxSlotDelayLines lines[numFxSlots];
    BlockEffectSlot blockEffects[numFxSlots];
    vantorel::CombReverb reverbs[numFxSlots];
    RoutePlan plan;
    FxSlotConfig config;
    // Declared after the bindings, lines and effects it is bound to, so it is destroyed before
    // them.
    EffectRack rack;
    juce::AudioBuffer<float> busAInput { 2, blockSize }, busBInput { 2, blockSize };

    void SetUp() override
    {
        for (auto& l : lines)
            l.prepare (sampleRate);
        busAInput.clear();
        busBInput.clear();
        route (moduleFxSerial, moduleMasterFilter);
    }

    void route (int from, int to)
    {
        // Routes are appended and never replaced. SetUp already adds the serial lane to the master
        // filter, so each test adds only the bus routes it needs on top.
        plan.routes[plan.routeCount].from = from;
        plan.routes[plan.routeCount].to = to;
        plan.routes[plan.routeCount].amount = 1.0f;
        ++plan.routeCount;
    }

    void start()
    {
        // A test may call this several times; without the clearing, echoes left in the lines by an
        // earlier run would appear in the next one.
        for (auto& l : lines)
        {
            l.delay.clear();
            l.chorus.clear();
            l.flanger.clear();
            l.preDelay.clear();
        }
        RackResources resources;
        resources.lines = lines;
        resources.blockEffects = blockEffects;
        resources.reverbs = reverbs;
        rack.bind (&globals, &rackBindings, nullptr, nullptr, resources);
        rack.prepare (sampleRate, blockSize);
    }

    // A DELAY on slot 0: 1/4 synced (row 8), Digital with an open hi-cut and 16 bits.
    void addDelay (int lane, float feedback, bool pingPong)
    {
        config.type[0] = fxDelay;
        config.lane[0] = lane;
        // 8.5 / 16 lies in the middle of row 8, so rounding cannot select the row next to it.
        store.slotParam (rackBindings, 0, fxDelay, dTime, 8.5f / 16.0f);
        store.slotParam (rackBindings, 0, fxDelay, dSync, 1.0f);
        store.slotParam (rackBindings, 0, fxDelay, dMix, 1.0f);
        store.slotParam (rackBindings, 0, fxDelay, dFeedback, feedback);
        store.slotParam (rackBindings, 0, fxDelay, dPingPong, pingPong ? 1.0f : 0.0f);
        store.slotParam (rackBindings, 0, fxDelay, dHiCut, 1.0f);
        store.slotParam (rackBindings, 0, fxDelay, dBits, 1.0f);
        store.slotParam (rackBindings, 0, fxDelay, 16, 0.5f); // right time ratio 1
        store.slotParam (rackBindings, 0, fxDelay, 17, 0.5f); // right feedback as the left
    }

    // Runs `total` samples of an impulse (left only, or both) through the bus stage; returns
    // the main output, and the lane A output when asked.
    std::vector<float> run (int total, int channel, bool stereoImpulse, std::vector<float>* laneA = nullptr,
                            double tempo = 120.0)
    {
        std::vector<float> out;
        RackBlock block;
        block.plan = &plan;
        block.busAInput = &busAInput;
        block.busBInput = &busBInput;
        block.tempo = tempo;
        // Runs whole blocks, so the result may be longer than asked: 25024 samples become 49
        // blocks, or 25088 samples. Indexes below `total` are therefore valid.
        for (int done = 0; done < total; done += blockSize)
        {
            juce::AudioBuffer<float> main (2, blockSize);
            main.clear();
            // Only the very first sample of the run carries the impulse; later blocks are silent,
            // so anything in them comes from an effect.
            if (done == 0)
            {
                main.setSample (0, 0, 1.0f);
                if (stereoImpulse)
                    main.setSample (1, 0, 1.0f);
            }
            // Works in place: the serial signal goes in through `main` and the mixed output comes
            // back in it. Lane A has to be read before the next call writes its own block.
            rack.processFxBus (main, blockSize, config, block);
            for (int i = 0; i < blockSize; ++i)
            {
                out.push_back (main.getSample (channel, i));
                if (laneA != nullptr)
                    laneA->push_back (rack.laneAOut().getSample (channel, i));
            }
        }
        return out;
    }

    static float windowSum (const std::vector<float>& x, int from, int length)
    {
        // Adds signed samples rather than taking a peak, so an echo smeared over several samples
        // by the loop still measures as its total gain. The window stops at the end of the data.
        float sum = 0.0f;
        for (int i = from; i < from + length && i < (int) x.size(); ++i)
            sum += x[(size_t) i];
        return sum;
    }
};

TEST_F (EffectRackFixture, SyncedDelayEchoesAtTheNoteLength)
{
    // 1/4 at 120 bpm = 0.5 s = 24000 samples; 1/8 at 90 bpm = 1/3 s = 16000.
    struct Case
    {
        float time;
        double tempo;
        int echo;
    };
    // The last row of the time table at 240 bpm gives 96000 samples, which is 2 s or eight quarter
    // notes.
    const Case cases[] = { { 8.5f / 16.0f, 120.0, 24000 }, { 5.5f / 16.0f, 90.0, 16000 }, { 1.0f, 240.0, 96000 } };
    for (const auto& c : cases)
    {
        rackBindings = {};
        addDelay (fxLaneSeries, 0.0f, false);
        // Writes into the value that addDelay has just bound, so the binding itself stays as it
        // is.
        store.set (rackBindings.slots[0][1 + fxParamOffset (fxDelay) + dTime], c.time);
        start();
        const auto out = run (c.echo + 2048, 0, true, nullptr, c.tempo);
        // The dry impulse stays at full level even with mix at 1, and the first echo comes at the
        // same level.
        EXPECT_FLOAT_EQ (out[0], 1.0f);
        EXPECT_NEAR (out[(size_t) c.echo], 1.0f, 1.0e-6f) << c.echo;
        EXPECT_NEAR (windowSum (out, 1, c.echo - 1), 0.0f, 1.0e-6f);
    }
}

TEST_F (EffectRackFixture, FeedbackDecaysByTheLoopGain)
{
    addDelay (fxLaneSeries, 0.5f, false); // feedback (0.75 + 0.23 x 0) x 0.5 = 0.375
    start();
    // Long enough for three echoes, at 24000, 48000 and 72000, with levels of 1, 0.375 and about
    // 0.141. The windows open 16 samples early to catch any spread ahead of the echo.
    const auto out = run (24000 * 3 + 4096, 0, true);
    const float second = windowSum (out, 48000 - 16, 2048);
    const float third = windowSum (out, 72000 - 16, 2048);
    EXPECT_NEAR (second, 0.375f, 0.01f);
    EXPECT_NEAR (third, 0.375f * 0.375f, 0.01f);
}

TEST_F (EffectRackFixture, PingPongAlternatesSides)
{
    addDelay (fxLaneSeries, 0.5f, true);
    start();
    std::vector<float> right;
    const auto left = run (24000 * 2 + 4096, 0, false);
    // Each run returns one channel, so the other side needs a second run, and that has to begin
    // from the same empty state as the first.
    rack.resetSlot (0, fxDelay);
    start();
    right = run (24000 * 2 + 4096, 1, false);

    // The impulse enters on the left only. Its first echo is on the right at full level, and the
    // second crosses back to the left after one pass through the feedback of 0.375.
    EXPECT_NEAR (windowSum (left, 24000 - 16, 2048), 0.0f, 1.0e-6f);
    EXPECT_NEAR (windowSum (right, 24000 - 16, 2048), 1.0f, 1.0e-5f);
    EXPECT_NEAR (windowSum (left, 48000 - 16, 2048), 0.375f, 0.01f);
    EXPECT_NEAR (windowSum (right, 48000 - 16, 2048), 0.0f, 1.0e-6f);
}

TEST_F (EffectRackFixture, SendsReachTheBusAndOnlyItsEffectIsHeard)
{
    // Serial lane sent at 0.5 into bus A, which holds the DELAY: the echo comes at half level and
    // the dry send itself is taken out again.
    route (moduleFxSerial, moduleFxBusA);
    route (moduleFxBusA, moduleMasterFilter);
    globals.fxSend = store.make (0.5f);
    addDelay (fxLaneBusA, 0.0f, false);
    start();
    std::vector<float> laneA;
    const auto out = run (24000 + 1024, 0, true, &laneA);
    // If the dry send leaked through the bus, this sample would be 1.5 instead of 1.
    EXPECT_NEAR (out[0], 1.0f, 1.0e-6f);     // dry level 1
    EXPECT_NEAR (laneA[0], 0.0f, 1.0e-6f);   // no dry send on the bus output
    EXPECT_NEAR (out[24000], 0.5f, 1.0e-6f); // pan centre and width 1 keep the level
    EXPECT_NEAR (laneA[24000], 0.5f, 1.0e-6f);
}

TEST_F (EffectRackFixture, ASendIntoBusBReachesItsEffect)
{
    // The DELAY sits on bus B alone, with bus A empty: bus B still runs.
    route (moduleFxSerial, moduleFxBusB);
    route (moduleFxBusB, moduleMasterFilter);
    // The same half-level send as for bus A, so the expected figures match: the dry impulse at 1
    // and the echo at 0.5.
    globals.fxSend = store.make (0.5f);
    addDelay (fxLaneBusB, 0.0f, false);
    start();
    const auto out = run (24000 + 1024, 0, true);
    EXPECT_NEAR (out[0], 1.0f, 1.0e-6f);
    EXPECT_NEAR (out[24000], 0.5f, 1.0e-6f);
}

TEST_F (EffectRackFixture, DryLevelAndDuck)
{
    route (moduleFxBusA, moduleMasterFilter);
    globals.fxDryLevel = store.make (0.25f);
    globals.fxDuck = store.make (1.0f);
    start();

    RackBlock block;
    block.plan = &plan;
    block.busAInput = &busAInput;
    block.busBInput = &busBInput;
    juce::AudioBuffer<float> main (2, 4);
    const float serial[4] = { 0.0f, 0.1f, 0.5f, 0.8f };
    for (int i = 0; i < 4; ++i)
    {
        main.setSample (0, i, serial[i]);
        main.setSample (1, i, serial[i]);
        // Bus A is fed directly and no route leads into it from the serial lane, so its level does
        // not depend on the serial signal except through ducking.
        busAInput.setSample (0, i, 0.4f);
        busAInput.setSample (1, i, 0.4f);
    }
    rack.processFxBus (main, 4, config, block);
    for (int i = 0; i < 4; ++i)
    {
        // Ducking at full amount follows each serial sample: 0 leaves the bus at 1, 0.1 lowers it
        // to 0.8, and from 0.5 up it is silent. For 0.1 the output is 0.025 + 0.32 = 0.345.
        const float duck = 1.0f - juce::jmin (1.0f, 2.0f * serial[i]);
        EXPECT_NEAR (rack.dryOut().getSample (0, i), 0.25f * serial[i], 1.0e-6f);
        EXPECT_NEAR (rack.laneAOut().getSample (0, i), 0.4f * duck, 1.0e-6f) << i;
        EXPECT_NEAR (main.getSample (1, i), 0.25f * serial[i] + 0.4f * duck, 1.0e-6f) << i;
        // The send is taken before ducking, so it keeps its 0.4 even where lane A is silent.
        EXPECT_NEAR (rack.busASend().getSample (0, i), 0.4f, 1.0e-6f);
    }
    EXPECT_GT (rack.busMeter (0), 0.0f);
}

TEST_F (EffectRackFixture, BusOffDropsTheBusesAndZeroesTheMeters)
{
    route (moduleFxBusA, moduleMasterFilter);
    globals.fxBusOn = store.make (0.0f);
    start();
    RackBlock block;
    block.plan = &plan;
    block.busAInput = &busAInput;
    juce::AudioBuffer<float> main (2, 8);
    main.clear();
    busAInput.clear();
    // The serial input is silent and bus A is routed to the output, so this sample would be heard
    // if the buses still ran.
    busAInput.setSample (0, 0, 1.0f);
    rack.processFxBus (main, 8, config, block);
    EXPECT_EQ (main.getMagnitude (0, 8), 0.0f);
    EXPECT_EQ (rack.busMeter (0), 0.0f);
}

TEST_F (EffectRackFixture, ReverbSleepsAfterHalfASecondOfSilenceAndWakesOnInput)
{
    config.type[1] = fxReverb;
    config.lane[1] = fxLaneSeries;
    store.slotParam (rackBindings, 1, fxReverb, 2, 1.0f); // mix
    start();
    RackBlock block;
    block.plan = &plan;

    juce::AudioBuffer<float> main (2, blockSize);
    // Integer division: 24000 / 512 gives 46, and the remainder is dropped. The loop below runs 47
    // times, 24064 samples in all, and the slot must still be awake after the last of them.
    const int halfSecondBlocks = (int) (sampleRate * 0.5) / blockSize; // 46 blocks of silence
    for (int b = 0; b <= halfSecondBlocks; ++b)
    {
        main.clear();
        rack.processFxBus (main, blockSize, config, block);
        ASSERT_FALSE (rack.slotState (1).asleep) << b;
    }
    // The block after the half second has passed is the first one that finds the slot asleep.
    main.clear();
    rack.processFxBus (main, blockSize, config, block);
    EXPECT_TRUE (rack.slotState (1).asleep);

    // Only the left channel gets a signal, so sound on the right must come from the reverb.
    for (int i = 0; i < blockSize; ++i)
        main.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
    rack.processFxBus (main, blockSize, config, block);
    EXPECT_FALSE (rack.slotState (1).asleep);

    // The tail reaches the right side once the reverb's combs have filled (after ~1100 samples).
    float right = 0.0f;
    // Four blocks are 2048 samples, enough to get past the filling of the combs. The input is
    // silent again, and the short pause must not put the slot back to sleep.
    for (int b = 0; b < 4; ++b)
    {
        main.clear();
        rack.processFxBus (main, blockSize, config, block);
        right = juce::jmax (right, rack.dryOut().getMagnitude (1, 0, blockSize));
    }
    EXPECT_GT (right, 1.0e-4f);
    EXPECT_FALSE (rack.slotState (1).asleep);
}

TEST_F (EffectRackFixture, SlotSettingsAtTheirChoiceEdges)
{
    struct Case
    {
        int type, index;
        float value;
        const char* what;
    };
    // The hold runs backwards: value 1 holds one sample and value 0 holds 49. The flanger pair
    // brackets its switch point, where 0.5 already subtracts, and the shift is centred so that 0.5
    // means no shift.
    const Case cases[] = { { fxCrush, 1, 1.0f, "hold 1" },    { fxCrush, 1, 0.0f, "hold 49" },
                           { fxPhaser, 3, 1.0f, "8 stages" }, { fxPhaser, 3, 0.0f, "2 stages" },
                           { fxFlanger, 5, 0.5f, "subtract" }, { fxFlanger, 5, 0.49f, "add" },
                           { fxShift, 0, 0.5f, "0 Hz" } };
    for (const auto& c : cases)
    {
        // Drops the bindings of the previous case, so slotParam creates a new on switch for the
        // slot as well as the parameters.
        rackBindings = {};
        FxSlotConfig one;
        one.type[2] = c.type;
        store.slotParam (rackBindings, 2, c.type, c.index, c.value);
        store.slotParam (rackBindings, 2, c.type, mixIndexFor (c.type), 0.6f);
        start();
        const auto settings = rack.prepareRackSlots (one, {});
        const auto& s = settings.slots[2];
        EXPECT_FLOAT_EQ (s.mixTarget, 0.6f) << c.what;
        if (c.type == fxCrush)
            EXPECT_EQ (s.holdSamples, c.value == 1.0f ? 1 : 49);
        else if (c.type == fxPhaser)
            EXPECT_EQ (s.stages, c.value == 1.0f ? 8 : 2);
        else if (c.type == fxFlanger)
            EXPECT_FLOAT_EQ (s.polaritySign, c.value >= 0.5f ? -1.0f : 1.0f);
        else
            EXPECT_FLOAT_EQ (s.shiftStep, 0.0f);
    }

    // A slot switched off has no wet amount but keeps its settings.
    store.set (rackBindings.slots[2][0], 0.0f);
    FxSlotConfig one;
    one.type[2] = fxShift;
    // The mix is still bound at 0.6 from the last case, so the zero can come only from the switch.
    // No restart is needed, since the changed value is read on the next call.
    EXPECT_FLOAT_EQ (rack.prepareRackSlots (one, {}).slots[2].mixTarget, 0.0f);
}

TEST_F (EffectRackFixture, ChainIndexFollowsTheLaneGroups)
{
    FxSlotConfig c;
    c.type[0] = fxChorus, c.lane[0] = fxLaneBusB;
    c.type[1] = fxDelay, c.lane[1] = fxLaneBusA;
    c.type[2] = fxReverb, c.lane[2] = fxLaneSeries; // a lane block, not an entry
    c.type[3] = fxCrush, c.lane[3] = fxLaneSeries;
    c.type[4] = fxEq, c.lane[4] = fxLaneBusA; // a block effect
    EffectRack::Entry entries[numFxSlots];
    // Starts at a value neither call should return, so an output left unwritten would fail the
    // check.
    int chain = -1;
    EXPECT_EQ (EffectRack::collectRackEntries (c, true, entries, chain), 3);
    // Five slots are filled but only three become entries. They are ordered by lane, series first,
    // then bus A, then bus B, and not by slot number; 2 is also the position of the bus B entry.
    EXPECT_EQ (chain, 2);
    EXPECT_EQ (entries[0].slot, 3);
    EXPECT_EQ (entries[1].slot, 1);
    EXPECT_EQ (entries[2].slot, 0);
    // With the flag off the same three slots are gathered, but slot 0 now comes first despite its
    // bus B lane, and the chain index equals the number of entries.
    EXPECT_EQ (EffectRack::collectRackEntries (c, false, entries, chain), 3);
    EXPECT_EQ (chain, 3);
    EXPECT_EQ (entries[0].slot, 0);
}
} // namespace
