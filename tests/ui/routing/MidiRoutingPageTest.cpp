/*
 * Drives the MIDI routing page the way a user and a host would: mouse events go to the page,
 * controller messages go through the processor's audio callback, and the results are read back
 * from parameters and from the page's items. The fixture sizes the page first, since clicks are
 * aimed at item bounds. The meters move only when a test calls the page's timer callback by hand.
 * The last test leaves the fixture's page alone and looks at the bridge that holds a page of the
 * same type.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/MidiRoutingPage.h"
#include "ui/routing/RoutingBridge.h"
#include "ui/toolkit/ParameterControl.h"

namespace vantorel
{
namespace
{
struct MidiPage : test::RoutingTest
{
    void SetUp() override
    {
        RoutingTest::SetUp();
        page = std::make_unique<MidiRoutingPage> (*processor);
        page->setSize (1000, 300);
        // The block size matches the 256-sample buffer that sendController passes to the
        // processor.
        processor->prepareToPlay (48000.0, 256);
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->getParameterState().getParameter (id);
    }

    void sendController (int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
        processor->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30); // the learn completes asynchronously
    }

    int learnedNumber (int slot)
    {
        // The normalised value covers 129 choices, "Off" and then controllers 0 to 127. A value of
        // 1.0 would give 129, so the cap holds it at 128, which is controller 127.
        const int step = juce::jmin (128, (int) (parameter ("cc" + juce::String (slot) + "-number").getValue() * 129.0f));
        return step - 1; // -1 is "Off"
    }

    void clickToggle (const juce::String& learnId)
    {
        // The toggle is found by the address of its bound parameter, so the test does not depend
        // on item ids. Items may have no binding, hence the null check before the comparison.
        for (const auto& item : page->getItems())
            if (item.kind == RoutingPage::toggleItem && item.binding != nullptr
                && item.binding->parameter == &parameter (learnId))
            {
                const auto at = item.bounds.getCentre();
                page->mouseDown (test::mouseEventAt (*page, at));
                page->mouseUp (test::mouseEventAt (*page, at, {}, at));
                return;
            }
        ADD_FAILURE() << "no toggle for " << learnId;
    }

    std::unique_ptr<MidiRoutingPage> page;
};

TEST_F (MidiPage, LaysOutFourColumnsKnobsAndTheVelocityCurve)
{
    // The four widths add up to 997; the three one-pixel gaps between them make the 1000 of the
    // page, and the first gap puts the second column at 241.
    EXPECT_EQ (page->getMacrosArea().getWidth(), 240.0f);
    EXPECT_EQ (page->getControllersArea().getWidth(), 258.0f);
    EXPECT_EQ (page->getNoteArea().getWidth(), 260.0f);
    EXPECT_EQ (page->getVelocityArea().getWidth(), 239.0f);
    EXPECT_EQ (page->getControllersArea().getX(), 241.0f);
    ASSERT_NE (page->macroControl (0), nullptr);
    EXPECT_EQ (page->macroControl (0)->getBounds(), juce::Rectangle<int> (8, 20, 56, 48));
    // Macros fill rows of four: index 7 is column 3 of the second row, so x is 8 + 168 = 176 and y
    // is 20 + 48 = 68.
    EXPECT_EQ (page->macroControl (7)->getBounds(), juce::Rectangle<int> (8 + 3 * 56, 68, 56, 48));
    const auto box = page->velocityCurveBox();
    EXPECT_EQ (box.getWidth(), 219.0f);
    EXPECT_EQ (box.getHeight(), 226.0f);
    EXPECT_EQ (box.getY(), 22.0f);
    EXPECT_EQ (page->getFloorLabelArea().getY(), 263.5f);
    EXPECT_NE (page->itemWithId (610), nullptr);
    EXPECT_NE (page->itemWithId (660), nullptr);

    page->setSize (120, 40); // too small: no curve, no negative cells
    EXPECT_TRUE (page->velocityCurveBox().isEmpty());
    for (const auto& item : page->getItems())
        EXPECT_GE (item.bounds.getWidth(), 0.0f);
}

TEST_F (MidiPage, VelocityResponseFollowsCurveFloorAndFixed)
{
    // Curve 0.5 is linear, 1 cubes the velocity (0.5 gives 0.125) and 0 takes its cube root (0.125
    // gives 0.5). The floor lifts a velocity of 0 to 0.25, and the fixed flag gives 1 whatever the
    // other arguments are.
    EXPECT_FLOAT_EQ (MidiRoutingPage::velocityResponse (0.5f, 0.5f, 0.0f, false), 0.5f);
    EXPECT_FLOAT_EQ (MidiRoutingPage::velocityResponse (0.0f, 0.5f, 0.25f, false), 0.25f);
    EXPECT_FLOAT_EQ (MidiRoutingPage::velocityResponse (0.1f, 0.0f, 0.6f, true), 1.0f);
    EXPECT_NEAR (MidiRoutingPage::velocityResponse (0.5f, 1.0f, 0.0f, false), 0.125f, 1e-5f);
    EXPECT_NEAR (MidiRoutingPage::velocityResponse (0.125f, 0.0f, 0.0f, false), 0.5f, 1e-5f);

    parameter ("velocity-curve").setValueNotifyingHost (1.0f);
    EXPECT_EQ (page->itemValueText (*page->itemWithId (603)), "+100.00");
}

TEST_F (MidiPage, LearnStoresTheControllerInSlotOrderAndTheMeterFollows)
{
    // Both slots wait at once, so the first message must go to slot 1 alone and leave slot 3
    // waiting for the next one.
    clickToggle ("cc1-learn");
    clickToggle ("cc3-learn");
    EXPECT_GT (parameter ("cc1-learn").getValue(), 0.5f);

    sendController (74, 64);
    EXPECT_EQ (learnedNumber (1), 74);
    EXPECT_LT (parameter ("cc1-learn").getValue(), 0.5f);
    EXPECT_GT (parameter ("cc3-learn").getValue(), 0.5f) << "one slot per message";

    sendController (1, 10);
    EXPECT_EQ (learnedNumber (3), 1);
    EXPECT_LT (parameter ("cc3-learn").getValue(), 0.5f);

    // Slot 1 now listens to 74: its meter follows the data byte.
    sendController (74, 127);
    page->timerCallback();
    // The meter index counts from 0, so 0 is slot 1. Data byte 127 reads as 1, while slot 2, which
    // has learned nothing, stays at 0.
    EXPECT_NEAR (page->shownCcValue (0), 1.0f, 1e-4f);
    EXPECT_EQ (page->shownCcValue (1), 0.0f);

    // The number item shows the learned controller.
    EXPECT_EQ (page->itemValueText (*page->itemWithId (610)), parameter ("cc1-number").getCurrentValueAsText());
}

TEST_F (MidiPage, TheRoutingBridgeHoldsPatchThenMidi)
{
    RoutingBridge bridge (*processor);
    bridge.setSize (1012, 228);
    ASSERT_EQ (bridge.getNumPages(), 2);
    EXPECT_EQ (bridge.railWidth(), 56);
    EXPECT_TRUE (bridge.getPage (0)->isVisible());
    EXPECT_FALSE (bridge.getPage (1)->isVisible());
    EXPECT_NE (dynamic_cast<MidiRoutingPage*> (bridge.getPage (1)), nullptr);
    // The rail takes 56 px on the left, which leaves 1012 - 56 = 956 for the page.
    EXPECT_EQ (bridge.getPage (1)->getBounds(), juce::Rectangle<int> (56, 0, 956, 228));
    bridge.selectPage (1);
    EXPECT_TRUE (bridge.getPage (1)->isVisible());
    EXPECT_FALSE (bridge.getPage (0)->isVisible());
}
} // namespace
} // namespace vantorel
