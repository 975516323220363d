#include "processor/VantorelProcessor.h"
#include "ui/editor/EditHistory.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The real processor with the history listening to it as the editor does; ticks are driven by
// hand, one per 10 ms of the editor timer.
struct EditHistoryTest : public ::testing::Test, private juce::AudioProcessorListener
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor{static_cast<VantorelProcessor*> (createPluginFilter())};
    std::unique_ptr<EditHistory> history;
    juce::RangedAudioParameter* level = processor->getParameterState().getParameter ("level");
    int editedCalls = 0;

    void SetUp() override
    {
        ASSERT_NE (level, nullptr);
        startHistory();
    }

    void TearDown() override { processor->removeListener (this); }

    void startHistory()
    {
        processor->removeListener (this);
        history = std::make_unique<EditHistory> (*processor);
        history->onEdited = [this] { ++editedCalls; };
        processor->addListener (this);
        history->tick(); // the starting snapshot
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        history->parameterChanged();
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void ticks (int n)
    {
        for (int i = 0; i < n; ++i)
            history->tick();
    }

    void edit (float value) { level->setValueNotifyingHost (value); }

    // An edit followed by the pause that stores it as one step.
    void step (float value)
    {
        edit (value);
        ticks (1 + EditHistory::snapshotDelayTicks);
    }

    float value() const { return level->getValue(); }
};

TEST_F (EditHistoryTest, ContinuousEditingIsOneStepTakenEightTicksAfterTheLastMovement)
{
    const float start = value();
    for (int tick = 0; tick < 200; ++tick) // two seconds of a turning knob
    {
        edit (0.2f + 0.003f * (float)tick);
        history->tick();
    }
    ticks (EditHistory::snapshotDelayTicks - 1);
    EXPECT_FALSE (history->canUndo());
    history->tick();
    EXPECT_EQ (history->undoDepth(), 1u);

    history->undo();
    EXPECT_FLOAT_EQ (value(), start);
    EXPECT_TRUE (history->canRedo());
}

TEST_F (EditHistoryTest, AChangeBackToTheSnapshotIsNoStep)
{
    const float start = value();
    edit (0.9f);
    ticks (3);
    edit (start);
    ticks (1 + EditHistory::snapshotDelayTicks);
    EXPECT_FALSE (history->canUndo());
    EXPECT_TRUE (history->isEdited()); // it was edited all the same
}

TEST_F (EditHistoryTest, UndoWithinTheDelayStoresThePendingEditAndUndoesIt)
{
    const float start = value();
    edit (0.7f);
    ticks (5); // 50 ms
    history->undo();
    EXPECT_FLOAT_EQ (value(), start);
    history->redo();
    EXPECT_NEAR (value(), 0.7f, 1.0e-4f);
    EXPECT_FALSE (history->canRedo());
}

TEST_F (EditHistoryTest, RedoWithinTheDelayOfANewEditKeepsTheEdit)
{
    const float start = value();
    step (0.3f);
    history->undo();
    EXPECT_FLOAT_EQ (value(), start);

    edit (0.6f);
    ticks (3);
    history->redo(); // the new edit ended the redo line; it must not be thrown away
    EXPECT_NEAR (value(), 0.6f, 1.0e-4f);
    EXPECT_FALSE (history->canRedo());
    EXPECT_FALSE (history->isSnapshotPending());

    history->undo();
    EXPECT_FLOAT_EQ (value(), start);
    history->redo();
    EXPECT_NEAR (value(), 0.6f, 1.0e-4f);
}

TEST_F (EditHistoryTest, UndoAndRedoWalkTheStepsAndANewEditEndsTheRedoLine)
{
    const float start = value();
    step (0.1f);
    step (0.2f);
    step (0.3f);
    history->undo();
    history->undo();
    EXPECT_NEAR (value(), 0.1f, 1.0e-4f);
    history->redo();
    EXPECT_NEAR (value(), 0.2f, 1.0e-4f);
    EXPECT_TRUE (history->canRedo());

    step (0.5f);
    EXPECT_FALSE (history->canRedo());
    history->redo(); // nothing to redo
    EXPECT_NEAR (value(), 0.5f, 1.0e-4f);
    for (int i = 0; i < 10; ++i)
        history->undo(); // more undos than steps stop at the start
    EXPECT_FLOAT_EQ (value(), start);
}

TEST_F (EditHistoryTest, OnlyTheLastSixtyFourStepsCanBeUndone)
{
    for (int i = 1; i <= 70; ++i)
        step (0.01f * (float)i);
    EXPECT_EQ (history->undoDepth(), EditHistory::depth);

    for (int i = 0; i < 70; ++i)
        history->undo();
    EXPECT_NEAR (value(), 0.06f, 1.0e-4f);
    EXPECT_EQ (history->redoDepth(), EditHistory::depth);
}

TEST_F (EditHistoryTest, ARestoreIsNoEditEvenAfterTheMessageLoopRuns)
{
    step (0.4f);
    history->undo();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ticks (2 * EditHistory::snapshotDelayTicks);
    EXPECT_TRUE (history->canRedo());
    EXPECT_FALSE (history->canUndo());
}

TEST_F (EditHistoryTest, ANonParameterChangeMarksTheSoundEditedAndIsItsOwnStep)
{
    EXPECT_FALSE (history->isEdited());
    processor->setMacroName (0, "Brightness");
    ticks (1 + EditHistory::snapshotDelayTicks);
    EXPECT_TRUE (history->isEdited());
    EXPECT_TRUE (processor->loadedSoundEdited);
    EXPECT_EQ (editedCalls, 1);
    EXPECT_EQ (history->undoDepth(), 1u);

    history->undo();
    EXPECT_EQ (processor->getMacroName (0), "");
    EXPECT_TRUE (history->isEdited()); // undoing back to the loaded sound still shows it edited
}

TEST_F (EditHistoryTest, SavingClearsTheEditedMarkUntilTheNextEdit)
{
    step (0.25f);
    history->markSaved();
    EXPECT_FALSE (history->isEdited());
    EXPECT_FALSE (processor->loadedSoundEdited);
    ticks (3);
    EXPECT_FALSE (history->isEdited());

    step (0.35f);
    EXPECT_TRUE (history->isEdited());
    EXPECT_EQ (editedCalls, 2);
}

TEST_F (EditHistoryTest, AnEditorStartsFromTheSoundsEditedMarkAndOpeningIsNoEdit)
{
    // A host restores its session before it opens the editor: that raised the counter.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int)state.getSize());
    startHistory();
    ticks (3);
    EXPECT_FALSE (history->isEdited());
    EXPECT_EQ (editedCalls, 0);

    processor->loadedSoundEdited = true;
    startHistory();
    EXPECT_TRUE (history->isEdited());
    EXPECT_FALSE (history->canUndo()); // the history belongs to the editor instance
}
} // namespace
} // namespace vantorel
