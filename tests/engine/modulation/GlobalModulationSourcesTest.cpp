/*
 * Drives the global modulation sources block by block and checks LFO phases, envelope levels,
 * trackers, macros and random values, many against numbers worked out by hand. Parameters are
 * atomics owned by the fixture and reached through binding tables, while MIDI and transport come
 * in with each block. A block is prepared with prepareLfos and then computed, which gives one
 * value per source and, for some, a row of samples. Phases, envelope stages and held notes carry
 * over from block to block until start() builds a new object. The last two tests check that
 * computing does not allocate and that events splitting a block do not change the result.
 */
#include "engine/modulation/GlobalModulationSources.h"

#include "AllocationGuard.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/CurveShapeStore.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "ParameterStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <set>
#include <vector>

namespace vantorel
{
namespace
{
// Rows in the source block. LFO, tracker and macro rows follow one another, so an index can be
// added to the first. Mod envelope rows do not: the first is 0 and the fifth is 33.
constexpr int srcLfo1 = 4, srcModenv1 = 0, srcModenv5 = 33, srcTrack1 = 29, srcMacro1 = 15, srcVoiceRandom = 47;

// Bindings left null fall back to defaults, so a test sets just the parameters it is about. The
// bindings point into values, which is declared before sources and therefore destroyed after it.
struct GlobalSourcesFixture : ::testing::Test
{
    // A deque leaves its elements in place when one is added at the end, so the pointers handed
    // out by make() stay valid. A growing vector has to relocate its elements, which atomics do
    // not allow.
    std::deque<std::atomic<float>> values;
    GlobalBindings g;
    ModulatorBindings m;
    juce::Random shared { 99 };
    std::unique_ptr<GlobalModulationSources> sources;
    ModulationSourceInputs in;
    std::array<bool, numModSources> used {};
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;

    ParamPtr make (float v)
    {
        values.emplace_back (v);
        return &values.back();
    }

    // Aims at the middle of a choice's share of 0..1, so rounding cannot tip it into a neighbour:
    // index 11 of 24 gives 11.5 / 24, about 0.479.
    static float choice (int index, int count) { return ((float) index + 0.5f) / (float) count; }

    // Builds a new object, so a test that calls this again after changing a binding starts from
    // fresh phases and envelopes. Reserving MIDI storage here spares later addEvent calls from
    // growing the buffer.
    void start (int maxBlock = 48000)
    {
        sources = std::make_unique<GlobalModulationSources> (g, m, nullptr, shared);
        sources->prepare (sampleRate, maxBlock);
        in.sampleRate = sampleRate;
        midi.ensureSize (4096);
    }

    // prepareLfos runs before computeSources in each block. Clearing midi makes an event count for
    // one block alone. The returned reference belongs to sources, so take out what you need before
    // the next block() or start().
    const ModSourceBlock& block (int n)
    {
        sources->prepareLfos (in);
        const auto& b = sources->computeSources (midi, n, in, used);
        midi.clear();
        return b;
    }

    float lfoPhase() const { return sources->getLfoPhase (0); }
};

//==============================================================================
TEST_F (GlobalSourcesFixture, FreeRunningLfoAdvancesOncePerBlock)
{
    m.lfoCore[0].sync = make (1.0f);
    m.lfoCore[0].rate = make (choice (11, 24)); // "1/4": 2 Hz at 120 BPM
    m.lfoOptions.phase[0] = make (0.5f);
    start();

    const auto& b = block (6000); // an eighth of a second: a quarter cycle
    // This LFO is neither triggered nor marked in used, so it has a block value but no row of
    // samples.
    EXPECT_EQ (b.perSample[srcLfo1], nullptr);
    EXPECT_NEAR (lfoPhase(), 0.75f, 1e-5f);
    // The block value belongs to the phase reached at the end of the block, not to the one it
    // started from.
    EXPECT_NEAR (b.value[srcLfo1], lfoshapes::evaluate (0, lfoPhase()), 1e-6f);
    EXPECT_NEAR (sources->getLfoSettings (0).rateHz, 2.0f, 1e-6f);

    // "8 bar" at 120 BPM: 1/16 Hz, a sixteenth of a cycle a second.
    m.lfoCore[0].rate = make (0.0f);
    m.lfoOptions.phase[0] = make (0.0f);
    start();
    block (48000);
    EXPECT_NEAR (lfoPhase(), 1.0f / 16.0f, 1e-5f);
}

TEST_F (GlobalSourcesFixture, RateZeroStandsStill)
{
    // Without sync a rate of 0 is 0 Hz. With sync on, the same 0 picks "8 bar", as in the test
    // above.
    m.lfoCore[0].rate = make (0.0f);
    m.lfoOptions.phase[0] = make (0.3f);
    start();
    for (int k = 0; k < 4; ++k)
        block (12000);
    EXPECT_NEAR (lfoPhase(), 0.3f, 1e-6f);
}

TEST_F (GlobalSourcesFixture, HostModeLocksToTheBlockPosition)
{
    m.lfoCore[0].sync = make (1.0f);
    m.lfoCore[0].rate = make (choice (11, 24)); // one beat a cycle
    m.lfoOptions.trigger[0] = make (choice (4, 5));
    start();

    in.transportState = 2;
    in.hostPosition = -1.0;
    in.blockPosition = 2.25;
    const auto& b = block (1);
    ASSERT_NE (b.perSample[srcLfo1], nullptr); // a triggered mode runs per sample
    // One beat is one cycle, so position 2.25 means phase 0.25. The block of one sample then adds
    // a single step of 2 Hz / 48000.
    EXPECT_NEAR (lfoPhase(), 0.25f + 2.0f / 48000.0f, 1e-6f);

    // Ping-pong: 1.25 cycles is on the way down, at 0.75.
    m.lfoOptions.direction[0] = make (choice (2, 3));
    start();
    in.blockPosition = 1.25;
    block (1);
    // On the way down the step is subtracted.
    EXPECT_NEAR (lfoPhase(), 0.75f - 2.0f / 48000.0f, 1e-6f);

    // "Free" and synced follows the host position while it is known.
    m.lfoOptions.trigger[0] = make (0.0f);
    m.lfoOptions.direction[0] = make (0.0f);
    start();
    in.transportState = 1;
    // Now the host position decides: 7.5 beats give phase 0.5, where the block position left at
    // 1.25 would have given 0.25.
    in.hostPosition = 7.5;
    block (1);
    EXPECT_NEAR (lfoPhase(), 0.5f + 2.0f / 48000.0f, 1e-6f);
}

TEST_F (GlobalSourcesFixture, OneShotRunsOnceAndHolds)
{
    m.lfoCore[0].rate = make (1.0f); // 60 Hz
    m.lfoOptions.trigger[0] = make (choice (3, 5));
    m.lfoOptions.phase[0] = make (0.2f);
    start();

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The 1 ms default delay holds the first 47 samples; 353 samples at 60 Hz move 0.44125.
    block (400);
    // The tolerance is a little more than one sample's step of 60 / 48000 = 0.00125, which allows
    // the delay to end a sample sooner or later.
    EXPECT_NEAR (lfoPhase(), 0.2f + 353.0f * 60.0f / 48000.0f, 1.5e-3f);
    block (48000);
    // One second is 60 cycles long at this rate, so the phase must rest at exactly 1 and not wrap
    // to 0.
    EXPECT_EQ (lfoPhase(), 1.0f);

    // Ping-pong one-shot stops at 0 on its way back.
    m.lfoOptions.direction[0] = make (choice (2, 3));
    start();
    // block() cleared the buffer and the new object has seen no note, so the trigger has to be
    // sent again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block (48000);
    EXPECT_EQ (lfoPhase(), 0.0f);
}

TEST_F (GlobalSourcesFixture, NoteLfoWaitsOutItsDelay)
{
    m.lfoCore[0].rate = make (0.5f);
    m.lfoOptions.trigger[0] = make (choice (2, 5));
    m.lfoOptions.phase[0] = make (0.25f);
    // 0.001 x 3999.9998^x = 0.5 s.
    m.lfoOptions.delay[0] = make ((float) (std::log (500.0) / std::log (3999.9998)));
    start();

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 100);
    const auto& b = block (30000);
    const float* v = b.perSample[srcLfo1];
    ASSERT_NE (v, nullptr);
    // The note at sample 100 plus 0.5 s puts the end of the delay near sample 24100. Stopping at
    // 24090 leaves ten samples for rounding.
    for (int i = 100; i < 100 + 23990; ++i)
        ASSERT_EQ (v[i], 0.0f) << i;
    // Past the delay and the 1 ms rise the shape plays at full amount.
    const float late = v[29999];
    EXPECT_NEAR (late, lfoshapes::evaluate (0, lfoPhase()), 1e-4f);
    // The comparison above would also pass with 0 on both sides, so the level must be nonzero as
    // well.
    EXPECT_GT (std::abs (late), 0.0f);
}

TEST_F (GlobalSourcesFixture, RandomShapeChangesOnlyOnNewCycles)
{
    m.lfoCore[0].rate = make (1.0f); // 60 Hz: 800 samples a cycle
    m.lfoCore[0].wave = make (choice (31, 72));
    start();
    // An LFO without a trigger writes its samples once its row is marked as used; unmarked, the
    // row would be null as in the first test.
    used[(size_t) srcLfo1] = true;

    const auto& b = block (8000);
    const float* v = b.perSample[srcLfo1];
    ASSERT_NE (v, nullptr);
    std::vector<int> changes;
    for (int i = 1; i < 8000; ++i)
        if (v[i] != v[i - 1])
            changes.push_back (i);
    // 8000 samples hold ten cycles of 800, which leaves at least nine boundaries inside the block.
    // The distance between changes is checked, with one sample of slack for phase rounding.
    ASSERT_GE (changes.size(), 9u);
    for (size_t k = 1; k < changes.size(); ++k)
        EXPECT_NEAR (changes[k] - changes[k - 1], 800, 1);
}

TEST_F (GlobalSourcesFixture, StepsAmountAndPolarity)
{
    m.lfoCore[0].rate = make (0.7f);
    m.lfoOptions.levels[0] = make (choice (1, 8)); // 2 steps
    m.lfoOptions.amount[0] = make (0.5f);
    start();
    used[(size_t) srcLfo1] = true;
    const auto& b = block (4800);
    // Two steps give -1 and 1, which the amount scales to -0.5 and 0.5. The samples are copied out
    // before start() replaces the object that b refers to.
    std::set<float> seen (b.perSample[srcLfo1], b.perSample[srcLfo1] + 4800);
    for (float x : seen)
        EXPECT_TRUE (x == 0.5f || x == -0.5f) << x;

    m.lfoOptions.unipolar[0] = make (1.0f);
    start();
    const auto& u = block (4800);
    std::set<float> mapped (u.perSample[srcLfo1], u.perSample[srcLfo1] + 4800);
    // The amount is applied first and the mapping to 0..1 second: (0.5 + 1) / 2 = 0.75 and (-0.5 +
    // 1) / 2 = 0.25. The other order would give 0.5 and 0.
    for (float x : mapped)
        EXPECT_TRUE (x == 0.75f || x == 0.25f) << x;
}

//==============================================================================
struct ModEnvelopeSourcesFixture : GlobalSourcesFixture
{
    // The values go in as attack, decay, sustain, release. trigger is 0 for Legato, 1 for Phrase
    // and 2 for Note.
    void stages (int env, float a, float d, float s, float r, int trigger)
    {
        auto& st = m.modEnvelopeStages[env];
        st[0] = make (a);
        st[1] = make (d);
        st[2] = make (s);
        st[3] = make (r);
        m.modEnvelopeTriggers[env] = make (choice (trigger, 3));
    }
};

TEST_F (ModEnvelopeSourcesFixture, LegatoRunsThroughItsStagesAndReleases)
{
    stages (0, 0.2f, 0.2f, 0.6f, 0.3f, 0); // Legato
    stages (4, 0.2f, 0.2f, 0.6f, 0.3f, 2); // Note (modenv5)
    start();
    // The attack length in samples, so that the blocks below can stop halfway through it whatever
    // time 0.2 stands for.
    const int attack = (int) std::ceil (freeRateFromValue (0.2f) * 48000.0f);
    ASSERT_GT (attack, 10);

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto& b = block (attack / 2);
    const float* e = b.perSample[srcModenv1];
    ASSERT_NE (e, nullptr);
    for (int i = 1; i < attack / 2; ++i)
        ASSERT_GE (e[i], e[i - 1]); // rising
    const float midAttack = e[attack / 2 - 1];
    EXPECT_GT (midAttack, 0.0f);
    EXPECT_LT (midAttack, 1.0f);

    block (48000); // past attack and decay
    EXPECT_NEAR (sources->getBlock().value[srcModenv1], 0.6f, 1e-3f);
    EXPECT_NEAR (sources->getBlock().value[srcModenv5], 0.6f, 1e-3f);
    // Parked on the sustain point: every sample of a block holds that level.
    const auto& held = block (300);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (held.perSample[srcModenv1][i], held.value[srcModenv1]) << i;

    // An overlapping note restarts "Note" but not "Legato".
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    const auto& c = block (attack / 2);
    EXPECT_NEAR (c.perSample[srcModenv1][attack / 2 - 1], 0.6f, 1e-3f);
    // Half an attack after the second note, the restarted envelope is above 0.65 while the Legato
    // one still rests on its sustain of 0.6.
    EXPECT_GT (c.perSample[srcModenv5][attack / 2 - 1], 0.65f);

    // Releasing every note sends both to their release.
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    const auto& r = block (2000);
    EXPECT_LT (r.perSample[srcModenv1][1999], 0.6f);
    block (48000 * 4);
    // A finished release has to reach exactly 0 and stop running, not creep towards it.
    EXPECT_EQ (sources->getBlock().value[srcModenv1], 0.0f);
    EXPECT_FALSE (sources->getModEnvelopes().isRunning (0));
}

TEST_F (ModEnvelopeSourcesFixture, PhraseRestartsOnlyAfterAllNotesWereReleased)
{
    // The release is slow so that the envelope is still falling, and not yet at 0, when the next
    // phrase begins.
    stages (0, 0.2f, 0.2f, 0.5f, 0.6f, 1); // Phrase, slow release
    start();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    block (48000);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 0);
    EXPECT_NEAR (block (100).perSample[srcModenv1][99], 0.5f, 1e-3f); // overlapping: no restart

    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 62), 0);
    // Kept as a plain float, because the next block() may overwrite the row it came from.
    const float released = block (200).perSample[srcModenv1][199];
    EXPECT_LT (released, 0.5f);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    const auto& b = block (200);
    EXPECT_GT (b.perSample[srcModenv1][199], released); // a new phrase attacks again
}

TEST_F (ModEnvelopeSourcesFixture, ReleaseDuringAttackFallsAtOnce)
{
    stages (0, 0.5f, 0.2f, 1.0f, 0.3f, 0);
    start();
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const auto& a = block (2000);
    const float reached = a.perSample[srcModenv1][1999];
    // Sustain is 1, so a level below 0.9 after 2000 samples shows that the note-off below lands
    // inside the attack.
    EXPECT_GT (reached, 0.0f);
    EXPECT_LT (reached, 0.9f);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    const auto& r = block (200);
    // No sample may rise: the release starts from the level reached, without finishing the attack
    // or jumping to the sustain level first.
    for (int i = 1; i < 200; ++i)
        ASSERT_LE (r.perSample[srcModenv1][i], r.perSample[srcModenv1][i - 1]);
    EXPECT_LT (r.perSample[srcModenv1][199], reached);
}

//==============================================================================
TEST_F (GlobalSourcesFixture, TrackersFollowNoteAndGate)
{
    g.trackerSource[0] = nullptr; // Note
    g.trackerSource[1] = make (choice (3, 5)); // Gate
    g.trackerSource[2] = make (choice (4, 5)); // Inv Gate
    g.trackerUnipolar[1] = make (1.0f);        // unipolar shows the input itself
    g.trackerUnipolar[2] = make (1.0f);
    g.trackerUnipolar[3] = make (1.0f);
    g.trackerLevel[3] = make (0.5f);
    start();

    in.note = 0.5f; // before any note
    const auto& b = block (64);
    // Bipolar output is 2 x 0.5 - 1 = 0. The fourth tracker has no source bound and follows the
    // note as well.
    EXPECT_FLOAT_EQ (b.value[srcTrack1], 0.0f);
    EXPECT_FLOAT_EQ (b.value[srcTrack1 + 3], 0.25f); // unipolar 0.5, level 0.5
    EXPECT_FLOAT_EQ (b.value[srcTrack1 + 1], 0.0f);
    EXPECT_FLOAT_EQ (b.value[srcTrack1 + 2], 1.0f);

    in.note = 0.0f;
    EXPECT_FLOAT_EQ (block (64).value[srcTrack1], -1.0f);
    // The trackers take the note from in.note; the MIDI event beside it is what opens the gate.
    in.note = 1.0f;
    midi.addEvent (juce::MidiMessage::noteOn (1, 127, (juce::uint8) 100), 0);
    EXPECT_FLOAT_EQ (block (64).value[srcTrack1], 1.0f);

    const auto& held = block (64);
    EXPECT_FLOAT_EQ (held.value[srcTrack1 + 1], 1.0f);
    EXPECT_FLOAT_EQ (held.value[srcTrack1 + 2], 0.0f);

    // Controller 123 means all notes off. It must empty the held notes and close the gate without
    // a note-off for 127.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 0);
    block (64);
    EXPECT_EQ (sources->getHeldNoteCount(), 0);
    EXPECT_FLOAT_EQ (block (64).value[srcTrack1 + 1], 0.0f);
}

TEST_F (GlobalSourcesFixture, TrackerReadsItsDrawnShape)
{
    test::ParameterState state;
    ModulationMatrix matrix;
    CurveShapeStore curves (state.state, matrix);
    // A segment takes its bend from the point at its end: the curve of 1 on the third point shapes
    // the part from 0.5 to 1. The part before it is straight, so note 0.25 gives level 0.5 and
    // output 0.
    curves.setTrackerShape (0, { { 0.0f, 0.0f, 0.0f, -1 }, { 0.5f, 1.0f, 0.0f, -1 }, { 1.0f, 0.0f, 1.0f, -1 } });
    curves.setTrackerShape (1, { { 0.3f, 0.8f, 0.0f, -1 } });
    // start() passes a null curve store, so the object is built by hand here to get the drawn
    // shapes.
    sources = std::make_unique<GlobalModulationSources> (g, m, &curves, shared);
    sources->prepare (sampleRate, 64);

    struct Case
    {
        float note, tracker0;
    };
    // 0.75 lies on the bent segment: 1 + (0 - 1) x 0.5^(3 x 1 + 1) = 0.9375, so 2 x 0.9375 - 1.
    for (const auto& c : { Case { 0.25f, 0.0f }, Case { 0.5f, 1.0f }, Case { 0.75f, 0.875f }, Case { 1.0f, -1.0f } })
    {
        in.note = c.note;
        const auto& b = block (8);
        EXPECT_NEAR (b.value[srcTrack1], c.tracker0, 1e-5f) << c.note;
        // The single point has level 0.8, and 2 x 0.8 - 1 = 0.6.
        EXPECT_NEAR (b.value[srcTrack1 + 1], 0.6f, 1e-6f); // one point: its level everywhere
    }
}

TEST_F (GlobalSourcesFixture, MacrosAndPerformanceSources)
{
    g.macros[0] = make (0.7f);
    g.macros[1] = make (0.7f);
    g.macroBipolar[1] = make (1.0f);
    m.modwheelRest = make (0.3f);
    start();
    std::vector<std::atomic<float>> offsets (numModDestinations);
    // This offset lands on the third macro: 0.7 + 0.6 = 1.3, which is held to 1.
    offsets[164 + 2].store (0.6f);
    g.macros[2] = make (0.7f);
    in.offsets = offsets.data();

    const auto& b = block (16);
    EXPECT_FLOAT_EQ (b.value[srcMacro1], 0.7f);
    // The bipolar setting maps 0.7 to 2 x 0.7 - 1 = 0.4.
    EXPECT_NEAR (b.value[srcMacro1 + 1], 0.4f, 1e-6f);
    EXPECT_FLOAT_EQ (b.value[srcMacro1 + 2], 1.0f);
    EXPECT_FLOAT_EQ (b.value[13], 0.3f); // wheel rest until the first CC 1
    EXPECT_FLOAT_EQ (b.value[14], 1.0f); // expression

    // The flag ends the rest position, not the value, so a wheel at 0 gives 0 and does not fall
    // back to 0.3.
    in.modwheelReceived = true;
    in.modwheel = 0.0f;
    EXPECT_FLOAT_EQ (block (16).value[13], 0.0f);
}

TEST_F (GlobalSourcesFixture, TwoNoteOnsAtOneSampleKeepTheSecondDraw)
{
    start();
    sources->setVoiceRandomSeed (77);
    // A second generator with the same seed yields the same sequence. The first draw belongs to
    // the first note and is thrown away; the next one is mapped from 0..1 to -1..1.
    juce::Random expected (77);
    expected.nextFloat();
    const float second = 2.0f * expected.nextFloat() - 1.0f;

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 5);
    const auto& b = block (10);
    EXPECT_FLOAT_EQ (b.value[srcVoiceRandom], second);
    EXPECT_FLOAT_EQ (b.perSample[srcVoiceRandom][5], second);
    EXPECT_FLOAT_EQ (b.perSample[srcVoiceRandom][9], second);
    EXPECT_EQ (sources->getHeldNoteCount(), 2);
}

TEST_F (GlobalSourcesFixture, ComputesWithoutAllocating)
{
    // Across the six LFOs the remainders reach all five triggers and all three directions, and the
    // shapes spread out as 0, 13, 26, 39, 52 and 65.
    for (int i = 0; i < 6; ++i)
    {
        m.lfoOptions.trigger[i] = make (choice (i % 5, 5));
        m.lfoOptions.direction[i] = make (choice (i % 3, 3));
        m.lfoCore[i].wave = make (choice (i * 13 % 72, 72));
        m.lfoOptions.smooth[i] = make (0.2f);
    }
    for (int e = 0; e < 8; ++e)
        m.modEnvelopeTriggers[e] = make (choice (e % 3, 3));
    start (512);
    used.fill (true);
    // One block runs before the guard is set, so anything that happens just on the first call is
    // not counted.
    block (512);

    test::AllocationGuard::resetViolations();
    {
        test::AllocationGuard guard;
        for (int k = 0; k < 100; ++k)
        {
            // k / 10 is a whole-number division, so the note started at k = 10 is 61 and k = 15
            // ends that same 61. addEvent runs under the guard too and relies on the storage
            // reserved in start().
            if (k % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + k / 10, (juce::uint8) 100), 7);
            if (k % 10 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60 + k / 10), 3);
            block (512);
        }
    }
    EXPECT_EQ (test::AllocationGuard::violations(), 0);
}
//==============================================================================
// Blocks run between MIDI events; a CC at every sample makes each sample a step of its own, the
// plain reference. Both must give the same bits for every LFO and envelope setting.
TEST_F (ModEnvelopeSourcesFixture, RunsBetweenEventsMatchStepsSampleBySample)
{
    struct Event
    {
        int at, kind, note; // kind: 0 on, 1 off, 2 all notes off
    };
    struct Block
    {
        int n;
        std::vector<Event> events;
    };
    // Events sit where splitting a block is delicate: on the first sample, on the last (255 of
    // 256), on neighbours (350 and 351) and twice on one sample. A block of one sample and long
    // blocks without events lie in between.
    const std::vector<Block> schedule {
        { 300, { { 17, 0, 60 } } },
        { 256, {} },
        { 1, {} },
        { 512, { { 0, 0, 64 }, { 200, 1, 60 } } },
        { 2000, {} },
        { 128, { { 64, 1, 64 } } },
        { 3000, {} },
        { 256, { { 255, 0, 67 } } },
        { 700, { { 350, 2, 0 }, { 351, 0, 62 }, { 600, 1, 62 } } },
        { 5000, {} },
        { 64, { { 0, 0, 60 }, { 0, 1, 60 }, { 10, 0, 61 } } },
        { 1500, {} },
        { 900, { { 450, 1, 61 } } },
        { 4000, {} },
    };
    const int shapes[] = { 0, 5, lfoRandomShape, 17, 40, 71, 3, 60 };
    // The rows include an attack, a decay and a release of 0 and sustains of 0 and 1, so stages
    // without length are covered too.
    const float envStages[][4] = { { 0.0f, 0.1f, 0.5f, 0.1f }, { 0.15f, 0.0f, 1.0f, 0.2f },
                                   { 0.05f, 0.2f, 0.0f, 0.0f }, { 0.2f, 0.15f, 0.7f, 0.3f } };
    const float curveValues[] = { 0.0f, 0.5f, 0.8f, 0.3f };

    for (int c = 0; c < 6; ++c)
    {
        SCOPED_TRACE (c);
        // Clearing destroys the atomics that m points to, so m must be reset before it is read
        // again. The two objects of the previous pass went out of scope with it.
        values.clear();
        m = ModulatorBindings {};
        for (int l = 0; l < numGlobalLfos; ++l)
        {
            // v mixes LFO and pass so that the settings combine differently each time. For l = 1
            // and c = 2 it is 13, which gives shape 71, rate 0.6, phase 0.25, smoothing 0.4 and
            // delay 0.2.
            const int v = l + 6 * c;
            m.lfoCore[l].wave = make ((shapes[v % 8] + 0.5f) / 72.0f);
            m.lfoCore[l].rate = make (0.3f + 0.1f * (float) (v % 5));
            auto& o = m.lfoOptions;
            o.trigger[l] = make (choice ((l + c) % 5, 5));
            o.direction[l] = make (choice ((l + 2 * c) % 3, 3));
            o.phase[l] = make (0.25f * (float) (v % 4));
            o.levels[l] = make (choice (v % 3 == 0 ? 3 : 0, numLfoStepCounts));
            o.smooth[l] = make (v % 4 == 1 ? 0.4f : 0.0f);
            o.delay[l] = make (v % 3 == 1 ? 0.2f : 0.0f);
            o.rise[l] = make (v % 5 == 2 ? 0.3f : 0.0f);
            o.unipolar[l] = make (v % 2 == 0 ? 1.0f : 0.0f);
            o.amount[l] = make (0.5f + 0.1f * (float) (v % 6));
        }
        for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
        {
            const auto& st = envStages[(e + c) % 4];
            stages (e, st[0], st[1], st[2], st[3], (e + c) % 3);
            auto& b = m.modEnvelopeSettings[e];
            b.mode = make (choice ((e + 3 * c) % 4, 4));
            b.curveAttack = make (curveValues[e % 4]);
            b.curveDecay = make (curveValues[(e + 1) % 4]);
            b.curveRelease = make (curveValues[(e + c) % 4]);
        }
        // Even passes ask for all rows and odd ones for none, so rows without samples are compared
        // as well.
        used.fill (c % 2 == 0);

        // Each object needs its own generator with the same seed. A shared one would split its
        // sequence between the two, and their random shapes would differ.
        juce::Random sharedA { 7 }, sharedB { 7 };
        GlobalModulationSources runs (g, m, nullptr, sharedA), steps (g, m, nullptr, sharedB);
        for (auto* s : { &runs, &steps })
        {
            s->prepare (sampleRate, 8192);
            s->setVoiceRandomSeed (3);
        }
        in.sampleRate = sampleRate;

        for (size_t k = 0; k < schedule.size(); ++k)
        {
            SCOPED_TRACE (k);
            const auto& blk = schedule[k];
            juce::MidiBuffer plain, filled;
            for (auto* buffer : { &plain, &filled })
                for (const auto& ev : blk.events)
                    buffer->addEvent (ev.kind == 0   ? juce::MidiMessage::noteOn (1, ev.note, (juce::uint8) 100)
                                      : ev.kind == 1 ? juce::MidiMessage::noteOff (1, ev.note)
                                                     : juce::MidiMessage::allNotesOff (1),
                                      ev.at);
            // Added after the notes, because MidiBuffer keeps events of equal time in the order of
            // insertion: a note is handled before the controller on its sample, as in the plain
            // buffer.
            for (int i = 0; i < blk.n; ++i)
                filled.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);

            runs.prepareLfos (in);
            steps.prepareLfos (in);
            const auto& a = runs.computeSources (plain, blk.n, in, used);
            const auto& b = steps.computeSources (filled, blk.n, in, used);

            // The wheel row is not in this list, since controller 1 is sent in the filled buffer
            // alone.
            std::vector<int> rows { srcVoiceRandom };
            for (int l = 0; l < numGlobalLfos; ++l)
                rows.push_back (srcLfo1 + l);
            for (int e = 0; e < ModEnvelopeBank::numEnvelopes; ++e)
                rows.push_back (srcModEnvelope[e]);
            for (int r : rows)
            {
                SCOPED_TRACE (r);
                // Checked before memcmp, which must not be given a null pointer; a row missing on
                // one side is a mismatch in itself.
                ASSERT_EQ (a.perSample[r] == nullptr, b.perSample[r] == nullptr);
                if (a.perSample[r] != nullptr)
                {
                    // Bytes are compared instead of values, so even 0.0 against -0.0 counts as a
                    // difference.
                    ASSERT_EQ (std::memcmp (a.perSample[r], b.perSample[r], sizeof (float) * (size_t) blk.n), 0);
                }
                ASSERT_EQ (std::memcmp (&a.value[r], &b.value[r], sizeof (float)), 0);
            }
            // The phase carries into the next block, so a drift that the shape hides in this
            // block, such as one within a flat step, still shows here.
            for (int l = 0; l < numGlobalLfos; ++l)
                ASSERT_EQ (runs.getLfoPhase (l), steps.getLfoPhase (l));
        }
    }
}
} // namespace
} // namespace vantorel
