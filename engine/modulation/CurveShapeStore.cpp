/*
 * Holds the editable curves of LFOs, trackers and envelopes in point arrays with atomic counts,
 * and keeps them in step with text properties in the parameter state. An edit publishes the
 * points, writes them back as text and bumps the revisions; a load goes the other way. Envelopes
 * also get a second, cleaned copy for the engine. A point can hold a node slot, which stands for
 * two modulation destinations. Slots in use are not recorded but found by scanning the points, so
 * points must be published before unused slots are released.
 */
#include "engine/modulation/CurveShapeStore.h"

#include "engine/core/ModDestinations.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
// Entries serve as parameter id prefixes and as part of the saved property keys, and their
// position is the envelope index (8 is filter). Renaming one cuts it off from its parameters and
// its saved nodes.
const char* const envelopeTable[numEnvelopeShapes] = {
    "modenv1",    "modenv2",    "modenv3",  "modenv4",  "modenv5",  "modenv6",
    "modenv7",    "modenv8",    "filter",   "filter2",  "filter3",  "noise-amp",
    "noise2-amp", "noise3-amp", "osc1-amp", "osc2-amp", "osc3-amp", "sub-amp",
};

namespace
{

bool validIndex (int i, int count) noexcept
{
    return i >= 0 && i < count;
}

// A parameter without an id yields an empty string, which matches no LFO prefix in
// copyLfoSettings.
juce::String parameterIdOf (const juce::AudioProcessorParameter* p)
{
    if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p))
        return withId->paramID;
    return {};
}
} // namespace

juce::Identifier lfoShapeKey (int lfo)
{
    return juce::Identifier ("uiLfoShape" + juce::String (lfo + 1));
}

juce::Identifier trackerShapeKey (int tracker)
{
    return juce::Identifier ("uiTrackerShape" + juce::String (tracker + 1));
}

// The index is clamped because it reads a table: -1 gives the key of modenv1.
juce::Identifier envNodesKey (int envelope)
{
    return juce::Identifier (juce::String ("uiEnvNodes-")
                             + envelopeTable[std::clamp (envelope, 0, numEnvelopeShapes - 1)]);
}

// getValue is the normalised 0 to 1 value, so parameters with different ranges end up at the same
// position, not the same reading. Nothing happens if either id is missing, so callers may pass ids
// that do not exist.
void copyParameterValue (juce::AudioProcessorValueTreeState& parameters, const juce::String& sourceId,
                         const juce::String& targetId)
{
    auto* source = parameters.getParameter (sourceId);
    auto* target = parameters.getParameter (targetId);
    if (source == nullptr || target == nullptr)
        return;
    target->setValueNotifyingHost (source->getValue());
}

//==============================================================================
CurveShapeStore::CurveShapeStore (juce::AudioProcessorValueTreeState& p, ModulationMatrix& m)
    : parameters (p), matrix (m)
{
}

// The property is stored after publishing because it is formatted from the published points.
// Routes of slots the old shape used are left alone here; allocateNodeSlot clears them before
// reuse.
void CurveShapeStore::setLfoShape (int lfo, const CurvePointList& points)
{
    if (! validIndex (lfo, numLfoShapes))
        return;
    publishCurvePoints (lfoPoints[(size_t) lfo].data(), lfoCounts[(size_t) lfo], points);
    storeLfoShapeProperty (lfo);
    revision.fetch_add (1, std::memory_order_acq_rel);
    matrix.bumpStateRevision();
}

void CurveShapeStore::setTrackerShape (int tracker, const CurvePointList& points)
{
    if (! validIndex (tracker, numTrackerShapes))
        return;
    publishCurvePoints (trackerPoints[(size_t) tracker].data(), trackerCounts[(size_t) tracker], points);
    storeTrackerShapeProperty (tracker);
    revision.fetch_add (1, std::memory_order_acq_rel);
    matrix.bumpStateRevision();
}

// The later steps read what publishing wrote: the engine copy, the scan for unused slots and the
// saved text. Releasing earlier would judge slots by the old points.
void CurveShapeStore::setEnvelopeNodes (int envelope, const CurvePointList& points)
{
    if (! validIndex (envelope, numEnvelopeShapes))
        return;
    publishCurvePoints (envelopePoints[(size_t) envelope].data(), envelopeCounts[(size_t) envelope], points);
    publishEnvelopeNodes (envelope);
    releaseUnusedNodeSlots();
    storeEnvelopeNodesProperty (envelope);
    revision.fetch_add (1, std::memory_order_acq_rel);
    matrix.bumpStateRevision();
}

CurvePointList CurveShapeStore::getLfoShape (int lfo) const
{
    if (! validIndex (lfo, numLfoShapes))
        return {};
    return readCurvePoints (lfoPoints[(size_t) lfo].data(), lfoCounts[(size_t) lfo]);
}

CurvePointList CurveShapeStore::getTrackerShape (int tracker) const
{
    if (! validIndex (tracker, numTrackerShapes))
        return {};
    return readCurvePoints (trackerPoints[(size_t) tracker].data(), trackerCounts[(size_t) tracker]);
}

CurvePointList CurveShapeStore::getEnvelopeNodes (int envelope) const
{
    if (! validIndex (envelope, numEnvelopeShapes))
        return {};
    return readCurvePoints (envelopePoints[(size_t) envelope].data(), envelopeCounts[(size_t) envelope]);
}

//==============================================================================
void CurveShapeStore::loadCurveProperty (CurvePoint* array, std::atomic<int>& count,
                                         const juce::Identifier& key)
{
    // With the count at 0, a reader that loads it now sees an empty curve while the points change.
    // exchange also acquires, so the relaxed point writes below cannot move ahead of it, as they
    // could past a plain store.
    count.exchange (0);
    const auto text = parameters.state.getProperty (key).toString();
    CurvePoint parsed[maxCurvePoints];
    const int n = parseCurveText (text, parsed, maxCurvePoints);
    for (int i = 0; i < n; ++i)
        storePointRelaxed (array[i], parsed[i]);
    // Raised last, so that n does not become visible before the points it covers.
    count.exchange (n);
    revision.fetch_add (1, std::memory_order_acq_rel);
}

void CurveShapeStore::storeCurveProperty (const CurvePoint* array, const std::atomic<int>& count,
                                          const juce::Identifier& key)
{
    const int n = std::clamp (count.load(), 0, maxCurvePoints);
    // With nullptr as the undo manager the change is not undoable.
    parameters.state.setProperty (key, formatCurveText (array, n), nullptr);
}

void CurveShapeStore::loadLfoShapes()
{
    for (int i = 0; i < numLfoShapes; ++i)
        loadCurveProperty (lfoPoints[(size_t) i].data(), lfoCounts[(size_t) i], lfoShapeKey (i));
}

void CurveShapeStore::loadTrackerShapes()
{
    for (int i = 0; i < numTrackerShapes; ++i)
        loadCurveProperty (trackerPoints[(size_t) i].data(), trackerCounts[(size_t) i], trackerShapeKey (i));
}

// Call after loadLfoShapes: the release at the end also scans LFO points, and a slot held only by
// an LFO not loaded yet would lose its routes.
void CurveShapeStore::loadEnvelopeNodes()
{
    for (int e = 0; e < numEnvelopeShapes; ++e)
    {
        loadCurveProperty (envelopePoints[(size_t) e].data(), envelopeCounts[(size_t) e], envNodesKey (e));
        publishEnvelopeNodes (e);
    }
    // Kept outside the loop, because slots held by envelopes still to be loaded would look unused.
    releaseUnusedNodeSlots();
}

void CurveShapeStore::storeLfoShapeProperty (int lfo)
{
    if (validIndex (lfo, numLfoShapes))
        storeCurveProperty (lfoPoints[(size_t) lfo].data(), lfoCounts[(size_t) lfo], lfoShapeKey (lfo));
}

void CurveShapeStore::storeTrackerShapeProperty (int tracker)
{
    if (validIndex (tracker, numTrackerShapes))
        storeCurveProperty (trackerPoints[(size_t) tracker].data(), trackerCounts[(size_t) tracker],
                            trackerShapeKey (tracker));
}

void CurveShapeStore::storeEnvelopeNodesProperty (int envelope)
{
    if (validIndex (envelope, numEnvelopeShapes))
        storeCurveProperty (envelopePoints[(size_t) envelope].data(), envelopeCounts[(size_t) envelope],
                            envNodesKey (envelope));
}

// Builds the engine's copy from the edit points, which keep their own positions and order.
// Clamping and sorting happen in a local array, so only finished nodes reach the shared entry.
void CurveShapeStore::publishEnvelopeNodes (int envelope)
{
    if (! validIndex (envelope, numEnvelopeShapes))
        return;

    auto& entry = engineNodes[(size_t) envelope];
    entry.count.exchange (0);

    // Points past the engine's limit are dropped by list order, before the sort.
    const int n = std::min (std::clamp (envelopeCounts[(size_t) envelope].load(), 0, maxCurvePoints),
                            maxEngineEnvelopeNodes);
    CurvePoint nodes[maxEngineEnvelopeNodes];
    for (int i = 0; i < n; ++i)
    {
        CurvePoint p = loadPointRelaxed (envelopePoints[(size_t) envelope][(size_t) i]);
        // x = 0.05 and x = 0.1 both become 0.2; the stable sort then keeps their list order.
        p.x = std::clamp (p.x, 0.2f, 0.99999f);
        p.y = std::clamp (p.y, 0.0f, 1.0f);
        if (p.slot < 0 || p.slot > 15)
            p.slot = -1;
        nodes[i] = p;
    }
    // The envelope builder walks the nodes in x order; a loaded text may not be sorted.
    std::stable_sort (nodes, nodes + n, [] (const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    for (int i = 0; i < n; ++i)
        storePointRelaxed (entry.nodes[i], nodes[i]);

    entry.count.exchange (n);
}

//==============================================================================
bool CurveShapeStore::isNodeSlotUsed (int slot) const
{
    if (! validIndex (slot, numNodeSlots))
        return false;

    for (int e = 0; e < numEnvelopeShapes; ++e)
    {
        // Same limit as in publishEnvelopeNodes, so a point the engine does not get holds no slot.
        const int n = std::min (std::clamp (envelopeCounts[(size_t) e].load(), 0, maxCurvePoints),
                                maxEngineEnvelopeNodes);
        for (int i = 0; i < n; ++i)
            if (loadRelaxed (envelopePoints[(size_t) e][(size_t) i].slot) == slot)
                return true;
    }
    for (int l = 0; l < numLfoShapes; ++l)
    {
        const int n = std::clamp (lfoCounts[(size_t) l].load(), 0, maxCurvePoints);
        for (int i = 0; i < n; ++i)
            if (loadRelaxed (lfoPoints[(size_t) l][(size_t) i].slot) == slot)
                return true;
    }
    return false;
}

// Returns the lowest free slot, or -1 when all are taken. Nothing is reserved: until a point with
// the slot is published, the next call returns the same one. Old routes are cleared so that a new
// node does not inherit them.
int CurveShapeStore::allocateNodeSlot()
{
    for (int s = 0; s < numNodeSlots; ++s)
    {
        if (! isNodeSlotUsed (s))
        {
            clearNodeSlotRoutes (s);
            return s;
        }
    }
    return -1;
}

void CurveShapeStore::clearNodeSlotRoutes (int slot)
{
    if (! validIndex (slot, numNodeSlots))
        return;

    // A slot owns one entry in each of two destination ranges: slot 3 is the fourth level and the
    // fourth curve destination.
    const int destinations[2] = { firstNodeLevelDestination + slot, firstNodeCurveDestination + slot };
    // Cells already at 0 are skipped, so setRouteAmount runs only where there is a route to
    // remove.
    for (const int d : destinations)
        for (int s = 0; s < numModSources; ++s)
            if (std::abs (matrix.cell (s, d).amount.load()) > 1.0e-6f)
                matrix.setRouteAmount (s, d, 0.0f);
}

void CurveShapeStore::releaseUnusedNodeSlots()
{
    for (int s = 0; s < numNodeSlots; ++s)
        if (! isNodeSlotUsed (s))
            clearNodeSlotRoutes (s);
}

//==============================================================================
void CurveShapeStore::copyEnvelopeSettings (int from, int to)
{
    if (! validIndex (from, numEnvelopeShapes) || ! validIndex (to, numEnvelopeShapes) || from == to)
        return;

    const juce::String source (envelopeTable[from]);
    const juce::String target (envelopeTable[to]);

    for (const char* stage : { "-attack", "-decay", "-sustain", "-release" })
        copyParameterValue (parameters, source + stage, target + stage);

    // An id that either envelope lacks is skipped by copyParameterValue.
    for (const char* suffix : { "-delay", "-hold", "-curve-attack", "-curve-decay", "-curve-release",
                                "-keytrack", "-mode", "-sync", "-trigger" })
        copyParameterValue (parameters, source + suffix, target + suffix);

    // A slot copied along would be claimed by both envelopes, so the points go through
    // stripNodeSlots. Publishing also releases slots that only the target's old nodes used.
    setEnvelopeNodes (to, stripNodeSlots (getEnvelopeNodes (from)));
}

void CurveShapeStore::copyLfoSettings (int from, int to)
{
    if (! validIndex (from, numLfoShapes) || ! validIndex (to, numLfoShapes) || from == to)
        return;

    // Ids count from 1, and the dash keeps lfo1- from matching lfo10-.
    const juce::String sourcePrefix = "lfo" + juce::String (from + 1) + "-";
    const juce::String targetPrefix = "lfo" + juce::String (to + 1) + "-";

    for (auto* p : parameters.processor.getParameters())
    {
        const auto id = parameterIdOf (p);
        // With from = 0 and to = 2, an id lfo1-x is copied to lfo3-x.
        if (id.startsWith (sourcePrefix))
            copyParameterValue (parameters, id, targetPrefix + id.substring (sourcePrefix.length()));
    }

    setLfoShape (to, stripNodeSlots (getLfoShape (from)));
}
} // namespace vantorel
