/*
 * Turns the parameters and free nodes of one envelope into a point list for a canvas, and an
 * edited list back into parameters and nodes. Reading goes from readStages through buildCurve to
 * viewPoints, which maps seconds to x, with 0..1 being the visible window. An edit changes such a
 * list, for instance with moveNode, and hands it to setPoints, which uses the stored curve to tell
 * stage ends from free nodes. The window exists twice: a target that zooming, scrolling and
 * resetting set, and a shown one that animateView moves towards it. A span of 0 or less means that
 * window is not set.
 */
#include "ui/modulators/EnvelopeCurveModel.h"

#include "engine/core/EnvelopeTimes.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/routing/RouteQueries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace vantorel
{
EnvelopeCurveModel::EnvelopeCurveModel (VantorelProcessor& p, juce::AudioProcessorValueTreeState& state, int row)
    : processor (p), parameters (state), envelope (row)
{
    params.grid = state.getParameter ("env-grid");
    params.gridDown = state.getParameter ("env-grid-down");
    // An invalid row gets the grid parameters only; the other methods test validRow() before they
    // index the row table.
    if (! validRow())
        return;
    const auto& ids = envelopeRows[envelope];
    params.delay = state.getParameter (id ("-delay"));
    params.attack = state.getParameter (ids.attack);
    params.hold = state.getParameter (id ("-hold"));
    params.decay = state.getParameter (ids.decay);
    params.release = state.getParameter (ids.release);
    params.sustain = state.getParameter (ids.sustain);
    params.curveAttack = state.getParameter (id ("-curve-attack"));
    params.curveDecay = state.getParameter (id ("-curve-decay"));
    params.curveRelease = state.getParameter (id ("-curve-release"));
    params.sync = state.getParameter (id ("-sync"));
    params.mode = state.getParameter (id ("-mode"));
    // This order, attack, decay, release, is the stage number that timeOffset takes.
    const char* times[] = { ids.attack, ids.decay, ids.release };
    for (int stage = 0; stage < 3; ++stage)
        params.timeDestinations[stage] = modDestinationIndex (destinationIdFor (times[stage]));
}

juce::String EnvelopeCurveModel::id (const char* suffix) const
{
    return juce::String (envelopeRows[envelope].prefix) + suffix;
}

double EnvelopeCurveModel::bpm() const
{
    return processor.getTempo();
}

bool EnvelopeCurveModel::isSynced() const
{
    return validRow() && parameterValue (params.sync, 0.0f) > 0.5f;
}

float EnvelopeCurveModel::modeValue() const
{
    // Parameter values are normalised to 0..1, so -1 cannot be mistaken for a real mode.
    return params.mode != nullptr ? params.mode->getValue() : -1.0f;
}

EnvelopeStages EnvelopeCurveModel::readStages() const
{
    EnvelopeStages s;
    s.decay = 0.1f;
    s.release = 0.1f;
    if (! validRow())
        return s;

    // Read once, so that all five times are converted with the same sync state and tempo.
    const auto synced = isSynced();
    const auto tempo = bpm();
    const auto time = [&] (const juce::RangedAudioParameter* parameter, float fallback)
    { return rateFromValue (parameterValue (parameter, fallback), synced, tempo); };

    s.delay = time (params.delay, 0.0f);
    s.attack = time (params.attack, 0.0f);
    s.hold = time (params.hold, 0.0f);
    s.decay = time (params.decay, 0.35f);
    s.release = time (params.release, 0.25f);
    s.sustain = parameterValue (params.sustain, 1.0f);
    s.curveAttack = envelopeCurveFromValue (parameterValue (params.curveAttack, 0.5f));
    s.curveDecay = envelopeCurveFromValue (parameterValue (params.curveDecay, 0.5f));
    s.curveRelease = envelopeCurveFromValue (parameterValue (params.curveRelease, 0.5f));
    return s;
}

CurvePoints EnvelopeCurveModel::engineNodes() const
{
    if (! validRow())
        return {};
    auto nodes = processor.getCurveShapes().getEnvelopeNodes (envelope);
    if (nodes.size() > (size_t) maxEngineEnvelopeNodes)
        nodes.resize ((size_t) maxEngineEnvelopeNodes);
    for (auto& n : nodes)
    {
        // A node's x holds its stage and its place in it, in fifths, as setPoints writes it:
        // 0..0.2 is the delay, 0.2..0.4 the attack, up to 0.8..1 for the release. The lower bound
        // keeps nodes out of the delay, the upper one keeps them inside the release.
        n.x = std::clamp (n.x, 0.2f, 0.99999f);
        n.y = std::clamp (n.y, 0.0f, 1.0f);
        if (n.slot < 0 || n.slot > 15)
            n.slot = -1;
    }
    return nodes;
}

EnvelopeCurve EnvelopeCurveModel::buildCurve (const EnvelopeStages& stages) const
{
    const auto nodes = engineNodes();
    return EnvelopeCurve (stages, nodes.data(), (int) nodes.size(), nullptr, nullptr);
}

//==============================================================================
EnvelopeCurveModel::View EnvelopeCurveModel::viewInUse (const EnvelopeStages& stages) const
{
    // The shown window wins, so coordinates match what is on screen while the view is still
    // easing; the target serves until animateView has run once, and the full length when neither
    // is set.
    if (shownSpanValue > 0.0f)
        return { shownStartValue, shownSpanValue };
    if (targetSpan > 0.0f)
        return { targetStart, targetSpan };
    return { 0.0f, fullSpan (stages) };
}

std::uint64_t EnvelopeCurveModel::viewKey() const
{
    // The window in use comes from these; without any of them it follows the stages, which the
    // parameters cover.
    std::uint64_t key = 1469598103934665603ull;
    // Hashes the exact bits of the four floats in a fixed order, so even a tiny easing step gives
    // different input to the key.
    for (const float v : {shownStartValue, shownSpanValue, targetStart, targetSpan})
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        key = (key ^ bits) * 1099511628211ull;
    }
    return key;
}

float EnvelopeCurveModel::xToSeconds (float x) const
{
    const auto stages = readStages();
    const auto view = viewInUse (stages);
    // Views count from the end of the delay, results from the start of the envelope. With a delay
    // of 0.1 s and a window of 0..2 s, x 0.5 is 1.1 s, and the delay itself lies at negative x.
    return stages.delay + view.start + view.span * x;
}

float EnvelopeCurveModel::secondsToX (float seconds) const
{
    const auto stages = readStages();
    const auto view = viewInUse (stages);
    return (seconds - stages.delay - view.start) / std::max (view.span, 1.0e-4f);
}

float EnvelopeCurveModel::shownSpan() const { return viewInUse (readStages()).span; }
float EnvelopeCurveModel::shownStart() const { return viewInUse (readStages()).start; }

float EnvelopeCurveModel::scrollLength() const
{
    const auto stages = readStages();
    const auto view = viewInUse (stages);
    // Reaches to the end of the window when that lies beyond the curve, so a view scrolled or
    // zoomed past the end still fits in the length.
    return std::max (view.start + view.span, fullSpan (stages));
}

//==============================================================================
float EnvelopeCurveModel::timeOffset (int stage) const
{
    if (! validRow())
        return 0.0f;
    return processor.getModulationMatrix().getDisplayValue (params.timeDestinations[juce::jlimit (0, 2, stage)]);
}

bool EnvelopeCurveModel::isModulated() const
{
    for (int stage = 0; stage < 3; ++stage)
        if (std::abs (timeOffset (stage)) > 1.0e-5f)
            return true;
    return false;
}

EnvelopeStages EnvelopeCurveModel::readModulatedStages() const
{
    auto s = readStages();
    if (! validRow())
        return s;
    const auto synced = isSynced();
    const auto tempo = bpm();
    const auto time = [&] (const juce::RangedAudioParameter* parameter, float fallback, int stage) {
        // The offset is added to the normalised value, before the conversion to seconds, and the
        // sum is limited: 0.9 + 0.3 counts as 1. Delay, hold, sustain and the curves keep their
        // unmodulated values.
        const float value = parameterValue (parameter, fallback) + timeOffset (stage);
        return rateFromValue (juce::jlimit (0.0f, 1.0f, value), synced, tempo);
    };
    s.attack = time (params.attack, 0.0f, 0);
    s.decay = time (params.decay, 0.35f, 1);
    s.release = time (params.release, 0.25f, 2);
    return s;
}

CurvePoints EnvelopeCurveModel::points() const
{
    return viewPoints (readStages());
}

CurvePoints EnvelopeCurveModel::modulatedPoints() const
{
    return viewPoints (readModulatedStages());
}

// The view stays the one of the unmodulated curve, so a modulated curve lines up with it.
CurvePoints EnvelopeCurveModel::viewPoints (const EnvelopeStages& stages) const
{
    const auto curve = buildCurve (stages);
    const auto view = viewInUse (readStages());
    CurvePoints list;
    list.reserve ((size_t) curve.count);
    for (int i = 0; i < curve.count; ++i)
    {
        auto p = curve.points[i];
        // Measured from the end of the delay, as in secondsToX; the floor on the span avoids a
        // division by zero.
        p.x = (p.x - stages.delay - view.start) / std::max (view.span, 1.0e-4f);
        list.push_back (p);
    }
    return list;
}

// Tells which stage boundary a point is: 0 the start, then the ends of 1 delay, 2 attack, 3 hold,
// 4 decay and 5 release. Free nodes give -1, but so does an index out of range, so callers test
// the index too. The answer comes from the stored curve, not from a list being edited.
int EnvelopeCurveModel::anchorRole (int node) const
{
    const auto curve = buildCurve (readStages());
    for (int k = 0; k < 6; ++k)
        if (curve.stageEnd[k] == node && node < curve.count)
            return k;
    return -1;
}

void EnvelopeCurveModel::setPoints (const CurvePoints& list)
{
    // Six boundaries need a point each, so a shorter list cannot describe an envelope.
    if (! validRow() || list.size() < 6)
        return;

    const auto stages = readStages();
    const auto old = buildCurve (stages);
    const auto newLength = (int) list.size();

    int marks[6];
    std::copy (old.stageEnd, old.stageEnd + 6, marks);
    if (newLength != old.count)
    {
        // A point was inserted or deleted. The first x that differs from the stored curve shows
        // where, and the boundaries from there on move by the change in length. With six points
        // and a new one at index 2, e is 2 and the marks 0 1 2 3 4 5 become 0 1 3 4 5 6.
        const auto shorter = std::min (newLength, old.count);
        int e = shorter;
        for (int i = 0; i < shorter; ++i)
            if (std::abs (list[(size_t) i].x - secondsToX (old.points[i].x)) > 1.0e-5f)
            {
                e = i;
                break;
            }
        for (auto& m : marks)
            if (m >= e)
                m += newLength - old.count;
    }
    // Nothing has been written yet, so a list that does not fit leaves the envelope as it was.
    for (auto m : marks)
        if (m < 0 || m >= newLength)
            return;

    // Boundary times in seconds from the start of the envelope. They must be taken before any
    // write, as xToSeconds reads the delay parameter, and the stages too while no window is set.
    float t[6];
    for (int k = 0; k < 6; ++k)
        t[k] = std::max (0.0f, xToSeconds (list[(size_t) marks[k]].x));

    CurvePoints nodes;
    // Points between two boundaries become free nodes, placed relative to their stage so that they
    // follow it when its length changes. In an attack from 0.1 to 0.5 s, a node at 0.3 s has frac
    // 0.5 and is stored at (1 + 0.5) / 5 = 0.3. In a stage without length it goes to the middle.
    for (int i = 1; i <= 5; ++i)
        for (int j = marks[i - 1] + 1; j < marks[i]; ++j)
        {
            const auto& p = list[(size_t) j];
            const auto s = xToSeconds (p.x);
            const auto frac = t[i] > t[i - 1] + 1.0e-6f
                                  ? std::clamp ((std::max (s, 0.0f) - t[i - 1]) / (t[i] - t[i - 1]), 0.0f, 1.0f)
                                  : 0.5f;
            nodes.push_back ({ ((float) (i - 1) + frac) / 5.0f, std::clamp (p.y, 0.0f, 1.0f), p.curve, p.slot });
        }

    // Every write below changes the stages the view is read from; take both values first.
    const auto synced = isSynced();
    const auto tempo = bpm();
    const auto& row = envelopeRows[envelope];
    const auto timeValue = [&] (float seconds) { return timeToParameterValue (std::max (0.0f, seconds), synced, tempo); };
    // Runs parallel to ids below, so both must keep the same order. Times are differences of
    // neighbouring boundaries; the sustain is the height of the decay's end, and each curve is
    // taken from the point its stage ends at. The hold has no curve parameter.
    const float values[] = { timeValue (t[1] - t[0]),
                             timeValue (t[2] - t[1]),
                             timeValue (t[3] - t[2]),
                             timeValue (t[4] - t[3]),
                             std::clamp (list[(size_t) marks[4]].y, 0.0f, 1.0f),
                             timeValue (t[5] - t[4]),
                             curveToValue (list[(size_t) marks[2]].curve),
                             curveToValue (list[(size_t) marks[4]].curve),
                             curveToValue (list[(size_t) marks[5]].curve) };
    const juce::String ids[] = { id ("-delay"), row.attack, id ("-hold"), row.decay, row.sustain, row.release,
                                 id ("-curve-attack"), id ("-curve-decay"), id ("-curve-release") };
    for (size_t i = 0; i < std::size (values); ++i)
        writeParameter (parameters, ids[i], values[i]);

    // Nodes that match within 1e-6 are not stored again, so an edit that only changes parameters
    // leaves the shapes untouched.
    const auto current = processor.getCurveShapes().getEnvelopeNodes (envelope);
    auto same = current.size() == nodes.size();
    for (size_t i = 0; same && i < nodes.size(); ++i)
        same = std::abs (current[i].x - nodes[i].x) <= 1.0e-6f && std::abs (current[i].y - nodes[i].y) <= 1.0e-6f
               && std::abs (current[i].curve - nodes[i].curve) <= 1.0e-6f && current[i].slot == nodes[i].slot;
    if (! same)
        processor.getCurveShapes().setEnvelopeNodes (envelope, nodes);
}

void EnvelopeCurveModel::moveNode (CurvePoints& list, int node, CurvePoint target, bool snap, int columns, int rows)
{
    if (node <= 0 || node >= (int) list.size())
        return;

    // The role comes from the stored curve, so the list must still have the same point order as
    // that curve. Snapping and the grid apply only to free nodes.
    const auto role = anchorRole (node);
    if (role < 0)
    {
        moveCurveNode (list, node, target, snap, columns, rows);
        return;
    }

    // A boundary stops at the point before it and at the right edge, or at its predecessor if that
    // is already past the edge. Everything after it moves along, so the later stages keep their
    // lengths: moving 0.5 to 0.6 takes a following 0.8 to 0.9.
    const auto prev = list[(size_t) node - 1].x;
    const auto newX = std::clamp (target.x, prev, std::max (1.0f, prev));
    const auto shift = newX - list[(size_t) node].x;
    for (size_t i = (size_t) node; i < list.size(); ++i)
        list[i].x += shift;
    // The decay's end is the only boundary with a free height, as it carries the sustain.
    if (role == 4)
        list[(size_t) node].y = std::clamp (target.y, 0.0f, 1.0f);
}

//==============================================================================
bool EnvelopeCurveModel::canMoveX (int node) const
{
    const auto role = anchorRole (node);
    if (role < 0)
        return node >= 0;
    // The start and the delay's end are fixed in the canvas.
    if (role <= 1)
        return false;
    if (role == 4)
        return true;

    const auto stages = readStages();
    const auto curve = buildCurve (stages);
    if (node >= curve.count)
        return false;
    // Where boundaries coincide, the later one gives way to the nearest movable point on its left.
    // With a hold of 0 the hold's end lies on the attack's end and cannot be dragged, while the
    // attack's end can. The recursion only goes to lower indices, so it ends.
    for (int i = node - 1; i >= 0; --i)
        if (canMoveX (i))
            return curve.points[node].x > curve.points[i].x + 1.0e-6f;
    return true;
}

bool EnvelopeCurveModel::canInsertAt (const CurvePoints& list, float x) const
{
    // New points are allowed strictly between the delay's end and the last point, which agrees
    // with the lower limit of 0.2 in engineNodes.
    const auto mark1 = buildCurve (readStages()).stageEnd[1];
    return mark1 >= 0 && mark1 < (int) list.size() && list[(size_t) mark1].x < x && x < list.back().x;
}

bool EnvelopeCurveModel::canMoveY (int node) const
{
    const auto role = anchorRole (node);
    return (role < 0 && node >= 0) || role == 4;
}

bool EnvelopeCurveModel::hasCurveHandle (int node) const
{
    const auto curve = buildCurve (readStages());
    if (node <= 0 || node >= curve.count)
        return false;
    const auto role = anchorRole (node);
    // The ends of delay and hold get no handle, as setPoints has no curve parameter to write for
    // them; a segment without width has nothing to bend.
    return role != 1 && role != 3 && curve.points[node].x - curve.points[node - 1].x > 1.0e-6f;
}

//==============================================================================
juce::String EnvelopeCurveModel::formatX (float x) const
{
    const auto t = std::max (0.0f, xToSeconds (x));
    if (t >= 1.0f)
        return juce::String (t, t >= 10.0f ? 2 : 3) + " s";

    const auto m = 1000.0f * t;
    if (m < 10.0f)
        return juce::String (m, 2) + " ms";
    if (m < 100.0f)
        return juce::String (m, 1) + " ms";
    char text[32];
    // Six significant digits without trailing zeros: 250 stays "250" and 250.5 keeps its fraction.
    std::snprintf (text, sizeof (text), "%g", (double) m);
    return juce::String (text) + " ms";
}

bool EnvelopeCurveModel::parseX (const juce::String& text, float& x)
{
    const auto lower = text.trim().toLowerCase();
    // Only a plain "s" means seconds; "ms" or no unit means milliseconds. "1.5s" gives 1.5 s and
    // "250" gives 0.25 s, counted from the start of the envelope as in formatX.
    const auto seconds = lower.endsWith ("s") && ! lower.endsWith ("ms");
    auto number = lower.upToFirstOccurrenceOf ("m", false, false);
    number = number.upToFirstOccurrenceOf ("s", false, false).trim();
    if (number.isEmpty() || ! number.containsOnly ("0123456789.+-eE"))
        return false;

    const auto time = std::clamp (number.getFloatValue() * (seconds ? 1.0f : 0.001f), 0.0f, 100.0f);
    const auto stages = readStages();
    const auto view = viewInUse (stages);
    // A time beyond the window sets a new target that holds it with a tenth to spare. The x below
    // is still measured in the window in use, so it can exceed 1 until the view has moved.
    if (time > view.start + view.span + stages.delay)
    {
        targetStart = 0.0f;
        targetSpan = std::max (0.001f, 1.1f * (time - stages.delay));
        userZoomed = false;
    }
    x = secondsToX (time);
    return true;
}

float EnvelopeCurveModel::stepX (float x, int steps) const
{
    const auto delay = readStages().delay;
    const auto t = std::max (0.0f, xToSeconds (x) - delay);
    // Each step changes the time after the delay by about 1.5 %, so ten steps take 100 ms to about
    // 116 ms. The 0.5 ms floor lets a step up leave zero, where a factor alone would stay;
    // stepping down to the floor lands on exactly 0.
    auto next = std::clamp (std::max (0.0005f, t) * std::exp (0.015f * (float) steps), 0.0f, 100.0f);
    if (steps < 0 && next <= 0.0005f)
        next = 0.0f;
    return secondsToX (delay + next);
}

float EnvelopeCurveModel::gridStepSeconds() const
{
    const auto v = parameterValue (params.grid, -1.0f);
    // Ten equal parts of 0..1; the clamp catches v = 1, which would give 10. A missing parameter
    // selects entry 4, which is 2 beats or 100 ms; 2 beats at 120 bpm last 1 s.
    const auto index = v < 0.0f ? 4 : std::clamp ((int) std::floor (10.0f * v), 0, 9);
    if (isSynced())
    {
        static constexpr double beats[] = { 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64 };
        return (float) (beats[index] * 60.0 / std::max (1.0, bpm()));
    }
    static constexpr float milliseconds[] = { 5, 10, 25, 50, 100, 250, 500, 1000, 2000, 5000 };
    return milliseconds[index] * 0.001f;
}

int EnvelopeCurveModel::gridColumns() const
{
    const auto step = gridStepSeconds();
    const auto span = shownSpan();
    // Written as negated comparisons so that a NaN also ends up at the fallback.
    if (! (step > 0.0f) || ! (span > 0.0f))
        return 8;
    return std::clamp ((int) std::nearbyint (span / step), 1, 512);
}

int EnvelopeCurveModel::gridRows() const
{
    static constexpr int percentages[] = { 1, 2, 5, 10, 20, 25, 50 };
    const auto v = parameterValue (params.gridDown, -1.0f);
    const auto index = v < 0.0f ? 3 : std::clamp ((int) std::floor (7.0f * v), 0, 6);
    // Each percentage divides 100 evenly, so the rows fill the height: 10 gives 10 rows, 25 gives
    // 4.
    return std::max (1, 100 / percentages[index]);
}

void EnvelopeCurveModel::reset()
{
    if (! validRow())
        return;
    // Unlike setPoints, this also restores key tracking, mode, sync and trigger. The view is left
    // alone; resetView handles that.
    processor.getCurveShapes().setEnvelopeNodes (envelope, {});

    const auto& row = envelopeRows[envelope];
    const juce::String ids[] = { id ("-delay"),         row.attack,          id ("-hold"),
                                 row.decay,             row.sustain,         row.release,
                                 id ("-curve-attack"),  id ("-curve-decay"), id ("-curve-release"),
                                 id ("-keytrack"),      id ("-mode"),        id ("-sync"),
                                 id ("-trigger") };
    for (const auto& paramId : ids)
        if (auto* parameter = parameters.getParameter (paramId))
            writeParameter (parameters, paramId, parameter->getDefaultValue());
}

//==============================================================================
bool EnvelopeCurveModel::isDefaultView() const
{
    if (userZoomed)
        return false;
    if (targetSpan <= 0.0f)
        return true;
    return targetStart <= 1.0e-6f && std::abs (targetSpan - fullSpan (readStages())) <= 1.0e-4f;
}

void EnvelopeCurveModel::resetView()
{
    const auto stages = readStages();
    // Sets the target only, so the shown window eases there through animateView.
    targetStart = 0.0f;
    targetSpan = fullSpan (stages);
    userZoomed = false;
    lastTotal = total (stages);
}

bool EnvelopeCurveModel::zoomAt (float factor, float anchorX)
{
    const auto stages = readStages();
    const auto a = std::clamp (anchorX, 0.0f, 1.0f);
    // Based on the window in use, so the window and the anchor time must be read before the target
    // changes.
    const auto s = viewInUse (stages).span * factor;
    const auto largest = std::max (100.0f, fullSpan (stages));
    const auto anchorTime = xToSeconds (a) - stages.delay;
    targetSpan = s < 0.001f ? 0.001f : std::min (s, largest);
    // Keeps the time under the anchor in place: halving a 0..2 s window at x 0.5 keeps 1 s in the
    // middle and gives 0.5..1.5 s. Near the beginning the limit at 0 takes precedence and the
    // anchor shifts.
    targetStart = std::max (0.0f, anchorTime - targetSpan * a);
    userZoomed = true;
    lastTotal = total (stages);
    return animateView (0.0, true);
}

void EnvelopeCurveModel::scrollBy (float dx)
{
    if (std::abs (dx) <= 1.0e-6f)
        return;
    const auto span = shownSpan();
    targetSpan = span;
    // Adds to the target, not to the shown start, so quick scroll steps add up while the view is
    // still easing. dx counts in window widths: 0.25 of a 2 s span is 0.5 s.
    targetStart = std::clamp (targetStart + span * dx, 0.0f, 100.0f);
    userZoomed = true;
    lastTotal = total (readStages());
}

bool EnvelopeCurveModel::scrollTo (float start)
{
    const auto span = shownSpan();
    targetStart = std::clamp (start, 0.0f, std::max (0.0f, scrollLength() - span));
    targetSpan = span;
    userZoomed = true;
    lastTotal = total (readStages());
    return animateView (0.0, true);
}

bool EnvelopeCurveModel::followLength()
{
    if (targetSpan <= 0.0f)
        return false;
    const auto stages = readStages();
    const auto prev = lastTotal;
    const auto now = total (stages);
    // Stored before the tests below, so the next call compares with this length even if the view
    // stays. A negative earlier length means there is nothing to compare with yet.
    lastTotal = now;
    if (prev < 0.0f || now <= prev + 1.0e-5f)
        return false;
    const auto viewEnd = targetStart + targetSpan + 1.0e-5f;
    const auto newFull = fullSpan (stages);
    // Widens only if the whole earlier curve, with its tenth of margin, fitted in the target and
    // the new one does not; a view zoomed into a part stays put. From a length of 1 s and a target
    // of 0..1.1 s, a new full span of 2.2 s widens the target to 2.2 s.
    if (std::max (0.001f, 1.1f * prev) > viewEnd || viewEnd >= newFull)
        return false;
    targetSpan = std::min (newFull - targetStart, std::max (100.0f, newFull));
    return true;
}

bool EnvelopeCurveModel::animateView (double elapsedMs, bool immediate)
{
    const auto stages = readStages();
    const auto goalSpan = std::max (0.001f, targetSpan > 0.0f ? targetSpan : fullSpan (stages));
    const auto goalStart = targetSpan > 0.0f ? targetStart : 0.0f;

    // The first call has no window to ease from, so it takes the goal at once, as zooming and
    // dragging the scroll position do.
    if (shownSpanValue <= 0.0f || immediate)
    {
        const auto changed = std::abs (goalSpan - shownSpanValue) > 1.0e-6f
                             || std::abs (goalStart - shownStartValue) > 1.0e-6f;
        shownSpanValue = goalSpan;
        shownStartValue = goalStart;
        return changed;
    }

    // Within 0.2 % of the goal the view jumps onto it; easing alone would only approach it and
    // keep returning true.
    if (std::abs (goalSpan / shownSpanValue - 1.0f) <= 0.002f
        && std::abs (goalStart - shownStartValue) <= std::max (0.002f * goalSpan, 1.0e-5f))
    {
        const auto changed = goalSpan != shownSpanValue || goalStart != shownStartValue;
        shownSpanValue = goalSpan;
        shownStartValue = goalStart;
        return changed;
    }

    // The limits keep k between about 0.007 and 0.71, so a late frame cannot overshoot. The span
    // moves by a ratio, which makes zooming in and out look equally fast, and the start moves
    // linearly: after 14 ms k is 0.1, and a span going from 1 to 2 s reaches about 1.07 s. Both
    // spans are above 0 here, as the division and the power need.
    const auto k = (float) (std::clamp (elapsedMs, 1.0, 100.0) / 140.0);
    shownSpanValue *= std::pow (goalSpan / shownSpanValue, k);
    shownStartValue += (goalStart - shownStartValue) * k;
    return true;
}
} // namespace vantorel
