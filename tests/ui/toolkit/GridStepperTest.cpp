/*
 * Exercises a stepper with two stacked value fields, each bound to a parameter of a real
 * processor. Steps, clicks and drags go in through the stepper, change the parameter, and are read
 * back as a choice index, a text or a number of divisions, while a `HostRecorder` shows what
 * reached the host. The mouse positions in the tests rely on the default size of 48 by 60 from
 * `make`, with the upper field at y 16 to 36 and the lower one at 36 to 56.
 */
#include "ControlTestSupport.h"
#include "ToolkitTestSupport.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/GridDivisions.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/StyleKeys.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel
{
namespace
{
class GridStepperTest : public test::ToolkitTest
{
protected:
    void SetUp() override
    {
        test::ToolkitTest::SetUp();
        // The fixture owns the processor that the plug-in entry point creates. Steppers are locals
        // of the test bodies, so they are gone before the processor whose state they were given.
        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
    }

    juce::AudioProcessorValueTreeState& state() { return processor->getParameterState(); }
    // Dereferences the lookup, so the id must exist; a test for a missing parameter has to go
    // through `make` instead.
    juce::RangedAudioParameter& parameter (const char* id) { return *state().getParameter (id); }

    std::unique_ptr<GridStepper> make (const char* first, const char* second, int w = 48, int h = 60)
    {
        auto stepper = std::make_unique<GridStepper> (state(), first, second, "Grid");
        stepper->setSize (w, h);
        return stepper;
    }

    std::unique_ptr<VantorelProcessor> processor;
};

TEST_F (GridStepperTest, DivisionsOfTheTwoGridKinds)
{
    auto& lfoGrid = parameter ("lfo1-grid");
    auto& levels = parameter ("lfo1-levels");

    // Values are normalised: 1 picks the last choice and 0 the first.
    lfoGrid.setValueNotifyingHost (1.0f);
    EXPECT_EQ (gridDivisions (&lfoGrid), 32);
    lfoGrid.setValueNotifyingHost (0.0f);
    EXPECT_EQ (gridDivisions (&lfoGrid), 1);
    // The levels don't count up evenly: the middle of the nine choices, index 4, stands for 8
    // divisions and the last, index 8, for 32.
    levels.setValueNotifyingHost (0.5f);
    EXPECT_EQ (gridDivisions (&levels), 8);
    levels.setValueNotifyingHost (1.0f);
    EXPECT_EQ (gridDivisions (&levels), 32);
    EXPECT_EQ (gridDivisions (nullptr), 8);
    EXPECT_TRUE (isLfoGridParameter (lfoGrid));
    EXPECT_FALSE (isLfoGridParameter (levels));
}

TEST_F (GridStepperTest, FieldLayoutWithAndWithoutFlushSides)
{
    auto stepper = make ("lfo1-grid", "lfo1-levels");
    // A margin of 4 and a caption of 12 leave 60 - 8 - 12 = 40 pixels, 20 for each field.
    EXPECT_EQ (stepper->getCaption().getBounds(), juce::Rectangle<int> (4, 4, 40, 12));
    EXPECT_EQ (stepper->partBounds (0), juce::Rectangle<int> (4, 16, 40, 20));
    EXPECT_EQ (stepper->partBounds (1), juce::Rectangle<int> (4, 36, 40, 20));
    EXPECT_EQ (stepper->partAt ({ 10, 14 }), 0); // 2 px above the upper field still hits it
    EXPECT_EQ (stepper->partAt ({ 10, 13 }), -1);
    // y = 57 is just below the lower field, which ends at 56, and still hits it. There is no such
    // slack at the sides: x = 44 is the first pixel past the right edge and misses.
    EXPECT_EQ (stepper->partAt ({ 10, 57 }), 1);
    EXPECT_EQ (stepper->partAt ({ 44, 20 }), -1);

    setStyleFlag (*stepper, styleKeys::flushSides, true);
    // With flush sides the fields take no margin and leave no room for the caption, so each gets
    // half of the full 48 by 60.
    EXPECT_EQ (stepper->partBounds (0), juce::Rectangle<int> (0, 0, 48, 30));
    EXPECT_EQ (stepper->partBounds (1), juce::Rectangle<int> (0, 30, 48, 30));
    stepper->getCaption().setVisible (false);
    test::snapshotOf (*stepper);
    EXPECT_FALSE (stepper->getCaption().isVisible());

    // Clearing the flag brings back the caption that was hidden by hand, once the stepper has been
    // painted.
    setStyleFlag (*stepper, styleKeys::flushSides, false);
    test::snapshotOf (*stepper);
    EXPECT_TRUE (stepper->getCaption().isVisible());
}

TEST_F (GridStepperTest, EnvelopeStepsWrapBothWays)
{
    auto stepper = make ("env-grid", "env-grid-down");
    ASSERT_TRUE (stepper->isEnvelopeLayout());
    test::HostRecorder host (*processor);

    // The starting choice doesn't matter: at most seven steps reach index 6, the last one, from
    // where the next step has to wrap.
    for (int i = 0; i < 7 && stepper->choiceIndex (1) != 6; ++i)
        stepper->stepPart (1, 1);
    ASSERT_EQ (stepper->valueText (1), juce::String ("50 %"));

    stepper->stepPart (1, 1);
    EXPECT_EQ (stepper->valueText (1), juce::String ("1 %"));
    stepper->stepPart (1, -1);
    EXPECT_EQ (stepper->valueText (1), juce::String ("50 %"));
    EXPECT_TRUE (host.hadGestureOn (parameter ("env-grid-down")));

    // The label style is asked for when the text is read, so swapping the function changes the
    // text at once and leaves the choice alone. Index 3, for example, reads "1/4" with beats and
    // "50 MS" without.
    stepper->useBeatLabels = [] { return true; };
    const int x = stepper->choiceIndex (0);
    const juce::String beats[] = { "1/32", "1/16", "1/8", "1/4", "1/2", "1 BAR", "2 BAR", "4 BAR", "8 BAR", "16 BAR" };
    EXPECT_EQ (stepper->valueText (0), beats[x]);
    stepper->useBeatLabels = [] { return false; };
    const juce::String times[] = { "5 MS", "10 MS", "25 MS", "50 MS", "100 MS", "250 MS", "500 MS", "1 S", "2 S", "5 S" };
    EXPECT_EQ (stepper->valueText (0), times[x]);
}

TEST_F (GridStepperTest, EveryChoiceOfAnLfoGridIsReachedAndWraps)
{
    auto stepper = make ("lfo2-grid", "lfo2-levels");
    parameter ("lfo2-grid").setValueNotifyingHost (0.0f);
    // The text is checked before each step, so the 32nd step leaves from 32 and has to land on 1
    // again.
    for (int i = 1; i <= 32; ++i)
    {
        EXPECT_EQ (stepper->valueText (0), juce::String (i));
        stepper->stepPart (0, 1);
    }
    EXPECT_EQ (stepper->valueText (0), juce::String (1));
    stepper->stepPart (1, -1);
    stepper->stepPart (1, -1);
    // The two sides are equal only for an index from 0 to 8: -1 would give 8 and 9 would give 0.
    EXPECT_EQ (stepper->choiceIndex (1), (9 + stepper->choiceIndex (1)) % 9); // stays in range
}

TEST_F (GridStepperTest, ClicksDragsAndTheRightButton)
{
    auto stepper = make ("lfo1-grid", "lfo1-levels");
    auto& levels = parameter ("lfo1-levels");
    levels.setValueNotifyingHost (0.5f); // 8
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    // Right click on the Y value steps back; right click on the upper arrow half steps forwards.
    stepper->mouseDown (test::mouseAt (*stepper, { 15, 45 }, right));
    stepper->mouseUp (test::mouseAt (*stepper, { 15, 45 }, {}));
    EXPECT_EQ (gridDivisions (&levels), 6);
    stepper->mouseDown (test::mouseAt (*stepper, { 40, 38 }, right));
    stepper->mouseUp (test::mouseAt (*stepper, { 40, 38 }, {}));
    EXPECT_EQ (gridDivisions (&levels), 8);
    test::click (*stepper, { 40, 53 }); // lower arrow half
    EXPECT_EQ (gridDivisions (&levels), 6);
    test::click (*stepper, { 15, 45 });
    EXPECT_EQ (gridDivisions (&levels), 8);

    // A 35 px drag upwards applies three steps (after the press's own), back to the start undoes them.
    const juce::Point<float> down (15.0f, 45.0f);
    // The press steps at once, from 8 to 12, before any movement.
    stepper->mouseDown (test::mouseAt (*stepper, down.toInt()));
    EXPECT_EQ (gridDivisions (&levels), 12);
    // Steps are counted from the press, not from the previous event: 35 px up is three steps above
    // 12, and the next event at 13 px up leaves one, which is 16. Both positions lie outside the
    // lower field, yet the drag stays with the field that was pressed.
    stepper->mouseDrag (test::dragAt (*stepper, down, { 15.0f, 10.0f }));
    EXPECT_EQ (gridDivisions (&levels), 32);
    stepper->mouseDrag (test::dragAt (*stepper, down, { 15.0f, 32.0f }));
    EXPECT_EQ (gridDivisions (&levels), 16);
    stepper->mouseDrag (test::dragAt (*stepper, down, down));
    EXPECT_EQ (gridDivisions (&levels), 12);
    stepper->mouseUp (test::mouseAt (*stepper, down.toInt(), {}));
}

TEST_F (GridStepperTest, AMissingSecondParameterShowsEightAndIgnoresClicks)
{
    auto stepper = make ("lfo1-grid", "no-such-parameter");
    EXPECT_EQ (stepper->valueText (1), juce::String ("8"));
    test::HostRecorder host (*processor);
    test::click (*stepper, { 15, 45 });
    EXPECT_TRUE (host.changes.empty());
    // The upper field still has its parameter. This click also proves that the recorder notices
    // changes, so the empty list above means something.
    test::click (*stepper, { 15, 25 });
    EXPECT_FALSE (host.changes.empty());

    // Paints without a parameter, with the hover arrows lit.
    stepper->mouseMove (test::mouseAt (*stepper, { 15, 45 }, {}));
    EXPECT_EQ (stepper->hoverPart, 1);
    const auto image = test::snapshotOf (*stepper);
    EXPECT_EQ (image.getWidth(), 48);
}
} // namespace
} // namespace vantorel
