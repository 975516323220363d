#include "ui/toolkit/DragPointer.h"

#include "ControlTestSupport.h"
#include "ToolkitTestSupport.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
class DragPointerTest : public test::ToolkitTest
{
protected:
    void TearDown() override
    {
        applyMouseMode (1);
        test::ToolkitTest::TearDown();
    }

    // Where the virtual pointer ends after one drag event `by` away from the press at (200, 200).
    juce::Point<float> dragOnce (juce::Point<float> by, juce::ModifierKeys mods, float maxStep = 0.0f)
    {
        const juce::Point<float> down (200.0f, 200.0f);
        pointer.begin (test::dragAt (owner, down, down), false);
        juce::Thread::sleep (1); // events are never within one microsecond of each other
        return pointer.follow (test::dragAt (owner, down, down + by, mods), maxStep).position;
    }

    juce::Component owner;
    DragPointer pointer;
};

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);

TEST_F (DragPointerTest, FixedModesScaleTheTravelAndShiftCutsItToATenth)
{
    struct Case
    {
        int mode;
        float travel; // of a 100 px raw drag
    };
    for (const auto c : { Case { 0, 45.0f }, Case { 1, 100.0f }, Case { 2, 175.0f }, Case { -3, 45.0f }, Case { 9, 200.0f } })
    {
        applyMouseMode (c.mode);
        const bool smart = c.mode > 2;
        EXPECT_EQ (mouseAcceleration, smart) << c.mode;
        if (smart)
            continue; // speed dependent, below

        const auto plain = dragOnce ({ 0.0f, -100.0f }, left);
        EXPECT_NEAR (plain.y, 200.0f - c.travel, 1e-3f) << c.mode;
        EXPECT_FLOAT_EQ (plain.x, 200.0f) << c.mode;
        EXPECT_NEAR (dragOnce ({ 100.0f, 0.0f }, shiftLeft).x, 200.0f + c.travel / 10.0f, 1e-3f) << c.mode;
    }
}

TEST_F (DragPointerTest, SmartModeFollowsTheSpeed)
{
    applyMouseMode (3);

    // 100 px within a moment: far above 700 px/s, twice the raw travel.
    EXPECT_NEAR (dragOnce ({ 100.0f, 0.0f }, left).x, 400.0f, 1e-3f);

    // After a pause of 250 ms or more the history is gone and the sample's time is capped at
    // 250 ms: 10 px in 250 ms is 40 px/s, a tenth of the travel.
    const juce::Point<float> down (200.0f, 200.0f);
    pointer.begin (test::dragAt (owner, down, down), false);
    juce::Thread::sleep (270);
    EXPECT_NEAR (pointer.follow (test::dragAt (owner, down, { 210.0f, 200.0f }, left), 0.0f).position.x, 201.0f, 1e-3f);
}

TEST_F (DragPointerTest, AStepLimitLosesTravelBeyondItAndReversesAtOnce)
{
    const juce::Point<float> down (200.0f, 200.0f);
    pointer.begin (test::dragAt (owner, down, down), false);
    EXPECT_FLOAT_EQ (pointer.follow (test::dragAt (owner, down, { 200.0f, -100.0f }), 160.0f).position.y, 40.0f);
    EXPECT_FLOAT_EQ (pointer.follow (test::dragAt (owner, down, { 200.0f, -90.0f }), 160.0f).position.y, 50.0f);

    // The returned event keeps everything but its position.
    const auto felt = pointer.follow (test::dragAt (owner, down, { 200.0f, -90.0f }, shiftLeft), 160.0f);
    EXPECT_TRUE (felt.mods.isShiftDown());
    EXPECT_EQ (felt.mouseDownPosition, down);
    EXPECT_EQ (felt.eventComponent, &owner);
    EXPECT_EQ (felt.y, 50);
}

TEST_F (DragPointerTest, AReleaseWithoutCaptureDoesNothing)
{
    pointer.mouseUp (test::mouseAt (owner, { 0, 0 }));
    EXPECT_FALSE (pointer.isCaptured());
    EXPECT_FALSE (pointer.hasSavedScreenPosition());
}
} // namespace
} // namespace vantorel
