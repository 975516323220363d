#pragma once

#include "ui/modulators/CurveModel.h"
#include "ui/modulators/PlayheadSmoother.h"
#include "ui/toolkit/ControlSpec.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/PaintCache.h"
#include "ui/toolkit/ParentPaintLayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VantorelProcessor;

namespace vantorel
{
class ParameterControl;
class SwitchStack;
class CurveTools;
class NodeReadout;
class GridStepper;
class ZoneEditor;
class EnvelopeCurveModel;
struct ModRouteMenuExtra;

// The modulator panels of the drawer (LFOs, key trackers and zones, envelopes): one page per
// entry, each entry describing its controls, its curve and its canvas as data. A column of page
// tabs picks the page; the shown page's curve is drawn and edited on the canvas through the
// page's curve model, which alone reads and writes parameters and stored shapes.
class ModulatorPanel : public juce::Component, public juce::DragAndDropTarget, public FrameTimer
{
public:
    struct Entry
    {
        juce::String title; // tab text
        std::vector<ControlSpec> controls;
        std::vector<ControlSpec> sideControls;
        std::vector<ControlSpec> modeControls;
        bool hasZoneEditor = false;
        // Which curve the page edits; the first that is set wins: envelope, LFO, tracker.
        std::int32_t lfoNumber = -1;
        std::int32_t trackerNumber = -1;
        std::int32_t envelopeRow = -1;
        bool hasToolStrip = false;
        std::int32_t modeColumns = 1;
        std::int32_t canvasColumns = -1; // 0 or less: the panel's default
        std::int32_t canvasKind = 0;     // 0 curve editor, 1 scale and key-split strip, 2 master envelope
        std::vector<juce::String> watchedIds;
        juce::String sourceId; // only a known source can be dragged out
        std::int32_t gapAfter = -1;
        bool tabRule = false;
        bool canvasWithoutCurve = false;
        bool pinnedLast = false;
    };

    struct Page
    {
        Entry entry;
        std::unique_ptr<CurveModel> model;
        std::vector<std::unique_ptr<ParameterControl>> controls;
        std::vector<std::unique_ptr<ParameterControl>> modeControls;
        juce::String snapParamId;
        juce::RangedAudioParameter* snapParameter = nullptr; // resolved from snapParamId once
        std::unique_ptr<ParameterControl> levelsControl;
        std::vector<std::unique_ptr<ParameterControl>> extraControls;
        std::unique_ptr<SwitchStack> modeSwitches;
        std::unique_ptr<SwitchStack> toolSwitches;
        std::unique_ptr<CurveTools> tools, tools2;
        std::unique_ptr<GridStepper> gridStepper;
        std::unique_ptr<ZoneEditor> zoneEditor; // pages with hasZoneEditor: fills the canvas inset by 4
        std::unique_ptr<juce::ParameterAttachment> triggerWatcher;
        std::vector<std::unique_ptr<juce::ParameterAttachment>> watchers;

        bool isEnvelope() const noexcept { return entry.envelopeRow >= 0; }
        bool isLfo() const noexcept { return !isEnvelope() && entry.lfoNumber >= 1; }
        bool isTracker() const noexcept { return !isEnvelope() && !isLfo() && entry.trackerNumber >= 1; }
        // Pages that lay out a tools block beside their canvas.
        bool isCurvePage() const noexcept { return isEnvelope() || isLfo() || entry.canvasWithoutCurve; }
        // Index 0..51 of the page's modulation source, -1 when it has none.
        int sourceIndex() const;
    };

    ModulatorPanel (VantorelProcessor& processor, std::vector<Entry> entries);
    ~ModulatorPanel() override;

    //==============================================================================
    // Pages.
    void showPage (int index, bool arm);
    bool showPageFor (const juce::String& id);
    void refreshToolState();
    void refitViews();
    void useThreeTabColumns();
    void setInsets (int right);
    ModRouteMenuExtra copyToMenu (int pageIndex);
    void beginTabDrag (int pageIndex);

    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    Page* shownPage() const noexcept;
    Page& getPage (int index) const { return *pages[(size_t) index]; }

    //==============================================================================
    // Layout (all in panel coordinates).
    juce::Rectangle<int> tabColumnBounds() const;
    juce::Rectangle<int> contentBounds() const;
    int firstContentColumn() const;
    juce::Rectangle<int> modeColumnBounds() const;
    juce::Rectangle<int> canvasBounds() const;
    juce::Rectangle<int> canvasInnerArea() const;
    juce::Rectangle<int> toolsBlockBounds() const;
    juce::Rectangle<int> toolStripBounds() const;
    int canvasHeight() const;
    int controlRowHeight() const;
    void layoutPage (Page& page);
    void resized() override;

    // The tab grid.
    int tabRows() const;
    int tabColumnsInUse() const;
    juce::Rectangle<int> tabBounds (int page) const;
    int tabAt (juce::Point<int> position) const;
    juce::Rectangle<int> tabGripBounds (int page) const;
    juce::Rectangle<int> tabBypassBounds (int page) const;
    juce::Rectangle<int> tabScrollbarTrack() const;
    juce::Rectangle<int> tabScrollbarThumb() const;
    void scrollTabsBy (int delta);
    void dragTabScrollbarTo (int y);
    void ensureTabVisible (int page);
    juce::Image renderTabImage (int page) const;
    // Routes of each page's source, recounted when the matrix changed.
    const std::vector<int>& routeCounts();

    //==============================================================================
    // The envelope view's zoom bar (all empty off envelope pages).
    juce::Rectangle<int> zoomBarBounds() const;
    int zoomBarButtonAt (juce::Point<int> position) const;
    juce::Rectangle<int> zoomBarTrack() const;
    juce::Rectangle<int> zoomBarThumb() const;
    bool isZoomedIn() const;
    void dragZoomBarTo (int x);

    //==============================================================================
    // Canvas editing.
    CurvePoints currentPoints() const;
    void commitPoints (CurvePoints points);
    std::vector<int> deletableSelection() const;
    bool snapEnabled() const;
    int nodeAt (juce::Point<int> position) const;
    int segmentAt (juce::Point<int> position) const;
    CurvePoint screenToPoint (juce::Point<int> position, bool snap) const;
    juce::Point<float> pointToScreen (const CurvePoint& point) const;
    // The envelope's sustain node (the decay end), -1 on other pages and in the fourth mode.
    int sustainNodeIndex() const;

    // The envelope canvas's text row and sustain marker, as painted: the three time captions
    // (left, centre, right) with the bounds of their text, the sustain line in up to two pieces
    // (it breaks where it would cross a caption) and the box of its "S", which drops below the
    // caption row when it would cover one. Empty off envelope pages.
    struct EnvelopeMarks
    {
        struct Caption
        {
            juce::String text;
            juce::Colour colour;
            juce::Justification justification = juce::Justification::centred;
            juce::Rectangle<float> textBounds;
        };
        juce::Rectangle<float> row;
        std::vector<Caption> captions;
        std::vector<juce::Rectangle<float>> sustainLine;
        juce::Rectangle<float> sustainLetter;
    };
    EnvelopeMarks envelopeMarks (juce::Rectangle<float> area) const;

    // Route targets of the envelope canvas: -2 the sustain level, -(100 + i) free node i's
    // level, i >= 1 the curve of segment i; -1 none.
    juce::String routeHandleDestination (int handle) const;
    int dropTargetAt (juce::Point<int> position) const;
    bool hasRouteHandles() const;
    // As hasRouteHandles, from the frame's look at the curve while the routes are as it saw them.
    bool routeHandlesNow() const;
    juce::String routeHandleSource (int handle) const;
    float routeHandleBaseValue (int handle) const;
    juce::Point<float> routeHandlePosition (int handle) const;
    int routeHandleAt (juce::Point<int> position) const;
    float routeHandleValueAt (int handle, juce::Point<int> position) const;
    void clearRoute (const juce::String& source, const juce::String& destination);
    void updateNodeReadout();
    NodeReadout* getNodeReadout() const noexcept { return nodeReadout.get(); }
    void setSelectedNodeY (float y);
    void dragSelectedNodeX (int steps);
    void setSelectedNodeXText (const juce::String& text);
    void selectNode (int index);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void onFrame() override;

    // The hooks of the Shape control of LFO pages: a pick from its own picker is what replaces
    // the drawn curve, not any later change of the parameter.
    void updateTriggerDependents (Page& page, float triggerValue);
    void convertRateForSync (const juce::String& lfoPrefix, bool synced);
    void keepTimesOnSyncChange (int row, bool synced);

    // The curve tools' actions on the shown page.
    void deleteSelection();
    void resetCurve();
    void zoomView (float factor);
    void fitView();
    void toggleSnap();
    void transformCurve (const std::function<CurvePoints (CurvePoints)>& transform);

    //==============================================================================
    // Settings written by the editor after construction.
    std::function<void (const juce::String& sourceId, juce::Component& origin, const juce::Image& image)> onSourceDrag;
    std::function<void (int sourceIndex)> onTabDoubleClick;
    int tabColumns = 0;
    bool tabsOnRight = false;
    int canvasColumns = 5;

    // Read by painting and tests.
    int leftInset = 0;
    int rightInset = 0;
    int tabScroll = 0;
    int hoveredTab = -1;
    int pressedTab = -1;
    int selectedNode = -1;
    std::vector<int> selectedNodes;
    bool lassoActive = false;
    juce::Rectangle<int> lassoArea() const;
    int draggedNode = -1;
    int draggedHandle = -1;
    int hoveredNodeHit = -1;
    int hoveredHandle = -1;
    int insertedNode = -1;
    bool overCanvas = false;
    bool overTabColumn = false;
    bool overTabScrollbar = false;
    bool tabScrollbarDragging = false;
    bool zoomBarDragging = false;
    bool overZoomBar = false;
    int hoverZoomPart = -1;
    int dropTarget = -1;
    int hoveredRouteHandle = -1;
    int amountDragHandle = -1;
    juce::String amountDragSource;
    juce::String dragSourceId;
    float nodeFade = 0.0f;
    float liveFade = 0.0f;
    // The LFO phase the canvas shows: -1 below LFO 1, else smoothed and shifted by its phase.
    float lfoDisplayPhase (int lfo);
    // The inputs tracker n reads of the sounding voices, clamped to 0..1, near-duplicates dropped.
    std::vector<float> trackerPositions (int tracker) const;

private:
    void buildNodeReadout();
    void buildControls (Page& page, const Entry& entry);
    void buildToolbar (Page& page, const Entry& entry);
    void buildModeColumn (Page& page, const Entry& entry);
    void buildCanvasWatchers (Page& page, const Entry& entry);
    void applyPickedShape (Page& page, float waveValue);
    void repaintCanvas();
    void placeModeColumn (Page& page);
    void setPageVisible (Page& page, bool visible);

    // Column arithmetic of the design grid, in panel coordinates.
    int columnLeft (int column) const;
    int columnRight (int column) const { return columnLeft (column) + 56; }
    int columnAt (int x) const;
    bool toolsReachPastCanvas() const;

    // Painting (ModulatorPanelPainting.cpp).
    void paintPanelSurface (juce::Graphics& g);
    void paintTabs (juce::Graphics& g);
    void paintEnvelopePage (juce::Graphics& g, juce::Rectangle<float> area);
    void paintLfoPreview (juce::Graphics& g, juce::Rectangle<float> area);
    void paintTrackerPreview (juce::Graphics& g, juce::Rectangle<float> area);
    void paintMasterPreview (juce::Graphics& g, juce::Rectangle<float> area);
    void paintCurveNodes (juce::Graphics& g, const CurvePoints& points, juce::Colour colour);
    juce::Colour curveColour() const;

    // Pointer handling of the tab column and the canvas (ModulatorPanelEditing.cpp).
    bool tabMouseDown (const juce::MouseEvent& e);
    void canvasLeftPress (const juce::MouseEvent& e);
    void canvasRightPress (const juce::MouseEvent& e);
    void canvasDrag (const juce::MouseEvent& e);
    void canvasRelease (const juce::MouseEvent& e);
    void updateCursor (juce::Point<int> position);
    float viewX (float x) const;
    float curveX (float fraction) const;

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<NodeReadout> nodeReadout;
    CurvePoint readoutDragStart{0.0f, 0.5f, 0.0f, -1};
    std::vector<std::unique_ptr<Page>> pages;
    int currentPage = 0;

    std::vector<int> tabRouteCounts;
    std::uint64_t tabRouteCountsKey = 0;
    bool tabRouteCountsValid = false;
    std::uint64_t framedMatrixRevision = 0;
    std::uint64_t framedPointsHash = 0;
    // What a frame reads that only changes with the curve, the routes or the envelope's mode.
    struct FrameCache
    {
        // Everything the shown curve is built from: while none moved, the curve is neither
        // rebuilt nor hashed again.
        struct CurveInputs
        {
            std::uint32_t parameters = 0, shapes = 0;
            double tempo = 0.0;
            std::uint64_t view = 0;
            bool operator== (const CurveInputs& o) const noexcept
            {
                return parameters == o.parameters && shapes == o.shapes && tempo == o.tempo && view == o.view;
            }
        };

        bool valid = false;
        const Page* page = nullptr;
        CurveInputs inputs;
        std::uint64_t pointsHash = 0;
        std::uint64_t matrixRevision = 0;
        float envelopeMode = -1.0f;
        bool routeHandles = false;
        CurvePoints points; // the shown curve as last built
        std::vector<std::pair<int, float>> envelopeDestinations; // destination indices with their weights
    } frameCache;
    void refreshFrameCache (const Page* page);
    PlayheadSmoother phaseSmoother, progressSmoother, levelSmoother;
    // The LFO preview under its moving phase line, and the envelope's grid and curve under its
    // playhead and overlays.
    PaintCache lfoPicture, envelopePicture;
    // Over the LFO canvas while its nodes are hidden: the moving phase line then repaints only
    // its strips of the canvas, not the panel and the editor under them.
    ParentPaintLayer lfoLayer { [this] (juce::Graphics& g) { paintLfoLayer (g); } };
    void paintLfoLayer (juce::Graphics& g);
    void updateLfoLayer();
    static juce::Colour canvasWellFill();
    // Draws area from picture, painting the canvas well and paintLayer into it when key changed.
    static void paintCanvasPicture (PaintCache& picture, juce::Graphics& g, juce::Rectangle<float> area, PaintKey key,
                                    const std::function<void (juce::Graphics&)>& paintLayer);
    float lastLfoPhase = -1.0f;
    float lastEnvelopeSignature = -1.0f;
    float lastTrackerSignature = -1.0f;
    // The recent values of the route source under the pointer, drawn over its segment.
    std::array<float, 128> trail{};
    int trailCount = 0, trailHead = 0;
    juce::String trailSourceId;
    void updateTrail();
    double lastViewTime = 0.0;
    bool lastDefaultView = true;
    void paintEnvelopePlayhead (juce::Graphics& g, juce::Rectangle<float> area, const CurvePoints& points);
    // Where the envelope's playhead is drawn: decided once a frame, so that a frame repaints
    // only the pixels of its old and new place and the paint draws it where the frame said.
    struct EnvelopeMark
    {
        int row = -1;          // the envelope it was read for; -1 before any frame
        int segment = -1;      // the curve segment playing, -1 when nothing plays
        bool liveSegment = false; // this note's segment started away from the curve
        float startLevel = 0.0f;
        bool line = false;     // the line and the dot show
        float x = 0.0f, level = 0.0f;
    };
    EnvelopeMark envelopeMark;
    EnvelopeMark readEnvelopeMark (int row, const CurvePoints& points);
    // The pixels the mark's line and dot touch, in two rectangles (none without a line).
    void addEnvelopeMarkAreas (const EnvelopeMark& mark, juce::Rectangle<float> area,
                               juce::RectangleList<int>& areas) const;

    int tabScrollGrab = 0;
    int zoomBarGrab = 0;
    float amountDragStart = 0.0f;
    float rangeDragStart = 1.0f;
    juce::Point<int> amountDragOrigin;
    float amountDragValue = 0.0f;
    bool amountDragFine = false;
    void anchorAmountDrag (juce::Point<int> position, bool fine);
    bool routeHandleMouseDown (const juce::MouseEvent& e);
    void routeHandleDrag (const juce::MouseEvent& e);
    void routeHandleRelease (const juce::MouseEvent& e);
    void paintRouteOverlays (juce::Graphics& g, juce::Rectangle<float> area, const CurvePoints& points);
    // The glow and flowing dashes of a curve as it plays or as modulation bends it, by liveFade.
    void paintLiveStroke (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float clock) const;
    // The curve with the modulated stage times, over the nominal one.
    void paintModulatedTiming (juce::Graphics& g, juce::Rectangle<float> area, const EnvelopeCurveModel& model) const;
    juce::Point<float> curveHandlePosition (const CurvePoints& points, int segment) const;
    bool zoomBarMouseDown (const juce::MouseEvent& e);
    void paintZoomBar (juce::Graphics& g);
    EnvelopeCurveModel* shownEnvelope() const;
    bool tabPressArmed = false;
    juce::Point<int> tabPressPos;
    bool tabDragStarted = false;

    juce::Point<int> lassoStart, lassoEnd;
    bool groupMoveActive = false;
    juce::Point<int> mouseDownPos;
    CurvePoints dragStartPoints;
    juce::Point<int> clickPos;
    bool pendingInsert = false;
    int pressedNode = -1;
    float handleDragCurve = 0.0f;
    int handleDragY = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ModulatorPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorPanel)
};
} // namespace vantorel
