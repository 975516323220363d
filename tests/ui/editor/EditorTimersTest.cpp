#include "EditorTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/editor/GlyphButtons.h"
#include "ui/editor/HeaderMeter.h"
#include "ui/editor/ModulationSourceStrip.h"
#include "ui/editor/SourceHandle.h"
#include "ui/toolkit/FrameTimer.h"

#include <thread>

namespace vantorel
{
namespace
{
// The editor's timers against a real processor, driven by hand.
struct EditorTimersTest : public test::EditorFixture
{
    juce::RangedAudioParameter& level() { return *processor->getParameterState().getParameter ("level"); }

    static void tick (VantorelEditor& e, int n)
    {
        for (int i = 0; i < n; ++i)
            e.timerCallback();
    }

    static std::vector<juce::Timer*> runningTimersIn (juce::Component& root)
    {
        std::vector<juce::Timer*> found;
        const std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            if (auto* timer = dynamic_cast<juce::Timer*> (&c); timer != nullptr && timerRuns (*timer))
                found.push_back (timer);
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (root);
        return found;
    }
};

// With nothing pending the tick slows to 50 ms; an edit on the message thread brings back the
// 10 ms tick at once and is still one undo step, eight ticks after it. Changes nobody reports
// (automation from another thread, the state counter) wait for the slow tick.
TEST_F (EditorTimersTest, TheEditorTickSlowsWhileSettledAndEditsWakeIt)
{
    auto& e = open();
    auto& undoButton = *dynamic_cast<GlyphButton*> (region ("undo"));
    tick (e, 1); // the starting snapshot
    EXPECT_EQ (e.getTimerInterval(), 50);

    level().setValueNotifyingHost (0.25f);
    EXPECT_EQ (e.getTimerInterval(), 10);
    tick (e, 1 + 7);
    EXPECT_EQ (e.getTimerInterval(), 10);
    EXPECT_FALSE (undoButton.isEnabled());
    tick (e, 1);
    EXPECT_TRUE (undoButton.isEnabled());
    EXPECT_EQ (e.getTimerInterval(), 50);

    std::thread automation ([this] { level().setValueNotifyingHost (0.75f); });
    automation.join();
    EXPECT_EQ (e.getTimerInterval(), 50); // no timer is started off the message thread
    tick (e, 1);
    EXPECT_EQ (e.getTimerInterval(), 10);
    tick (e, 8);
    EXPECT_EQ (e.getTimerInterval(), 50);

    processor->setRouteAmount ("lfo1", "level", 0.5f);
    EXPECT_EQ (e.getTimerInterval(), 50);
    tick (e, 1);
    EXPECT_EQ (e.getTimerInterval(), 10);
}

// At silence the meter rests; the editor's tick finds the next peak and the meter shows it at once.
TEST_F (EditorTimersTest, TheEditorsTickWakesTheMeterAtTheNextPeak)
{
    auto& e = open();
    auto& meter = *dynamic_cast<HeaderMeter*> (region ("headerMeter"));
    tick (e, 1);
    processor->raiseOutputPeak (0, 0.5f);
    meter.timerCallback();
    for (int i = 0; i < 40 && meter.getLevel (0) > 0.0f; ++i)
        meter.timerCallback(); // falls to rest, and stops
    ASSERT_EQ (meter.getLevel (0), 0.0f);

    tick (e, 1);
    EXPECT_EQ (meter.getLevel (0), 0.0f); // nothing new: still at rest
    processor->raiseOutputPeak (1, 1.0f);
    tick (e, 1);
    EXPECT_FLOAT_EQ (meter.getLevel (1), 1.0f);
    EXPECT_EQ (meter.getClipHold (1), 45);
    tick (e, 1); // running on its own again: the editor's tick leaves it alone
    EXPECT_FLOAT_EQ (meter.getLevel (1), 1.0f);
}

// Only the shown drawer page runs the timers of its components.
TEST_F (EditorTimersTest, OnlyTheShownDrawerPageRunsItsTimers)
{
    auto& e = open();
    e.showDrawerPage (0, false);
    auto& routing = *region ("routingPage");
    auto& fx = *region ("fxRackPage");
    EXPECT_TRUE (runningTimersIn (routing).empty());
    EXPECT_TRUE (runningTimersIn (fx).empty());
    EXPECT_FALSE (runningTimersIn (*region ("lfoPanel")).empty());

    e.showDrawerPage (4, false);
    EXPECT_FALSE (runningTimersIn (routing).empty());
    EXPECT_TRUE (runningTimersIn (*region ("lfoPanel")).empty());
    e.showDrawerPage (2, false);
    EXPECT_TRUE (runningTimersIn (routing).empty());
    EXPECT_FALSE (runningTimersIn (fx).empty());
}

// Neither the strip nor the macro handles run a timer of their own: the editor's tick shows a newly
// armed source on them.
TEST_F (EditorTimersTest, TheSourceStripsTickShowsTheArmedSourceOnTheMacroHandles)
{
    open();
    auto* strip = dynamic_cast<DrawerTabs*> (region ("drawerTabs"))->getStrip();
    ASSERT_NE (strip, nullptr);
    std::vector<DrawerTabs::SourceHandle*> handles;
    for (auto* c : canvas().getChildren())
        if (auto* handle = dynamic_cast<DrawerTabs::SourceHandle*> (c))
            handles.push_back (handle);
    ASSERT_EQ (handles.size(), 8u);

    EXPECT_FALSE (strip->isTimerRunning()); // it ticks on the editor's timer
    processor->armedModSource = modSourceIndex ("macro3");
    dynamic_cast<VantorelEditor&> (*editor).timerCallback();
    for (size_t i = 0; i < handles.size(); ++i)
    {
        EXPECT_FALSE (handles[i]->isTimerRunning()) << i;
        EXPECT_EQ (handles[i]->isArmed(), i == 2) << i;
    }
}
} // namespace
} // namespace vantorel
