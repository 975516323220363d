/*
 * Holds the patch graph's route list, its reachability queries, its text form and the conversion
 * from older routing parameters. Text entries and converted parameters both enter through add(),
 * which keeps the list within range, free of self-routes and duplicates, and under the route
 * limit. Queries run over that list, while the off flags are a separate copy of the on switches
 * that stays as it was until refreshModuleStates() or setModuleOff() runs. Reading a patch
 * therefore parses the routes and then refreshes the flags.
 */
#include "engine/modulation/Graph.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
// Rows stand in GraphModule order, because the enum value is the index. The first column is what
// toString() writes and nodeIndex() looks up, so a renamed key would make stored graphs lose the
// routes that use it.
const GraphNodeKey graphNodeKeys[numGraphModules] = {
    { "osc1", "OSC 1", "osc1-on" },    { "osc2", "OSC 2", "osc2-on" },   { "osc3", "OSC 3", "osc3-on" },
    { "nse1", "NSE 1", "noise-on" },   { "nse2", "NSE 2", "noise2-on" }, { "nse3", "NSE 3", "noise3-on" },
    { "sub", "SUB", "sub-on" },        { "flt1", "FLT 1", "filter-on" }, { "flt2", "FLT 2", "filter2-on" },
    { "flt3", "FLT 3", "filter3-on" }, { "fxser", "FX SER", nullptr },   { "fxa", "FX BUS A", nullptr },
    { "fxb", "FX BUS B", nullptr },    { "mflt", "M.FLT", nullptr },     { "out", "OUT", nullptr },
};

const juce::Identifier patchGraphId ("patchGraph");

namespace
{
// Spellings used inside the older parameter ids, in module order. They differ from the graph keys
// for the noise sources: module 3 is "nse1" in graph text but "noise" here.
const char* const sourceWords[numGraphSources] = {
    "osc1", "osc2", "osc3", "noise", "noise2", "noise3", "sub"
};

bool validModule (int m) noexcept
{
    return m >= 0 && m < numGraphModules;
}

float parameterValue (const juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                      float missing)
{
    if (auto* p = parameters.getRawParameterValue (id))
        return p->load (std::memory_order_relaxed);
    return missing;
}

// A graph text's amount: its leading number, clamped into the range the editor can set, so a
// stored text can never push a feedback route past unity gain.
float parseAmount (const juce::String& text)
{
    // readDoubleValue advances the pointer it is given, so it needs a local one.
    auto p = text.getCharPointer();
    const double v = juce::CharacterFunctions::readDoubleValue (p);
    if (! std::isfinite (v))
        return defaultGraphAmount;
    return (float) std::clamp (v, 0.0, 1.0);
}

// Empty pieces are kept so that field positions hold: "osc1::0.5" gives three parts with an empty
// second one, which parse() then refuses as an unknown destination instead of reading 0.5 as the
// key.
juce::StringArray splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const int end = text.indexOfChar (start, separator);
        if (end < 0)
        {
            parts.add (text.substring (start));
            return parts;
        }
        parts.add (text.substring (start, end));
        start = end + 1;
    }
}
} // namespace

//==============================================================================
bool Graph::add (int from, int to, float amount)
{
    if (! validModule (from) || ! validModule (to) || from == to)
        return false;
    if ((int) routes.size() >= maxGraphRoutes || findRoute (from, to) >= 0)
        return false;
    routes.push_back ({ from, to, amount });
    return true;
}

// Routes behind the removed one move down by one, so indices taken earlier from findRoute() no
// longer hold.
void Graph::remove (int routeIndex)
{
    if (routeIndex >= 0 && routeIndex < (int) routes.size())
        routes.erase (routes.begin() + routeIndex);
}

void Graph::setAmount (int routeIndex, float amount)
{
    if (routeIndex >= 0 && routeIndex < (int) routes.size())
        routes[(size_t) routeIndex].amount = std::clamp (amount, 0.0f, 1.0f);
}

int Graph::findRoute (int from, int to) const noexcept
{
    for (size_t i = 0; i < routes.size(); ++i)
        if (routes[i].from == from && routes[i].to == to)
            return (int) i;
    return -1;
}

bool Graph::isModuleOff (int module) const noexcept
{
    return validModule (module) && off[module] != 0;
}

// Modules without an on switch ignore the call, so their flag stays 0 and they count as on.
void Graph::setModuleOff (int module, bool isOff) noexcept
{
    if (validModule (module) && graphNodeKeys[module].onSwitch != nullptr)
        off[module] = isOff ? 1 : 0;
}

// Depth-first walk over the routes with a fixed stack. A module is marked visited when pushed, so
// each enters at most once; that bounds the stack at numGraphModules and ends the walk when
// feedback routes form a loop. The off flags play no part here.
bool Graph::reaches (int from, int target) const
{
    if (! validModule (from) || ! validModule (target))
        return false;

    bool visited[numGraphModules] {};
    int stack[numGraphModules];
    int depth = 0;
    stack[depth++] = from;
    visited[from] = true;

    while (depth > 0)
    {
        const int m = stack[--depth];
        if (m == target)
            return true;
        for (const auto& r : routes)
        {
            if (r.from == m && validModule (r.to) && ! visited[r.to])
            {
                visited[r.to] = true;
                stack[depth++] = r.to;
            }
        }
    }
    return false;
}

void Graph::liveModules (bool fed[numGraphModules], bool heard[numGraphModules]) const
{
    for (int m = 0; m < numGraphModules; ++m)
    {
        fed[m] = false;
        heard[m] = false;
    }

    // Only the sources' off flags matter: a switched-off filter still passes the fed state on to
    // what lies behind it. A source that is on also marks itself, since reaches (s, s) is true.
    for (int s = 0; s < numGraphSources; ++s)
    {
        if (isModuleOff (s))
            continue;
        for (int m = 0; m < numGraphModules; ++m)
            if (! fed[m] && reaches (s, m))
                fed[m] = true;
    }

    // Works backwards from the output, repeating until a pass adds nothing, because a route may be
    // listed before the one that makes its destination heard. Flags only ever turn on, so loops in
    // the graph cannot keep it running.
    heard[moduleOut] = true;
    for (bool grew = true; grew;)
    {
        grew = false;
        for (const auto& r : routes)
        {
            if (validModule (r.from) && validModule (r.to) && heard[r.to] && ! heard[r.from])
            {
                heard[r.from] = true;
                grew = true;
            }
        }
    }
}

bool Graph::refreshModuleStates (const juce::AudioProcessorValueTreeState& parameters)
{
    bool changed = false;
    for (int m = 0; m < numGraphModules; ++m)
    {
        const char* id = graphNodeKeys[m].onSwitch;
        if (id == nullptr)
            continue;
        const auto* p = parameters.getRawParameterValue (id);
        // A switch parameter that does not exist counts as off, as does a value of exactly 0.5.
        const std::uint8_t isOff = (p == nullptr || p->load (std::memory_order_relaxed) <= 0.5f) ? 1 : 0;
        if (off[m] != isOff)
        {
            off[m] = isOff;
            changed = true;
        }
    }
    return changed;
}

//==============================================================================
void Graph::addProblem (juce::StringArray* problems, const juce::String& piece, const juce::String& reason)
{
    if (problems != nullptr)
        problems->add ("\"" + piece + "\" " + reason);
}

void Graph::parse (const juce::String& text, juce::StringArray* problems)
{
    routes.clear();
    // Splitting an empty text would still give one empty piece and report it as a problem, whereas
    // an empty graph is valid.
    if (text.isEmpty())
        return;

    for (const auto& piece : splitKeepingEmpty (text, ';'))
    {
        const auto parts = splitKeepingEmpty (piece, ':');
        if (parts.size() < 2)
        {
            addProblem (problems, piece, "is not from:to[:amount]");
            continue;
        }

        const int from = nodeIndex (parts[0]);
        const int to = nodeIndex (parts[1]);
        if (from < 0)
        {
            addProblem (problems, piece, "names an unknown source key");
            continue;
        }
        if (to < 0)
        {
            addProblem (problems, piece, "names an unknown destination key");
            continue;
        }

        const float amount = parts.size() >= 3 ? parseAmount (parts[2]) : defaultGraphAmount;
        // Both keys are known by now, so add() can refuse only a self-route, a duplicate or a full
        // list. Testing the first two leaves the limit as the remaining reason.
        if (! add (from, to, amount))
        {
            if (from == to)
                addProblem (problems, piece, "routes a module into itself");
            else if (findRoute (from, to) >= 0)
                addProblem (problems, piece, "repeats a route already made");
            else
                addProblem (problems, piece, "was refused by Graph::add (route limit reached)");
        }
    }
}

bool Graph::readFromState (const juce::AudioProcessorValueTreeState& parameters, juce::StringArray* problems)
{
    // A state without the property gives an empty text, which leaves the graph with no routes and
    // reports nothing.
    parse (parameters.state.getProperty (patchGraphId).toString(), problems);
    return refreshModuleStates (parameters);
}

juce::String Graph::toString() const
{
    juce::String text;
    for (size_t i = 0; i < routes.size(); ++i)
    {
        const auto& r = routes[i];
        if (i > 0)
            text << ";";
        // Four decimals are kept, so a default route from the first oscillator to the first filter
        // reads "osc1:flt1:0.3400".
        text << nodeKey (r.from) << ":" << nodeKey (r.to) << ":" << juce::String (r.amount, 4);
    }
    return text;
}

// An older level only decides whether its route exists; every route made here gets the default
// amount. The table and the fixed routes below share no pair and stay well under maxGraphRoutes,
// so add() refuses none of them.
void Graph::buildFromLegacyParams (const juce::AudioProcessorValueTreeState& parameters)
{
    routes.clear();
    refreshModuleStates (parameters);

    for (const auto& legacy : legacyRouteTable())
    {
        const auto* p = parameters.getRawParameterValue (legacy.id);
        if (p != nullptr && p->load (std::memory_order_relaxed) > 0.0f)
            add (legacy.from, legacy.to, defaultGraphAmount);
    }

    for (int s = 0; s < numGraphSources; ++s)
    {
        float sum = 0.0f;
        for (int f = 0; f < 3; ++f)
            sum += parameterValue (parameters, legacyParamId (s, moduleFilter1 + f), 0.0f);
        // A source not sent fully into the filters also feeds the serial chain directly. Filter
        // levels of 0.5 and 0.25 sum to 0.75 and add the route; 0.5 and 0.5 do not. The margin
        // below 1 absorbs float rounding.
        if (sum < 0.999f)
            add (s, moduleFxSerial, defaultGraphAmount);
    }

    for (int f = moduleFilter1; f <= moduleFilter3; ++f)
        add (f, moduleFxSerial, defaultGraphAmount);

    if (parameterValue (parameters, "fx-send", 0.0f) > 0.0f)
    {
        add (moduleFxSerial, moduleFxBusA, defaultGraphAmount);
        add (moduleFxSerial, moduleFxBusB, defaultGraphAmount);
    }

    add (moduleFxSerial, moduleMasterFilter, defaultGraphAmount);
    add (moduleFxBusA, moduleMasterFilter, defaultGraphAmount);
    add (moduleFxBusB, moduleMasterFilter, defaultGraphAmount);
    add (moduleMasterFilter, moduleOut, defaultGraphAmount);
}

//==============================================================================
int Graph::nodeIndex (const juce::String& key) noexcept
{
    for (int m = 0; m < numGraphModules; ++m)
        if (key == graphNodeKeys[m].key)
            return m;
    return -1;
}

juce::String Graph::nodeKey (int module)
{
    return validModule (module) ? juce::String (graphNodeKeys[module].key) : juce::String();
}

juce::String Graph::nodeDisplayName (int module)
{
    return validModule (module) ? juce::String (graphNodeKeys[module].displayName) : juce::String();
}

juce::String Graph::moduleEnableParam (int module)
{
    if (! validModule (module) || graphNodeKeys[module].onSwitch == nullptr)
        return {};
    return graphNodeKeys[module].onSwitch;
}

// An empty result means the pair never had a parameter, which legacyRouteTable() uses to skip it.
// Module 3 into the second filter gives "route-noise-f2", and the first filter into bus B gives
// "filter1-fx-send-b".
juce::String Graph::legacyParamId (int from, int to)
{
    if (from >= 0 && from < numGraphSources)
    {
        if (to == moduleFxBusA || to == moduleFxBusB)
            return juce::String (sourceWords[from]) + (to == moduleFxBusA ? "-fx-send-a" : "-fx-send-b");
        if (to >= moduleFilter1 && to <= moduleFilter3)
            return "route-" + juce::String (sourceWords[from]) + "-f" + juce::String (to - moduleFilter1 + 1);
    }
    else if (from >= moduleFilter1 && from <= moduleFilter3 && (to == moduleFxBusA || to == moduleFxBusB))
    {
        return "filter" + juce::String (from - moduleFilter1 + 1)
               + (to == moduleFxBusA ? "-fx-send-a" : "-fx-send-b");
    }
    return {};
}

const std::vector<Graph::LegacyRoute>& Graph::legacyRouteTable()
{
    // Built on the first call and kept, with 41 rows: seven sources into three filters and two
    // buses, plus three filters into two buses.
    static const std::vector<LegacyRoute> table = []
    {
        std::vector<LegacyRoute> rows;
        for (int from = 0; from < numGraphModules; ++from)
            for (int to = 0; to < numGraphModules; ++to)
            {
                auto id = legacyParamId (from, to);
                if (id.isNotEmpty())
                    rows.push_back ({ from, to, id });
            }
        return rows;
    }();
    return table;
}
} // namespace vantorel
