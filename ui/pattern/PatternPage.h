/*
 * Holds the state of the pattern page and the rules that tie it together. Edits change the working
 * pattern, and pushPending marks one that waits for hand-over; the next onFrame passes it on
 * through commitPattern, while a changed state revision brings the processor's version in through
 * refreshFromProcessor. Snapshots taken per frame decide what is laid out and repainted. Positions
 * are counted in ticks, 5040 to a quarter. The clipboard and the view settings are shared by the
 * pages of a process.
 */
#pragma once

#include "state/PatternFiles.h"
#include "engine/modulation/Pattern.h"
#include "ui/effects/CardPainting.h"
#include "ui/routing/MidiNoteName.h"
#include "ui/toolkit/ControlSpec.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/ParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class VantorelProcessor;

namespace vantorel
{
// The six parameters of each lane: level, bipolar, rate, length, trigger, loop.
extern const std::array<std::array<const char*, 6>, 4> laneParameterIds;

// The drawer page "PATTERN": edits the sequencer pattern (notes and four lanes) as a working
// copy that is handed to the processor, with the sequencer, arpeggiator and groove settings,
// generators and pattern files. It draws everything itself apart from its parameter controls and
// the picker's name field. Message thread only.
class PatternPage : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public FrameTimer
{
public:
    // Keeps references to the processor and its parameter state, so the processor must outlive the
    // page; the destructor may still hand a pending edit to it.
    explicit PatternPage (VantorelProcessor& processor);
    ~PatternPage() override;

    // Set by the editor shell.
    std::function<void (bool)> onEditingChanged;
    // Gets the source id such as "lane2", this page and the drag image. Called at most once per
    // press; while it is empty, a tab drag starts nothing.
    std::function<void (const juce::String&, juce::Component&, const juce::Image&)> onSourceDrag;
    // Asked before an export replaces an existing file; answer true to replace. Without it the
    // page asks with an alert window.
    std::function<void (const juce::File&, std::function<void (bool)>)> onConfirmOverwrite;

    // Entry points of the editor shell.
    void setView (int newView);
    void setEditing (bool on);
    // Knows "arp", "sequencer" and "lane1" to "lane4"; for other ids it returns false and changes
    // nothing.
    bool showViewById (const juce::String& id);
    void closeNameEntry();

    void onFrame() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    struct GridDivision
    {
        const char* label;
        // Whole ticks are exact for the finer divisions too, as 5040 divides by 3, 7, 8 and 9:
        // 5040 / 7 = 720 for "1/16 x7".
        int ticks;
    };
    static const std::array<GridDivision, 13> gridDivisions;
    static const std::array<const char*, 7> editToolNames;

    // A plain enum, since regionAt, Gesture::area and clipboardTarget hold its values as int. The
    // wheel does nothing over regionNone, the toolbar, the side panel and both tab regions.
    enum Region
    {
        regionNone = 0,
        regionToolbar,
        regionViewTabs,
        regionSidePanel,
        regionTimeRuler,
        regionKeyboard,
        regionNoteGrid,
        regionLevelStrip,
        regionLaneTabs,
        regionLaneArea,
        regionOverview,
        regionPitchScroll,
        regionPickerList
    };

    // Any value but none makes onFrame hold back pattern changes from the processor, so each
    // gesture must end by returning to none.
    enum class DragMode
    {
        none,
        pending,
        drawLength,
        moveNotes,
        resizeNotes,
        levelDrag,
        rubberBand,
        levelPaint,
        levelLine,
        levelShape,
        movePoint,
        bendSegment,
        laneLine,
        laneFreehand,
        laneShape,
        eraseRange,
        overviewScroll,
        pitchScroll,
        patternLength,
        laneLength
    };

    // The pair of kind and value says what the entry stands for; for kind 29, a row of the picker,
    // value is the pattern index that a double click loads.
    struct ToolbarItem
    {
        int kind = 0;
        int value = 0;
        juce::Rectangle<int> bounds;
        juce::String label;
        int group = 0;
        int style = 0;
    };

    struct Action
    {
        int kind = 0;
        int value = 0;
    };

    struct ControlGroup
    {
        struct Item
        {
            // Not owned here; the page's unique_ptr lists hold the controls.
            ParameterControl* control = nullptr;
            // Empty means enabled. Called for every snapshot, so it should be quick and change
            // nothing.
            std::function<bool()> isEnabled;
        };

        juce::String title;
        std::vector<Item> items;
        juce::Rectangle<int> titleArea;
        bool hiddenWhileEditing = false;
    };

    struct ControlRow
    {
        ControlSpec spec;
        std::function<bool()> isEnabled;
    };

    struct FrameSnapshot
    {
        double playTick = -2.0;
        double laneTicks[4] {};
        // Parameter values and enabled flags as one text: a single comparison finds a change in
        // them and triggers a new layout.
        juce::String settingsSignature;
        // One bit per lane, so 0 to 15. The initial -1 matches none of them and forces a repaint
        // on the first visible frame.
        int bypassMask = -1;
    };

    // saveViewState fills this by position and writes all but loaded to the settings in the same
    // order, so a new member has to be added there and in loadViewState too.
    struct ViewState
    {
        bool loaded = false;
        int gridDivision = 2;
        int editTool = 0;
        int zoomIndex = 3;
        int rowHeightIndex = 1;
        int expandedRowHeightIndex = 3;
        bool snapEnabled = true;
    };
    // Shared by every page of the process.
    static ViewState& viewState();

    //==============================================================================
    // Parameter accessors.
    float parameterValue (const juce::String& id) const;
    // Expects a normalised value and limits it to 0 to 1; an id without a parameter is ignored.
    // The change is wrapped in a gesture, so the host can record it as one.
    void setParameterValue (const juce::String& id, float value);
    int choiceParameterIndex (const juce::String& id, int count) const;
    void setChoiceParameter (const juce::String& id, int index, int count);
    int signatureIndex() const;
    bool notesEnabled() const;
    int currentLane() const;
    bool isLaneView() const;
    // Refers straight into pattern, so writing through it changes the working copy; in views 0 and
    // 5 it is the lane shown last.
    std::vector<LanePoint>& currentLanePoints();
    float lengthValueFromTicks (double ticks, int signature) const;

    // Layout and geometry.
    int regionAt (juce::Point<float> p) const;
    // Wheel scrolling and zooming set scrollTick and topPitch without limits of their own and rely
    // on this call afterwards.
    void clampView();
    void scrollPitch (int semitones);
    void scrollTicks (double ticks);
    int rowHeight() const;
    int gridStepTicks() const;
    int visibleTicks() const;
    int maxPatternTicks() const;
    double patternLengthTicks() const;
    double laneLengthTicks (int lane) const;
    juce::Rectangle<int> timeAxisArea() const;
    float pixelsPerTick() const;
    double tickAtX (float x) const;
    float tickX (double tick) const;
    double snapNearest (double tick) const;
    double snapDown (double tick) const;
    int pitchAtY (float y) const;
    float pitchY (int pitch) const;
    float laneValueAtY (float y) const;
    float laneValueY (float value) const;
    float levelAtY (float y) const;
    float levelY (float level) const;
    juce::Rectangle<float> noteBounds (const PatternNote& note) const;

    // Toolbar and actions.
    void buildToolbarItems();
    // Gives an index into items, negative when no item is hit; a rebuild of the toolbar makes an
    // older index stale.
    int itemAt (juce::Point<int> p) const;
    void performAction (const Action& action);
    bool isActionActive (const Action& action) const;
    juce::String toolbarItemText (const ToolbarItem& item) const;
    static juce::String noteLengthText (int ticks);
    // A beat: a dotted quarter (7560 ticks) in 6/8, else a quarter (5040).
    static int beatTicks (int signature);
    static void paintToolGlyph (juce::Graphics& g, int tool, juce::Rectangle<float> r, juce::Colour colour);
    static juce::Colour laneColour (int lane);
    // Lanes count from 0 here and in laneColour, but from 1 in tab rows and source ids: lane 0 is
    // "lane1".
    bool isLaneBypassed (int lane) const;

    // Hand-over.
    void commitPattern();
    void refreshFromProcessor();

    // Selection, clipboard and note operations.
    void sortNotes();
    void selectOnly (int index);
    void clearSelection();
    bool hasSelection() const;
    void selectFrom (int first);
    void selectAll();
    void copySelection();
    void cutSelection();
    void pasteClipboard();
    void duplicateSelection();
    void deleteSelection();
    void quantizeNotes();
    void legatoNotes();
    void showNoteMenu();
    void performNoteMenuResult (int result);

    // Generators.
    void generateNotes (int kind);
    int generatorBasePitch() const;

    // Lanes.
    int lanePointAt (juce::Point<float> p) const;
    int laneSegmentAt (double tick) const;
    bool isNearLaneEnd (juce::Point<float> p) const;
    void copyLane();
    void pasteLane();
    void resetLane();
    void showLaneMenu();
    void performLaneMenuResult (int result, int segment);

    // Picker and pattern files.
    void refreshPatternList();
    void openPatternPicker();
    void loadSelectedPattern();
    void beginNameEntry (int action);
    void commitNameEntry();
    void cancelNameEntry();
    void savePatternAs (const juce::String& name);
    void renamePattern (const juce::String& newName);
    void deleteSelectedPattern();
    void exportPattern();
    void importPattern();
    bool importPatternFile (const juce::File& file);
    // The export's last step, once the chosen file is known (the dialog's callback runs it).
    void exportPatternTo (const juce::File& chosen);
    void adoptProcessorPattern (const juce::String& name);
    juce::Rectangle<int> pickerListArea() const;
    int pickerVisibleRows() const;

    void previewNote (const PatternNote& note);

    //==============================================================================
    // State, public for the editor shell's wiring and for tests.
    int view = 0;
    // Counts from 0 while view counts lanes from 1: view 3 stores 2. Views 0 and 5 leave it alone.
    int lastLane = 0;
    // While this is true, view is not 0: setView refuses it and setEditing moves on to the last
    // lane.
    bool editing = false;
    bool overlayLanes = true;
    int editTool = 0;
    // Index into gridDivisions; 2 is "1/16", 1260 ticks, the same length newNoteLength starts
    // with.
    int gridDivision = 2;
    bool snapEnabled = true;
    int zoomIndex = 3;
    int rowHeightIndex = 1;
    // Row height for the editing layout; rowHeightIndex serves the normal one, so the wheel with
    // Alt changes only the one in use.
    int expandedRowHeightIndex = 3;
    // Tick at the left edge of the time axis; the zoom measures the pointer's place from it.
    double scrollTick = 0.0;
    int topPitch = 60;

    juce::Rectangle<int> viewTabsArea, toolbarArea, sidePanelArea, timeRulerArea, keyboardArea, noteGridArea,
        pitchScrollArea, levelLabelArea, levelStripArea, laneTabsArea, laneScaleArea, laneArea, laneSettingsArea,
        laneFootArea, overviewArea, arpArea, pickerArea;
    bool timeAxisIsNoteGrid = false;
    int lanePanelAnchorY = -1, lanePanelAnchorX = -1;

    std::vector<ToolbarItem> items;
    bool fileDragHover = false;
    // Working copy. An edit that is not marked by pushPending is replaced once the processor's
    // state revision moves on and its pattern differs.
    Pattern pattern;
    // Runs parallel to pattern.notes, one entry per note with 0 for not selected; adding, removing
    // or sorting notes must treat both alike.
    std::vector<char> selection;
    int newNoteLength = 1260;
    std::uint64_t seenStateCounter = 0;
    std::uint64_t seenModulationCounter = 0;
    // Recounted only when the matrix revision differs from seenModulationCounter, not on each
    // frame.
    int laneRouteCounts[4] {};
    // Several edits between two frames share one hand-over; the destructor delivers a last one.
    bool pushPending = false;
    double shownPlayTick = -1.0;
    double shownLaneTicks[4] {};
    int clipboardTarget = regionNoteGrid;
    int lastAuditionPitch = -1;

    struct Gesture
    {
        int area = regionNone;
        bool rightButton = false;
        juce::Point<float> pressPosition;
        double pressTime = 0.0;
        bool moved = false;
        bool held = false;
        bool shift = false, alt = false;
        // This and the next two are indexes that start at -1 for none. They fit only the pattern
        // they were found in, so it must not be swapped during a drag.
        int note = -1;
        int lanePoint = -1;
        int laneSegment = -1;
        double pressTick = 0.0;
        int pressPitch = 0;
        float paintX = 0.0f;
        Pattern snapshot;
        std::vector<char> selectionSnapshot;
        double scrollAtPress = 0.0;
        int topPitchAtPress = 60;
        std::map<int, float> stroke;
        DragMode dragMode = DragMode::none;
    } gesture;

    juce::Point<float> lastMousePosition { -1.0f, -1.0f };
    int hoveredItem = -1;
    juce::Rectangle<float> bandRect;
    juce::String readoutText;
    juce::Point<float> readoutPosition;

    std::vector<std::unique_ptr<ParameterControl>> sequenceControls;
    std::vector<std::unique_ptr<ParameterControl>> sequenceSwitches;
    std::array<std::vector<std::unique_ptr<ParameterControl>>, 4> laneControls;
    std::vector<std::unique_ptr<ParameterControl>> groupControls;
    // Declared after the control lists, so it is destroyed first and its plain pointers don't
    // outlast the controls.
    std::vector<ControlGroup> groups;

    bool pickerOpen = false;
    std::vector<PatternListEntry> patternList;
    juce::StringArray categories;
    int selectedCategory = 0;
    std::vector<int> visibleRows;
    // The wheel moves it by 2 rows and stops when the last row is visible.
    int firstVisibleRow = 0;
    int selectedPattern = -1;
    juce::String currentPatternName;
    juce::TextEditor nameEditor;
    int pendingNameAction = 0;

    // Counts lanes from 1, as the source ids do; -1 when no grip is pressed.
    int pendingSourceDragLane = -1;
    juce::Point<float> tabPressPosition;
    bool tabDragStarted = false;
    bool tabRouteButton = false;

    // An asynchronous dialog needs its chooser alive after the launching method has returned,
    // hence a member.
    std::unique_ptr<juce::FileChooser> fileChooser;
    FrameSnapshot lastFrame;

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& state;

private:
    // Core.
    void loadViewState();
    void saveViewState();
    std::uint64_t stateCounter() const;
    std::uint64_t modulationCounter() const;
    FrameSnapshot takeFrameSnapshot() const;

    // Toolbar building and controls.
    void addToolbarItem (int kind, int value, juce::Rectangle<int> bounds, const juce::String& label, int style);
    void nextGroup() { ++groupCounter; }
    void addOptionButtons (juce::Rectangle<int>& area, int kind, const std::vector<std::pair<int, juce::String>>& options,
                           int width, int gap);
    void addStepper (juce::Rectangle<int>& area, int kind, int fieldWidth, int gap);
    void addOptionRow (juce::Rectangle<int>& area, const juce::String& caption, int kind,
                       const std::vector<std::pair<int, juce::String>>& options, int captionWidth);
    void addSwitchRow (juce::Rectangle<int>& area, const juce::String& caption, int kind);
    juce::Rectangle<int> addLaneSettingRows (juce::Rectangle<int> area, int captionWidth);
    void buildPickerItems();
    void createControls();
    void addControlGroup (const juce::String& title, bool hiddenWhileEditing, std::vector<ControlRow> rows);
    void placeControls();
    void layoutControlGroups (juce::Rectangle<int> area);
    void placeInCells (std::vector<std::unique_ptr<ParameterControl>>& controls, juce::Rectangle<int> area);
    void layoutEditMode (int x0, int y0, int w0, int h0, int sideWidth, int mx, int mw);
    void layoutNormalMode (int x0, int y0, int w0, int h0, int sideWidth, int mw);

    // Painting.
    void paintToolbarItems (juce::Graphics& g);
    void paintPickerRow (juce::Graphics& g, const ToolbarItem& item);
    void paintPickerPanel (juce::Graphics& g);
    void paintViewTabs (juce::Graphics& g);
    void paintTimeRuler (juce::Graphics& g);
    void paintKeyboardColumn (juce::Graphics& g);
    void paintNoteGrid (juce::Graphics& g);
    void paintLevelStrip (juce::Graphics& g);
    void paintScrollStrips (juce::Graphics& g);
    void paintGridLines (juce::Graphics& g, juce::Rectangle<float> r);
    void paintPlayhead (juce::Graphics& g, juce::Rectangle<int> r, double tick);
    void shadeBeyondEnd (juce::Graphics& g, juce::Rectangle<int> r, double tick);
    void paintReadout (juce::Graphics& g);
    void paintLaneArea (juce::Graphics& g);
    void paintLaneCurve (juce::Graphics& g, int lane, juce::Rectangle<float> c);

public:
    juce::Path buildLanePath (int lane, juce::Rectangle<float> r, int segments) const;
    juce::Rectangle<float> laneBypassArea (int tab) const;
    juce::Rectangle<float> laneGripArea (int tab) const;
    static bool isPitchC (int pitch);
    static bool isBlackKey (int pitch);
    static float shapeValue (int tool, float phase);

private:
    // Pointer editing.
    void pressRegion (const juce::MouseEvent& e);
    void decidePending (const juce::MouseEvent& e);
    void applyDrag (juce::Point<float> p, juce::ModifierKeys mods);
    void applyLaneDrag (juce::Point<float> p, bool unsnapped);
    void release (const juce::MouseEvent& e);
    // Called on each frame, on screen or not and with or without a gesture, so it has to check for
    // itself whether a button is held.
    void onHold();
    int noteAt (juce::Point<float> p) const;
    bool isOnNoteEnd (int note, float x) const;
    double snapDistance (double distance, bool unsnapped) const;
    void snapshotPattern();
    void setReadout (const juce::String& text, juce::Point<float> where);
    void pressLaneArea (const juce::MouseEvent& e);
    void clickLaneArea (const juce::MouseEvent& e);
    void rebuildLaneStroke (const std::vector<LanePoint>& stroke, int start, int end);
    LanePoint closingPoint (int end) const;
    void updatePointer (juce::Point<float> p);
    bool pressViewTabs (const juce::MouseEvent& e);
    void dragTab (const juce::MouseEvent& e);
    void releaseTab (const juce::MouseEvent& e);
    void openLaneRouteMenu (int laneNumber);

    int groupCounter = 0;
};

// The process-wide clipboard of the pattern pages.
struct PatternClipboard
{
    // Held by value, so the contents stay when the page they came from is closed.
    std::vector<PatternNote> notes;
    int span = 0;
    std::vector<LanePoint> lanePoints;
    bool laneFilled = false;
};

PatternClipboard& patternClipboard();
} // namespace vantorel
