#include "VirtualDisplay.h"
#include "ui/toolkit/FrameClock.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vantorel
{
namespace
{
// A frame timer that writes its name into a shared log and runs an optional action each frame.
struct LoggingFrames : public FrameTimer
{
    LoggingFrames (std::string& l, char n) : log (l), name (n) {}
    void onFrame() override
    {
        log += name;
        if (action)
            action();
    }
    std::string& log;
    char name;
    std::function<void()> action;
};

struct FrameRate
{
    explicit FrameRate (int index) { frameRateIndex = index; }
    ~FrameRate() { frameRateIndex = 1; }
};

struct FrameClockTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    FrameClock& clock = FrameClock::instance();
    std::string log;

    void SetUp() override { ASSERT_EQ (clock.runningCount(), 0u) << "a frame timer of another test still runs"; }
};

// The framework's queue calls timers that fall due together in an order that flips on every
// pass; the clock keeps the order in which the timers started, pass after pass.
TEST_F (FrameClockTest, TimersTickInTheOrderTheyStartedOnEveryFrame)
{
    LoggingFrames a (log, 'a'), b (log, 'b'), c (log, 'c');
    for (auto* t : {&b, &c, &a})
        t->startAtFrameRate();
    b.startAtFrameRate(); // already running: keeps its place
    for (int i = 0; i < 3; ++i)
        clock.tick();
    EXPECT_EQ (log, "bcabcabca");
}

// Starting, stopping and deleting timers from inside a frame: a timer stopped or deleted before
// its turn is not called, one started during the frame gets its first frame on the next, and the
// clock stops with its last timer.
TEST_F (FrameClockTest, ChangesMadeDuringAFrameTakeEffectWithoutSkippingOrRepeating)
{
    auto doomed = std::make_unique<LoggingFrames> (log, 'x');
    LoggingFrames a (log, 'a'), b (log, 'b'), late (log, 'n');
    a.action = [&] {
        if (doomed != nullptr)
        {
            doomed.reset(); // after a in the order
            late.startAtFrameRate();
        }
    };
    b.action = [&] { b.stopTimer(); };
    a.startAtFrameRate();
    doomed->startAtFrameRate();
    b.startAtFrameRate();

    clock.tick();
    EXPECT_EQ (log, "ab");
    EXPECT_FALSE (b.isTimerRunning());
    EXPECT_TRUE (late.isTimerRunning());
    clock.tick();
    EXPECT_EQ (log, "aban");

    a.stopTimer();
    EXPECT_GT (clock.periodMs(), 0);
    late.stopTimer();
    EXPECT_EQ (clock.periodMs(), 0); // no timer: no wake-ups
}

// A frame timer's own start, stop and queries act on the clock, also when it is held as a plain
// juce::Timer through timerRuns and stopAnyTimer; the clock's period follows the frame rate.
TEST_F (FrameClockTest, AFrameTimersStartStopAndPeriodAreTheClocks)
{
    LoggingFrames frames (log, 'f');
    juce::Timer& plain = frames;
    EXPECT_FALSE (timerRuns (plain));

    frames.startTimer (5); // any positive interval means frames at the frame rate
    EXPECT_TRUE (frames.isTimerRunning());
    EXPECT_TRUE (timerRuns (plain));
    EXPECT_FALSE (plain.isTimerRunning()); // never in the framework's queue
    EXPECT_EQ (frames.getTimerInterval(), 16);

    for (const auto& [index, period] : {std::pair{0, 33}, {2, 8}, {1, 16}})
    {
        FrameRate rate (index);
        clock.tick();
        EXPECT_EQ (frames.getTimerInterval(), period) << index;
        EXPECT_EQ (clock.periodMs(), period) << index;
    }

    stopAnyTimer (plain);
    EXPECT_FALSE (frames.isTimerRunning());
    EXPECT_EQ (frames.getTimerInterval(), 0);
    frames.startTimer (0);
    EXPECT_FALSE (frames.isTimerRunning());
}

// On a window: a frame's repaints are painted within the clock's tick, and the window's own paint
// timer (its "vertical blank") runs only while something waits to be painted.
struct FrameClockWindowTest : public FrameClockTest
{
    struct Counting : public juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }
    };

    void SetUp() override
    {
        FrameClockTest::SetUp();
        if (!test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display";
        window.setBounds (0, 0, 300, 200);
        window.setOpaque (true);
        window.addToDesktop (0);
        window.setVisible (true);
        blanks = std::make_unique<juce::VBlankAttachment> (&window, [this] { ++vblanks; });
    }

    void TearDown() override { blanks.reset(); }

    // Runs the message loop until no vertical blank has come for quietMs, at most limitMs.
    bool settle (int quietMs = 250, int limitMs = 5000)
    {
        const auto start = juce::Time::getMillisecondCounter();
        auto seen = vblanks;
        auto since = start;
        while (juce::Time::getMillisecondCounter() - start < (juce::uint32)limitMs)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            const auto now = juce::Time::getMillisecondCounter();
            if (vblanks != seen)
            {
                seen = vblanks;
                since = now;
            }
            else if (now - since >= (juce::uint32)quietMs)
                return true;
        }
        return false;
    }

    Counting window;
    int vblanks = 0;
    std::unique_ptr<juce::VBlankAttachment> blanks;
};

TEST_F (FrameClockWindowTest, AFramesRepaintsArePaintedInItsTickAndTheWindowSleepsWhenNothingIsToPaint)
{
    ASSERT_TRUE (settle()) << "the window's paint timer never stopped";
    const auto paintsBefore = window.paints;

    LoggingFrames frames (log, 'f');
    frames.action = [this] { window.repaint(); };
    frames.startAtFrameRate();
    clock.tick();
    EXPECT_EQ (window.paints, paintsBefore + 1); // no message loop ran in between
    frames.stopTimer();

    // A repaint outside any frame wakes the window's timer, which paints and stops again.
    const auto blanksBefore = vblanks;
    window.repaint();
    ASSERT_TRUE (settle());
    EXPECT_GT (vblanks, blanksBefore);
    EXPECT_GE (window.paints, paintsBefore + 2); // a late expose from a loaded server may add one
}
// Every frame paints in its own tick, also straight after the frame before: a small region (a
// moving line) leaves no paint in flight, and a large one, sent to the display server at once, is
// finished by the next frame instead of waiting there unsent.
TEST_F (FrameClockWindowTest, EveryFramePaintsInItsOwnTickForSmallAndLargeRegions)
{
    ASSERT_TRUE (settle()) << "the window's paint timer never stopped";
    LoggingFrames frames (log, 'f');
    frames.startAtFrameRate();

    const auto small = juce::Rectangle<int> (20, 10, 9, 150);
    frames.action = [&] { window.repaint (small); };
    for (int frame = 1; frame <= 3; ++frame)
    {
        const auto before = window.paints;
        clock.tick(); // no message loop in between
        EXPECT_EQ (window.paints, before + 1) << "small region, frame " << frame;
    }

    // Only the frames run here repaint, not the clock's own ticks while the loop runs between them.
    bool here = false;
    frames.action = [&] {
        if (here)
            window.repaint();
    };
    for (int frame = 1; frame <= 3; ++frame)
    {
        const auto before = window.paints;
        here = true;
        clock.tick();
        here = false;
        EXPECT_EQ (window.paints, before + 1) << "whole window, frame " << frame;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60); // less than a frame at 30 fps, twice over
    }
    frames.stopTimer();
}
} // namespace
} // namespace vantorel
