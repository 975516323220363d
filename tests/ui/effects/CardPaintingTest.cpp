/*
 * Renders cards, cell groups and power lamps into small transparent images and compares single
 * pixels with expected colours. Most of those colours are derived from the active theme, so the
 * theme has to be set before a test reads them; some samples ask only whether a pixel was painted.
 * The cell groups mostly get their bounds from the even layout, which is also tested by itself,
 * and the filter model test paints nothing.
 */
#include "engine/voice/FilterModelTable.h"
#include "ui/effects/CardPainting.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
class CardPaintingTest : public ::testing::Test
{
protected:
    void SetUp() override { applyTheme ("dark"); }

    // The image starts fully transparent, so alpha 0 at a pixel means the painter left nothing
    // there.
    template <typename Paint>
    juce::Image painted (Paint paint, int w = 120, int h = 40)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // One step of tolerance per channel absorbs rounding in the blends. Alpha is compared too, so
    // a missing fill fails even where the colours agree.
    static void expectNear (juce::Colour actual, juce::Colour expected, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 1) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 1) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 1) << what;
        EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 1) << what;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
};

// The strip is taken by value because the layout uses up the rectangle it is given.
std::vector<GroupCell> cellsOf (int count, juce::Rectangle<int> strip)
{
    std::vector<GroupCell> cells ((size_t) count);
    for (int i = 0; i < count; ++i)
        cells[(size_t) i].label = "cell" + juce::String (i);
    layoutCellsEvenly (cells, strip);
    return cells;
}
} // namespace

TEST_F (CardPaintingTest, EvenCellsGiveTheLeftoverToTheLastCells)
{
    struct Case { int width; int count; std::vector<int> widths; };
    // The widths match dividing what is left by the cells still to come: 10 / 3 = 3, 7 / 2 = 3,
    // then 4. With 2 pixels the first cell gets 0 and the others 1 each.
    for (const auto& c : { Case { 10, 3, { 3, 3, 4 } }, Case { 2, 3, { 0, 1, 1 } }, Case { 90, 3, { 30, 30, 30 } } })
    {
        std::vector<GroupCell> cells ((size_t) c.count);
        juce::Rectangle<int> strip (5, 2, c.width, 20);
        layoutCellsEvenly (cells, strip);
        int x = 5;
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ (cells[i].bounds, juce::Rectangle<int> (x, 2, c.widths[i], 20)) << c.width << " cell " << i;
            x += c.widths[i];
        }
        // The layout cuts the cells off the strip itself, so nothing remains; with no cells, as
        // below, the strip keeps its width.
        EXPECT_EQ (strip.getWidth(), 0);
    }

    std::vector<GroupCell> none;
    juce::Rectangle<int> strip (0, 0, 10, 10);
    layoutCellsEvenly (none, strip);
    EXPECT_EQ (strip.getWidth(), 10);
}

TEST_F (CardPaintingTest, CardsAndCellGroupsPaintTheirFlatFills)
{
    const auto card = cardFillColour();
    auto image = painted ([] (juce::Graphics& g) { paintCard (g, { 0.0f, 0.0f, 120.0f, 40.0f }, true); });
    expectNear (image.getPixelAt (60, 20), card, "card fill");
    EXPECT_NE (image.getPixelAt (60, 0), card); // the sheen outline

    image = painted ([] (juce::Graphics& g) { paintInsetPanel (g, { 0.0f, 0.0f, 120.0f, 40.0f }, 0.0f); });
    EXPECT_EQ (image.getPixelAt (60, 20).getAlpha(), 255);

    const auto accent = palette.accent;
    const auto font = namedFont (namedFontField);
    struct Case { int selected; int hovered; juce::Colour cell0, cell1, cell2; const char* what; };
    const auto selectedFill = card.overlaidWith (accent.withMultipliedAlpha (0.22f));
    const auto hoverFill = card.overlaidWith (withAlpha255 (palette.text, 15));
    // An index of -1 matches no cell. In the second row cell 1 is both selected and hovered, and
    // the selected fill appears without the hover tint on top.
    const Case cases[] = {
        { 0, 2, selectedFill, card, hoverFill, "selected and hovered" },
        { 1, 1, card, selectedFill, card, "hovered is also selected" },
        { -1, -1, card, card, card, "neither" },
    };
    for (const auto& c : cases)
    {
        const auto cells = cellsOf (3, { 0, 0, 120, 40 });
        image = painted ([&] (juce::Graphics& g) { paintCellGroup (g, cells, c.selected, c.hovered, accent, font, true); });
        // Above the centred label, away from the dividers and the outline.
        expectNear (image.getPixelAt (20, 5), c.cell0, c.what);
        expectNear (image.getPixelAt (60, 5), c.cell1, c.what);
        expectNear (image.getPixelAt (100, 5), c.cell2, c.what);
    }

    // The underline of the selected cell is the accent at full alpha.
    const auto cells = cellsOf (3, { 0, 0, 120, 40 });
    image = painted ([&] (juce::Graphics& g) { paintCellGroup (g, cells, 1, -1, accent, font, false); });
    expectNear (image.getPixelAt (60, 37), accent, "underline");

    // A last cell of no width: the group is the first cell's area only.
    std::vector<GroupCell> clipped { { "a", { 0, 0, 60, 40 } }, { "b", { 60, 0, 0, 40 } } };
    image = painted ([&] (juce::Graphics& g) { paintCellGroup (g, clipped, -1, -1, accent, font, true); });
    expectNear (image.getPixelAt (30, 5), card, "first cell");
    // x = 90 is inside the image but past the cells, which end at 60, so the background must
    // follow the cells and not the image.
    EXPECT_EQ (image.getPixelAt (90, 5).getAlpha(), 0);
}

TEST_F (CardPaintingTest, PowerLampsGlowWhenOnAndAreRingsWhenOff)
{
    const auto colour = juce::Colour (0xff30c060);

    auto image = painted ([&] (juce::Graphics& g) { paintPowerLamp (g, { 0, 0, 40, 40 }, colour, false, false, 0.0f); });
    EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0);                         // the ring is hollow
    // 0.3 * 32 = 9.6 rounds to 10, so the sample is (20, 10), ten pixels above the centre.
    EXPECT_GT (image.getPixelAt (20, 20 - juce::roundToInt (0.3f * 32.0f)).getAlpha(), 0); // on the ring

    image = painted ([&] (juce::Graphics& g) { paintPowerLamp (g, { 0, 0, 40, 40 }, colour, true, true, 0.5f); });
    // Centre: the highlight over the body, which is the colour lightened by the pulse (f = 1 / 1.55).
    const float f = 1.0f / 1.55f;
    // Same formula as juce::Colour::brighter with 0.55: the distance to 255 shrinks by f, and the
    // cast truncates. Red 0x30 is 48, so 255 - 207 / 1.55 = 121.45 gives 121.
    const auto channel = [f] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * f); };
    const auto body = applyTint (7, juce::Colour (channel (colour.getRed()), channel (colour.getGreen()),
                                                 channel (colour.getBlue())));
    // The highlight is 55% of the way to white but not opaque, 230 of 255, so the body still shows
    // through and must be part of the expected colour.
    const auto centre = body.overlaidWith (colour.interpolatedWith (juce::Colours::white, 0.55f).withAlpha ((juce::uint8) 230));
    expectNear (image.getPixelAt (20, 20), centre, "lamp core");
    // The glow reaches beyond the lamp body.
    EXPECT_GT (image.getPixelAt (20, 1).getAlpha(), 0);
}

TEST_F (CardPaintingTest, FilterCharacterTestClampsTheModel)
{
    // Out-of-range models must answer like the table entry at the nearer end: -5 like entry 0, 99
    // like entry 42.
    EXPECT_EQ (filterModelLacksCharacter (-5), filterModels[0].isCharacter == 0);
    EXPECT_EQ (filterModelLacksCharacter (99), filterModels[42].isCharacter == 0);
    int character = 0;
    for (int m = 0; m < numFilterModels; ++m)
        character += filterModelLacksCharacter (m) ? 0 : 1;
    // Both kinds of model must occur, so a function that gave one fixed answer for every model
    // would fail here even if it passed the two checks above.
    EXPECT_GT (character, 0);
    EXPECT_LT (character, numFilterModels);
}
} // namespace vantorel
