#include "ui/browser/PatchBrowser.h"

#include "state/PatchStorage.h"
#include "ui/browser/BrowserStyle.h"
#include "ui/browser/TagManagerPanel.h"

#include <algorithm>
#include <mutex>
#include <system_error>

namespace vantorel
{
namespace
{
// Loads of browsers in one process, on message and reading threads alike, run one at a time: a
// load may install the factory bank, which must not be written twice at once.
PatchLibrary loadLibrary()
{
    static std::mutex loading;
    const std::lock_guard<std::mutex> hold (loading);
    return patchstorage::load ({});
}

void makeSingleLine (juce::TextEditor& field)
{
    field.setMultiLine (false, false);
    field.setReturnKeyStartsNewLine (false);
}
} // namespace

PatchBrowser::PatchBrowser (Scan scan)
    : library (scan == Scan::now ? loadLibrary() : PatchLibrary()),
      searchBox (juce::String(), 0),
      dialogField (juce::String(), 0),
      notesEditor (juce::String(), 0)
{
    setWantsKeyboardFocus (true);
    setVisible (false);
    setOpaque (true);

    const auto noOutline = juce::Colours::transparentBlack;

    makeSingleLine (searchBox);
    browserstyle::styleTextField (searchBox, juce::BorderSize<int> (0), noOutline);
    searchBox.onTextChange = [this] { applyFilter(); };
    searchBox.onEscapeKey = [this]
    {
        searchBox.setText ({}, juce::sendNotification);
        grabKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    makeSingleLine (dialogField);
    browserstyle::styleTextField (dialogField, juce::BorderSize<int> (0), noOutline);
    dialogField.onReturnKey = [this] { commitDialog(); };
    dialogField.onEscapeKey = [this] { closeDialog(); };
    addChildComponent (dialogField);

    notesEditor.setMultiLine (true, true);
    notesEditor.setReturnKeyStartsNewLine (true);
    browserstyle::styleTextField (notesEditor, juce::BorderSize<int> (4, 6, 4, 6),
                                  browserstyle::fieldAccent().withAlpha ((juce::uint8) 0x99));
    notesEditor.onTextChange = [this]
    {
        if (juce::isPositiveAndBelow (notesSound, (int) library.sounds.size()))
            library.sounds[(size_t) notesSound].notes = notesEditor.getText();
    };
    notesEditor.onFocusLost = [this] { commitNotes(); };
    notesEditor.onEscapeKey = [this]
    {
        commitNotes();
        grabKeyboardFocus();
    };
    addAndMakeVisible (notesEditor);

    expandedFolders.add (patchstorage::factoryShelfName);
    expandedFolders.add (patchstorage::userShelfName);

    rebuildTree();
    applyFilter();
    syncNotesEditor();

    if (scan == Scan::inBackground)
        startBackgroundScan();
}

PatchBrowser::~PatchBrowser()
{
    // When the editor closes with the field focused, or just after it lost the focus, the field's
    // report never comes: typing not written yet is written here.
    commitPendingNotes();
    // A read still running ends before the browser goes (its result is dropped).
    if (pendingScan.valid())
        pendingScan.wait();

    notesEditor.onFocusLost = nullptr;
}

void PatchBrowser::startBackgroundScan()
{
    // Made here, on the message thread: the reading thread only moves it into the queue.
    std::function<void()> arrived = [self = juce::Component::SafePointer<PatchBrowser> (this)]
    {
        if (self != nullptr)
            self->finishScan();
    };

    try
    {
        pendingScan = std::async (std::launch::async,
                                  [arrived = std::move (arrived)]() mutable
                                  {
                                      auto scanned = loadLibrary();
                                      juce::MessageManager::callAsync (std::move (arrived));
                                      return scanned;
                                  });
    }
    catch (const std::system_error&)
    {
        // No thread to read on: read here.
        adoptLibrary (loadLibrary());
    }
}

void PatchBrowser::finishScan()
{
    if (! pendingScan.valid())
        return;

    adoptLibrary (pendingScan.get());
    // Whether the loaded sound can be saved in place depends on the library.
    if (onChanged)
        onChanged();
}

void PatchBrowser::adoptLibrary (PatchLibrary scanned)
{
    library = std::move (scanned);
    picked.clear();
    currentRow = -1;

    for (int i = tagFilters.size(); --i >= 0;)
        if (! library.tags.contains (tagFilters[i]))
            tagFilters.remove (i);

    resized();
    rebuildTree();
    applyFilter();
    syncNotesEditor();
    repaint();
}

void PatchBrowser::showBrowser()
{
    finishScan();
    setVisible (true);
    toFront (true);

    if (isShowing())
        grabKeyboardFocus();

    repaint();
    refreshHover();
}

void PatchBrowser::hideBrowser()
{
    closeDialog();
    setVisible (false);
    hover = {};
    refreshHover();
}

void PatchBrowser::showSaveAs()
{
    finishScan();
    if (! isVisible())
    {
        sheetMode = true;
        hiddenForSheet.clear();

        for (auto* child : getChildren())
        {
            if (child != &dialogField && child->isVisible())
            {
                hiddenForSheet.push_back (child);
                child->setVisible (false);
            }
        }

        setOpaque (false);

        if (auto* parent = getParentComponent())
        {
            boundsBeforeSheet = getBounds();
            setBounds (0, 0, parent->getWidth(), parent->getHeight());
        }

        showBrowser();
    }

    openDialog (dialogSaveAs);
}

void PatchBrowser::saveInPlace()
{
    finishScan();
    if (canSaveInPlace())
        storeCurrentSound (currentSoundName(), false);
}

bool PatchBrowser::canSaveInPlace() const
{
    if (! edited)
        return false;

    const auto index = findLoadedSound();
    return index >= 0 && library.sounds[(size_t) index].shelf != patchstorage::factoryShelfName;
}

juce::String PatchBrowser::currentSoundName() const
{
    return hasLoadedSound ? loadedName : juce::String ("Init Patch");
}

void PatchBrowser::setEdited (bool isEdited)
{
    if (isEdited == edited)
        return;

    edited = isEdited;
    repaint();

    if (onChanged)
        onChanged();
}

void PatchBrowser::setLoadedSound (const juce::String& shelf, const juce::String& folder, const juce::String& name)
{
    hasLoadedSound = true;
    loadedShelf = shelf;
    loadedFolder = folder;
    loadedName = name;

    if (onLoadedChanged)
        onLoadedChanged();

    repaint();
}

void PatchBrowser::clearLoadedSound()
{
    hasLoadedSound = false;
    loadedShelf = {};
    loadedFolder = {};
    loadedName = {};

    if (onLoadedChanged)
        onLoadedChanged();

    edited = true;

    if (onChanged)
        onChanged();

    repaint();
}

void PatchBrowser::stepSound (int delta)
{
    finishScan();
    const auto count = (int) rows.size();

    if (count == 0)
        return;

    int target = 0;
    const auto loaded = findLoadedSound();
    const auto at = std::find (rows.begin(), rows.end(), loaded);

    if (loaded >= 0 && at != rows.end())
        target = ((int) (at - rows.begin()) + count + delta) % count;

    currentRow = target;
    picked = { rows[(size_t) target] };
    anchorRow = target;
    ensureRowVisible (target);
    syncNotesEditor();
    loadSelectedSound();
}

void PatchBrowser::rescan()
{
    commitPendingNotes();
    // A read still running may predate what the rescan is for (a finished install): its result
    // is dropped.
    if (pendingScan.valid())
        pendingScan.get();
    adoptLibrary (loadLibrary());
}

void PatchBrowser::refreshHover()
{
    // A synthetic move makes every component under the mouse update its hover state.
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

void PatchBrowser::auditionSelected()
{
    if (! onAudition)
        return;

    const auto note = juce::jlimit (0, 127, (previewOctave + 1) * 12);
    onAudition (note, juce::roundToInt (previewSeconds * 1000.0f));
}
} // namespace vantorel
