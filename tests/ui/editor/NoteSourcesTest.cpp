/*
 * Checks how the computer keys, the on-screen keyboard, the wheels and auditioned notes turn into
 * MIDI for the processor. Each test plays through the sources or the shared keyboard state and
 * then reads the messages that the processor's next block receives, so a read also empties the
 * queue for the following check. The rule behind most cases is ownership: a source ends only the
 * notes it started itself.
 */
#include "processor/VantorelProcessor.h"
#include "tests/ui/editor/EditorTestSupport.h"
#include "ui/editor/NoteSources.h"

#include <gtest/gtest.h>

#include <set>

namespace vantorel
{
namespace
{
// Notes reach the real processor's MIDI queue; each check reads what its next block receives.
struct NoteSourcesTest : public ::testing::Test
{
    // Declared first so that JUCE is running before the processor is made and is shut down after
    // everything else is gone.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    juce::MidiKeyboardState keyboard;
    // Holds references to the processor and the keyboard, so it is declared after them and
    // destroyed before them. A pointer lets a test close the sources early.
    std::unique_ptr<NoteSources> sources;
    // The characters that count as pressed at the next poll; changing the set does nothing until
    // then.
    std::set<char> held;

    void SetUp() override
    {
        processor->prepareToPlay (48000.0, 256);
        sources = std::make_unique<NoteSources> (*processor, keyboard);
    }

    std::vector<juce::MidiMessage> nextBlock() { return test::midiOfNextBlock (*processor); }

    // Runs one poll with the set standing in for the real key state. Presses and releases are
    // found by comparing with the poll before.
    void poll (bool ctrl = false)
    {
        sources->pollComputerKeys ([this] (char c) { return held.count (c) > 0; }, ctrl);
    }

    static juce::String describe (const std::vector<juce::MidiMessage>& messages)
    {
        juce::StringArray parts;
        for (const auto& m : messages)
            parts.add (m.getDescription());
        return parts.joinIntoString ("; ");
    }
};

// The default is the velocity of a computer key: 0.8 times 127 is 101.6, rounded to 102.
juce::MidiMessage on (int note, int velocity = 102)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

// Release velocity 0 matters, because messages are compared byte by byte.
juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note, (juce::uint8) 0);
}

// The size check is fatal so the loop cannot run past the end of the shorter list.
void expectMessages (const std::vector<juce::MidiMessage>& actual, std::vector<juce::MidiMessage> expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        ASSERT_EQ (actual[i].getRawDataSize(), expected[i].getRawDataSize()) << i;
        EXPECT_EQ (0, std::memcmp (actual[i].getRawData(), expected[i].getRawData(), (size_t) actual[i].getRawDataSize()))
            << "message " << i << ": " << actual[i].getDescription() << " instead of " << expected[i].getDescription();
    }
}

TEST (ComputerKeys, TwoRowsFromCToB)
{
    // The lower row gives the first twelve notes and the upper row the next twelve, so z is 48, q
    // is 60 and u is 71.
    const char characters[] = "zsxdcvgbhnjmq2w3er5t6y7u";
    for (int i = 0; i < numComputerKeys; ++i)
    {
        EXPECT_EQ (computerKeys[i].character, characters[i]) << i;
        EXPECT_EQ (computerKeys[i].note, 48 + i) << i;
    }
}

// Either letter case works, but Alt must be the only modifier held.
TEST (ComputerKeys, AltKAloneTogglesTheKeyboard)
{
    using M = juce::ModifierKeys;
    const std::pair<juce::KeyPress, bool> cases[] = {
        { juce::KeyPress ('k', M (M::altModifier), 0), true },
        { juce::KeyPress ('K', M (M::altModifier), 0), true },
        { juce::KeyPress ('k', M (M::altModifier | M::shiftModifier), 0), false },
        { juce::KeyPress ('k', M (M::altModifier | M::ctrlModifier), 0), false },
        { juce::KeyPress ('k', M(), 0), false },
        { juce::KeyPress ('j', M (M::altModifier), 0), false },
    };
    for (const auto& [key, toggles] : cases)
        EXPECT_EQ (isComputerKeyboardToggle (key), toggles) << key.getTextDescription();
}

TEST_F (NoteSourcesTest, HeldKeysPlayTogetherAndEndSeparately)
{
    held = { 'z' };
    poll();
    // z is still down in the second poll and must not sound again: only s adds a note.
    held = { 'z', 's' };
    poll();
    expectMessages (nextBlock(), { on (48), on (49) }); // velocity 0.8 of 127, rounded

    held = { 's' };
    poll();
    expectMessages (nextBlock(), { off (48) });
    // The argument is the key's index in the table, so 1 is s and 0 is z.
    EXPECT_TRUE (sources->isComputerKeySounding (1));
    EXPECT_FALSE (sources->isComputerKeySounding (0));
}

TEST_F (NoteSourcesTest, CtrlKeysPlayNothingAndReleaseNothing)
{
    held = { 'z' };
    poll (true);
    held = {};
    // Ctrl is up again and the key is gone. As the press was ignored, there is no note to end.
    poll();
    expectMessages (nextBlock(), {});
}

TEST_F (NoteSourcesTest, AKeyLeavesAMouseHeldNoteAlone)
{
    keyboard.noteOn (1, 48, 1.0f); // the on-screen key
    held = { 'z' };
    poll();
    held = {};
    poll();
    // The note was already on, so the key did not start it and its release must not stop it.
    expectMessages (nextBlock(), { on (48, 127) });
    EXPECT_TRUE (keyboard.isNoteOn (1, 48));
}

TEST_F (NoteSourcesTest, ReleasingTheKeysEndsTheirNotesAndAStillHeldKeyPlaysAgain)
{
    held = { 'q', 'u' };
    poll();
    // Ends the notes and also forgets that the keys are down, which is why the next poll takes
    // them as new presses.
    sources->releaseComputerKeys();
    expectMessages (nextBlock(), { on (60), on (71), off (60), off (71) });

    poll(); // the same keys, still down: new presses
    expectMessages (nextBlock(), { on (60), on (71) });
}

TEST_F (NoteSourcesTest, NoteOnVelocityNeverRoundsToANoteOff)
{
    // 0.001 times 127 rounds to 0, and a note-on with velocity 0 means note-off in MIDI, so the
    // result is raised to 1.
    keyboard.noteOn (1, 40, 0.001f);
    keyboard.noteOn (1, 41, 1.0f);
    keyboard.noteOn (1, 42, 0.5f);
    keyboard.noteOn (1, 40, 0.7f); // already held: nothing more
    const auto messages = nextBlock();
    // 0.5 times 127 is 63.5 and rounds up to 64. The second press of note 40 adds no message.
    expectMessages (messages, { on (40, 1), on (41, 127), on (42, 64) });
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_TRUE (sources->isScreenNoteHeld (40));
}

TEST_F (NoteSourcesTest, WheelsReachBothEndsAndTheCentre)
{
    struct Case
    {
        float wheel;
        int bend;
        int controller;
    };
    // The wheel's 0 to 1 is spread over 0 to 16383 for pitch and 0 to 127 for the controller, then
    // rounded: 0.25 gives 4095.75, so 4096, and 31.75, so 32. Values outside are held at the ends.
    const Case cases[] = { { 0.0f, 0, 0 }, { 0.5f, 8192, 64 }, { 1.0f, 16383, 127 }, { 0.25f, 4096, 32 },
                           { -3.0f, 0, 0 }, { 7.0f, 16383, 127 } };
    for (const auto& c : cases)
    {
        sources->pitchWheelMoved (c.wheel);
        sources->modWheelMoved (c.wheel);
        const auto messages = nextBlock();
        ASSERT_EQ (messages.size(), 2u) << describe (messages);
        EXPECT_TRUE (messages[0].isPitchWheel());
        EXPECT_EQ (messages[0].getChannel(), 1);
        EXPECT_EQ (messages[0].getPitchWheelValue(), c.bend) << c.wheel;
        EXPECT_TRUE (messages[1].isControllerOfType (1));
        EXPECT_EQ (messages[1].getControllerValue(), c.controller) << c.wheel;
    }
}

TEST_F (NoteSourcesTest, ANewAuditionEndsTheOlderOneWhichThenLeavesTheNewNoteAlone)
{
    sources->auditionNote (60, 50);
    sources->auditionNote (62, 600);
    // Starting the second audition ends the first at once, before its 50 ms are over.
    expectMessages (nextBlock(), { on (60), off (60), on (62) });

    // The first audition's delayed end comes and finds a newer audition.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    expectMessages (nextBlock(), {});
    EXPECT_TRUE (keyboard.isNoteOn (1, 62));

    // Waits in short steps and stops as soon as the note ends, so a slow machine has up to five
    // seconds and a fast one does not waste them.
    for (int waited = 0; waited < 5000 && keyboard.isNoteOn (1, 62); waited += 50)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (keyboard.isNoteOn (1, 62));
    expectMessages (nextBlock(), { off (62) });
}

TEST_F (NoteSourcesTest, ClosingEndsEveryNoteItStarted)
{
    keyboard.noteOn (1, 30, 0.5f);
    held = { 'x' };
    poll();
    sources->auditionNote (90, 200);
    // Takes the note-ons out of the queue, so that the block read after closing holds only the
    // endings.
    nextBlock();

    sources.reset();
    const auto messages = nextBlock();
    // Collected in a set because the order of the endings does not matter. The x key is the third
    // in the table, which makes its note 50.
    std::set<int> ended;
    for (const auto& m : messages)
    {
        EXPECT_TRUE (m.isNoteOff()) << m.getDescription();
        ended.insert (m.getNoteNumber());
    }
    EXPECT_EQ (ended, (std::set<int> { 30, 50, 90 }));

    // The audition's delayed end finds the sources gone and does nothing.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    expectMessages (nextBlock(), {});
}
} // namespace
} // namespace vantorel
