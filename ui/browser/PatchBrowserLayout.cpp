/*
 * Turns the browser's current size into stored rectangles, then works out from them where single
 * rows and chips lie. resized() slices one shrinking area into header, toolbar, footer and body,
 * so the order of the cuts decides what still gets space in a small window. The functions
 * returning an area combine those rectangles with scroll position or tag widths, so they are
 * meaningful after resized() has run. The painting code draws into the same rectangles.
 */
#include "ui/browser/PatchBrowser.h"

#include <algorithm>

namespace vantorel
{
namespace
{
using Area = juce::Rectangle<int>;

// A button of a fixed width taken from the right of a row; when the row is too narrow the button
// keeps its width, centred on what was taken. Buttons are 18 high, centred in the row.
Area takeButtonFromRight (Area& row, int width, int rowY, int rowHeight)
{
    auto strip = row.removeFromRight (width);
    // Once the row has run out, the button overhangs it on both sides: 10 pixels left at x 100 for
    // a width of 40 give x = 105 - 20 = 85.
    const auto x = strip.getWidth() < width ? strip.getCentreX() - width / 2 : strip.getX();
    return { x, rowY + (rowHeight - 18) / 2, width, 18 };
}

Area centredIn (Area slot, int width, int height, int rowY, int rowHeight)
{
    return { slot.getX() + (slot.getWidth() - width) / 2, rowY + (rowHeight - height) / 2, width, height };
}

// Rows the tag strip needs for the vocabulary, flowed as the strip shows it.
int tagRowCount (const juce::StringArray& tags)
{
    // Repeats the flow in tagChipArea(), so start, gap and wrap rule must change in both. 4 and
    // 216 are the limits inside a strip 220 wide. Four chips of 60 start at 4, 68, 132 and 196;
    // the last would end at 256, so it wraps and the count is 2.
    int count = 0, x = 4;

    for (const auto& tag : tags)
    {
        const auto w = PatchBrowser::chipWidth (tag);

        // An over-wide chip that already starts a row stays there, since wrapping it would leave
        // an empty row.
        if (count == 0)
            count = 1;
        else if (x + w > 216 && x > 4)
        {
            ++count;
            x = 4;
        }

        x += w + 4;
    }

    return count;
}
} // namespace

void PatchBrowser::resized()
{
    const auto W = getWidth(), H = getHeight();
    Area content (4, 4, std::max (0, W - 8), std::max (0, H - 8));

    // Header.
    headerArea = content.removeFromTop (26);
    {
        auto strip = headerArea.reduced (4, 0);
        const auto y = headerArea.getY(), h = headerArea.getHeight();
        closeButton = centredIn (strip.removeFromRight (22), 14, 14, y, h);
        strip.removeFromRight (4);
        rescanButton = centredIn (strip.removeFromRight (22), 16, 16, y, h);
        strip.removeFromRight (4);
        countArea = strip.removeFromRight (std::min (360, strip.getWidth()));
        titleArea = strip;
    }

    // Toolbar.
    content.removeFromTop (4);
    {
        auto toolbar = content.removeFromTop (24);
        const auto y = toolbar.getY(), h = toolbar.getHeight();
        searchArea = toolbar.removeFromLeft (std::min (220, toolbar.getWidth()));
        toolbar.removeFromLeft (4);

        // Widths come from fixed sample captions, so the buttons stay put when paintHeader() draws
        // another octave or length. Calls run right to left, which is why INFO comes first.
        const auto take = [&] (const juce::String& widest)
        {
            const auto button = takeButtonFromRight (toolbar, chipWidth (widest), y, h);
            toolbar.removeFromRight (3);
            return button;
        };

        infoToggle = take ("INFO");
        toolbar.removeFromRight (8);
        lengthUpButton = take ("+");
        lengthDownButton = take ("-  LEN 10.0s");
        octaveUpButton = take ("+");
        octaveDownButton = take ("-  C8");
        previewToggle = take ("[x] PREVIEW");
        toolbar.removeFromRight (8);
        favouritesButton = takeButtonFromRight (toolbar, chipWidth ("FAVOURITES"), y, h);
        toolbar.removeFromRight (4);
        clearFiltersButton = centredIn (toolbar.removeFromRight (18), 12, 12, y, h);
        filterArea = toolbar;
    }

    // Footer.
    content.removeFromTop (4);
    footerArea = content.removeFromBottom (24);
    content.removeFromBottom (4);
    {
        static const char* const labels[] = { "RANDOM", "FAVOURITE", "SAVE", "SAVE AS...", "RENAME", "DELETE" };
        int width = 0;

        for (const auto* label : labels)
            width = std::max (width, textWidth (captionFont(), label) + 26);

        auto row = footerArea;
        const auto take = [&] (int index, int gapAfter)
        {
            auto button = takeButtonFromRight (row, width, footerArea.getY(), 24);
            button.setY (footerArea.getY() + 3);
            footerButtons[(size_t) index] = button;
            row.removeFromRight (gapAfter);
        };

        // The action constants index footerButtons, which paintHeader() labels by position, so
        // they must agree with the label order. The 14 pixel gaps part the buttons into pairs.
        take (actionDelete, 4);
        take (actionRename, 14);
        take (actionSaveAs, 4);
        take (actionSave, 14);
        take (actionFavourite, 4);
        take (actionRandom, 0);
    }

    // Body: left column, list, info pane.
    auto left = content.removeFromLeft (std::min (220, content.getWidth()));
    content.removeFromLeft (4);
    auto right = content;

    if (infoShown)
    {
        infoWidth = infoWidth < 180 ? 180 : std::min ({ infoWidth, right.getWidth() / 2, 640 });
        infoArea = right.removeFromRight (infoWidth);
        splitterArea = right.removeFromRight (8);
    }
    else
    {
        infoArea = {};
        splitterArea = {};
    }

    libraryCaption = left.removeFromTop (16);
    {
        auto row = left.removeFromTop (18);
        static const char* const labels[] = { "NEW", "RENAME", "DELETE", "OPEN FOLDER" };

        for (size_t i = 0; i < 4; ++i)
        {
            folderButtons[i] = row.removeFromLeft (chipWidth (labels[i]));
            row.removeFromLeft (4);
        }
    }
    left.removeFromTop (4);

    // A row takes 18 pixels of chip and 3 of gap, plus 6 for the strip's edges. Five rows want
    // 111, but with 160 left in the column the strip stops at half, 80, to leave room for the
    // tree. Without tags it keeps one row's 27.
    const auto wanted = tagRowCount (library.tags) * 21 + 6;
    const auto stripHeight = wanted < 27 ? 27 : std::min (wanted, std::max (27, left.getHeight() / 2));
    tagStrip = left.removeFromBottom (stripHeight);
    tagCaption = left.removeFromBottom (16);
    left.removeFromBottom (4);
    treeArea = left;

    listHeader = right.removeFromTop (20);
    listArea = right.withTrimmedRight (std::min (7, right.getWidth()));
    scrollbarArea = { listArea.getRight() + 1, listArea.getY(), std::max (0, std::min (6, right.getWidth() - 1)),
                      listArea.getHeight() };
    {
        // The first 20 pixels stay free for the play icon. Fixed columns are cut from the right
        // and the name, index 0, takes the remainder; indices must match the captions in
        // paintList().
        auto header = listHeader;
        header.removeFromLeft (20);
        header.removeFromRight (6);
        columnAreas[3] = header.removeFromRight (110);
        columnAreas[2] = header.removeFromRight (120);
        columnAreas[1] = header.removeFromRight (110);
        columnAreas[0] = header;
    }

    if (infoShown)
    {
        auto pane = infoArea;
        infoTitle = pane.removeFromTop (24);
        pane.removeFromTop (4);
        authorField = pane.removeFromTop (34);
        categoryField = pane.removeFromTop (34);
        descriptionField = pane.removeFromTop (60);
        // 81 pixels hold the 18 pixel caption and three chip rows, whose tops infoTagArea() puts
        // at 18, 39 and 60.
        tagsField = pane.removeFromBottom (81);
        pane.removeFromBottom (4);
        notesField = pane;
    }
    else
    {
        infoTitle = authorField = categoryField = descriptionField = notesField = tagsField = {};
    }

    layoutDialog();

    // The 20 pixels left of the editor are where paintHeader() draws the magnifier.
    searchBox.setBounds (searchArea.getX() + 20, searchArea.getY() + 2,
                         std::max (0, std::max (0, searchArea.getWidth() - 40) - 2),
                         std::max (0, searchArea.getHeight() - 4));
    notesEditor.setBounds (notesField.getX() + 1, notesField.getY() + 19, std::max (0, notesField.getWidth() - 2),
                           std::max (0, std::max (0, notesField.getHeight() - 18) - 2));
    // paint() skips the info pane in sheetMode, so the editor has to disappear with it.
    notesEditor.setVisible (infoShown && ! sheetMode);
}

// Centres a box 102 high, or 136 with a text field, which pushes the buttons down by the same 34.
// Either way they end 16 pixels above the bottom: 68 + 18 + 16 = 102. The form follows dialogKind,
// so a change of kind needs a new call.
void PatchBrowser::layoutDialog()
{
    const auto W = getWidth(), H = getHeight();
    const auto withField = dialogHasField (dialogKind);
    const auto f = withField ? 1 : 0;

    dialogBox = { (W - 480) / 2, (H - 34 * f - 102) / 2, 480, withField ? 136 : 102 };
    dialogFieldArea = withField ? Area (dialogBox.getX() + 16, dialogBox.getY() + 44, 448, 28) : Area();

    const auto confirmWidth = std::min (textWidth (captionFont(), "OVERWRITE") + 34, 448);
    const auto buttonTop = dialogBox.getY() + 68 + 34 * f;
    confirmButton = { dialogBox.getX() + 464 - confirmWidth, buttonTop, confirmWidth, 18 };
    // Cancel matches confirm until the 448 pixel inner width runs out: a confirm of 300 leaves 444
    // - 300 = 144.
    const auto cancelWidth = std::min (confirmWidth, std::max (0, 444 - confirmWidth));
    cancelButton = { confirmButton.getX() - 4 - cancelWidth, buttonTop, cancelWidth, 18 };

    dialogField.setBounds (dialogFieldArea.getX() + 6, dialogFieldArea.getY() + 3,
                           std::max (0, dialogFieldArea.getWidth() - 12), std::max (0, dialogFieldArea.getHeight() - 6));
}

// visibleRow counts from the top of the visible list; the index into rows is that plus listScroll.
juce::Rectangle<int> PatchBrowser::rowArea (int visibleRow) const
{
    return { listArea.getX(), listArea.getY() + 20 * visibleRow, listArea.getWidth(), 20 };
}

juce::Rectangle<int> PatchBrowser::playIconArea (int visibleRow) const
{
    const auto d = listArea.getWidth() < 20 ? listArea.getWidth() - 14 : 6;
    return { listArea.getX() + d / 2, listArea.getY() + 20 * visibleRow + 3, 14, 14 };
}

// Combines the column's x and width with the row's y and height. paintList() computes the same
// band itself, so change both together.
juce::Rectangle<int> PatchBrowser::ratingArea (juce::Rectangle<int> row) const
{
    const auto& rating = columnAreas[3];
    return { rating.getX(), row.getY() + 5, std::max (0, rating.getWidth() - 10), std::max (0, row.getHeight() - 10) };
}

// Takes an index into treeRows and subtracts the scroll here, unlike rowArea(). With treeScroll 3,
// row 5 starts 2 + 36 = 38 pixels down.
juce::Rectangle<int> PatchBrowser::treeRowArea (int treeRow) const
{
    return { treeArea.getX(), treeArea.getY() + 2 + 18 * (treeRow - treeScroll), treeArea.getWidth(), 18 };
}

// A chip's place depends on the widths before it, so the flow is replayed from the first tag. Rows
// below the strip's bottom still get a rectangle, which paintTagStrip() clips.
juce::Rectangle<int> PatchBrowser::tagChipArea (int tagIndex) const
{
    if (! juce::isPositiveAndBelow (tagIndex, library.tags.size()))
        return {};

    const auto start = tagStrip.getX() + 4;
    auto x = start, y = tagStrip.getY() + 3;

    for (int i = 0; i <= tagIndex; ++i)
    {
        const auto w = chipWidth (library.tags[i]);

        if (x + w > tagStrip.getRight() - 4 && x > start)
        {
            x = start;
            y += 21;
        }

        if (i == tagIndex)
            return { x, y, w, 18 };

        x += w + 4;
    }

    return {};
}

// The index after the last tag stands for the + TAG chip; with nothing selected that is index 0.
// Widths are measured on the text paintInfo() draws. An empty result means out of range or no
// room.
juce::Rectangle<int> PatchBrowser::infoTagArea (int chipIndex) const
{
    const auto* sound = selectedSound();
    const auto tagCount = sound != nullptr ? sound->tags.size() : 0;

    if (! juce::isPositiveAndBelow (chipIndex, tagCount + 1))
        return {};

    // Chips must end within the field: at a height of 81 a fourth row would end at 99, so it is
    // dropped.
    const auto limit = tagsField.getY() + 18 + std::max (0, tagsField.getHeight() - 18);
    auto x = tagsField.getX(), y = tagsField.getY() + 18;

    for (int i = 0; i <= chipIndex; ++i)
    {
        const auto text = i < tagCount ? sound->tags[i] + "  x" : juce::String ("+ TAG");
        const auto w = chipWidth (text);

        if (x + w > tagsField.getRight())
        {
            x = tagsField.getX();
            y += 21;
        }

        if (i == chipIndex)
            return y + 18 > limit ? juce::Rectangle<int>() : juce::Rectangle<int> (x, y, w, 18);

        x += w + 4;
    }

    return {};
}

juce::Rectangle<int> PatchBrowser::resetTagsArea() const
{
    const auto w = chipWidth ("RESET");
    return { tagsField.getRight() - w, tagsField.getY() + 1, w, 16 };
}

juce::Rectangle<int> PatchBrowser::manageArea() const
{
    const auto w = chipWidth ("MANAGE");
    return { tagCaption.getX() + std::max (0, tagCaption.getWidth() - 2) - w,
             tagCaption.getY() + (tagCaption.getHeight() - 15) / 2, w, 15 };
}
} // namespace vantorel
