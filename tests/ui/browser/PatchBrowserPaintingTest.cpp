/*
 * Paints the browser or its tag manager into an image in memory and compares single pixels with
 * the palette, so no window is needed. The sample points are offsets from the layout areas, chosen
 * to miss text and borders, and may need moving if a row's content moves.
 */
#include "ui/browser/BrowserStyle.h"
#include "ui/browser/TagManagerPanel.h"

#include "BrowserTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatchBrowserPainting = BrowserTest;

juce::Image paintInto (juce::Component& component)
{
    // The image starts fully transparent, so a part that is not painted cannot pass for a filled
    // one.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // Unlike paint(), this also draws the child components.
    component.paintEntireComponent (g, false);
    return image;
}

void expectColour (const juce::Image& image, juce::Point<int> at, juce::Colour expected)
{
    const auto pixel = image.getPixelAt (at.x, at.y);
    // One step of difference per channel is allowed for rounding when colours are blended; alpha
    // is not compared.
    EXPECT_NEAR (pixel.getRed(), expected.getRed(), 1) << at.toString();
    EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 1) << at.toString();
    EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 1) << at.toString();
}

TEST_F (PatchBrowserPainting, WellsAndTheCurrentRowAreFilledFromThePalette)
{
    // Acid is first by name, so row 0 is the current one and row 5 below is a plain row.
    selectSound ("Acid");
    const auto image = paintInto (*browser);

    // Inside the list well, on a row that is neither current nor hovered, away from text.
    const auto& list = browser->listArea;
    expectColour (image, { list.getX() + 10, list.getY() + 20 * 5 + 14 }, browserstyle::fieldFill());

    // The current row's accent bar.
    expectColour (image, { list.getX() + 2, list.getY() + 10 }, browserstyle::fieldAccent());
}

TEST_F (PatchBrowserPainting, InSheetModeOnlyTheDialogIsPainted)
{
    EditorCanvas editor (*browser);
    browser->showSaveAs();

    juce::Image image (juce::Image::ARGB, browser->getWidth(), browser->getHeight(), true);
    {
        juce::Graphics g (image);
        browser->paint (g);
    }

    // Outside the card: only the veil (black at alpha 140), no browser.
    const auto veil = image.getPixelAt (5, 5);
    EXPECT_NEAR (veil.getAlpha(), 140, 1);
    EXPECT_NEAR (veil.getRed(), 0, 1);

    // The card itself is filled.
    const auto card = browser->dialogBox;
    expectColour (image, { card.getX() + 8, card.getBottom() - 8 }, browserstyle::fieldOnAccent());

    browser->closeDialog();
}

TEST_F (PatchBrowserPainting, TheTagManagerPaintsItsCardAndRows)
{
    browser->openTagManager();
    auto* panel = browser->getTagManager();
    panel->selectedTags = { "Analog" };
    const auto image = paintInto (*panel);
    const auto cell = panel->cellArea (0);
    // A selected tag's cell is the field fill with the accent laid over it at 16 percent.
    expectColour (image, { cell.getX() + 3, cell.getY() + 2 },
                  browserstyle::fieldFill().overlaidWith (browserstyle::fieldAccent().withAlpha (0.16f)));
}
} // namespace
