/*
 * Draws and drives an overlay that lists the library's tags and passes edits on to the browser.
 * hitTest turns a mouse position into a Hit, and handleClick acts on it, at once or after a
 * matching release. Deleting, merging and resetting first set pendingAction; while it is set, a
 * confirmation sheet takes the panel's clicks, keys and wheel. After an edit, rebuildList copies
 * the tags afresh and trims selection, anchor and scroll to fit. Painting and hit testing share
 * the areas set in resized, so both must change together.
 */
#include "ui/browser/TagManagerPanel.h"

#include "ui/browser/BrowserStyle.h"
#include "ui/browser/PatchBrowser.h"
#include "ui/toolkit/ThemedColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
using Area = juce::Rectangle<int>;
namespace style = browserstyle;

constexpr int lineHeight = 22;

// Looks at Shift, Ctrl and Alt alone, so other flags held in the same object, such as mouse
// buttons, do not make a plain key press fail the test.
bool isModifierFree (const juce::ModifierKeys& m)
{
    return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}

void styleField (juce::TextEditor& field)
{
    field.setMultiLine (false, false);
    field.setReturnKeyStartsNewLine (false);
    style::styleTextField (field, juce::BorderSize<int> (1, 4, 1, 4), style::fieldAccent().withAlpha ((juce::uint8) 0x99));
    // Fill and outline are passed as functions rather than fixed colours, so the value is looked
    // up when the binding asks for it.
    bindThemedColour (field, juce::TextEditor::backgroundColourId, [] { return style::fieldFill(); });
    bindThemedColour (field, juce::TextEditor::outlineColourId, [] { return style::fieldEdge(); });
}

void fillVeil (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, style::cardCorner());
}

void paintRaisedCard (juce::Graphics& g, Area area, float shadowAlpha, juce::Colour outline)
{
    // The shadow has to come first, because the opaque fill that follows must cover its middle and
    // leave just the soft rim.
    juce::DropShadow (style::fieldText().withAlpha (shadowAlpha), 14, {}).drawForRectangle (g, area);
    g.setColour (style::fieldOnAccent());
    g.fillRoundedRectangle (area.toFloat(), style::cardCorner());
    g.setColour (outline);
    // A one-pixel stroke is centred on its path, so the outline moves in by half a pixel to cover
    // whole pixels. An area from x 10 to 110 gets a path from 10.5 to 109.5, and the stroke fills
    // 10 to 11 and 109 to 110. The maximum with zero keeps a tiny area from getting a negative
    // size.
    g.drawRoundedRectangle (area.toFloat().translated (0.5f, 0.5f).withSize (std::max (0.0f, (float) area.getWidth() - 1.0f),
                                                                            std::max (0.0f, (float) area.getHeight() - 1.0f)),
                            style::cardCorner(), 1.0f);
}
} // namespace

TagManagerPanel::TagManagerPanel (PatchBrowser& owner)
    : browser (owner), renameEditor (juce::String(), 0), addEditor (juce::String(), 0)
{
    styleField (renameEditor);
    styleField (addEditor);
    // Both editors are added hidden; they are shown only while a name is being typed.
    addChildComponent (renameEditor);
    addChildComponent (addEditor);

    renameEditor.onReturnKey = [this] { commitRename(); };
    // Clicking away from the field commits the name just as Return does; Escape is the way to drop
    // it.
    renameEditor.onFocusLost = [this] { commitRename(); };
    renameEditor.onEscapeKey = [this]
    {
        // Must be reset before the editor is hidden. Hiding a focused editor makes it lose focus,
        // which calls commitRename, and a row of -1 makes that call return without renaming.
        renamingRow = -1;
        renameEditor.setVisible (false);

        // JUCE asserts when a component that is not on screen asks for keyboard focus, hence the
        // check here and at the other places that grab it.
        if (isShowing())
            grabKeyboardFocus();

        repaint();
    };

    addEditor.onReturnKey = [this] { commitAdd(); };
    addEditor.onFocusLost = [this] { commitAdd(); };
    addEditor.onEscapeKey = [this]
    {
        if (addEditor.isVisible())
            addEditor.setVisible (false);

        repaint();
    };

    // Without this the panel could not take focus back from the editors, and keyPressed would miss
    // Escape, Delete and Ctrl+A.
    setWantsKeyboardFocus (true);
    rebuildList();
}

TagManagerPanel::~TagManagerPanel()
{
    // The editors are members, so they are destroyed after this body has run. Dropping the
    // callbacks keeps a late focus loss from committing text into a panel that is being torn down.
    renameEditor.onFocusLost = nullptr;
    addEditor.onFocusLost = nullptr;
}

// Refreshes the panel's copy of the tags and then repairs whatever depends on it. The list must be
// filled first, since the selection, anchor and scroll range are all checked against it.
void TagManagerPanel::rebuildList()
{
    shownTags.clear();
    const auto factory = browser.factoryTagList();

    for (const auto& tag : browser.library.tags)
        if (! hideFactory || ! factory.contains (tag))
            shownTags.add (tag);

    // Keeps the selection a subset of the shown tags, so a tag hidden by the factory filter cannot
    // be deleted along with the selected ones. Running backwards means a removal does not shift
    // entries still to be checked.
    for (int i = selectedTags.size(); --i >= 0;)
        if (! shownTags.contains (selectedTags[i]))
            selectedTags.remove (i);

    // With an empty list this gives -1, which is also the value for no anchor.
    anchorRow = std::min (anchorRow, shownTags.size() - 1);
    scrollOffset = juce::jlimit (0, maxScroll(), scrollOffset);
}

int TagManagerPanel::maxScroll() const
{
    // Two tags share a line, so an odd count is rounded up. With 31 tags and a list 300 high, 16
    // lines of 22 make 352, and 352 - 300 + 4 gives a range of 56. The extra 4 covers the 2 pixels
    // above the first line and leaves 2 below the last.
    return std::max (0, ((shownTags.size() + 1) / 2) * lineHeight - listArea.getHeight() + 4);
}

// Scans the whole sound library on each call. paint calls it once for each row it draws, so
// repaints cost more as the library grows.
int TagManagerPanel::countSoundsWearing (const juce::String& tag) const
{
    const auto& sounds = browser.library.sounds;
    return (int) std::count_if (sounds.begin(), sounds.end(), [&tag] (const PatchEntry& s) { return s.tags.contains (tag); });
}

// Cuts the card into strips from the outside in, and the list gets what is left. In a 1000 by 700
// panel the card is 720 by 520 at (140, 90), the inside is 692 by 492, and after the rows and gaps
// the list is 692 by 414.
void TagManagerPanel::resized()
{
    const auto W = getWidth(), H = getHeight();
    const auto cardWidth = std::max (0, std::min (W - 40, 720)), cardHeight = std::max (0, std::min (H - 40, 520));
    cardArea = { (W - cardWidth) / 2, (H - cardHeight) / 2, cardWidth, cardHeight };

    auto inner = cardArea.reduced (14);
    inner.setSize (std::max (0, inner.getWidth()), std::max (0, inner.getHeight()));

    auto titleRow = inner.removeFromTop (std::min (22, inner.getHeight()));
    const auto closeSlot = titleRow.removeFromRight (std::min (18, titleRow.getWidth()));
    // Centres the 14-pixel cross in its slot. It reads only the row's top and height, which
    // cutting the slot off the right has not changed.
    closeArea = { closeSlot.getX() + (closeSlot.getWidth() - 14) / 2, titleRow.getY() + (titleRow.getHeight() - 14) / 2, 14, 14 };
    titleArea = titleRow;
    inner.removeFromTop (std::min (6, inner.getHeight()));

    auto top = inner.removeFromTop (std::min (18, inner.getHeight()));
    const auto caption = PatchBrowser::captionFont();
    allButton = top.removeFromLeft (PatchBrowser::chipWidth ("ALL"));
    top.removeFromLeft (4);
    clearButton = top.removeFromLeft (PatchBrowser::chipWidth ("CLEAR"));
    top.removeFromLeft (12);
    hideFactoryArea = top.removeFromLeft (PatchBrowser::textWidth (caption, "HIDE FACTORY") + 34);
    addButton = top.removeFromRight (PatchBrowser::chipWidth ("ADD"));
    top.removeFromRight (6);
    // The field takes at most half of what the buttons have left, up to 260, so that the selection
    // count to its left keeps some room.
    addFieldArea = top.removeFromRight (std::min (top.getWidth() / 2, 260));
    selectedCountArea = { top.getX() + 8, top.getY(), std::max (0, top.getWidth() - 16), top.getHeight() };
    addEditor.setBounds (addFieldArea);

    inner.removeFromTop (std::min (6, inner.getHeight()));
    auto bottom = inner.removeFromBottom (std::min (18, inner.getHeight()));
    resetButton = bottom.removeFromRight (PatchBrowser::chipWidth ("RESET TO FACTORY"));
    bottom.removeFromRight (6);
    deleteSelectedButton = bottom.removeFromRight (PatchBrowser::chipWidth ("DELETE SELECTED"));
    mergeButton = bottom.removeFromLeft (PatchBrowser::chipWidth ("MERGE DUPLICATES"));
    inner.removeFromBottom (std::min (8, inner.getHeight()));
    listArea = inner;

    const auto sheetWidth = std::max (0, std::min (W - 40, 340));
    sheetArea = { (W - sheetWidth) / 2, (H - 130) / 2, sheetWidth, 130 };
    auto buttons = sheetArea.reduced (14, 0).withY (sheetArea.getY() + 96).withHeight (20);
    // Both buttons use the width of OVERWRITE whatever the caption, so they stay in place from one
    // action to the next.
    const auto buttonWidth = PatchBrowser::textWidth (caption, "OVERWRITE") + 34;
    sheetActionButton = buttons.removeFromRight (std::min (buttons.getWidth(), buttonWidth));
    buttons.removeFromRight (6);
    sheetCancelButton = buttons.removeFromRight (std::min (buttons.getWidth(), buttonWidth));

    // A taller list has a shorter scroll range, so the offset is clamped again. The editor is
    // placed afterwards because its position depends on that offset.
    scrollOffset = juce::jlimit (0, maxScroll(), scrollOffset);
    placeRenameEditor();
}

// Lays the rename field over the name of the row being renamed, and does nothing when there is
// none. It must run again whenever the list area or the scroll offset changes.
void TagManagerPanel::placeRenameEditor()
{
    if (renamingRow < 0)
        return;

    const auto caption = PatchBrowser::captionFont();
    const auto c = (listArea.getWidth() - 2) / 2;
    auto d = std::max (0, c - 8);
    // Leaves room for the two row buttons and the sound count. If the captions measured 80
    // together in a column of 345, d would go from 337 to 169.
    d -= std::min (d, PatchBrowser::textWidth (caption, "RENAME") + PatchBrowser::textWidth (caption, "DELETE") + 88);
    const auto m = std::min (d, 24);
    // With m at 24 the field starts 28 pixels into the cell, where paint starts the tag name. Its
    // top is 2 pixels below the cell's, which centres 18 pixels in a line of 22.
    renameEditor.setBounds (listArea.getX() + (renamingRow % 2) * (c + 2) + m + 4,
                            listArea.getY() + (renamingRow / 2) * lineHeight - scrollOffset + 4, d - m, 18);
}

Area TagManagerPanel::cellArea (int row) const
{
    const auto c = (listArea.getWidth() - 2) / 2;
    return { listArea.getX() + (row % 2) * (c + 2), listArea.getY() + 2 + (row / 2) * lineHeight - scrollOffset, c,
             lineHeight };
}

// Takes the button from the right end of the cell after an 8-pixel margin. paint cuts its cells in
// the same order from the right, so a change of width or gap belongs in both.
Area TagManagerPanel::deleteChipArea (int row) const
{
    const auto cell = cellArea (row);
    auto content = Area (cell.getX() + 8, cell.getY(), std::max (0, cell.getWidth() - 16), cell.getHeight());
    return content.removeFromRight (std::min (content.getWidth(), PatchBrowser::chipWidth ("DELETE")));
}

Area TagManagerPanel::renameChipArea (int row) const
{
    const auto cell = cellArea (row);
    auto content = Area (cell.getX() + 8, cell.getY(), std::max (0, cell.getWidth() - 16), cell.getHeight());
    // Removes the DELETE button and the 4-pixel gap first, since RENAME sits to their left.
    content.removeFromRight (std::min (content.getWidth(), PatchBrowser::chipWidth ("DELETE")));
    content.removeFromRight (std::min (content.getWidth(), 4));
    return content.removeFromRight (std::min (content.getWidth(), PatchBrowser::chipWidth ("RENAME")));
}

// Tests from the topmost layer down and returns the first match. Index is -1 except for the three
// kinds that belong to a list row.
TagManagerPanel::Hit TagManagerPanel::hitTest (juce::Point<int> p) const
{
    if (pendingAction != pendingNone)
    {
        if (sheetActionButton.contains (p))
            return { confirm, -1 };

        if (sheetCancelButton.contains (p))
            return { cancel, -1 };

        // A click on the sheet beside its buttons gives none and leaves it open, while one off the
        // sheet gives outside, which handleClick treats as cancel.
        return sheetArea.contains (p) ? Hit { none, -1 } : Hit { outside, -1 };
    }

    if (! cardArea.contains (p))
        return { outside, -1 };

    // The cross is 14 pixels wide, but the added margin makes its target 22.
    if (closeArea.expanded (4).contains (p))
        return { close, -1 };

    // The empty field acts as a second ADD button while the editor is hidden. Once the editor is
    // visible an empty area stands in for it, and that contains no point.
    const std::pair<Area, int> chips[] = { { allButton, selectAll },         { clearButton, clearSelection },
                                           { hideFactoryArea, hideFactoryToggle }, { addButton, add },
                                           { addEditor.isVisible() ? Area() : addFieldArea, add },
                                           { mergeButton, mergeDuplicates }, { deleteSelectedButton, deleteSelected },
                                           { resetButton, resetToFactory } };

    for (const auto& [area, kind] : chips)
        if (area.contains (p))
            return { kind, -1 };

    // Cells scrolled past the list's edges still have areas, so without this test a click above or
    // below the list could land on a tag the user cannot see.
    if (listArea.contains (p))
    {
        for (int r = 0; r < shownTags.size(); ++r)
        {
            if (! cellArea (r).contains (p))
                continue;

            // The button is drawn 16 pixels high, but its target covers the full line. Both
            // buttons are tested before the row, or a click on them would count as selecting it.
            if (deleteChipArea (r).withY (cellArea (r).getY()).withHeight (lineHeight).contains (p))
                return { deleteButton, r };

            if (renameChipArea (r).withY (cellArea (r).getY()).withHeight (lineHeight).contains (p))
                return { renameButton, r };

            return { tagRow, r };
        }
    }

    return { none, -1 };
}

void TagManagerPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = hitTest (e.getPosition());

    // Repaints only when the target changes, since each repaint counts sounds again for the
    // visible rows.
    if (hit != hover)
    {
        hover = hit;
        repaint();
    }
}

void TagManagerPanel::mouseExit (const juce::MouseEvent&)
{
    if (hover != Hit {})
    {
        hover = {};
        repaint();
    }
}

void TagManagerPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto hit = hitTest (e.getPosition());
    // Buttons wait for the release, so the user can still slide off to back out. The range relies
    // on the order of HitKind: selectAll to mergeDuplicates takes in confirm, cancel and add. Tag
    // rows, the factory checkbox and clicks outside the card act on the press.
    const auto armed = hit.kind == close || hit.kind == renameButton || hit.kind == deleteButton
                       || (hit.kind >= selectAll && hit.kind <= mergeDuplicates);

    if (armed)
    {
        pressed = hit;
        repaint();
        return;
    }

    handleClick (hit, e.mods, e.getPosition());
}

void TagManagerPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto taken = pressed;
    // Cleared before the click is handled, so that no button stays drawn as pressed once the click
    // has opened a sheet or closed the panel.
    pressed = {};
    repaint();

    // The release must hit the same kind and the same row as the press. Pressing DELETE on row 3
    // and letting go on row 4 does nothing.
    if (taken.kind != none && hitTest (e.getPosition()) == taken)
        handleClick (taken, e.mods, e.getPosition());
}

void TagManagerPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (pendingAction != pendingNone)
        return;

    // Wheel up is positive and moves towards the top. A delta of 0.25 scrolls by 20 pixels, just
    // under one line.
    scrollOffset = juce::jlimit (0, maxScroll(), scrollOffset - juce::roundToInt (wheel.deltaY * 80.0f));
    placeRenameEditor();
    repaint();
}

void TagManagerPanel::handleClick (const Hit& hit, const juce::ModifierKeys& mods, juce::Point<int> position)
{
    // While the sheet is up, a click can only confirm it, cancel it or be ignored; the controls
    // underneath are not reached.
    if (pendingAction != pendingNone)
    {
        if (hit.kind == confirm)
            commitPendingAction();
        else if (hit.kind == cancel || hit.kind == outside)
            pendingAction = pendingNone;

        repaint();
        return;
    }

    switch (hit.kind)
    {
        case outside:
        // Returns rather than breaks, so the panel's members are not used after the browser has
        // been told to close it.
        case close: browser.closeTagManager(); return;

        case renameButton:
            // Set before placeRenameEditor, which returns early while the row is negative.
            renamingRow = hit.index;
            renameEditor.setText (shownTags[hit.index], juce::dontSendNotification);
            placeRenameEditor();
            renameEditor.setVisible (true);

            if (isShowing())
                renameEditor.grabKeyboardFocus();

            renameEditor.selectAll();
            break;

        case deleteButton:
            // Keeps the tag's text instead of its row, so the confirmed delete does not depend on
            // the list order. It has to be set before the sheet opens, as the message names it.
            pendingTag = shownTags[hit.index];
            openConfirmation (pendingDeleteTag);
            break;

        case tagRow: clickRow (hit.index, mods, position); break;
        // Takes just the shown tags, so factory tags hidden by the filter stay out of the
        // selection.
        case selectAll: selectedTags = shownTags; break;

        case clearSelection:
            selectedTags.clear();
            anchorRow = -1;
            break;

        case deleteSelected:
            // hitTest still reports this button when it is drawn disabled, so the empty selection
            // has to be caught here.
            if (! selectedTags.isEmpty())
                openConfirmation (pendingDeleteSelected);
            break;

        case resetToFactory: openConfirmation (pendingResetToFactory); break;

        case add:
            // ADD adds the typed text if the field is open and not blank; otherwise it opens an
            // empty field.
            if (addEditor.isVisible() && addEditor.getText().trim().isNotEmpty())
            {
                commitAdd();
            }
            else
            {
                addEditor.clear();
                addEditor.setVisible (true);

                if (isShowing())
                    addEditor.grabKeyboardFocus();
            }
            break;

        case mergeDuplicates: openConfirmation (pendingMergeDuplicates); break;

        case hideFactoryToggle:
            hideFactory = ! hideFactory;
            // Also drops from the selection the tags that the filter has just hidden.
            rebuildList();
            break;

        default: break;
    }

    repaint();
}

// Shift selects a range, Ctrl or the checkbox toggles one tag, and a plain click selects that tag
// alone. Without a valid anchor, a Shift click falls through to the other cases.
void TagManagerPanel::clickRow (int row, const juce::ModifierKeys& mods, juce::Point<int> position)
{
    const auto tag = shownTags[row];

    if (mods.isShiftDown() && juce::isPositiveAndBelow (anchorRow, shownTags.size()))
    {
        if (! mods.isCtrlDown())
            selectedTags.clear();

        // The anchor stays put, so a further Shift click starts from the same row. With the anchor
        // at 2, Shift on row 5 selects 2 to 5, and then Shift on row 0 selects 0 to 2.
        for (int r = std::min (anchorRow, row); r <= std::max (anchorRow, row); ++r)
            selectedTags.addIfNotAlreadyThere (shownTags[r]);

        return;
    }

    // Spans the 8-pixel margin, the 12-pixel box and the 8-pixel gap before the name, which gives
    // an easier target than the box itself.
    const auto inCheckBox = position.x < cellArea (row).getX() + 28;

    if (mods.isCtrlDown() || inCheckBox)
    {
        if (selectedTags.contains (tag))
            selectedTags.removeString (tag);
        else
            selectedTags.add (tag);
    }
    else if (selectedTags.size() == 1 && selectedTags[0] == tag)
    {
        // A plain click on the one selected tag clears it, so a selection can be undone without
        // Ctrl.
        selectedTags.clear();
    }
    else
    {
        selectedTags = juce::StringArray (tag);
    }

    anchorRow = row;
}

void TagManagerPanel::openConfirmation (int action)
{
    pendingAction = action;
    // Drops the highlight of the button or row beneath, which the sheet now blocks.
    hover = {};
    repaint();
}

bool TagManagerPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    if (pendingAction != pendingNone)
    {
        if (isModifierFree (mods) && code == juce::KeyPress::returnKey)
            commitPendingAction();
        else if (isModifierFree (mods) && code == juce::KeyPress::escapeKey)
            pendingAction = pendingNone;

        repaint();
        // Reports even unhandled keys as used, so shortcuts elsewhere do not fire while the sheet
        // is waiting for an answer.
        return true;
    }

    // Compares the whole modifier set, so Ctrl+Shift+A does not match.
    if (mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) && (code == 'A' || code == 'a'))
    {
        selectedTags = shownTags;
        repaint();
        return true;
    }

    if (isModifierFree (mods) && code == juce::KeyPress::deleteKey)
    {
        // With nothing selected the key is passed on instead of opening a sheet about zero tags.
        if (selectedTags.isEmpty())
            return false;

        openConfirmation (pendingDeleteSelected);
        return true;
    }

    if (isModifierFree (mods) && code == juce::KeyPress::escapeKey)
    {
        browser.closeTagManager();
        return true;
    }

    return false;
}

void TagManagerPanel::commitPendingAction()
{
    const auto action = pendingAction;
    // Cleared before the browser is called, so the sheet is already closed while the change is
    // carried out.
    pendingAction = pendingNone;

    switch (action)
    {
        case pendingDeleteTag:
            selectedTags.removeString (pendingTag);
            // An empty new name is how the panel asks the browser to remove a tag.
            browser.renameTag (pendingTag, {});
            break;

        case pendingDeleteSelected:
        {
            // The loop runs over a copy because the selection is cleared first, and a rebuild
            // during the calls could change it too.
            const auto tags = selectedTags;
            selectedTags.clear();
            anchorRow = -1;

            for (const auto& tag : tags)
                browser.renameTag (tag, {});

            break;
        }

        case pendingResetToFactory:
            selectedTags.clear();
            anchorRow = -1;
            browser.resetTagsToFactory();
            break;

        case pendingMergeDuplicates: browser.mergeDuplicateTags(); break;
        default: break;
    }

    // The browser may have removed or replaced tags, so the panel's own list has to be read again
    // before painting.
    rebuildList();
    repaint();
}

void TagManagerPanel::commitRename()
{
    // Also stops the second call that comes from the focus loss when a finished rename hides the
    // editor.
    if (! juce::isPositiveAndBelow (renamingRow, shownTags.size()))
        return;

    const auto oldTag = shownTags[renamingRow];
    // Strips the characters that commitAdd splits on, so a rename cannot put a separator into a
    // name. Trimming comes last: ", Pad" becomes " Pad" and then "Pad", whereas trimming first
    // would leave the space.
    const auto newTag = renameEditor.getText().removeCharacters ("|,;").trim();

    renamingRow = -1;
    renameEditor.setVisible (false);

    // An empty name leaves the tag as it was. Passing it on would delete the tag without a
    // confirmation, since renameTag with an empty name is the delete call.
    if (newTag.isNotEmpty())
    {
        browser.renameTag (oldTag, newTag);

        if (selectedTags.contains (oldTag))
        {
            selectedTags.removeString (oldTag);
            // The selection follows the tag to its new name, without a second entry if that name
            // was already selected.
            selectedTags.addIfNotAlreadyThere (newTag);
        }
    }

    rebuildList();

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

void TagManagerPanel::commitAdd()
{
    const auto tokens = PatchBrowser::splitTagText (addEditor.getText(), ",;|");
    // Emptied before hiding, so that the focus loss which hiding brings finds no text left to add.
    addEditor.clear();
    addEditor.setVisible (false);

    if (! tokens.isEmpty())
        browser.addTagsToVocabulary (tokens);

    rebuildList();

    if (isShowing())
        grabKeyboardFocus();

    repaint();
}

juce::String TagManagerPanel::sheetTitle() const
{
    switch (pendingAction)
    {
        case pendingDeleteTag: return "DELETE TAG";
        case pendingDeleteSelected:
            return "DELETE " + juce::String (selectedTags.size()) + (selectedTags.size() == 1 ? " TAG" : " TAGS");
        case pendingResetToFactory: return "RESET TO FACTORY";
        case pendingMergeDuplicates: return "MERGE DUPLICATES";
        default: return {};
    }
}

juce::String TagManagerPanel::sheetMessage() const
{
    switch (pendingAction)
    {
        case pendingDeleteTag:
            return pendingTag + " is taken off " + juce::String (countSoundsWearing (pendingTag))
                   + " sounds. This cannot be undone.";
        case pendingDeleteSelected: return "Taken off every sound that wears them. This cannot be undone.";
        case pendingResetToFactory: return "Overwrite tags with factory defaults. This cannot be undone.";
        case pendingMergeDuplicates:
        {
            // Counted while the message is built, so the text reflects the library at the time of
            // painting.
            const auto n = browser.countDuplicateTags();

            if (n == 0)
                return "No duplicates.";

            return juce::String (n) + (n == 1 ? " tag differs" : " tags differ")
                   + " only by case or spacing. Each becomes one. This cannot be undone.";
        }
        default: return {};
    }
}

juce::String TagManagerPanel::sheetActionCaption() const
{
    switch (pendingAction)
    {
        case pendingResetToFactory: return "OVERWRITE";
        case pendingMergeDuplicates: return "MERGE";
        case pendingNone: return {};
        // Covers both kinds of delete, for one tag and for the selection.
        default: return "DELETE";
    }
}

// Is false only for a merge that has no duplicates to join. paintSheet uses it to choose colours;
// commitPendingAction does not consult it.
bool TagManagerPanel::sheetActionDoesSomething() const
{
    return pendingAction != pendingMergeDuplicates || browser.countDuplicateTags() > 0;
}

void TagManagerPanel::drawCheckbox (juce::Graphics& g, juce::Rectangle<float> area, bool ticked)
{
    if (ticked)
    {
        g.setColour (style::fieldAccent());
        g.fillRoundedRectangle (area, 2.0f);

        juce::Path tick;
        // In a 12-pixel box the tick runs from (2.5, 6) to (5, 9) and up to (9.5, 3).
        tick.startNewSubPath (area.getX() + 2.5f, area.getY() + area.getHeight() / 2.0f);
        tick.lineTo (area.getX() + 5.0f, area.getBottom() - 3.0f);
        tick.lineTo (area.getRight() - 2.5f, area.getY() + 3.0f);
        g.setColour (style::fieldOnAccent());
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    g.setColour (style::fieldEdge().withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                            std::max (0.0f, area.getHeight() - 1.0f), 2.0f, 1.0f);
}

// Paints from back to front: veil, card, controls, list, and the sheet last so that it covers the
// rest.
void TagManagerPanel::paint (juce::Graphics& g)
{
    // The index test limits this to buttons outside the list; those in a row are compared as a
    // full Hit further down.
    const auto isOn = [this] (const Hit& h, int kind) { return h.kind == kind && h.index == -1; };
    const auto chip = [&] (Area area, const juce::String& text, int kind, bool enabled, juce::uint32 accent = 0)
    {
        PatchBrowser::paintChip (g, area, text, isOn (pressed, kind), isOn (hover, kind) || isOn (pressed, kind),
                                 enabled, accent);
    };
    const auto warning = style::fieldWarning().getARGB();

    fillVeil (g, getLocalBounds().toFloat(), style::fieldText().withAlpha (0.4f));
    paintRaisedCard (g, cardArea, 0.45f, style::fieldEdge());

    g.setColour (style::fieldText());
    g.setFont (PatchBrowser::titleFont());
    g.drawText ("TAGS", titleArea, juce::Justification::centredLeft, false);

    {
        const auto box = closeArea.toFloat();
        const auto side = std::max (0.0f, box.getWidth() - 4.0f);
        juce::Path cross;
        cross.startNewSubPath (box.getX() + 2.0f, box.getY() + 2.0f);
        cross.lineTo (box.getX() + 2.0f + side, box.getY() + 2.0f + std::max (0.0f, box.getHeight() - 4.0f));
        cross.startNewSubPath (box.getX() + 2.0f + side, box.getY() + 2.0f);
        cross.lineTo (box.getX() + 2.0f, box.getY() + 2.0f + std::max (0.0f, box.getHeight() - 4.0f));
        g.setColour (hover.kind == close ? style::fieldText() : style::fieldMuted());
        g.strokePath (cross, juce::PathStrokeType (1.4f));
    }

    chip (allButton, "ALL", selectAll, true);
    chip (clearButton, "CLEAR", clearSelection, ! selectedTags.isEmpty());

    {
        const auto box = Area (hideFactoryArea.getX(), hideFactoryArea.getCentreY() - 6, 12, 12);
        drawCheckbox (g, box.toFloat(), hideFactory);
        g.setFont (PatchBrowser::captionFont());
        g.setColour (isOn (hover, hideFactoryToggle) ? style::fieldText() : style::fieldMuted());
        g.drawText ("HIDE FACTORY", hideFactoryArea.withTrimmedLeft (18), juce::Justification::centredLeft, true);
    }

    chip (addButton, "ADD", add, true);

    // The editor paints its own background, so the well is only needed while it is hidden.
    if (! addEditor.isVisible())
        PatchBrowser::paintWell (g, addFieldArea);

    chip (mergeButton, "MERGE DUPLICATES", mergeDuplicates, true);
    chip (deleteSelectedButton, "DELETE SELECTED", deleteSelected, ! selectedTags.isEmpty(), warning);
    chip (resetButton, "RESET TO FACTORY", resetToFactory, true, warning);

    if (! selectedTags.isEmpty())
    {
        g.setFont (PatchBrowser::captionFont());
        g.setColour (style::fieldAccent());
        g.drawText (juce::String (selectedTags.size()) + " SELECTED", selectedCountArea,
                    juce::Justification::centredRight, false);
    }

    PatchBrowser::paintWell (g, listArea);
    const auto c = (listArea.getWidth() - 2) / 2;

    if (! listArea.isEmpty() && c > 0)
    {
        juce::Graphics::ScopedSaveState clip (g);
        // Cuts off partly scrolled rows and keeps them one pixel away from the edge of the well.
        g.reduceClipRegion (listArea.reduced (1));

        for (int r = 0; r < shownTags.size(); ++r)
        {
            const auto cell = cellArea (r);

            // Skipping rows out of view also saves counting their sounds.
            if (! cell.intersects (listArea))
                continue;

            const auto& tag = shownTags[r];
            const auto ticked = selectedTags.contains (tag);

            // Hovering over a row's buttons lights the row too, since they carry its index. Other
            // targets have -1, which matches no row.
            if (ticked || hover.index == r)
            {
                g.setColour (style::fieldAccent().withAlpha (ticked ? 0.16f : 0.07f));
                g.fillRect (Area (cell.getX() + 1, cell.getY(), std::max (0, c - 2), lineHeight));
            }

            auto content = Area (cell.getX() + 8, cell.getY(), std::max (0, c - 16), lineHeight);
            const auto k = std::min (12, content.getWidth());
            // The offset of 5 centres a 12-pixel box in the 22-pixel line.
            drawCheckbox (g, juce::Rectangle<float> ((float) (content.getX() + (k - 12) / 2), (float) cell.getY() + 5.0f, 12.0f, 12.0f),
                          ticked);
            content.removeFromLeft (k);
            content.removeFromLeft (std::min (8, content.getWidth()));

            const auto deleteArea = content.removeFromRight (std::min (content.getWidth(), PatchBrowser::chipWidth ("DELETE")));
            content.removeFromRight (std::min (4, content.getWidth()));
            const auto renameArea = content.removeFromRight (std::min (content.getWidth(), PatchBrowser::chipWidth ("RENAME")));
            content.removeFromRight (std::min (10, content.getWidth()));
            const auto countArea = content.removeFromRight (std::min (40, content.getWidth()));

            g.setFont (PatchBrowser::captionFont());
            g.setColour (style::fieldMuted().withAlpha ((juce::uint8) 0xb2));
            g.drawText (juce::String (countSoundsWearing (tag)), countArea, juce::Justification::centredRight, false);

            // The rename editor lies over this spot, so the old name is left out beneath it.
            if (r != renamingRow)
            {
                g.setFont (PatchBrowser::bodyFont());
                g.setColour (style::fieldText());
                g.drawText (tag, content, juce::Justification::centredLeft, true);
            }

            const Hit renameHit { renameButton, r }, deleteHit { deleteButton, r };
            // An inset of 3 and a height of 16 leave 3 pixels below, which centres the button in
            // its line.
            PatchBrowser::paintChip (g, renameArea.withY (cell.getY() + 3).withHeight (16), "RENAME", pressed == renameHit,
                                     pressed == renameHit || hover == renameHit, true);
            PatchBrowser::paintChip (g, deleteArea.withY (cell.getY() + 3).withHeight (16), "DELETE", pressed == deleteHit,
                                     pressed == deleteHit || hover == deleteHit, true, warning);
        }
    }

    if (pendingAction != pendingNone)
        paintSheet (g);
}

// Darkens the card again and lays the sheet over it. The warning colour marks an action that will
// change something; a merge with no duplicates gets plain colours instead.
void TagManagerPanel::paintSheet (juce::Graphics& g)
{
    const auto live = sheetActionDoesSomething();
    fillVeil (g, cardArea.toFloat(), style::fieldText().withAlpha ((juce::uint8) 0x4c));
    // 0x73 / 255 is about 0.45, the same shadow strength that the card gets.
    paintRaisedCard (g, sheetArea, 0x73 / 255.0f, live ? style::fieldWarning() : style::fieldEdge());

    auto inner = sheetArea.reduced (14);
    g.setFont (PatchBrowser::titleFont());
    g.setColour (live ? style::fieldWarning() : style::fieldText());
    g.drawText (sheetTitle(), inner.removeFromTop (std::min (20, inner.getHeight())), juce::Justification::centredLeft, true);
    inner.removeFromTop (std::min (6, inner.getHeight()));

    g.setFont (PatchBrowser::bodyFont());
    g.setColour (style::fieldText());
    // Allows up to three lines, and a scale of 1.0 keeps the letters from being squeezed to fit.
    g.drawFittedText (sheetMessage(), inner.removeFromTop (std::min (40, inner.getHeight())), juce::Justification::topLeft, 3,
                      1.0f);

    const Hit confirmHit { confirm, -1 }, cancelHit { cancel, -1 };
    PatchBrowser::paintChip (g, sheetCancelButton, "CANCEL", pressed == cancelHit, pressed == cancelHit || hover == cancelHit,
                             true);
    PatchBrowser::paintChip (g, sheetActionButton, sheetActionCaption(), pressed == confirmHit,
                             pressed == confirmHit || hover == confirmHit, true, style::fieldWarning().getARGB());
}
} // namespace vantorel
