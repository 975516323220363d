/*
 * Builds the tool buttons of the LFO, tracker and envelope pages and carries out what they do.
 * Most buttons call back into the panel and act on the page shown at the time of the click, while
 * the tests for zoom and snap are tied to the page they were built for, so page and model must
 * outlive the buttons. Each action checks for a shown page, changes the curve, view or parameter,
 * and calls refreshToolState so that the buttons follow. Envelope pages also get a grid stepper
 * and a sync switch, which converts the stage times when it is flipped.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/EnvelopeTimes.h"
#include "engine/core/ParameterIdTables.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/CurveEdits.h"
#include "ui/modulators/CurveTools.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/modulators/ModulatorValueTexts.h"
#include "ui/modulators/TrackerCurveModel.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/SwitchStack.h"

#include <algorithm>

// The tool strips of the curve pages. Tools take the shown page's list, change it and hand it
// back through commitPoints; only SNAP and the SEC/BPM switch write parameters themselves.

namespace vantorel
{
namespace
{
using Tool = CurveTools::Tool;

// A test that is left out is stored as an empty std::function, so it has to be checked before it
// is called.
Tool tool (const char* label, int icon, std::function<void()> onClick, std::function<bool()> isEnabled = {},
           std::function<bool()> isOn = {})
{
    Tool t;
    t.label = label;
    t.icon = icon;
    t.onClick = std::move (onClick);
    t.isEnabled = std::move (isEnabled);
    t.isOn = std::move (isOn);
    return t;
}
} // namespace

// Fills the page's two tool strips by page kind, then adds the envelope extras. Pages of another
// kind are left without tools.
void ModulatorPanel::buildToolbar (Page& page, const Entry& entry)
{
    if (!page.isLfo() && !page.isTracker() && !page.isEnvelope())
        return;

    // Turns a plain edit function into a click handler. Everything is captured by value, because
    // the handler lives on after this method has returned.
    const auto transform = [this] (CurvePoints (*edit) (CurvePoints)) {
        return [this, edit] { transformCurve ([edit] (CurvePoints p) { return edit (std::move (p)); }); };
    };
    const auto mirror = [this] { transformCurve ([] (CurvePoints p) { return curveedits::mirrored (p); }); };
    auto remove = tool ("DELETE", 5, [this] { deleteSelection(); }, [this] { return !deletableSelection().empty(); });
    remove.destructive = true;
    const auto reset = [this] { return tool ("RESET", 8, [this] { resetCurve(); }); };
    // The enabled test reads snapParamId through the page each time it is asked. That matters for
    // envelopes, whose id is set further down, after the button has been made.
    const auto snap = [this, &page] {
        auto* pagePointer = &page;
        return tool (
            "SNAP", 0, [this] { toggleSnap(); }, [pagePointer] { return pagePointer->snapParamId.isNotEmpty(); },
            [this] { return snapEnabled(); });
    };
    // Captures the local tools by reference, which is fine only because it is called before this
    // method returns. The buttons themselves are copied into the list.
    const auto shapeTools = [&] {
        std::vector<Tool> list;
        list.push_back (tool ("SMOOTH", 2, transform (&curveedits::smoothed)));
        list.push_back (tool ("STRAIGHT", 3, transform (&curveedits::straightened)));
        list.push_back (tool ("MIRROR", 1, mirror));
        list.push_back (tool ("INVERT", 4, transform (&curveedits::inverted)));
        list.push_back (remove);
        return list;
    };

    std::vector<Tool> first, second;
    if (page.isLfo())
    {
        first = {reset(), snap()};
        second = shapeTools();
    }
    else if (page.isTracker())
    {
        auto* model = dynamic_cast<TrackerCurveModel*> (page.model.get());
        first.push_back (tool ("STAIRCASE", 0, [this, model] {
            // Asked at the click and not when the button is built, so a later change of the
            // tracker's source counts. Without a tracker model the plain staircase is used.
            const bool notes = model != nullptr && model->isNoteSource();
            transformCurve ([notes] (CurvePoints p) { return curveedits::staircase (p, notes); });
            // The selection was made on the list before the staircase, so it is dropped.
            selectedNodes.clear();
        }));
        first.push_back (reset());
        second = shapeTools();
    }
    else
    {
        auto* model = page.model.get();
        const auto canZoom = [model] { return model->canZoom(); };
        first.push_back (remove);
        first.push_back (reset());
        // The two zoom factors are reciprocals, 1.5 and 2/3, so one step out and one step in
        // multiply to 1.
        first.push_back (tool ("ZOOM OUT", 6, [this] { zoomView (1.5f); }, canZoom));
        first.push_back (tool ("ZOOM IN", 7, [this] { zoomView (2.0f / 3.0f); }, canZoom));
        first.push_back (tool ("FIT", 0, [this] { fitView(); }, [model] { return model->canZoom() && !model->isDefaultView(); }));
        first.push_back (snap());
        second.push_back (tool ("STRAIGHT", 3, transform (&curveedits::straightened)));
    }

    page.tools = std::make_unique<CurveTools> (std::move (first));
    page.tools2 = std::make_unique<CurveTools> (std::move (second));
    // addChildComponent does not make a component visible, so the strips stay hidden until they
    // are shown elsewhere.
    addChildComponent (*page.tools);
    addChildComponent (*page.tools2);

    // The rest looks up envelopeRows by this number, so a row past the end of the table stops
    // here.
    if (!page.isEnvelope() || entry.envelopeRow >= numEnvelopeRows)
        return;

    // Envelope extras: the shared grid and snap, and the row's SEC/BPM switch.
    page.gridStepper = std::make_unique<GridStepper> (state, "env-grid", "env-grid-down", "Grid");
    auto* envelope = dynamic_cast<EnvelopeCurveModel*> (page.model.get());
    page.gridStepper->useBeatLabels = [envelope] { return envelope != nullptr && envelope->isSynced(); };
    addChildComponent (*page.gridStepper);
    page.snapParamId = "env-snap";
    page.snapParameter = state.getParameter (page.snapParamId);
    // These watchers repaint the canvas when the grid or snap changes from anywhere, the host
    // included. They are kept in the page because an attachment stops listening once it is
    // destroyed.
    for (const char* id : {"env-grid", "env-grid-down", "env-snap"})
        if (auto* parameter = state.getParameter (id))
            page.watchers.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) {
                repaint (canvasBounds().getIntersection (getLocalBounds()));
            }));

    const int row = entry.envelopeRow;
    const juce::String syncId = juce::String (envelopeRows[row].prefix) + "-sync";
    page.toolSwitches = std::make_unique<SwitchStack> (state, std::vector<SwitchStack::Entry>{{syncId, "SEC", "BPM"}});
    setStyleFlag (*page.toolSwitches, styleKeys::flatFields, true);
    page.toolSwitches->onSwitched = [this, row] (const juce::String& id, bool on) {
        if (id.endsWith ("-sync"))
            keepTimesOnSyncChange (row, on);
    };
    addChildComponent (*page.toolSwitches);
    if (auto* parameter = state.getParameter (syncId))
        page.watchers.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { repaint(); }));

    // Delay, attack, hold, decay and release (the sustain sits at 4) read as divisions while synced.
    auto& parameters = state;
    // Index 4 is skipped because a sustain is a level and not a time. The control lists may be
    // shorter than this, so both are checked before use.
    for (const size_t i : {0u, 1u, 2u, 3u, 5u})
        if (i < page.controls.size() && i < entry.controls.size() && entry.controls[i].parameterId != nullptr)
        {
            const juce::String timeId = entry.controls[i].parameterId;
            // The text depends on the time and on the sync switch, so both parameters are handed
            // over with it.
            page.controls[i]->setTextHooks ([&parameters, syncId, timeId] { return envelopeTimeText (parameters, syncId, timeId); },
                                            {}, { parameters.getParameter (timeId), parameters.getParameter (syncId) });
        }
}

// Keeps the length of each stage when the unit changes. The argument is the new mode: each value
// is read as seconds in the old mode and turned into a value of the new one. Without this the same
// stored value would stand for another time.
void ModulatorPanel::keepTimesOnSyncChange (int row, bool synced)
{
    if (row < 0 || row >= numEnvelopeRows)
        return;
    const auto& ids = envelopeRows[row];
    const juce::String prefix = ids.prefix;
    // Read once, so that all five times are converted at the same tempo.
    const double bpm = processor.getTempo();
    const std::pair<juce::String, float> times[] = {
        {prefix + "-delay", 0.0f}, {ids.attack, 0.0f}, {prefix + "-hold", 0.0f}, {ids.decay, 0.35f}, {ids.release, 0.25f}};
    for (const auto& [id, fallback] : times)
    {
        auto* parameter = state.getParameter (id);
        const float v = parameter != nullptr ? parameter->getValue() : fallback;
        const float seconds = rateFromValue (v, !synced, bpm);
        const float next = timeToParameterValue (seconds, synced, bpm);
        // Nothing is written for a missing parameter, or when the value moves by no more than
        // 0.00001, which spares the host needless changes.
        if (parameter != nullptr && std::abs (next - v) > 1.0e-5f)
            parameter->setValueNotifyingHost (next);
    }
    // The view is reset only if the page on show belongs to this row.
    if (auto* page = shownPage(); page != nullptr && page->entry.envelopeRow == row && page->model != nullptr)
        page->model->resetView();
    refreshToolState();
    repaint();
}

//==============================================================================
void ModulatorPanel::transformCurve (const std::function<CurvePoints (CurvePoints)>& transform)
{
    auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return;
    auto points = currentPoints();
    if (points.empty())
        return;
    commitPoints (transform (std::move (points)));
    refreshToolState();
}

void ModulatorPanel::deleteSelection()
{
    auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return;
    auto doomed = deletableSelection();
    // Sorted and then erased from the back, so that the indices still to come stay right: for 2
    // and 5, point 5 goes first and 2 still means the same point. The indices must be distinct, as
    // a repeated one would take the following point too.
    std::sort (doomed.begin(), doomed.end());
    auto points = currentPoints();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (*it >= 0 && *it < (int) points.size())
            points.erase (points.begin() + *it);
    selectedNodes.clear();
    selectedNode = -1;
    refreshToolState();
    // A curve needs two points: fewer are never stored.
    if (points.size() >= 2)
        commitPoints (std::move (points));
    else
        repaint (canvasBounds());
}

// Restores both the model's curve and its view. The selection goes first, since it refers to the
// points being replaced.
void ModulatorPanel::resetCurve()
{
    auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return;
    selectedNodes.clear();
    page->model->reset();
    page->model->resetView();
    refreshToolState();
    repaint (canvasBounds());
}

void ModulatorPanel::zoomView (float factor)
{
    auto* page = shownPage();
    if (page == nullptr || page->model == nullptr || !page->model->canZoom())
        return;
    // Zooms around the middle of the view. A factor above 1 shows more of the curve, below 1 less.
    page->model->zoomAt (factor, 0.5f);
    refreshToolState();
    repaint (canvasBounds());
}

void ModulatorPanel::fitView()
{
    auto* page = shownPage();
    if (page == nullptr || page->model == nullptr)
        return;
    page->model->resetView();
    refreshToolState();
    repaint (canvasBounds());
}

void ModulatorPanel::toggleSnap()
{
    auto* page = shownPage();
    if (page == nullptr)
        return;
    if (auto* parameter = page->snapParameter)
    {
        // The gesture calls bracket the change, so a host records the click as one complete edit.
        // Values from 0.5 up count as on and are switched to 0.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
    refreshToolState();
    repaint (canvasBounds());
}
} // namespace vantorel
