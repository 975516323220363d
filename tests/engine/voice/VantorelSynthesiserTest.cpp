/*
 * Plays key sequences straight into the synthesiser and checks which voices then sound, fade or
 * release, under a voice cap and in mono mode. The tests set the mode with updateVoiceMode, send
 * noteOn and noteOff, render a stretch where time has to pass, and then read the state back from
 * the voices and the synthesiser. The allocation and mono rules run from tables of signed key
 * steps; stealing, retriggering, lifecycle and snapshots have tests of their own. Voice pointers
 * are compared within one rig, where an equal pointer means that the note went on in the same
 * voice.
 */
#include "VoiceTestRig.h"

#include <gtest/gtest.h>

using namespace vantorel;
using vantorel::test::VoiceRig;

namespace
{
constexpr int low = VantorelSynthesiser::priorityLow;
constexpr int last = VantorelSynthesiser::priorityLast;
constexpr int high = VantorelSynthesiser::priorityHigh;

// One step of a played sequence: a key pressed (> 0) or released (< 0).
using Steps = std::vector<int>;

// Renders 64 samples after each step, so that time passes between one key event and the next. {60,
// 64, -64} presses both keys and lets 64 go, which leaves 60 held.
void play (VoiceRig& rig, const Steps& steps)
{
    for (int s : steps)
    {
        if (s > 0)
            rig.synth.noteOn (1, s, 0.8f);
        else
            rig.synth.noteOff (1, -s, 0.5f, true);
        rig.render (64);
    }
}

// Skips fading and released voices, so that after a re-strike, when two voices carry the same key,
// it finds the newly started one. Returns null when no voice holds the key.
VantorelVoice* voiceOn (VoiceRig& rig, int key)
{
    for (auto* v : rig.voices)
        if (v->isVoiceActive() && !v->isFading() && !v->released && v->getCurrentlyPlayingNote() == key)
            return v;
    return nullptr;
}
} // namespace

//==============================================================================
struct AllocationCase
{
    const char* name;
    // Below the rig's 16 voices in every case, so a steal comes from the cap and not from running
    // out of voices.
    int cap;
    int priority;
    Steps steps;
    std::vector<int> sounding; // keys of the voices that are not fading (released tails included)
    // Both lists are in ascending key order with duplicates kept, because they are compared as
    // whole vectors: a re-struck 62 appears twice in a row, wherever it came in the steps.
    std::vector<int> fading;
};

void PrintTo (const AllocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolyAllocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P (PolyAllocation, StealsByPriorityUnderTheCap)
{
    const auto& c = GetParam();
    VoiceRig rig (16, 48000.0);
    rig.synth.updateVoiceMode (false, false, c.cap, c.priority);

    // Nothing is rendered between the steps, so a fade or a release tail cannot end on the way.
    // The lists therefore show the decisions alone, with every stolen voice still there to be
    // counted.
    for (int s : c.steps)
    {
        if (s > 0)
            rig.synth.noteOn (1, s, 0.8f);
        else
            rig.synth.noteOff (1, -s, 0.5f, true);
    }

    EXPECT_EQ (rig.soundingKeys(), c.sounding) << c.name;
    EXPECT_EQ (rig.fadingKeys(), c.fading) << c.name;
}

// Priority decides which sounding key gives way, and the arriving key always gets its voice. Under
// low priority and a cap of 4, 67 arrives over 60, 62, 64 and 65: the highest of those four, 65,
// fades although 67 is higher still. In fadingVoicesDoNotCount the cap is 2: 64 fades 60, then 65
// finds 62 and 64 counted and fades 62, the older one.
INSTANTIATE_TEST_SUITE_P (
    Cases, PolyAllocation,
    ::testing::Values (
        AllocationCase{"lastStealsTheOldest", 4, last, {60, 62, 64, 65, 67}, {62, 64, 65, 67}, {60}},
        AllocationCase{"lowStealsTheHighest", 4, low, {60, 62, 64, 65, 67}, {60, 62, 64, 67}, {65}},
        AllocationCase{"highStealsTheLowest", 4, high, {60, 62, 64, 65, 67}, {62, 64, 65, 67}, {60}},
        AllocationCase{"lowGivesUpTheUpperOfTwo", 2, low, {60, 64, 67}, {60, 67}, {64}},
        AllocationCase{"highGivesUpTheLowerOfTwo", 2, high, {60, 64, 67}, {64, 67}, {60}},
        // A re-struck key gets a new voice whatever the cap; the old one releases normally.
        AllocationCase{"restruckKeyIsNotStolen", 4, last, {60, 62, 64, 65, 62}, {60, 62, 62, 64, 65}, {}},
        // Release tails count against the cap until they end.
        AllocationCase{"releaseTailsCount", 2, last, {60, -60, 62, 64}, {62, 64}, {60}},
        // Voices in a steal fade do not count.
        AllocationCase{"fadingVoicesDoNotCount", 2, last, {60, 62, 64, 65}, {64, 65}, {60, 62}},
        AllocationCase{"underTheCapNothingFades", 8, last, {60, 62, 64, 65, 67}, {60, 62, 64, 65, 67}, {}}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (Stealing, AStolenVoiceFadesOverFourMilliseconds)
{
    // Two rates show that the fade is a time and not a sample count: 0.004 s is 176 samples at
    // 44.1 kHz (176.4 cut down) and 192 at 48 kHz.
    for (double rate : {44100.0, 48000.0})
    {
        VoiceRig rig (8, rate);
        rig.synth.updateVoiceMode (false, false, 2, last);
        rig.synth.noteOn (1, 60, 0.8f);
        rig.synth.noteOn (1, 62, 0.8f);
        rig.render (512);
        rig.synth.noteOn (1, 64, 0.8f);

        VantorelVoice* stolen = nullptr;
        // The cap of 2 was exceeded by one note, so one voice is fading. It has to be found by its
        // state, as voiceOn passes over fading voices.
        for (auto* v : rig.voices)
            if (v->isFading())
                stolen = v;
        ASSERT_NE (stolen, nullptr);
        EXPECT_EQ (stolen->getCurrentlyPlayingNote(), 60);
        EXPECT_EQ (stolen->fadeSamples, std::max (1, (int)(rate * 0.004))); // 176 at 44.1 kHz

        // The fade ends at the end of the block in which it reached 0.
        rig.render (stolen->fadeSamples - 1, {}, stolen->fadeSamples - 1);
        EXPECT_TRUE (stolen->isVoiceActive());
        // One sample more completes the fade. Splitting the render here pins the end to the exact
        // sample: active after fadeSamples - 1, gone after fadeSamples.
        rig.render (1, {}, 1);
        EXPECT_FALSE (stolen->isVoiceActive());
        EXPECT_EQ (rig.soundingKeys(), (std::vector<int>{62, 64}));
    }
}

TEST (Stealing, WithoutStealingANoteOverTheCapIsDropped)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (false, false, 2, last);
    rig.synth.setNoteStealingEnabled (false);
    rig.synth.noteOn (1, 60, 0.8f);
    rig.synth.noteOn (1, 62, 0.8f);
    rig.synth.noteOn (1, 64, 0.8f);
    EXPECT_EQ (rig.soundingKeys(), (std::vector<int>{60, 62}));
    // The dropped note gets no voice, yet its key is still recorded as down, so the key table
    // follows the keyboard and not the voices.
    EXPECT_TRUE (rig.synth.isKeyDown (64));
}

TEST (Stealing, ARestruckKeyContinuesItsPhases)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (false, false, 4, last);
    rig.synth.noteOn (1, 60, 0.8f);
    rig.render (1000);

    auto* first = voiceOn (rig, 60);
    ASSERT_NE (first, nullptr);
    // Taken after 1000 samples, when the phases have moved on from the start. Nothing is rendered
    // after the second note-on, so the new voice must hold exactly these values and the
    // comparisons below need no tolerance.
    const double phase = first->getOscillator (0).phase[0];
    const float subPhase = first->getSubOscillator().phase[0];

    rig.synth.noteOn (1, 60, 0.8f);
    auto* second = voiceOn (rig, 60);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (second, first);
    EXPECT_TRUE (first->released);
    EXPECT_EQ (second->getOscillator (0).phase[0], phase);
    EXPECT_EQ (second->getSubOscillator().phase[0], subPhase);
    // The phases passed from voice to voice are used up by the start; a handover still marked
    // valid could reach a later, unrelated note.
    EXPECT_FALSE (second->handover.valid);
}

//==============================================================================
struct MonoStep
{
    int key;        // > 0 press, < 0 release
    int expected;   // the key that sounds afterwards, -1 none
    bool sameVoice; // the sounding voice object is the one from the step before
};

struct MonoCase
{
    const char* name;
    int priority;
    bool legato;
    std::vector<MonoStep> steps;
};

void PrintTo (const MonoCase& c, std::ostream* os)
{
    *os << c.name;
}

class MonoPlaying : public ::testing::TestWithParam<MonoCase>
{
};

TEST_P (MonoPlaying, FollowsThePriorityAndTheHeldKeys)
{
    const auto& c = GetParam();
    VoiceRig rig (8, 48000.0);
    // Asks for 64 voices, but mono mode overrides the requested cap and brings it down to 1.
    rig.synth.updateVoiceMode (true, c.legato, 64, c.priority);
    EXPECT_EQ (rig.synth.getVoiceCap(), 1);

    // The voice that sounded last, kept through silent steps. A note after a pause is thus
    // compared with the voice from before the pause, and the first step is compared with null,
    // which gives sameVoice false.
    VantorelVoice* previous = nullptr;
    int index = 0;
    for (const auto& s : c.steps)
    {
        if (s.key > 0)
            rig.synth.noteOn (1, s.key, 0.8f);
        else
            rig.synth.noteOff (1, -s.key, 0.5f, true);
        rig.render (128);

        // Stays null on a step that should end in silence. A release tail may still sound then, so
        // the check in that branch is that no unreleased voice carries the key just let go.
        auto* now = s.expected > 0 ? voiceOn (rig, s.expected) : nullptr;
        EXPECT_EQ (rig.synth.getMonoNote(), s.expected) << c.name << " step " << index;
        if (s.expected > 0)
        {
            ASSERT_NE (now, nullptr) << c.name << " step " << index;
            EXPECT_EQ (now == previous, s.sameVoice) << c.name << " step " << index;
            EXPECT_FALSE (now->legatoStart) << "the legato request is consumed by the start";
        }
        else
            EXPECT_TRUE (rig.soundingKeys().empty() || voiceOn (rig, -s.key) == nullptr);

        if (now != nullptr)
            previous = now;
        ++index;
    }
}

// lowKeepsTheLowerKey traced: 64 pressed over a held 60 changes nothing, so the voice stays the
// same; releasing 60 hands over to 64, still held, in a new voice. In legatoUnderLowPriority,
// releasing 60 leaves 64 and 67 held, and the lower one takes over inside the same voice.
INSTANTIATE_TEST_SUITE_P (
    Cases, MonoPlaying,
    ::testing::Values (
        MonoCase{"lastReturnsToTheHeldKey",
                 last,
                 false,
                 {{60, 60, false}, {64, 64, false}, {-64, 60, false}, {-60, -1, false}}},
        MonoCase{"lowKeepsTheLowerKey",
                 low,
                 false,
                 {{60, 60, false}, {64, 60, true}, {-60, 64, false}, {-64, -1, false}}},
        MonoCase{"highKeepsTheHigherKey",
                 high,
                 false,
                 {{64, 64, false}, {60, 64, true}, {67, 67, false}, {-67, 64, false}}},
        MonoCase{"restrikeRestarts", last, false, {{60, 60, false}, {60, 60, false}}},
        MonoCase{"legatoContinuesTheVoice",
                 last,
                 true,
                 {{60, 60, false}, {64, 64, true}, {-64, 60, true}, {-60, -1, false}, {62, 62, false}}},
        MonoCase{"legatoUnderLowPriority",
                 low,
                 true,
                 {{64, 64, false}, {60, 60, true}, {67, 60, true}, {-60, 64, true}}}),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (MonoPlaying, ANewMonoVoiceGlidesFromThePreviousPitch)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (true, false, 64, last);
    // Releasing 64 returns to the held 60 in a new voice, whose glide must start at the key just
    // left: 64 lies 5 semitones below 69, so about 329.6 Hz.
    play (rig, {60, 64, -64});

    auto* v = voiceOn (rig, 60);
    ASSERT_NE (v, nullptr);
    EXPECT_NEAR (v->getGlideStartFrequency(), 440.0f * std::pow (2.0f, (64 - 69) / 12.0f), 0.01f);
}

TEST (MonoPlaying, AHeldVoiceFollowsVoiceRetrigger)
{
    for (bool retrigger : {true, false})
    {
        VoiceRig rig (8, 48000.0);
        rig.set ("voice-retrigger", retrigger ? 1.0f : 0.0f);
        rig.synth.updateVoiceMode (true, false, 64, last);

        rig.synth.noteOn (1, 60, 0.8f);
        // A tenth of a second brings the oscillator envelope past its first segment. The check
        // below for a segment above 0 would fail if the second key started the envelope again.
        rig.render (4800);
        auto* first = voiceOn (rig, 60);
        ASSERT_NE (first, nullptr);
        // Tells a full start from a change of key in a running voice: the counter must be
        // unchanged when retriggering is off.
        const auto counter = first->getNoteOnCounter();

        rig.synth.noteOn (1, 64, 0.8f);
        auto* second = voiceOn (rig, 64);
        ASSERT_NE (second, nullptr);

        if (retrigger)
        {
            EXPECT_NE (second, first);
            EXPECT_TRUE (first->released);
        }
        else
        {
            // The same voice, without a new attack: no full start, the envelope keeps running.
            EXPECT_EQ (second, first);
            EXPECT_EQ (second->getNoteOnCounter(), counter);
            EXPECT_GT (second->getEnvelope (firstOscEnvelopeSlot).segment, 0);
            EXPECT_TRUE (second->isHeld());

            // A held voice ignores a stop without tail-off.
            second->stopNote (1.0f, false);
            EXPECT_TRUE (second->isVoiceActive());
        }
    }
}

TEST (MonoPlaying, SwitchingMonoOffReleasesAndEmptiesTheStack)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (true, true, 64, last);
    play (rig, {60, 64});
    EXPECT_EQ (rig.synth.getHeldNoteCount(), 2);

    // Legato is still requested here, but it only holds together with mono, so isLegatoMode must
    // report false afterwards.
    rig.synth.updateVoiceMode (false, true, 64, last);
    EXPECT_EQ (rig.synth.getHeldNoteCount(), 0);
    EXPECT_EQ (rig.synth.getMonoNote(), -1);
    EXPECT_FALSE (rig.synth.isLegatoMode());
    EXPECT_EQ (rig.synth.getVoiceCap(), 8); // capped by the number of voices
    for (auto* v : rig.activeVoices())
        EXPECT_TRUE (v->released);
}

//==============================================================================
TEST (VoiceLifecycle, AllNotesOffEmptiesTheStackAndReleasesWithTails)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (true, false, 64, last);
    play (rig, {60, 62});
    // Channel 0 addresses all channels, so the keys played on channel 1 are included. The second
    // argument allows release tails, which is why voices are still active below but marked as
    // released.
    rig.synth.allNotesOff (0, true);

    EXPECT_EQ (rig.synth.getHeldNoteCount(), 0);
    EXPECT_EQ (rig.synth.getMonoNote(), -1);
    EXPECT_FALSE (rig.synth.isKeyDown (60));
    EXPECT_FALSE (rig.synth.isKeyDown (62));
    // Without this check the loop after it would pass on an empty list and prove nothing.
    ASSERT_FALSE (rig.activeVoices().empty());
    for (auto* v : rig.activeVoices())
        EXPECT_TRUE (v->released);
}

TEST (VoiceLifecycle, ASampleRateChangeStopsEveryVoiceHeldOnesIncluded)
{
    VoiceRig rig (8, 48000.0);
    // With retriggering off the mono voice is a held one, which ignores a stop without tail-off.
    // The rate change has to end it all the same, so this is the harder case.
    rig.set ("voice-retrigger", 0.0f);
    rig.synth.updateVoiceMode (true, true, 64, last);
    play (rig, {60, 64});
    ASSERT_EQ (rig.synth.getNumActiveVoices(), 1);
    ASSERT_TRUE (rig.activeVoices()[0]->isHeld());

    rig.synth.setCurrentPlaybackSampleRate (44100.0);
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 0);
    EXPECT_EQ (rig.synth.getHeldNoteCount(), 0);
    EXPECT_EQ (rig.synth.getMonoNote(), -1);

    // The same rate again changes nothing.
    rig.synth.noteOn (1, 67, 0.8f);
    rig.synth.setCurrentPlaybackSampleRate (44100.0);
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 1);
}

TEST (VoiceLifecycle, OrphanedKeysAreReleasedByTheVoiceModeUpdate)
{
    VoiceRig rig (8, 48000.0);
    rig.synth.updateVoiceMode (false, false, 8, last);
    rig.synth.noteOn (1, 60, 0.8f);
    auto* v = voiceOn (rig, 60);
    ASSERT_NE (v, nullptr);

    // The key is up in the synthesiser's table, but the voice still holds it down.
    rig.synth.allNotesOff (5, true); // another channel: releases nothing, clears the key table
    ASSERT_FALSE (v->released);
    // The arguments are the same as in the first call: the update compares voices and key table
    // even when the mode does not change.
    rig.synth.updateVoiceMode (false, false, 8, last);
    EXPECT_TRUE (v->released);
}

TEST (VoiceLifecycle, VelocityFixedAndFloor)
{
    VoiceRig rig (4, 48000.0);
    rig.set ("vel-fixed", 1.0f);
    rig.synth.noteOn (1, 60, 0.1f);
    EXPECT_FLOAT_EQ (voiceOn (rig, 60)->curvedVelocity, 1.0f);

    rig.set ("vel-fixed", 0.0f);
    rig.set ("vel-floor", 0.3f);
    // Called directly because a MIDI note-on with velocity 0 counts as a note-off. Here the note
    // starts, and the floor alone sets its velocity.
    rig.synth.noteOn (1, 62, 0.0f);
    const float f = rig.value ("vel-floor");
    EXPECT_NEAR (voiceOn (rig, 62)->curvedVelocity, f, 1.0e-6f);
}

//==============================================================================
TEST (Snapshot, EmptyWithoutVoices)
{
    VoiceRig rig (4, 48000.0);
    VoiceMarkers markers;
    markers.clear();
    float time[18], level[18], segment[18], start[18], fraction[18];
    // Filled with 5 so that the zeros found afterwards must have been written by the snapshot. In
    // the slot arrays, -1 marks a slot without a playhead, while level and start fall back to 0.
    std::vector<float> newest (1367, 5.0f);
    EXPECT_EQ (rig.synth.snapshotVoices (markers, time, level, segment, start, fraction, newest.data()), 0);
    for (int k = 0; k < 18; ++k)
    {
        EXPECT_EQ (time[k], -1.0f);
        EXPECT_EQ (segment[k], -1.0f);
        EXPECT_EQ (fraction[k], -1.0f);
        EXPECT_EQ (level[k], 0.0f);
        EXPECT_EQ (start[k], 0.0f);
    }
    EXPECT_EQ (*std::max_element (newest.begin(), newest.end()), 0.0f);
}

TEST (Snapshot, SixteenMarkersAndTheLeastAdvancedPlayhead)
{
    VoiceRig rig (24, 48000.0);
    // The cap lies above the rig's 24 voices, so all 20 notes sound without a steal. The 32
    // samples between them put each voice at a different point, which leaves the limit of 16 as
    // the reason for the marker count.
    rig.synth.updateVoiceMode (false, false, 128, last);
    for (int k = 0; k < 20; ++k)
    {
        rig.synth.noteOn (1, 40 + k, 0.8f);
        rig.render (32);
    }

    VoiceMarkers markers;
    markers.clear();
    float time[18], level[18], segment[18], start[18], fraction[18];
    std::vector<float> newest (1367, 0.0f);
    EXPECT_EQ (rig.synth.snapshotVoices (markers, time, level, segment, start, fraction, newest.data()), 16);

    // The oscillator envelope playhead is the newest voice's: the least far along.
    const auto& e = voiceOn (rig, 59)->getEnvelope (firstOscEnvelopeSlot);
    ASSERT_GE (e.segment, 0);
    // position runs from 0 to 1 within the segment and is limited to 1. Between points at x 0.2
    // and 0.6, a position of 0.5 puts the playhead at 0.4.
    const float x0 = e.curve.points[e.segment].x, x1 = e.curve.points[e.segment + 1].x;
    EXPECT_NEAR (time[firstOscEnvelopeSlot], x0 + (x1 - x0) * (float)std::min (e.position, 1.0), 1.0e-6f);
    EXPECT_EQ (segment[firstOscEnvelopeSlot], (float)e.segment);
    EXPECT_EQ (time[0], -1.0f); // mod envelopes run only when a route uses them

    // Two voices in the same state (one key on two channels) make one marker.
    VoiceRig same (4, 48000.0);
    same.synth.updateVoiceMode (false, false, 8, last);
    same.synth.noteOn (1, 60, 0.8f);
    same.synth.noteOn (2, 60, 0.8f);
    markers.clear();
    EXPECT_EQ (same.synth.snapshotVoices (markers, time, level, segment, start, fraction, newest.data()), 1);
}

TEST (VoiceModeValues, CapAndPriorityChoices)
{
    // Parameter values select from a list of choices. The top value 1.0 must still land on the
    // last entry, 128 for the cap and 2 for the priority, and not run past the end.
    EXPECT_EQ (VantorelSynthesiser::voiceCapFromValue (0.0f), 4);
    EXPECT_EQ (VantorelSynthesiser::voiceCapFromValue (0.5833f), 32); // the default, "32"
    EXPECT_EQ (VantorelSynthesiser::voiceCapFromValue (0.75f), 64);
    EXPECT_EQ (VantorelSynthesiser::voiceCapFromValue (1.0f), 128);
    EXPECT_EQ (VantorelSynthesiser::notePriorityFromValue (0.0f), 0);
    EXPECT_EQ (VantorelSynthesiser::notePriorityFromValue (0.5f), 1);
    EXPECT_EQ (VantorelSynthesiser::notePriorityFromValue (1.0f), 2);
}
