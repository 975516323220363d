/*
 * Drives the eased levels and the frame timers by hand. A `SharedResourcePointer` brings the
 * animator to life, `ease::level` registers or reads the level of one component and key, and
 * `advanceTo` moves time on by a chosen number of milliseconds, so the results don't depend on the
 * speed of the machine. The tests share the globals `frameRateIndex` and `ease::activeLevels`, so
 * each holder and each changed rate has to end with its scope.
 */
#include "ui/toolkit/EasedLevels.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/FrameTimer.h"

#include <cmath>
#include <memory>
#include <optional>

namespace vantorel
{
namespace
{
using EasedLevels = test::ToolkitTest;

// Counts delivered frames, so that a callback which also changes the interval can be seen to
// deliver its frame as well.
struct CountingTimer final : FrameTimer
{
    void onFrame() override { ++frames; }
    int frames = 0;
};

// Sets the global frame rate index for one scope. The destructor puts back 1, not the value found
// before, so nested use would leave 1 in force after the inner scope.
struct FrameRate
{
    explicit FrameRate (int index) { frameRateIndex = index; }
    ~FrameRate() { frameRateIndex = 1; }
};

TEST_F (EasedLevels, FrameTimersRunAtTheFrameRateAndFollowItsChanges)
{
    // Indices outside 0 to 2 act as the nearest valid one: -3 runs at 30 like 0, and 7 at 120 like
    // 2.
    const std::pair<int, int> rates[] = {{-3, 30}, {0, 30}, {1, 60}, {2, 120}, {7, 120}};

    for (const auto& [index, fps] : rates)
    {
        FrameRate rate (index);
        EXPECT_EQ (FrameTimer::framesPerSecond(), fps) << index;
    }

    CountingTimer timer;
    {
        FrameRate rate (2);
        timer.startAtFrameRate();
        // Whole milliseconds, rounded down: 1000 / 120 gives 8, and 1000 / 30 below gives 33.
        EXPECT_EQ (timer.getTimerInterval(), 8);

        // A running timer takes up the new rate in its next callback, without being started again.
        frameRateIndex = 0;
        timer.timerCallback();
        EXPECT_EQ (timer.getTimerInterval(), 33);
        EXPECT_EQ (timer.frames, 1);
    }
    timer.stopTimer();
    EXPECT_TRUE (drawTrails);
}

TEST_F (EasedLevels, WithoutAnAnimatorTheTargetComesBack)
{
    // No `SharedResourcePointer` is held here, so there is nothing to glide with and the start
    // value of 0 is ignored.
    ASSERT_EQ (ease::activeLevels, nullptr);
    juce::Component c;
    EXPECT_FLOAT_EQ (ease::level (c, 0.7, 0.3f, 0, 0.0f), 0.7f);
}

TEST_F (EasedLevels, LevelsStartWhereToldAndGlideByElapsedTime)
{
    juce::SharedResourcePointer<ease::Levels> levels;
    ASSERT_EQ (ease::activeLevels, &levels.get());
    juce::Component a, b;

    // Without a start the target comes back at once; with one the level glides from it.
    EXPECT_FLOAT_EQ (ease::level (a, 0.8, 0.3f, 0), 0.8f);
    EXPECT_FALSE (levels->isTimerRunning());
    EXPECT_FLOAT_EQ (ease::level (b, 1.0, 0.3f, 1, 0.0f), 0.0f);
    EXPECT_TRUE (levels->isTimerRunning());

    // One step of 50 ms with a time constant of 0.3 s (effectively 0.099 s).
    levels->advanceTo (levels->lastStepMs() + 50.0);
    // After 50 ms this is about 0.397. Later calls for the same key pass the start value 0 again,
    // which doesn't reset a level that exists.
    const auto expected = 1.0f - std::exp (-0.05f / 0.099f);
    EXPECT_NEAR (ease::level (b, 1.0, 0.3f, 1, 0.0f), expected, 1e-4f);

    // A long pause counts as 0.1 s.
    levels->advanceTo (levels->lastStepMs() + 5000.0);
    // The step covers a share of the distance still left: about 0.603 was left, 0.364 of that
    // remains, so the level reaches about 0.780. Uncapped, 5 s would have landed on 1.
    const auto afterPause = expected + (1.0f - expected) * (1.0f - std::exp (-0.1f / 0.099f));
    EXPECT_NEAR (ease::level (b, 1.0, 0.3f, 1, 0.0f), afterPause, 1e-4f);

    // The same component under another key is a separate level.
    EXPECT_FLOAT_EQ (ease::level (b, 0.25, 0.3f, 0), 0.25f);

    // A time constant of 0 jumps.
    EXPECT_FLOAT_EQ (ease::level (b, 0.0, 0.0f, 1), 0.0f);
}

TEST_F (EasedLevels, ArrivalIsRelativeToTheTargetAndTheTimerStopsWhenAllHaveArrived)
{
    juce::SharedResourcePointer<ease::Levels> levels;
    juce::Component big, small;

    // 100 arrives within 0.2, 0.5 within 0.002.
    EXPECT_FLOAT_EQ (ease::level (big, 100.0, 0.3f, 0, 99.85f), 99.85f);
    // 99.85 is 0.15 short of its target and counts as arrived. Below, 0.4985 is 0.0015 short and
    // has arrived too, while 0.497 is 0.003 short and needs the timer.
    EXPECT_FALSE (levels->isTimerRunning());
    EXPECT_FLOAT_EQ (ease::level (small, 0.5, 0.3f, 0, 0.4985f), 0.4985f);
    EXPECT_FALSE (levels->isTimerRunning());
    EXPECT_FLOAT_EQ (ease::level (small, 0.5, 0.3f, 1, 0.497f), 0.497f);
    EXPECT_TRUE (levels->isTimerRunning());

    // The limit of 40 steps ends the loop even if a level never arrives.
    for (int i = 0; i < 40 && levels->isTimerRunning(); ++i)
        levels->advanceTo (levels->lastStepMs() + 100.0);

    EXPECT_FALSE (levels->isTimerRunning());
    EXPECT_FLOAT_EQ (ease::level (small, 0.5, 0.3f, 1), 0.5f); // landed exactly
}

TEST_F (EasedLevels, ADeletedComponentsLevelIsDroppedAndAReusedAddressStartsAfresh)
{
    juce::SharedResourcePointer<ease::Levels> levels;
    auto doomed = std::make_unique<juce::Component>();
    ease::level (*doomed, 1.0, 0.3f, 0, 0.0f);
    doomed.reset();
    // 10 ms would bring a living level only about a tenth of the way, so the timer stops because
    // the level was dropped, not because it arrived.
    levels->advanceTo (levels->lastStepMs() + 10.0);
    EXPECT_FALSE (levels->isTimerRunning());

    // A component at the address of a deleted one whose level was not yet dropped starts over
    // from its own start value.
    std::optional<juce::Component> slot;
    // `std::optional` builds its value in place, so both components get the same address, which
    // separate heap allocations wouldn't guarantee.
    slot.emplace();
    const auto* address = &*slot;
    ease::level (*slot, 1.0, 0.3f, 0, 0.0f);
    levels->advanceTo (levels->lastStepMs() + 50.0);
    EXPECT_GT (ease::level (*slot, 1.0, 0.3f, 0), 0.0f);
    slot.reset();
    slot.emplace();
    ASSERT_EQ (&*slot, address);
    // The old level stood near 0.397 after its 50 ms step; 0.25 shows that none of it was carried
    // over.
    EXPECT_FLOAT_EQ (ease::level (*slot, 1.0, 0.3f, 0, 0.25f), 0.25f);
}

TEST_F (EasedLevels, TheLastHolderTakesTheAnimatorWithIt)
{
    {
        juce::SharedResourcePointer<ease::Levels> first;
        {
            juce::SharedResourcePointer<ease::Levels> second;
            EXPECT_EQ (&first.get(), &second.get());
        }
        EXPECT_NE (ease::activeLevels, nullptr);
    }
    EXPECT_EQ (ease::activeLevels, nullptr);
}
} // namespace
} // namespace vantorel
