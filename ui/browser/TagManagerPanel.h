/*
 * Declares the overlay's state and the steps that work on it. Layout areas, the shown tags and the
 * selection are kept between events, so painting and hit testing read the same values. Methods
 * taking a row expect an index into shownTags, which is valid only until the next rebuildList.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantorel
{
class PatchBrowser;

// The tag manager: an overlay over the whole patch browser that edits the library's tag
// vocabulary in two columns with the number of sounds wearing each tag. It owns no data: every
// change goes through the browser's tag operations. Destructive actions ask on a sheet first.
class TagManagerPanel : public juce::Component
{
public:
    // The order matters: mouseDown treats selectAll to mergeDuplicates as one range of buttons
    // that act on release. A kind added inside that range behaves like them.
    enum HitKind : int
    {
        none = 0,
        outside,
        close,
        renameButton,
        deleteButton,
        tagRow,
        selectAll,
        clearSelection,
        deleteSelected,
        resetToFactory,
        confirm,
        cancel,
        add,
        mergeDuplicates,
        hideFactoryToggle
    };

    // Pairs what was hit with its row, so the same button on two rows compares as different. The
    // default means nothing was hit.
    struct Hit
    {
        int kind = none;
        int index = -1;

        bool operator== (const Hit& other) const { return kind == other.kind && index == other.index; }
        bool operator!= (const Hit& other) const { return ! (*this == other); }
    };

    enum PendingAction : int
    {
        pendingNone = 0,
        pendingDeleteTag,
        pendingDeleteSelected,
        pendingResetToFactory,
        pendingMergeDuplicates
    };

    // The browser is kept by reference and must outlive the panel.
    explicit TagManagerPanel (PatchBrowser& browser);
    ~TagManagerPanel() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    // Call this after the library's tags change, because the panel shows its own copy of them.
    void rebuildList();
    // The item under a point (the component's own hit test stays as it is).
    using juce::Component::hitTest;
    Hit hitTest (juce::Point<int> point) const;
    int countSoundsWearing (const juce::String& tag) const;
    juce::Rectangle<int> cellArea (int row) const;
    juce::Rectangle<int> renameChipArea (int row) const;
    juce::Rectangle<int> deleteChipArea (int row) const;
    int maxScroll() const;
    juce::String sheetTitle() const;
    juce::String sheetMessage() const;
    juce::String sheetActionCaption() const;
    bool sheetActionDoesSomething() const;

    PatchBrowser& browser;
    juce::TextEditor renameEditor;
    juce::TextEditor addEditor;

    juce::Rectangle<int> cardArea, titleArea, closeArea, listArea, allButton, clearButton, deleteSelectedButton,
        selectedCountArea, resetButton, hideFactoryArea, addButton, addFieldArea, mergeButton, sheetArea,
        sheetActionButton, sheetCancelButton;

    // In pixels, held between 0 and maxScroll().
    int scrollOffset = 0;
    // The row whose name is being edited, or -1 for none.
    int renamingRow = -1;
    // The fixed end of a Shift range, or -1 when there is none.
    int anchorRow = -1;
    bool hideFactory = false;
    int pendingAction = pendingNone;
    // Has meaning only while pendingAction is pendingDeleteTag.
    juce::String pendingTag;
    // Holds names, not rows, so a selection survives a change in list order.
    juce::StringArray selectedTags;
    juce::StringArray shownTags;
    Hit hover;
    // The button held down since mouseDown; reset on release.
    Hit pressed;

private:
    void handleClick (const Hit& hit, const juce::ModifierKeys& mods, juce::Point<int> position);
    void clickRow (int row, const juce::ModifierKeys& mods, juce::Point<int> position);
    void openConfirmation (int action);
    void commitPendingAction();
    void commitRename();
    void commitAdd();
    void placeRenameEditor();
    void paintSheet (juce::Graphics& g);
    static void drawCheckbox (juce::Graphics& g, juce::Rectangle<float> area, bool ticked);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagManagerPanel)
};
} // namespace vantorel
