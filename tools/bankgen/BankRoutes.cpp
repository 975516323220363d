/*
 * Lists a patch's modulation routes and judges them from parameter values alone, without rendering
 * any sound. idleRoutes tests a route in a fixed order: the switch of its part, then whether the
 * modulator it sets is used, then the room left at its destination; the first reason found ends
 * the work on that route. Each public call captures the patch anew, so nothing is kept between
 * calls.
 */
#include "BankRoutes.h"

#include "engine/modulation/ModIds.h"
#include "ui/routing/RouteQueries.h"

#include <algorithm>

namespace vantorel::bankaudition
{
namespace
{
// Less of the destination's span than this is no movement.
constexpr float leastReach = 0.005f;

struct Route
{
    juce::String source, destination;
    float amount = 0;
};

// A patch that does not parse, or has no PARAMS or MOD_MATRIX, gives an empty list, so callers
// read it as having no routes rather than as an error.
std::vector<Route> routesOf (const VantorelProcessor& processor)
{
    std::vector<Route> routes;
    const auto state = juce::parseXML (processor.capturePatchXml());
    if (state == nullptr)
        return routes;
    const auto* params = state->hasTagName ("PARAMS") ? state.get() : state->getChildByName ("PARAMS");
    const auto* matrix = params != nullptr ? params->getChildByName ("MOD_MATRIX") : nullptr;
    if (matrix == nullptr)
        return routes;
    for (const auto* route : matrix->getChildWithTagNameIterator ("ROUTE"))
        routes.push_back ({route->getStringAttribute ("source"), route->getStringAttribute ("dest"),
                           (float)route->getDoubleAttribute ("amount")});
    return routes;
}

const juce::RangedAudioParameter* parameter (VantorelProcessor& processor, const juce::String& id)
{
    return id.isEmpty() ? nullptr : processor.getParameterState().getParameter (id);
}

// The fallback answers for an id without a parameter: idleRoutes passes true, so a part with no
// switch counts as on, and oneWay passes false.
bool switchedOn (VantorelProcessor& processor, const juce::String& id, bool fallback)
{
    const auto* p = parameter (processor, id);
    return p != nullptr ? p->getValue() > 0.5f : fallback;
}

// The switch of the part a destination belongs to ("fx-slot3-on", "osc2-on"); empty when none.
juce::String partSwitch (const juce::String& destination)
{
    const auto part = destination.upToFirstOccurrenceOf ("-", false, false);
    // "fx-slot3-eq-low-gain" loses "fx-", then everything from the next hyphen, which leaves
    // "slot3" and so gives "fx-slot3-on".
    if (part == "fx")
        return "fx-" + destination.fromFirstOccurrenceOf ("-", false, false).upToFirstOccurrenceOf ("-", false, false) + "-on";
    if (part == "filter1")
        return "filter-on";
    static const juce::StringArray parts {"osc1", "osc2", "osc3", "sub", "noise", "noise2", "noise3", "filter2", "filter3"};
    return parts.contains (part) ? part + "-on" : juce::String();
}

bool anyFrom (const std::vector<Route>& routes, const juce::String& source)
{
    return std::any_of (routes.begin(), routes.end(), [&] (const Route& r) { return r.source == source && r.amount != 0.0f; });
}

// Whether a source only ever adds its amount (0..1 times it) rather than swinging both ways.
bool oneWay (VantorelProcessor& processor, const juce::String& source)
{
    // Checked before the table is indexed below. An unknown source counts as swinging both ways,
    // which keeps its routes out of the room test in idleRoutes.
    const int index = modSourceIndex (source);
    if (index < 0)
        return false;
    if (source.startsWith ("macro"))
        return ! switchedOn (processor, source + "-bipolar", false);
    if (source.startsWith ("lfo"))
        return switchedOn (processor, source + "-unipolar", false);
    return sourceBipolarDefaults[index] == 0;
}
} // namespace

bool routesFrom (const VantorelProcessor& processor, const juce::String& source)
{
    return anyFrom (routesOf (processor), source);
}

juce::StringArray idleRoutes (VantorelProcessor& processor)
{
    juce::StringArray idle;
    const auto routes = routesOf (processor);
    for (const auto& route : routes)
    {
        if (route.amount == 0.0f)
            continue;
        const auto name = route.source + " > " + route.destination + ": ";

        if (const auto part = partSwitch (route.destination); part.isNotEmpty() && ! switchedOn (processor, part, true))
        {
            idle.add (name + part.upToLastOccurrenceOf ("-", false, false) + " is off");
            continue;
        }

        // A setting of a modulator whose output reaches nothing.
        const auto owner = route.destination.upToFirstOccurrenceOf ("-", false, false);
        // For "lfo1-amount" the owner is "lfo1": a wheel route into it gets past this test only if
        // some route with a non-zero amount starts at "lfo1".
        if ((owner.startsWith ("lfo") || owner.startsWith ("modenv")) && ! anyFrom (routes, owner))
        {
            idle.add (name + owner + " modulates nothing");
            continue;
        }

        // A wavetable position pushed past the table's end is still heard (a clamped route there
        // changes the oscillator's read), so its ends are not judged.
        const auto* p = parameter (processor, modDestinationParameterId (modDestinationIndex (route.destination)));
        if (p == nullptr || ! oneWay (processor, route.source) || route.destination.endsWith ("-position"))
            continue;
        const float base = p->getValue();
        // Room counts only in the direction of the push: +0.3 on a value of 0.9 reaches 0.1 and
        // passes, on 0.998 it reaches 0.002 and is reported; -0.4 on 0.003 reaches 0.003 and is
        // reported too.
        const float reach = route.amount > 0.0f ? std::min (route.amount, 1.0f - base) : std::min (-route.amount, base);
        if (reach < leastReach)
            idle.add (name + "already at its " + (route.amount > 0.0f ? "top" : "bottom") + " ("
                      + juce::String (100.0f * base, 0) + " %)");
    }
    return idle;
}
} // namespace vantorel::bankaudition
