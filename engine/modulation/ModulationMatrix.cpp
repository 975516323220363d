/*
 * Holds the modulation matrix: one cell of atomics for each source and destination, bypass flags
 * per source, and the values shown in the editor. Setters check their input, store it and then
 * call changed, which moves the revisions and logs the cell, so that a reader can update one cell
 * instead of rescanning them all. A setter that finds nothing to change returns true without
 * moving a revision. Display values take a separate path: offsets, voice values and peaks are read
 * and written without touching the revisions.
 */
#include "engine/modulation/ModulationMatrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel
{
namespace
{
// Amounts smaller than this count as no route, and changes smaller than this as no change.
constexpr float amountEpsilon = 1.0e-6f;
// A log entry keeps the cell index in its low 20 bits and the revision above them. 52 sources by
// 1367 destinations make 71084 cells, well below the limit of 1048576.
constexpr int cellIndexBits = 20;
static_assert (numModCells < (1 << cellIndexBits), "a cell index fits below the revision");

// The result is null for an id that the parameter tree does not have, which is why isSourceBipolar
// tests each pointer.
const std::atomic<float>* rawParameter (const juce::AudioProcessorValueTreeState& parameters,
                                        const juce::String& id)
{
    return parameters.getRawParameterValue (id);
}

// The pointer must not be null; callers test it first.
bool switchOn (const std::atomic<float>* p) noexcept
{
    return p->load (std::memory_order_relaxed) > 0.5f;
}

// A destination occurs in at most one pair, so the first match settles the answer. Macro 3's value
// refuses macro 3 but still accepts velocity.
bool isSelfModulation (int source, int destination) noexcept
{
    for (const auto& pair : selfModPairs)
        if (pair.destination == destination)
            return pair.source == source;
    return false;
}

// A plain copy of a cell's six fields, since the cell's atomics cannot be copied as a whole.
struct PlainCell
{
    float amount, min, max, curve;
    std::int32_t via;
    std::uint8_t bypass;
};
} // namespace

// Looks the switches up by id once, so later polarity checks need only an atomic load. Ids count
// from 1, so index 0 is lfo1-unipolar.
PolaritySwitches PolaritySwitches::bind (const juce::AudioProcessorValueTreeState& parameters)
{
    PolaritySwitches s;
    for (int i = 0; i < 6; ++i)
        s.lfoUnipolar[i] = rawParameter (parameters, "lfo" + juce::String (i + 1) + "-unipolar");
    for (int i = 0; i < 8; ++i)
        s.macroBipolar[i] = rawParameter (parameters, "macro" + juce::String (i + 1) + "-bipolar");
    for (int i = 0; i < 4; ++i)
    {
        s.trackUnipolar[i] = rawParameter (parameters, "track" + juce::String (i + 1) + "-unipolar");
        s.laneBipolar[i] = rawParameter (parameters, "lane" + juce::String (i + 1) + "-bipolar");
    }
    return s;
}

//==============================================================================
ModulationMatrix::ModulationMatrix() : cells (new ModMatrixCell[(size_t) numModCells])
{
    resetCells();
    resetDisplayValues();
}

// An empty cell has amount 0, the full range 0 to 1, curve 0.5, no via source and no bypass. The
// revisions stay as they are, so a reader that watches them is not told of the reset.
void ModulationMatrix::resetCells() noexcept
{
    for (int i = 0; i < numModCells; ++i)
    {
        auto& c = cells[(size_t) i];
        c.amount.exchange (0.0f);
        c.min.exchange (0.0f);
        c.max.exchange (1.0f);
        c.curve.exchange (0.5f);
        c.via.exchange (-1);
        c.bypass.exchange (0);
    }
    for (auto& b : sourceBypass)
        b.exchange (0);
    for (auto& v : sourceValues)
        v.exchange (0.0f);
}

void ModulationMatrix::resetDisplayValues() noexcept
{
    for (int d = 0; d < numModDestinations; ++d)
    {
        offsets[(size_t) d].exchange (0.0f);
        voiceDisplay[(size_t) d].exchange (0.0f);
        // NaN marks a peak slot as empty, because 0 is a value that can really be offered.
        displayPeaks[(size_t) d].exchange (std::numeric_limits<float>::quiet_NaN());
    }
}

int ModulationMatrix::sourceOf (const juce::String& id) const noexcept
{
    return findModIdIndex (id, modSourceIds);
}

int ModulationMatrix::destinationOf (const juce::String& id) const noexcept
{
    return modDestinationIndex (id);
}

// Returns the cell changed by that revision, or -1 when the log cannot tell and the caller has to
// rescan. A slot is reused after cellLogLength revisions, so the stored revision is compared as
// well.
int ModulationMatrix::cellChangedAt (std::uint64_t revision) const noexcept
{
    const auto entry = cellLog[(size_t) (revision % cellLogLength)].load (std::memory_order_acquire);
    // Only the low 44 bits of a revision fit above the cell index, so both sides are compared in
    // those bits.
    constexpr auto revisionMask = ~std::uint64_t {} >> cellIndexBits;
    // Revision 0 belongs to no change, and an entry of all zeros would otherwise match it and name
    // cell 0.
    if (revision == 0 || (entry >> cellIndexBits) != (revision & revisionMask))
        return -1;
    return (int) (entry & ((1u << cellIndexBits) - 1));
}

void ModulationMatrix::changed (bool notifyHost, int cellIndex)
{
    // The cell is written before the revision moves; its log entry follows, so a compiler that
    // sees the revision before the entry finds no entry and rescans everything.
    const auto revision = matrixRevision.fetch_add (1, std::memory_order_acq_rel) + 1;
    // Revision 5 with cell 7 is stored as 5 * 1048576 + 7 = 5242887. A negative cell index logs
    // nothing, so cellChangedAt gives -1 for that revision.
    if (cellIndex >= 0)
        cellLog[(size_t) (revision % cellLogLength)].store ((revision << cellIndexBits) | (std::uint64_t) cellIndex,
                                                           std::memory_order_release);
    stateRevision.fetch_add (1, std::memory_order_acq_rel);
    // The callback runs last and on the caller's thread, so it already sees the new cell and both
    // new revisions.
    if (notifyHost && onHostNotification)
        onHostNotification();
}

//==============================================================================
bool ModulationMatrix::setRouteAmount (const juce::String& source, const juce::String& destination,
                                       float amount)
{
    // An unknown id becomes -1, which the index version rejects.
    return setRouteAmount (sourceOf (source), destinationOf (destination), amount);
}

bool ModulationMatrix::setRouteAmount (int source, int destination, float amount)
{
    if (source < 0 || source >= numModSources || destination < 0 || destination >= numModDestinations)
        return false;
    if (isSelfModulation (source, destination))
        return false;
    // A non-finite amount would poison every sum it reaches.
    if (! std::isfinite (amount))
        return false;

    amount = std::clamp (amount, -1.0f, 1.0f);
    // Snapping tiny amounts to exactly 0 removes the route cleanly for readers that compare with
    // 0.
    if (std::abs (amount) < amountEpsilon)
        amount = 0.0f;

    auto& c = cell (source, destination);
    // The comparison is with the stored amount, so 0.5000005 after 0.5 is dropped, while a series
    // of tiny steps gets through once their sum reaches the threshold.
    if (std::abs (amount - c.amount.load()) < amountEpsilon)
        return true;

    c.amount.exchange (amount);
    changed (true, cellIndex (source, destination));
    return true;
}

float ModulationMatrix::getRouteAmount (const juce::String& source,
                                        const juce::String& destination) const noexcept
{
    const int s = sourceOf (source);
    const int d = destinationOf (destination);
    if (s < 0 || d < 0)
        return 0.0f;
    return cell (s, d).amount.load();
}

// The amount plays no part here, so a cell can be given a shape before it has a route.
bool ModulationMatrix::setRouteShape (const juce::String& source, const juce::String& destination,
                                      RouteShape shape)
{
    const int s = sourceOf (source);
    const int d = destinationOf (destination);
    if (s < 0 || d < 0)
        return false;
    if (! std::isfinite (shape.min) || ! std::isfinite (shape.max) || ! std::isfinite (shape.curve))
        return false;

    shape.min = std::clamp (shape.min, 0.0f, 1.0f);
    shape.max = std::clamp (shape.max, 0.0f, 1.0f);
    shape.curve = std::clamp (shape.curve, 0.0f, 1.0f);
    // A via source that is out of range or the same as the route's own source is stored as none;
    // the call still succeeds.
    if (shape.via < 0 || shape.via >= numModSources || shape.via == s)
        shape.via = -1;

    auto& c = cell (s, d);
    const RouteShape stored { c.min.load(), c.max.load(), c.curve.load(), c.via.load() };
    if (stored == shape)
        return true;

    // The fields are stored one by one, so a reader in between can see a mix. The revision moves
    // after the last of them, which makes the reader look again.
    c.min.exchange (shape.min);
    c.max.exchange (shape.max);
    c.curve.exchange (shape.curve);
    c.via.exchange (shape.via);
    changed (true, cellIndex (s, d));
    return true;
}

RouteShape ModulationMatrix::getRouteShape (const juce::String& source,
                                            const juce::String& destination) const noexcept
{
    const int s = sourceOf (source);
    const int d = destinationOf (destination);
    if (s < 0 || d < 0)
        return {};
    const auto& c = cell (s, d);
    return { c.min.load(), c.max.load(), c.curve.load(), c.via.load() };
}

bool ModulationMatrix::setRouteBypassed (const juce::String& source, const juce::String& destination,
                                         bool bypassed)
{
    const int s = sourceOf (source);
    const int d = destinationOf (destination);
    if (s < 0 || d < 0)
        return false;

    auto& c = cell (s, d);
    const std::uint8_t value = bypassed ? 1 : 0;
    if (c.bypass.load() == value)
        return true;

    c.bypass.exchange (value);
    changed (true, cellIndex (s, d));
    return true;
}

bool ModulationMatrix::isRouteBypassed (const juce::String& source,
                                        const juce::String& destination) const noexcept
{
    const int s = sourceOf (source);
    const int d = destinationOf (destination);
    if (s < 0 || d < 0)
        return false;
    return cell (s, d).bypass.load() != 0;
}

bool ModulationMatrix::setSourceBypassed (const juce::String& source, bool bypassed)
{
    const int s = sourceOf (source);
    if (s < 0)
        return false;

    const std::uint8_t value = bypassed ? 1 : 0;
    if (sourceBypass[(size_t) s].load() == value)
        return true;

    sourceBypass[(size_t) s].exchange (value);
    // The flag affects the source's whole row of cells, so no single cell is logged.
    changed (true);
    return true;
}

bool ModulationMatrix::isSourceBypassed (const juce::String& source) const noexcept
{
    return isSourceBypassed (sourceOf (source));
}

bool ModulationMatrix::isSourceBypassed (int source) const noexcept
{
    if (source < 0 || source >= numModSources)
        return false;
    return sourceBypass[(size_t) source].load() != 0;
}

// Replaces the whole set: a source missing from the list loses its bypass. Ids are trimmed, and
// blank or unknown ones are skipped without failing the call.
bool ModulationMatrix::setBypassedSources (const juce::StringArray& sources)
{
    bool wanted[numModSources] {};
    for (const auto& raw : sources)
    {
        const auto id = raw.trim();
        if (id.isEmpty())
            continue;
        const int s = sourceOf (id);
        if (s >= 0)
            wanted[s] = true;
    }

    bool any = false;
    for (int s = 0; s < numModSources; ++s)
    {
        const std::uint8_t value = wanted[s] ? 1 : 0;
        if (sourceBypass[(size_t) s].load() != value)
        {
            sourceBypass[(size_t) s].exchange (value);
            any = true;
        }
    }

    // However many flags changed, the revisions move once, and the host is not notified.
    if (any)
        changed (false);
    return true;
}

// The ids come in matrix order, and passing them to setBypassedSources restores the same set.
juce::StringArray ModulationMatrix::getBypassedSources() const
{
    juce::StringArray ids;
    for (int s = 0; s < numModSources; ++s)
        if (sourceBypass[(size_t) s].load() != 0)
            ids.add (modSourceIds[s]);
    return ids;
}

// Only the amount counts, so a bypassed route is still listed.
std::vector<int> ModulationMatrix::getRouteDestinations (int source) const
{
    std::vector<int> result;
    if (source < 0 || source >= numModSources)
        return result;
    for (int d = 0; d < numModDestinations; ++d)
        if (std::abs (cell (source, d).amount.load()) >= amountEpsilon)
            result.push_back (d);
    return result;
}

int ModulationMatrix::countRoutesFromSource (int source) const noexcept
{
    if (source < 0 || source >= numModSources)
        return 0;
    int n = 0;
    for (int d = 0; d < numModDestinations; ++d)
        if (std::abs (cell (source, d).amount.load()) >= amountEpsilon)
            ++n;
    return n;
}

int ModulationMatrix::countRoutesFromSource (const juce::String& source) const noexcept
{
    return countRoutesFromSource (sourceOf (source));
}

// newOrder[i] is the old slot whose routes slot i takes over: 1, 0 in the first two places swaps
// those slots. A slot whose entry is itself or out of range keeps its routes. An old slot named
// twice is copied twice.
void ModulationMatrix::moveFxSlotRoutes (const std::array<int, numFxSlots>& newOrder)
{
    bool anyMoved = false;
    for (int i = 0; i < numFxSlots; ++i)
        if (newOrder[(size_t) i] != i && newOrder[(size_t) i] >= 0 && newOrder[(size_t) i] < numFxSlots)
            anyMoved = true;
    if (! anyMoved)
        return;

    constexpr int fxCells = numFxSlots * fxParamsPerSlot;
    // In a swap, slot 0 is overwritten before slot 1 reads from it, so each source's effect cells
    // are saved first. The one buffer is reused for every source.
    std::vector<PlainCell> saved ((size_t) fxCells);

    for (int s = 0; s < numModSources; ++s)
    {
        for (int k = 0; k < fxCells; ++k)
        {
            const auto& c = cell (s, firstFxDestination + k);
            saved[(size_t) k] = { c.amount.load(), c.min.load(), c.max.load(),
                                  c.curve.load(),  c.via.load(), c.bypass.load() };
        }

        for (int i = 0; i < numFxSlots; ++i)
        {
            const int from = newOrder[(size_t) i];
            if (from == i || from < 0 || from >= numFxSlots)
                continue;
            for (int j = 0; j < fxParamsPerSlot; ++j)
            {
                const auto& p = saved[(size_t) (from * fxParamsPerSlot + j)];
                auto& c = cell (s, fxDestinationIndex (i, j));
                c.amount.exchange (p.amount);
                c.min.exchange (p.min);
                c.max.exchange (p.max);
                c.curve.exchange (p.curve);
                // A via is a source index, not a slot, so it moves unchanged.
                c.via.exchange (p.via);
                c.bypass.exchange (p.bypass);
            }
        }
    }

    // One revision without a cell covers the whole move.
    changed (true);
}

bool ModulationMatrix::isSourceBipolar (int source) const noexcept
{
    if (source < 0 || source >= numModSources)
        return false;

    // The ranges are positions in modSourceIds: macros 15 to 22, LFOs 4 to 9, key trackers 29 to
    // 32, pattern lanes 48 to 51. Macro and lane switches turn bipolar on, LFO and tracker
    // switches turn it off, hence the opposite tests.
    if (source >= 15 && source <= 22)
    {
        if (auto* p = polarity.macroBipolar[source - 15])
            return switchOn (p);
    }
    else if (source >= 4 && source <= 9)
    {
        if (auto* p = polarity.lfoUnipolar[source - 4])
            return p->load (std::memory_order_relaxed) < 0.5f;
    }
    else if (source >= 29 && source <= 32)
    {
        if (auto* p = polarity.trackUnipolar[source - 29])
            return p->load (std::memory_order_relaxed) < 0.5f;
    }
    else if (source >= 48 && source <= 51)
    {
        auto* p = polarity.laneBipolar[source - 48];
        // Without a bound switch a lane counts as unipolar; the other families fall through to the
        // default table.
        return p != nullptr && switchOn (p);
    }

    return sourceBipolarDefaults[source] != 0;
}

float ModulationMatrix::getSourceValue (const juce::String& source) const noexcept
{
    const int s = sourceOf (source);
    return s < 0 ? 0.0f : sourceValue (s);
}

float ModulationMatrix::getModulatedValue (const juce::String& destination) const noexcept
{
    const int d = destinationOf (destination);
    return d < 0 ? 0.0f : getDisplayValue (d);
}

float ModulationMatrix::getDisplayValue (int destination) const noexcept
{
    if (destination < 0 || destination >= numModDestinations)
        return 0.0f;
    // The shown value is the global offset plus the voices' share. The two loads are independent,
    // so they may come from different updates.
    return offsets[(size_t) destination].load (std::memory_order_relaxed)
           + voiceDisplay[(size_t) destination].load (std::memory_order_relaxed);
}

// Reading empties the slot, so each peak goes to one caller only; with no peak since the last
// call, the current value is returned.
float ModulationMatrix::takeDisplayValue (int destination) noexcept
{
    if (destination < 0 || destination >= numModDestinations)
        return 0.0f;
    const float peak = displayPeaks[(size_t) destination].exchange (std::numeric_limits<float>::quiet_NaN());
    if (std::isnan (peak))
        return getDisplayValue (destination);
    return peak;
}

void ModulationMatrix::offerDisplayPeak (int destination, float value) noexcept
{
    if (destination < 0 || destination >= numModDestinations)
        return;
    auto& slot = displayPeaks[(size_t) destination];
    const float held = slot.load (std::memory_order_relaxed);
    // Compares magnitudes but keeps the sign: after offers of 0.3, -0.5 and 0.4 the slot holds
    // -0.5.
    if (std::isnan (held) || std::abs (value) > std::abs (held))
        slot.store (value, std::memory_order_relaxed);
}

bool ModulationMatrix::isPolaritySwitchId (const juce::String& parameterId) noexcept
{
    // Matches by ending alone, so it covers every id that PolaritySwitches::bind looks up, such as
    // lfo3-unipolar or lane1-bipolar, and any other id that ends the same way.
    return parameterId.endsWith ("-unipolar") || parameterId.endsWith ("-bipolar");
}
} // namespace vantorel
