#pragma once

#include "state/PatchLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace vantorel
{
class TagManagerPanel;

// The library overlay of the editor: lists the sounds of the patch library, narrows the list by
// folder, tags, favourites and a search text, shows one sound's details, loads the selected
// sound, auditions it, and carries the actions that store, rename, delete, tag and rate sounds.
// It draws and hit-tests itself; its only children are its three text fields and, while open,
// the tag manager. It reaches the instrument only through the callbacks below and the disk
// only through the patch library. Message thread only.
class PatchBrowser : public juce::Component
{
public:
    struct TreeRow
    {
        juce::String name;
        juce::String path;
        int depth = 0;
        bool hasChildren = false;
        bool expanded = false;
    };

    enum HitKind : int
    {
        hitNone = -1,
        hitClose,
        hitRescanButton,
        hitToolbarItem,
        hitSplitter,
        hitScrollbar,
        hitFavouritesToggle,
        hitInfoTag,
        hitAddTagChip,
        hitResetTags,
        hitManageTags,
        hitClearFilters,
        hitColumnHeader,
        hitFooterButton,
        hitFolderButton,
        hitTreeRow,
        hitTagChip,
        hitPlayIcon,
        hitRatingStars,
        hitSoundRow,
        hitDialogButton
    };

    struct Hit
    {
        int kind = hitNone;
        int index = -1;

        bool operator== (const Hit& other) const { return kind == other.kind && index == other.index; }
        bool operator!= (const Hit& other) const { return ! (*this == other); }
    };

    enum DialogKind : int
    {
        dialogNone = 0,
        dialogSaveAs,
        dialogRenameSound,
        dialogDeleteSounds,
        dialogNewFolder,
        dialogRenameFolder,
        dialogDeleteFolder,
        dialogAddTag
    };

    enum FooterAction : int
    {
        actionRandom = 0,
        actionFavourite,
        actionSave,
        actionSaveAs,
        actionRename,
        actionDelete
    };

    enum FolderAction : int
    {
        folderNew = 0,
        folderRename,
        folderDelete,
        folderOpen
    };

    enum Modifier : int
    {
        modifierShift = 1,
        modifierCtrl = 2
    };

    // How the library is first read: at once, or on a thread of its own so that an editor shows
    // before the disk is read. A library read in the background is taken in on the message
    // thread as soon as it is ready, or earlier by the first entry point below that needs it,
    // which then waits for the read to end.
    enum class Scan
    {
        now,
        inBackground
    };

    explicit PatchBrowser (Scan scan = Scan::now);
    ~PatchBrowser() override;

    // Takes in the library read in the background, waiting for the read when it is still running;
    // nothing when no read is pending.
    void finishScan();
    bool isScanPending() const noexcept { return pendingScan.valid(); }

    // Callbacks the editor shell sets; each is skipped while empty.
    std::function<void()> onChanged;
    std::function<juce::String()> captureState;
    std::function<void (const juce::String&)> onLoadPatch;
    std::function<void (juce::String)> onSoundName;
    std::function<void()> onSaved;
    std::function<void (int, int)> onAudition;
    std::function<void()> onLoadedChanged;

    // Entry points of the editor shell.
    void showBrowser();
    void hideBrowser();
    void showSaveAs();
    void saveInPlace();
    bool canSaveInPlace() const;
    juce::String currentSoundName() const;
    void setEdited (bool isEdited);
    void setLoadedSound (const juce::String& shelf, const juce::String& folder, const juce::String& name);
    void clearLoadedSound();
    void stepSound (int delta);
    void rescan();

    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    // Library, list and tree.
    void applyFilter();
    void rebuildTree();
    int visibleRowCount() const;
    void ensureRowVisible (int row);
    bool hasActiveFilter() const;
    juce::File folderToReveal() const;
    void revealSelectedFolder() const;

    // Selection and the notes field.
    void selectRow (int row, int modifiers);
    std::vector<int> targetSounds() const;
    bool isPicked (int soundIndex) const;
    void syncNotesEditor();
    void commitNotes();
    // Writes typing in the notes field that was not written yet (the field reports typing and the
    // loss of focus asynchronously, so the current sound may change, or the library be reloaded,
    // before it reports); nothing when the field shows what was last written.
    void commitPendingNotes();

    // Storing and loading.
    void storeCurrentSound (const juce::String& name, bool asNew);
    juce::String saveTargetFolder() const;
    void ensureFolderPath (const juce::String& path);
    void writeSoundInfo (int soundIndex);
    void loadSelectedSound();
    int findLoadedSound() const;
    PatchEntry* selectedSound();
    const PatchEntry* selectedSound() const;
    void auditionSelected();

    // Action dialogs.
    void openDialog (int kind);
    void closeDialog();
    void commitDialog();
    bool canRunAction (int action) const;
    bool canRunFolderAction (int action) const;
    int selectedFolderRow() const;
    void renameCurrentSound (const juce::String& newName);
    void deleteTargetSounds();
    juce::String dialogTitle() const;
    juce::String dialogConfirmCaption() const;
    bool dialogIsDestructive() const;
    static bool dialogHasField (int kind);

    // Tag vocabulary.
    juce::StringArray factoryTagList() const;
    void saveTagList();
    void renameTag (const juce::String& from, const juce::String& to);
    void addTagsToVocabulary (const juce::StringArray& tags);
    void addTagsToTargets (const juce::String& text);
    void removeTagFromSound (const juce::String& tag);
    void resetTagsToFactory();
    void mergeDuplicateTags();
    int countDuplicateTags() const;
    static juce::String tagKey (const juce::String& tag);
    // The tags of a typed text: split at any of the separators, trimmed, blanks dropped.
    static juce::StringArray splitTagText (const juce::String& text, const char* separators);
    bool canResetTags() const;

    // Tag manager.
    void openTagManager();
    void closeTagManager();
    TagManagerPanel* getTagManager() const noexcept { return tagManager.get(); }

    // Input.
    // The item under a point (the component's own hit test stays as it is).
    using juce::Component::hitTest;
    Hit hitTest (juce::Point<int> point) const;
    juce::Rectangle<int> hitArea (const Hit& hit) const;
    void toolbarAction (int item);
    juce::Rectangle<int> scrollbarThumb() const;
    void dragScrollbar (int y);

    // Layout: area functions.
    void layoutDialog();
    juce::Rectangle<int> rowArea (int visibleRow) const;
    juce::Rectangle<int> playIconArea (int visibleRow) const;
    juce::Rectangle<int> ratingArea (juce::Rectangle<int> row) const;
    juce::Rectangle<int> treeRowArea (int treeRow) const;
    juce::Rectangle<int> tagChipArea (int tagIndex) const;
    juce::Rectangle<int> infoTagArea (int chipIndex) const;
    juce::Rectangle<int> resetTagsArea() const;
    juce::Rectangle<int> manageArea() const;

    // Fonts, measures and glyphs shared by every surface of the browser and the tag manager.
    static juce::Font titleFont();
    static juce::Font bodyFont();
    static juce::Font captionFont();
    static int textWidth (const juce::Font& font, const juce::String& text);
    static int chipWidth (const juce::String& text);
    static void addDisclosureTriangle (juce::Path& path, juce::Rectangle<float> area, bool expanded);
    static void addStar (juce::Path& path, juce::Rectangle<float> area);

    // Painting helpers shared with the dialog and the tag manager.
    static void paintChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool selected,
                           bool hovered, bool enabled, juce::uint32 accentOverride = 0);
    static void paintWell (juce::Graphics& g, juce::Rectangle<int> area);
    static void paintCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text);
    static void paintStars (juce::Graphics& g, juce::Rectangle<int> area, int rating, int hoveredStar);

    std::unique_ptr<TagManagerPanel> tagManager;
    PatchLibrary library;

    // Layout areas, computed by resized.
    juce::Rectangle<int> headerArea, closeButton, titleArea, countArea, searchArea, filterArea,
        clearFiltersButton, favouritesButton, treeArea, libraryCaption, tagCaption, tagStrip, rescanButton;
    std::array<juce::Rectangle<int>, 4> folderButtons;
    juce::Rectangle<int> listHeader, listArea, scrollbarArea, splitterArea, previewToggle, octaveDownButton,
        octaveUpButton, lengthDownButton, lengthUpButton, infoToggle, infoArea, infoTitle, authorField,
        categoryField, descriptionField, notesField, tagsField, footerArea, dialogBox, dialogFieldArea;
    std::array<juce::Rectangle<int>, 4> columnAreas;
    std::array<juce::Rectangle<int>, 6> footerButtons;
    juce::Rectangle<int> cancelButton, confirmButton;

    juce::TextEditor searchBox;
    juce::TextEditor dialogField;
    juce::TextEditor notesEditor;

    std::vector<TreeRow> treeRows;
    juce::StringArray expandedFolders;
    juce::String selectedFolder;
    juce::StringArray tagFilters;
    bool favouritesOnly = false;
    int treeScroll = 0;
    int sortColumn = 0;
    bool sortAscending = true;
    std::vector<int> rows;
    int currentRow = -1;
    int listScroll = 0;
    std::vector<int> picked;
    int anchorRow = -1;
    int notesSound = -1;
    bool hasLoadedSound = false;
    juce::String loadedShelf, loadedFolder, loadedName;
    bool loading = false;
    bool edited = false;
    int dialogKind = dialogNone;
    bool sheetMode = false;
    juce::Rectangle<int> boundsBeforeSheet;
    std::vector<juce::Component*> hiddenForSheet;
    bool saveFromSheet = false;
    Hit hover;
    int hoverStar = -1;
    bool previewOnSelect = true;
    int previewOctave = 4;
    float previewSeconds = 3.0f;
    bool infoShown = true;
    int infoWidth = 220;
    int dragMode = 0;
    int dragOffset = 0;

private:
    // The notes text last shown or written for notesSound, so closing can tell unsaved typing.
    juce::String notesAtSync;
    std::future<PatchLibrary> pendingScan;

    void startBackgroundScan();
    void adoptLibrary (PatchLibrary scanned);

    void repaintHit (const Hit& previous);
    static void refreshHover();
    void runAction (const Hit& hit, const juce::MouseEvent& e);
    void newFolder (const juce::String& parentOfSelection, const juce::String& text);
    void renameSelectedFolder (const juce::String& path, const juce::String& text);
    void deleteSelectedFolder (const juce::String& path);
    int ratingColumnStar (int x) const;
    void paintHeader (juce::Graphics& g);
    void paintTree (juce::Graphics& g);
    void paintTagStrip (juce::Graphics& g);
    void paintList (juce::Graphics& g);
    void paintInfo (juce::Graphics& g);
    void paintDialog (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBrowser)
};
} // namespace vantorel
