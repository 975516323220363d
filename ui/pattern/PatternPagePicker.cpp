/*
 * Builds the pattern picker and carries out load, save, rename, delete, export and import for the
 * page. refreshPatternList derives the categories, the filtered rows, the scroll position and the
 * selection from one fresh listing, and buildPickerItems turns those into toolbar items. Loading
 * and importing go through the processor's store first and then copy the result back with
 * adoptProcessorPattern. Saving and exporting go the other way, calling commitPattern before a
 * document is made from the store. Save and rename share one name field, with pendingNameAction
 * saying which is waiting: 1 for save, 2 for rename, 0 for none.
 */
#include "ui/pattern/PatternPage.h"

#include "processor/VantorelProcessor.h"
#include "state/FactoryPatterns.h"
#include "state/PatternDocument.h"

namespace vantorel
{
// visibleRows and selectedPattern both hold indices into patternList, so a new listing makes them
// stale. The steps run in dependency order: list, categories, filter, rows, scroll, selection, and
// last the toolbar items.
void PatternPage::refreshPatternList()
{
    // Factory rows in table order, then the user folder's files sorted by path.
    patternList = listPatterns();

    categories.clear();
    categories.add ("ALL");
    // Upper case merges factory categories that differ only in case, and the row filter below
    // compares in the same form.
    for (const auto& entry : patternList)
        if (entry.isFactory)
            categories.addIfNotAlreadyThere (entry.category.toUpperCase());
    categories.add ("USER");

    // ALL and USER are present even with no patterns, so the upper bound is never below 1. The
    // choice is kept by index, not by name.
    selectedCategory = juce::jlimit (0, categories.size() - 1, selectedCategory);

    visibleRows.clear();
    const auto chosen = categories[selectedCategory];

    for (int i = 0; i < (int) patternList.size(); ++i)
    {
        const auto& entry = patternList[(size_t) i];
        // A user entry's own category is ignored here; it shows only under ALL and USER.
        const bool passes = selectedCategory == 0
                            || (entry.isFactory ? entry.category.toUpperCase() == chosen : chosen == "USER");
        if (passes)
            visibleRows.push_back (i);
    }

    // With 20 rows and room for 8 the largest first row is 12; a list shorter than the view goes
    // back to 0.
    firstVisibleRow = juce::jlimit (0, juce::jmax (0, (int) visibleRows.size() - pickerVisibleRows()), firstVisibleRow);

    // A selection hidden by the filter moves to the first visible row, or to -1 when there is
    // none, which the load, rename and delete methods reject.
    if (std::find (visibleRows.begin(), visibleRows.end(), selectedPattern) == visibleRows.end())
        selectedPattern = visibleRows.empty() ? -1 : visibleRows.front();

    buildToolbarItems();
}

void PatternPage::openPatternPicker()
{
    pickerOpen = true;
    refreshPatternList();
    resized();
    repaint();
}

// Insets the picker by 4 px, then takes off 134 px at the left for the categories and 22 px at the
// bottom for the buttons. A 400 by 200 picker leaves a list of 258 by 170. The jmin calls keep a
// tiny picker at zero size instead of negative.
juce::Rectangle<int> PatternPage::pickerListArea() const
{
    const auto a = pickerArea;
    const int w = juce::jmax (0, a.getWidth() - 8), h = juce::jmax (0, a.getHeight() - 8);
    return { a.getX() + 4 + juce::jmin (w, 134), a.getY() + 4, w - juce::jmin (w, 134), h - juce::jmin (h, 22) };
}

// Uses the same 22-px deduction as pickerListArea: 170 px of list gives 10 rows of 16 px. At least
// one row is reported even when there is no room.
int PatternPage::pickerVisibleRows() const
{
    const int h = juce::jmax (0, pickerArea.getHeight() - 8);
    return juce::jmax (1, (h - juce::jmin (h, 22)) / 16);
}

void PatternPage::buildPickerItems()
{
    const auto a = pickerArea;
    const int w = juce::jmax (0, a.getWidth() - 8), h = juce::jmax (0, a.getHeight() - 8);

    // The category rows close up when the full 16-px pitch would run them under the button row.
    const int buttonTop = a.getY() + h - juce::jmin (h, 22) + 8;
    // For a picker 200 px high the room is 172 px, so ten categories keep the 16-px pitch and
    // twelve get 14.
    const int room = juce::jmax (0, buttonTop - 2 - (a.getY() + 4));
    const int pitch = categories.isEmpty() ? 16 : juce::jlimit (1, 16, room / categories.size());
    for (int i = 0; i < categories.size(); ++i)
    {
        addToolbarItem (28, i, { a.getX() + 4, a.getY() + 4 + pitch * i, juce::jmin (w, 130), pitch }, categories[i], 2);
        nextGroup();
    }

    const auto list = pickerListArea();
    for (int k = 0; k < pickerVisibleRows() && firstVisibleRow + k < (int) visibleRows.size(); ++k)
    {
        const int index = visibleRows[(size_t) (firstVisibleRow + k)];
        const int top = a.getY() + 4 + 16 * k;
        // The trim matters for the single row that pickerVisibleRows forces on a short list: 10 px
        // of list gives a row 10 px high.
        const int height = juce::jmax (0, juce::jmin (16, list.getBottom() - top));
        // The item carries the index into patternList, not the row number, so scrolling or
        // filtering does not change which pattern it stands for.
        addToolbarItem (29, index, { list.getX(), top, list.getWidth(), height }, patternList[(size_t) index].name, 2);
        nextGroup();
    }

    auto row = juce::Rectangle<int> (a.getX() + 4, buttonTop, w,
                                     juce::jmax (0, juce::jmin (h, 22) - 4));
    // Each call cuts its width off the left of row, so the order of calls is the order on screen.
    // When the row runs out, later items get zero width.
    auto take = [&row] (int amount) { return row.removeFromLeft (juce::jlimit (0, row.getWidth(), amount)); };

    addToolbarItem (30, 0, take (60), "LOAD", 0);
    nextGroup();
    take (4);
    addToolbarItem (31, 0, take (70), "SAVE AS", 0);
    nextGroup();
    take (4);
    addToolbarItem (32, 0, take (64), "RENAME", 0);
    nextGroup();
    take (4);
    addToolbarItem (33, 0, take (60), "DELETE", 0);
    nextGroup();

    // The name field gets its place after the buttons only while a name is pending, so
    // pendingNameAction has to be set before the layout runs.
    if (pendingNameAction != 0)
    {
        take (12);
        nameEditor.setBounds (take (200));
    }
}

//==============================================================================
void PatternPage::loadSelectedPattern()
{
    if (selectedPattern < 0 || selectedPattern >= (int) patternList.size())
        return;

    const auto entry = patternList[(size_t) selectedPattern];

    // The name and the page's copy change only if the document was applied; on failure the page
    // keeps what it had.
    if (applyPatternDocument (processor.getSequenceStore(), state, patternDocumentForEntry (entry)))
        adoptProcessorPattern (entry.name);
}

// Replaces the page's pattern with the processor's. selection runs parallel to pattern.notes, so
// it is rebuilt at the new size with nothing selected, and the counter is read again to match this
// copy.
void PatternPage::adoptProcessorPattern (const juce::String& name)
{
    currentPatternName = name;
    pattern = processor.getSequence();
    selection.assign (pattern.notes.size(), 0);
    seenStateCounter = stateCounter();
    resized();
    repaint();
}

void PatternPage::beginNameEntry (int action)
{
    const bool hasEntry = selectedPattern >= 0 && selectedPattern < (int) patternList.size();

    // Rename needs a selected user pattern; a factory row or no selection leaves the name field
    // closed.
    if (action == 2 && (! hasEntry || patternList[(size_t) selectedPattern].isFactory))
        return;

    pendingNameAction = action;
    nameEditor.setText (action == 2 ? patternList[(size_t) selectedPattern].name
                                    : (currentPatternName.isEmpty() ? juce::String ("New Pattern") : currentPatternName),
                        true);
    resized();
    // The field must be visible before it can take the keyboard focus, and JUCE expects the
    // component to be on screen for that call.
    nameEditor.setVisible (true);
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    nameEditor.selectAll();
    repaint();
}

void PatternPage::commitNameEntry()
{
    // Text and action are read first, then the action is cleared before saving or renaming, so the
    // layout run by those methods no longer reserves space for the field.
    const auto text = nameEditor.getText().trim();
    const int action = pendingNameAction;
    pendingNameAction = 0;
    nameEditor.setVisible (false);

    if (action == 1)
        savePatternAs (text);
    else if (action == 2)
        renamePattern (text);

    if (isShowing())
        grabKeyboardFocus();
}

void PatternPage::cancelNameEntry()
{
    pendingNameAction = 0;
    nameEditor.setVisible (false);
    resized();
    repaint();
}

// Closes the picker together with the name field, whereas cancelNameEntry leaves the picker open.
void PatternPage::closeNameEntry()
{
    pickerOpen = false;
    pendingNameAction = 0;
    nameEditor.setVisible (false);
    resized();
    repaint();
}

void PatternPage::savePatternAs (const juce::String& name)
{
    if (name.isNotEmpty())
    {
        // The document is made from the processor's store, so edits still held by the page have to
        // be committed first.
        commitPattern();
        const auto file = saveUserPattern (createPatternDocument (processor.getSequenceStore(), state, name, "User"),
                                           name);
        // The current name changes only once the file is really on disk.
        if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
            currentPatternName = name;
    }

    // The view moves to USER even when an empty name saved nothing. If categories is still empty,
    // indexOf gives -1 and the refresh clamps it to ALL.
    selectedCategory = categories.indexOf ("USER");
    refreshPatternList();
    resized();
    repaint();
}

void PatternPage::renamePattern (const juce::String& newName)
{
    if (selectedPattern < 0 || selectedPattern >= (int) patternList.size())
        return;

    // A copy, because refreshPatternList replaces patternList while the old name is still needed
    // below.
    const auto entry = patternList[(size_t) selectedPattern];
    const auto file = renameUserPattern (entry, newName);
    refreshPatternList();

    // A new name can move the entry in the path order, so the selection is found again by file.
    // The current name follows only if the renamed pattern was the current one, and it takes the
    // name the file ended up with.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
    {
        if (currentPatternName == entry.name)
            currentPatternName = file.getFileNameWithoutExtension();

        // The same file as the platform sees it: on Linux names differing only in case are
        // different files.
        for (int i = 0; i < (int) patternList.size(); ++i)
            if (patternList[(size_t) i].file == file)
                selectedPattern = i;
    }

    resized();
    repaint();
}

void PatternPage::deleteSelectedPattern()
{
    if (selectedPattern < 0 || selectedPattern >= (int) patternList.size()
        || patternList[(size_t) selectedPattern].isFactory)
        return;

    deleteUserPattern (patternList[(size_t) selectedPattern]);
    // The selection index stays as it was, so the next pattern moves under it; if that index is
    // not visible, the first visible row is chosen.
    refreshPatternList();
    repaint();
}

//==============================================================================
void PatternPage::exportPattern()
{
    const auto name = currentPatternName.isEmpty() ? juce::String ("Pattern") : currentPatternName;
    const juce::String wildcard = juce::String ("*") + patternFileExtension;

    // No overwrite warning from the dialog: the extension is forced afterwards, so the warning
    // is given for the file that is actually written.
    fileChooser = std::make_unique<juce::FileChooser> ("Export pattern",
                                                       userPatternFolder().getChildFile (name + patternFileExtension),
                                                       wildcard, true);
    // The dialog returns later, when the page may be gone; the safe pointer is null by then. The
    // chooser is a member because it has to outlive this call.
    juce::Component::SafePointer<PatternPage> safe (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser)
                              {
                                  // A cancelled dialog gives an empty File.
                                  if (safe != nullptr && chooser.getResult() != juce::File())
                                      safe->exportPatternTo (chooser.getResult());
                              });
}

void PatternPage::exportPatternTo (const juce::File& chosen)
{
    // A typed groove.txt is written as groove with the pattern extension, so the existence test
    // below has to use target, not chosen.
    const auto target = chosen.withFileExtension (patternFileExtension);

    juce::Component::SafePointer<PatternPage> safe (this);
    // Captures by value, since it may run after this method has returned. It commits at the moment
    // of writing, so edits made while the question was open are included.
    auto write = [safe, target]
    {
        if (safe == nullptr)
            return;

        safe->commitPattern();
        writePatternFile (createPatternDocument (safe->processor.getSequenceStore(), safe->state,
                                                 target.getFileNameWithoutExtension(), "User"),
                          target);
    };

    if (! target.exists())
    {
        write();
        return;
    }

    auto answer = [write] (bool overwrite)
    {
        if (overwrite)
            write();
    };

    // When set, this callback takes the place of the message box and decides by calling answer
    // with true or false.
    if (onConfirmOverwrite)
    {
        onConfirmOverwrite (target, answer);
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Export pattern",
                                        target.getFileName() + " already exists. Do you want to replace it?",
                                        "Replace", "Cancel", this,
                                        juce::ModalCallbackFunction::create ([answer] (int result)
                                                                             { answer (result != 0); }));
}

void PatternPage::importPattern()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Import pattern", userPatternFolder(),
                                                       juce::String ("*") + patternFileExtension, true);
    juce::Component::SafePointer<PatternPage> safe (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe] (const juce::FileChooser& chooser)
                              {
                                  // The result is passed on even after a cancel; importPatternFile
                                  // rejects the empty File.
                                  if (safe != nullptr)
                                      safe->importPatternFile (chooser.getResult());
                              });
}

bool PatternPage::importPatternFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    // The bounded reader: a file over the size or nesting limits reads as nothing.
    if (! applyPatternDocument (processor.getSequenceStore(), state, readPatternFile (file)))
        return false;

    adoptProcessorPattern (file.getFileNameWithoutExtension());
    return true;
}

//==============================================================================
namespace
{
bool isPatternPath (const juce::String& path)
{
    // The path is tested for being absolute because juce::File expects a full path when built from
    // a string.
    return juce::File::isAbsolutePath (path) && path.endsWithIgnoreCase (patternFileExtension);
}
} // namespace

bool PatternPage::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (isPatternPath (f))
            return true;
    return false;
}

void PatternPage::fileDragEnter (const juce::StringArray&, int, int)
{
    fileDragHover = true;
    repaint();
}

void PatternPage::fileDragExit (const juce::StringArray&)
{
    fileDragHover = false;
    repaint();
}

void PatternPage::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without fileDragExit, so the highlight is cleared here too.
    fileDragHover = false;

    // Files are tried in order until one loads. With a text file, an unreadable pattern and a good
    // pattern, the third is taken.
    for (const auto& f : files)
        if (isPatternPath (f) && importPatternFile (juce::File (f)))
            break;

    if (pickerOpen)
        refreshPatternList();

    repaint();
}
} // namespace vantorel
