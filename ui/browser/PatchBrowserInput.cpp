/*
 * Turns mouse and keyboard input into browser actions. hitTest maps a point to a Hit, runAction
 * carries that Hit out, and hitArea maps it back to a rectangle so that hovering repaints only
 * what changed. While a dialog is open, hitTest and keyPressed answer for the dialog alone. A drag
 * starts in runAction, which sets dragMode and dragOffset, goes on in mouseDrag and ends in
 * mouseUp.
 */
#include "ui/browser/PatchBrowser.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
int modifiersOf (const juce::ModifierKeys& keys)
{
    return (keys.isShiftDown() ? PatchBrowser::modifierShift : 0) | (keys.isCtrlDown() ? PatchBrowser::modifierCtrl : 0);
}

bool isModifierFree (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}
} // namespace

// The order of the tests is the priority where areas overlap, as they can through the expanded
// margins. Buttons that cannot run are passed over, so they neither highlight nor click. List hits
// carry the position on screen, to which listScroll must be added, while tree hits carry the index
// into treeRows.
PatchBrowser::Hit PatchBrowser::hitTest (juce::Point<int> p) const
{
    if (dialogKind != dialogNone)
    {
        if (cancelButton.contains (p))
            return { hitDialogButton, 0 };

        if (confirmButton.contains (p))
            return { hitDialogButton, 1 };

        return {};
    }

    // The button number is also the folder action, so the buttons must stay in the order of those
    // constants. The same holds for the footer buttons below.
    for (int i = 0; i < 4; ++i)
        if (folderButtons[(size_t) i].expanded (2).contains (p) && canRunFolderAction (i))
            return { hitFolderButton, i };

    if (closeButton.expanded (4).contains (p))
        return { hitClose, 0 };

    if (rescanButton.expanded (3).contains (p))
        return { hitRescanButton, 0 };

    const juce::Rectangle<int> toolbar[] = { previewToggle, octaveDownButton, octaveUpButton,
                                             lengthDownButton, lengthUpButton, infoToggle };

    for (int i = 0; i < 6; ++i)
        if (toolbar[i].contains (p))
            return { hitToolbarItem, i };

    if (splitterArea.contains (p))
        return { hitSplitter, 0 };

    // The scrollbar takes clicks only when there is something to scroll.
    if ((int) rows.size() > visibleRowCount() && scrollbarArea.contains (p))
        return { hitScrollbar, 0 };

    if (favouritesButton.contains (p))
        return { hitFavouritesToggle, 0 };

    if (const auto* sound = selectedSound(); sound != nullptr && infoShown)
    {
        for (int j = 0; j < sound->tags.size(); ++j)
            if (infoTagArea (j).contains (p))
                return { hitInfoTag, j };

        // The chip for adding a tag sits in the slot right after the last tag.
        if (infoTagArea (sound->tags.size()).contains (p))
            return { hitAddTagChip, 0 };

        if (canResetTags() && resetTagsArea().contains (p))
            return { hitResetTags, 0 };
    }

    if (manageArea().contains (p))
        return { hitManageTags, 0 };

    if (hasActiveFilter() && clearFiltersButton.expanded (3).contains (p))
        return { hitClearFilters, 0 };

    for (int i = 0; i < 4; ++i)
        if (columnAreas[(size_t) i].contains (p))
            return { hitColumnHeader, i };

    for (int k = 0; k < 6; ++k)
        if (footerButtons[(size_t) k].contains (p) && canRunAction (k))
            return { hitFooterButton, k };

    if (treeArea.contains (p))
    {
        for (int k = 0; k < (int) treeRows.size(); ++k)
        {
            // Rows are 18 pixels high and start 2 pixels below the top edge. With a scroll of 3,
            // row 5 starts 2 + 18 * 2 = 38 pixels down.
            const auto top = treeArea.getY() + 2 + 18 * (k - treeScroll);

            if (p.y >= top && p.y < top + 18)
                return { hitTreeRow, k };
        }
    }

    if (tagStrip.contains (p))
        for (int i = 0; i < library.tags.size(); ++i)
            if (tagChipArea (i).contains (p))
                return { hitTagChip, i };

    if (listArea.contains (p))
    {
        const auto d = listArea.getWidth() < 20 ? listArea.getWidth() - 14 : 6;
        const auto& rating = columnAreas[3];

        // Only whole rows are tested, so a strip at the bottom that is too low for a full row does
        // not answer.
        for (int l = 0; l < visibleRowCount() && listScroll + l < (int) rows.size(); ++l)
        {
            const auto top = listArea.getY() + 20 * l;

            if (p.y < top || p.y >= top + 20)
                continue;

            // The icon and the stars lie inside the row, so they are tested before the row itself.
            if (juce::Rectangle<int> (listArea.getX() + d / 2 - 2, top + 1, 18, 18).contains (p))
                return { hitPlayIcon, l };

            // The 10 pixels taken off the width must match ratingColumnStar, which divides the
            // same width into five stars.
            if (p.x >= rating.getX() && p.x < rating.getX() + std::max (0, rating.getWidth() - 10)
                && p.y >= top + 5 && p.y < top + 15)
                return { hitRatingStars, l };

            return { hitSoundRow, l };
        }
    }

    return {};
}

// The reverse of hitTest: the two must use the same margins and item order, or a highlight is left
// behind or drawn short. An empty result means the item has no place on screen now.
juce::Rectangle<int> PatchBrowser::hitArea (const Hit& hit) const
{
    const auto visibleRow = [this] (int l) -> juce::Rectangle<int>
    {
        // A remembered hit can outlive its row, for instance when a filter has shortened the list
        // since.
        if (l < 0 || listScroll + l >= (int) rows.size())
            return {};

        return rowArea (l).getIntersection (listArea);
    };

    const auto inRange = [] (int i, int size) { return juce::isPositiveAndBelow (i, size); };

    switch (hit.kind)
    {
        case hitClose: return closeButton.expanded (4);
        case hitRescanButton: return rescanButton.expanded (3);
        case hitToolbarItem:
        {
            const juce::Rectangle<int> toolbar[] = { previewToggle, octaveDownButton, octaveUpButton,
                                                     lengthDownButton, lengthUpButton, infoToggle };
            return inRange (hit.index, 6) ? toolbar[hit.index] : juce::Rectangle<int>();
        }
        case hitSplitter: return splitterArea;
        case hitScrollbar: return scrollbarArea;
        case hitFavouritesToggle: return favouritesButton;
        case hitInfoTag: return infoTagArea (hit.index);
        case hitAddTagChip:
        {
            const auto* sound = selectedSound();
            return infoTagArea (sound != nullptr ? sound->tags.size() : 0);
        }
        case hitResetTags: return resetTagsArea();
        case hitManageTags: return manageArea();
        case hitClearFilters: return clearFiltersButton.expanded (3);
        case hitColumnHeader: return inRange (hit.index, 4) ? columnAreas[(size_t) hit.index] : juce::Rectangle<int>();
        case hitFooterButton: return inRange (hit.index, 6) ? footerButtons[(size_t) hit.index] : juce::Rectangle<int>();
        case hitFolderButton:
            return inRange (hit.index, 4) ? folderButtons[(size_t) hit.index].expanded (2) : juce::Rectangle<int>();
        case hitTreeRow:
            return inRange (hit.index, (int) treeRows.size()) ? treeRowArea (hit.index).getIntersection (treeArea)
                                                              : juce::Rectangle<int>();
        case hitTagChip: return tagChipArea (hit.index).getIntersection (tagStrip);
        // The icon and the stars give back the whole row, so all of it is redrawn when the pointer
        // moves between its parts.
        case hitPlayIcon:
        case hitRatingStars:
        case hitSoundRow: return visibleRow (hit.index);
        case hitDialogButton: return hit.index == 0 ? cancelButton : hit.index == 1 ? confirmButton : juce::Rectangle<int>();
        default: return {};
    }
}

// Expects hover to hold the new hit already.
void PatchBrowser::repaintHit (const Hit& previous)
{
    const auto before = hitArea (previous);
    const auto now = hitArea (hover);

    // A hit without an area can no longer say where it was drawn, so everything is repainted to
    // clear it.
    if ((before.isEmpty() && previous.kind != hitNone) || (now.isEmpty() && hover.kind != hitNone))
    {
        repaint();
        return;
    }

    if (! before.isEmpty())
        repaint (before.getIntersection (getLocalBounds()));

    if (! now.isEmpty() && now != before)
        repaint (now);
}

// Gives the star from 0 to 4. With a column 60 wide, 50 pixels are shared by five stars, so an x
// of 23 inside the column gives 23 * 5 / 50 = 2, the third star. The inner limit keeps a narrow
// column from dividing by zero.
int PatchBrowser::ratingColumnStar (int x) const
{
    const auto& rating = columnAreas[3];
    return juce::jlimit (0, 4, (x - rating.getX()) * 5 / std::max (1, std::max (0, rating.getWidth() - 10)));
}

void PatchBrowser::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitTest (e.getPosition());
    const auto star = hit.kind == hitRatingStars ? ratingColumnStar (e.x) : -1;

    // The star is compared as well, because moving along the stars of one row leaves the hit
    // unchanged.
    if (hit == hover && star == hoverStar)
        return;

    const auto previous = hover;
    hover = hit;
    hoverStar = star;

    setMouseCursor (hit.kind == hitNone       ? juce::MouseCursor::NormalCursor
                    : hit.kind == hitSplitter ? juce::MouseCursor::LeftRightResizeCursor
                                              : juce::MouseCursor::PointingHandCursor);
    repaintHit (previous);
}

void PatchBrowser::mouseExit (const juce::MouseEvent&)
{
    const auto previous = hover;
    hover = {};
    hoverStar = -1;
    repaintHit (previous);
}

void PatchBrowser::mouseDown (const juce::MouseEvent& e)
{
    // In sheet mode the dialog box is all there is to see, so a click beside it cancels.
    if (sheetMode && ! dialogBox.contains (e.getPosition()))
    {
        closeDialog();
        return;
    }

    runAction (hitTest (e.getPosition()), e);
}

// Relies on hitTest for valid indices and for actions that are allowed; most cases do not check
// again. Cases that change a sound write it out with writeSoundInfo and then call applyFilter,
// since the change can move or hide the row.
void PatchBrowser::runAction (const Hit& hit, const juce::MouseEvent& e)
{
    const auto index = hit.index;

    switch (hit.kind)
    {
        case hitClose: hideBrowser(); break;

        case hitTreeRow:
        {
            const auto& row = treeRows[(size_t) index];

            // The first click on a folder selects it and opens it, and only a click on the folder
            // already selected toggles it. Selecting an open folder therefore does not close it.
            if (row.hasChildren)
            {
                if (row.path != selectedFolder)
                    expandedFolders.addIfNotAlreadyThere (row.path);
                else if (expandedFolders.contains (row.path))
                    expandedFolders.removeString (row.path);
                else
                    expandedFolders.add (row.path);
            }

            // Copied before rebuildTree, which clears treeRows and leaves row dangling.
            selectedFolder = row.path;
            rebuildTree();
            applyFilter();
            break;
        }

        case hitTagChip:
        {
            const auto tag = library.tags[index];

            if (tagFilters.contains (tag))
                tagFilters.removeString (tag);
            else
                tagFilters.add (tag);

            applyFilter();
            break;
        }

        case hitSoundRow: selectRow (listScroll + index, modifiersOf (e.mods)); break;

        case hitPlayIcon:
            if (! loading)
            {
                {
                    // Preview on selection is off for this one call, as the audition is started
                    // explicitly below. The setter restores the user's choice at the closing
                    // brace, before auditionSelected runs.
                    const juce::ScopedValueSetter<bool> quiet (previewOnSelect, false);
                    selectRow (listScroll + index, 0);
                }

                auditionSelected();
            }

            break;

        case hitRatingStars:
        {
            const auto row = listScroll + index;

            if (juce::isPositiveAndBelow (row, (int) rows.size()))
            {
                // The sound index is taken now, because applyFilter can move the sound to another
                // row.
                const auto sound = rows[(size_t) row];
                auto& rating = library.sounds[(size_t) sound].rating;
                // Uses the star found by the last mouseMove. A click on the third star, hoverStar
                // 2, sets a rating of 3, and a second click on it clears the rating to 0.
                rating = rating == hoverStar + 1 ? 0 : hoverStar + 1;
                writeSoundInfo (sound);
                applyFilter();
            }

            break;
        }

        case hitColumnHeader:
            if (index == sortColumn)
                sortAscending = ! sortAscending;
            else
            {
                sortColumn = index;
                // Column 3 is the rating, which starts with the highest first. The others start
                // ascending.
                sortAscending = index != 3;
            }

            applyFilter();
            break;

        case hitFavouritesToggle:
            favouritesOnly = ! favouritesOnly;
            applyFilter();
            break;

        case hitClearFilters:
            selectedFolder = {};
            tagFilters.clear();
            favouritesOnly = false;
            // Set without a notification, since applyFilter follows anyway. The tree needs no
            // rebuild, because its rows do not depend on the selection.
            searchBox.setText ({}, juce::dontSendNotification);
            applyFilter();
            break;

        case hitFooterButton:
            switch (index)
            {
                case actionRandom:
                {
                    const auto row = juce::Random::getSystemRandom().nextInt ((int) rows.size());
                    // Scrolls first, so that the chosen row is in view when it is selected.
                    ensureRowVisible (row);
                    selectRow (row, 0);
                    break;
                }
                case actionFavourite:
                    if (auto* sound = selectedSound())
                    {
                        sound->favourite = ! sound->favourite;
                        writeSoundInfo (rows[(size_t) currentRow]);
                        applyFilter();
                    }
                    break;
                case actionSave: saveInPlace(); break;
                case actionSaveAs: showSaveAs(); break;
                case actionRename: openDialog (dialogRenameSound); break;
                case actionDelete: openDialog (dialogDeleteSounds); break;
                default: break;
            }
            break;

        case hitFolderButton:
            switch (index)
            {
                case folderNew: openDialog (dialogNewFolder); break;
                case folderRename: openDialog (dialogRenameFolder); break;
                case folderDelete: openDialog (dialogDeleteFolder); break;
                case folderOpen: revealSelectedFolder(); break;
                default: break;
            }
            break;

        case hitDialogButton:
            if (index == 1)
                commitDialog();
            else
                closeDialog();
            break;

        case hitInfoTag:
            if (const auto* sound = selectedSound())
                removeTagFromSound (sound->tags[index]);
            break;

        case hitAddTagChip: openDialog (dialogAddTag); break;

        case hitResetTags:
            if (canResetTags())
            {
                auto* sound = selectedSound();
                sound->tags = sound->factoryTags;
                writeSoundInfo (rows[(size_t) currentRow]);
                applyFilter();
            }
            break;

        case hitManageTags: openTagManager(); break;
        case hitRescanButton: rescan(); break;
        case hitToolbarItem: toolbarAction (index); break;

        case hitSplitter:
            dragMode = 1;
            // Keeps the distance from the splitter's left edge, so that the splitter does not jump
            // to the pointer when the drag starts.
            dragOffset = e.x - splitterArea.getX();
            break;

        case hitScrollbar:
        {
            dragMode = 2;
            const auto thumb = scrollbarThumb();
            // A press on the thumb keeps the grip where it was taken. A press elsewhere on the
            // track uses half the thumb height, so the call below centres the thumb on the pointer
            // at once.
            dragOffset = (e.y >= thumb.getY() && e.y < thumb.getBottom()) ? e.y - thumb.getY() : thumb.getHeight() / 2;
            dragScrollbar (e.y);
            break;
        }

        default: break;
    }
}

// The numbers follow the toolbar arrays in hitTest and hitArea, so all three must change together.
// The octave stays within 0 to 8 and the preview length within 0.5 to 10 seconds.
void PatchBrowser::toolbarAction (int item)
{
    switch (item)
    {
        case 0: previewOnSelect = ! previewOnSelect; break;
        case 1: previewOctave = std::max (0, previewOctave - 1); break;
        case 2: previewOctave = std::min (8, previewOctave + 1); break;
        case 3: previewSeconds = std::max (0.5f, previewSeconds - 0.5f); break;
        case 4: previewSeconds = std::min (10.0f, previewSeconds + 0.5f); break;
        case 5:
            // Notes are committed while the panel is still open. The new layout comes from
            // resized, as the list and the panel share the width.
            if (infoShown)
                commitNotes();

            infoShown = ! infoShown;
            resized();
            break;
        default: break;
    }

    repaint();
}

// The thumb's share of the track is the visible share of the rows, but at least 20 pixels so it
// can still be grabbed. A track of 400 with 20 of 100 rows visible gives a thumb of 80, and a
// scroll of 40 puts it at 320 * 40 / 80 = 160.
juce::Rectangle<int> PatchBrowser::scrollbarThumb() const
{
    const auto v = visibleRowCount(), n = (int) rows.size(), h = scrollbarArea.getHeight();
    const auto t = std::max (20, h * v / std::max (1, n));
    const auto top = scrollbarArea.getY() + (h - t) * listScroll / std::max (1, n - v);
    return { scrollbarArea.getX(), top, scrollbarArea.getWidth(), t };
}

// The inverse of scrollbarThumb, so both must compute the thumb height alike. With the same 400
// pixel track, a thumb dragged to 160 of 320 gives 80 * 160 / 320 = 40 rows.
void PatchBrowser::dragScrollbar (int y)
{
    const auto v = visibleRowCount(), n = (int) rows.size(), h = scrollbarArea.getHeight();
    const auto t = std::max (20, h * v / std::max (1, n));
    const auto travel = std::max (1, h - t);
    const auto p = juce::jlimit (0, travel, y - dragOffset - scrollbarArea.getY());
    const auto maxScroll = std::max (0, n - v);
    listScroll = juce::jlimit (0, maxScroll, (int) std::lround ((double) maxScroll * p / travel));
    repaint (listArea.getUnion (scrollbarArea).getIntersection (getLocalBounds()));
}

void PatchBrowser::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 2)
    {
        dragScrollbar (e.y);
    }
    else if (dragMode == 1)
    {
        // The panel starts 8 pixels right of the splitter's left edge. With the right edge at 900,
        // an offset of 3 and the pointer at 603, the splitter is at 600 and the width becomes 292.
        infoWidth = infoArea.getRight() + dragOffset - e.x - 8;
        resized();
        repaint();
    }
}

void PatchBrowser::mouseUp (const juce::MouseEvent&)
{
    dragMode = 0;
}

void PatchBrowser::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The first click has already selected the row, so closing the browser keeps that sound. With
    // Shift or Ctrl held the clicks belong to picking several rows, and the browser stays open.
    if (hitTest (e.getPosition()).kind == hitSoundRow && ! e.mods.isShiftDown() && ! e.mods.isCtrlDown())
        hideBrowser();
}

void PatchBrowser::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;

    // Uses only the direction, so each wheel event moves one row however large its delta is.
    const auto step = wheel.deltaY > 0.0f ? -1 : 1;

    if (listArea.contains (e.getPosition()))
        listScroll = juce::jlimit (0, std::max (0, (int) rows.size() - visibleRowCount()), listScroll + step);
    else if (treeArea.contains (e.getPosition()))
        treeScroll = juce::jlimit (0, std::max (0, (int) treeRows.size() - treeArea.getHeight() / 18), treeScroll + step);
    else
        return;

    repaint();
}

// Returns true only for keys it has used; JUCE offers the others to the parent component.
bool PatchBrowser::keyPressed (const juce::KeyPress& key)
{
    const auto plain = isModifierFree (key);
    const auto code = key.getKeyCode();

    if (dialogKind != dialogNone)
    {
        if (plain && code == juce::KeyPress::escapeKey)
        {
            closeDialog();
            return true;
        }

        if (plain && code == juce::KeyPress::returnKey)
        {
            commitDialog();
            return true;
        }

        // Other keys stop here while a dialog is open, so Delete or the arrows cannot act on the
        // list behind it.
        return false;
    }

    if (plain && (code == juce::KeyPress::escapeKey || code == juce::KeyPress::returnKey))
    {
        hideBrowser();
        return true;
    }

    if (plain && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        // The keyboard does not pass through hitTest, so the check made there for the footer
        // button is made here.
        if (! canRunAction (actionDelete))
            return false;

        openDialog (dialogDeleteSounds);
        return true;
    }

    int step = 0;

    if (plain && code == juce::KeyPress::upKey)
        step = -1;
    else if (plain && code == juce::KeyPress::downKey)
        step = 1;
    else if (plain && code == juce::KeyPress::pageUpKey)
        step = -std::max (1, visibleRowCount());
    else if (plain && code == juce::KeyPress::pageDownKey)
        step = std::max (1, visibleRowCount());

    if (step == 0 || rows.empty())
        return false;

    // Without a current row the step counts from row 0. The limit stops at the ends without
    // wrapping: from row 40 of 50, a page of 20 lands on 49.
    const auto target = juce::jlimit (0, (int) rows.size() - 1, std::max (currentRow, 0) + step);
    ensureRowVisible (target);
    selectRow (target, 0);
    return true;
}
} // namespace vantorel
