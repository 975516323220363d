/*
 * Checks a wavetable oscillator at three depths: how its unison slots are laid out, what the morph
 * functions return for known inputs, and whether its different rendering routes give the same
 * bits. A render test fills a Stretch with control values, takes an OscillatorRenderInputs that
 * points into it, gives the oscillator a table through beginBlock and then calls render or
 * renderTogether. Phases, frame fades and last outputs stay in the oscillator between calls, so
 * two oscillators under comparison need the same setup and the same run of samples, and many tests
 * run several blocks to cover that carried state.
 */
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/WavetableOscillator.h"
#include "engine/wavetables/WavetableBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vantorel;

namespace
{
// Owns the control arrays and the output buffers for 64 samples. The inputs it hands out are plain
// pointers into itself, so it has to outlive the renders that use them. Assigning a new Stretch to
// an existing one keeps the addresses, though the values behind them change.
struct Stretch
{
    static constexpr int length = 64;
    float level[length], position[length], amount[length], rate[length], width[length], glide[length];
    float left[length], right[length];

    // The defaults make a neutral note: full level, no morph, glide factor 1. The output arrays
    // stay uninitialised, so a test may compare only samples that a render has written.
    explicit Stretch (float pos = 0.5f, float morphAmount = 0.0f)
    {
        std::fill (level, level + length, 1.0f);
        std::fill (position, position + length, pos);
        std::fill (amount, amount + length, morphAmount);
        std::fill (rate, rate + length, 0.0f);
        std::fill (width, width + length, 0.0f);
        std::fill (glide, glide + length, 1.0f);
    }

    // Copies no samples. A test can rewrite position after taking the inputs and the next render
    // sees the new values, which the frame-jump and moving-position tests depend on.
    OscillatorRenderInputs inputs (int type = 0) const
    {
        OscillatorRenderInputs in;
        in.level = level;
        in.position = position;
        in.morphAmount = amount;
        in.morphRateStep = rate;
        in.morphWidth = width;
        in.glide = glide;
        in.morphType = type;
        in.subSampleLimit = 1;
        return in;
    }
};

WavetableOscillator makeOscillator (int voices, int layers, float curve = 0.5f, float spread = 0.0f)
{
    VoiceRandom shared (11), voice (12);
    WavetableOscillator osc;
    UnisonSettings u;
    u.voices = voices;
    u.layers = layers;
    u.curve = curve;
    u.spreadCents = spread;
    u.width = 1.0f;
    // The two zeros say that no voices or layers were sounding before, so the slots start afresh
    // instead of keeping phases.
    osc.configureUnison (u, 0, 0, 440.0f, 48000.0f, shared, voice);
    osc.setIncrements (1.0f, 440.0f, 48000.0f, 1.0f);
    osc.setStartPhase (0.0f, true, 48000.0f);
    return osc;
}
} // namespace

//==============================================================================
TEST (UnisonLayout, OneSlotPlaysStraight)
{
    // A spread of 80 cents is passed on purpose: with a single slot there is nothing to spread, so
    // the ratio must still be exactly 1 and not merely close to it.
    auto osc = makeOscillator (1, 1, 0.5f, 80.0f);
    EXPECT_EQ (osc.activeCount, 1);
    EXPECT_EQ (osc.activeSlots[0], 0);
    EXPECT_EQ (osc.slotState[0].ratio, 1.0f);
    EXPECT_EQ (osc.gainLeft[0], 1.0f);
    EXPECT_EQ (osc.gainRight[0], 1.0f);
    EXPECT_EQ (osc.norm, 1.0f);
}

TEST (UnisonLayout, EightLayersOfEightVoicesFillAllSlotsLayerMajor)
{
    auto osc = makeOscillator (8, 8);
    EXPECT_EQ (osc.activeCount, 64);
    // The norm is one over the square root of the slot count: 64 slots give 1/8.
    EXPECT_FLOAT_EQ (osc.norm, 1.0f / 8.0f);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (osc.activeSlots[i], i);
}

TEST (UnisonLayout, PairsCurveBendsEveryOtherVoice)
{
    // Positions -1, -1/3, 1/3, 1 become -0.35, -1/3, 0.117, 1: each voice's detune is its curved
    // position times the spread.
    const float spread = 60.0f;
    auto osc = makeOscillator (4, 1, 0.9f, spread);
    const float expected[4] = {-0.35f, -1.0f / 3.0f, 0.35f / 3.0f, 1.0f};
    for (int u = 0; u < 4; ++u)
        EXPECT_NEAR (1200.0f * std::log2 (osc.slotState[u].ratio), expected[u] * spread, 1.0e-3f) << u;
}

// The squares of the two gains add up to 2, not 1, so that the centre gives exactly 1 on both
// sides. A position hard to one side therefore gives sqrt (2) there and 0 on the other.
TEST (UnisonLayout, SpreadGainsAreEqualPowerAndUnityAtTheCentre)
{
    float l, r;
    spreadGains (0.0f, l, r);
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 1.0f);
    spreadGains (-1.0f, l, r);
    EXPECT_NEAR (l, std::sqrt (2.0f), 1.0e-6f);
    EXPECT_NEAR (r, 0.0f, 1.0e-6f);
    spreadGains (0.3f, l, r);
    EXPECT_NEAR (l * l + r * r, 2.0f, 1.0e-5f);
}

TEST (UnisonLayout, GrowingTheCountKeepsTheSurvivingPhases)
{
    VoiceRandom shared (3), voice (4);
    WavetableOscillator osc;
    UnisonSettings u;
    u.voices = 2;
    osc.configureUnison (u, 0, 0, 440.0f, 48000.0f, shared, voice);
    // Taken before the second configureUnison, which may write new phases into the slots it
    // starts.
    const double first = osc.phase[0], second = osc.phase[1];
    u.voices = 4;
    // The 2 and 1 are the voice and layer counts of the layout before. Slots 0 and 1 belong to it
    // and keep their phases to the bit; voices 2 and 3 are new.
    osc.configureUnison (u, 2, 1, 440.0f, 48000.0f, shared, voice);
    EXPECT_EQ (osc.phase[0], first);
    EXPECT_EQ (osc.phase[1], second);
    EXPECT_EQ (osc.activeCount, 4);
}

TEST (UnisonLayout, ResetStartPlacesLayersAtEvenPhases)
{
    VoiceRandom shared (3), voice (4);
    WavetableOscillator osc;
    // Set ahead of configureUnison, the reverse of makeOscillator, because the reset mode works
    // out the phases of new slots from the start phase at that moment.
    osc.setStartPhase (0.25f, true, 48000.0f);
    UnisonSettings u;
    u.layers = 4;
    u.startMode = unisonStartReset;
    osc.configureUnison (u, 0, 0, 440.0f, 48000.0f, shared, voice);
    // A layer's first voice sits at g * maxUnisonVoices, however few voices are in use. The
    // expected phases are 0.25, 0.5, 0.75 and 0: the last sum reaches 1 and wraps.
    for (int g = 0; g < 4; ++g)
        EXPECT_NEAR (osc.phase[g * maxUnisonVoices], std::fmod (0.25 + g / 4.0, 1.0), 1.0e-6) << g;
}

//==============================================================================
TEST (OscillatorMorphs, PhaseMorphsAtTheirEnds)
{
    // At full amount the phase runs four times as fast and wraps: 4 * 0.3 = 1.2 becomes 0.2.
    EXPECT_FLOAT_EQ (morphPhase (morphSync, 1.0f, 0.3f), std::fmod (4.0f * 0.3f, 1.0f));
    EXPECT_FLOAT_EQ (morphPhase (morphBendUp, 1.0f, 0.5f), std::pow (0.5f, 8.0f));
    EXPECT_FLOAT_EQ (morphPhase (morphPwm, 1.0f, 0.01f), 0.5f);
    EXPECT_FLOAT_EQ (morphPhase (morphFlip, 1.0f, 0.2f), 0.8f);
    EXPECT_FLOAT_EQ (morphPhase (morphMirror, 1.0f, 0.75f), 0.5f);
    EXPECT_FLOAT_EQ (morphPhase (morphFormant, 0.0f, 0.4f), 0.4f) << "no amount, no change";
    EXPECT_FLOAT_EQ (morphPhase (morphClip, 1.0f, 0.4f), 0.4f) << "a sample morph leaves the phase";
}

TEST (OscillatorMorphs, SampleMorphs)
{
    // "Fold" of 0.5 at amount 1: y = 4 -> -2 -> 0.
    EXPECT_FLOAT_EQ (morphSample (morphFold, 1.0f, 0.5f), 0.0f);
    // "Crush" at amount 1 quantises to halves.
    EXPECT_FLOAT_EQ (morphSample (morphCrush, 1.0f, 0.3f), 0.5f);
    // Together with the line above this pins rounding to the nearest half: 0.3 is 0.6 of a step
    // and goes up, 0.2 is 0.4 of a step and goes down.
    EXPECT_FLOAT_EQ (morphSample (morphCrush, 1.0f, 0.2f), 0.0f);
    EXPECT_FLOAT_EQ (morphSample (morphSaturate, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (morphSample (morphClip, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (morphSample (morphClip, 1.0f, -1.0f), -1.0f);
    // FM does not act on the sample value, so morphSample must hand it back untouched, just as
    // morphPhase hands back the phase for a sample morph such as clip.
    EXPECT_FLOAT_EQ (morphSample (morphFm, 1.0f, 0.3f), 0.3f);

    EXPECT_TRUE (morphTypeUsesRate (morphAm));
    EXPECT_TRUE (morphTypeUsesRate (morphRing));
    EXPECT_FALSE (morphTypeUsesRate (morphNoise));
    // The ranges are written as bare type numbers, so inserting or reordering morph types breaks
    // this check until the numbers are brought into line. Type 14 lies between the two ranges and
    // is not an amplitude morph.
    for (int t = 0; t < numOscillatorMorphTypes; ++t)
        EXPECT_EQ (morphTypeIsAmplitudeMorph (t), (t >= 10 && t <= 13) || (t >= 15 && t <= 17)) << t;
}

//==============================================================================
TEST (OscillatorReads, ASlotReadsWhatTheBankReturns)
{
    const auto* table = WavetableBank::instance().getOrBuild (2);
    // An ASSERT and not an EXPECT, since the test reads table->frames further down and has to stop
    // on a null table.
    ASSERT_NE (table, nullptr);

    for (float position : {0.0f, 0.37f, 0.5f, 1.0f})
    {
        auto osc = makeOscillator (1, 1);
        osc.beginBlock (table, 48000.0f);
        VoiceRandom voice (5);
        Stretch s (position);
        auto in = s.inputs();
        OscillatorRenderOutputs out{s.left, s.right};

        // Saved before render, which advances the oscillator's own phase.
        double phase = osc.phase[0];
        const float inc = osc.slotState[0].increment;
        osc.render (in, 0, Stretch::length, out, voice);

        const auto mip = chooseMipLevel (inc);
        // Position 0 is the first frame and position 1 the last, hence frames - 1 and not frames.
        const float framePos = (float)(table->frames - 1) * position;
        for (int n = 0; n < Stretch::length; ++n)
        {
            float expected = Wavetable::read (*table, framePos, (float)phase, mip.level);
            // The second level is left out below a blend of 0.001. The expectation needs the same
            // cut-off, as adding even a tiny share of the next level would break the exact
            // comparison.
            if (mip.blend >= 0.001f)
                expected +=
                    (Wavetable::read (*table, framePos, (float)phase, mip.level + 1) - expected) * mip.blend;
            ASSERT_EQ (s.left[n], expected) << "position " << position << " sample " << n;
            // The phase moves on after the read, so sample 0 uses the starting phase. The sum is
            // kept in double and narrowed to float only for the read.
            phase += (double)inc;
            if (phase >= 1.0)
                phase -= std::floor (phase);
        }
    }
}

// Renders the same six slots, three voices in two layers, by two routes: a whole stretch at once
// and sample by sample. Exact equality also shows that splitting a stretch into smaller calls
// changes nothing.
TEST (OscillatorReads, PlainAndGeneralPathsAgree)
{
    const auto* table = WavetableBank::instance().getOrBuild (3);
    ASSERT_NE (table, nullptr);

    auto plain = makeOscillator (3, 2, 0.5f, 30.0f);
    auto general = makeOscillator (3, 2, 0.5f, 30.0f);
    plain.beginBlock (table, 48000.0f);
    general.beginBlock (table, 48000.0f);
    // One generator per oscillator with the same seed, so that draws made by one cannot shift the
    // sequence of the other.
    VoiceRandom v1 (1), v2 (1);

    Stretch a (0.6f), b (0.6f);
    auto inA = a.inputs();
    auto inB = b.inputs();
    float ones[Stretch::length];
    std::fill (ones, ones + Stretch::length, 1.0f);
    inB.pitchFactor = ones; // a unit per-sample pitch factor takes the general path
    OscillatorRenderOutputs outA{a.left, a.right}, outB{b.left, b.right};

    for (int block = 0; block < 4; ++block)
    {
        plain.render (inA, 0, Stretch::length, outA, v1);
        // One sample at a time: the general path.
        for (int n = 0; n < Stretch::length; ++n)
            general.render (inB, n, n + 1, outB, v2);
        for (int n = 0; n < Stretch::length; ++n)
        {
            ASSERT_EQ (a.left[n], b.left[n]) << block << " " << n;
            ASSERT_EQ (a.right[n], b.right[n]) << block << " " << n;
        }
    }
    // Looks at state that the next block would start from, which could differ even when the
    // samples so far agree.
    EXPECT_EQ (plain.previousOutput, general.previousOutput);
}

// 2.5 ms at 48 kHz is 120 samples, so frameFade starts at 1 and drops by 1/120 per sample. It
// reads about 0.9917 after the first sample and reaches zero after 119 more, within a small
// allowance for rounding.
TEST (OscillatorReads, AFrameJumpCrossfadesOverTwoAndAHalfMilliseconds)
{
    const auto* table = WavetableBank::instance().getOrBuild (2);
    ASSERT_NE (table, nullptr);
    auto osc = makeOscillator (1, 1);
    osc.beginBlock (table, 48000.0f);
    VoiceRandom voice (5);

    Stretch s (0.0f);
    auto in = s.inputs();
    OscillatorRenderOutputs out{s.left, s.right};
    // Renders a first stretch at frame 0, which gives the slot a last frame position to measure
    // later moves from. Starting up must not count as a jump.
    osc.render (in, 0, Stretch::length, out, voice);
    EXPECT_EQ (osc.slotState[0].frameFade, 0.0f);

    // A move of less than a frame does not fade; a larger one does.
    std::fill (s.position, s.position + Stretch::length, 0.5f / (float)(table->frames - 1));
    osc.render (in, 0, 1, out, voice);
    EXPECT_EQ (osc.slotState[0].frameFade, 0.0f);

    // The slot last stood at frame 0.5, so the table needs at least three frames for this to count
    // as a jump: with three, 0.8 lands on frame 1.6, a move of 1.1.
    std::fill (s.position, s.position + Stretch::length, 0.8f);
    osc.render (in, 0, 1, out, voice);
    EXPECT_NEAR (osc.slotState[0].frameFade, 1.0f - 1.0f / 120.0f, 1.0e-6f);
    for (int n = 0; n < 119; ++n)
        osc.render (in, 0, 1, out, voice);
    EXPECT_LE (osc.slotState[0].frameFade, 1.0e-5f);
}

// With a null table the render must still write zeros, as the Stretch leaves its output arrays
// uninitialised. A morph type and amount are set so that silence is checked with a morph active
// too.
TEST (OscillatorReads, AnUnbuiltTableIsSilent)
{
    auto osc = makeOscillator (2, 1, 0.5f, 10.0f);
    osc.beginBlock (nullptr, 48000.0f);
    VoiceRandom voice (5);
    Stretch s (0.5f, 0.4f);
    auto in = s.inputs (morphFm);
    OscillatorRenderOutputs out{s.left, s.right};
    osc.render (in, 0, Stretch::length, out, voice);
    for (int n = 0; n < Stretch::length; ++n)
        EXPECT_EQ (s.left[n], 0.0f);
    EXPECT_EQ (osc.slotState[0].lastOut, 0.0f);
}

TEST (OscillatorReads, MipLevelAt440HertzIsBetweenTenAndEleven)
{
    // 440 Hz at 44.1 kHz: c = 0.009977, e = 2 log2 (22.68) = 9.0.
    const auto choice = chooseMipLevel (440.0 / 44100.0);
    EXPECT_EQ (choice.level, 10);
    EXPECT_LT (choice.blend, 0.01f);
}

// The master's layer 0 goes from 0.999 to about 1.0082 and wraps to 0.0082. Divided by the
// increment of 0.00917 that leaves about 0.89 of the sample after the wrap, which is the recorded
// fraction. The slave's layer 0 restarts at that fraction of its own increment, while its layer 1
// simply steps on from 0.5.
TEST (OscillatorReads, HardSyncRestartsTheMatchingLayer)
{
    auto master = makeOscillator (1, 2);
    auto slave = makeOscillator (1, 2);
    master.beginBlock (nullptr, 48000.0f);
    slave.beginBlock (nullptr, 48000.0f);
    master.phase[0] = 0.999;             // layer 0 wraps on the first sample
    master.phase[maxUnisonVoices] = 0.1; // layer 1 does not
    slave.phase[0] = slave.phase[maxUnisonVoices] = 0.5;
    VoiceRandom voice (1);

    Stretch s;
    SyncRecord sync[Stretch::length];
    auto inMaster = s.inputs();
    // A skipped oscillator still moves its phases and still records or applies sync, which is all
    // that is needed here; the samples are not looked at.
    inMaster.skipped = true;
    inMaster.recordSync = sync;
    auto inSlave = s.inputs();
    inSlave.skipped = true;
    inSlave.applySync = sync;
    OscillatorRenderOutputs out{s.left, s.right};

    // The master has to render first: it fills the sync record that the slave reads for the same
    // sample.
    master.render (inMaster, 0, 1, out, voice);
    slave.render (inSlave, 0, 1, out, voice);
    EXPECT_EQ (sync[0].groups, 1u);
    const float fraction = (float)(master.phase[0] / (double)master.slotState[0].increment);
    EXPECT_NEAR (sync[0].fraction[0], fraction, 1.0e-4f);
    EXPECT_NEAR (slave.phase[0], slave.slotState[0].increment * sync[0].fraction[0], 1.0e-9);
    EXPECT_NEAR (slave.phase[maxUnisonVoices], 0.5 + slave.slotState[maxUnisonVoices].increment, 1.0e-7);
}

// Oscillators rendered together over a stretch give what each gives alone, bit for bit: single
// plain slots (which share one pass), unison slots, a moving start-phase ramp, a morph on the
// general path, and held inputs of which only the first value is written.
TEST (OscillatorReads, RenderingTogetherMatchesRenderingEachAlone)
{
    const auto* saw = WavetableBank::instance().getOrBuild (1);
    const auto* frames = WavetableBank::instance().getOrBuild (firstPartialSeriesBank);
    ASSERT_NE (saw, nullptr);
    ASSERT_NE (frames, nullptr);

    struct Setup
    {
        int voices;
        const Wavetable* table;
        float position, morph;
        // When held is set, only element 0 of the position and morph arrays is valid. When ramp is
        // set, the start phase is still moving while the blocks render.
        bool held, ramp;
        float pitch; // frequency factor
    };
    const Setup setups[][3] = {
        {{1, saw, 0.0f, 0.0f, true, false, 1.0f}, {1, saw, 0.0f, 0.0f, true, false, 1.5f},
         {1, frames, 0.43f, 0.0f, true, false, 0.7f}},
        {{1, saw, 0.0f, 0.0f, true, true, 1.0f}, {3, frames, 0.61f, 0.0f, false, false, 1.01f},
         {1, frames, 0.3f, 0.4f, true, false, 2.0f}},
        {{1, frames, 0.2f, 0.6f, false, false, 0.5f}, {1, saw, 0.0f, 0.0f, false, false, 3.0f},
         {1, saw, 0.0f, 0.0f, true, false, 17.0f}},
    };

    for (const auto& setup : setups)
    {
        WavetableOscillator together[3], alone[3];
        Stretch full[3], held[3], single[3];
        OscillatorRenderInputs inputsTogether[3], inputsAlone[3];
        OscillatorRenderOutputs outTogether[3], outAlone[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto& c = setup[i];
            for (auto* osc : {&together[i], &alone[i]})
            {
                *osc = makeOscillator (c.voices, 1, 0.5f, 20.0f);
                // Replaces the increments that makeOscillator set, so the pitch factor applies to
                // 440 Hz: 1.5 gives 660 Hz.
                osc->setIncrements (c.pitch, 440.0f, 48000.0f, 1.0f);
                osc->beginBlock (c.table, 48000.0f);
                // makeOscillator has put the start phase at 0 with its second argument true.
                // Passing false makes it travel to 0.3 gradually, which keeps the slot off the
                // shared plain pass.
                if (c.ramp)
                    osc->setStartPhase (0.3f, false, 48000.0f);
            }
            full[i] = Stretch (c.position, c.morph);
            // Filled with NaN past element 0 below, whether or not the case is held. A NaN that
            // reaches an output fails the comparison, since NaN equals nothing, so a stray read
            // cannot go unnoticed.
            held[i] = Stretch (c.position, c.morph);
            // Held inputs: nothing past [0] is meant to be read.
            for (float* x : {held[i].position, held[i].amount, held[i].rate, held[i].width})
                std::fill (x + 1, x + Stretch::length, std::nanf (""));
            // The fold type is given to all three oscillators, but an amount of zero leaves a slot
            // plain; only the cases with a non-zero morph take the general path.
            inputsAlone[i] = full[i].inputs (morphFold);
            // Cases that are not held read the fully written arrays instead, so the NaN values
            // never reach them.
            inputsTogether[i] = (c.held ? held[i] : full[i]).inputs (morphFold);
            inputsAlone[i].steady = inputsTogether[i].steady = true;
            inputsAlone[i].steadyGlide = inputsTogether[i].steadyGlide = true;
            inputsTogether[i].held = c.held;
            // Only the middle oscillator is inverted, so a sign applied to the wrong member of a
            // shared pass would show.
            inputsAlone[i].polarity = inputsTogether[i].polarity = i == 1 ? -1.0f : 1.0f;
            outAlone[i] = {single[i].left, single[i].right};
            // The joint output goes into held[i] even when the inputs come from full[i]; single[i]
            // takes the output of the solo render.
            outTogether[i] = {held[i].left, held[i].right};
        }

        VoiceRandom randomTogether (3), randomAlone (3);
        for (int block = 0; block < 3; ++block)
        {
            WavetableOscillator::renderTogether (together, inputsTogether, outTogether, 3, Stretch::length,
                                                 randomTogether);
            for (int i = 0; i < 3; ++i)
                alone[i].render (inputsAlone[i], 0, Stretch::length, outAlone[i], randomAlone);

            for (int i = 0; i < 3; ++i)
            {
                for (int n = 0; n < Stretch::length; ++n)
                {
                    ASSERT_EQ (held[i].left[n], single[i].left[n]) << "block " << block << " osc " << i << " n " << n;
                    ASSERT_EQ (held[i].right[n], single[i].right[n]) << "block " << block << " osc " << i << " n " << n;
                }
                // Sample equality alone would miss a wrong value stored for later, so the carried
                // state is compared after each block as well.
                EXPECT_EQ (together[i].previousOutput, alone[i].previousOutput);
                EXPECT_EQ (together[i].slotState[0].lastOut, alone[i].slotState[0].lastOut);
                EXPECT_EQ (together[i].slotState[0].previousOut, alone[i].slotState[0].previousOut);
                EXPECT_EQ (together[i].phase[0], alone[i].phase[0]);
            }
        }
    }
}

// A frame position that moves every sample (as under an LFO) reads each sample's rows on the
// fixed path: it gives what the general path gives, bit for bit, for tables that crossfade their
// frames and tables that take the nearest, with unison slots, through jumps of more than a frame
// (which start a crossfade on the general path: at a stretch's first sample, within it and near
// its end) and a stretch that sits on a whole frame.
TEST (OscillatorReads, AMovingPositionReadsWhatTheGeneralPathReads)
{
    // The wide reads are tried only where the machine offers them; the narrow ones are tested
    // everywhere.
    std::vector<bool> widths{false};
    if (wideSlotReadsAvailable())
        widths.push_back (true);

    // Pitch factors: a blend between levels of one size, of two sizes, and the top level alone.
    struct Case
    {
        bool wide;
        int bank, voices;
        float pitch;
    };
    // Two banks, two voice counts and three pitches make 12 cases, doubled to 24 where wide reads
    // are available.
    std::vector<Case> cases;
    for (const bool wide : widths)
        for (const int bank : {firstPartialSeriesBank, 2})
            for (const int voices : {1, 3})
                for (const float pitch : {1.0f, 0.11f, 30.0f})
                    cases.push_back ({wide, bank, voices, pitch});

    for (const auto& [wide, bank, voices, pitch] : cases)
    {
        const auto* table = WavetableBank::instance().getOrBuild (bank);
        ASSERT_NE (table, nullptr);
        auto fixed = makeOscillator (voices, 2, 0.5f, 30.0f);
        auto general = makeOscillator (voices, 2, 0.5f, 30.0f);
        fixed.setIncrements (pitch, 440.0f, 48000.0f, 1.0f);
        general.setIncrements (pitch, 440.0f, 48000.0f, 1.0f);
        fixed.beginBlock (table, 48000.0f);
        general.beginBlock (table, 48000.0f);
        VoiceRandom v1 (1), v2 (1);

        Stretch a, b;
        auto inA = a.inputs();
        auto inB = b.inputs();
        float ones[Stretch::length];
        std::fill (ones, ones + Stretch::length, 1.0f);
        inB.pitchFactor = ones; // the general path
        // Both sides use the same read width, so a mismatch points to the rendering path and not
        // to the width.
        inA.wide = inB.wide = wide;
        OscillatorRenderOutputs outA{a.left, a.right}, outB{b.left, b.right};

        // Dividing by this turns a distance in frames into a distance in position, so the steps
        // below mean the same number of frames in any table.
        const float lastFrame = (float)(table->frames - 1);
        float sweep = 0.4f;
        // Each jump's crossfade is over before the next jump's stretch.
        for (int block = 0; block < 10; ++block)
        {
            for (int n = 0; n < Stretch::length; ++n)
            {
                // The jump at the start of block 7 falls on sample 448 and its 120-sample fade
                // ends at 568, before block 9 begins at 576. Elsewhere the sweep moves up 0.3 or
                // down 0.2 of a frame per sample, below the one-frame limit that starts a fade.
                if ((block == 3 && n == 20) || (block == 7 && n == 0) || (block == 9 && n == 60))
                    sweep += 3.0f / lastFrame; // a jump of three frames
                else if (block == 5)
                    sweep = 2.0f / lastFrame; // whole frame 2
                else
                    sweep += (block % 2 == 0 ? 0.3f : -0.2f) / lastFrame;
                a.position[n] = b.position[n] = sweep;
            }
            fixed.render (inA, 0, Stretch::length, outA, v1);
            general.render (inB, 0, Stretch::length, outB, v2);
            for (int n = 0; n < Stretch::length; ++n)
            {
                ASSERT_EQ (a.left[n], b.left[n]) << "wide " << wide << " bank " << bank << " pitch " << pitch
                                                 << " block " << block << " n " << n;
                ASSERT_EQ (a.right[n], b.right[n]) << "bank " << bank << " block " << block << " n " << n;
            }
            for (int i = 0; i < fixed.activeCount; ++i)
            {
                // Goes through activeSlots because slot numbers have gaps when a layer holds fewer
                // than maxUnisonVoices voices.
                const int k = fixed.activeSlots[i];
                EXPECT_EQ (fixed.slotState[k].lastFramePos, general.slotState[k].lastFramePos);
                EXPECT_EQ (fixed.phase[k], general.phase[k]);
                EXPECT_EQ (fixed.slotState[k].lastOut, general.slotState[k].lastOut);
            }
            EXPECT_EQ (fixed.previousOutput, general.previousOutput);
        }
        }
}

// Slots that start with "Rise" stay silent until their first wrap and then de-click: on the
// fixed path (their own phase chain and sums) they give what the general path gives.
TEST (OscillatorReads, RisingSlotsOnTheFixedPathMatchTheGeneralPath)
{
    const auto* table = WavetableBank::instance().getOrBuild (2);
    ASSERT_NE (table, nullptr);
    // Builds its own oscillator since makeOscillator offers no start mode. The random sources are
    // created anew in each call, so the two oscillators begin with the same phases.
    const auto rising = []
    {
        VoiceRandom shared (21), voice (22);
        WavetableOscillator osc;
        UnisonSettings u;
        u.voices = 3;
        u.spreadCents = 15.0f;
        u.startMode = unisonStartRise;
        osc.configureUnison (u, 0, 0, 110.0f, 48000.0f, shared, voice);
        osc.setIncrements (1.0f, 110.0f, 48000.0f, 1.0f);
        osc.setStartPhase (0.0f, true, 48000.0f);
        return osc;
    };
    auto fixed = rising(), general = rising();
    fixed.beginBlock (table, 48000.0f);
    general.beginBlock (table, 48000.0f);
    VoiceRandom v1 (1), v2 (1);

    Stretch a (0.4f), b (0.4f);
    auto inA = a.inputs(), inB = b.inputs();
    inA.declickRate = inB.declickRate = 0.05f;
    inA.declickDecay = inB.declickDecay = 0.97f;
    float ones[Stretch::length];
    std::fill (ones, ones + Stretch::length, 1.0f);
    inB.pitchFactor = ones; // the general path
    OscillatorRenderOutputs outA{a.left, a.right}, outB{b.left, b.right};

    // Guards against an empty success: two oscillators that stayed silent throughout would also
    // match bit for bit.
    bool rose = false;
    // At 110 Hz a cycle lasts about 436 samples. Sixteen blocks are 1024 samples, so each slot
    // wraps at least once wherever its phase began.
    for (int block = 0; block < 16; ++block)
    {
        fixed.render (inA, 0, Stretch::length, outA, v1);
        general.render (inB, 0, Stretch::length, outB, v2);
        for (int n = 0; n < Stretch::length; ++n)
        {
            ASSERT_EQ (a.left[n], b.left[n]) << block << " " << n;
            ASSERT_EQ (a.right[n], b.right[n]) << block << " " << n;
            rose = rose || a.left[n] != 0.0f;
        }
        EXPECT_EQ (fixed.previousOutput, general.previousOutput);
    }
    EXPECT_TRUE (rose);
    EXPECT_EQ (fixed.slotState[0].riseFlag, 0) << "the slot never wrapped";
}

TEST (OscillatorReads, UnisonOscillatorsRenderedTogetherMatchEachAlone)
{
    const auto* saw = WavetableBank::instance().getOrBuild (1);
    const auto* frames = WavetableBank::instance().getOrBuild (firstPartialSeriesBank);
    ASSERT_NE (saw, nullptr);
    ASSERT_NE (frames, nullptr);

    struct Setup
    {
        int voices, layers;
        const Wavetable* table;
        float position;
        bool ramp;
        float pitch; // frequency factor
    };
    // Unison slots of all three in one pass; more slots than one pass takes (the last renders
    // alone); a moving start-phase ramp (renders alone); a frame crossfade among level blends.
    const Setup setups[][3] = {
        {{4, 1, saw, 0.0f, false, 1.0f}, {4, 1, saw, 0.0f, false, 1.003f}, {4, 1, saw, 0.0f, false, 0.997f}},
        {{4, 2, saw, 0.0f, false, 1.0f}, {3, 1, frames, 0.61f, false, 1.5f}, {8, 2, saw, 0.0f, false, 0.7f}},
        {{2, 1, saw, 0.0f, true, 1.0f}, {4, 1, frames, 0.2f, false, 3.0f}, {1, 1, saw, 0.0f, false, 17.0f}},
    };

    for (const auto& setup : setups)
    {
        WavetableOscillator together[3], alone[3];
        Stretch a[3], b[3];
        OscillatorRenderInputs inputs[3];
        OscillatorRenderOutputs outTogether[3], outAlone[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto& c = setup[i];
            for (auto* osc : {&together[i], &alone[i]})
            {
                *osc = makeOscillator (c.voices, c.layers, 0.5f, 25.0f);
                osc->setIncrements (c.pitch, 440.0f, 48000.0f, 1.0f);
                osc->beginBlock (c.table, 48000.0f);
                if (c.ramp)
                    osc->setStartPhase (0.3f, false, 48000.0f);
            }
            a[i] = Stretch (c.position);
            b[i] = Stretch (c.position);
            // Both renders read the same inputs from a[i], which they do not alter; b[i] only
            // lends its output buffers to the solo render.
            inputs[i] = a[i].inputs();
            inputs[i].steady = inputs[i].steadyGlide = true;
            inputs[i].polarity = i == 1 ? -1.0f : 1.0f;
            outTogether[i] = {a[i].left, a[i].right};
            outAlone[i] = {b[i].left, b[i].right};
        }

        VoiceRandom randomTogether (3), randomAlone (3);
        for (int block = 0; block < 3; ++block)
        {
            WavetableOscillator::renderTogether (together, inputs, outTogether, 3, Stretch::length,
                                                 randomTogether);
            for (int i = 0; i < 3; ++i)
                alone[i].render (inputs[i], 0, Stretch::length, outAlone[i], randomAlone);

            for (int i = 0; i < 3; ++i)
            {
                for (int n = 0; n < Stretch::length; ++n)
                {
                    ASSERT_EQ (a[i].left[n], b[i].left[n]) << "block " << block << " osc " << i << " n " << n;
                    ASSERT_EQ (a[i].right[n], b[i].right[n])
                        << "block " << block << " osc " << i << " n " << n;
                }
                EXPECT_EQ (together[i].previousOutput, alone[i].previousOutput);
                EXPECT_EQ (together[i].lastLeft, alone[i].lastLeft);
                for (int s = 0; s < together[i].activeCount; ++s)
                {
                    const int k = together[i].activeSlots[s];
                    EXPECT_EQ (together[i].phase[k], alone[i].phase[k]) << "osc " << i << " slot " << k;
                    EXPECT_EQ (together[i].slotState[k].lastOut, alone[i].slotState[k].lastOut);
                    EXPECT_EQ (together[i].slotState[k].previousOut, alone[i].slotState[k].previousOut);
                }
            }
        }
    }
}

// Rendered together, an oscillator says its channels are alike only where they hold the same
// bits (the routing then skips comparing them): a plain slot alone does, unison slots with their
// spread, slots sharing their sums, a start-phase ramp and the general path do not.
TEST (OscillatorReads, ChannelsAreMarkedAlikeOnlyWhereTheyAreTheSameBits)
{
    const auto* saw = WavetableBank::instance().getOrBuild (1);
    const auto* frames = WavetableBank::instance().getOrBuild (firstPartialSeriesBank);
    ASSERT_NE (saw, nullptr);
    ASSERT_NE (frames, nullptr);

    struct Setup
    {
        int voices, layers;
        const Wavetable* table;
        float position, morph, spread;
        bool ramp;
        float pitch, polarity;
        // Set by hand for each case. Two voices in two layers with no spread still expect false,
        // because slots that share their sums are not marked even where the channels might come
        // out equal.
        bool alike; // expected mark
    };
    const Setup setups[][3] = {
        {{1, 1, saw, 0.0f, 0.0f, 0.0f, false, 1.0f, 1.0f, true},
         {1, 1, frames, 0.43f, 0.0f, 0.0f, false, 1.5f, -1.0f, true},
         {2, 1, saw, 0.0f, 0.0f, 25.0f, false, 0.7f, 1.0f, false}},
        {{4, 1, saw, 0.0f, 0.0f, 25.0f, false, 1.0f, 1.0f, false},
         {1, 1, saw, 0.0f, 0.0f, 0.0f, true, 1.01f, 1.0f, false},
         {1, 1, frames, 0.3f, 0.4f, 0.0f, false, 2.0f, 1.0f, false}},
        {{2, 2, saw, 0.0f, 0.0f, 0.0f, false, 1.0f, 1.0f, false},
         {3, 1, frames, 0.61f, 0.0f, 25.0f, false, 3.0f, -1.0f, false},
         {1, 1, saw, 0.0f, 0.0f, 0.0f, false, 17.0f, 1.0f, true}},
    };

    for (const auto& setup : setups)
    {
        WavetableOscillator oscillators[3];
        Stretch stretch[3];
        OscillatorRenderInputs inputs[3];
        OscillatorRenderOutputs out[3];
        for (int i = 0; i < 3; ++i)
        {
            const auto& c = setup[i];
            oscillators[i] = makeOscillator (c.voices, c.layers, 0.5f, c.spread);
            oscillators[i].setIncrements (c.pitch, 440.0f, 48000.0f, 1.0f);
            oscillators[i].beginBlock (c.table, 48000.0f);
            if (c.ramp)
                oscillators[i].setStartPhase (0.3f, false, 48000.0f);
            stretch[i] = Stretch (c.position, c.morph);
            inputs[i] = stretch[i].inputs (morphFold);
            inputs[i].steady = inputs[i].steadyGlide = true;
            inputs[i].polarity = c.polarity;
            out[i] = {stretch[i].left, stretch[i].right};
            // The inverted mark tests the first block only; later blocks start from the mark that
            // the previous call wrote.
            out[i].channelsAlike = !c.alike; // a stale mark is not left standing
        }

        VoiceRandom random (3);
        // The ramp case expects false in all three blocks, so its start phase must still be moving
        // when the third begins, 128 samples in.
        for (int block = 0; block < 3; ++block)
        {
            WavetableOscillator::renderTogether (oscillators, inputs, out, 3, Stretch::length, random);
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_EQ (out[i].channelsAlike, setup[i].alike) << "block " << block << " osc " << i;
                // Checked in one direction: a true mark demands identical bits, while a false one
                // makes no claim that the channels differ.
                if (out[i].channelsAlike)
                {
                    // memcmp is stricter than comparing floats, since it tells 0 from -0. The
                    // sizeof covers all 64 samples because left is an array member and not a
                    // pointer.
                    EXPECT_EQ (std::memcmp (stretch[i].left, stretch[i].right, sizeof (stretch[i].left)), 0)
                        << "block " << block << " osc " << i;
                }
            }
        }
    }
}
