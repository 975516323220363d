/*
 * Checks the oscillator's wave display: how it follows the wave, position, phase and morph
 * parameters, how mouse, wheel and typed numbers write the position back, and what its two views
 * paint. A test sets a parameter, runs onFrame by hand, then reads the shown values, the rows or a
 * snapshot. Input goes the other way, from an event or the entry editor to the parameter, where
 * positions land on slices. The fixture stops the timer, so rows, flash counts and cached images
 * change at known points. The functions waveShapeAt and positionSweep are checked against numbers
 * worked out by hand.
 */
#include "ui/panel/WaveformWaterfall.h"

#include "PanelTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "engine/wavetables/WavetableBank.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/panel/Section.h"
#include "ui/panel/WaveShapes.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/ToolkitTestSupport.h"

#include <cmath>

namespace vantorel
{
namespace
{
class WaveformWaterfallTest : public test::PanelTest
{
protected:
    std::unique_ptr<WaveformWaterfall> display (int width = 224, int height = 96)
    {
        auto w = std::make_unique<WaveformWaterfall> (state(), buildOscillatorSpec (1).display);
        // With the timer stopped, frames run when a test calls onFrame. The replaced showingTest
        // lets them do their work although the display is not on screen.
        w->stopTimer();
        w->showingTest = [] { return true; };
        w->setSize (width, height);
        return w;
    }

    // Aims at the middle of the choice's share of 0 to 1, so it is found whether the parameter
    // cuts the range into count parts or rounds to count - 1 steps. Choice 11 of 19 gives 0.605:
    // times 19 that is 11.5, times 18 it is 10.9, and both lead to 11.
    void setChoice (const char* id, int choice, int count) { param (id).setValueNotifyingHost ((choice + 0.5f) / count); }

    // A wave of the given frame count.
    static int waveWithFrames (int frames)
    {
        // The first match wins, and -1 means that no wave has this count, so callers check the
        // result before using it as a choice.
        for (int wave = 0; wave < 73; ++wave)
            if (WavetableBank::frameCount (wave) == frames)
                return wave;
        return -1;
    }
};

TEST_F (WaveformWaterfallTest, LayoutAtTheFrontSize)
{
    auto w = display();
    // The card is the display less 4 pixels at the sides and 2 at top and bottom. The strip takes
    // its lowest 15 pixels, and the curve is centred in the rest: (2 + 79) / 2 = 40.5.
    EXPECT_EQ (w->cardBounds(), juce::Rectangle<float> (4, 2, 216, 92));
    EXPECT_EQ (w->stripBounds(), juce::Rectangle<float> (4, 79, 216, 15));
    const auto curve = w->curveGeometry();
    EXPECT_FLOAT_EQ (curve.left, 14.0f);
    EXPECT_FLOAT_EQ (curve.left + curve.width, 210.0f);
    EXPECT_FLOAT_EQ (curve.centre, 40.5f);
    EXPECT_FLOAT_EQ (curve.amplitude, 21.2f);

    // 30 pixels high: a flat line at y 14.
    auto flat = display (224, 30);
    EXPECT_FLOAT_EQ (flat->curveGeometry().amplitude, 0.0f);
    EXPECT_FLOAT_EQ (flat->curveGeometry().centre, 14.0f);
    EXPECT_TRUE (w->ownedParameterIds().contains ("osc1-position"));
}

TEST_F (WaveformWaterfallTest, FollowsWavePositionPhaseAndMorph)
{
    auto w = display();
    for (const auto frames : { 128, 512 })
    {
        const auto wave = waveWithFrames (frames);
        ASSERT_GE (wave, 0) << frames;
        setChoice ("osc1-wave", wave, 73);
        w->onFrame();
        EXPECT_EQ (w->getShownWave(), wave);
        EXPECT_EQ (w->getSliceCount(), frames);
        EXPECT_EQ (w->getRowCount(), 64);
    }

    param ("osc1-position").setValueNotifyingHost (0.5f);
    w->onFrame();
    EXPECT_EQ (w->getHighlightRow(), 32); // round (31.5)
    EXPECT_FLOAT_EQ (w->getModulatedPosition(), 0.5f);

    // Rows are the morphed wave at evenly spaced positions, starting at the phase.
    setChoice ("osc1-morph-type", 11, 19);
    param ("osc1-morph-amount").setValueNotifyingHost (0.5f);
    param ("osc1-phase").setValueNotifyingHost (0.25f);
    w->onFrame();
    const auto wave = w->getShownWave();
    EXPECT_EQ (w->getShownMorphType(), 11);
    EXPECT_FLOAT_EQ (w->getShownMorphAmount(), 0.5f);
    // Row r stands for position r / 63, so row 63 is position 1 and row 0 is position 0. Sample 64
    // lies a quarter cycle past the phase, which means 256 samples to the cycle, and fmod wraps
    // the sum back below 1.
    EXPECT_FLOAT_EQ (w->rowSample (63, 0), waveShapeAt (wave, w->getShownPhase(), 1.0f, 11, 0.5f));
    EXPECT_FLOAT_EQ (w->rowSample (0, 64), waveShapeAt (wave, std::fmod (w->getShownPhase() + 0.25f, 1.0f), 0.0f, 11, 0.5f));

    // A morph change inside one 1/128 step computes nothing; a larger one recomputes.
    const auto computed = w->getRowComputations();
    // The amount is rounded to 1/128: 0.503 * 128 = 64.4 stays on step 64, where 0.5 is, while
    // 0.505 * 128 = 64.6 goes to step 65. This spares the display from recomputing its rows for
    // tiny movements.
    param ("osc1-morph-amount").setValueNotifyingHost (0.503f);
    w->onFrame();
    w->onFrame();
    EXPECT_EQ (w->getRowComputations(), computed);
    param ("osc1-morph-amount").setValueNotifyingHost (0.505f);
    w->onFrame();
    EXPECT_EQ (w->getRowComputations(), computed + 1);
    EXPECT_FLOAT_EQ (w->getShownMorphAmount(), 65.0f / 128.0f);

    // Nothing while not showing.
    w->showingTest = [] { return false; };
    // A hidden display skips the frame, so it goes on reporting the wave it showed before.
    setChoice ("osc1-wave", 0, 73);
    w->onFrame();
    EXPECT_NE (w->getShownWave(), 0);
}

TEST_F (WaveformWaterfallTest, MorphShapesFollowTheirRules)
{
    const auto s = [] (float x) { return wavetableSampleAt (3, x, 0.25f); };
    // Amount 0 is the plain wave; ring and AM scale it by a 3-cycle modulator.
    EXPECT_FLOAT_EQ (waveShapeAt (3, 0.3f, 0.25f, 16, 0.0f), s (0.3f));
    // At phase 0.1 the modulator is 0.951. Type 16 multiplies by it directly. Type 15 first moves
    // it into 0 to 1, which gives 0.976, and amount 0.5 then goes half of the way from the plain
    // wave, a factor of 0.988.
    const auto m = std::sin (juce::MathConstants<float>::twoPi * 3.0f * 0.1f);
    EXPECT_NEAR (waveShapeAt (3, 0.1f, 0.25f, 16, 1.0f), s (0.1f) * m, 1e-5f);
    EXPECT_NEAR (waveShapeAt (3, 0.1f, 0.25f, 15, 0.5f), s (0.1f) + (s (0.1f) * (0.5f * m + 0.5f) - s (0.1f)) * 0.5f, 1e-5f);
    // Formant: the window's zero at phase 0 silences full amount.
    EXPECT_NEAR (waveShapeAt (3, 0.0f, 0.25f, 9, 1.0f), 0.0f, 1e-6f);
    // Harmonics at amount 0.5: weights 0.5, 0.1665, 0.
    const auto p = 0.2f;
    // The harmonics are the same wave read at two and three times the phase, 0.4 and 0.6. Dividing
    // by 1 + 0.6665 / 2 = 1.333 holds down the level they add.
    EXPECT_NEAR (waveShapeAt (3, p, 0.25f, 18, 0.5f),
                 (s (p) + 0.5f * s (0.4f) + 0.1665f * s (0.6f)) / ((0.5f + 0.1665f) * 0.5f + 1.0f), 1e-5f);
    // Out-of-range types and waves are clamped.
    EXPECT_FLOAT_EQ (waveShapeAt (99, 0.3f, 0.5f, 40, 0.0f), wavetableSampleAt (72, 0.3f, 0.5f));
}

TEST_F (WaveformWaterfallTest, PaintsTheCardAndTheCurve)
{
    auto w = display();
    setChoice ("osc1-wave", 0, 73);
    w->onFrame();
    test::Backdrop backdrop (palette.panel, 224, 96);
    backdrop.addAndMakeVisible (*w);
    const auto image = test::snapshotOf (backdrop);

    // The card's outline on its left edge, and the accent curve crossing somewhere in the
    // column at x 100 between the centre and the amplitude.
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (4, 50), palette.outline, 12));
    const auto geometry = w->curveGeometry();
    // The curve's height at x 100 depends on the wave, so the column is searched over the
    // amplitude's whole reach and 2 pixels beyond, y 17 to 63.
    auto found = false;
    for (int y = (int) (geometry.centre - geometry.amplitude) - 2; y <= (int) (geometry.centre + geometry.amplitude) + 2; ++y)
        found = found || test::coloursNear (image.getPixelAt (100, y), accentFor (w.get()), 40);
    EXPECT_TRUE (found);
}

// Starts its tests from a wave of 256 slices at position 0. Slice k, counted from 0, stands at k /
// 255, so neighbours are 0.0039 apart, far more than the tolerance of 1e-4.
class WaveformWaterfallInputTest : public WaveformWaterfallTest
{
protected:
    void SetUp() override
    {
        WaveformWaterfallTest::SetUp();
        wave256 = waveWithFrames (256);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the wave
        // and the display without checking them again.
        ASSERT_GE (wave256, 0);
        setChoice ("osc1-wave", wave256, 73);
        param ("osc1-position").setValueNotifyingHost (0.0f);
        w = display();
        w->onFrame();
        ASSERT_EQ (w->getSliceCount(), 256);
    }

    void TearDown() override
    {
        // The display was built on state(), so it is released before the base fixture is torn
        // down.
        w.reset();
        WaveformWaterfallTest::TearDown();
    }

    juce::Point<int> stripPointAt (float position) const
    {
        // valueSpan gives the left edge and the width that positions 0 to 1 cover. Rounding x to a
        // whole pixel shifts the position slightly, so tests that need the exact slice go back
        // through positionFromX.
        const auto [x0, sw] = w->valueSpan();
        return { juce::roundToInt (x0 + position * sw), (int) w->stripBounds().getCentreY() };
    }

    void type (const juce::String& text)
    {
        w->openSliceEntry();
        auto* entry = w->getEntryEditor();
        ASSERT_NE (entry, nullptr);
        entry->setText (text, false);
        entry->onReturnKey();
    }

    // The parameter keeps steps of 1e-4, so positions are compared to that.
    float position() { return param ("osc1-position").getValue(); }

    int wave256 = -1;
    std::unique_ptr<WaveformWaterfall> w;
};

TEST_F (WaveformWaterfallInputTest, PressAndDragOnTheStripSnapToSlicesAsOneGesture)
{
    test::HostRecorder host (*processor);
    const auto middle = w->valueSpan().first + 0.5f * w->valueSpan().second;
    const juce::Point<int> press (juce::roundToInt (middle), (int) w->stripBounds().getCentreY());
    w->mouseDown (test::mouseAt (*w, press));
    EXPECT_TRUE (w->isScrubbing());
    // The middle falls near 255 * 0.5 = 127.5, between two slices, and the pixel rounding decides
    // which is hit. The check against 128 therefore allows 1.5 slices either way.
    const auto expected = std::round (255.0f * w->positionFromX ((float) press.x)) / 255.0f;
    EXPECT_NEAR (position(), expected, 1e-4f);
    EXPECT_NEAR (expected, 128.0f / 255.0f, 1.5f / 255.0f);
    EXPECT_TRUE (host.hadGestureOn (param ("osc1-position")));
    EXPECT_NEAR (host.lastValueOf (param ("osc1-position")), expected, 1e-4f);

    // A plain drag follows the pointer, snapped.
    auto drag = test::mouseAt (*w, stripPointAt (0.25f));
    w->mouseDrag (drag);
    EXPECT_NEAR (position(), std::round (255.0f * w->positionFromX ((float) stripPointAt (0.25f).x)) / 255.0f, 1e-4f);
    w->mouseUp (test::mouseAt (*w, stripPointAt (0.25f), juce::ModifierKeys()));
    EXPECT_FALSE (w->isScrubbing());

    // A click on the display area switches the view; a double click's two presses switch it back.
    const auto area = w->displayBounds().getCentre().toInt();
    w->mouseDown (test::mouseAt (*w, area));
    EXPECT_FALSE (w->isSingleCurve());
    w->mouseDown (test::mouseAt (*w, area));
    EXPECT_TRUE (w->isSingleCurve());
}

TEST_F (WaveformWaterfallInputTest, WheelStepsOneSliceAndFlashesTheLabel)
{
    const juce::MouseWheelDetails up { 0.0f, 0.1f, false, false, false };
    const juce::MouseWheelDetails down { 0.0f, -0.1f, false, false, false };
    // The pointer stands halfway along the strip while the position is 0: the wheel steps from the
    // current value, not from the pointer.
    const auto onStrip = test::mouseAt (*w, stripPointAt (0.5f));
    w->mouseWheelMove (onStrip, up);
    EXPECT_NEAR (position(), 1.0f / 255.0f, 1e-4f);
    EXPECT_EQ (w->getLabelFlashFrames(), 30);

    param ("osc1-position").setValueNotifyingHost (1.0f);
    w->mouseWheelMove (onStrip, up);
    EXPECT_NEAR (position(), 1.0f, 1e-4f); // the last slice stays
    w->mouseWheelMove (onStrip, down);
    EXPECT_NEAR (position(), 254.0f / 255.0f, 1e-4f);

    // Off the strip the wheel changes nothing here.
    w->mouseWheelMove (test::mouseAt (*w, w->displayBounds().getCentre().toInt()), up);
    EXPECT_NEAR (position(), 254.0f / 255.0f, 1e-4f);

    for (int i = 0; i < 30; ++i)
        w->onFrame();
    EXPECT_EQ (w->getLabelFlashFrames(), 0);
}

TEST_F (WaveformWaterfallInputTest, TypedSliceNumbers)
{
    struct Case
    {
        const char* typed;
        int slice; // 1-based; 0 = unchanged
    };
    // Characters other than digits are dropped, so 12a3 reads as 123 and -5 as 5. Numbers above
    // 256 take the last slice; 0 or no digits leaves the position alone. The last case is 2^32 +
    // 1, which would wrap to 1 in 32 bits.
    const Case cases[] = {
        { "12a3", 123 }, { "-5", 5 }, { "0", 0 }, { "999", 256 }, { "abc", 0 },
        // A run of digits far beyond any integer is the last slice, not an overflow.
        { "99999999999999999999999", 256 }, { "4294967297", 256 },
    };
    for (const auto& c : cases)
    {
        // Starts from slice 11, which none of the cases asks for, so a change and its absence can
        // both be seen. Typed 123 becomes 122 / 255 = 0.478.
        param ("osc1-position").setValueNotifyingHost (10.0f / 255.0f);
        type (c.typed);
        const auto expected = c.slice == 0 ? 10.0f / 255.0f : (float) (c.slice - 1) / 255.0f;
        EXPECT_NEAR (position(), expected, 1e-4f) << c.typed;
    }
    EXPECT_EQ (w->getLabelFlashFrames(), 30);
}

TEST_F (WaveformWaterfallInputTest, FineDragMovesATenthAsFast)
{
    param ("osc1-position").setValueNotifyingHost (0.5f);
    const juce::ModifierKeys shift (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // The press is at a quarter of the strip while the position is 0.5, so a jump to the pointer
    // would show. As 0.5 lies between slices, the check also shows that the press does not snap.
    const auto start = stripPointAt (0.25f);
    w->mouseDown (test::mouseAt (*w, start, shift));
    EXPECT_NEAR (position(), 0.5f, 1e-4f); // a fine press does not jump
    w->mouseDrag (test::mouseAt (*w, start + juce::Point<int> (10, 0), shift));
    const auto sw = w->valueSpan().second;
    // Ten pixels of fine drag move a tenth of 10 / sw, but a slice takes at least 8 pixels, hence
    // 8 * 255 = 2040. With that divisor the target is 127.5 + 1.25 = 128.75 slices, which snaps to
    // 129.
    const auto target = 0.5f + 10.0f / std::max (8.0f * 255.0f, 10.0f * sw);
    EXPECT_NEAR (position(), std::round (255.0f * target) / 255.0f, 1e-4f);
}

TEST_F (WaveformWaterfallInputTest, DroppedSourceIsRoutedAndArmed)
{
    const auto destination = destinationIdFor ("osc1-position");
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails details (juce::var ("lfo2"), &source, {});
    EXPECT_TRUE (w->isInterestedInDragSource (details));
    EXPECT_FALSE (w->isInterestedInDragSource ({ juce::var (""), &source, {} }));
    w->itemDropped (details);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo2", destination), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo2"));

    // With the source in play a right drag sets its depth: 16 pixels up adds 0.2.
    const auto at = w->displayBounds().getCentre().toInt();
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    w->mouseDown (test::mouseAt (*w, at, right));
    const auto now = juce::Time::getCurrentTime();
    // The event carries its own mouse-down point, the centre of the area, while the pointer is 16
    // pixels higher, as y grows downwards. At 0.0125 per pixel the depth goes from 0.5 to 0.7.
    w->mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                    at.toFloat() + juce::Point<float> (0.0f, -16.0f), right, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    w.get(), w.get(), now, at.toFloat(), now, 1, false));
    EXPECT_NEAR (processor->getRouteAmount ("lfo2", destination), 0.7f, 1e-5f);
}

TEST_F (WaveformWaterfallInputTest, StripDrawsTheSweepOfTheSourceInPlay)
{
    RoutingContext context (*processor);
    param ("osc1-position").setValueNotifyingHost (0.25f);
    w->onFrame();
    const auto [x0, sw] = w->valueSpan();
    // The sweep has depth 0.5 from position 0.25, so a point at 0.35 lies inside it and beside the
    // position itself.
    const juce::Point<int> inSweep (juce::roundToInt (x0 + 0.35f * sw), (int) w->trackBounds().getCentreY());

    const auto pixel = [this, inSweep] {
        test::Backdrop backdrop (palette.panel, 224, 96);
        backdrop.addAndMakeVisible (*w);
        const auto colour = test::snapshotOf (backdrop).getPixelAt (inSweep.x, inSweep.y);
        // The display is painted twice and outlives this backdrop, so it is taken out again before
        // the backdrop is destroyed.
        backdrop.removeChildComponent (w.get());
        return colour;
    };
    const auto plain = pixel();

    ASSERT_TRUE (processor->setRouteAmount ("lfo1", destinationIdFor ("osc1-position"), 0.5f));
    context.setHoveredSourceId ("lfo1");
    const auto swept = pixel();
    EXPECT_FALSE (test::coloursNear (swept, plain, 4)) << swept.toDisplayString (true);
    EXPECT_TRUE (test::coloursNear (swept, plain.overlaidWith (withAlphaTimes (modulationTint (sourceColour ("lfo1", false),
                                                                                                1.0f), 0.3f)),
                                    3));
}

TEST_F (WaveformWaterfallInputTest, WaterfallViewRowsRecedeInPerspective)
{
    w->mouseDown (test::mouseAt (*w, w->displayBounds().getCentre().toInt()));
    ASSERT_FALSE (w->isSingleCurve());
    EXPECT_EQ (w->waterfallArea(), juce::Rectangle<float> (10, 12, 204, 57));

    param ("osc1-position").setValueNotifyingHost (1.0f);
    w->onFrame();
    test::Backdrop backdrop (palette.panel, 224, 96);
    backdrop.addAndMakeVisible (*w);
    const auto image = test::snapshotOf (backdrop);
    if (const auto* path = std::getenv ("VANTOREL_WATERFALL_PNG"))
    {
        // With the variable set, the picture is also saved at twice its size. The stream opens an
        // existing file at its end, so it goes back to the start and cuts the old content off
        // before writing.
        juce::FileOutputStream out { juce::File (path) };
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image.rescaled (448, 192), out);
    }

    const auto& rows = w->getRowPaths();
    ASSERT_EQ (rows.size(), 64u);
    // m is the shift from the front row to the back, 78.5, which leaves the front row 125.5 wide.
    // The back row shrinks to 0.78 of that, 97.9, and is centred in its shifted place: 10 + 78.5 +
    // 13.8 = 102.3.
    const auto m = 7.0f * 0.055f * 204.0f;
    EXPECT_FLOAT_EQ (rows[0].left, 10.0f);
    EXPECT_NEAR (rows[0].right - rows[0].left, 204.0f - m, 1e-3f);
    EXPECT_NEAR (rows[63].right - rows[63].left, (204.0f - m) * 0.78f, 1e-3f);
    EXPECT_NEAR (rows[63].left, 10.0f + m + (204.0f - m) * 0.22f / 2.0f, 1e-3f);
    EXPECT_LT (rows[63].bottom, rows[0].bottom); // the back row stands higher

    // The back row is the highlighted one: accent pixels appear in its band.
    auto accentPixels = 0;
    for (int y = (int) rows[63].top; y <= (int) rows[63].bottom; ++y)
        for (int x = (int) rows[63].left + 2; x < (int) rows[63].right - 2; ++x)
            accentPixels += test::coloursNear (image.getPixelAt (x, y), palette.accent, 40) ? 1 : 0;
    EXPECT_GT (accentPixels, 10);
}

// Rows already seen only blit their image; at most 16 stay, the oldest going first.
TEST_F (WaveformWaterfallInputTest, WaterfallViewCachesOneImagePerHighlightRow)
{
    w->mouseDown (test::mouseAt (*w, w->displayBounds().getCentre().toInt()));
    ASSERT_FALSE (w->isSingleCurve());
    w->setSize (224, 96);
    // Position row / 63 makes the given row the highlighted one. Painting into an image runs the
    // display's paint code without a window, and the draw counter then tells whether the rows were
    // drawn or a stored image was used.
    const auto paintAt = [this] (int row) {
        param ("osc1-position").setValueNotifyingHost ((float) row / 63.0f);
        w->onFrame();
        juce::Image image (juce::Image::ARGB, 224, 96, true);
        juce::Graphics g (image);
        w->paintEntireComponent (g, false);
        return image;
    };

    const auto first = paintAt (10);
    EXPECT_EQ (w->getWaterfallDraws(), 1);
    paintAt (40);
    paintAt (10);
    const auto again = paintAt (40);
    EXPECT_EQ (w->getWaterfallDraws(), 2);
    EXPECT_EQ (w->getCachedImageCount(), 2);
    const auto blitted = paintAt (10);
    for (int y = 0; y < 96; y += 7)
        for (int x = 0; x < 224; x += 5)
            ASSERT_EQ (blitted.getPixelAt (x, y), first.getPixelAt (x, y)) << x << "," << y;

    const auto firstRow = w->getImageOrder().front();
    // Rows 20 to 34 are fifteen more beside 10 and 40, so 17 images were made, one more than the
    // cache keeps.
    for (int row = 20; row < 35; ++row)
        paintAt (row);
    EXPECT_EQ (w->getCachedImageCount(), WaveformWaterfall::maxRowImages);
    EXPECT_NE (w->getImageOrder().front(), firstRow); // the 17th row released the first

    // A new size or jitter radius discards the images.
    const auto draws = w->getWaterfallDraws();
    // The jitter goes to the far end of its range, so it changes whatever its default is. Row 34
    // was painted last and is in the cache, so drawing it again proves that its image was
    // discarded.
    param ("osc1-jitter").setValueNotifyingHost (param ("osc1-jitter").getValue() > 0.5f ? 0.0f : 1.0f);
    paintAt (34);
    EXPECT_EQ (w->getWaterfallDraws(), draws + 1);
    EXPECT_EQ (w->getCachedImageCount(), 1);
    w->setSize (224, 90);
    paintAt (34);
    EXPECT_EQ (w->getWaterfallDraws(), draws + 2);
    EXPECT_EQ (w->getCachedImageCount(), 1);
}

TEST (PositionSweep, BarsWeightsAndCutOffs)
{
    // Unipolar 0..1 at depth 0.5 from 0.8: the sweep is cut at 1.
    const auto up = positionSweep (0.8f, 0.0f, 1.0f, false, 0.5f);
    // The bounds are offsets from the position. The depth would reach 0.8 + 0.5 = 1.3, so high
    // stops at 1 - 0.8 = 0.2 and cutAbove is set.
    EXPECT_FLOAT_EQ (up.low, 0.0f);
    EXPECT_NEAR (up.high, 0.2f, 1e-6f);
    ASSERT_EQ (up.bars.size(), 1u);
    EXPECT_NEAR (up.bars[0].to, 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ (up.bars[0].weight, 1.0f);
    EXPECT_TRUE (up.cutAbove);
    EXPECT_FALSE (up.cutBelow);

    // Bipolar (-1..1) at depth -0.25 from the middle: both halves, the negative one strong.
    const auto both = positionSweep (0.5f, 0.0f, 1.0f, true, -0.25f);
    // The sweep covers 0.25 to 0.75, so nothing is cut. The bars run from low to high. With a
    // negative depth a positive source value moves the position down, so the lower bar has full
    // weight and the upper one 0.46.
    ASSERT_EQ (both.bars.size(), 2u);
    EXPECT_FLOAT_EQ (both.bars[0].from, -0.25f);
    EXPECT_FLOAT_EQ (both.bars[0].to, 0.0f);
    EXPECT_FLOAT_EQ (both.bars[0].weight, 1.0f);
    EXPECT_FLOAT_EQ (both.bars[1].to, 0.25f);
    EXPECT_FLOAT_EQ (both.bars[1].weight, 0.46f);
    EXPECT_FALSE (both.cutAbove || both.cutBelow);

    const auto none = positionSweep (0.5f, 0.0f, 1.0f, false, 0.0f);
    EXPECT_TRUE (none.bars.empty());
    EXPECT_FALSE (none.cutAbove || none.cutBelow);
}

TEST_F (WaveformWaterfallTest, OscillatorSectionHostsItsDisplay)
{
    Section section (state(), buildOscillatorSpec (1), 6);
    section.setSize (336, section.preferredHeight());
    auto* w = section.getFront().waterfall.get();
    ASSERT_NE (w, nullptr);
    // The section gives its display 224 x 96, the default size of display(), so the geometry
    // checked above holds for the real front too.
    EXPECT_EQ (w->getBounds(), juce::Rectangle<int> (112, 16 + 28, 224, 96));
}
} // namespace
} // namespace vantorel
