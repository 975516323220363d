#include "VirtualDisplay.h"
#include "ToolkitTestSupport.h"
#include "ui/toolkit/ControlTooltips.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vantorel
{
namespace
{
// The framework's desktop, caret and tooltip window are timers through private bases.
bool runs (const juce::Timer& timer) { return timer.isTimerRunning(); }
const juce::Timer& timerOf (const juce::Desktop& d) { return *(const juce::Timer*)&d; }
const juce::Timer& timerOf (const juce::CaretComponent& c) { return *(const juce::Timer*)&c; }

juce::CaretComponent* findCaret (juce::Component& c)
{
    if (auto* caret = dynamic_cast<juce::CaretComponent*> (&c))
        return caret;
    for (auto* child : c.getChildren())
        if (auto* caret = findCaret (*child))
            return caret;
    return nullptr;
}

// A window with two text fields and a button that has a tip, shown under Xvfb.
struct IdleWakesTest : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::Component window;
    juce::TextEditor first, second;
    juce::TextButton button{"tip"};

    void SetUp() override
    {
        if (!test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display";
        window.setBounds (0, 0, 300, 200);
        first.setBounds (10, 10, 120, 24);
        second.setBounds (10, 40, 120, 24);
        button.setBounds (150, 100, 100, 40);
        button.setTooltip ("Tip");
        for (auto* c : std::initializer_list<juce::Component*>{&first, &second, &button})
            window.addAndMakeVisible (c);
        window.addToDesktop (0);
        window.setVisible (true);
        first.setText ("one");
        second.setText ("two");
    }

    void moveTo (juce::Point<float> p)
    {
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {},
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
};

// Text fields listen to the mouse globally; the desktop does not poll the pointer for them, and
// the caret of a field without the focus stops blinking.
TEST_F (IdleWakesTest, NoPointerPollForTextFieldsAndNoBlinkingCaretWithoutTheFocus)
{
    EXPECT_FALSE (runs (timerOf (juce::Desktop::getInstance())));
    moveTo ({20.0f, 20.0f});
    EXPECT_FALSE (runs (timerOf (juce::Desktop::getInstance())));

    auto* caret = findCaret (first);
    ASSERT_NE (caret, nullptr);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return !runs (timerOf (*caret)); }, 2000)) << "an unfocused caret blinks";
}

// The tooltip window polls only after a mouse event in the window it watches: a tip still shows
// after the pointer rests, the polling then stops with the tip up, and the next move away hides it.
TEST_F (IdleWakesTest, TheTooltipWindowPollsOnlyAfterMouseEventsAndStillShowsAndHidesTips)
{
    ControlTooltipWindow tips (nullptr);
    window.addChildComponent (tips); // as in the editor, where tips show inside the window
    tips.watch (window);
    EXPECT_FALSE (tips.isPolling());
    EXPECT_FALSE (runs (timerOf (juce::Desktop::getInstance())));

    moveTo ({200.0f, 120.0f});
    EXPECT_TRUE (tips.isPolling());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return tips.isVisible(); })) << "no tip over the button";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return !tips.isPolling(); })) << "the polling never stopped";
    EXPECT_TRUE (tips.isVisible());

    moveTo ({20.0f, 150.0f});
    EXPECT_TRUE (tips.isPolling());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return !tips.isVisible(); }));
}
} // namespace
} // namespace vantorel
