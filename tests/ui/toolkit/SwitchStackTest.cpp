/*
 * Tests a column of two-state switches bound to parameters of a real processor: where the rows
 * lie, how clicks reach the parameter and the host, and what a row with an unknown parameter ID
 * does. Clicks are given in the stack's own coordinates, so the expected results follow from the
 * row bounds checked in the first test.
 */
#include "ui/toolkit/SwitchStack.h"

#include "ControlTestSupport.h"
#include "ToolkitTestSupport.h"
#include "processor/VantorelProcessor.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ThemeColours.h"

#include <memory>

namespace vantorel
{
namespace
{
class SwitchStackTest : public test::ToolkitTest
{
protected:
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };
    // Bound to the processor's own state, so processor must stay declared first and live as long
    // as this reference is used.
    juce::AudioProcessorValueTreeState& state = static_cast<VantorelProcessor&> (*processor).getParameterState();
};

TEST_F (SwitchStackTest, RowsAreCentredAndAtMost22PixelsHigh)
{
    SwitchStack one (state, { { "voice-mono", "Poly", "Mono" } });
    one.setSize (72, 24);
    // A margin of 4 on each side leaves 24 - 8 = 16 pixels, below the limit of 22.
    EXPECT_EQ (one.rowBounds (0), juce::Rectangle<int> (4, 4, 64, 16));

    SwitchStack three (state, { { "voice-mono", "Poly", "Mono" }, { "voice-legato", "Off", "On" }, { "sub-on", "Off", "On" } });
    three.setSize (80, 100);
    // Three rows of 22 with gaps of 3 take 72 pixels, and centring them in 100 gives a top of 14;
    // the next rows follow 25 pixels apart.
    EXPECT_EQ (three.rowBounds (0), juce::Rectangle<int> (4, 14, 72, 22));
    EXPECT_EQ (three.rowBounds (1).getY(), 39);
    EXPECT_EQ (three.rowBounds (2).getY(), 64);
}

TEST_F (SwitchStackTest, AClickAnywhereOnARowFlipsItsParameterAsOneGesture)
{
    auto* mono = state.getParameter ("voice-mono");
    ASSERT_NE (mono, nullptr);
    // Fixes the starting value before the recorder is attached, so that what it records comes from
    // the clicks.
    mono->setValueNotifyingHost (0.0f);
    test::HostRecorder host (*processor);

    SwitchStack stack (state, { { "voice-mono", "Poly", "Mono" } });
    stack.setSize (72, 24);
    test::click (stack, { 10, 12 }); // the left half of a row that is off
    EXPECT_EQ (mono->getValue(), 1.0f);
    EXPECT_EQ (host.lastValueOf (*mono), 1.0f);
    EXPECT_TRUE (host.hadGestureOn (*mono));

    test::click (stack, { 60, 12 });
    EXPECT_EQ (mono->getValue(), 0.0f);

    // The row spans x 4 to 68 and y 4 to 20. If both clicks counted, the value would be back at 0,
    // so the final 1 proves that exactly one did.
    test::click (stack, { 2, 12 }); // outside the row's sides
    test::click (stack, { 30, 21 }); // 2 px margin below the row still counts
    EXPECT_EQ (mono->getValue(), 1.0f);
}

TEST_F (SwitchStackTest, ARowWithoutItsParameterIgnoresClicksAndPaintsOff)
{
    SwitchStack stack (state, { { "no-such-switch", "Off", "On" } });
    stack.setSize (72, 24);
    test::click (stack, { 30, 12 });

    test::Backdrop page (palette.panel, 72, 24);
    page.addAndMakeVisible (stack);
    const auto image = test::snapshotOf (page);
    // The thumb (accent at alpha 61 over the field) sits on the left half.
    const auto field = palette.entryFill;
    // The row's halves meet at x 36: x 9 falls on the thumb, x 62 on the bare field, which is how
    // a switched-off row looks.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (9, 10), field.overlaidWith (withAlpha255 (accentFor (&stack), 61)), 2));
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (62, 10), field, 2));
}
} // namespace
} // namespace vantorel
