/*
 * Draws the browser's own surface from state and rectangles prepared elsewhere; the paint methods
 * assign no members. paint() runs the panels in a fixed order and ends with the dialog, which
 * covers them, while in sheetMode the dialog is drawn alone. Highlights come from one shared hover
 * record, a kind plus an index whose meaning depends on that kind. Listed sounds are reached
 * through rows, which holds indices into library.sounds. Chips, wells, captions and stars go
 * through common helpers, so the panels look alike. The last two methods show and hide the tag
 * manager that is laid over the browser.
 */
#include "ui/browser/PatchBrowser.h"

#include "state/PatchStorage.h"
#include "ui/browser/BrowserStyle.h"
#include "ui/browser/TagManagerPanel.h"
#include "ui/toolkit/PaintingHelpers.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
namespace style = browserstyle;
using Area = juce::Rectangle<int>;
using AreaF = juce::Rectangle<float>;

AreaF halfPixelInset (Area area, float extra = 0.0f)
{
    return { (float) area.getX() + 0.5f + extra, (float) area.getY() + 0.5f + extra,
             std::max (0.0f, (float) area.getWidth() - 1.0f - 2.0f * extra),
             std::max (0.0f, (float) area.getHeight() - 1.0f - 2.0f * extra) };
}

void drawTextIn (juce::Graphics& g, const juce::String& text, Area area, const juce::Font& font, juce::Colour colour,
                 juce::Justification justification = juce::Justification::centredLeft)
{
    g.setFont (font);
    g.setColour (colour);
    // The final argument makes text that does not fit end in an ellipsis.
    g.drawText (text, area, justification, true);
}

// The slash is added before the prefix test so that a folder "Lead" takes in "Lead/Soft" but not
// "Leads".
bool isInOrBelow (const juce::String& folderPath, const juce::String& path)
{
    return folderPath == path || folderPath.startsWith (path + "/");
}
} // namespace

// The states have a fixed precedence: disabled beats selected, which beats hovered. A selected
// chip therefore looks the same with or without the pointer on it, and a disabled one ignores the
// override colour.
void PatchBrowser::paintChip (juce::Graphics& g, Area area, const juce::String& text, bool selected, bool hovered,
                              bool enabled, juce::uint32 accentOverride)
{
    const auto r = halfPixelInset (area);
    const auto r2 = halfPixelInset (area, 0.5f);
    const auto corner = style::controlCorner();
    const juce::Colour overrideColour (accentOverride);
    // accentOverride is ARGB, and zero alpha means no override. A plain RGB value such as
    // 0x00ff0000 would therefore be ignored; callers pass getARGB().
    const auto hasOverride = overrideColour.getAlpha() != 0;
    juce::Colour fill, outline, ink;

    if (! enabled)
    {
        // The cast picks the byte overload of withAlpha(), where 0x73 is 115 of 255, about 45
        // percent; elsewhere the float overload takes a fraction from 0 to 1.
        fill = style::fieldFill().withAlpha ((juce::uint8) 0x73);
        outline = style::fieldEdge().withAlpha ((juce::uint8) 0x40);
        ink = style::fieldMuted().withAlpha ((juce::uint8) 0x66);
    }
    else if (selected)
    {
        fill = hasOverride ? overrideColour : style::fieldAccent();
        ink = style::fieldOnAccent();
    }
    else if (hovered && hasOverride)
    {
        fill = style::fieldFill().overlaidWith (overrideColour.withAlpha ((juce::uint8) 0x29));
        outline = overrideColour;
        ink = overrideColour;
    }
    else if (hovered)
    {
        const auto base = style::fieldFill();
        // Darkens the base by about 6 percent before the hover tint is applied; the cast drops the
        // fraction, so 200 becomes 188.
        const auto scale = [] (juce::uint8 c) { return (juce::uint8) (c * 0.9433963f); };
        fill = style::hoverTint (juce::Colour (scale (base.getRed()), scale (base.getGreen()), scale (base.getBlue()),
                                               base.getAlpha()));
        outline = style::fieldEdge().withAlpha (0.9f);
        ink = style::fieldText();
    }
    else
    {
        fill = style::fieldFill();
        outline = style::fieldEdge().withAlpha (0.45f);
        ink = style::fieldMuted();
    }

    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);

    // A default-constructed colour is transparent, so the selected state, which leaves outline
    // unset, gets no stroke.
    if (! outline.isTransparent())
    {
        g.setColour (outline);
        g.drawRoundedRectangle (r2, corner, 1.0f);
    }

    drawTextIn (g, text, area, captionFont(), ink, juce::Justification::centred);
}

// Fill and stroke use the same insets as a chip, half a pixel and one pixel. Nothing is clipped
// here, so callers that draw scrolling content inside a well set their own clip, one pixel in, to
// keep its edge intact.
void PatchBrowser::paintWell (juce::Graphics& g, Area area)
{
    g.setColour (style::fieldFill());
    g.fillRoundedRectangle (halfPixelInset (area), style::controlCorner());
    g.setColour (style::fieldEdge().withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle ((float) area.getX() + 1.0f, (float) area.getY() + 1.0f,
                            std::max (0.0f, (float) area.getWidth() - 2.0f), std::max (0.0f, (float) area.getHeight() - 2.0f),
                            style::controlCorner(), 1.0f);
}

void PatchBrowser::paintCaption (juce::Graphics& g, Area area, const juce::String& text)
{
    drawTextIn (g, text, area, captionFont(), style::fieldMuted());
}

void PatchBrowser::paintStars (juce::Graphics& g, Area area, int rating, int hoveredStar)
{
    // Stars are square cells packed from the left: an area of 100 by 10 gives cells of 10, so the
    // five fill the left half.
    const auto s = std::min (area.getWidth() / 5, area.getHeight());
    // hoveredStar is a zero-based star, or -1 for none. While set it replaces the rating as a
    // preview: hovering star 2 lights three stars even when the rating is 5, and the accent colour
    // tells the preview from the stored value.
    const auto lit = hoveredStar == -1 ? rating : hoveredStar + 1;

    for (int i = 0; i < 5; ++i)
    {
        const AreaF box ((float) (area.getX() + i * s + 1), (float) (area.getY() + area.getHeight() / 2 - s / 2 + 1),
                         (float) std::max (0, s - 2), (float) std::max (0, s - 2));
        juce::Path star;
        addStar (star, box);

        if (i < lit)
        {
            g.setColour (hoveredStar == -1 ? style::fieldWarning() : style::fieldAccent());
            g.fillPath (star);
            continue;
        }

        g.setColour (style::fieldEdge().withAlpha ((juce::uint8) 0x33));
        g.fillPath (star);
        g.setColour (hoveredStar == -1 ? style::fieldEdge().withAlpha ((juce::uint8) 0x99)
                                       : style::fieldAccent().withAlpha ((juce::uint8) 0xcc));
        g.strokePath (star, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// The dialog goes last so that its veil dims the panels already drawn. In sheetMode the background
// is not filled either, so whatever lies behind the component is left to show around the dialog.
void PatchBrowser::paint (juce::Graphics& g)
{
    if (! sheetMode)
    {
        g.fillAll (style::background());
        style::paintCardBackground (g, getLocalBounds().toFloat());
        paintHeader (g);
        paintTree (g);
        paintTagStrip (g);
        paintList (g);
        paintInfo (g);
    }

    paintDialog (g);
}

void PatchBrowser::paintHeader (juce::Graphics& g)
{
    g.setColour (style::fieldEdge().withAlpha (0.35f));
    g.fillRect (headerArea.getX() + 1, headerArea.getBottom() - 1, headerArea.getWidth() - 2, 1);

    drawTextIn (g, "BROWSER", titleArea.withTrimmedLeft (4), titleFont(), style::fieldText());

    juce::String counts;

    // A single picked sound is not worth a count, so the prefix appears from two on: "3 PICKED   |
    // 12 OF 340 SOUNDS". The first number of the pair is the listed rows, the second the whole
    // library.
    if (picked.size() >= 2)
        counts << (int) picked.size() << " PICKED   |   ";

    counts << (int) rows.size() << " OF " << (int) library.sounds.size() << " SOUNDS";
    drawTextIn (g, counts, countArea, captionFont(), style::fieldMuted(), juce::Justification::centredRight);

    g.setColour (hover.kind == hitClose ? style::fieldWarning() : style::fieldMuted());
    drawCross (g, closeButton.toFloat().reduced (2.0f), 1.8f);

    {
        const auto box = rescanButton.toFloat().reduced (2.0f);
        const auto radius = box.getWidth() / 2.0f;
        juce::Path arc;
        // Angles are in radians clockwise from the top, so the arc runs from just right of the top
        // almost all the way round and leaves a gap of about 0.8 there. The final true starts a
        // new sub-path; the arrowhead is then placed on the arc's first point.
        arc.addCentredArc (box.getCentreX(), box.getCentreY(), radius, radius, 0.0f, 0.5f, 5.9831853f, true);
        const auto p = arc.getPointAlongPath (0.0f);
        g.setColour (hover.kind == hitRescanButton ? style::fieldText() : style::fieldMuted());
        g.strokePath (arc, juce::PathStrokeType (1.4f));
        juce::Path head;
        head.addTriangle (p.x - 3.0f, p.y - 2.5f, p.x + 2.5f, p.y - 3.5f, p.x + 0.5f, p.y + 2.5f);
        g.fillPath (head);
    }

    paintWell (g, searchArea);
    {
        // The glass and its handle end 18.5 pixels in, inside the 20 that resized() keeps clear of
        // the search editor.
        g.setColour (style::fieldMuted());
        const auto x = (float) searchArea.getX();
        const auto cy = (float) (searchArea.getY() + searchArea.getHeight() / 2);
        g.drawEllipse (x + 8.0f, cy - 4.0f, 8.0f, 8.0f, 1.2f);
        g.drawLine (x + 15.0f, cy + 3.0f, x + 18.5f, cy + 6.5f, 1.2f);
    }

    {
        // Builds one summary line from the parts that apply, for example "Bass  >  Sub   |   Warm
        // + Dark   |   FAVOURITES". An empty selectedFolder stands for the whole library, so the
        // line is never blank at the start.
        juce::StringArray parts;
        parts.add (selectedFolder.isEmpty() ? juce::String ("ALL SOUNDS") : selectedFolder.replace ("/", "  >  "));

        if (! tagFilters.isEmpty())
            parts.add (tagFilters.joinIntoString (" + "));

        if (favouritesOnly)
            parts.add ("FAVOURITES");

        const auto active = hasActiveFilter();
        drawTextIn (g, parts.joinIntoString ("   |   "), filterArea, captionFont(),
                    active ? style::fieldText() : style::fieldMuted());

        // The cross is drawn while a filter is active, but its slot stays reserved in the layout,
        // so the text beside it does not shift.
        if (active)
        {
            g.setColour (hover.kind == hitClearFilters ? style::fieldWarning() : style::fieldMuted());
            drawCross (g, clearFiltersButton.toFloat().reduced (2.5f), 1.3f);
        }
    }

    // The numbers 0 to 5 passed below run from left to right over the preview, octave, length and
    // info buttons. They have to match the index stored in hover for hitToolbarItem, or the wrong
    // chip lights up.
    const auto toolbarHover = [this] (int item) { return hover.kind == hitToolbarItem && hover.index == item; };
    paintChip (g, favouritesButton, "FAVOURITES", favouritesOnly, hover.kind == hitFavouritesToggle, true);
    paintChip (g, previewToggle, previewOnSelect ? "[x] PREVIEW" : "[  ] PREVIEW", previewOnSelect, toolbarHover (0), true);
    // The octave and length chips are greyed out while previewOnSelect is off.
    paintChip (g, octaveDownButton, "-  C" + juce::String (previewOctave), false, toolbarHover (1), previewOnSelect);
    paintChip (g, octaveUpButton, "+", false, toolbarHover (2), previewOnSelect);
    paintChip (g, lengthDownButton, "-  LEN " + juce::String (previewSeconds, 1) + "s", false, toolbarHover (3),
               previewOnSelect);
    paintChip (g, lengthUpButton, "+", false, toolbarHover (4), previewOnSelect);
    paintChip (g, infoToggle, "INFO", infoShown, toolbarHover (5), true);

    static const char* const footerLabels[] = { "RANDOM", "FAVOURITE", "SAVE", "SAVE AS...", "RENAME", "DELETE" };

    // i serves as label position, button index, hover index and action number at once, so the four
    // orders must stay identical.
    for (int i = 0; i < 6; ++i)
        paintChip (g, footerButtons[(size_t) i], footerLabels[i], false,
                   hover.kind == hitFooterButton && hover.index == i, canRunAction (i));

    const auto footerText = footerArea.withTrimmedLeft (2).withWidth (std::max (0, footerArea.getWidth() - 2));
    const auto loadedText = "LOADED  " + currentSoundName();
    drawTextIn (g, loadedText, footerText, captionFont(), style::fieldMuted());

    // The marker follows the loaded name with a 10 pixel gap. For a long name its start is capped
    // at the right edge, leaving a zero-width box rather than one that begins outside the footer.
    if (edited)
    {
        const auto start = footerText.getX() + textWidth (captionFont(), loadedText) + 10;
        drawTextIn (g, "EDITED", footerText.withLeft (std::min (start, footerText.getRight())), captionFont(),
                    style::fieldWarning());
    }
}

void PatchBrowser::paintTree (juce::Graphics& g)
{
    paintCaption (g, libraryCaption.withTrimmedLeft (2), "LIBRARY");

    static const char* const folderLabels[] = { "NEW", "RENAME", "DELETE", "OPEN FOLDER" };

    for (int i = 0; i < 4; ++i)
        paintChip (g, folderButtons[(size_t) i], folderLabels[i], false, hover.kind == hitFolderButton && hover.index == i,
                   canRunFolderAction (i));

    paintWell (g, treeArea);

    // The saved state restores the old clip when the function ends. Within it, partly scrolled
    // rows cannot spill over the well's edge.
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (treeArea.reduced (1));

    const auto total = (int) treeRows.size();
    const auto fitting = treeArea.getHeight() / 18;

    if (total > fitting)
    {
        // The thumb's share of the track equals the share of rows that fit, but not below 16
        // pixels. A tree 186 high fits 10 rows on a track of 180; with 40 rows the thumb is 45,
        // and at treeScroll 15 of 30 it sits halfway down the remaining 135.
        const auto track = (float) std::max (0, treeArea.getHeight() - 6);
        const auto thumbHeight = std::max (16.0f, (float) fitting * track / (float) total);
        const auto width = (float) std::max (0, std::min (treeArea.getWidth(), 5) - 3);
        const auto x = (float) (treeArea.getRight() - std::min (treeArea.getWidth(), 5)) + 1.5f;
        const auto y = (float) treeArea.getY() + 3.0f
                       + (track - thumbHeight) * (float) treeScroll / (float) std::max (1, total - fitting);
        g.setColour (style::fieldMuted().withAlpha (0.5f));
        g.fillRoundedRectangle (x, y, width, thumbHeight, std::min (width / 2.0f, style::scrollbarCorner()));
    }

    for (int k = 0; k < total; ++k)
    {
        const auto& row = treeRows[(size_t) k];
        const auto band = treeRowArea (k);

        // treeRowArea() also returns places for rows scrolled out of view, so those are skipped
        // before any drawing.
        if (! band.intersects (treeArea))
            continue;

        const auto selected = row.path == selectedFolder;
        const auto hovered = hover.kind == hitTreeRow && hover.index == k;

        if (selected || hovered)
        {
            g.setColour (selected ? style::fieldAccent().withAlpha ((juce::uint8) 0x29) : style::fieldAccent().withAlpha (0.07f));
            g.fillRect (band.getX() + 2, band.getY(), std::max (0, band.getWidth() - 4), 18);

            if (selected)
            {
                g.setColour (style::fieldAccent());
                g.fillRect (band.getX() + 2, band.getY(), 2, 18);
            }
        }

        // Depth 0 is indented 14 pixels, depth 2 by 42. The disclosure triangle starts 12 pixels
        // left of the text, so it fits in the last indent step and names line up whether or not a
        // row has children.
        const auto indent = 14 * (row.depth + 1);
        const auto textBox = band.withTrimmedLeft (indent);

        if (row.hasChildren)
        {
            juce::Path triangle;
            addDisclosureTriangle (triangle, { (float) (textBox.getX() - 12), (float) band.getY() + 4.5f, 8.0f, 9.0f },
                                   row.expanded);
            g.setColour (selected ? style::fieldAccent() : style::fieldMuted());
            g.fillPath (triangle);
        }

        const auto ink = selected ? style::fieldAccent()
                         : hovered ? style::fieldText()
                                   : (row.depth == 0 ? style::fieldText() : style::fieldMuted());
        drawTextIn (g, row.name, textBox, row.depth == 0 ? titleFont() : bodyFont(), ink);

        if (row.depth == 0)
        {
            // Counts over the whole library, subfolders included, so filters and search do not
            // alter the number. It is recounted for each visible top-level row on every paint.
            const auto count = std::count_if (library.sounds.begin(), library.sounds.end(), [&row] (const PatchEntry& s)
                                              { return isInOrBelow (s.folderPath(), row.path); });
            drawTextIn (g, juce::String ((int) count), textBox.withTrimmedRight (10), captionFont(),
                        style::fieldMuted().withAlpha ((juce::uint8) 0xb2), juce::Justification::centredRight);
        }
    }
}

void PatchBrowser::paintTagStrip (juce::Graphics& g)
{
    paintCaption (g, tagCaption.withTrimmedLeft (2), "TAGS");
    const auto manage = manageArea();
    paintChip (g, manage, "MANAGE", false, hover.kind == hitManageTags, true);

    if (! tagFilters.isEmpty())
    {
        // The counter shares the caption row and stops 6 pixels short of the MANAGE chip, whose
        // width is taken from manageArea().
        const Area counter (tagCaption.getX() + 2, tagCaption.getY(),
                            std::max (0, tagCaption.getWidth() - 2 - manage.getWidth() - 8), tagCaption.getHeight());
        drawTextIn (g, juce::String (tagFilters.size()) + " ON", counter, captionFont(), style::fieldAccent(),
                    juce::Justification::centredRight);
    }

    paintWell (g, tagStrip);
    juce::Graphics::ScopedSaveState clip (g);
    // tagChipArea() keeps flowing past the bottom when the strip's height was capped, so the clip
    // is what cuts off the surplus rows.
    g.reduceClipRegion (tagStrip.reduced (1));

    for (int i = 0; i < library.tags.size(); ++i)
        paintChip (g, tagChipArea (i), library.tags[i], tagFilters.contains (library.tags[i]),
                   hover.kind == hitTagChip && hover.index == i, true);
}

void PatchBrowser::paintList (juce::Graphics& g)
{
    static const char* const headers[] = { "NAME", "CATEGORY", "AUTHOR", "RATING" };

    for (int i = 0; i < 4; ++i)
    {
        auto cell = columnAreas[(size_t) i].withTrimmedLeft (2);

        // The sorted column shows its direction, pointing up for ascending. The triangle is 7
        // wide, so the caption moves right by 10 to leave a gap.
        if (i == sortColumn)
        {
            const auto tx = (float) cell.getX();
            const auto cy = (float) (columnAreas[(size_t) i].getY() + columnAreas[(size_t) i].getHeight() / 2);
            juce::Path triangle;

            if (sortAscending)
                triangle.addTriangle (tx, cy + 2.0f, tx + 7.0f, cy + 2.0f, tx + 3.5f, cy - 2.0f);
            else
                triangle.addTriangle (tx, cy - 2.0f, tx + 7.0f, cy - 2.0f, tx + 3.5f, cy + 2.0f);

            g.setColour (style::fieldAccent());
            g.fillPath (triangle);
            drawTextIn (g, headers[i], cell.withTrimmedLeft (10), captionFont(), style::fieldAccent());
        }
        else
        {
            const auto hovered = hover.kind == hitColumnHeader && hover.index == i;
            drawTextIn (g, headers[i], cell, captionFont(), hovered ? style::fieldText() : style::fieldMuted());
        }
    }

    g.setColour (style::fieldEdge().withAlpha (0.35f));
    g.fillRect (listHeader.getX(), listHeader.getBottom() - 1, listHeader.getWidth(), 1);

    paintWell (g, listArea);

    const auto total = (int) rows.size();
    const auto visible = visibleRowCount();

    if (total > visible)
    {
        const AreaF track ((float) scrollbarArea.getX() + 1.0f, (float) scrollbarArea.getY() + 1.0f,
                           (float) std::max (0, scrollbarArea.getWidth() - 2), (float) std::max (0, scrollbarArea.getHeight() - 2));
        const auto corner = std::min (track.getWidth() / 2.0f, style::scrollbarCorner());
        g.setColour (style::fieldFill());
        g.fillRoundedRectangle (track, corner);
        g.setColour (style::fieldEdge().withAlpha (0.35f));
        g.drawRoundedRectangle (track.reduced (0.5f), corner, 1.0f);

        // Same proportion as in the tree, with a minimum of 20. With 10 of 40 rows visible on a
        // track of 200 the thumb is 50, and at listScroll 15 of 30 it starts 75 pixels down.
        const auto thumbHeight = std::max (20.0f, (float) visible * track.getHeight() / (float) total);
        const auto thumbY = track.getY() + (track.getHeight() - thumbHeight) * (float) listScroll / (float) std::max (1, total - visible);
        g.setColour (style::fieldMuted().withAlpha ((juce::uint8) 0xb2));
        g.fillRoundedRectangle (track.getX() + 1.0f, thumbY, std::max (0.0f, track.getWidth() - 2.0f), thumbHeight, corner);
    }

    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (listArea.reduced (1));

    // Looked up once before the loop; it is compared with soundIndex below, so it is a position in
    // library.sounds and not in rows.
    const auto loaded = findLoadedSound();
    const auto& nameColumn = columnAreas[0];

    for (int j = 0; j < visible && listScroll + j < total; ++j)
    {
        // Three numbers are in play here: j is the place on screen, row the index into rows,
        // soundIndex the index into library.sounds. hover.index is compared with j, currentRow
        // with row, and picks with soundIndex. With listScroll 10, j 2 means row 12, whatever
        // sound rows[12] names.
        const auto row = listScroll + j;
        const auto soundIndex = rows[(size_t) row];
        const auto& sound = library.sounds[(size_t) soundIndex];
        const auto y = listArea.getY() + 20 * j;
        const Area band (listArea.getX() + 1, y, std::max (0, listArea.getWidth() - 2), 20);
        // The play icon and the stars have hover kinds of their own; counting them as well keeps
        // the row highlighted while the pointer is on them.
        const auto rowHovered = (hover.kind == hitSoundRow || hover.kind == hitPlayIcon || hover.kind == hitRatingStars)
                                && hover.index == j;
        bool showPlay = false;

        if (row == currentRow || isPicked (soundIndex))
        {
            g.setColour (style::fieldAccent().withAlpha (row == currentRow ? 0.18f : 0.12f));
            g.fillRect (band);
            g.setColour (style::fieldAccent());
            g.fillRect (band.getX(), y, 3, 20);
            // The current row keeps its play icon; a row that is merely picked shows it on hover,
            // so a large selection is not full of icons.
            showPlay = row == currentRow || rowHovered;
        }
        else if (rowHovered)
        {
            g.setColour (style::fieldAccent().withAlpha (0.07f));
            g.fillRect (band);
            showPlay = true;
        }
        else if (j > 0)
        {
            // Separators go between plain rows: the first row needs none under the header, and
            // tinted rows are set apart by their band.
            g.setColour (style::fieldEdge().withAlpha (0.18f));
            g.fillRect (listArea.getX() + 6, y, listArea.getWidth() - 12, 1);
        }

        if (showPlay)
        {
            const auto icon = playIconArea (j).toFloat();
            const auto iconHovered = hover.kind == hitPlayIcon && hover.index == j;
            g.setColour (iconHovered ? style::fieldAccent() : style::fieldMuted().withAlpha ((juce::uint8) 0x8c));
            g.drawEllipse (icon.getX() + 0.5f, icon.getY() + 0.5f, 13.0f, 13.0f, 1.0f);
            juce::Path triangle;
            triangle.addTriangle (icon.getX() + 4.0f, icon.getY() + 3.5f, icon.getX() + 4.0f, icon.getY() + 10.5f,
                                  icon.getX() + 11.0f, icon.getY() + 7.0f);
            g.setColour (iconHovered ? style::fieldAccent() : style::fieldMuted());
            g.fillPath (triangle);
        }

        // The loaded sound is marked with a dot at the right edge, independent of selection, so it
        // can sit on a row that is not current.
        if (soundIndex == loaded)
        {
            g.setColour (style::fieldWarning());
            g.fillEllipse ((float) listArea.getRight() - 8.0f, (float) y + 7.0f, 6.0f, 6.0f);
        }

        // Cells take x and width from the header columns, so text follows the captions. The 6
        // pixels removed keep long text from touching the next column.
        const auto column = [y] (const Area& c) { return Area (c.getX(), y, std::max (0, c.getWidth() - 6), 20); };
        drawTextIn (g, sound.name, column (nameColumn), row == currentRow ? titleFont() : bodyFont(),
                    row == currentRow ? style::fieldText() : style::fieldText().withAlpha ((juce::uint8) 0xd9));
        drawTextIn (g, sound.category, column (columnAreas[1]), bodyFont(), style::fieldMuted());
        drawTextIn (g, sound.author, column (columnAreas[2]), bodyFont(), style::fieldMuted());

        const auto& rating = columnAreas[3];
        // The band has to match ratingArea(). Rows other than the hovered one get -1 and show
        // their stored rating.
        paintStars (g, Area (rating.getX(), y + 5, std::max (0, rating.getWidth() - 10), 10), sound.rating,
                    hover.kind == hitRatingStars && hover.index == j ? hoverStar : -1);
    }
}

void PatchBrowser::paintInfo (juce::Graphics& g)
{
    if (! infoShown)
        return;

    {
        // dragMode 1 keeps the grip lit even when hover reports something else.
        const auto live = hover.kind == hitSplitter || dragMode == 1;
        g.setColour (live ? style::fieldAccent() : style::fieldEdge().withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (juce::Rectangle<float> (3.0f, 40.0f).withCentre (splitterArea.toFloat().getCentre()), 1.5f);
    }

    // Without a selection the pane is still drawn, with a blank title and dashes in muted ink, so
    // its layout does not jump when a sound is chosen.
    const auto* sound = selectedSound();
    const auto ink = sound != nullptr ? style::fieldText() : style::fieldMuted();

    drawTextIn (g, sound != nullptr ? sound->name : juce::String(), infoTitle, style::font (16.0f, true, 0.0f), ink);

    if (sound != nullptr && sound->favourite)
    {
        const auto slot = infoTitle.withLeft (infoTitle.getRight() - std::min (18, infoTitle.getWidth()));
        juce::Path star;
        addStar (star, juce::Rectangle<float> (15.0f, 15.0f).withCentre (slot.toFloat().getCentre()));
        g.setColour (style::fieldWarning());
        g.fillPath (star);
    }

    // area is passed by value, so cutting the caption off the top leaves the member rectangle
    // untouched.
    const auto field = [&] (Area area, const char* caption, const juce::String& value, int lines)
    {
        const auto captionArea = area.removeFromTop (std::min (area.getHeight(), 18));
        paintCaption (g, captionArea, caption);
        g.setFont (bodyFont());
        g.setColour (ink);

        // A minimum scale of 1.0 stops drawFittedText() from squeezing the glyphs; longer text is
        // wrapped over at most the given number of lines.
        if (lines == 1)
            g.drawText (value, area, juce::Justification::topLeft, true);
        else
            g.drawFittedText (value, area, juce::Justification::topLeft, lines, 1.0f);
    };

    field (authorField, "AUTHOR", sound != nullptr ? sound->author : juce::String ("-"), 1);
    field (categoryField, "CATEGORY", sound != nullptr ? sound->category : juce::String ("-"), 1);
    field (descriptionField, "DESCRIPTION", sound != nullptr ? sound->description : juce::String ("-"), 4);

    {
        // Caption and well are drawn here; the text itself belongs to notesEditor, a child that
        // resized() places inside this well.
        auto notes = notesField;
        paintCaption (g, notes.removeFromTop (std::min (notes.getHeight(), 18)), "NOTES");
        paintWell (g, notes);
    }

    paintCaption (g, tagsField.withHeight (std::min (18, tagsField.getHeight())), "TAGS");

    // infoTagArea(0) would still yield a place for + TAG with nothing selected, so this return is
    // what keeps that chip from being drawn.
    if (sound == nullptr)
        return;

    for (int i = 0; i < sound->tags.size(); ++i)
    {
        const auto area = infoTagArea (i);

        if (area.isEmpty())
            continue;

        const auto hovered = hover.kind == hitInfoTag && hover.index == i;
        // A hovered tag is passed as selected too, because the selected branch fills with the
        // override: it turns solid in the warning colour. Tags that are active filters pass 0 and
        // get the normal accent fill.
        paintChip (g, area, sound->tags[i] + "  x", tagFilters.contains (sound->tags[i]) || hovered, hovered, true,
                   hovered ? style::fieldWarning().getARGB() : 0);
    }

    const auto addArea = infoTagArea (sound->tags.size());

    if (! addArea.isEmpty())
        paintChip (g, addArea, "+ TAG", false, hover.kind == hitAddTagChip, true);

    if (canResetTags())
        paintChip (g, resetTagsArea(), "RESET", false, hover.kind == hitResetTags, true);
}

void PatchBrowser::paintDialog (juce::Graphics& g)
{
    if (dialogKind == dialogNone)
        return;

    const auto bounds = getLocalBounds().toFloat();
    // In sheetMode the veil is a stronger plain rectangle; otherwise it is rounded like the card
    // it lies on, so the corners outside the card stay undimmed.
    const auto veil = sheetMode ? style::scrim() : style::fieldText();

    if (sheetMode)
    {
        g.setColour (veil.withAlpha ((juce::uint8) 140));
        g.fillRect (bounds);
    }
    else
    {
        g.setColour (veil.withAlpha ((juce::uint8) 102));
        g.fillRoundedRectangle (bounds, style::cardCorner());
    }

    // The shadow comes before the box, which then covers its inner part.
    juce::DropShadow (veil.withAlpha ((juce::uint8) 115), 14, {}).drawForRectangle (g, dialogBox);

    const auto destructive = dialogIsDestructive();
    g.setColour (style::fieldOnAccent());
    g.fillRoundedRectangle (dialogBox.toFloat(), style::cardCorner());
    g.setColour (destructive ? style::fieldWarning() : style::fieldEdge());
    g.drawRoundedRectangle (halfPixelInset (dialogBox), style::cardCorner(), 1.0f);

    const Area titleBox (dialogBox.getX() + 16, dialogBox.getY() + 16, dialogBox.getWidth() - 32,
                         std::min (24, dialogBox.getHeight() - 32));
    drawTextIn (g, dialogTitle(), titleBox, titleFont(), destructive ? style::fieldWarning() : style::fieldText());

    // Follows the editor's actual visibility rather than the dialog kind, so an empty well is not
    // drawn for a hidden field.
    if (dialogField.isVisible())
        paintWell (g, dialogFieldArea);

    paintChip (g, cancelButton, "CANCEL", false, hover.kind == hitDialogButton && hover.index == 0, true);
    // Passed as selected so that it is filled solid and stands out from CANCEL; a destructive
    // dialog swaps the fill to the warning colour. Hover index 0 means cancel and 1 confirm.
    paintChip (g, confirmButton, dialogConfirmCaption(), true, hover.kind == hitDialogButton && hover.index == 1, true,
               (destructive ? style::fieldWarning() : style::fieldAccent()).getARGB());
}

// The panel is created on first use and then kept in tagManager, so later calls show the same
// object again.
void PatchBrowser::openTagManager()
{
    if (tagManager == nullptr)
        tagManager = std::make_unique<TagManagerPanel> (*this);

    // addChildComponent() does not make a child visible, so visibility is set here in its own
    // step.
    tagManager->setVisible (true);

    if (tagManager->getParentComponent() != this)
        addChildComponent (tagManager.get());

    tagManager->setBounds (0, 0, getWidth(), getHeight());

    // Keyboard focus can be taken by a component that is on screen, hence the check after the
    // panel has its parent and bounds.
    if (tagManager->isShowing())
        tagManager->grabKeyboardFocus();
}

// Hides the panel without destroying it, then returns keyboard focus to the browser if that is on
// screen. It also works when the panel was never created.
void PatchBrowser::closeTagManager()
{
    if (tagManager != nullptr)
        tagManager->setVisible (false);

    // The height of the tag strip depends on library.tags, so the layout is redone in case the
    // vocabulary has changed. The repaint at the end is needed because resized() does not ask for
    // one itself.
    resized();

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}
} // namespace vantorel
