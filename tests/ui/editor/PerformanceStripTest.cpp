/*
 * Exercises the performance strip: two wheels, a keyboard and eight macro knobs. Fixture tests,
 * apart from one that paints a keyboard on its own, open the editor, look controls up by id, hand
 * them made-up mouse events and read back values, the MIDI of the processor's next block or pixels
 * of a snapshot. Wheel returns are stepped by hand, while audition notes need the message loop to
 * run. The last two tests do without the fixture: one compares the background picture decode with
 * a direct one, the other destroys a wheel while its menu window is open.
 */
#include "tests/ui/editor/EditorTestSupport.h"
#include "tests/ui/toolkit/ControlTestSupport.h"
#include "tests/ui/toolkit/ToolkitTestSupport.h"
#include "VirtualDisplay.h"
#include "state/FactoryResources.h"
#include "ui/editor/PerformanceKeyboard.h"
#include "ui/editor/PerformanceWheel.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantorel::test
{
namespace
{
using R = juce::Rectangle<int>;

struct PerformanceStrip : EditorFixture
{
    // The id must name a wheel, because the cast result is dereferenced at once; callers open the
    // editor first.
    PerformanceWheel& wheel (const char* id) { return *dynamic_cast<PerformanceWheel*> (region (id)); }

    std::vector<juce::MidiMessage> nextBlock() { return midiOfNextBlock (*processor); }

    // Leaves the button down, so a test can read the held value or drag on; callers that want the
    // release send mouseUp themselves. The x of 9 is the middle of the 18 pixel wheel.
    static void drag (PerformanceWheel& w, float fromY, float toY,
                      juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        const juce::Point<float> down (9.0f, fromY);
        w.mouseDown (mouseAt (w, down.toInt(), mods));
        w.mouseDrag (dragAt (w, down, { 9.0f, toY }, mods));
    }
};

TEST_F (PerformanceStrip, WheelsKeysAndMacrosStandWhereTheStripPutsThem)
{
    open();
    EXPECT_EQ (region ("pitchWheel")->getBounds(), R (6, 680, 18, 48));
    EXPECT_EQ (region ("modWheel")->getBounds(), R (36, 680, 18, 48));

    auto& keys = *dynamic_cast<PerformanceKeyboard*> (region ("keyboard"));
    EXPECT_EQ (keys.getBounds(), R (66, 680, 374, 52));
    EXPECT_EQ (keys.getRangeStart(), 48);
    // Notes 48 to 84 are three octaves plus the top C, so 3 * 7 + 1 = 22 white keys, and 22 * 17 =
    // 374 pixels fill the component exactly.
    EXPECT_EQ (keys.getRangeEnd(), 84);
    EXPECT_EQ (keys.getLowestVisibleKey(), 48);
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), 17.0f);
    EXPECT_FLOAT_EQ (keys.getTotalKeyboardWidth(), 374.0f);
    EXPECT_EQ (keys.getOctaveForMiddleC(), 4);
    EXPECT_FALSE (keys.getWantsKeyboardFocus());
    keys.setLowestVisibleKey (60);
    EXPECT_EQ (keys.getLowestVisibleKey(), 48) << "every key is visible, so it cannot scroll";

    // The spacing is not even: knobs are 56 wide and touch, except for a 2 pixel gap after the
    // second (620 + 56 = 676, next at 678). A computed pitch would miss this.
    const int macroX[] = { 564, 620, 678, 734, 790, 846, 902, 958 };
    for (int i = 0; i < 8; ++i)
    {
        const auto number = juce::String (i + 1);
        auto* knob = dynamic_cast<ParameterControl*> (region (("macroKnob" + number).toRawUTF8()));
        ASSERT_NE (knob, nullptr) << i;
        EXPECT_EQ (knob->getBounds(), R (macroX[i], 674, 56, 64));
        ASSERT_NE (knob->parameter, nullptr);
        EXPECT_EQ (knob->parameter->getParameterID(), "macro" + number);
        EXPECT_EQ (knob->captionIndent, 17);
        EXPECT_TRUE (styleFlag (*knob, styleKeys::lowerPanel));
        EXPECT_EQ (knob->getCaptionLabel().getJustificationType(),
                   juce::Justification (juce::Justification::centredRight));
        EXPECT_EQ (knob->getValueLabel().getBorderSize(), juce::BorderSize<int> (1, 0, 1, 1));
        auto* handle = region (("macroHandle" + number).toRawUTF8());
        ASSERT_NE (handle, nullptr);
        EXPECT_EQ (handle->getBounds(), R (macroX[i] + 4, 678, 16, 12));
        // A higher child index lies in front. The handle sits inside the knob's bounds, so behind
        // the knob it would be covered and miss the mouse.
        EXPECT_GT (canvas().getIndexOfChildComponent (handle), canvas().getIndexOfChildComponent (knob));
    }

    // Every overlay covers the strip.
    const int lastStripChild = canvas().getIndexOfChildComponent (region ("macroHandle8"));
    // The eighth handle stands for the top of the strip; an overlay added before it would have
    // strip controls showing through.
    for (const char* overlay : { "assignmentPanel", "patchBrowser", "subFlyOut", "stepperBubble", "selectionPanel" })
    {
        ASSERT_NE (region (overlay), nullptr) << overlay;
        EXPECT_GT (canvas().getIndexOfChildComponent (region (overlay)), lastStripChild) << overlay;
    }
}

// The keys paint through a cached image; presses and a new theme must still show.
TEST_F (PerformanceStrip, TheCachedKeysShowPressesAndThemes)
{
    auto& e = open();
    auto& keys = *dynamic_cast<PerformanceKeyboard*> (region ("keyboard"));
    ASSERT_NE (keys.getCachedComponentImage(), nullptr);
    const auto keyPixel = [&] (int y) { return snapshotOf (e).getPixelAt (66 + 8, 680 + y); }; // first white key
    const auto idle = keyPixel (46);

    // The note lasts far longer than the 300 ms the loop runs, so the key is certainly still down
    // when its pixel is read.
    e.auditionNote (48, 60000);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_FALSE (coloursNear (keyPixel (46), idle, 10)) << "the accent glow of a pressed key";
    e.releaseComputerKeys();
    // Note 50 is the neighbouring white key, outside the sampled column, so its own press cannot
    // disturb the pixel of key 48.
    e.auditionNote (50, 1); // ends the first audition at once
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (coloursNear (keyPixel (46), idle, 1));

    // A theme change reaches the cached picture.
    const auto top = keyPixel (20);
    const auto key = palette.whiteKey;
    palette.whiteKey = juce::Colours::red;
    // Changing the palette directly tells the cache nothing, so it is emptied by hand here. The
    // red pixel then proves that the cache holds the changed colour.
    keys.getCachedComponentImage()->invalidateAll();
    EXPECT_TRUE (coloursNear (keyPixel (20), juce::Colours::red, 40));
    palette.whiteKey = key;
    // Nothing is invalidated by hand this time: the cache still holds red keys, and only a redraw
    // caused by setTheme can bring the earlier colour back.
    e.setTheme ("dark");
    EXPECT_TRUE (coloursNear (keyPixel (20), top, 1)) << "redrawn after the theme change";
}

TEST_F (PerformanceStrip, ThePitchWheelClampsSpringsBackAndBends)
{
    open();
    auto& w = wheel ("pitchWheel");
    processor->prepareToPlay (48000.0, 256);
    // This block is thrown away, so that messages left from opening and preparing are not taken
    // for those of the drag.
    nextBlock();

    drag (w, 24.0f, -100.0f); // far above: clamped
    EXPECT_EQ (w.getValue(), 1.0f);
    auto messages = nextBlock();
    ASSERT_FALSE (messages.empty());
    EXPECT_TRUE (messages.back().isPitchWheel());
    EXPECT_EQ (messages.back().getPitchWheelValue(), 16383);

    // The drag goes on from the same press point, so travel is measured from y 24 and not from the
    // last position: 0.5 + (24 - 200) / 48 is far below zero and clamps to 0.
    w.mouseDrag (dragAt (w, { 9.0f, 24.0f }, { 9.0f, 200.0f }));
    EXPECT_EQ (w.getValue(), 0.0f);
    EXPECT_EQ (nextBlock().back().getPitchWheelValue(), 0);

    w.mouseUp (mouseAt (w, { 9, 200 }, {}));
    ASSERT_TRUE (w.isReturning());
    // The steps are called directly, so the count does not depend on timing. The limit of 100
    // turns a return that never ends into a failed count instead of a hang.
    int ticks = 0;
    while (w.isReturning() && ticks < 100)
    {
        w.stepReturn();
        ++ticks;
    }
    EXPECT_EQ (ticks, 20) << "about a third of a second at 16 ms";
    // The comparison is exact on purpose: a return that only shrinks the distance would stop just
    // short of the centre, so the last step has to land on it.
    EXPECT_EQ (w.getValue(), 0.5f);
    EXPECT_EQ (nextBlock().back().getPitchWheelValue(), 8192);

    // A right press on the pitch wheel drags like a left one.
    drag (w, 24.0f, 12.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    // The 48 pixel height spans the whole range, so 12 pixels up from the centre give 0.5 + 12 /
    // 48 = 0.75.
    EXPECT_FLOAT_EQ (w.getValue(), 0.75f);
}

TEST_F (PerformanceStrip, TheModWheelHoldsItsValueAndReturnsOnADoubleClick)
{
    open();
    auto& w = wheel ("modWheel");
    processor->prepareToPlay (48000.0, 256);
    nextBlock();

    drag (w, 40.0f, 16.0f);
    w.mouseUp (mouseAt (w, { 9, 16 }, {}));
    EXPECT_FLOAT_EQ (w.getValue(), 0.5f);
    EXPECT_FALSE (w.isReturning());
    const auto messages = nextBlock();
    ASSERT_FALSE (messages.empty());
    EXPECT_TRUE (messages.back().isControllerOfType (1));
    // Half of 127 is 63.5, which is sent rounded up as 64.
    EXPECT_EQ (messages.back().getControllerValue(), 64);

    w.mouseDoubleClick (mouseAt (w, { 9, 16 }));
    ASSERT_TRUE (w.isReturning());
    // Each step keeps 0.7 of the remaining distance: 0.5 becomes 0.35, then 0.245, until the wheel
    // rests at exactly 0.
    w.stepReturn();
    EXPECT_FLOAT_EQ (w.getValue(), 0.35f);
    w.stepReturn();
    EXPECT_FLOAT_EQ (w.getValue(), 0.245f);
    while (w.isReturning())
        w.stepReturn();
    EXPECT_EQ (w.getValue(), 0.0f);
}

TEST_F (PerformanceStrip, TheRestPositionIsStoredInTheSoundAndMarkedAtBothEdges)
{
    open();
    auto& w = wheel ("modWheel");
    auto* rest = processor->getParameterState().getParameter ("modwheel-rest");
    if (rest == nullptr)
        GTEST_SKIP() << "no stored rest position in this catalogue";
    ASSERT_EQ (w.getRestParameter(), rest);
    EXPECT_EQ (wheel ("pitchWheel").getRestParameter(), nullptr);

    // Gives false both for a disabled item and for an id the menu lacks. The menu is built afresh
    // on each call, so it reflects the rest value of that moment.
    const auto itemEnabled = [&] (int id)
    {
        const auto menu = w.buildRestMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    };
    // Zero means that no rest is stored, so item 1, which stores the current value, is enabled and
    // item 2, which clears it, is not.
    rest->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (itemEnabled (1));
    EXPECT_FALSE (itemEnabled (2)) << "nothing to clear";

    const auto edgePixel = [&]
    {
        const auto image = snapshotOf (w);
        const float h = 46.0f;
        // Works out the row of the mark for a rest of 0.7. With h = 46, sin (0.42) * 46 * 0.43 is
        // about 8.07, so floor (24 - 8.07 - 1) + 1 gives row 15. Columns 1 and 16 lie one pixel
        // inside the edges.
        const int y = (int) std::floor ((h / 2.0f + 1.0f) - std::sin ((0.7f - 0.5f) * 2.1f) * h * 0.43f - 1.0f) + 1;
        return std::make_pair (image.getPixelAt (1, y), image.getPixelAt (16, y));
    };

    w.setValue (0.7f);
    // The recorder has to exist before the menu result is handled, or it would miss the gesture
    // around the change.
    HostRecorder host (*processor);
    w.handleRestMenuResult (1);
    EXPECT_NEAR (rest->getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (host.hadGestureOn (*rest));
    EXPECT_TRUE (itemEnabled (2));
    auto [left, right] = edgePixel();
    EXPECT_TRUE (coloursNear (left, palette.accent, 2));
    EXPECT_TRUE (coloursNear (right, palette.accent, 2));

    w.handleRestMenuResult (0); // dismissed
    EXPECT_NEAR (rest->getValue(), 0.7f, 1e-6f);
    w.handleRestMenuResult (2);
    EXPECT_EQ (rest->getValue(), 0.0f);
    std::tie (left, right) = edgePixel();
    EXPECT_FALSE (coloursNear (left, palette.accent, 40));
}

TEST_F (PerformanceStrip, KeysShowHoverAndPressInTheirOwnLook)
{
    // No editor is needed: the draw methods are called directly with the pressed and hover states
    // as arguments, so no mouse or MIDI input is involved.
    juce::MidiKeyboardState state;
    PerformanceKeyboard keys (state);
    const juce::Rectangle<float> area (0.0f, 0.0f, 17.0f, 52.0f);
    const auto paintWhite = [&] (bool down, bool over)
    {
        juce::Image image (juce::Image::ARGB, 17, 52, true);
        juce::Graphics g (image);
        keys.drawWhiteNote (60, g, area, down, over, {}, {});
        return image.getPixelAt (8, 30);
    };
    const auto paintBlack = [&] (bool down, bool over)
    {
        juce::Image image (juce::Image::ARGB, 17, 52, true);
        juce::Graphics g (image);
        keys.drawBlackNote (61, g, area, down, over, {});
        return image.getPixelAt (8, 30);
    };

    const auto white = paintWhite (false, false);
    EXPECT_TRUE (coloursNear (white, palette.whiteKey, 1));
    EXPECT_LT (paintWhite (false, true).getBrightness(), white.getBrightness());
    const auto black = paintBlack (false, false);
    EXPECT_GT (paintBlack (false, true).getBrightness(), black.getBrightness());

    // A pressed key glows with the accent from its bottom edge: stronger low than high.
    juce::Image pressed (juce::Image::ARGB, 17, 52, true);
    {
        juce::Graphics g (pressed);
        keys.drawBlackNote (61, g, area, true, true, {});
    }
    const auto low = pressed.getPixelAt (8, 44), high = pressed.getPixelAt (8, 5);
    EXPECT_GT (low.getRed(), high.getRed());
    // The glow is judged by the red channel alone, so this margin of 100 relies on an accent
    // colour with plenty of red.
    EXPECT_GT (low.getRed(), black.getRed() + 100);

    // The wheels' texture: the strip of the embedded picture, decoded once.
    const auto picture = wheelPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getBounds(), R (0, 0, 376, 1225));
    EXPECT_EQ (picture.getPixelAt (188, 612).getAlpha(), 255);

    // Square top corners, rounded bottom ones.
    const auto path = PerformanceKeyboard::keyPath (area);
    // The two points mirror each other, 0.1 from the top and from the bottom edge, so only the
    // shape of the corners can tell them apart.
    EXPECT_TRUE (path.contains (0.6f, 0.1f));
    EXPECT_FALSE (path.contains (0.6f, 51.9f));
}
// A start decodes the wheels' picture on a thread of its own; what the first paint takes is the
// strip of the embedded picture, as a decode at first use makes it. Run alone by CTest, so the
// picture is not yet made when the decode starts.
TEST (PerformanceWheelPicture, TheBackgroundDecodeHandsOverTheWholeStrip)
{
    prepareWheelPictureInBackground();
    prepareWheelPictureInBackground(); // a second start of the decode is harmless

    int size = 0;
    const auto* data = builtInFactoryResources().getNamedResource ("PerformanceWheel_png", size);
    ASSERT_NE (data, nullptr);
    const auto direct = juce::ImageFileFormat::loadFrom (data, (size_t) size).getClippedImage ({ 440, 15, 376, 1225 });

    const auto picture = wheelPicture();
    ASSERT_TRUE (picture.isValid());
    ASSERT_EQ (picture.getBounds(), direct.getBounds());
    const juce::Image::BitmapData a (picture, juce::Image::BitmapData::readOnly), b (direct, juce::Image::BitmapData::readOnly);
    // Rows are compared one by one because a line may be padded beyond its visible pixels, and
    // padding bytes need not match.
    for (int y = 0; y < picture.getHeight(); ++y)
        ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (picture.getWidth() * a.pixelStride)), 0) << "row " << y;
    // The same pixel data object means that both calls share one image; a second decode would give
    // equal pixels in another object.
    EXPECT_EQ (wheelPicture().getPixelData(), picture.getPixelData()); // decoded once
}

// The rest menu is a real pop-up: it needs a window peer.
TEST (PerformanceWheelMenu, ARightPressOpensTheRestMenuAndAWheelGoneIgnoresItsResult)
{
    // The display has to be there before JUCE starts its GUI on the next line.
    if (!ensureVirtualDisplay())
        GTEST_SKIP() << "no X display and no Xvfb";
    juce::ScopedJuceInitialiser_GUI juceInit;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "the framework opened no display in this process";

    // Declared before the wheel, so the parameter the wheel points to outlives it.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* rest = static_cast<VantorelProcessor&> (*processor).getParameterState().getParameter ("modwheel-rest");
    ASSERT_NE (rest, nullptr);
    // Chosen to show a stray menu result: storing the wheel's value of 0 or clearing the rest
    // would both turn 0.25 into 0.
    rest->setValueNotifyingHost (0.25f);

    auto wheel = std::make_unique<PerformanceWheel> (PerformanceWheel::modulation);
    wheel->setStoredRest (rest);
    wheel->setBounds (100, 100, 18, 48);
    wheel->addToDesktop (0);
    wheel->setVisible (true);
    // Counted once the wheel is on the desktop, so the one extra window after the press is the
    // menu's.
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();

    wheel->mouseDown (mouseAt (*wheel, { 9, 10 }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1) << "the menu's window";
    EXPECT_EQ (wheel->getValue(), 0.0f) << "no drag began";

    wheel.reset(); // gone while its menu is open
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu hands over its result through the message loop, so without this run the callback
    // would not be tried against the deleted wheel.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (rest->getValue(), 0.25f);
}
} // namespace
} // namespace vantorel::test
