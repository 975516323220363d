/*
 * Tests a stack of narrow send faders through layout, mouse gestures, source drops and painting.
 * The fixture stops the stack's timer and makes it count as showing, so a frame happens only where
 * a test calls onFrame. The global route menu hook is replaced by one that records ids, which lets
 * a right click be checked without a menu. Values are read from the send parameters and route
 * depths from the processor, while the fader list picks up changed routes at the next frame.
 */
#include "ui/panel/FaderStack.h"

#include "PanelTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/RouteMenuHooks.h"

namespace vantorel
{
namespace
{
class FaderStackTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        applyMouseMode (1);
        // The hook is global and its replacement captures this fixture, so the old one is kept
        // here and put back in TearDown, before the fixture is destroyed.
        savedHook = parameterRouteMenuHook;
        parameterRouteMenuHook = [this] (juce::Component&, VantorelProcessor*, const juce::String& id) { menus.add (id); };
        stack = std::make_unique<FaderStack> (state(), buildOscillatorSpec (1).sends);
        stack->stopTimer();
        stack->showingTest = [] { return true; };
        // Three columns of 12 pixels, which onFader relies on.
        stack->setSize (36, 54);
    }

    void TearDown() override
    {
        // The stack works on the processor's state, so it goes before the base class tears down.
        stack.reset();
        parameterRouteMenuHook = savedHook;
        PanelTest::TearDown();
    }

    // Sends count from 1 and faders from 0: send (2) belongs to onFader (1).
    juce::RangedAudioParameter& send (int k) { return param (("route-osc1-f" + juce::String (k)).toRawUTF8()); }
    juce::Point<float> onFader (int i) const { return { 12.0f * (float) i + 6.0f, 20.0f }; }

    decltype (parameterRouteMenuHook) savedHook;
    juce::StringArray menus;
    std::unique_ptr<FaderStack> stack;
};

TEST_F (FaderStackTest, ColumnsTracksAndHitTesting)
{
    ASSERT_EQ (stack->getFaders().size(), 3u);
    EXPECT_EQ (stack->getFaders()[2].name, "Send to Filter 3");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (stack->trackBounds (i), juce::Rectangle<float> (2.5f + 12.0f * (float) i, 4.0f, 7.0f, 34.0f));
    EXPECT_EQ (stack->labelBounds (1), juce::Rectangle<float> (12, 42, 12, 12));
    // Points beyond either side go to the nearest fader. A column takes its left edge but not its
    // right one, so 11.9 is still fader 0 and 12 is fader 1.
    EXPECT_EQ (stack->faderAt ({ -20, 0 }), 0);
    EXPECT_EQ (stack->faderAt ({ 11.9f, 53 }), 0);
    EXPECT_EQ (stack->faderAt ({ 12, 53 }), 1);
    EXPECT_EQ (stack->faderAt ({ 400, 0 }), 2);

    stack->setSize (14, 20);
    EXPECT_EQ (stack->trackBounds (0).getWidth(), 7.0f); // wider than its column
    // 20 - 20 leaves nothing for the track, and the height stops at zero.
    EXPECT_EQ (stack->trackBounds (0).getHeight(), 0.0f);
    stack->setSize (0, 20);
    // Without any width there is no column to choose, hence -1 and not the nearest fader.
    EXPECT_EQ (stack->faderAt ({ 0, 0 }), -1);

    // A send whose parameter does not exist is left out of the list, so it gets no fader.
    std::vector<SectionSend> missing { { "no-such-send", "X", "X", false } };
    FaderStack none (state(), missing);
    EXPECT_TRUE (none.getFaders().empty());
    EXPECT_EQ (none.faderAt ({ 0, 0 }), -1);
}

TEST_F (FaderStackTest, ValueDragIsOneGestureAndCtrlResets)
{
    send (2).setValueNotifyingHost (0.25f);
    test::HostRecorder host (*processor);
    auto started = 0;
    stack->onValueDragStart = [&started] { ++started; };
    const auto at = onFader (1);
    stack->mouseDown (test::mouseAt (*stack, at.toInt()));
    EXPECT_EQ (started, 1);
    EXPECT_NE (stack->getValueBubble(), nullptr);
    // A full range takes 120 pixels: 60 pixels up add 0.5 to the 0.25 at the press. The 200 pixels
    // further down would pass the top and stop at 1.
    stack->mouseDrag (test::dragAt (*stack, at, at - juce::Point<float> (0, 60)));
    EXPECT_NEAR (send (2).getValue(), 0.75f, 1e-4f);
    EXPECT_TRUE (stack->getValueBubble()->shownText().startsWith ("Send to Filter 2: "));
    stack->mouseDrag (test::dragAt (*stack, at, at - juce::Point<float> (0, 200)));
    EXPECT_NEAR (send (2).getValue(), 1.0f, 1e-4f);
    stack->mouseUp (test::dragAt (*stack, at, at - juce::Point<float> (0, 200), juce::ModifierKeys()));
    EXPECT_EQ (stack->getValueBubble(), nullptr);
    // Comparing whole lists shows that the press, both drags and the release made one gesture, and
    // on no other parameter.
    EXPECT_EQ (host.begins, std::vector<int> { send (2).getParameterIndex() });
    EXPECT_EQ (host.ends, std::vector<int> { send (2).getParameterIndex() });

    host.clear();
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // The reset is a complete gesture within the press. No drag starts, so the host has its begin
    // and end without a mouseUp.
    stack->mouseDown (test::mouseAt (*stack, at.toInt(), ctrl));
    EXPECT_FLOAT_EQ (send (2).getValue(), send (2).getDefaultValue());
    EXPECT_EQ (host.begins.size(), 1u);
    EXPECT_EQ (host.ends.size(), 1u);
    EXPECT_EQ (stack->getDragIndex(), -1);
}

TEST_F (FaderStackTest, AltClickTypesIntoTheFaderUnderThePointer)
{
    // Hover and bubble are on fader 0 while the click lands on fader 2, which shows that the entry
    // follows the click and that the old bubble is closed.
    stack->mouseMove (test::mouseAt (*stack, onFader (0).toInt()));
    EXPECT_EQ (stack->getHoverIndex(), 0);
    stack->showValueBubble (0, { 100, 100 });
    const juce::ModifierKeys alt (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    stack->mouseDown (test::mouseAt (*stack, onFader (2).toInt(), alt));
    EXPECT_EQ (stack->getValueBubble(), nullptr);
    auto* entry = stack->getValueEntry();
    ASSERT_NE (entry, nullptr);
    // The entry spans all columns and is centred in the height: (54 - 18) / 2 = 18.
    EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 18, 36, 18));
    EXPECT_EQ (entry->getText(), send (3).getCurrentValueAsText());
    // The text comes from the parameter itself, so it is one the parameter can read back. Display
    // rounding is the reason for the wider tolerance below.
    entry->setText (send (3).getText (0.4f, 64), false);
    entry->onReturnKey();
    EXPECT_NEAR (send (3).getValue(), 0.4f, 1e-3f);
}

TEST_F (FaderStackTest, RightButtonDepthAndRouteMenu)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const auto at = onFader (0);
    const auto destination = stack->getFaders()[0].destinationId;
    ASSERT_TRUE (destination.isNotEmpty());

    // No source in play: a drag changes nothing and opens nothing.
    processor->armedModSource.store (-1);
    stack->mouseDown (test::mouseAt (*stack, at.toInt(), right));
    stack->mouseDrag (test::dragAt (*stack, at, at - juce::Point<float> (0, 20), right));
    stack->mouseUp (test::dragAt (*stack, at, at - juce::Point<float> (0, 20), right));
    EXPECT_TRUE (menus.isEmpty());

    // A release within 3 pixels opens the route menu.
    stack->mouseDown (test::mouseAt (*stack, at.toInt(), right));
    // The offset (2, 2) is about 2.8 pixels long, just inside the limit.
    stack->mouseUp (test::dragAt (*stack, at, at + juce::Point<float> (2, 2), right));
    EXPECT_EQ (menus, juce::StringArray (destination));

    // With lfo2 in play, 40 pixels up raise the depth by 0.5; 3 pixels do nothing yet.
    processor->armedModSource.store (modSourceIndex ("lfo2"));
    stack->mouseDown (test::mouseAt (*stack, at.toInt(), right));
    stack->mouseDrag (test::dragAt (*stack, at, at - juce::Point<float> (0, 3), right));
    EXPECT_EQ (processor->getRouteAmount ("lfo2", destination), 0.0f);
    stack->mouseDrag (test::dragAt (*stack, at, at - juce::Point<float> (0, 40), right));
    EXPECT_NEAR (processor->getRouteAmount ("lfo2", destination), 0.5f, 1e-5f);
    stack->mouseUp (test::dragAt (*stack, at, at - juce::Point<float> (0, 40), right));
    // Still the one menu from the click before: a release after a depth drag opens none.
    EXPECT_EQ (menus.size(), 1);
}

TEST_F (FaderStackTest, DropsRoutesAndFramesRebuildOnChange)
{
    // The first frame takes in the starting state, so the count read next can only grow through a
    // later change.
    stack->onFrame();
    const auto before = stack->getRepaintCount();
    stack->onFrame(); // nothing moved
    EXPECT_EQ (stack->getRepaintCount(), before);

    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails drop (juce::var ("lfo2"), &source, onFader (1).toInt());
    EXPECT_TRUE (stack->isInterestedInDragSource (drop));
    stack->itemDragEnter (drop);
    EXPECT_EQ (stack->getDropIndex(), 1);
    const auto destination = stack->getFaders()[1].destinationId;
    // An existing route shows that the drop replaces the depth with 0.5. Adding to it would give
    // 0.3.
    processor->setRouteAmount ("lfo2", destination, -0.2f);
    stack->itemDropped (drop);
    EXPECT_EQ (stack->getDropIndex(), -1);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo2", destination), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo2"));

    // The route is already in the processor, but the fader's own list is read only after this
    // frame has rebuilt it.
    stack->onFrame();
    EXPECT_GT (stack->getRepaintCount(), before);
    ASSERT_EQ (stack->getFaders()[1].routes.size(), 1u);
    EXPECT_EQ (stack->getFaders()[1].routes[0].source, "lfo2");
    EXPECT_EQ (stack->getFaders()[1].shownSource, "lfo2");
    EXPECT_FLOAT_EQ (stack->getFaders()[1].shownDepth, 0.5f);

    // A text that is no source id makes no route.
    stack->itemDropped ({ juce::var ("not-a-source"), &source, onFader (2).toInt() });
    EXPECT_TRUE (routesForParameter (processor.get(), stack->getFaders()[2].destinationId).empty());
}

TEST_F (FaderStackTest, PaintsValueFillsAndRouteBars)
{
    send (1).setValueNotifyingHost (0.5f);
    send (2).setValueNotifyingHost (0.0f);
    send (3).setValueNotifyingHost (1.0f);
    processor->setRouteAmount ("lfo2", stack->getFaders()[0].destinationId, 0.4f);
    processor->armedModSource.store (modSourceIndex ("lfo2"));
    stack->setSize (56, 54);
    // Needed after the route and the size have changed, so that painting finds the new route in
    // the fader's list.
    stack->onFrame();
    juce::Image image (juce::Image::ARGB, 56, 54, true);
    {
        juce::Graphics g (image);
        stack->paintEntireComponent (g, false);
    }
    // Fader 3 is full: its track is lit near the top; fader 2 is empty there.
    const auto x3 = (int) stack->trackBounds (2).getCentreX(), x2 = (int) stack->trackBounds (1).getCentreX();
    // Row 10 lies at about 0.82 of a track running from y = 38 up to y = 4, so a full fader covers
    // it and an empty one does not.
    EXPECT_GT (image.getPixelAt (x3, 10).getBrightness(), image.getPixelAt (x2, 10).getBrightness() + 0.2f);
    // The route bar beside fader 1 is drawn above its value.
    const auto bar = stack->routeBarBounds (0);
    // The value is 0.5 and the depth 0.4, so the height of 0.7 lies inside the span from 0.5 to
    // 0.9.
    EXPECT_GT (image.getPixelAt ((int) bar.getCentreX(), (int) stack->valueY (0.7f)).getAlpha(), 0);
    if (const auto* dir = std::getenv ("VANTOREL_TEST_SHOTS"))
    {
        // The painted image is transparent where the stack draws nothing, so the saved picture
        // gets the panel colour underneath.
        juce::Image big (juce::Image::ARGB, 56, 54, true);
        juce::Graphics g (big);
        g.fillAll (palette.panel);
        g.drawImageAt (image, 0, 0);
        juce::PNGImageFormat().writeImageToStream (big, *juce::File (dir).getChildFile ("fader-stack.png").createOutputStream());
    }
}
} // namespace
} // namespace vantorel
