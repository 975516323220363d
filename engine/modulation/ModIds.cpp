/*
 * Builds the id tables of the modulation matrix and the lookups from an id to its index. The
 * source lists and the self-modulation pairs are computed at compile time from one table and from
 * the named destinations. The destination ids are gathered at run time from the parameter rows, on
 * the first call that needs them, and then stay fixed. The hashed maps are built from those
 * finished tables, so a lookup gives the same index that the matrix uses for its cells.
 */
#include "engine/modulation/ModIds.h"

#include "engine/core/FxCatalogue.h"
#include "engine/core/GlobalParameterRows.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/core/VoiceParameterRows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <unordered_map>

namespace vantorel
{
namespace
{
// One source's entry; its place in sourceRows is its matrix index, so moving a row renumbers the
// source. The src constants in the header must then follow.
struct SourceRow
{
    const char* id;
    const char* tag; // two capitals
    const char* longName;
    std::int32_t kind;
    std::uint8_t shown;
    std::uint8_t bipolar; // LFOs, key trackers, voice random and pattern lanes swing both ways
    int displayPosition;  // where the editor lists it
};

// The one table of the sources, in matrix order: id, chip tag, long name, kind (see
// ModSourceInfo), offered as a chip, bipolar by default, position in the editor's list. The
// three public lists below are derived from it.
// clang-format off
constexpr SourceRow sourceRows[numModSources] = {
    { "modenv1",      "E1", "Envelope 1",          0, 1, 0,  6 },
    { "modenv2",      "E2", "Envelope 2",          0, 1, 0,  7 },
    { "modenv3",      "E3", "Envelope 3",          0, 1, 0,  8 },
    { "modenv4",      "E4", "Envelope 4",          0, 1, 0,  9 },
    { "lfo1",         "L1", "LFO 1",               0, 1, 1,  0 },
    { "lfo2",         "L2", "LFO 2",               0, 1, 1,  1 },
    { "lfo3",         "L3", "LFO 3",               0, 1, 1,  2 },
    { "lfo4",         "L4", "LFO 4",               0, 1, 1,  3 },
    { "lfo5",         "L5", "LFO 5",               0, 1, 1,  4 },
    { "lfo6",         "L6", "LFO 6",               0, 1, 1,  5 },
    { "arp",          "AR", "Arpeggiator",         3, 1, 0, 14 },
    { "velocity",     "VE", "Velocity",            4, 1, 0, 16 },
    { "aftertouch",   "AT", "Aftertouch",          4, 1, 0, 19 },
    { "modwheel",     "MW", "Mod Wheel",           4, 1, 0, 18 },
    { "expression",   "EX", "Expression",          4, 1, 0, 20 },
    { "macro1",       "M1", "Macro 1",             4, 0, 0, 22 },
    { "macro2",       "M2", "Macro 2",             4, 0, 0, 23 },
    { "macro3",       "M3", "Macro 3",             4, 0, 0, 24 },
    { "macro4",       "M4", "Macro 4",             4, 0, 0, 25 },
    { "macro5",       "M5", "Macro 5",             4, 0, 0, 26 },
    { "macro6",       "M6", "Macro 6",             4, 0, 0, 27 },
    { "macro7",       "M7", "Macro 7",             4, 0, 0, 28 },
    { "macro8",       "M8", "Macro 8",             4, 0, 0, 29 },
    { "sequencer",    "SQ", "Sequencer",           3, 1, 0, 15 },
    { "external",     "XT", "External Input",      2, 1, 0, 17 },
    { "cc1",          "K1", "MIDI CC 1",           4, 1, 0, 30 },
    { "cc2",          "K2", "MIDI CC 2",           4, 1, 0, 31 },
    { "cc3",          "K3", "MIDI CC 3",           4, 1, 0, 32 },
    { "cc4",          "K4", "MIDI CC 4",           4, 1, 0, 33 },
    { "track1",       "T1", "Key Tracker 1",       5, 1, 1, 34 },
    { "track2",       "T2", "Key Tracker 2",       5, 1, 1, 35 },
    { "track3",       "T3", "Key Tracker 3",       5, 1, 1, 36 },
    { "track4",       "T4", "Key Tracker 4",       5, 1, 1, 37 },
    { "modenv5",      "E5", "Envelope 5",          0, 1, 0, 10 },
    { "modenv6",      "E6", "Envelope 6",          0, 1, 0, 11 },
    { "modenv7",      "E7", "Envelope 7",          0, 1, 0, 12 },
    { "modenv8",      "E8", "Envelope 8",          0, 1, 0, 13 },
    { "env-filter1",  "F1", "Filter 1 Envelope",   0, 1, 0, 38 },
    { "env-filter2",  "F2", "Filter 2 Envelope",   0, 1, 0, 39 },
    { "env-filter3",  "F3", "Filter 3 Envelope",   0, 1, 0, 40 },
    { "env-noise1",   "N1", "Noise 1 Envelope",    0, 0, 0, 41 },
    { "env-noise2",   "N2", "Noise 2 Envelope",    0, 0, 0, 42 },
    { "env-noise3",   "N3", "Noise 3 Envelope",    0, 0, 0, 43 },
    { "env-osc1",     "O1", "Osc 1 Envelope",      0, 1, 0, 44 },
    { "env-osc2",     "O2", "Osc 2 Envelope",      0, 1, 0, 45 },
    { "env-osc3",     "O3", "Osc 3 Envelope",      0, 1, 0, 46 },
    { "env-sub",      "SB", "Sub Envelope",        0, 1, 0, 47 },
    { "voice-random", "RV", "Voice Random",        4, 1, 1, 21 },
    { "lane1",        "P1", "Pattern Lane 1",      3, 1, 1, 48 },
    { "lane2",        "P2", "Pattern Lane 2",      3, 1, 1, 49 },
    { "lane3",        "P3", "Pattern Lane 3",      3, 1, 1, 50 },
    { "lane4",        "P4", "Pattern Lane 4",      3, 1, 1, 51 },
};
// clang-format on

struct SourceLists
{
    const char* ids[numModSources] {};
    ModSourceInfo inDisplayOrder[numModSources] {};
    std::uint8_t bipolar[numModSources] {};
};

// Checks that each position is in range and used once; as many distinct positions as sources must
// then fill every place. A second row at 14 finds seen[14] already 1 and fails. A row left out of
// the table would be zero-filled, and its position 0 would clash with lfo1.
constexpr bool displayPositionsArePermutation()
{
    int seen[numModSources] {};
    for (const auto& row : sourceRows)
        if (row.displayPosition < 0 || row.displayPosition >= numModSources || seen[row.displayPosition]++ != 0)
            return false;
    return true;
}
static_assert (displayPositionsArePermutation(), "every source has its own place in the editor's list");

// Fills two lists by matrix index and one by display position. Row 0, modenv1 with position 6,
// lands in ids[0] and bipolar[0] but in inDisplayOrder[6], so a matrix index must not be used to
// index modSourceInfo.
constexpr SourceLists deriveSourceLists()
{
    SourceLists lists {};
    for (int i = 0; i < numModSources; ++i)
    {
        const auto& row = sourceRows[i];
        lists.ids[i] = row.id;
        lists.inDisplayOrder[row.displayPosition] = { row.id, row.tag, row.longName, row.kind, row.shown };
        lists.bipolar[i] = row.bipolar;
    }
    return lists;
}

constexpr SourceLists sourceLists = deriveSourceLists();
} // namespace

// These public names are references into sourceLists, bound at compile time, so other static
// initialisers can already use them.
const char* const (&modSourceIds)[numModSources] = sourceLists.ids;
const ModSourceInfo (&modSourceInfo)[numModSources] = sourceLists.inDisplayOrder;
const std::uint8_t (&sourceBipolarDefaults)[numModSources] = sourceLists.bipolar;

namespace
{
struct SelfModPairList
{
    SelfModPair pairs[numSelfModPairs] {};
};

// Writes the pairs one after another through n. With six LFOs that makes 36 + 8 + 16 + 4 = 64. One
// pair too many would write past the array and fail to compile, but one too few would leave a pair
// of zeros that ties destination 0 to source 0.
constexpr SelfModPairList deriveSelfModPairs()
{
    // The first LFO's destination for each setting. Adding k reaches the same setting of LFO k +
    // 1, which needs each setting's destinations to be consecutive by LFO: with k = 2,
    // destLfo1Rate + 2 pairs with source 6, lfo3.
    constexpr int lfoSettings[6] = { destLfo1Rate, destLfo1Phase, destLfo1Delay, destLfo1Rise, destLfo1Smooth, destLfo1Amount };
    SelfModPairList list {};
    int n = 0;
    for (int k = 0; k < numSourceLfos; ++k)
        for (const int setting : lfoSettings)
            list.pairs[n++] = { setting + k, srcLfo1 + k };
    for (int m = 0; m < numSourceMacros; ++m)
        list.pairs[n++] = { destMacro1 + m, srcMacro1 + m };
    // Only the first four envelopes get pairs, so isSelfModulation in the matrix does not refuse
    // envelopes 5 to 8 their own stages.
    for (int e = 0; e < 4; ++e)
        for (int stage = 0; stage < 4; ++stage)
            list.pairs[n++] = { destModEnvelopeAttacks[e] + stage, srcModEnvelope[e] };
    for (int t = 0; t < numSourceTrackers; ++t)
        list.pairs[n++] = { destTracker1Level + t, srcTrack1 + t };
    return list;
}

constexpr SelfModPairList selfModPairList = deriveSelfModPairs();
} // namespace

const SelfModPair (&selfModPairs)[numSelfModPairs] = selfModPairList.pairs;

namespace
{
// The destination ids, derived from the parameter rows: each row with a destination number puts
// its id there. The effect-slot stretch follows the slot parameter table.
class DestinationTable
{
public:
    // Effect-slot ids are stored as pointers straight away, while all other ids are first
    // collected as strings in names. The pointers into names are taken last, once no string will
    // change again.
    DestinationTable()
    {
        placeSynthesisDestinations();

        int d = firstFxDestination;
        // The order slot, type, parameter fixes the numbering of this stretch. Type 0 is skipped
        // and takes up no destinations, and d must end exactly where the envelope curves begin.
        for (int slot = 0; slot < numFxSlots; ++slot)
            for (int type = 1; type < numFxTypes; ++type)
                for (int k = 0; k < fxParamCount (type); ++k)
                    ids[(size_t) d++] = fxSlotParamId (slot, type, k);
        jassert (d == firstEnvelopeCurveDestination);

        placeCurveDestinations();

        // A null entry is one that the effect loop did not fill, so its id is in names.
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == nullptr)
                ids[i] = names[i].c_str();
        // An empty id here means that no row claimed that destination.
        jassert (std::none_of (ids.begin(), ids.end(), [] (const char* id) { return *id == 0; }));
    }

    std::array<const char*, numModDestinations> ids {};

private:
    // Owns the characters that many of the ids point to. Short strings can keep their characters
    // inside the string object, so the table must stay where it was built: a copy would hold
    // pointers into the first one.
    std::array<std::string, numModDestinations> names;

    // Rows without a destination pass noDestination and are skipped. In debug builds the assertion
    // catches a number out of range and two rows that claim the same destination.
    void place (int destination, const juce::String& id)
    {
        if (destination == noDestination)
            return;
        jassert (destination >= 0 && destination < numModDestinations && names[(size_t) destination].empty());
        names[(size_t) destination] = id.toStdString();
    }

    template <typename Row, size_t n>
    void placeSingles (const Row (&rows)[n])
    {
        // A row's own destinationId wins over its parameter id, for destinations whose id differs
        // from the parameter's.
        for (const auto& row : rows)
            place (row.destination, row.destinationId != nullptr ? row.destinationId : row.id);
    }

    // Member and array rows of a family; `name (i)` is member i's name.
    template <typename Row, size_t n, typename Name>
    void placeMembers (const Row (&rows)[n], Name&& name)
    {
        for (const auto& row : rows)
            for (size_t i = 0; i < row.destinations.size(); ++i)
                place (row.destinations[i], name ((int) i) + row.suffix);
    }

    // Layer rows whose destination id has its own suffix ("osc1-morph-amount" is "osc1-morph").
    template <typename Row, size_t n, typename Name>
    void placeLayers (const Row (&rows)[n], Name&& name)
    {
        for (const auto& row : rows)
            for (size_t i = 0; i < row.destinations.size(); ++i)
                if (row.destinationSuffix != nullptr)
                    place (row.destinations[i], name ((int) i) + row.destinationSuffix);
    }

    // The order of these calls does not matter, as each row carries its own destination number.
    void placeSynthesisDestinations()
    {
        // Turns a prefix into a function from member index to name, the form that placeMembers and
        // placeLayers expect.
        const auto member = [] (const char* prefix) { return [prefix] (int i) { return familyMember (prefix, i); }; };
        const auto sourceName = [] (int s) { return juce::String (sourceNames[s]); };

        placeSingles (engineParameterRows);
        placeSingles (globalParameterRows);
        placeLayers (oscillatorParameterRows, member ("osc"));
        placeLayers (noiseParameterRows, [] (int i) { return juce::String (noiseLayerPrefixes[i]); });
        for (const auto& row : subParameterRows)
            place (row.destinationNumber, juce::String ("sub") + row.suffix);
        for (const auto& row : filterParameterRows)
            for (int f = 0; f < 3; ++f)
                place (row.destinations[(size_t) f], filterDestinationId (f, row));

        placeMembers (laneParameterRows, member (lanePrefix));
        placeMembers (macroParameterRows, member (macroPrefix));
        placeMembers (trackerParameterRows, member (trackerPrefix));
        placeMembers (lfoCoreParameterRows, member (lfoPrefix));
        placeMembers (lfoOptionParameterRows, member (lfoPrefix));
        // An envelope's stages lie in a row from its attack destination, so stage 2 goes to attack
        // + 2, the place ModEnvelopeBank::prepare reads as sustain.
        for (int e = 0; e < 8; ++e)
            for (const auto& row : modEnvelopeStageRows)
                place (destModEnvelopeAttacks[e] + row.stage, familyMember (modEnvelopePrefix, e) + row.suffix);

        placeMembers (sourceMixParameterRows, sourceName);
        placeMembers (sourceSendParameterRows, sourceName);
        placeMembers (filterOutputParameterRows, member (filterOutputPrefix));
        for (int s = 0; s < numSignalSources; ++s)
            for (int f = 0; f < 3; ++f)
                place (sourceRouteDestination (s, f), sourceRouteId (s, f));
    }

    // Each envelope's three curve shapes, envelopes in voice slot order, then the curve nodes.
    void placeCurveDestinations()
    {
        // Each envelope takes curvesPerEnvelope places: with three curves, slot 2 and curve 1 give
        // first + 2 * 3 + 1 = first + 7. Rows without a curve are skipped.
        for (int slot = 0; slot < numEnvelopeRows; ++slot)
            for (const auto& row : envelopeParameterRows)
                if (row.curve != noDestination)
                    place (firstEnvelopeCurveDestination + slot * curvesPerEnvelope + row.curve,
                           envelopeRows[slot].prefix + juce::String (row.suffix));

        // Ids count from 1 and places from 0, so k = 0 gives node1-level and node1-curve. The
        // levels and the curves are two separate runs.
        for (int k = 0; k < numNodeDestinations; ++k)
        {
            place (firstNodeLevelDestination + k, "node" + juce::String (k + 1) + "-level");
            place (firstNodeCurveDestination + k, "node" + juce::String (k + 1) + "-curve");
        }
    }
};

static_assert (firstEnvelopeCurveDestination + numEnvelopeRows * curvesPerEnvelope == firstNodeLevelDestination,
               "the curve nodes follow the envelope curves");
static_assert (firstNodeCurveDestination + numNodeDestinations == numModDestinations, "the node curves end the list");

// The local static is built in place on the first call, by one thread while others wait, and is
// never copied, which keeps its pointers valid.
const DestinationTable& destinationTable()
{
    static const DestinationTable table;
    return table;
}

// Lets juce::String be a map key; the cast keeps only the low bits where size_t is narrower than
// 64 bits.
struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hashCode64(); }
};

using IdIndexMap = std::unordered_map<juce::String, int, StringHash>;

// Keys are copies of the ids and values their table positions. Should an id occur twice, emplace
// keeps the first position, as a linear search would.
IdIndexMap buildIdIndexMap (const char* const* table, int count)
{
    IdIndexMap map;
    map.reserve ((size_t)count);
    for (int i = 0; i < count; ++i)
        map.emplace (juce::String (table[i]), i);
    return map;
}

const IdIndexMap& sourceMap()
{
    static const IdIndexMap map = buildIdIndexMap (modSourceIds, numModSources);
    return map;
}

const IdIndexMap& destinationMap()
{
    static const IdIndexMap map = buildIdIndexMap (modDestinationIds(), numModDestinations);
    return map;
}
} // namespace

const char* const* modDestinationIds()
{
    return destinationTable().ids.data();
}

// The comparison is exact and case-sensitive. It needs no map, so it builds nothing on the first
// call.
int modSourceIndex (const juce::String& id)
{
    for (int i = 0; i < numModSources; ++i)
        if (id == modSourceIds[i])
            return i;
    return -1;
}

int findModIdIndex (const juce::String& id, const char* const* table)
{
    // The table is recognised by its address, not its contents, so a copy of the source list would
    // be searched as destinations.
    const auto& map = table == modSourceIds ? sourceMap() : destinationMap();
    const auto found = map.find (id);
    return found != map.end() ? found->second : -1;
}

int modDestinationIndex (const juce::String& id)
{
    return findModIdIndex (id, modDestinationIds());
}

juce::Colour sourceColour (int index, float saturation, float brightness)
{
    if (index < 0 || index >= numModSources)
        return juce::Colours::transparentBlack;

    // Each index advances the walk by 0.618034 and keeps the fraction. Index 4 gives 0.9371428 and
    // index 5 gives 0.5551768. Adding 1000 keeps the sum positive for indices below 4, where fmod
    // would otherwise return a negative fraction.
    const auto walk = std::fmod ((index - 4) * 0.618034 + 0.9371428 + 1000.0, 1.0);
    // Squeezes the walk into hues from about 0.069 to 0.556, or 25 to 200 degrees, so index 4
    // comes out at 0.525 and index 5 at 0.339.
    const auto hue = (float)(walk * 0.4861111 + 0.06944445);
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}
} // namespace vantorel
