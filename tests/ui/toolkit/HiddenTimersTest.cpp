#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/HiddenTimers.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel
{
namespace
{
struct CountingTimer : public juce::Component, public juce::Timer
{
    int ticks = 0;
    void timerCallback() override { ++ticks; }
};

struct CountingFrames : public juce::Component, public FrameTimer
{
    int frames = 0;
    void onFrame() override { ++frames; }
};

// A page with a plain timer two levels down, a frame timer, a timer that was never started and one
// child that goes while the page is hidden.
struct HiddenTimersTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::Component page, row;
    CountingTimer plain, idle;
    CountingFrames frames;
    std::unique_ptr<CountingTimer> doomed = std::make_unique<CountingTimer>();

    void SetUp() override
    {
        frameRateIndex = 1;
        page.setVisible (true);
        page.addAndMakeVisible (row);
        row.addAndMakeVisible (plain);
        page.addAndMakeVisible (frames);
        page.addAndMakeVisible (idle);
        page.addAndMakeVisible (*doomed);
        plain.startTimer (41);
        frames.startAtFrameRate();
        doomed->startTimer (20);
    }

    void TearDown() override { frameRateIndex = 1; }
};

TEST_F (HiddenTimersTest, AHiddenPageStopsItsTimersAndTheyResumeWithOneTickWhenItShows)
{
    TimersPausedWhileHidden pause (page);
    EXPECT_EQ (pause.pausedCount(), 0u); // shown: nothing to pause

    page.setVisible (false);
    EXPECT_EQ (pause.pausedCount(), 3u);
    EXPECT_FALSE (plain.isTimerRunning());
    EXPECT_FALSE (frames.isTimerRunning());
    EXPECT_FALSE (doomed->isTimerRunning());

    // While hidden the frame rate changes and a child goes.
    frameRateIndex = 2;
    doomed.reset();

    page.setVisible (true);
    EXPECT_EQ (pause.pausedCount(), 0u);
    EXPECT_TRUE (plain.isTimerRunning());
    EXPECT_EQ (plain.getTimerInterval(), 41);
    EXPECT_TRUE (frames.isTimerRunning());
    EXPECT_EQ (frames.getTimerInterval(), 8);
    EXPECT_FALSE (idle.isTimerRunning()); // never started, so not started now
    EXPECT_EQ (plain.ticks, 1);
    EXPECT_EQ (frames.frames, 1);
    EXPECT_EQ (idle.ticks, 0);
}

TEST_F (HiddenTimersTest, APageHiddenAtTheStartIsPausedAtOnce)
{
    page.setVisible (false);
    TimersPausedWhileHidden pause (page);
    EXPECT_EQ (pause.pausedCount(), 3u);
    EXPECT_FALSE (plain.isTimerRunning());
    page.setVisible (true);
    EXPECT_TRUE (plain.isTimerRunning());
}
} // namespace
} // namespace vantorel
