/*
 * Builds one page per entry, shows one page at a time and keeps its canvas current from a
 * per-frame pass. A page ties a curve model to its controls and parameter watchers; node edits
 * take a copy of the points, let the model move the node and commit the copy. Watchers ask for a
 * repaint at once, while onFrame compares revisions, hashes and weighted sums with those last
 * painted and invalidates the areas that moved. Switching pages resets these remembered values.
 * Watcher callbacks hold plain pointers into pages, so they must go before the pages do.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/LfoTiming.h"
#include "engine/modulation/ModIds.h"
#include "engine/voice/VoiceMarkers.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/EditorReadouts.h"
#include "processor/Proportions.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/InternedIds.h"
#include "ui/modulators/CurvePainting.h"
#include "ui/modulators/CurveTools.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/modulators/LfoCurveModel.h"
#include "ui/modulators/ModulatorValueTexts.h"
#include "ui/modulators/NodeReadout.h"
#include "ui/modulators/TrackerCurveModel.h"
#include "ui/routing/RouteMenus.h"
#include "ui/routing/RouteQueries.h"
#include "ui/routing/ZoneEditor.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/SwitchStack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel
{
namespace
{
// The first matching kind wins, with envelope rows counted from 0 and LFO and tracker numbers from
// 1. A page of another kind gets no model, so users of the model must test for null.
std::unique_ptr<CurveModel> makeModel (VantorelProcessor& processor, juce::AudioProcessorValueTreeState& state,
                                       const ModulatorPanel::Entry& entry)
{
    if (entry.envelopeRow >= 0)
        return std::make_unique<EnvelopeCurveModel> (processor, state, entry.envelopeRow);
    if (entry.lfoNumber >= 1)
        return std::make_unique<LfoCurveModel> (processor, state, entry.lfoNumber);
    if (entry.trackerNumber >= 1)
        return std::make_unique<TrackerCurveModel> (processor, state, entry.trackerNumber);
    return nullptr;
}

bool endsWith (const ParameterControl& control, const char* suffix)
{
    // The placeholder for a control without a parameter matches none of the suffixes asked for, so
    // such a control is simply passed over.
    const juce::String id = control.parameter != nullptr ? control.parameter->paramID : juce::String ("<missing>");
    return id.endsWith (suffix);
}

// Returns null for an unknown id, which lets callers skip parameters an entry does not have. The
// callback receives the plain value of the parameter, not the normalised one.
std::unique_ptr<juce::ParameterAttachment> makeWatcher (juce::AudioProcessorValueTreeState& state,
                                                        const juce::String& id, std::function<void (float)> callback)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return nullptr;
    return std::make_unique<juce::ParameterAttachment> (*parameter, std::move (callback));
}
} // namespace

int ModulatorPanel::Page::sourceIndex() const
{
    // The source the page arms: by the kind index, so pages without an id still arm theirs.
    if (isLfo())
        return entry.lfoNumber <= 6 ? entry.lfoNumber + 3 : -1;
    if (isEnvelope())
    {
        const int e = entry.envelopeRow;
        if (e < 4)
            return e;
        return e < 18 ? e + 29 : -1;
    }
    if (isTracker())
        return entry.trackerNumber <= 4 ? entry.trackerNumber + 28 : -1;
    return -1;
}

ModulatorPanel::ModulatorPanel (VantorelProcessor& p, std::vector<Entry> entries)
    : processor (p), state (p.getParameterState())
{
    // Below every other child, as the panel's own painting is.
    addChildComponent (lfoLayer);
    buildNodeReadout();
    for (auto& entry : entries)
    {
        // The page lives on the heap because watchers keep its address; it stays put when the
        // vector of pages grows.
        auto page = std::make_unique<Page>();
        page->entry = entry;
        // The model has to exist before the controls are built: their reset hooks and the shape
        // picker capture a pointer to it.
        page->model = makeModel (processor, state, entry);
        buildControls (*page, entry);
        buildToolbar (*page, entry);
        buildModeColumn (*page, entry);
        buildCanvasWatchers (*page, entry);
        if (entry.hasZoneEditor)
        {
            page->zoneEditor = std::make_unique<ZoneEditor> (processor, state);
            addChildComponent (*page->zoneEditor);
        }
        pages.push_back (std::move (page));
    }
    entries.clear();

    // The first page is shown without arming its source, so opening the panel leaves the armed
    // source as it was.
    showPage (0, false);
    startAtFrameRate();
}

ModulatorPanel::~ModulatorPanel()
{
    stopTimer();
    // Watchers first: their callbacks reach the pages' models and controls.
    for (auto& page : pages)
    {
        page->watchers.clear();
        page->triggerWatcher.reset();
    }
    pages.clear();
    nodeReadout.reset();
}

// Null while there are no pages or the index is out of range, so callers test the result before
// use.
ModulatorPanel::Page* ModulatorPanel::shownPage() const noexcept
{
    if (currentPage < 0 || currentPage >= (int) pages.size())
        return nullptr;
    return pages[(size_t) currentPage].get();
}

//==============================================================================
void ModulatorPanel::showPage (int index, bool arm)
{
    if (index < 0 || index >= (int) pages.size())
        return;

    // Node indices belong to the curve of the old page, so the selection has to go along with the
    // page.
    currentPage = index;
    selectedNode = -1;
    ensureTabVisible (index);

    auto& page = *pages[(size_t) index];
    if (page.model != nullptr)
        page.model->resetView();

    // These values make the next frame treat the page as unseen: the invalid cache is rebuilt, and
    // the -1 marks differ from any real tracker signature by more than the repaint threshold.
    // Without them a new page with similar values could keep stale marks.
    framedPointsHash = 0;
    frameCache.valid = false;
    envelopeMark = {};
    lastLfoPhase = -1.0f;
    lastTrackerSignature = -1.0f;
    selectedNodes.clear();
    lassoActive = false;
    groupMoveActive = false;

    if (arm)
        if (const int source = page.sourceIndex(); source >= 0)
            processor.armedModSource.exchange (source);

    for (int i = 0; i < (int) pages.size(); ++i)
    {
        setPageVisible (*pages[(size_t) i], i == currentPage);
        // The negative value asks for the trigger to be read from the parameter, as no change
        // callback supplies one here.
        updateTriggerDependents (*pages[(size_t) i], -1.0f);
    }

    resized();
    repaint();
}

// True means that a page for the id exists, whether or not a switch was needed. A page already on
// show is left alone, keeping its selection and zoom, and is not armed again.
bool ModulatorPanel::showPageFor (const juce::String& id)
{
    for (int i = 0; i < (int) pages.size(); ++i)
    {
        if (pages[(size_t) i]->entry.sourceId == id)
        {
            if (i != currentPage)
                showPage (i, true);
            return true;
        }
    }
    return false;
}

void ModulatorPanel::setPageVisible (Page& page, bool visible)
{
    for (auto* list : {&page.controls, &page.extraControls, &page.modeControls})
        for (auto& control : *list)
            control->setVisible (visible);
    if (page.levelsControl != nullptr)
        page.levelsControl->setVisible (visible);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             page.modeSwitches.get(), page.toolSwitches.get(), page.tools.get(), page.tools2.get(),
             page.gridStepper.get(), page.zoneEditor.get()})
        if (child != nullptr)
            child->setVisible (visible);
}

void ModulatorPanel::refreshToolState()
{
    updateNodeReadout();
    if (auto* page = shownPage())
        for (auto* strip : {page->tools.get(), page->tools2.get()})
            if (strip != nullptr)
                strip->repaint();
}

void ModulatorPanel::refitViews()
{
    // Hidden pages are refitted too, so a zoom left on one of them is gone as well.
    for (auto& page : pages)
        if (page->model != nullptr && page->model->canZoom())
            page->model->resetView();
    refreshToolState();
    repaint();
}

void ModulatorPanel::useThreeTabColumns()
{
    if (tabColumns == 3)
        return;
    tabColumns = 3;
    // A scroll position counted for the former number of columns would not fit the new rows.
    tabScroll = 0;
    resized();
    repaint();
}

void ModulatorPanel::setInsets (int right)
{
    if (leftInset == -1 && rightInset == right)
        return;
    leftInset = -1;
    rightInset = right;
    resized();
    repaint();
}

void ModulatorPanel::repaintCanvas()
{
    // The tool strip is included because it is redrawn with the canvas; clipping keeps the request
    // inside the panel.
    repaint (canvasBounds().getUnion (toolStripBounds()).getIntersection (getLocalBounds()));
}

//==============================================================================
void ModulatorPanel::buildNodeReadout()
{
    nodeReadout = std::make_unique<NodeReadout>();
    nodeReadout->onDragStart = [this] {
        const auto points = currentPoints();
        // The node as it was when the drag began. Drag callbacks report the total distance, so
        // each step is measured from here and limiting or rounding on the way does not add up.
        // With no node selected a neutral point stands in.
        readoutDragStart = selectedNode >= 0 && selectedNode < (int) points.size() ? points[(size_t) selectedNode]
                                                                                     : CurvePoint{0.0f, 0.5f, 0.0f, -1};
    };
    // 200 pixels cover the full range: from 0.3, a drag of 40 gives 0.5.
    nodeReadout->onDragLevel = [this] (int pixels) { setSelectedNodeY (readoutDragStart.y + 0.005f * (float) pixels); };
    nodeReadout->onDragPosition = [this] (int steps) { dragSelectedNodeX (steps); };
    nodeReadout->onLevelTyped = [this] (float level) { setSelectedNodeY (level); };
    nodeReadout->onPositionTyped = [this] (const juce::String& text) { setSelectedNodeXText (text); };
    addChildComponent (*nodeReadout);
}

void ModulatorPanel::updateNodeReadout()
{
    if (nodeReadout == nullptr)
        return;
    const auto* page = shownPage();
    if (page == nullptr || page->model == nullptr || nodeReadout->getWidth() <= 0 || nodeReadout->getHeight() <= 0)
    {
        nodeReadout->setVisible (false);
        return;
    }
    nodeReadout->setVisible (true);
    // A lasso that caught exactly one node shows that node's values even when no node is selected
    // singly.
    const int node = selectedNode >= 0 ? selectedNode : selectedNodes.size() == 1 ? selectedNodes[0] : -1;
    const auto points = currentPoints();
    // A node that cannot move in time shows an empty readout; one fixed only in level still shows
    // its position, with the level marked as not movable.
    if (node >= 0 && node < (int) points.size() && page->model->canMoveX (node))
    {
        const auto& p = points[(size_t) node];
        nodeReadout->setValues (p.y, page->model->canMoveY (node), page->model->formatX (p.x));
    }
    else
        nodeReadout->clear();
}

void ModulatorPanel::setSelectedNodeY (float y)
{
    auto* page = shownPage();
    auto points = currentPoints();
    if (page == nullptr || page->model == nullptr || selectedNode < 0 || selectedNode >= (int) points.size()
        || !page->model->canMoveY (selectedNode))
        return;
    // Starts from the node itself so that its position and curve stay as they are. The model
    // applies its own limits in moveNode, with snapping off because a dragged or typed level
    // should not jump to the grid.
    auto target = points[(size_t) selectedNode];
    target.y = juce::jlimit (0.0f, 1.0f, y);
    page->model->moveNode (points, selectedNode, target, false, page->model->gridColumns(), page->model->gridRows());
    commitPoints (std::move (points));
    updateNodeReadout();
}

void ModulatorPanel::dragSelectedNodeX (int steps)
{
    auto* page = shownPage();
    auto points = currentPoints();
    if (page == nullptr || page->model == nullptr || selectedNode < 0 || selectedNode >= (int) points.size())
        return;
    auto target = points[(size_t) selectedNode];
    // Stepped from the position at the start of the drag, not from the current one, for the same
    // reason as the level.
    target.x = page->model->stepX (readoutDragStart.x, steps);
    page->model->moveNode (points, selectedNode, target, false, page->model->gridColumns(), page->model->gridRows());
    commitPoints (std::move (points));
    updateNodeReadout();
}

void ModulatorPanel::setSelectedNodeXText (const juce::String& text)
{
    auto* page = shownPage();
    auto points = currentPoints();
    if (page == nullptr || page->model == nullptr || selectedNode < 0 || selectedNode >= (int) points.size())
        return;
    float x = 0.0f;
    // Text that cannot be parsed leaves the curve alone; the refresh at the end then puts the
    // current value back in the readout.
    if (page->model->parseX (text, x))
    {
        auto target = points[(size_t) selectedNode];
        target.x = x;
        page->model->moveNode (points, selectedNode, target, false, page->model->gridColumns(), page->model->gridRows());
        commitPoints (std::move (points));
        resized();
    }
    updateNodeReadout();
}

void ModulatorPanel::selectNode (int index)
{
    // Selecting the same node again costs no repaint.
    if (index != selectedNode)
    {
        selectedNode = index;
        refreshToolState();
    }
}

//==============================================================================
ModRouteMenuExtra ModulatorPanel::copyToMenu (int pageIndex)
{
    ModRouteMenuExtra extra;
    extra.title = "Copy to";
    if (pageIndex < 0 || pageIndex >= (int) pages.size())
        return extra;

    // Copying works within one kind, so an LFO page lists the other LFOs and an envelope page the
    // other envelopes. Pages of other kinds return the title with no items.
    const auto& source = pages[(size_t) pageIndex]->entry;
    const bool lfoKind = source.lfoNumber >= 0;
    const bool envelopeKind = source.envelopeRow >= 0;
    if (!lfoKind && !envelopeKind)
        return extra;

    std::vector<int> targets;
    for (int j = 0; j < (int) pages.size(); ++j)
    {
        const auto& other = pages[(size_t) j]->entry;
        if (j == pageIndex || !((lfoKind && other.lfoNumber >= 0) || (envelopeKind && other.envelopeRow >= 0)))
            continue;
        targets.push_back (j);
        // Item ids start at 1 because a popup menu reports 0 when it is dismissed. On LFO 2 of
        // three, LFO 1 gets id 1 and LFO 3 id 2, and the id less one indexes the target list.
        extra.items.addItem ((int) targets.size(), other.title.toUpperCase(), true, false);
    }

    // The menu answers later, by which time the panel may be gone; the safe pointer then reads
    // null. The target list is captured by value for the same reason.
    juce::Component::SafePointer<ModulatorPanel> self (this);
    extra.onResult = [self, pageIndex, targets] (int k) {
        if (self == nullptr || k < 1 || k > (int) targets.size())
            return;
        const auto& from = self->pages[(size_t) pageIndex]->entry;
        const auto& to = self->pages[(size_t) targets[(size_t) k - 1]]->entry;
        auto& shapes = self->processor.getCurveShapes();
        if (from.lfoNumber >= 0)
        {
            // The numbers are checked again since the shape store has six LFO slots counted from
            // 0: LFO 3 is slot 2. Envelope rows already count from 0 and are passed as they are.
            if (from.lfoNumber >= 1 && from.lfoNumber <= 6 && to.lfoNumber >= 1 && to.lfoNumber <= 6
                && from.lfoNumber != to.lfoNumber)
                shapes.copyLfoSettings (from.lfoNumber - 1, to.lfoNumber - 1);
        }
        else if (from.envelopeRow <= 17 && to.envelopeRow >= 0 && to.envelopeRow <= 17
                 && from.envelopeRow != to.envelopeRow)
        {
            shapes.copyEnvelopeSettings (from.envelopeRow, to.envelopeRow);
        }
        self->repaint();
    };
    return extra;
}

void ModulatorPanel::beginTabDrag (int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= (int) pages.size() || !onSourceDrag)
        return;
    const auto id = pages[(size_t) pageIndex]->entry.sourceId;
    // A tab whose id is not a modulation source cannot be dragged, as a drop would have nothing to
    // route.
    if (id.isEmpty() || modSourceIndex (id) < 0)
        return;
    onSourceDrag (id, *this, renderTabImage (pageIndex));
}

//==============================================================================
void ModulatorPanel::buildControls (Page& page, const Entry& entry)
{
    const auto add = [this] (std::vector<std::unique_ptr<ParameterControl>>& list, const ControlSpec& spec) {
        auto control = std::make_unique<ParameterControl> (state, spec);
        addChildComponent (*control);
        list.push_back (std::move (control));
    };
    // The control list keeps the order of the specs, which buildCanvasWatchers relies on when it
    // pairs the two by index.
    for (const auto& spec : entry.controls)
        add (page.controls, spec);
    for (const auto& spec : entry.sideControls)
        add (page.extraControls, spec);

    if (page.model != nullptr && page.model->canZoom())
    {
        auto* model = page.model.get();
        // On a page that can zoom, resetting a control also returns the view to its default, so
        // the curve is not left in a window chosen for the old times.
        for (auto* list : {&page.controls, &page.extraControls})
            for (auto& control : *list)
                control->onReset = [this, model] {
                    if (model->canZoom())
                        model->resetView();
                    refreshToolState();
                    repaint (canvasBounds());
                };
    }
}

void ModulatorPanel::buildModeColumn (Page& page, const Entry& entry)
{
    for (const auto& spec : entry.modeControls)
    {
        auto control = std::make_unique<ParameterControl> (state, spec);
        if (entry.lfoNumber > 0)
            control->getProperties().set (styleKeys::squareCorners, true);
        addChildComponent (*control);

        if (juce::String (spec.parameterId).endsWith ("-wave"))
        {
            control->usePlainCase();
            // Only a pick from the control's own picker replaces the drawn curve; a dismissed
            // picker leaves nothing armed, so automation or a loaded sound never does.
            if (auto* lfo = dynamic_cast<LfoCurveModel*> (page.model.get()))
            {
                control->onSelectionPick = [lfo] { lfo->shapePicked = true; };
                control->onSelectionDismiss = [lfo] { lfo->shapePicked = false; };
            }
        }
        page.modeControls.push_back (std::move (control));
    }
}

void ModulatorPanel::buildCanvasWatchers (Page& page, const Entry& entry)
{
    const auto repaintOnChange = [this] (float) { repaintCanvas(); };
    // An id with no parameter yields no watcher and is skipped, so an entry may list ids that do
    // not exist.
    for (const auto& id : entry.watchedIds)
        if (auto watcher = makeWatcher (state, id, repaintOnChange))
            page.watchers.push_back (std::move (watcher));

    if (!page.isLfo())
        return;

    const juce::String prefix = "lfo" + juce::String (entry.lfoNumber);
    auto* pagePointer = &page;
    for (const char* suffix : {"-wave", "-rate", "-sync", "-phase", "-delay", "-rise", "-smooth", "-amount",
                               "-unipolar", "-direction", "-grid", "-grid-down"})
    {
        // The wave parameter needs its own callback, since a pick may have to replace the stored
        // curve before the repaint; the other suffixes just repaint.
        const bool wave = juce::String (suffix) == "-wave";
        auto callback = wave ? std::function<void (float)> ([this, pagePointer] (float v) { applyPickedShape (*pagePointer, v); })
                             : std::function<void (float)> (repaintOnChange);
        if (auto watcher = makeWatcher (state, prefix + suffix, std::move (callback)))
            page.watchers.push_back (std::move (watcher));
    }

    page.modeSwitches = std::make_unique<SwitchStack> (
        state, std::vector<SwitchStack::Entry>{{prefix + "-sync", "HZ", "BPM"},
                                               {prefix + "-rise-sync", "SEC", "BAR"},
                                               {prefix + "-unipolar", "BI", "UNI"},
                                               {prefix + "-voice", "ALL", "PER"}});
    setStyleFlag (*page.modeSwitches, styleKeys::flatFields, true);
    page.modeSwitches->onSwitched = [this, prefix] (const juce::String& id, bool on) {
        // Switching sync changes what the rate value means, so the rate is converted to keep the
        // speed close to what it was. The other switches need no conversion.
        if (id == prefix + "-sync")
            convertRateForSync (prefix, on);
    };
    addChildComponent (*page.modeSwitches);
    page.gridStepper = std::make_unique<GridStepper> (state, prefix + "-grid", prefix + "-grid-down", "Grid");
    addChildComponent (*page.gridStepper);

    ControlSpec levels;
    // The spec holds a bare character pointer, so the id is interned; a pointer into a temporary
    // string would dangle once this function returned.
    levels.parameterId = internSuffixedId (prefix, "-levels");
    levels.caption = "Levels";
    levels.kind = ControlKind::Stepper;
    page.levelsControl = std::make_unique<ParameterControl> (state, levels);
    addChildComponent (*page.levelsControl);

    page.snapParamId = prefix + "-snap";
    page.snapParameter = state.getParameter (page.snapParamId);
    if (auto watcher = makeWatcher (state, page.snapParamId, repaintOnChange))
        page.watchers.push_back (std::move (watcher));

    // Synced times read as divisions.
    auto& parameters = state;
    // The first control is taken to be the rate. Its text depends on the rate and on sync, so both
    // parameters are handed over with the hooks.
    if (!page.controls.empty())
        page.controls.front()->setTextHooks ([&parameters, prefix] { return lfoRateText (parameters, prefix); },
                                             [&parameters, prefix] (const juce::String& text) {
                                                 return parseLfoRateText (parameters, prefix, text);
                                             },
                                             { parameters.getParameter (prefix + "-rate"), parameters.getParameter (prefix + "-sync") });
    // Both sizes are tested because controls and specs are paired by index. The rise text gets no
    // parser of its own, and a null id is replaced by a word that matches no suffix.
    for (size_t i = 0; i < page.controls.size() && i < entry.controls.size(); ++i)
    {
        const char* id = entry.controls[i].parameterId;
        if (juce::String (id != nullptr ? id : "<missing>").endsWith ("-rise"))
            page.controls[i]->setTextHooks ([&parameters, prefix] { return lfoRiseText (parameters, prefix); }, {},
                                            { parameters.getParameter (prefix + "-rise"),
                                              parameters.getParameter (prefix + "-rise-sync") });
    }

    if (state.getParameter (prefix + "-trigger") != nullptr)
    {
        auto* trigger = state.getParameter (prefix + "-trigger");
        // Attachments report the plain value, so it is brought back to 0..1 before the trigger
        // mode is worked out from it.
        page.triggerWatcher = makeWatcher (state, prefix + "-trigger", [this, pagePointer, trigger] (float v) {
            updateTriggerDependents (*pagePointer, trigger->convertTo0to1 (v));
            repaintCanvas();
        });
    }
}

void ModulatorPanel::applyPickedShape (Page& page, float v)
{
    if (auto* lfo = dynamic_cast<LfoCurveModel*> (page.model.get()))
    {
        // The flag is taken and cleared at each change, so one pick replaces the curve once and a
        // later automated change merely repaints.
        const bool picked = lfo->shapePicked;
        lfo->shapePicked = false;
        if (picked)
        {
            // The watcher hears the plain value; the shape index is of the normalised one.
            const auto* parameter = state.getParameter ("lfo" + juce::String (page.entry.lfoNumber) + "-wave");
            const float normalised = parameter != nullptr ? parameter->convertTo0to1 (v) : v;
            // 72 equal steps with the top value held at 71: 0.5 gives 36, which is stored as the
            // custom shape and, being 32 or more, also brings its sync, rate and polarity.
            const int k = normalised < 0.0f ? 0 : std::min (71, (int) std::floor (std::min (1.0f, normalised) * 72.0f));
            lfo->setPoints (lfoshapes::shape (k));
            if (k >= 32)
                applyShapePreset (state, page.entry.lfoNumber, k);
            if (&page == shownPage())
                updateNodeReadout();
        }
    }
    repaintCanvas();
}

void ModulatorPanel::updateTriggerDependents (Page& page, float x)
{
    if (!page.isLfo())
        return;
    // A negative x means that the caller has no new value, so the current one is read; a missing
    // parameter counts as 0.
    if (x < 0.0f)
    {
        const auto* trigger = state.getParameter ("lfo" + juce::String (page.entry.lfoNumber) + "-trigger");
        x = trigger != nullptr ? juce::jlimit (0.0f, 1.0f, trigger->getValue()) : 0.0f;
    }
    x = std::min (x, 1.0f);
    // Modes 1 to 3 of the five use delay and rise, which is x from 0.2 up to but not including
    // 0.8. At x = 1 the result is 5, still outside that range, so no limit is needed.
    const int m = (int) std::floor (5.0f * x);
    const bool enabled = m >= 1 && m <= 3;
    for (auto& control : page.controls)
        if (endsWith (*control, "-delay") || endsWith (*control, "-rise"))
            control->setEnabled (enabled);
}

void ModulatorPanel::convertRateForSync (const juce::String& prefix, bool synced)
{
    auto* rate = state.getParameter (prefix + "-rate");
    if (rate == nullptr)
        return;
    const double tempo = processor.getTempo();
    // The switch has already flipped while the rate still holds the old value, so it is read in
    // the opposite mode to get the speed that was playing.
    const double f = lfoRateHz (rate->getValue(), !synced, tempo);
    // Without a positive speed there is nothing to match, and the rate keeps its value.
    if (f <= 0.0)
        return;

    float value = 0.0f;
    if (synced)
    {
        int best = 0;
        double bestDistance = 1.0e300;
        for (int i = 0; i < 24; ++i)
        {
            const double freq = lfoRateHz ((i + 0.5f) / 24.0f, true, tempo);
            // Distance is a ratio, not a difference in Hz: for 3 Hz, 4 Hz (0.29) beats 2 Hz
            // (0.41), although both are 1 Hz away. The small floor keeps the logarithm finite, and
            // on a tie the first division stays.
            const double distance = std::abs (std::log (std::max (freq, 1.0e-6) / std::max (f, 1.0e-6)));
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
        // The middle of the division's step, where rounding cannot reach a neighbour: division 7
        // is stored as 0.3125.
        value = (best + 0.5f) / 24.0f;
    }
    else
    {
        value = logProportion ((float) f, 0.01f, 60.0f);
    }
    // The gesture pair lets the host record the conversion as one complete edit.
    rate->beginChangeGesture();
    rate->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
    rate->endChangeGesture();
}

//==============================================================================

float ModulatorPanel::lfoDisplayPhase (int lfo)
{
    if (lfo < 1)
        return -1.0f;
    // Turns the LFO's reported phase into the place of the phase line. The smoother is told which
    // LFO it follows, so it can tell one from another.
    const float p = phaseSmoother.update (EditorReadouts::lfoPhase (processor, lfo), lfo, true);
    const auto* page = shownPage();
    const auto* model = page != nullptr && page->isLfo() && page->entry.lfoNumber == lfo
                            ? dynamic_cast<const LfoCurveModel*> (page->model.get())
                            : nullptr;
    // The shown page already holds its parameters, which saves building ids and looking them up on
    // each frame; another LFO is looked up here.
    const auto parameters = model != nullptr ? model->lfoParameters() : LfoParameters (state, lfo);
    const auto* trigger = parameters.trigger;
    // Trigger mode 3 shows the phase limited to 0..1 and does not wrap it.
    if (trigger != nullptr && (int) (juce::jlimit (0.0f, 1.0f, trigger->getValue()) * 5.0f) == 3)
        return juce::jlimit (0.0f, 1.0f, p);
    const auto* phase = parameters.phase;
    const float shifted = p - (phase != nullptr ? phase->getValue() : 0.0f);
    // Brings the shifted phase back into 0..1: 0.1 less an offset of 0.25 is -0.15, which shows at
    // 0.85.
    return shifted - std::floor (shifted);
}

void ModulatorPanel::updateTrail()
{
    // A hovered route handle takes precedence over an ordinary one. Handles count from 1, so lower
    // values mean that nothing is followed.
    const int followed = hoveredRouteHandle >= 1 ? hoveredRouteHandle : hoveredHandle;
    const auto source = followed >= 1 ? routeHandleSource (followed) : juce::String();
    if (!drawTrails)
    {
        trailSourceId = {};
        trailCount = trailHead = 0;
        return;
    }
    // Samples of another source would join up with the new ones into a false trail, so the ring
    // starts empty.
    if (source != trailSourceId)
    {
        trailSourceId = source;
        trailCount = trailHead = 0;
    }
    if (source.isEmpty())
        return;
    // A ring of 128 samples, one for each call: once full, the head overwrites the oldest, and the
    // count stays at 128.
    trail[(size_t) trailHead] = processor.getModulationMatrix().getSourceValue (source);
    trailHead = (trailHead + 1) % 128;
    trailCount = std::min (trailCount + 1, 128);
}

std::vector<float> ModulatorPanel::trackerPositions (int tracker) const
{
    vantorel::VoiceMarker markers[16];
    const int count = EditorReadouts::voiceMarkers (processor, markers, 16);
    const auto* source = state.getParameter ("track" + juce::String (tracker) + "-source");
    // The source parameter picks one of the five values below: 0.5 gives 2, the release velocity,
    // and 1.0 is held at 4.
    const int input = source != nullptr ? std::min (4, (int) (juce::jlimit (0.0f, 1.0f, source->getValue()) * 5.0f)) : 0;
    std::vector<float> positions;
    for (int i = 0; i < count; ++i)
    {
        const auto& m = markers[i];
        const float held = m.sounding != 0 ? 1.0f : 0.0f;
        const float values[5] = {m.keyPosition, m.velocity, m.releaseVelocity, held, 1.0f - held};
        const float v = juce::jlimit (0.0f, 1.0f, values[input]);
        // Voices that land on the same position share one mark; differences up to 0.0001 count as
        // the same.
        if (std::none_of (positions.begin(), positions.end(), [v] (float taken) { return std::abs (taken - v) <= 0.0001f; }))
            positions.push_back (v);
    }
    return positions;
}

void ModulatorPanel::refreshFrameCache (const Page* page)
{
    // The curve is looked at only when something it is built from moved; what follows from it
    // (the route handles and the modulated destinations the envelope shows) is worked out again
    // only when the curve, the routes or the envelope's mode changed, not on every frame.
    const FrameCache::CurveInputs inputs{processor.getParameterGeneration(), processor.getCurveShapes().getRevision(),
                                         processor.getTempo(),
                                         page != nullptr && page->model != nullptr ? page->model->viewKey() : 0};
    const auto revision = processor.getModulationMatrix().getMatrixRevision();
    // The cheap test, passed on most quiet frames without building the points. The matrix revision
    // is part of it because the route handles depend on the routes.
    if (frameCache.valid && frameCache.page == page && frameCache.inputs == inputs
        && frameCache.matrixRevision == revision)
        return;
    // Stored before the second test, so that a change which leaves the curve as it was is examined
    // once and not again on each following frame.
    frameCache.inputs = inputs;

    std::uint64_t hash = 1469598103934665603ull;
    // Each step mixes a value into the running result, so the order of points counts as well as
    // their contents. Floats go in by their exact bits, which makes the smallest move visible.
    const auto mix = [&hash] (std::uint32_t bits) { hash = (hash ^ bits) * 1099511628211ull; };
    const auto mixFloat = [&mix] (float v) {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        mix (bits);
    };
    frameCache.points = page != nullptr && page->model != nullptr ? page->model->points() : CurvePoints{};
    for (const auto& point : frameCache.points)
    {
        mixFloat (point.x);
        mixFloat (point.y);
        mixFloat (point.curve);
        mix ((std::uint32_t) point.slot);
    }

    const int row = page != nullptr && page->isEnvelope() ? page->entry.envelopeRow : -1;
    float mode = -1.0f;
    if (row >= 0 && row < numEnvelopeRows)
        if (const auto* envelope = dynamic_cast<const EnvelopeCurveModel*> (page->model.get()))
            mode = envelope->modeValue();

    // The inputs moved, but if points, routes and mode are the same, the handles and destinations
    // still hold.
    if (frameCache.valid && frameCache.page == page && frameCache.pointsHash == hash
        && frameCache.matrixRevision == revision && frameCache.envelopeMode == mode)
        return;

    frameCache.valid = true;
    frameCache.page = page;
    frameCache.pointsHash = hash;
    frameCache.matrixRevision = revision;
    frameCache.envelopeMode = mode;
    frameCache.routeHandles = hasRouteHandles();
    frameCache.envelopeDestinations.clear();
    if (row < 0 || row >= numEnvelopeRows)
        return;

    const auto& ids = envelopeRows[row];
    const juce::String prefix = ids.prefix;
    float weight = 1.0f;
    const auto add = [&] (const juce::String& destination) {
        // Each destination takes the next weight, so equal and opposite moves of two of them do
        // not cancel in the sum that onFrame compares.
        frameCache.envelopeDestinations.emplace_back (modDestinationIndex (destination), weight++);
    };
    for (const char* suffix : {"-curve-attack", "-curve-decay", "-curve-release"})
        add (prefix + suffix);
    if (sustainNodeIndex() >= 0)
        add (destinationIdFor (ids.sustain));
    // The three curves take 1 to 3 and the sustain, when there is one, takes 4.
    weight = 5.0f; // the slotted nodes' weights do not depend on the sustain
    // Only nodes with a slot from 0 to 15 have destinations; slot 0 is named node1.
    for (const auto& node : processor.getCurveShapes().getEnvelopeNodes (row))
        if (node.slot >= 0 && node.slot < 16)
        {
            add ("node" + juce::String (node.slot + 1) + "-level");
            add ("node" + juce::String (node.slot + 1) + "-curve");
        }
    for (const char* time : {ids.attack, ids.decay, ids.release})
        add (destinationIdFor (time));
}

void ModulatorPanel::onFrame()
{
    // Off screen nothing is updated. The remembered values stay as they were, so the first frame
    // back finds what changed meanwhile.
    if (!isShownOnScreen (*this))
        return;

    auto* page = shownPage();
    // Must come first: the fades, the curve check and the envelope marks below all read this
    // cache.
    refreshFrameCache (page);
    const bool interacting = draggedNode >= 0 || draggedHandle >= 0 || lassoActive || groupMoveActive
                             || dragSourceId.isNotEmpty();
    const auto playhead = page != nullptr && page->isEnvelope()
                              ? EditorReadouts::envelopePlayhead (processor, page->entry.envelopeRow)
                              : EditorReadouts::Playhead{};
    const bool playing = playhead.state >= 0.0f;
    auto* envelope = shownEnvelope();
    const bool modulatedTiming = envelope != nullptr && envelope->isModulated();
    const bool live = envelope != nullptr && (playing || modulatedTiming || frameCache.routeHandles);
    bool fadesMoved = stepFade (liveFade, live);
    // The call stands before the "or" on purpose; the other way round, a first fade that moved
    // would skip the step of the second.
    fadesMoved = stepFade (nodeFade, overCanvas || interacting) || fadesMoved;
    if (fadesMoved)
        repaintCanvas();
    updateLfoLayer();

    // The envelope view eases toward its target and follows a growing curve.
    if (page != nullptr && page->model != nullptr && page->model->canZoom())
    {
        // While a node, handle or lasso is being dragged the view must not shift under the
        // pointer, so following the length waits and the animation is told to act at once.
        const bool gesture = draggedNode >= 0 || draggedHandle >= 0 || lassoActive || groupMoveActive;
        if (!gesture && page->model->followLength())
        {
            repaintCanvas();
            refreshToolState();
        }
        const double now = juce::Time::getMillisecondCounterHiRes();
        // The first frame has no earlier time to measure from and counts as zero elapsed.
        const double dt = lastViewTime > 0.0 ? now - lastViewTime : 0.0;
        lastViewTime = now;
        if (page->model->animateView (dt, gesture))
            repaintCanvas();
        // The tool strips are refreshed when the view reaches or leaves its default, not on each
        // step of the animation.
        if (!gesture && page->model->isDefaultView() != lastDefaultView)
        {
            lastDefaultView = page->model->isDefaultView();
            refreshToolState();
        }
    }

    const auto matrixRevision = processor.getModulationMatrix().getMatrixRevision();
    if (matrixRevision != framedMatrixRevision)
    {
        framedMatrixRevision = matrixRevision;
        repaint (tabColumnBounds());
    }

    if (page == nullptr || page->model == nullptr)
        return;

    // Any curve change from outside (automation, a load, a copy) shows at the next frame.
    if (frameCache.pointsHash != framedPointsHash)
    {
        framedPointsHash = frameCache.pointsHash;
        repaintCanvas();
        updateNodeReadout();
    }

    if (page->isTracker())
    {
        const auto positions = trackerPositions (page->entry.trackerNumber);
        // The count plus position-weighted values makes one number to compare: 0.2 and 0.5 give 2
        // + 0.2 + 1.0 = 3.2. It is stored when painted, so slow drift adds up until it crosses the
        // threshold.
        float trackerSignature = (float) positions.size();
        for (size_t i = 0; i < positions.size(); ++i)
            trackerSignature += (float) (i + 1) * positions[i];
        if (std::abs (trackerSignature - lastTrackerSignature) >= 0.0005f)
        {
            lastTrackerSignature = trackerSignature;
            repaintCanvas();
        }
    }
    else if (page->isLfo())
    {
        const float phase = lfoDisplayPhase (page->entry.lfoNumber);
        if (std::abs (phase - lastLfoPhase) >= 0.0005f)
        {
            // Only the one-pixel phase line moves: its old and its new place are painted again.
            const auto area = canvasInnerArea().toFloat();
            const auto layer = lfoLayer.isVisible() ? lfoLayer.getBounds() : getLocalBounds();
            const auto strip = [&area, layer] (float at) {
                // The strip leaves a pixel either side of the line: in an area starting at 10 and
                // 200 wide, phase 0.5 covers 109 to 112. Clipping to the layer keeps the request
                // off its surroundings.
                return juce::Rectangle<float> (area.getX() + area.getWidth() * at - 1.0f, area.getY(), 3.0f, area.getHeight())
                    .getSmallestIntegerContainer()
                    .getIntersection (layer);
            };
            // A negative last phase means that the line has no known old place since the page was
            // shown, so the whole canvas is painted once.
            if (lastLfoPhase >= 0.0f)
                repaint (strip (lastLfoPhase));
            else
                repaintCanvas();
            lastLfoPhase = phase;
            repaint (strip (phase));
        }
    }
    else if (page->isEnvelope())
    {
        updateTrail();
        float envelopeSignature = 0.0f;
        const auto& matrix = processor.getModulationMatrix();
        for (const auto& [destination, weight] : frameCache.envelopeDestinations)
            envelopeSignature += weight * matrix.getDisplayValue (destination);
        const auto next = readEnvelopeMark (page->entry.envelopeRow, frameCache.points);
        // The old mark's live segment counts as well as the new one's, since a segment that has
        // just ended still has to be erased.
        if (modulatedTiming || trailSourceId.isNotEmpty() || frameCache.routeHandles || next.liveSegment
            || envelopeMark.liveSegment || std::abs (envelopeSignature - lastEnvelopeSignature) >= 0.0005f)
        {
            // Trails, timing marks and a note's own segment move inside the canvas; the tool
            // strip above it holds still.
            lastEnvelopeSignature = envelopeSignature;
            envelopeMark = next;
            repaint (canvasBounds().getIntersection (getLocalBounds()));
        }
        else
        {
            // The playhead alone: its place as shown and its new one, once it is a visible step
            // away from what is shown.
            const auto area = canvasInnerArea().toFloat();
            const auto y = [&area] (float level) { return canvasValueY (area, level); };
            // Less than a quarter pixel is not worth a repaint. The stored mark stays at the place
            // last painted, so small steps accumulate until they show.
            const bool moved = envelopeMark.row != next.row || envelopeMark.line != next.line
                               || envelopeMark.segment != next.segment
                               || std::abs (envelopeMark.x - next.x) * area.getWidth() >= 0.25f
                               || std::abs (y (envelopeMark.level) - y (next.level)) >= 0.25f;
            if (moved)
            {
                juce::RectangleList<int> areas;
                // The old place is painted again to erase the mark and the new one to draw it.
                addEnvelopeMarkAreas (envelopeMark, area, areas);
                addEnvelopeMarkAreas (next, area, areas);
                envelopeMark = next;
                for (const auto& r : areas)
                    repaint (r);
            }
        }
    }
}
} // namespace vantorel
