/*
 * Turns the routing matrix into its XML form and back. Saving walks the matrix cells directly,
 * while loading takes two steps: readModMatrixElement copies the XML into loose route objects
 * without judging them, then restoreModMatrix checks each route and fills a staging table before
 * it stores into the matrix. That split lets a caller read a whole document before anything
 * changes. Bypassed sources are written with the routes, but restoreModMatrix does not apply them;
 * they stay in the reading for the caller.
 */
#include "state/ModRoutesState.h"

#include "engine/modulation/ModIds.h"
#include "platform/DiagnosticLog.h"
#include "state/BoundedXml.h"

#include <cmath>
#include <vector>

namespace vantorel
{
namespace
{
// Smallest amount that counts as a route: the writer skips anything below it and the restore turns
// it into 0, so both sides agree on which cells are empty.
constexpr float amountFloor = 1.0e-6f;

// Outside text: anything that is no finite number reads as 0.
double finiteNumber (const juce::var& v)
{
    // Going through text gives XML attributes and numeric vars the same parsing.
    const auto d = readOutsideNumber (v.toString());
    // NaN has to be caught here because it fails both comparisons in jlimit and would pass through
    // the clamp.
    return std::isfinite (d) ? d : 0.0;
}

float clampedProperty (const juce::DynamicObject& o, const juce::Identifier& name, float lo, float hi)
{
    // The clamp runs in double, before narrowing, so a huge value such as 1e300 becomes hi instead
    // of overflowing the float. An infinite one becomes 0 first, not a limit.
    return (float) juce::jlimit ((double) lo, (double) hi, finiteNumber (o.getProperty (name)));
}

bool isSelfModPair (int source, int destination) noexcept
{
    // The first pair listed for a destination decides, so a destination can belong to one source
    // only.
    for (const auto& pair : selfModPairs)
        if (pair.destination == destination)
            return pair.source == source;
    return false;
}

// The defaults stand for a cell without a route, so a cell that no route names is cleared by the
// restore.
struct StagedCell
{
    float amount = 0.0f;
    RouteShape shape;
    std::uint8_t bypass = 0;
};
} // namespace

std::unique_ptr<juce::XmlElement> writeModMatrixElement (const ModulationMatrix& matrix)
{
    auto element = std::make_unique<juce::XmlElement> ("MOD_MATRIX");
    const auto* destinations = modDestinationIds();

    for (int s = 0; s < numModSources; ++s)
    {
        for (int d = 0; d < numModDestinations; ++d)
        {
            const auto& cell = matrix.cell (s, d);
            const auto amount = cell.amount.load (std::memory_order_relaxed);
            // The negated test also skips NaN, for which every comparison is false. A skipped cell
            // loses its shape, via and bypass in the document too.
            if (! (std::abs (amount) >= amountFloor))
                continue;

            auto* route = element->createNewChildElement ("ROUTE");
            route->setAttribute ("source", modSourceIds[s]);
            route->setAttribute ("dest", destinations[d]);
            route->setAttribute ("amount", (double) amount);

            const auto min = cell.min.load (std::memory_order_relaxed);
            const auto max = cell.max.load (std::memory_order_relaxed);
            const auto curve = cell.curve.load (std::memory_order_relaxed);
            // The three go together or not at all: a min of 0.2 alone also writes max 1 and curve
            // 0.5. These defaults must match the ones restoreModMatrix fills in.
            if (min != 0.0f || max != 1.0f || curve != 0.5f)
            {
                route->setAttribute ("min", (double) min);
                route->setAttribute ("max", (double) max);
                route->setAttribute ("curve", (double) curve);
            }

            const auto via = cell.via.load (std::memory_order_relaxed);
            if (via >= 0 && via < numModSources)
                route->setAttribute ("via", modSourceIds[via]);

            if (cell.bypass.load (std::memory_order_relaxed) != 0)
                route->setAttribute ("byp", "1");
        }
    }

    const auto bypassed = matrix.getBypassedSources();
    if (! bypassed.isEmpty())
        element->setAttribute ("srcbyp", bypassed.joinIntoString (","));

    return element;
}

ModRoutesReading readModMatrixElement (const juce::XmlElement* modMatrix)
{
    ModRoutesReading reading;
    if (modMatrix == nullptr)
        return reading;

    reading.bypassedSources.addTokens (modMatrix->getStringAttribute ("srcbyp"), ",", {});

    auto* list = reading.routes.getArray();
    // The tag of a child is not checked; one without a known source and dest is dropped later by
    // restoreModMatrix.
    for (auto* child : modMatrix->getChildIterator())
    {
        auto object = std::make_unique<juce::DynamicObject>();
        for (int i = 0; i < child->getNumAttributes(); ++i)
            object->setProperty (child->getAttributeName (i), child->getAttributeValue (i));
        list->add (juce::var (object.release()));
    }
    return reading;
}

bool restoreModMatrix (ModulationMatrix& matrix, const juce::var& routes)
{
    const auto* list = routes.getArray();
    if (list == nullptr)
        return false;

    // Nothing reaches the matrix until the whole list has been read, and the table has one entry
    // per matrix cell.
    std::vector<StagedCell> staging ((size_t) numModCells);
    const auto* destinations = modDestinationIds();

    for (const auto& item : *list)
    {
        const auto* object = item.getDynamicObject();
        if (object == nullptr)
            continue;

        const auto source = findModIdIndex (object->getProperty ("source").toString(), modSourceIds);
        const auto destination = findModIdIndex (object->getProperty ("dest").toString(), destinations);
        if (source < 0 || destination < 0 || isSelfModPair (source, destination))
            continue;

        // Routes with the same source and dest share one staged cell: the last amount and bypass
        // win, while via and the shape stay from an earlier route unless the later one carries
        // them.
        auto& cell = staging[(size_t) ModulationMatrix::cellIndex (source, destination)];
        auto amount = clampedProperty (*object, "amount", -1.0f, 1.0f);
        cell.amount = std::abs (amount) < amountFloor ? 0.0f : amount;
        cell.bypass = (bool) object->getProperty ("byp") ? 1 : 0;

        // An unknown via does not drop the route, unlike an unknown source or dest.
        if (object->hasProperty ("via"))
            cell.shape.via = findModIdIndex (object->getProperty ("via").toString(), modSourceIds);

        if (object->hasProperty ("min") || object->hasProperty ("max") || object->hasProperty ("curve"))
        {
            // A missing min needs no test because it already reads as 0. Missing max and curve
            // would read as 0 as well, so they get their defaults explicitly: max "0.8" alone
            // gives 0, 0.8 and 0.5.
            cell.shape.min = clampedProperty (*object, "min", 0.0f, 1.0f);
            cell.shape.max = object->hasProperty ("max") ? clampedProperty (*object, "max", 0.0f, 1.0f) : 1.0f;
            cell.shape.curve = object->hasProperty ("curve") ? clampedProperty (*object, "curve", 0.0f, 1.0f) : 0.5f;
        }
    }

    bool anyChanged = false;
    int routeCount = 0;
    auto* cells = matrix.cellData();
    for (size_t i = 0; i < staging.size(); ++i)
    {
        auto& stored = cells[i];
        const auto& staged = staging[i];
        // Only the amount is compared with a tolerance; a difference of 0.0000005 does not count
        // as a change, though the new value is still stored below.
        const bool changed = std::abs (stored.amount.load() - staged.amount) > 1.0e-6f
                             || stored.min.load() != staged.shape.min || stored.max.load() != staged.shape.max
                             || stored.curve.load() != staged.shape.curve || stored.via.load() != staged.shape.via
                             || stored.bypass.load() != staged.bypass;
        anyChanged = anyChanged || changed;

        stored.bypass.exchange (staged.bypass);
        stored.amount.exchange (staged.amount);
        stored.min.exchange (staged.shape.min);
        stored.max.exchange (staged.shape.max);
        stored.curve.exchange (staged.shape.curve);
        stored.via.exchange (staged.shape.via);

        if (std::abs (staged.amount) > amountFloor)
            ++routeCount;
    }

    // The revisions are bumped once, after all cells are stored, so that a reader reacting to the
    // bump does not come too early. Restoring the same routes again bumps and logs nothing.
    if (anyChanged)
    {
        matrix.bumpMatrixRevision();
        matrix.bumpStateRevision();
        auto data = std::make_unique<juce::DynamicObject>();
        data->setProperty ("type", "modulation-matrix");
        data->setProperty ("routes", routeCount);
        diag::logEvent ("structured-state", juce::var (data.release()));
    }
    // True means the list was applied, not that anything changed.
    return true;
}
} // namespace vantorel
