/*
 * Drives the note pipeline with MIDI and checks the notes, times and state that come out, so
 * timing rules are pinned to the sample. Settings go into Params, whose addresses are bound into
 * the fields of g; the pipeline is then built by start(), and later changes to g are expected to
 * take effect from the following call. Keys are queued in host, block() passes them through tempo,
 * note steps and the chord stage, and the rendered notes come back stamped with absolute sample
 * times from clock. Pattern tests add a snapshot, which has to be installed after start() because
 * start() replaces the pipeline. Tests that look at a single stage, or that forbid allocation,
 * call the stages themselves instead of using block().
 */
#include "engine/modulation/NotePipeline.h"

#include "AllocationGuard.h"
#include "engine/modulation/SequenceStore.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <vector>

namespace vantorel
{
namespace
{
// Parameter storage the bindings point into; a choice is set to the middle of its slot.
struct Params
{
    // A deque keeps the addresses of its elements when it grows at the end, so pointers already
    // handed out stay valid. A vector would move its storage, and an atomic cannot be moved at
    // all.
    std::deque<std::atomic<float>> values;

    // The returned pointer lives as long as this object. A new call makes a new parameter; it does
    // not change the value behind an earlier pointer.
    ParamPtr make (float v)
    {
        values.emplace_back (v);
        return &values.back();
    }

    // Aiming at the middle keeps float rounding from tipping the value into a neighbouring slot.
    // Index 3 of 6 gives 3.5 / 6 = 0.583, well inside 0.5 to 0.667.
    static float choice (int index, int count) { return ((float) index + 0.5f) / (float) count; }
};

struct Event
{
    int time;   // absolute sample
    bool on;
    int note;
    int velocity;
};

// Turns positions relative to the block into absolute samples by adding blockStart, and drops
// messages that are not notes. Note-offs get velocity 0 whatever they carried, so velocity is
// worth checking on note-ons alone.
std::vector<Event> noteEvents (const juce::MidiBuffer& midi, int blockStart)
{
    std::vector<Event> events;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        if (m.isNoteOn())
            events.push_back ({ blockStart + meta.samplePosition, true, m.getNoteNumber(), m.getVelocity() });
        else if (m.isNoteOff())
            events.push_back ({ blockStart + meta.samplePosition, false, m.getNoteNumber(), 0 });
    }
    return events;
}

// g and random are declared before pipeline, so they are destroyed after it; keep that order,
// since the pipeline is built from both.
struct NotePipelineFixture : ::testing::Test
{
    Params params;
    GlobalBindings g;
    // The fixed seed makes the random arpeggiator modes give the same sequence on each run.
    juce::Random random { 1234 };
    std::unique_ptr<NotePipeline> pipeline;
    int allNotesOffCalls = 0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::MidiBuffer host, synth, render;
    // Absolute sample at which the next block starts. start() does not reset it, so a test that
    // starts twice sets it back to 0 before comparing times.
    int clock = 0;

    void SetUp() override
    {
        // Reserving room up front lets events be added inside an allocation guard without the
        // buffers growing.
        host.ensureSize (8192);
        synth.ensureSize (65536);
        render.ensureSize (65536);
    }

    // Builds a fresh pipeline, which drops held notes, the installed pattern and callbacks set
    // from outside. sampleRate and blockSize are read here, so they must be set first. Bindings in
    // g, queued host events and allNotesOffCalls carry over.
    void start()
    {
        pipeline = std::make_unique<NotePipeline> (g, random);
        pipeline->onAllNotesOff = [this] { ++allNotesOffCalls; };
        pipeline->prepare (sampleRate, blockSize);
    }

    // One block through the note steps and the chord stage; returns the rendered note events.
    std::vector<Event> block (int n, juce::AudioPlayHead* head = nullptr, bool standalone = true)
    {
        pipeline->updateTempo (head, standalone);
        pipeline->runNoteSteps (host, synth, n);
        pipeline->applyChordsAndScale (synth, render);
        // Queued events belong to one block; left in place, they would be played again by the next
        // one.
        host.clear();
        // Uses clock before it advances, so the events are stamped from the start of the block
        // just rendered.
        auto events = noteEvents (render, clock);
        clock += n;
        return events;
    }

    // Renders whole blocks until totalSamples is reached, so the real length is rounded up: run
    // (18000, 512) takes 36 blocks and covers 18432 samples. Where a further event would spoil the
    // result, pick an n that divides the total.
    std::vector<Event> run (int totalSamples, int n)
    {
        std::vector<Event> all;
        for (int done = 0; done < totalSamples; done += n)
        {
            auto e = block (n);
            all.insert (all.end(), e.begin(), e.end());
        }
        return all;
    }

    // Queues a key for the next block; offset counts from that block's start and must lie inside
    // it.
    void noteOn (int note, int velocity = 100, int offset = 0)
    {
        host.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), offset);
    }

    void noteOff (int note, int offset = 0) { host.addEvent (juce::MidiMessage::noteOff (1, note), offset); }

    static std::vector<int> onNotes (const std::vector<Event>& events)
    {
        std::vector<int> notes;
        for (const auto& e : events)
            if (e.on)
                notes.push_back (e.note);
        return notes;
    }

    static std::vector<int> onTimes (const std::vector<Event>& events)
    {
        std::vector<int> times;
        for (const auto& e : events)
            if (e.on)
                times.push_back (e.time);
        return times;
    }
};

//==============================================================================
struct ArpCase
{
    // Index into the arpeggiator's 12 modes. octaves below counts from 1, so the test subtracts 1
    // to get its choice index.
    int mode;
    std::vector<int> held; // in arrival order
    int octaves;
    std::vector<int> expected;
};

class NotePipelineArpOrder : public NotePipelineFixture, public ::testing::WithParamInterface<ArpCase>
{
};

TEST_P (NotePipelineArpOrder, PlaysTheModeOrderOnTheNoteClock)
{
    const auto& c = GetParam();
    g.arpOn = params.make (1.0f);
    g.arpMode = params.make (Params::choice (c.mode, 12));
    g.arpOctaves = params.make (Params::choice (c.octaves - 1, 4));
    g.noteRate = params.make (Params::choice (3, 6)); // 1/16
    start();

    // The keys all arrive at sample 0 of the first block, so just their order in the buffer tells
    // the pipeline which came first.
    for (int note : c.held)
        noteOn (note);
    // "Chord" plays every held note on each step.
    const int steps = (int) c.expected.size() / (c.mode == 11 ? (int) c.held.size() : 1);
    // 500 divides 6000, so the run ends exactly where the next step would begin and no extra
    // note-on gets into the result.
    const auto events = run (6000 * steps, 500);

    // 1/16 at 120 BPM and 48 kHz: 6000 samples a step.
    std::vector<int> expectedTimes;
    for (int k = 0; k < steps; ++k)
        expectedTimes.push_back (6000 * k);
    EXPECT_EQ (onNotes (events), c.expected);
    if (c.mode != 11)
    {
        // Mode 11 is left out because it starts several notes at one time, while expectedTimes
        // holds one entry per step.
        EXPECT_EQ (onTimes (events), expectedTimes);
    }
}

// The rows are chosen to tell similar modes apart. Held as 64, 60, 67, mode 0 plays by pitch and
// mode 10 by arrival. Mode 2 plays the top and bottom notes twice at the turn, mode 3 once. With
// two octaves, mode 0 plays the whole chord before going up by 12, and mode 11 moves its whole
// chord up an octave per step, then wraps after the third.
INSTANTIATE_TEST_SUITE_P (
    Modes, NotePipelineArpOrder,
    ::testing::Values (ArpCase { 0, { 64, 60, 67 }, 1, { 60, 64, 67, 60, 64, 67 } },
                       ArpCase { 0, { 60, 64, 67 }, 2, { 60, 64, 67, 72, 76, 79, 60 } },
                       ArpCase { 1, { 60, 64, 67 }, 1, { 67, 64, 60, 67 } },
                       ArpCase { 2, { 60, 64, 67 }, 1, { 60, 64, 67, 67, 64, 60, 60 } },
                       ArpCase { 3, { 60, 64, 67 }, 1, { 60, 64, 67, 64, 60, 64 } },
                       ArpCase { 4, { 60, 62, 64, 67 }, 1, { 60, 67, 62, 64, 60 } },
                       ArpCase { 5, { 60, 62, 64, 67 }, 1, { 64, 62, 67, 60, 64 } },
                       ArpCase { 6, { 60, 64, 67 }, 1, { 60, 64, 60, 67, 60, 64 } },
                       ArpCase { 7, { 60, 64, 67 }, 1, { 60, 67, 64, 67, 60, 67 } },
                       ArpCase { 10, { 64, 60, 67 }, 1, { 64, 60, 67, 64 } },
                       ArpCase { 11, { 60, 64, 67 }, 3, { 60, 64, 67, 72, 76, 79, 84, 88, 91, 60, 64, 67 } }));

TEST_F (NotePipelineFixture, ArpNoteLengthFollowsGateAndHostNotesDoNotPassThrough)
{
    g.arpOn = params.make (1.0f);
    g.arpGate = params.make (0.5f);
    g.noteRate = params.make (Params::choice (3, 6));
    start();

    noteOn (60);
    // The pitch bend shows that messages other than notes still get through while the arpeggiator
    // swallows the keys.
    host.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 10);
    pipeline->updateTempo (nullptr, true);
    // One long call spans two steps, and synth is read before the chord stage, because block()
    // would return notes alone and hide the pitch bend.
    pipeline->runNoteSteps (host, synth, 7000);

    int pitchBends = 0;
    std::vector<Event> events = noteEvents (synth, 0);
    for (const auto meta : synth)
        pitchBends += meta.getMessage().isPitchWheel() ? 1 : 0;
    EXPECT_EQ (pitchBends, 1);
    // Stops the test here if events are missing, since the checks below index the first three. A
    // key passed straight through would show up as a second note-on at 0, where a note-off is
    // expected.
    ASSERT_GE (events.size(), 3u);
    // Only the arpeggiator's note-ons: one at 0 and one at 6000; the 3000-sample note ends
    // 3000 samples after it began.
    EXPECT_TRUE (events[0].on);
    EXPECT_EQ (events[0].time, 0);
    EXPECT_FALSE (events[1].on);
    EXPECT_EQ (events[1].time, 3000);
    EXPECT_TRUE (events[2].on);
    EXPECT_EQ (events[2].time, 6000);
}

TEST_F (NotePipelineFixture, ArpRepeatsShiftAndSwitchOff)
{
    g.arpOn = params.make (1.0f);
    g.noteRate = params.make (Params::choice (3, 6));
    // The middle slot, 12, means no shift, so 19 gives 19 - 12 = +7 semitones.
    g.arpShift = params.make (Params::choice (19, 25));       // +7 st
    g.arpShiftCycles = params.make (Params::choice (2, 8));   // 3 passes
    g.arpShiftDir = params.make (Params::choice (2, 4));      // Up/Down
    start();

    noteOn (60);
    // With one key held, a pass is one step. Three passes at 0, +7 and +14 give 60, 67, 74, and
    // the direction then turns back through 67 to 60 without repeating either end.
    EXPECT_EQ (onNotes (run (6000 * 6, 600)), (std::vector<int> { 60, 67, 74, 67, 60, 67 }));

    // Repeats 2 halve the step and play every note twice.
    g.arpShift = params.make (Params::choice (12, 25));
    g.arpRepeats = params.make (Params::choice (1, 4));
    start();
    clock = 0;
    noteOn (60);
    noteOn (64);
    const auto events = run (10200, 600); // the last note sounds until 10501
    EXPECT_EQ (onNotes (events), (std::vector<int> { 60, 60, 64, 64 }));
    EXPECT_EQ (onTimes (events), (std::vector<int> { 0, 3000, 6000, 9000 }));

    // Switching off: note-offs for every sounding note at the start of the next block.
    params.values.emplace_back (0.0f);
    // Rebinding between blocks acts like a user moving the switch while the last note is still
    // sounding.
    g.arpOn = &params.values.back();
    noteOn (70); // passes straight through once the arpeggiator is off
    const auto after = block (256);
    bool offAtZero = false, passed = false;
    for (const auto& e : after)
    {
        // block() has already moved clock on, so clock - 256 is the first sample of the block just
        // rendered.
        offAtZero = offAtZero || (! e.on && e.time == clock - 256);
        passed = passed || (e.on && e.note == 70);
    }
    EXPECT_TRUE (offAtZero);
    EXPECT_TRUE (passed);
    EXPECT_TRUE (pipeline->getArpSounding().empty());
}

// The three held pitches differ and no octaves are added, so two equal neighbouring pitches would
// mean the same index was drawn twice. Forty steps give 39 pairs to compare.
TEST_F (NotePipelineFixture, RandTwiceNeverRepeatsAnIndex)
{
    g.arpOn = params.make (1.0f);
    g.arpMode = params.make (Params::choice (9, 12));
    g.noteRate = params.make (Params::choice (5, 6)); // 1/32: 3000 samples
    start();
    noteOn (60);
    noteOn (62);
    noteOn (65);
    const auto notes = onNotes (run (3000 * 40, 1000));
    ASSERT_EQ (notes.size(), 40u);
    for (size_t i = 1; i < notes.size(); ++i)
        EXPECT_NE (notes[i], notes[i - 1]);
}

//==============================================================================
struct NotePatternFixture : NotePipelineFixture
{
    PatternSnapshot pattern {};

    // Appends at noteCount without sorting; the tests add notes in rising start order. Notes added
    // after install() need another install().
    void addNote (int start, int length, int pitch, float level = 0.8f)
    {
        pattern.notes[pattern.noteCount++] = { start, length, pitch, level };
    }

    void install() { pipeline->setPatternSnapshot (pattern); }
};

// Swing pushes the note at 1260 behind the one at 1261, so the expected order is 48, 52, 50:
// events must follow the swung time, not the order in the snapshot.
TEST_F (NotePatternFixture, KeyTriggerPlaysNotesWithSwingAndRate)
{
    sampleRate = 44100.0; // 0.2285714 ticks a sample at 120 BPM: no start lands on a sample edge
    g.seqSwing = params.make (0.5f);
    g.seqGate = params.make (0.5f);
    g.seqLength = params.make (0.25f); // two bars of 4/4
    g.seqSignature = params.make (Params::choice (1, 5));
    start();
    addNote (0, 630, 48);
    addNote (1260, 630, 50); // odd sixteenth: 226.8 ticks late
    addNote (1261, 630, 52); // not on the grid: not swung
    addNote (2521, 630, 53);
    addNote (3780, 630, 55); // third sixteenth: swung
    install();

    noteOn (48);
    const auto events = run (18000, 512);
    // 1261 / 0.2285714 = 5516.9; (1260 + 226.8) / 0.2285714 = 6504.75; 2521: 11029.4;
    // 3780 + 226.8: 17529.75. Each fires in the sample whose advance passes its start.
    EXPECT_EQ (onNotes (events), (std::vector<int> { 48, 52, 50, 53, 55 }));
    EXPECT_EQ (onTimes (events), (std::vector<int> { 0, 5516, 6504, 11029, 17529 }));
    // 630 ticks at gate 0.5: 1378.1 samples; the note-off comes when the count falls to 0.
    ASSERT_FALSE (events.empty());
    bool foundOff = false;
    for (const auto& e : events)
        if (! e.on && e.note == 48)
        {
            // 630 x 0.5 = 315 ticks, and 315 / 0.2285714 = 1378.1, which rounds up to 1379 because
            // the count is still above 0 at 1378.
            EXPECT_EQ (e.time, 1379);
            foundOff = true;
        }
    EXPECT_TRUE (foundOff);

    // Releasing the key stops the pattern with note-offs at sample 0 of the next block.
    noteOff (48);
    block (512);
    const auto stopped = block (512);
    EXPECT_TRUE (pipeline->getSequencerSounding().empty());
    (void) stopped;
}

// At 4x a sample advances 0.9142857 ticks. After sample 1377 the position is 1259.9, and sample
// 1378 takes it to 1260.8, past the start at 1260.
TEST_F (NotePatternFixture, RateAndFollow)
{
    sampleRate = 44100.0;
    g.seqRate = params.make (1.0f); // 4x
    g.seqFollow = params.make (1.0f);
    start();
    addNote (1260, 630, 48);
    install();

    noteOn (60);
    const auto events = run (2048, 512);
    ASSERT_EQ (onNotes (events).size(), 1u);
    EXPECT_EQ (onNotes (events)[0], 60); // pitch 48 follows key 60
    EXPECT_EQ (onTimes (events)[0], 1378);  // 1260 / (4 x 0.2285714) = 1378.1
}

TEST_F (NotePatternFixture, LongNotesAreCutToThePatternAndLegatoTiesRepeats)
{
    g.seqLength = params.make (0.25f); // 40,320 ticks: 192,000 samples at 0.21 ticks a sample
    g.seqGate = params.make (0.5f);
    start();
    addNote (0, 100000, 50);
    install();

    noteOn (60);
    // Long enough to reach the note-off at 96000, yet short of 192000 where the pattern starts
    // over, so exactly one note-on and one note-off are expected. Without the cut, 100000 ticks at
    // gate 0.5 would last about 238000 samples.
    auto events = run (150000, 1000);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_FALSE (events[1].on);
    EXPECT_NEAR (events[1].time, 96000, 1); // 40,320 ticks x gate 0.5

    // Legato: gate 1 plus a sample, so a following note of the same pitch (at 1260 ticks,
    // sample 5512 at 44.1 kHz) only extends the sounding one: 5513.5 samples from there.
    sampleRate = 44100.0;
    g.seqLegato = params.make (1.0f);
    // The new sample rate takes effect through prepare(), which start() calls; the pattern is then
    // rebuilt for the fresh pipeline.
    start();
    clock = 0;
    pattern = PatternSnapshot {};
    addNote (0, 1260, 50);
    addNote (1260, 1260, 50);
    install();
    noteOn (60);
    events = run (20000, 1000);
    // Two notes of the same pitch give just one on and one off. Without the tie the second note
    // would add its own pair.
    ASSERT_EQ (events.size(), 2u);
    EXPECT_TRUE (events[0].on);
    EXPECT_FALSE (events[1].on);
    EXPECT_NEAR (events[1].time, 5512 + 5514, 1);
}

// A host whose position does not move by itself: the test sets ppq, in quarter notes, before each
// block. That makes it possible to feed in a drift or a jump on purpose.
struct FakePlayHead : juce::AudioPlayHead
{
    double ppq = 0.0;
    bool playing = true;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        return info;
    }
};

TEST_F (NotePatternFixture, HostTriggerFollowsThePlayHead)
{
    sampleRate = 44100.0;
    blockSize = 4410; // 0.2 quarter notes a block at 120 BPM
    g.seqTrigger = params.make (Params::choice (1, 2));
    // No key is played in this test, so with follow on the pitches are still expected as they are
    // stored.
    g.seqFollow = params.make (1.0f);
    g.seqLength = params.make (0.5f); // four bars
    start();
    addNote (5040, 100, 50);
    addNote (5040 + 1201, 100, 52);
    addNote (15120, 100, 55);
    install();

    FakePlayHead head;
    // Quarter note 1 is tick 5040, exactly the start of the first note, so it has to sound at
    // sample 0.
    head.ppq = 1.0;
    auto first = block (4410, &head, false);
    ASSERT_EQ (onNotes (first).size(), 1u);
    EXPECT_EQ (first[0].time, 0); // placed at the host's quarter note 1

    // A small drift is ignored: the second note comes where the running position puts it.
    // A block is 0.2 quarter notes; 6048 + (s + 1) x 0.2285714 passes 6241 at s = 844.
    head.ppq = 1.2 + 0.02;
    auto second = block (4410, &head, false);
    ASSERT_EQ (onNotes (second).size(), 1u);
    EXPECT_EQ (onNotes (second)[0], 52);
    EXPECT_EQ (onTimes (second)[0], 4410 + 844);

    // A jump re-places the pattern at the new host position.
    head.ppq = 3.0;
    auto third = block (4410, &head, false);
    ASSERT_EQ (onNotes (third).size(), 1u);
    EXPECT_EQ (onNotes (third)[0], 55);
    EXPECT_EQ (onTimes (third)[0], 8820);

    // A stopped host stops the pattern.
    head.playing = false;
    block (4410, &head, false);
    EXPECT_TRUE (pipeline->getSequencerSounding().empty());
    // 2 is expected for a host that is present but stopped; the standalone case in
    // TempoAndTransport expects 0.
    EXPECT_EQ (pipeline->getTransportState(), 2);
}

TEST_F (NotePatternFixture, LanesFollowTheirTriggers)
{
    // The three lanes get the same points, so differences in their positions come from the trigger
    // alone.
    g.lanes[0].trigger = params.make (Params::choice (1, 3)); // Key
    g.lanes[1].trigger = params.make (Params::choice (2, 3)); // Free
    g.lanes[2].trigger = params.make (Params::choice (0, 3)); // Pattern
    start();
    for (int l = 0; l < 3; ++l)
    {
        pattern.lanes[l][0] = { 0, 0.0f, 2, 0.0f };
        pattern.lanes[l][1] = { 80640, 1.0f, 2, 0.0f };
        pattern.laneCount[l] = 2;
    }
    pattern.lanes[3][0] = { 100, 0.3f, 0, 0.0f };
    pattern.laneCount[3] = 1;
    install();

    // The key-triggered lane moves too although no key has been pressed; a key restarts it rather
    // than starting it.
    run (48000, 480); // one second: 10080 ticks at rate 1
    EXPECT_NEAR (pipeline->getLanePosition (0), 10080.0, 1e-6);
    EXPECT_NEAR (pipeline->getLanePosition (1), 10080.0, 1e-6);
    EXPECT_EQ (pipeline->getLanePosition (2), 0.0); // the pattern does not play
    // The value rises in a straight line from 0 to 1 over 80640 ticks, so 10080 ticks give 0.125.
    EXPECT_NEAR (pipeline->getLaneValue (0), 10080.0f / 80640.0f, 1e-5f);
    EXPECT_FLOAT_EQ (pipeline->getLaneValue (3), 0.3f); // a single point everywhere

    noteOn (60);
    block (480);
    // The key leaves the lane at exactly 0 when the block ends, without the 480 x 0.21 = 100.8
    // ticks that the free lane gains in the same block.
    EXPECT_EQ (pipeline->getLanePosition (0), 0.0);
    EXPECT_NEAR (pipeline->getLanePosition (1), 10080.0 + 100.8, 1e-6);
}

//==============================================================================
struct ChordCase
{
    // Shown in failure messages alone. in is one key, and out lists the expected notes in the
    // order they are written.
    const char* name;
    bool chordOn;
    int chordType;
    int scale;
    bool split;
    int in;
    std::vector<int> out;
};

class NotePipelineChordMapping : public NotePipelineFixture, public ::testing::WithParamInterface<ChordCase>
{
};

// Sends one key through the chord stage alone. The note-offs must name the same pitches as the
// note-ons, or notes would hang after the key is released.
TEST_P (NotePipelineChordMapping, RewritesNoteOnsAndOffsAlike)
{
    const auto& c = GetParam();
    g.chordOn = params.make (c.chordOn ? 1.0f : 0.0f);
    g.chordType = params.make (Params::choice (c.chordType, 7));
    g.scaleType = params.make (Params::choice (c.scale, 10));
    g.scaleRoot = params.make (0.0f);
    g.keySplitOn = params.make (c.split ? 1.0f : 0.0f);
    // The parameter is normalised over 0 to 127, so this puts the split at note 60.
    g.keySplitNote = params.make (60.0f / 127.0f);
    start();

    juce::MidiBuffer in, out;
    in.addEvent (juce::MidiMessage::noteOn (1, c.in, (juce::uint8) 90), 5);
    in.addEvent (juce::MidiMessage::noteOff (1, c.in), 9);
    // Shares sample 9 with the note-off and must come out once, however many notes the chord adds.
    in.addEvent (juce::MidiMessage::controllerEvent (1, 7, 3), 9);
    pipeline->applyChordsAndScale (in, out);

    const auto events = noteEvents (out, 0);
    std::vector<int> ons, offs;
    for (const auto& e : events)
    {
        (e.on ? ons : offs).push_back (e.note);
        EXPECT_EQ (e.time, e.on ? 5 : 9);
        if (e.on)
        {
            EXPECT_EQ (e.velocity, 90);
        }
    }
    EXPECT_EQ (ons, c.out) << c.name;
    EXPECT_EQ (offs, c.out) << c.name;
    int controllers = 0;
    for (const auto meta : out)
        controllers += meta.getMessage().isController() ? 1 : 0;
    EXPECT_EQ (controllers, 1);
}

// Below the split a key drops 12 (59 to 47); from the split up it rises 12 (60 to 72). In C major
// a pitch outside the scale moves down to the next one inside it, 61 to 60 and 63 to 62. A triad
// on 64 takes every second scale degree, 64, 67, 71, while without a scale it is +4 and +7, hence
// 68.
INSTANTIATE_TEST_SUITE_P (
    Table, NotePipelineChordMapping,
    ::testing::Values (ChordCase { "all off", false, 0, 0, false, 61, { 61 } },
                       ChordCase { "split below", false, 0, 0, true, 59, { 47 } },
                       ChordCase { "split at", false, 0, 0, true, 60, { 72 } },
                       ChordCase { "major C sharp", false, 0, 1, false, 61, { 60 } },
                       ChordCase { "major E flat", false, 0, 1, false, 63, { 62 } },
                       ChordCase { "major C", false, 0, 1, false, 60, { 60 } },
                       ChordCase { "triad major", true, 0, 1, false, 64, { 64, 67, 71 } },
                       ChordCase { "triad chromatic", true, 0, 0, false, 64, { 64, 68, 71 } },
                       ChordCase { "octave", true, 6, 1, false, 62, { 62, 74 } }));

// Notes started under the old chord type could not be matched by note-offs mapped with the new
// one, so a change has to silence them.
TEST_F (NotePipelineFixture, ChangedChordSettingsStopSoundingNotes)
{
    g.chordOn = params.make (1.0f);
    g.chordType = params.make (Params::choice (0, 7));
    start();
    juce::MidiBuffer in, out;
    pipeline->applyChordsAndScale (in, out);
    // The first call must not count as a change, nor a second one with the same settings.
    pipeline->applyChordsAndScale (in, out);
    EXPECT_EQ (allNotesOffCalls, 0);
    g.chordType = params.make (Params::choice (1, 7));
    pipeline->applyChordsAndScale (in, out);
    EXPECT_EQ (allNotesOffCalls, 1);
}

//==============================================================================
TEST_F (NotePipelineFixture, LatchOffKeepsOnlyThePressedKeys)
{
    g.arpLatch = params.make (1.0f);
    start();
    noteOn (60);
    noteOn (64);
    block (256);
    noteOff (60);
    noteOff (64);
    block (256);
    EXPECT_EQ (pipeline->getHeldNotes().size(), 2u); // latched
    // Both earlier keys are up, so this press begins a new chord. The 69 that follows joins it,
    // because 67 is still down.
    noteOn (67);
    block (256);
    ASSERT_EQ (pipeline->getHeldNotes().size(), 1u); // a new chord replaces the latched one
    noteOn (69);
    block (256);
    params.values.emplace_back (0.0f);
    // Latch goes off in the same block in which 69 is released, so the list must shrink to what is
    // physically down: 67.
    g.arpLatch = &params.values.back();
    noteOff (69);
    block (256);
    ASSERT_EQ (pipeline->getHeldNotes().size(), 1u);
    EXPECT_EQ (pipeline->getHeldNotes()[0].note, 67);
}

TEST_F (NotePipelineFixture, ControllersLearnAndAllNotesOff)
{
    // Index 1 is the slot that waits to learn and index 2 already listens to controller 74, so one
    // message tests both. Of the 129 choices, index 75 stands for controller 74.
    g.ccLearn[1] = params.make (1.0f);
    g.ccNumber[2] = params.make (Params::choice (75, 129)); // controller 74
    start();
    int learns = 0;
    // Set after start(), which would otherwise discard it along with the old pipeline.
    pipeline->onLearnRequested = [&] { ++learns; };

    EXPECT_FLOAT_EQ (pipeline->getExpression(), 1.0f);
    host.addEvent (juce::MidiMessage::controllerEvent (1, 74, 127), 0);
    host.addEvent (juce::MidiMessage::controllerEvent (1, 11, 0), 1);
    host.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 2);
    block (64);
    EXPECT_EQ (learns, 1); // once, while the first learn is pending
    EXPECT_EQ (pipeline->takePendingLearn(), std::make_pair (1, 74));
    // Taking the result clears it; the pair of -1 means nothing is pending.
    EXPECT_EQ (pipeline->takePendingLearn(), std::make_pair (-1, -1));
    EXPECT_FLOAT_EQ (pipeline->getControllerValue (2), 1.0f);
    EXPECT_FLOAT_EQ (pipeline->getExpression(), 0.0f);
    EXPECT_FLOAT_EQ (pipeline->getModwheel(), 64.0f / 127.0f);

    noteOn (60);
    noteOn (62);
    block (64);
    EXPECT_EQ (pipeline->getHeldNotes().size(), 2u);
    // Controller 123 is all notes off and has to empty the held list although no key was released.
    host.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 3);
    block (64);
    EXPECT_TRUE (pipeline->getHeldNotes().empty());
}

TEST_F (NotePipelineFixture, EditorNoteEndsAfterItsLength)
{
    start();
    // 500 is in milliseconds: 0.5 s x 48000 = 24000 samples. Level 0.5 becomes velocity 64, from
    // 63.5 rounded up.
    pipeline->queueEditorNote (72, 0.5f, 500);
    std::vector<Event> all;
    // 50 blocks cover 25600 samples, enough to reach the note-off, which falls many blocks after
    // the note was queued.
    for (int b = 0; b < 50; ++b)
    {
        auto e = block (512);
        all.insert (all.end(), e.begin(), e.end());
    }
    ASSERT_EQ (all.size(), 2u);
    EXPECT_TRUE (all[0].on);
    EXPECT_EQ (all[0].time, 0);
    EXPECT_EQ (all[0].velocity, 64);
    EXPECT_FALSE (all[1].on);
    EXPECT_EQ (all[1].time, 24000); // block 46, offset 448
}

TEST_F (NotePipelineFixture, TempoAndTransport)
{
    start();
    block (512);
    EXPECT_EQ (pipeline->getTransportState(), 0);
    // The position is that of the block's start, so it is still 0 after the first block. After the
    // second it is 512 samples in seconds, times 2 quarters a second at 120 BPM.
    EXPECT_DOUBLE_EQ (pipeline->getHostPosition(), 0.0);
    block (512);
    EXPECT_DOUBLE_EQ (pipeline->getHostPosition(), 512.0 / 48000.0 * 2.0);

    g.synthTempoOn = params.make (1.0f);
    g.synthTempo = params.make (1.0f);
    block (512);
    EXPECT_DOUBLE_EQ (pipeline->getBpm(), 300.0);

    g.voiceCount = params.make (1.0f);
    // This call also records that mono is off, which is what lets the next one report a change. In
    // mono the cap is 1 even though voiceCount still asks for 128.
    EXPECT_EQ (pipeline->readVoiceMode (512).voiceCap, 128);
    g.voiceMono = params.make (1.0f);
    const auto mono = pipeline->readVoiceMode (512);
    EXPECT_TRUE (mono.mono && mono.monoChanged);
    EXPECT_EQ (mono.voiceCap, 1);
}

TEST_F (NotePatternFixture, TakesThePatternFromTheStoreAndRunsWithoutAllocating)
{
    g.arpOn = params.make (0.0f);
    g.chordOn = params.make (1.0f);
    g.scaleType = params.make (Params::choice (1, 10));
    start();

    SequenceStore store;
    Pattern p;
    for (int k = 0; k < 16; ++k)
        p.notes.push_back ({ k * 1260, 630, 48 + k, 0.8f });
    p.lanes[0].push_back ({ 0, 0.5f, 0, 0.0f });
    store.setSequence (p, false);
    EXPECT_TRUE (pipeline->takePendingPattern (store));
    // A pattern is handed over once; a second take without a new setSequence() finds nothing.
    EXPECT_FALSE (pipeline->takePendingPattern (store));

    noteOn (60);
    noteOn (64);
    // A block before the guard lets the keys and the new pattern settle, so the guarded loop
    // measures steady running.
    block (512);

    test::AllocationGuard::resetViolations();
    {
        test::AllocationGuard guard;
        // The stages are called one by one because block() collects its events in a vector, which
        // would itself allocate.
        for (int b = 0; b < 200; ++b)
        {
            if (b == 50)
                noteOn (67, 90, 10);
            if (b == 120)
                noteOff (60, 3);
            pipeline->updateTempo (nullptr, true);
            pipeline->runNoteSteps (host, synth, 512);
            pipeline->applyChordsAndScale (synth, render);
            host.clear();
        }
    }
    EXPECT_EQ (test::AllocationGuard::violations(), 0);
}

TEST_F (NotePipelineFixture, ArpeggiatorRunsWithoutAllocating)
{
    g.arpOn = params.make (1.0f);
    g.arpMode = params.make (Params::choice (2, 12));
    g.arpOctaves = params.make (1.0f);
    g.noteRate = params.make (1.0f);
    // 20 keys over the top setting of four octaves make a list of 80 notes before the mode orders
    // them, a heavy case for storage reserved in advance.
    start();
    for (int k = 0; k < 20; ++k)
        noteOn (40 + k);
    block (512);

    test::AllocationGuard::resetViolations();
    {
        test::AllocationGuard guard;
        for (int b = 0; b < 100; ++b)
        {
            // The extra key arrives inside the guard, so rebuilding the list has to manage with
            // memory it already owns.
            if (b == 30)
                noteOn (90, 90, 100); // the note list is rebuilt
            pipeline->updateTempo (nullptr, true);
            pipeline->runNoteSteps (host, synth, 512);
            pipeline->applyChordsAndScale (synth, render);
            host.clear();
        }
    }
    EXPECT_EQ (test::AllocationGuard::violations(), 0);
}
} // namespace
} // namespace vantorel
