/*
 * Draws with the painting helpers into an off-screen backdrop, takes a snapshot and compares
 * chosen pixels with colours worked out beforehand. The expected colours come from the same shared
 * palette and theme metrics that the helpers read, so the figures hold for the theme in force when
 * a test starts. The painter stored on the backdrop does the drawing, so anything it hands out
 * through a capture can be read only after the snapshot. Most comparisons allow a small rounding
 * difference; exact ones are kept for untouched backdrop and for results that need no blending.
 * Gradients, the flat-field lookup and the ramp are checked as plain return values.
 */
#include "ui/toolkit/PaintingHelpers.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
using test::Backdrop;
using test::coloursNear;
using test::over;
using PaintingHelpers = test::ToolkitTest;

// Opaque, so an unpainted pixel equals it exactly and over() can predict what a translucent fill
// leaves behind.
const juce::Colour backdropColour (0xff000000u);

// Walks one setting, gradientDepth, from the theme's own value to both extremes. The test writes
// to the shared metrics, so each expectation depends on the assignment before it.
TEST_F (PaintingHelpers, GradientsTakeTheirContrastFromTheTheme)
{
    const juce::Point<float> p1 (0.0f, 0.0f), p2 (0.0f, 10.0f);
    const auto black = juce::Colours::black, white = juce::Colours::white;

    // At the theme's own depth each end takes 30 percent of the other, so black turns dark grey
    // and white light grey, while the end points pass through unchanged.
    auto gradient = gradientBetween (black, p1, white, p2);
    EXPECT_EQ (gradient.getColour (0), black.interpolatedWith (white, 0.3f));
    EXPECT_EQ (gradient.getColour (1), white.interpolatedWith (black, 0.3f));
    EXPECT_EQ (gradient.point1, p1);
    EXPECT_EQ (gradient.point2, p2);

    themeMetrics.gradientDepth = 1.0f;
    EXPECT_EQ (gradientBetween (black, p1, white, p2).getColour (0), black);
    // A negative depth flattens the gradient to one colour; it does not swap the ends.
    themeMetrics.gradientDepth = -1.0f;
    gradient = gradientBetween (black, p1, white, p2);
    EXPECT_EQ (gradient.getColour (0), gradient.getColour (1));

    // Beyond 1 the brighter end is lightened and the darker darkened (v = 1 / 1.5 at depth 2).
    themeMetrics.gradientDepth = 5.0f;
    // Depth 5 must give the figures of depth 2. 0x60 is 96, and 96 / 1.5 = 64 = 0x40. 0xc0 is 192,
    // which is 63 short of 255; 63 / 1.5 = 42, and 255 - 42 = 213 = 0xd5.
    const juce::Colour grey (0xff606060u), light (0xffc0c0c0u);
    gradient = gradientBetween (grey, p1, light, p2);
    EXPECT_TRUE (coloursNear (gradient.getColour (0), juce::Colour (0xff404040u)));
    EXPECT_TRUE (coloursNear (gradient.getColour (1), juce::Colour (0xffd5d5d5u)));
}

TEST_F (PaintingHelpers, FlatFillsOfCardsPanelsSheetsAndStandingCards)
{
    // Each shape gets its own 40 px column with a 10 px gap, so one snapshot serves all the
    // checks.
    Backdrop page (backdropColour, 200, 40);
    page.painter = [] (juce::Graphics& g)
    {
        fillCard (g, {0.0f, 0.0f, 40.0f, 20.0f}, themeMetrics.cardCorner);
        fillPanel (g, {50.0f, 0.0f, 40.0f, 20.0f});
        fillWithEdge (g, {100.0f, 0.0f, 40.0f, 20.0f}, palette.entryFill, juce::Colours::white);
        paintCardBackground (g, {150.0f, 0.0f, 40.0f, 20.0f});
        fillCard (g, {0.0f, 30.0f, 40.0f, 1.0f}, 0.0f); // one pixel high still fills
    };

    const auto image = test::snapshotOf (page);
    // Sampled at the centre of each shape, where neither a rounded corner nor an edge can tint the
    // pixel.
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 10), cardFillColour()));
    EXPECT_TRUE (coloursNear (image.getPixelAt (70, 10), panelFillColour()));
    EXPECT_TRUE (coloursNear (image.getPixelAt (120, 10), palette.entryFill));
    // Square sheet corners, and no edge at level 0 in this theme.
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 0), palette.entryFill));
    EXPECT_TRUE (coloursNear (image.getPixelAt (170, 10), palette.standingCard));
    // Only the presence of ink is tested for the one pixel high card, not its exact colour.
    EXPECT_NE (image.getPixelAt (20, 30), backdropColour);
}

TEST_F (PaintingHelpers, EdgesDrawAtTheStrengthOfTheirLevel)
{
    Backdrop page (backdropColour, 140, 20);
    const auto white = juce::Colours::white;
    page.painter = [white] (juce::Graphics& g)
    {
        // The level sets the position: 0, 2, 3 and 4 land at x = 0, 40, 60 and 80. Level 9 would
        // land at 180, outside the 140 px page, so it is moved to 100.
        for (int level : {0, 2, 3, 4, 9})
            drawEdge (g, {(float)(level == 9 ? 100 : level * 20), 0.0f, 16.0f, 20.0f}, 0.0f, white, level);
        // Full level, but a colour with alpha 1 of 255: the colour's own alpha can suppress the
        // edge too.
        drawEdge (g, {120.0f, 0.0f, 16.0f, 20.0f}, 0.0f, white.withAlpha ((juce::uint8)1), 4);
    };

    const auto image = test::snapshotOf (page);
    // The left column of each outline, halfway down.
    EXPECT_EQ (image.getPixelAt (0, 10), backdropColour);
    EXPECT_EQ (image.getPixelAt (40, 10), backdropColour);
    EXPECT_TRUE (coloursNear (image.getPixelAt (60, 10), over (backdropColour, white.withAlpha (0.45f))));
    EXPECT_TRUE (coloursNear (image.getPixelAt (80, 10), white));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 10), white)); // level 9 counts as 4
    EXPECT_EQ (image.getPixelAt (120, 10), backdropColour);        // too faint to draw
    // x = 88 is the middle of the level 4 outline, which spans 80 to 96.
    EXPECT_EQ (image.getPixelAt (88, 10), backdropColour);         // outlines only
}

TEST_F (PaintingHelpers, TintedFramesRailsRowsAndCrosses)
{
    const auto tint = palette.modAccent;
    // Filled in by the painter, so it holds the row's ink only once the snapshot has been taken.
    juce::Colour ink;
    Backdrop page (backdropColour, 200, 40);
    page.painter = [&] (juce::Graphics& g)
    {
        drawTintedFrame (g, {0.0f, 0.0f, 40.0f, 20.0f}, tint, 0.0f, 1.0f);
        // The flag picks the side of the separator: true puts it on the left edge (x = 50), false
        // on the right (x = 119).
        fillRail (g, {50, 0, 30, 40}, true);
        fillRail (g, {90, 0, 30, 40}, false);
        ink = paintSelectedRow (g, {130.0f, 0.0f, 60.0f, 20.0f}, tint, cardFillColour());
        g.setColour (juce::Colours::white);
        drawCross (g, {0.0f, 24.0f, 16.0f, 16.0f}, 2.0f);
    };

    const auto image = test::snapshotOf (page);
    EXPECT_TRUE (coloursNear (image.getPixelAt (20, 10),
                              over (backdropColour, tint.withAlpha ((juce::uint8)69)))); // 0.27
    // The border is blended over the frame's own fill, not over the bare backdrop, so the fill has
    // to be worked out first. 0.27 x 255 = 68.9 gives alpha 69, and 0.92 x 255 = 234.6 gives 235.
    const auto frameFill = over (backdropColour, tint.withAlpha ((juce::uint8)69));
    EXPECT_TRUE (
        coloursNear (image.getPixelAt (0, 10), over (frameFill, tint.withAlpha ((juce::uint8)235)))); // 0.92

    const auto rail = timesInverse (cardFillColour(), 1.18f);
    const auto separator = over (rail, palette.cardEdge.withAlpha ((juce::uint8)178));
    EXPECT_TRUE (coloursNear (image.getPixelAt (65, 20), rail));
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 20), separator));
    EXPECT_TRUE (coloursNear (image.getPixelAt (119, 20), separator));
    // The left edge of the second rail has plain rail colour, which shows that a rail gets one
    // separator and not two.
    EXPECT_TRUE (coloursNear (image.getPixelAt (90, 20), rail));

    EXPECT_TRUE (coloursNear (image.getPixelAt (170, 10),
                              over (backdropColour, tint.withAlpha ((juce::uint8)43)))); // 0.17
    EXPECT_TRUE (coloursNear (image.getPixelAt (134, 10), tint));                        // the bar
    // The returned ink is chosen against the tint and the card colour that were passed in, not
    // against the backdrop the row was really painted on.
    EXPECT_EQ (ink, legibleOn (tint, cardFillColour()));

    // Both strokes meet at the centre of the 16 px square; the top middle lies between the arms
    // and stays bare.
    EXPECT_TRUE (coloursNear (image.getPixelAt (8, 32), juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (8, 25), backdropColour);
}

TEST_F (PaintingHelpers, RailItemsFillByState)
{
    struct Case
    {
        int state;
        bool disabled;
        juce::Colour fill;
    };

    // Being disabled changes the fill by state: a hovered item switches from the text colour to
    // the inset colour, while a selected one keeps the accent at a much lower alpha (76 x 0.17 =
    // 12.9, so 13).
    const Case cases[] = {
        {railItemIdle, false, backdropColour},
        {railItemHovered, false, over (backdropColour, palette.text.withAlpha ((juce::uint8)15))},
        {railItemPressed, false, over (backdropColour, defaultAccent.withAlpha ((juce::uint8)26))},
        {railItemSelected, false, over (backdropColour, defaultAccent.withAlpha ((juce::uint8)43))},
        {railItemHovered, true, over (backdropColour, palette.inset.withAlpha ((juce::uint8)115))},
        {railItemSelected, true,
         over (backdropColour, defaultAccent.withAlpha ((juce::uint8)13))}, // 76 x 0.17
    };

    for (const auto& c : cases)
    {
        Backdrop page (backdropColour, 120, 24);
        page.painter = [&c] (juce::Graphics& g) {
            paintRailItem (g, {0.0f, 0.0f, 120.0f, 24.0f}, "Env", c.state, c.disabled);
        };
        // Sampled near the top right corner, away from the short label, so that only the fill is
        // measured.
        EXPECT_TRUE (coloursNear (page.pixel (110, 2), c.fill)) << c.state << " " << c.disabled;
    }
}

// Scans every pixel of the page for ink outside the text area, using a caption far too long for 60
// px at its normal width.
TEST_F (PaintingHelpers, FittedTextStaysInsideItsArea)
{
    Backdrop page (backdropColour, 120, 20);
    page.painter = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        fitText (g, "A RATHER LONG CAPTION FOR A FIELD", namedFont (namedFontControl),
                 {30.0f, 0.0f, 60.0f, 20.0f});
    };

    const auto image = test::snapshotOf (page);
    // Without this flag a helper that drew nothing at all would pass.
    bool inked = false;

    for (int x = 0; x < 120; ++x)
    {
        for (int y = 0; y < 20; ++y)
        {
            const bool lit = image.getPixelAt (x, y) != backdropColour;
            // The area covers x = 30 to 89. Columns 29 and 90 are left out of the check to allow
            // for antialiased glyph edges.
            if (x < 29 || x > 90)
            {
                EXPECT_FALSE (lit) << x << "," << y;
            }
            inked = inked || lit;
        }
    }

    EXPECT_TRUE (inked);
}

TEST_F (PaintingHelpers, FlatFieldsRampsAndFlatFieldFill)
{
    juce::Component owner, child;
    owner.addAndMakeVisible (child);
    EXPECT_FALSE (hasFlatFields (&child));
    // An explicit false on the child does not hide the true on its parent, so the lookup goes on
    // up the tree until it finds a true.
    child.getProperties().set (styleKeys::flatFields, false);
    owner.getProperties().set (styleKeys::flatFields, true);
    EXPECT_TRUE (hasFlatFields (&child));
    EXPECT_FALSE (hasFlatFields (nullptr));

    const auto card = cardFillColour();
    // Shrinks a channel's distance to 255, then truncates: 55 is 200 away, 200 x 0.9259259 =
    // 185.2, and 255 - 185.2 gives 69. The final comparison is exact, so the truncation matters.
    const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255.0f - (255.0f - c) * 0.9259259f); };
    const auto expected =
        juce::Colour (lift (card.getRed()), lift (card.getGreen()), lift (card.getBlue()), card.getAlpha())
            .interpolatedWith (palette.accent, 0.12f);
    EXPECT_EQ (flatFieldFill (&child), expected);

    // The ramp returns whether the value moved. Of 200 ms, no elapsed time moves nothing and 50 ms
    // add 0.25; 400 ms would add 2.0 but stop at the target, and a further call there reports no
    // change.
    float value = 0.0f;
    EXPECT_FALSE (rampTowards (value, 1.0f, 200, 0.0));
    EXPECT_TRUE (rampTowards (value, 1.0f, 200, 50.0));
    EXPECT_FLOAT_EQ (value, 0.25f);
    EXPECT_TRUE (rampTowards (value, 1.0f, 200, 400.0));
    EXPECT_FLOAT_EQ (value, 1.0f);
    EXPECT_FALSE (rampTowards (value, 1.0f, 200, 50.0));
    EXPECT_TRUE (rampTowards (value, 0.0f, 0, 5.0)); // no duration: lands at once
    EXPECT_FLOAT_EQ (value, 0.0f);
}
} // namespace
} // namespace vantorel
