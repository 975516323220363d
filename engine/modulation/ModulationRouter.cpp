/*
 * Turns the cells of the modulation matrix into compact route tables and evaluates the block-wide
 * ones into one sample buffer per destination. compileModRoutes comes first in a block: it reads
 * the global shape parameters and, if the matrix revision, slot mask or per-voice LFO flags moved,
 * recompiles either the edited rows or the whole matrix. A route with a voice source and a voice
 * destination goes into the tracker, LFO or envelope list, which the voices reach through inputs;
 * other routes go into the global table. computeModulation then sums the global table, and
 * publishes the last sample as the destination's offset and the source values that the next
 * compile reads for via factors. A compile sets routingChanged, and computeModulation answers it
 * by zeroing destinations that lost their routes. prepare allocates the buffers and drops the
 * compile state, so a full rebuild follows it.
 */
#include "engine/modulation/ModulationRouter.h"

#include "engine/core/FxCatalogue.h"
#include "engine/core/GlobalParameterRows.h"
#include "engine/core/VoiceParameterRows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel
{
namespace
{
// Cells whose amount is no larger than this in magnitude count as unrouted and are left out of the
// tables.
constexpr float cellAmountThreshold = 1.0e-7f;

// Both ends are included, so a stretch of one row has first equal to last.
struct DestinationRange
{
    int first, last;
};

// Destinations each voice evaluates with its own sources: stretches of the destination list,
// named by their first and last rows. The effect slots follow the slot mask instead.
constexpr int oscDestination (const char* suffix, int osc) { return memberDestinationOf (oscillatorParameterRows, suffix, osc); }
constexpr int noiseDestination (const char* suffix, int layer) { return memberDestinationOf (noiseParameterRows, suffix, layer); }
constexpr int filterDestination (const char* suffix, int filter) { return memberDestinationOf (filterParameterRows, suffix, filter); }
constexpr int engineDestination (const char* id) { return destinationOf (engineParameterRows, id); }

// The stretches depend on the row order of the parameter tables: a row inserted between two named
// ends becomes a voice destination without any edit here, and a row moved out of a stretch stops
// being one.
constexpr DestinationRange voiceDestinationRanges[] = {
    { engineDestination ("pitch"), noiseDestination ("-level", 0) },
    { filterDestination ("-cutoff", 1), filterDestination ("-env", 2) },
    { noiseDestination ("-level", 1), memberDestinationOf (sourceSendParameterRows, "-fx-send-b", sourceNoise3) },
    { engineDestination ("velocity-curve"), engineDestination ("velocity-curve") },
    { engineDestination ("semitones"), filterDestination ("-character", 2) },
    { oscDestination ("-filter-cutoff", 0), noiseDestination ("-amp-release", 2) },
    { memberDestinationOf (trackerParameterRows, "-level", 0), filterDestination ("-mix", 2) },
    { filterDestination ("-sustain", 1), filterDestination ("-feedback", 2) },
    { filterDestination ("-amount", 0), filterDestination ("-amount", 2) },
    { firstEnvelopeCurveDestination, numModDestinations - 1 },
};

// Evaluated at compile time. The test of last against first also catches a negative last, since
// first is already known not to be negative.
constexpr bool rangesAreNamed()
{
    for (const auto& r : voiceDestinationRanges)
        if (r.first < 0 || r.last < r.first || r.last >= numModDestinations)
            return false;
    return true;
}
static_assert (rangesAreNamed(), "every stretch names rows that have destinations");

// Flattens the stretches into one byte per destination, so the test made for each routed cell
// during a compile is a single lookup. Overlapping stretches would do no harm, as they write the
// same 1.
struct VoiceDestinationTable
{
    std::array<std::uint8_t, numModDestinations> flags {};

    VoiceDestinationTable()
    {
        for (const auto& r : voiceDestinationRanges)
            for (int d = r.first; d <= r.last; ++d)
                flags[(size_t) d] = 1;
    }
};

// Filled by its constructor during static initialisation, so the destination tests must not be
// called from another file's static initialisers.
const VoiceDestinationTable voiceDestinationTable;

// Maps a stored 0..1 parameter to -1..1 with 0.5 as neutral: 0.75 gives 0.5, and exactly 0.5 gives
// exactly 0, which the identity test in readGlobals relies on. An unbound parameter reads as
// neutral.
float readGlobal (const std::atomic<float>* p) noexcept
{
    if (p == nullptr)
        return 0.0f;
    return (std::clamp (p->load (std::memory_order_relaxed), 0.0f, 1.0f) - 0.5f) * 2.0f;
}

// A via scales a route, so its value is brought to 0..1: a bipolar -0.5 becomes 0.25, while a
// negative unipolar value is clamped to 0 and silences the route.
inline float viaValue (float v, bool bipolar) noexcept
{
    if (bipolar)
        v = (v + 1.0f) * 0.5f;
    return std::clamp (v, 0.0f, 1.0f);
}

// The block-constant part of one route's shaping.
struct RouteShaper
{
    // False when the route has the default shape and the globals are neutral; values then pass
    // through untouched, without the rounding of a trip to 0..1 and back.
    bool active;
    bool bipolar;
    float lo, hi, exponent;

    // Combines the route's own shape with the global offsets once per block, so the power for the
    // exponent is not worked out per sample.
    RouteShaper (const GlobalModRoute& r, const RouteShapingGlobals& g, bool globalNeutral) noexcept
        : active (! (r.identityShape != 0 && globalNeutral)), bipolar (r.sourceBipolar != 0)
    {
        // The global curve counts at half strength, so its full swing of -1..1 moves a straight
        // route from one end of the curve range to the other.
        const float c = std::clamp (r.curve + 0.5f * g.curve, 0.0f, 1.0f);
        // Each end is clamped by itself and the two are not sorted, so hi may lie below lo and the
        // route then runs downwards.
        lo = std::clamp (r.min + g.min, 0.0f, 1.0f);
        hi = std::clamp (r.max + g.max, 0.0f, 1.0f);
        // Curve 0.5 gives exponent 1, 0 gives 0.25 and 1 gives 4. A route curve of 0.5 with a
        // global curve of 0.5 makes c 0.75 and the exponent 2.
        exponent = std::pow (2.0f, (c - 0.5f) * 4.0f);
    }

    // Shapes one value in 0..1 and returns it in the source's own polarity. Bipolar 0 with min 0,
    // max 0.5 and a straight curve goes to 0.5, then 0.25, and comes back as -0.5.
    float operator() (float v) const noexcept
    {
        if (! active)
            return v;
        if (bipolar)
            v = (v + 1.0f) / 2.0f;
        // The clamp keeps the power's base from going negative, which would give NaN for a
        // fractional exponent. A straight curve skips both, so values outside 0..1 carry on along
        // the line.
        if (exponent != 1.0f)
            v = std::pow (std::clamp (v, 0.0f, 1.0f), exponent);
        v = lo + (hi - lo) * v;
        if (bipolar)
            v = 2.0f * v - 1.0f;
        return v;
    }

    // The same steps over a block, one simple loop per step so that all but the power vectorise.
    void apply (const float* __restrict in, float* __restrict out, int n) const noexcept
    {
        // Even an unshaped route is copied, because the caller goes on to read from out. The
        // restrict qualifiers require that in and out do not overlap.
        if (! active)
        {
            std::copy (in, in + n, out);
            return;
        }
        if (bipolar)
            for (int s = 0; s < n; ++s)
                out[s] = (in[s] + 1.0f) / 2.0f;
        else
            std::copy (in, in + n, out);
        if (exponent != 1.0f)
            for (int s = 0; s < n; ++s)
                out[s] = std::pow (std::clamp (out[s], 0.0f, 1.0f), exponent);
        const float l = lo, span = hi - lo;
        for (int s = 0; s < n; ++s)
            out[s] = l + span * out[s];
        if (bipolar)
            for (int s = 0; s < n; ++s)
                out[s] = 2.0f * out[s] - 1.0f;
    }
};

// Block form of viaValue. The two must agree, or a via would change strength when its source
// switches between a block value and per-sample values.
void viaFactors (const float* __restrict in, float* __restrict out, int n, bool bipolar) noexcept
{
    if (bipolar)
        for (int s = 0; s < n; ++s)
            out[s] = std::clamp ((in[s] + 1.0f) * 0.5f, 0.0f, 1.0f);
    else
        for (int s = 0; s < n; ++s)
            out[s] = std::clamp (in[s], 0.0f, 1.0f);
}
} // namespace

// Accepts any integer; the range test comes before the lookup, so an index out of range is simply
// not a voice destination.
bool isStaticVoiceDestination (int destination) noexcept
{
    return destination >= 0 && destination < numModDestinations
           && voiceDestinationTable.flags[(size_t) destination] != 0;
}

// Static destinations ignore the mask. An effect destination belongs to the slot found by dividing
// its offset by fxParamsPerSlot: with mask 4, only the parameters of slot 2 are evaluated per
// voice.
bool isVoiceDestination (std::uint32_t mask, int destination) noexcept
{
    if (isStaticVoiceDestination (destination))
        return true;
    if (destination >= firstFxDestination && destination < firstEnvelopeCurveDestination)
        return ((mask >> ((destination - firstFxDestination) / fxParamsPerSlot)) & 1u) != 0;
    return false;
}

// Bit i stands for slot i, so per-note slots 0 and 2 give 5. compileModRoutes compares this mask
// with the last one and rebuilds when it differs.
std::uint32_t perNoteSlotMask (const std::array<int, numFxSlots>& types,
                               const std::array<bool, numFxSlots>& perNoteSwitches) noexcept
{
    std::uint32_t mask = 0;
    for (int i = 0; i < numFxSlots; ++i)
        if (runsPerNote (types[(size_t) i], perNoteSwitches[(size_t) i]))
            mask |= 1u << i;
    return mask;
}

// JUCE returns null for an id that is not in the parameter state; readGlobal turns that into the
// neutral value, so a missing parameter leaves routes unchanged.
GlobalShapeParameters GlobalShapeParameters::bind (const juce::AudioProcessorValueTreeState& parameters)
{
    GlobalShapeParameters p;
    p.amount = parameters.getRawParameterValue ("mod-global-amount");
    p.min = parameters.getRawParameterValue ("mod-global-min");
    p.max = parameters.getRawParameterValue ("mod-global-max");
    p.curve = parameters.getRawParameterValue ("mod-global-curve");
    return p;
}

//==============================================================================
ModulationRouter::ListStorage::ListStorage (int cap)
    : capacity (cap), routes (new CompiledModRoute[(size_t) cap]),
      start (new std::int32_t[numModDestinations + 1]), order (new std::int32_t[(size_t) cap]),
      cellAmounts (new float[(size_t) cap]), vias (new std::int32_t[(size_t) cap])
{
    // With every start at 0 each destination has an empty stretch, so a view taken before the
    // first buildIndex never leads a reader into the unset order array.
    std::fill (start.get(), start.get() + numModDestinations + 1, 0);
}

// Appends to three parallel arrays without allocating; a full list is left as it was and reports
// false. The cell's own amount is kept beside the route because the route's amount already has the
// via factor multiplied in. The index is stale until buildIndex runs.
bool ModulationRouter::ListStorage::push (const CompiledModRoute& r, float cellAmount, std::int32_t via) noexcept
{
    if (count >= capacity)
        return false;
    cellAmounts[(size_t) count] = cellAmount;
    vias[(size_t) count] = via;
    routes[(size_t) count++] = r;
    return true;
}

// Swaps one source's stretch for the freshly compiled row. An empty row removes the source, and a
// source not yet present is inserted at its sorted place. Nothing changes when the result would
// not fit. With 10 entries, a stretch at 3 to 5 and a row of 1, the 4 entries from 6 on move to 4
// and the count becomes 8.
bool ModulationRouter::ListStorage::replaceSource (int listSource, const ListStorage& row) noexcept
{
    // The list is in source order, so one source's entries are one stretch.
    const auto* first = routes.get();
    const auto bySource = [] (const CompiledModRoute& r, int s) { return r.source < s; };
    const int begin = (int) (std::lower_bound (first, first + count, listSource, bySource) - first);
    int end = begin;
    while (end < count && routes[(size_t) end].source == listSource)
        ++end;

    const int newCount = count - (end - begin) + row.count;
    if (newCount > capacity)
        return false;

    // The tail has to move before the row is copied in, since a longer row would overwrite its
    // first entries. The old and new places can overlap, hence memmove.
    const auto moveTail = [&] (auto* data)
    {
        if (row.count != end - begin)
            std::memmove (data + begin + row.count, data + end, sizeof (*data) * (size_t) (count - end));
    };
    moveTail (routes.get());
    moveTail (cellAmounts.get());
    moveTail (vias.get());
    std::copy (row.routes.get(), row.routes.get() + row.count, routes.get() + begin);
    std::copy (row.cellAmounts.get(), row.cellAmounts.get() + row.count, cellAmounts.get() + begin);
    std::copy (row.vias.get(), row.vias.get() + row.count, vias.get() + begin);
    count = newCount;
    return true;
}

// Groups the route numbers by destination: the routes of d are order[start[d]] up to, but not
// including, order[start[d + 1]]. Routes to destinations 7, 3, 7 give start[3] = 0, start[4] to
// start[7] = 1, start[8] = 3 and the order 1, 0, 2.
void ModulationRouter::ListStorage::buildIndex() noexcept
{
    // Counting sort by destination; stable, so each destination keeps list order.
    std::fill (start.get(), start.get() + numModDestinations + 1, 0);
    // Counts go one place up, so the running sum below turns them directly into start positions.
    for (int i = 0; i < count; ++i)
        ++start[(size_t) routes[(size_t) i].destination + 1];
    for (int d = 0; d < numModDestinations; ++d)
        start[(size_t) d + 1] += start[(size_t) d];

    // Fill using the start of the next destination as a moving cursor, then shift back.
    for (int i = 0; i < count; ++i)
    {
        const int d = routes[(size_t) i].destination;
        order[(size_t) start[(size_t) d]++] = i;
    }
    // After the fill, each start has advanced to where the next destination begins. Shifting from
    // the top down restores the positions without overwriting one that is still needed.
    for (int d = numModDestinations; d > 0; --d)
        start[(size_t) d] = start[(size_t) d - 1];
    start[0] = 0;
}

// The view points into this storage and copies the count, so it must be taken again after the list
// changes.
VoiceRouteList ModulationRouter::ListStorage::view() const noexcept
{
    return { routes.get(), count, start.get(), order.get() };
}

//==============================================================================
ModulationRouter::ModulationRouter (ModulationMatrix& m, const CurveShapeStore* c) : matrix (m), curves (c)
{
    // These point into the router's own arrays, so inputs is valid only while the router lives and
    // stays at the same address.
    inputs.anyRoute = anyRoute.data();
    inputs.globalHeld = held.data();
    // Destinations without a route hold a constant 0 through the block, so they start out marked
    // as held.
    held.fill (1);
    inputs.modEnvelopeUsed = modEnvelopeUsed.data();
    refreshVoiceModulationInputs();
}

// Allocates the buffers and scratch space, so it must not run while a block is being computed.
void ModulationRouter::prepare (int maximumBlockSize)
{
    const int length = std::max (maximumBlockSize, 1);
    buffers.setSize (numModDestinations, length, false, false, false);
    buffers.clear();
    shapedScratch.assign ((size_t) length, 0.0f);
    viaScratch.assign ((size_t) length, 0.0f);

    // Offsets of destinations that were routed before stay at their last value until the
    // next compile; zero them now that the dirty record is dropped.
    for (int d = 0; d < numModDestinations; ++d)
        if (offsetWritten[(size_t) d] != 0)
            matrix.modulationOffsets()[d].store (0.0f, std::memory_order_relaxed);
    dirty.fill (0);
    offsetWritten.fill (0);

    // Clearing compiledOnce forces a full rebuild whatever the revision is, and routingChanged
    // makes the next block set up its held and dirty marks again.
    lastCompiledRevision = 0;
    compiledOnce = false;
    routingChanged = true;
}

// Runs on every compileModRoutes call, even when no route is recompiled, because the global
// offsets are applied at evaluation time and are not stored in the routes.
void ModulationRouter::readGlobals() noexcept
{
    auto& g = inputs.globals;
    g.amount = readGlobal (globalParameters.amount);
    g.min = readGlobal (globalParameters.min);
    g.max = readGlobal (globalParameters.max);
    g.curve = readGlobal (globalParameters.curve);
    g.identity = g.amount == 0.0f && g.min == 0.0f && g.max == 0.0f && g.curve == 0.0f;
    globalNeutral = g.identity;
}

// Uses the value last published for the via source, so a factor taken during a compile is a
// snapshot. No via means a factor of 1.
float ModulationRouter::viaFactorNow (int via) const noexcept
{
    if (via < 0 || via >= numModSources)
        return 1.0f;
    return viaValue (matrix.sourceValue (via), matrix.isSourceBipolar (via));
}

void ModulationRouter::compileModRoutes (std::uint32_t mask,
                                         const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept
{
    readGlobals();

    // Read before any cell: an edit that lands during the compile moves the revision past the one
    // stored here, and the next call picks it up.
    const auto revision = matrix.getMatrixRevision();
    // A change of an LFO's per-voice flag moves its routes between lists, so it recompiles too.
    if (! compiledOnce || mask != lastMask || perVoiceLfos != lastPerVoiceLfos)
    {
        lastCompiledRevision = revision;
        lastMask = mask;
        lastPerVoiceLfos = perVoiceLfos;
        compiledOnce = true;
        rebuild (mask, perVoiceLfos);
    }
    else if (revision != lastCompiledRevision)
    {
        // A failed partial compile may already have altered some tables; this is sound only
        // because rebuild starts again from empty ones.
        if (! recompileChangedCells (revision, mask, perVoiceLfos))
            rebuild (mask, perVoiceLfos);
        lastCompiledRevision = revision;
    }

    // Done even when nothing was compiled, since the envelope nodes can change without a matrix
    // edit.
    inputs.perNoteSlotMask = lastMask;
    refreshVoiceModulationInputs();
}

// Picks the voice list for matrix source j and translates j to its number within that list. Within
// a list, the numbers must rise with j: rebuild appends in order of j, and replaceSource finds a
// stretch by binary search. Null means the source has no voice list, and listSource is then left
// alone.
ModulationRouter::ListStorage* ModulationRouter::voiceListFor (int j, const std::array<bool, numGlobalLfos>& perVoiceLfos,
                                                               int& listSource) noexcept
{
    // The voice's tracker list holds the four key trackers, then voice random.
    if ((j >= srcTrack1 && j < srcTrack1 + numSourceTrackers) || j == srcVoiceRandom)
    {
        listSource = j == srcVoiceRandom ? numSourceTrackers : j - srcTrack1;
        return &trackerList;
    }
    // An LFO with its per-voice flag off falls through to null, so all its routes go to the global
    // table.
    if (j >= srcLfo1 && j < srcLfo1 + numSourceLfos && perVoiceLfos[(size_t) (j - srcLfo1)])
    {
        listSource = j - srcLfo1;
        return &lfoList;
    }
    // The voice's envelope list holds mod envelopes 1-4, then 5-8 and the per-voice ones.
    if (j < srcLfo1 || (j >= srcModEnvelope[4] && j <= srcSubEnvelope))
    {
        // The first four envelopes keep their number; srcModEnvelope[4] becomes 4, and the
        // following sources continue from there.
        listSource = j < srcLfo1 ? j : j - srcModEnvelope[4] + 4;
        return &envelopeList;
    }
    return nullptr;
}

// Source j's routes into rowVoiceRoutes (those its voice list takes) and rowGlobalRoutes, in
// destination order; marks their destinations in the any-route flags.
void ModulationRouter::compileRow (int j, std::uint32_t mask, const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept
{
    // Both results are emptied before the bypass test, so a bypassed source yields an empty row
    // and a partial compile removes its old routes.
    rowVoiceRoutes.clear();
    rowGlobalCount = 0;
    if (matrix.sourceBypassByte (j) != 0)
        return;

    int listSource = 0;
    const auto* list = voiceListFor (j, perVoiceLfos, listSource);
    const bool bipolar = matrix.isSourceBipolar (j);
    // Envelopes are unipolar.
    const std::uint8_t entryBipolar = bipolar && list != &envelopeList ? 1 : 0;

    // A source's cells lie next to each other, so k alone steps through its destinations.
    const ModMatrixCell* row = matrix.cellData() + (size_t) ModulationMatrix::cellIndex (j, 0);
    for (int k = 0; k < numModDestinations; ++k)
    {
        const auto& c = row[k];
        const float amount = c.amount.load (std::memory_order_relaxed);
        // Written as a negated comparison so that a NaN amount is skipped as well.
        if (! (std::abs (amount) > cellAmountThreshold) || c.bypass.load (std::memory_order_relaxed) != 0)
            continue;

        // Only ever sets flags. Clearing them is left to rebuild, which zeroes all of them first,
        // and to the column scan in recompileChangedCells.
        anyRoute[(size_t) k] = 1;

        const float min = c.min.load (std::memory_order_relaxed);
        const float max = c.max.load (std::memory_order_relaxed);
        const float curve = c.curve.load (std::memory_order_relaxed);
        int via = c.via.load (std::memory_order_relaxed);
        // A via beyond the source list is treated as none; other negative values need no change,
        // because the users of via test its sign.
        if (via >= numModSources)
            via = -1;
        const std::uint8_t identity = (min == 0.0f && max == 1.0f && curve == 0.5f) ? 1 : 0;

        // Both conditions are needed: a voice source aimed at a global destination still goes to
        // the global table below.
        if (list != nullptr && isVoiceDestination (mask, k))
        {
            CompiledModRoute entry;
            entry.source = listSource;
            entry.destination = k;
            // Voice routes carry the via as a fixed factor: amount 0.8 with a via at 0.25 is
            // stored as 0.2. Global routes keep the via itself and apply it per block or per
            // sample.
            entry.amount = amount * viaFactorNow (via);
            entry.min = min;
            entry.max = max;
            entry.curve = curve;
            entry.bipolar = entryBipolar;
            entry.identityShape = identity;
            rowVoiceRoutes.push (entry, amount, via);
            continue;
        }

        auto& r = rowGlobalRoutes[(size_t) rowGlobalCount++];
        r.source = j;
        r.destination = k;
        r.amount = amount;
        r.min = min;
        r.max = max;
        r.curve = curve;
        r.sourceBipolar = bipolar ? 1 : 0;
        r.via = via;
        r.viaBipolar = (via >= 0 && matrix.isSourceBipolar (via)) ? 1 : 0;
        r.identityShape = identity;
    }
}

// Scans every source from empty tables. The indexes are built last, once the tables are complete.
void ModulationRouter::rebuild (std::uint32_t mask,
                                const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept
{
    ++compileCount;
    ++fullCompileCount;
    routingChanged = true;
    compileDroppedRoutes = false;

    routeCount = 0;
    anyRoute.fill (0);
    trackerList.clear();
    lfoList.clear();
    envelopeList.clear();

    for (int j = 0; j < numModSources; ++j)
    {
        compileRow (j, mask, perVoiceLfos);

        // A route that finds its list or the table full is dropped.
        int listSource = 0;
        if (auto* list = voiceListFor (j, perVoiceLfos, listSource))
            for (int i = 0; i < rowVoiceRoutes.count; ++i)
                if (! list->push (rowVoiceRoutes.routes[(size_t) i], rowVoiceRoutes.cellAmounts[(size_t) i],
                                  rowVoiceRoutes.vias[(size_t) i]))
                    compileDroppedRoutes = true;

        // With room for 3 routes and a row of 5, the first 3 by destination are kept and 2 are
        // dropped.
        const int taken = std::min (rowGlobalCount, maxGlobalRoutes - routeCount);
        std::copy (rowGlobalRoutes.begin(), rowGlobalRoutes.begin() + taken, routes.begin() + routeCount);
        routeCount += taken;
        // Remembered because later edits could make room for a dropped route, which only a full
        // scan would find; recompileChangedCells therefore refuses to run while this is set.
        compileDroppedRoutes = compileDroppedRoutes || taken < rowGlobalCount;
    }

    indexGlobalRoutes();
    markUsedModEnvelopes();
    trackerList.buildIndex();
    lfoList.buildIndex();
    envelopeList.buildIndex();
}

// Only the rows of the edited cells' sources and the columns of their destinations are read
// again. False when the edits since the last compile are not all known cell edits, or when
// the result would not fit; the caller then rescans everything.
bool ModulationRouter::recompileChangedCells (std::uint64_t revision, std::uint32_t mask,
                                              const std::array<bool, numGlobalLfos>& perVoiceLfos) noexcept
{
    // The limit on the distance also keeps the destinations array below from overflowing, as each
    // revision adds one entry.
    if (compileDroppedRoutes || revision < lastCompiledRevision
        || revision - lastCompiledRevision > (std::uint64_t) maxIncrementalCells)
        return false;

    std::array<bool, numModSources> sourceEdited {};
    std::array<std::int32_t, maxIncrementalCells> destinations {};
    int destinationCount = 0;
    // With the last compile at 10 and the matrix now at 13, revisions 11, 12 and 13 must each name
    // a cell. This is settled before any table is touched.
    for (auto r = lastCompiledRevision + 1; r <= revision; ++r)
    {
        const int cell = matrix.cellChangedAt (r);
        if (cell < 0)
            return false;
        // Undoes cellIndex: the quotient is the source and the remainder is the destination.
        sourceEdited[(size_t) (cell / numModDestinations)] = true;
        destinations[(size_t) destinationCount++] = cell % numModDestinations;
    }

    routingChanged = true;

    bool listEdited[3] {};
    ListStorage* const lists[3] { &trackerList, &lfoList, &envelopeList };
    for (int j = 0; j < numModSources; ++j)
    {
        if (! sourceEdited[(size_t) j])
            continue;
        // Rereads the source's whole row, so several edits to one source cost a single pass.
        compileRow (j, mask, perVoiceLfos);
        if (! replaceGlobalRoutesOf (j))
            return false;

        int listSource = 0;
        if (auto* list = voiceListFor (j, perVoiceLfos, listSource))
        {
            if (! list->replaceSource (listSource, rowVoiceRoutes))
                return false;
            for (int l = 0; l < 3; ++l)
                listEdited[l] = listEdited[l] || lists[l] == list;
        }
    }

    // An edit may have removed a column's last route, which compileRow cannot show, so the flag is
    // worked out again over all sources. A destination listed twice just gets the same answer
    // twice.
    for (int i = 0; i < destinationCount; ++i)
    {
        const int k = destinations[(size_t) i];
        std::uint8_t any = 0;
        for (int j = 0; j < numModSources && any == 0; ++j)
        {
            const auto& c = matrix.cell (j, k);
            any = matrix.sourceBypassByte (j) == 0
                          && std::abs (c.amount.load (std::memory_order_relaxed)) > cellAmountThreshold
                          && c.bypass.load (std::memory_order_relaxed) == 0
                      ? 1
                      : 0;
        }
        anyRoute[(size_t) k] = any;
    }

    // A full compile takes every per-voice via factor afresh.
    refreshVoiceVias();
    indexGlobalRoutes();
    markUsedModEnvelopes();
    // Refreshing the via factors changes amounts but not order, so lists without an edited source
    // keep their index.
    for (int l = 0; l < 3; ++l)
        if (listEdited[l])
            lists[l]->buildIndex();
    ++compileCount;
    return true;
}

// The global table's counterpart of replaceSource, with the same rule: on false the table is
// untouched.
bool ModulationRouter::replaceGlobalRoutesOf (int j) noexcept
{
    // The table is in source order, so one source's routes are one stretch.
    const auto bySource = [] (const GlobalModRoute& r, int s) { return r.source < s; };
    const auto first = routes.begin();
    const int begin = (int) (std::lower_bound (first, first + routeCount, j, bySource) - first);
    int end = begin;
    while (end < routeCount && routes[(size_t) end].source == j)
        ++end;

    const int newCount = routeCount - (end - begin) + rowGlobalCount;
    if (newCount > maxGlobalRoutes)
        return false;
    if (rowGlobalCount != end - begin)
        std::memmove (routes.data() + begin + rowGlobalCount, routes.data() + end,
                      sizeof (GlobalModRoute) * (size_t) (routeCount - end));
    std::copy (rowGlobalRoutes.begin(), rowGlobalRoutes.begin() + rowGlobalCount, routes.begin() + begin);
    routeCount = newCount;
    return true;
}

// Multiplies from the stored cell amount, not from the route's current amount; otherwise a via at
// 0.5 would halve the route again on each compile.
void ModulationRouter::refreshVoiceVias() noexcept
{
    for (auto* list : { &trackerList, &lfoList, &envelopeList })
        for (int i = 0; i < list->count; ++i)
            if (list->vias[(size_t) i] >= 0)
                list->routes[(size_t) i].amount = list->cellAmounts[(size_t) i] * viaFactorNow (list->vias[(size_t) i]);
}

// The routed destinations in order of first appearance, the used sources, and the routes
// grouped by routed destination (table order within each), all from the route table.
void ModulationRouter::indexGlobalRoutes() noexcept
{
    // Clears only the marks set last time, so it has to run before routedCount is reset.
    for (int i = 0; i < routedCount; ++i)
        routed[(size_t) routedList[(size_t) i]] = 0;
    routedCount = 0;
    sourceUsed.fill (0);

    for (int r = 0; r < routeCount; ++r)
    {
        const auto& route = routes[(size_t) r];
        sourceUsed[(size_t) route.source] = 1;
        // A source that serves only as a via counts as used too, since computeModulation reads its
        // value.
        if (route.via >= 0)
            sourceUsed[(size_t) route.via] = 1;
        if (routed[(size_t) route.destination] == 0)
        {
            routed[(size_t) route.destination] = 1;
            routedList[(size_t) routedCount++] = route.destination;
        }
    }

    static_assert (maxGlobalRoutes <= numModDestinations, "routeStart is indexed by routed position");
    // Left uninitialised on purpose: just the entries of routed destinations are written, and only
    // those are read.
    std::array<std::int32_t, numModDestinations> positionOf;
    for (int i = 0; i < routedCount; ++i)
        positionOf[(size_t) routedList[(size_t) i]] = i;
    std::fill (routeStart.begin(), routeStart.begin() + routedCount + 1, 0);
    for (int r = 0; r < routeCount; ++r)
        ++routeStart[(size_t) positionOf[(size_t) routes[(size_t) r].destination] + 1];
    for (int i = 0; i < routedCount; ++i)
        routeStart[(size_t) i + 1] += routeStart[(size_t) i];

    // A separate cursor leaves routeStart intact, so no shift back is needed here. There are never
    // more routed destinations than routes, so it cannot overflow.
    std::array<std::int32_t, maxGlobalRoutes> cursor;
    for (int i = 0; i < routedCount; ++i)
        cursor[(size_t) i] = routeStart[(size_t) i];
    for (int r = 0; r < routeCount; ++r)
    {
        const int p = positionOf[(size_t) routes[(size_t) r].destination];
        routeOrder[(size_t) cursor[(size_t) p]++] = r;
    }
}

// Looks at the envelope voice list alone; an envelope that appears only in the global table is not
// marked here.
void ModulationRouter::markUsedModEnvelopes() noexcept
{
    modEnvelopeUsed.fill (0);
    for (int i = 0; i < envelopeList.count; ++i)
        if (envelopeList.routes[(size_t) i].source < numGlobalModEnvelopes)
            modEnvelopeUsed[(size_t) envelopeList.routes[(size_t) i].source] = 1;
}

void ModulationRouter::refreshVoiceModulationInputs() noexcept
{
    inputs.trackerRoutes = trackerList.view();
    inputs.lfoRoutes = lfoList.view();
    inputs.envelopeRoutes = envelopeList.view();

    // A null entry covers both a missing curve store and a store without nodes, so a reader has
    // one case to test.
    for (int e = 0; e < numVoiceEnvelopes; ++e)
    {
        const EngineEnvelopeNodes* nodes = curves != nullptr ? &curves->getEngineEnvelopeNodes (e) : nullptr;
        inputs.envelopeNodes[e] =
            (nodes != nullptr && nodes->count.load (std::memory_order_acquire) > 0) ? nodes : nullptr;
    }
}

// dirty marks buffers that may hold old samples, and offsetWritten marks offsets that were
// published. They are kept apart because a routed destination gets an offset only once a block
// with samples has run.
void ModulationRouter::releaseUnroutedDestinations() noexcept
{
    auto* offsets = matrix.modulationOffsets();
    const bool bufferClear = buffers.hasBeenCleared();
    const int length = buffers.getNumSamples();

    for (int d = 0; d < numModDestinations; ++d)
    {
        if (routed[(size_t) d] != 0)
            continue;
        if (dirty[(size_t) d] != 0)
        {
            if (! bufferClear)
                juce::FloatVectorOperations::clear (buffers.getWritePointer (d), length);
            dirty[(size_t) d] = 0;
        }
        if (offsetWritten[(size_t) d] != 0)
        {
            offsets[d].store (0.0f, std::memory_order_relaxed);
            offsetWritten[(size_t) d] = 0;
        }
    }
    // Marks the current destinations now, so the next routing change knows which buffers to clear.
    for (int i = 0; i < routedCount; ++i)
        dirty[(size_t) routedList[(size_t) i]] = 1;
}

void ModulationRouter::computeModulation (const ModSourceBlock& sources, int numSamples) noexcept
{
    // A block longer than prepare allowed for is cut to the buffer length, and a negative length
    // becomes 0.
    const int n = std::clamp (numSamples, 0, buffers.getNumSamples());

    if (routingChanged)
    {
        // Destinations that lost their routes are constant again; the routed ones get their true
        // flag at the end of the loop below.
        held.fill (1);
        releaseUnroutedDestinations();
        routingChanged = false;
    }

    if (n > 0 && routeCount > 0)
    {
        const auto& g = inputs.globals;
        // Runs from 0 to 2: a global amount of -1 mutes the global routes and 1 doubles them.
        const float globalGain = 1.0f + g.amount;
        auto* offsets = matrix.modulationOffsets();

        for (int p = 0; p < routedCount; ++p)
        {
            const int d = routedList[(size_t) p];
            float* __restrict acc = buffers.getWritePointer (d);
            std::fill (acc, acc + n, 0.0f);

            for (int q = routeStart[(size_t) p]; q < routeStart[(size_t) p + 1]; ++q)
            {
                const auto& r = routes[(size_t) routeOrder[(size_t) q]];
                const RouteShaper shape (r, g, globalNeutral);
                const float amount = r.amount;
                const float* src = sources.perSample[r.source];
                const bool hasVia = r.via >= 0;
                const float* viaSrc = hasVia ? sources.perSample[r.via] : nullptr;
                const bool viaBipolar = r.viaBipolar != 0;

                // Terms in the order v * amount * via * (1 + global amount), sample by sample.
                if (src == nullptr && viaSrc == nullptr)
                {
                    // Both inputs are constant, so the term is worked out once: an unshaped 0.5
                    // with amount 0.8, via 0.5 and neutral globals adds 0.2 to each sample.
                    const float f = hasVia ? viaValue (sources.value[r.via], viaBipolar) : 1.0f;
                    const float term = shape (sources.value[r.source]) * amount * f * globalGain;
                    for (int s = 0; s < n; ++s)
                        acc[s] += term;
                    continue;
                }

                float* __restrict shaped = shapedScratch.data();
                if (src != nullptr)
                    shape.apply (src, shaped, n);
                else
                    std::fill (shaped, shaped + n, shape (sources.value[r.source]));

                if (viaSrc != nullptr)
                {
                    float* __restrict via = viaScratch.data();
                    viaFactors (viaSrc, via, n, viaBipolar);
                    for (int s = 0; s < n; ++s)
                        acc[s] += shaped[s] * amount * via[s] * globalGain;
                }
                else
                {
                    const float f = hasVia ? viaValue (sources.value[r.via], viaBipolar) : 1.0f;
                    for (int s = 0; s < n; ++s)
                        acc[s] += shaped[s] * amount * f * globalGain;
                }
            }

            // Clamped after the whole sum so that opposing routes cancel properly: 0.8 + 0.7 - 0.6
            // gives 0.9, while clamping along the way would give 0.4.
            for (int s = 0; s < n; ++s)
                acc[s] = std::clamp (acc[s], -1.0f, 1.0f);

            // Bit for bit, so a voice may read the first sample for every other one.
            std::uint32_t first, differs = 0;
            std::memcpy (&first, acc, sizeof (first));
            // Gathers every differing bit without an early exit. Comparing bits means that 0 and
            // -0 count as different.
            for (int s = 1; s < n; ++s)
            {
                std::uint32_t bits;
                std::memcpy (&bits, acc + s, sizeof (bits));
                differs |= bits ^ first;
            }
            held[(size_t) d] = differs == 0 ? 1 : 0;

            // Readers of the offset get one value per block, the one reached at its end.
            offsets[d].store (acc[n - 1], std::memory_order_relaxed);
            offsetWritten[(size_t) d] = 1;
        }
    }

    // Runs even with no routes or no samples, so displays and the via factors of the next compile
    // follow the sources.
    for (int j = 0; j < numModSources; ++j)
    {
        const float v =
            (sources.perSample[j] != nullptr && n > 0) ? sources.perSample[j][n - 1] : sources.value[j];
        matrix.publishSourceValue (j, v);
    }
}
} // namespace vantorel
