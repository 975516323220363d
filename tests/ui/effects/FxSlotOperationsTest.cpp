/*
 * Checks the rack page's slot operations without mouse or window: reading a slot, setting and
 * stepping its type, clearing it and moving it. The page is called directly, and the outcome is
 * read from the processor's parameters, the saved state and a listener that counts what a host
 * would be told. The counts matter as much as the values, since a refused or needless operation
 * must write nothing. Tests prepare slots with putType, then zero the counters so that just the
 * page's own writes are counted.
 */
#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"
#include "ui/effects/FxRackPage.h"
#include "ui/effects/FxTypeLists.h"
#include "ui/toolkit/Theme.h"
#include "FxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel
{
namespace
{
// Counts what a host sees of the processor's parameters.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }

    // Assigning a fresh HostLog, as the tests do with host = {}, zeroes these while the object
    // stays at the same address, so it remains registered as a listener.
    int changes = 0, begins = 0, ends = 0;
};

class FxSlotOperationsTest : public test::FxProcessorTest
{
protected:
    void SetUp() override
    {
        applyTheme ("dark");
        processor->addListener (&host);
    }

    // The log is a member of this fixture and dies before the base fixture's processor does, so it
    // has to be taken off first or the processor would keep a dangling pointer.
    void TearDown() override { processor->removeListener (&host); }

    // The choice a host's value stands for: a type is one of 26 steps, a lane one of 3.
    int hostIndex (const juce::String& id)
    {
        // Ids that do not end in "-lane" are read as a type, so this suits no switch or effect
        // setting. The clamp handles 1.0, which would otherwise give one step too many: 26 for a
        // type and 3 for a lane.
        const int steps = id.endsWith ("-lane") ? 3 : numFxTypes;
        return juce::jmin (steps - 1, (int) (param (id).getValue() * (float) steps));
    }

    juce::String typeParamId (int slot, int type, int index) { return fxSlotParamId (slot, type, index); }

    std::unique_ptr<juce::XmlElement> savedState()
    {
        // Goes through the same binary block that a host stores, so routes are checked as they
        // would be saved. The result is null if the block holds no readable XML, which callers
        // assert against.
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    static const juce::XmlElement* findRoute (const juce::XmlElement& e, const juce::String& source,
                                              const juce::String& destination)
    {
        if (e.hasTagName ("ROUTE") && e.getStringAttribute ("source") == source
            && e.getStringAttribute ("dest") == destination)
            return &e;
        // Searches depth first, so routes are found at whatever level the state keeps them. The
        // pointer belongs to the tree passed in, which has to outlive it; null means there is no
        // such route.
        for (auto* child : e.getChildIterator())
            if (auto* found = findRoute (*child, source, destination))
                return found;
        return nullptr;
    }

    HostLog host;
};
} // namespace

TEST_F (FxSlotOperationsTest, ReadsTypeLaneAndPerNoteFromTheParameters)
{
    FxRackPage page (*processor);
    setHost ("fx-slot1", 1.0f);
    setHost ("fx-slot1-lane", 1.0f);
    setHost ("fx-slot2", 0.0f);
    setHost ("fx-slot2-lane", 0.0f);
    EXPECT_EQ (page.slotType (0), fxDrift);
    EXPECT_EQ (page.slotLane (0), 2);
    EXPECT_EQ (page.slotType (1), fxEmpty);
    EXPECT_EQ (page.slotLane (1), 0);
    // Indices outside 0 to 5 are accepted and give fixed answers: no type, bus A and switched off.
    EXPECT_EQ (page.slotType (-1), 0);
    EXPECT_EQ (page.slotLane (6), 1); // missing reads as bus A
    EXPECT_FALSE (page.isSlotOn (6));

    // The switch matters just for types that can run both ways, such as Drive. String runs per
    // note with the switch off, and Delay stays ordinary with it on.
    struct Case { int type; bool noteSwitch; bool perNote; };
    for (auto c : { Case { fxDrive, true, true }, Case { fxDrive, false, false }, Case { fxString, false, true },
                    Case { fxDelay, true, false }, Case { fxShift, true, true } })
    {
        putType (2, c.type, true, 0, c.noteSwitch);
        EXPECT_EQ (page.slotType (2), c.type);
        EXPECT_EQ (page.runsPerNote (2), c.perNote) << c.type;
    }

    // A bus slot is silent while the buses are off; an in-line slot is not.
    putType (3, fxChorus, true, 1);
    putType (4, fxPhaser, true, 0);
    setHost ("fx-bus-on", 0.0f);
    EXPECT_FALSE (page.slotIsLive (3));
    EXPECT_TRUE (page.slotIsLive (4));
    setHost ("fx-bus-on", 1.0f);
    EXPECT_TRUE (page.slotIsLive (3));
    setHost ("fx-slot5-on", 0.0f);
    EXPECT_FALSE (page.slotIsLive (4));
}

TEST_F (FxSlotOperationsTest, SettingATypeWritesTheSlotAsAHostSeesIt)
{
    FxRackPage page (*processor);
    EXPECT_EQ (page.selectedSlot(), -1);

    putType (1, fxReverb, true, 2);
    host = {};
    page.setSlotType (1, fxDelay, false);
    EXPECT_EQ (hostIndex ("fx-slot2"), fxDelay);
    EXPECT_EQ (hostIndex ("fx-slot2-lane"), 2);
    EXPECT_GT (param ("fx-slot2-on").getValue(), 0.5f);
    EXPECT_LT (param ("fx-slot2-note").getValue(), 0.5f);
    EXPECT_EQ (page.selectedSlot(), 1);
    // Equal counts mean that every gesture begun was also ended, so a host is not left with a
    // parameter held.
    EXPECT_EQ (host.begins, host.ends);
    EXPECT_GE (host.begins, 4); // off, type, lane, on: each its own gesture
    EXPECT_EQ (page.getPulseTarget(), 1);
    EXPECT_FLOAT_EQ (page.getPulseAmount(), 1.0f);

    // The same type in the same mode only selects the slot.
    putType (3, fxChorus);
    // Another slot is selected first, so the change of selection to slot 3 can be seen although no
    // parameter is written.
    page.selectSlot (1);
    host = {};
    page.setSlotType (3, fxChorus, false);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (page.selectedSlot(), 3);

    // A per-note type on bus B moves to the in-line lane and switches per note on.
    putType (4, fxReverb, true, 2);
    page.setSlotType (4, fxRing, true);
    EXPECT_EQ (hostIndex ("fx-slot5"), fxRing);
    EXPECT_EQ (hostIndex ("fx-slot5-lane"), 0);
    EXPECT_GT (param ("fx-slot5-note").getValue(), 0.5f);
    EXPECT_TRUE (page.runsPerNote (4));

    // The same type asked per note is a change of mode, so it is written.
    page.setSlotType (4, fxRing, false);
    EXPECT_FALSE (page.runsPerNote (4));

    // Slots out of range on either side must be ignored; the calls have no expectation beyond
    // returning normally.
    page.setSlotType (-1, fxDelay, false);
    page.setSlotType (6, fxDelay, false);
}

TEST_F (FxSlotOperationsTest, StepsWalkTheListOfTheSlotsMode)
{
    FxRackPage page (*processor);
    struct Case { int slot; int type; bool perNote; int step; int expected; };
    const Case cases[] = {
        { 0, fxEmpty, false, 1, fxChorus },    // an empty slot starts at the first rack type
        { 0, fxEmpty, false, -1, fxStereo },   // ... or the last
        { 0, fxChorus, false, -1, fxStereo },  // wraps
        { 0, fxDelay, false, 1, fxDrive },
        { 1, fxString, false, 1, fxSub },      // per-note slots stay among per-note types
        { 2, fxShift, true, 1, fxSub },        // STRING is skipped from the third slot on
        { 2, fxDrive, true, -1, fxCrush },     // so is DRIFT
        { 1, fxDrive, true, -1, fxDrift },
    };
    for (const auto& c : cases)
    {
        // Rows share the processor, so slot 0 still holds an ordinary Drive when the per-note rows
        // run. Stepping slots 1 and 2 is expected to work all the same.
        putType (c.slot, c.type, true, 0, c.perNote);
        page.cycleSlotType (c.slot, c.step);
        EXPECT_EQ (hostIndex (slotId (c.slot)), c.expected) << c.type << " step " << c.step;
        // Stepping keeps the mode the slot had, so the expectation uses the starting type: String
        // runs per note even with the switch off, and so does the Sub that follows it.
        EXPECT_EQ (page.runsPerNote (c.slot), c.perNote || fxTypeAlwaysPerNote (c.type)) << c.type;
    }

    host = {};
    // A step of 0 and a slot past the end are both without effect.
    page.cycleSlotType (0, 0);
    page.cycleSlotType (7, 1);
    EXPECT_EQ (host.changes, 0);
}

TEST_F (FxSlotOperationsTest, ClearingKeepsLaneAndPerNoteSwitch)
{
    FxRackPage page (*processor);
    putType (1, fxDrive, true, 0, true);
    putType (4, fxDelay, true, 2);
    page.selectSlot (1);
    EXPECT_EQ (page.selectedSlot(), 1);

    page.removeSlot (1);
    EXPECT_EQ (hostIndex ("fx-slot2"), fxEmpty);
    EXPECT_LT (param ("fx-slot2-on").getValue(), 0.5f);
    // The switch outlives the effect it was set for, so clearing a slot resets just its type and
    // its on switch.
    EXPECT_GT (param ("fx-slot2-note").getValue(), 0.5f);
    EXPECT_EQ (page.selectedSlot(), 4); // the editor moves on

    page.setLane (4, 1);
    page.removeSlot (4);
    EXPECT_EQ (hostIndex ("fx-slot5-lane"), 1);
    // No slot holds an effect any more, so there is nothing to fall back to and the selection
    // becomes -1.
    EXPECT_EQ (page.selectedSlot(), -1);

    host = {};
    page.removeSlot (4); // already empty
    EXPECT_EQ (host.changes, 0);
}

TEST_F (FxSlotOperationsTest, AMoveCarriesSettingsAndRoutesIntoTheSavedState)
{
    FxRackPage page (*processor);
    putType (0, fxDelay, true, 1);
    putType (1, fxReverb, false, 2);
    putType (2, fxChorus, true, 0);
    setHost (typeParamId (0, fxDelay, 1), 0.7f);
    setHost (typeParamId (0, fxDelay, 19), 0.2f);
    setHost (typeParamId (1, fxReverb, 1), 0.3f);
    ASSERT_TRUE (processor->setRouteAmount ("lfo1", typeParamId (0, fxDelay, 1), 0.4f));
    ASSERT_TRUE (processor->setRouteAmount ("lfo2", typeParamId (2, fxChorus, 0), -0.25f));
    // Values are read back after setting, so the later comparisons use what the parameter really
    // holds, even if it rounds what was written.
    const auto delayTime = param (typeParamId (0, fxDelay, 1)).getValue();
    const auto delayLast = param (typeParamId (0, fxDelay, 19)).getValue();
    const auto reverbSize = param (typeParamId (1, fxReverb, 1)).getValue();
    page.selectSlot (0);

    page.moveSlot (0, 5);

    EXPECT_EQ (page.selectedSlot(), 5);
    // A move takes the slot out and puts it in at the target, so the slots between shift by one:
    // Delay, Reverb, Chorus becomes Reverb, Chorus, three empties and Delay. It is not a swap.
    const int expectedTypes[] = { fxReverb, fxChorus, fxEmpty, fxEmpty, fxEmpty, fxDelay };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (hostIndex (slotId (i)), expectedTypes[i]) << i;
    EXPECT_EQ (hostIndex ("fx-slot6-lane"), 1);
    EXPECT_EQ (hostIndex ("fx-slot1-lane"), 2);
    EXPECT_GT (param ("fx-slot6-on").getValue(), 0.5f);
    EXPECT_LT (param ("fx-slot1-on").getValue(), 0.5f);
    EXPECT_FLOAT_EQ (param (typeParamId (5, fxDelay, 1)).getValue(), delayTime);
    EXPECT_FLOAT_EQ (param (typeParamId (5, fxDelay, 19)).getValue(), delayLast);
    EXPECT_FLOAT_EQ (param (typeParamId (0, fxReverb, 1)).getValue(), reverbSize);

    auto state = savedState();
    ASSERT_NE (state, nullptr);
    // Routes name their destination by slot, so they must be rewritten too. That holds for the
    // moved Delay and also for the Chorus, which merely shifted from slot 2 to slot 1.
    EXPECT_EQ (findRoute (*state, "lfo1", typeParamId (0, fxDelay, 1)), nullptr);
    auto* moved = findRoute (*state, "lfo1", typeParamId (5, fxDelay, 1));
    ASSERT_NE (moved, nullptr);
    EXPECT_NEAR (moved->getDoubleAttribute ("amount"), 0.4, 1e-6);
    auto* shifted = findRoute (*state, "lfo2", typeParamId (1, fxChorus, 0));
    ASSERT_NE (shifted, nullptr);
    EXPECT_NEAR (shifted->getDoubleAttribute ("amount"), -0.25, 1e-6);
    EXPECT_EQ (findRoute (*state, "lfo2", typeParamId (2, fxChorus, 0)), nullptr);

    // A move back restores the first order, values included.
    page.moveSlot (5, 0);
    EXPECT_EQ (hostIndex ("fx-slot1"), fxDelay);
    EXPECT_FLOAT_EQ (param (typeParamId (0, fxDelay, 1)).getValue(), delayTime);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", typeParamId (0, fxDelay, 1)), 0.4f);
}

TEST_F (FxSlotOperationsTest, MovesKeepPerNoteEffectsAheadOfOrdinaryOnes)
{
    FxRackPage page (*processor);
    putType (0, fxString);
    putType (1, fxDelay);
    putType (3, fxDrive, true, 0, true);
    page.selectSlot (1);
    host = {};

    // The rack is String, Delay, empty, per-note Drive. The first move would give Delay, String
    // and the second Delay, empty, String; both put a per-note effect behind an ordinary one, so
    // they are refused without a write.
    page.moveSlot (1, 0); // ordinary in front of per-note
    page.moveSlot (0, 2); // per-note behind an ordinary one
    page.moveSlot (1, 1); // its own column
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (page.selectedSlot(), 1);

    // The per-note DRIVE moved to the front passes the empty slot and the rule.
    page.moveSlot (3, 1);
    // Delay shifts back to slot 2 to make room. The selection was on Delay but is 1 afterwards, so
    // it goes to the slot that was moved.
    const int expectedTypes[] = { fxString, fxDrive, fxDelay, fxEmpty, fxEmpty, fxEmpty };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (hostIndex (slotId (i)), expectedTypes[i]) << i;
    EXPECT_TRUE (page.runsPerNote (1));
    EXPECT_FALSE (page.runsPerNote (2));
    EXPECT_EQ (page.selectedSlot(), 1);

    // Empty slots never block: STRING moves behind two empties but ahead of nothing ordinary.
    putType (2, fxEmpty, false);
    // The rack is now String, Drive and four empties. String may land in the fifth slot, so the
    // limit to the first two slots that stepping applies to it does not apply to moves.
    page.moveSlot (0, 4);
    EXPECT_EQ (hostIndex ("fx-slot5"), fxString);
    EXPECT_GT (param ("fx-slot5-note").getValue(), 0.5f); // the switch follows whether it ran per note
}

TEST (FxTypeLists, OrderedByDisplayName)
{
    juce::StringArray names;
    for (int t : sortedFxTypes())
        names.add (fxTypeDisplayName (t));
    EXPECT_EQ (names.joinIntoString (","),
               "Chorus,Convolution,Crush,Delay,Drift,Drive,Eq,Exciter,Filter,Flanger,Phaser,Pitch,Punch,Resonator,"
               "Reverb,Ring,Rotary,Ruin,Shift,Spectral,Squash,Stereo,String,Sub,Vowel");
    EXPECT_EQ (perNoteFxTypes(), (std::vector<int> { fxCrush, fxDrift, fxDrive, fxPunch, fxReson, fxRing, fxRuin,
                                                     fxShift, fxString, fxSub, fxVowel }));
    // With 25 types in total, 11 per-note and 20 rack entries mean that at least six types, Drive
    // among them, are in both lists.
    EXPECT_EQ (rackFxTypes().size(), 20u);
    // A type number outside the table is answered with the empty slot's name instead of being used
    // as an index.
    EXPECT_EQ (fxTypeDisplayName (99), "Empty");
}
} // namespace vantorel
