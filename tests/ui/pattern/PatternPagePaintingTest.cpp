/*
 * Paints the page into an image and compares single pixels with palette colours, then checks the
 * texts made for note lengths and toolbar items. Pixel positions come from the page's own
 * geometry, such as noteBounds(), tickX() and pitchY(), so the checks follow the layout instead of
 * fixed coordinates. State is changed first and painted afterwards, because an image shows the
 * page as it was when the snapshot was taken.
 */
#include "PatternTestSupport.h"

#include "ui/pattern/PatternStyle.h"
#include "ui/toolkit/ThemeColours.h"

#include <cstdlib>

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternPagePainting = PatternPageTest;

// The scale of 1.0 makes one image pixel equal one component unit, so layout coordinates can be
// used directly in getPixelAt().
juce::Image paintInto (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // Each colour channel may be off by one to allow for rounding in blending. Alpha is not
    // compared.
    if (std::abs (actual.getRed() - expected.getRed()) <= 1 && std::abs (actual.getGreen() - expected.getGreen()) <= 1
        && std::abs (actual.getBlue() - expected.getBlue()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

TEST_F (PatternPagePainting, NotesLevelsAndThePageAreFilledFromThePalette)
{
    setBars (8.0);
    // With 72 as the top pitch, the note at 60 and the key row at 64 are both in view.
    page->topPitch = 72;
    page->resized();
    setPattern ({ { 5040, 5040, 60, 1.0f } });
    const auto image = paintInto (*page);
    image.getPixelAt (0, 0); // headless, at 100 %

    // The middle of a full-level note: the accent, opaque.
    const auto note = page->noteBounds (page->pattern.notes[0]);
    EXPECT_TRUE (near (image.getPixelAt ((int) note.getCentreX(), (int) note.getCentreY()), patternstyle::accent()));

    // The level dot of the note, with nothing selected: the accent at 0.9 over the strip.
    const auto dotX = (int) page->tickX (5040) + 2;
    const auto dotY = (int) page->levelY (1.0f);
    const auto dot = image.getPixelAt (dotX, dotY);
    EXPECT_GT (dot.getRed(), 200);

    // The keyboard column: a white key row away from its text.
    const int whiteRow = (int) page->pitchY (64) + 2; // E4
    // The key colour is not opaque: at alpha 235 of 255 some of the card fill shows through, so
    // the expected value is blended the same way.
    const auto expectedWhite = page->keyboardArea.isEmpty() ? juce::Colour()
                                                            : cardFillColour().overlaidWith (patternstyle::whiteKey().withAlpha ((juce::uint8) 235));
    const auto keyPixel = image.getPixelAt (page->keyboardArea.getX() + 4, whiteRow);
    EXPECT_NEAR (keyPixel.getRed(), expectedWhite.getRed(), 12);

    // Selection outlines in cyan.
    page->selectOnly (0);
    // Selecting does not move the note, so the bounds taken before still give its left edge, where
    // the outline is drawn.
    const auto selected = paintInto (*page);
    EXPECT_TRUE (near (selected.getPixelAt ((int) std::floor (note.getX()), (int) note.getCentreY()), patternstyle::cyan()));

    // For a look from outside: VANTOREL_PATTERN_SHOT names a file to write the picture to.
    if (auto* shot = std::getenv ("VANTOREL_PATTERN_SHOT"))
    {
        juce::File file (shot);
        // juce::FileOutputStream appends to an existing file, so an older picture has to be
        // deleted first. The further pictures get a suffix: shot.png is joined by shot-edit.png,
        // shot-arp.png and shot-picker.png.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (selected, out);

        page->setSize (1000, 560);
        page->pattern.lanes[0] = { { 0, 0.2f, 0, 0.5f }, { 20160, 0.9f, 1, 0.0f }, { 40320, 0.4f, 2, 0.0f },
                                   { 80640, 0.7f, 0, -0.4f }, { 120000, 0.1f, 0, 0.0f } };
        page->pattern.lanes[1] = { { 0, 0.8f, 2, 0.0f }, { 161280, 0.1f, 0, 0.0f } };
        page->commitPattern();
        page->setEditing (true);
        juce::File editFile (file.getSiblingFile (file.getFileNameWithoutExtension() + "-edit.png"));
        editFile.deleteFile();
        juce::FileOutputStream editOut (editFile);
        juce::PNGImageFormat().writeImageToStream (paintInto (*page), editOut);

        page->setEditing (false);
        page->setView (5);
        juce::File arpFile (file.getSiblingFile (file.getFileNameWithoutExtension() + "-arp.png"));
        arpFile.deleteFile();
        juce::FileOutputStream arpOut (arpFile);
        juce::PNGImageFormat().writeImageToStream (paintInto (*page), arpOut);
        page->openPatternPicker();
        juce::File pickerFile (file.getSiblingFile (file.getFileNameWithoutExtension() + "-picker.png"));
        pickerFile.deleteFile();
        juce::FileOutputStream pickerOut (pickerFile);
        juce::PNGImageFormat().writeImageToStream (paintInto (*page), pickerOut);
    }
}

TEST_F (PatternPagePainting, APickerShowsOnlyItsPanelAndADropHighlightOtherwise)
{
    page->openPatternPicker();
    // The hover flag is set while the picker is open, so the picker has to win over the drop
    // highlight in this image.
    page->fileDragHover = true;
    const auto image = paintInto (*page);
    // The selected category row ("ALL") is filled in the panel accent.
    const auto all = page->items[0].bounds;
    for (const auto& item : page->items)
    {
        // Kind 28 is a category row and value 0 the selected one. The pixel 3 px from its right
        // edge shows the fill without the text.
        if (item.kind == 28 && item.value == 0)
        {
            EXPECT_TRUE (near (image.getPixelAt (item.bounds.getRight() - 3, item.bounds.getCentreY()), defaultAccent));
        }
    }
    EXPECT_FALSE (all.isEmpty());

    page->closeNameEntry();
    const auto dropped = paintInto (*page);
    // The flag has to be cleared after the first image is taken. Both images then differ in the
    // highlight alone, which must change the pixel at the centre of the grid.
    const auto plain = [&]
    {
        page->fileDragHover = false;
        return paintInto (*page);
    }();
    const auto at = page->noteGridArea.getCentre();
    EXPECT_NE (dropped.getPixelAt (at.x, at.y), plain.getPixelAt (at.x, at.y));
}

TEST_F (PatternPagePainting, ItemTextsAndNoteLengths)
{
    EXPECT_EQ (PatternPage::noteLengthText (1260), "1/16");
    EXPECT_EQ (PatternPage::noteLengthText (5040), "1/4");
    EXPECT_EQ (PatternPage::noteLengthText (15120), "3/4");
    EXPECT_EQ (PatternPage::noteLengthText (10080), "1/2");
    EXPECT_EQ (PatternPage::noteLengthText (40320), "2/1");
    // A quarter has 5040 ticks, so an eighth has 2520 and one and a half of it 3780, hence the D.
    // A length that fits no fraction is given in beats: 100 / 5040 is about 0.02.
    EXPECT_EQ (PatternPage::noteLengthText (3780), "1/8D");
    EXPECT_EQ (PatternPage::noteLengthText (100), "0.02 BT");

    setBars (2.0);
    PatternPage::ToolbarItem length { 2, 0, {}, {}, 0, 1 };
    EXPECT_EQ (page->toolbarItemText (length), "2.00 BARS");

    page->setEditing (true);
    // One bar and one beat from the start reads as 2.2, since both count from 1. Pitch 48 reads as
    // C3, and level 0.8 as 0.8 x 127 = 101.6, rounded to 102. Without a selection the readout is
    // empty.
    setPattern ({ { 20160 + 5040, 1260, 48, 0.8f } });
    PatternPage::ToolbarItem readout { 0, 99, {}, {}, 0, 2 };
    EXPECT_EQ (page->toolbarItemText (readout), "");
    page->selectOnly (0);
    EXPECT_EQ (page->toolbarItemText (readout), "C3  2.2  1/16  102");
}
} // namespace
