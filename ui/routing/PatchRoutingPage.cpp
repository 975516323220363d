/*
 * Keeps a working copy of the route graph and turns it into boxes, route curves and status flags,
 * while carrying changes both ways between that copy, the saved text, the processor and the older
 * parameters. refreshFromModel() pulls in outside changes and publishGraph() sends out local ones.
 * rebuildRoutes() draws its curves between the ports that layoutItems() placed. It must follow
 * each change of the routes, because its geometry shares indices with the graph's route list.
 */
#include "ui/routing/PatchRoutingPage.h"

#include "processor/VantorelProcessor.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/ParameterGestures.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
struct ModulePlace
{
    int column, row, span;
};

// Column, first design row and row span of each module.
constexpr ModulePlace modulePlaces[numGraphModules] = {
    { 0, 0, 1 }, { 0, 1, 1 }, { 0, 2, 1 }, { 0, 3, 1 }, { 0, 4, 1 }, { 0, 5, 1 }, { 0, 6, 1 }, { 1, 0, 2 },
    { 1, 2, 2 }, { 1, 4, 2 }, { 2, 0, 2 }, { 2, 2, 2 }, { 2, 4, 2 }, { 3, 2, 2 }, { 4, 2, 2 },
};

constexpr float columnX[] = { 22.0f, 240.0f, 458.0f, 676.0f, 870.0f };
constexpr float columnWidth[] = { 96.0f, 96.0f, 96.0f, 72.0f, 72.0f };

bool isDirectSourceRoute (int from, int to)
{
    return from >= 0 && from < numGraphSources
           && (to == moduleFxSerial || to == moduleMasterFilter || to == moduleOut);
}

// Extends a path already begun with a line towards b and a curve round it, ending short of c; the
// next corner or the caller draws the rest. The radius is held to half of each leg so that
// neighbouring corners cannot overlap: r 5 with legs of 6 and 40 becomes 3. A leg shorter than
// 0.01 adds nothing, which also avoids dividing by zero.
void addRoundedCorner (juce::Path& path, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, float r)
{
    const float ab = a.getDistanceFrom (b), cb = c.getDistanceFrom (b);
    if (ab < 0.01f || cb < 0.01f)
        return;
    const float rr = std::min ({ r, ab * 0.5f, cb * 0.5f });
    const auto before = b + (a - b) * (rr / ab);
    const auto after = b + (c - b) * (rr / cb);
    path.lineTo (before);
    path.quadraticTo (b, after);
}
} // namespace

//==============================================================================
PatchRoutingPage::PatchRoutingPage (VantorelProcessor& p) : RoutingPage (p)
{
    for (int m = 0; m < numGraphModules; ++m)
        if (const char* id = graphNodeKeys[m].onSwitch)
            moduleSwitches[(size_t) m] = state.getRawParameterValue (id);
    for (const auto& entry : Graph::legacyRouteTable())
        if (auto* value = state.getRawParameterValue (entry.id))
            legacyRoutes.push_back ({ entry.from, entry.to, value });

    graph.readFromState (state, nullptr);
    graphText = state.state.getProperty (patchGraphId).toString();
    processor.commitGraph (graph);
    rememberLegacyValues();
    rebuildRoutes();
}

PatchRoutingPage::~PatchRoutingPage() = default;

void PatchRoutingPage::rememberLegacyValues()
{
    legacySeen.resize (legacyRoutes.size());
    for (size_t i = 0; i < legacyRoutes.size(); ++i)
        legacySeen[i] = legacyRoutes[i].value->load (std::memory_order_relaxed);
}

void PatchRoutingPage::cancelDrags()
{
    wireSource = -1;
    amountRoute = -1;
    hoverModule = hoverRoute = -1;
}

//==============================================================================
void PatchRoutingPage::layoutItems (juce::Rectangle<float> area)
{
    content = area;
    // The backdrop covers the page: painting its animation paints nothing behind it.
    setOpaque (routingColours::well().isOpaque() && area == getLocalBounds().toFloat());
    const float sx = scaleX(), sy = scaleY();
    for (int m = 0; m < numGraphModules; ++m)
    {
        const auto& place = modulePlaces[m];
        const float x = area.getX() + sx * columnX[place.column];
        const float w = sx * columnWidth[place.column];
        const float h = 19.0f * sy;
        // Centres the 19-unit box over its rows of 18 units. Row 2 with span 2 gives 36 + 36 + (36
        // - 19) / 2 = 80.5 at scale 1.
        const float y = area.getY() + sy * (36.0f + 18.0f * (float) place.row + (18.0f * (float) place.span - 19.0f) / 2.0f);
        auto& box = modules[(size_t) m];
        box.bounds = { x, y, w, h };
        box.inPort = { x, y + h / 2.0f };
        box.outPort = { x + w, y + h / 2.0f };
    }

    // Buttons run from the right edge leftwards, so button 0 is the rightmost. A four-letter
    // caption is 4 * 5.4 + 14 = 35.6 units wide. The wider gap after button 4 sets the templates
    // apart from undo and redo.
    float c = area.getRight() - 6.0f * sx;
    for (int i = 0; i < numButtons; ++i)
    {
        const float width = ((float) juce::String (buttonCaption (i)).length() * 5.4f + 14.0f) * sx;
        buttons[(size_t) i] = { c - width, area.getY() + 211.5f * sy, width, 12.0f * sy };
        c -= width + (i == 4 ? 10.0f : 4.0f) * sx;
    }
    rebuildRoutes();
}

float PatchRoutingPage::legacyValue (int from, int to) const
{
    if (const auto* value = state.getRawParameterValue (Graph::legacyParamId (from, to)))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}

void PatchRoutingPage::rebuildRoutes()
{
    ++routesRevision;
    const auto& list = graph.getRoutes();

    live.fill (false);
    reachesOut.fill (false);
    // A module is marked live before it is pushed, so each enters the stack at most once and
    // numGraphModules slots suffice.
    int stack[numGraphModules];
    int depth = 0;
    for (int s = 0; s < numGraphSources; ++s)
        if (! graph.isModuleOff (s))
        {
            live[(size_t) s] = true;
            stack[depth++] = s;
        }
    while (depth > 0)
    {
        const int m = stack[--depth];
        for (const auto& route : list)
            if (route.from == m && route.to >= 0 && route.to < numGraphModules && ! live[(size_t) route.to])
            {
                live[(size_t) route.to] = true;
                stack[depth++] = route.to;
            }
    }

    reachesOut[moduleOut] = true;
    // Walks backwards from the output until a pass changes nothing. One pass may not be enough, as
    // a route can come in the list before the one that marks its target.
    for (bool changed = ! list.empty(); changed;)
    {
        changed = false;
        for (const auto& route : list)
            if (reachesOut[(size_t) route.to] && ! reachesOut[(size_t) route.from])
                reachesOut[(size_t) route.from] = changed = true;
    }

    routes.resize (list.size());
    int outCount[numGraphModules] {}, inCount[numGraphModules] {};
    for (const auto& route : list)
    {
        ++outCount[route.from];
        ++inCount[route.to];
    }

    std::vector<int> skips, returns;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& route = list[i];
        auto& geometry = routes[i];
        // From column 0, a target in column 1 is forward and one in column 2 or beyond skips
        // ahead; the same column or an earlier one counts as returning. A returning route is
        // feedback only if its target leads back to its source.
        const int cf = modulePlaces[route.from].column, ct = modulePlaces[route.to].column;
        geometry.feedback = false;
        if (ct > cf + 1)
            geometry.kind = RouteKind::skipAhead;
        else if (ct == cf + 1)
            geometry.kind = RouteKind::forward;
        else
        {
            geometry.kind = RouteKind::returning;
            geometry.feedback = graph.reaches (route.to, route.from);
        }

        bool inactive = ! live[(size_t) route.from];
        // A direct route counts as inactive once the source's filter sends add up to about 1: two
        // sends of 0.5 do, a single one does not. balanceFilterSends() scales such a sum down to
        // 0.5 when a direct route exists.
        if (! inactive && isDirectSourceRoute (route.from, route.to))
        {
            float sum = 0.0f;
            for (int f = moduleFilter1; f <= moduleFilter3; ++f)
                sum += legacyValue (route.from, f);
            inactive = sum >= 0.999f;
        }
        geometry.inactive = inactive;
        if (geometry.kind == RouteKind::skipAhead)
            skips.push_back ((int) i);
        else if (geometry.kind == RouteKind::returning)
            returns.push_back ((int) i);
    }

    // Negative for a route going back. The longest jumps sort first in both lists and get the lane
    // nearest the boxes; the stable sort keeps equal jumps in route order.
    auto span = [&] (int i) { return modulePlaces[list[(size_t) i].to].column - modulePlaces[list[(size_t) i].from].column; };
    std::stable_sort (skips.begin(), skips.end(), [&] (int a, int b) { return span (a) > span (b); });
    std::stable_sort (returns.begin(), returns.end(), [&] (int a, int b) { return span (a) < span (b); });
    // Lanes share a fixed band and close up as they multiply. Three skips lie 4.5 apart at 31,
    // 26.5 and 22; six lie 2 apart, up to 21. Returning routes start at 191 and stay within 15
    // units.
    const float a = skips.size() >= 2 ? std::min (10.0f / (float) (skips.size() - 1), 4.5f) : 0.0f;
    const float b = returns.size() >= 2 ? std::min (15.0f / (float) (returns.size() - 1), 5.0f) : 0.0f;
    for (size_t l = 0; l < skips.size(); ++l)
        routes[(size_t) skips[l]].lane = 31.0f - (float) l * a;
    for (size_t l = 0; l < returns.size(); ++l)
        routes[(size_t) returns[l]].lane = 191.0f + (float) l * b;

    const float sx = scaleX(), sy = scaleY();
    int k[numGraphModules] {}, j[numGraphModules] {};
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& route = list[i];
        auto& geometry = routes[i];
        const auto& source = modules[(size_t) route.from];
        const auto& target = modules[(size_t) route.to];

        float start = source.outPort.y, end = target.inPort.y;
        // Routes sharing a port are spread evenly about its centre, in route order. Three of them
        // at scale 1 sit at -4, 0 and 4; with twelve the step shrinks to 1, keeping the fan within
        // 11 units.
        const int no = outCount[route.from], ni = inCount[route.to];
        if (no >= 2)
            start += ((float) k[route.from] - (float) (no - 1) / 2.0f) * std::min (11.0f * sy / (float) (no - 1), 4.0f);
        if (ni >= 2)
            end += ((float) j[route.to] - (float) (ni - 1) / 2.0f) * std::min (11.0f * sy / (float) (ni - 1), 4.0f);
        ++k[route.from];
        ++j[route.to];

        auto& path = geometry.path;
        path.clear();
        const juce::Point<float> from (source.outPort.x, start), to (target.inPort.x, end);
        path.startNewSubPath (from);
        if (geometry.kind == RouteKind::forward)
        {
            const float d = 0.45f * (target.inPort.x - source.outPort.x);
            path.cubicTo (from.x + d, from.y, to.x - d, to.y, to.x, to.y);
            geometry.label = (from + to) * 0.5f;
        }
        else
        {
            const float U = source.outPort.x + 15.0f * sx, S = target.inPort.x - 15.0f * sx;
            const float L = content.getY() + sy * geometry.lane;
            const float r = 5.0f * sy;
            addRoundedCorner (path, from, { U, start }, { U, L }, r);
            addRoundedCorner (path, { U, start }, { U, L }, { S, L }, r);
            addRoundedCorner (path, { U, L }, { S, L }, { S, end }, r);
            addRoundedCorner (path, { S, L }, { S, end }, to, r);
            path.lineTo (to);
            geometry.label = { (U + S) / 2.0f, L };
        }

        geometry.points.clear();
        geometry.lengths.clear();
        float length = 0.0f;
        // Flattens the curve into points with the running length at each, index for index.
        // routeAt() measures against these points.
        for (juce::PathFlatteningIterator it (path, {}, 0.5f); it.next();)
        {
            if (geometry.points.empty())
            {
                geometry.points.push_back ({ it.x1, it.y1 });
                geometry.lengths.push_back (0.0f);
            }
            const juce::Point<float> next (it.x2, it.y2);
            length += geometry.points.back().getDistanceFrom (next);
            geometry.points.push_back (next);
            geometry.lengths.push_back (length);
        }
        geometry.totalLength = length;
    }
}

void PatchRoutingPage::publishGraph()
{
    // Storing the text here first keeps refreshFromModel() from taking this write for an outside
    // edit, which would empty the undo history.
    graphText = graph.toString();
    state.state.setProperty (patchGraphId, graphText, nullptr);
    processor.commitGraph (graph);
}

bool PatchRoutingPage::refreshModules()
{
    // As Graph::refreshModuleStates, through the switches resolved at construction: this runs on
    // every tick.
    bool changed = false;
    for (int m = 0; m < numGraphModules; ++m)
    {
        if (graphNodeKeys[m].onSwitch == nullptr)
            continue;
        const auto* value = moduleSwitches[(size_t) m];
        const bool isOff = value == nullptr || value->load (std::memory_order_relaxed) <= 0.5f;
        if (graph.isModuleOff (m) != isOff)
        {
            graph.setModuleOff (m, isOff);
            changed = true;
        }
    }
    if (! changed)
        return false;
    rebuildRoutes();
    return true;
}

bool PatchRoutingPage::refreshFromModel()
{
    // Text that differs from the last one read or written means the graph was replaced from
    // outside. The histories go with it, since their snapshots belong to the old graph.
    const auto text = state.state.getProperty (patchGraphId).toString();
    bool changed = false;
    if (text != graphText)
    {
        changed = true;
        graph.readFromState (state, nullptr);
        graphText = text;
        processor.commitGraph (graph);
        undo.clear();
        redo.clear();
        // Indices of a running drag named routes of the graph just replaced.
        cancelDrags();
        rememberLegacyValues();
        rebuildRoutes();
    }

    // The call stands first so that || cannot skip it when changed is already true.
    changed = refreshModules() || changed;

    bool added = false;
    for (size_t i = 0; i < legacyRoutes.size(); ++i)
    {
        const auto& legacy = legacyRoutes[i];
        const float v = legacy.value->load (std::memory_order_relaxed);
        // Only a step up from 0 adds a route: 0 to 0.3 does, 0.3 to 0.6 does not. A refused route
        // skips the update of legacySeen below, so the same rise is seen again.
        if (v > 0.0f && legacySeen[i] <= 0.0f && graph.findRoute (legacy.from, legacy.to) < 0)
        {
            if (! graph.add (legacy.from, legacy.to, defaultGraphAmount))
                continue; // refused (graph full): tried again next tick
            added = true;
        }
        legacySeen[i] = v;
    }
    if (added)
    {
        rebuildRoutes();
        publishGraph();
    }
    return changed || added;
}

//==============================================================================
void PatchRoutingPage::writeParameter (const juce::String& id, float normalised)
{
    if (auto* parameter = state.getParameter (id))
        setParameterAsGesture (*parameter, normalised);
}

void PatchRoutingPage::syncLegacyParameter (int from, int to, bool on)
{
    if (isDirectSourceRoute (from, to))
    {
        balanceFilterSends (from);
        return;
    }
    const auto id = Graph::legacyParamId (from, to);
    auto* parameter = id.isNotEmpty() ? state.getParameter (id) : nullptr;
    if (parameter == nullptr)
        return;
    if (! on)
        writeParameter (id, 0.0f);
    else if (parameter->getValue() <= 0.0f)
        writeParameter (id, 1.0f);
}

// Brings the older parameters in line after the whole graph was swapped. Those of absent routes
// drop to 0 and those of present routes rise from 0 before the final balancing, which works on
// these values. That last loop also reaches sources that have just lost their direct route.
void PatchRoutingPage::syncLegacyParameters()
{
    for (const auto& entry : Graph::legacyRouteTable())
        if (graph.findRoute (entry.from, entry.to) < 0 && state.getParameter (entry.id) != nullptr)
            writeParameter (entry.id, 0.0f);

    for (const auto& route : graph.getRoutes())
    {
        if (isDirectSourceRoute (route.from, route.to))
        {
            balanceFilterSends (route.from);
            continue;
        }
        const auto id = Graph::legacyParamId (route.from, route.to);
        if (auto* parameter = id.isNotEmpty() ? state.getParameter (id) : nullptr; parameter != nullptr
                                                                                  && parameter->getValue() <= 0.0f)
            writeParameter (id, 1.0f);
    }
    for (int s = 0; s < numGraphSources; ++s)
        balanceFilterSends (s);
}

// Scales a source's filter sends together, keeping their proportions. With a direct route present,
// sends of 1 and 0 become 0.5 and 0; once it is gone, 0.2 and 0.3 grow to 0.4 and 0.6. The sum is
// taken before the first write, so each send is scaled by the same factor.
void PatchRoutingPage::balanceFilterSends (int source)
{
    if (source < 0 || source >= numGraphSources)
        return;
    bool direct = false;
    for (int to : { (int) moduleFxSerial, (int) moduleMasterFilter, (int) moduleOut })
        direct = direct || graph.findRoute (source, to) >= 0;

    juce::RangedAudioParameter* filters[3] {};
    float sum = 0.0f;
    for (int f = 0; f < 3; ++f)
        if ((filters[f] = state.getParameter (Graph::legacyParamId (source, moduleFilter1 + f))) != nullptr)
            sum += filters[f]->getValue();

    // Either there is nothing to scale, or the sum is already on the right side of 0.999. Sends of
    // 1 and 1 without a direct route stay as they are.
    if (sum <= 0.0001f || (direct && sum < 0.999f) || (! direct && sum >= 0.999f))
        return;
    const float target = direct ? 0.5f : 1.0f;
    for (auto* parameter : filters)
        if (parameter != nullptr)
            setParameterAsGesture (*parameter, juce::jlimit (0.0f, 1.0f, parameter->getValue() * target / sum));
}
} // namespace vantorel
