#include "engine/modulation/ModIds.h"

#include "engine/core/FxCatalogue.h"

#include <array>
#include <cmath>
#include <iterator>
#include <unordered_map>

namespace vantorel
{
namespace
{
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

constexpr bool displayPositionsArePermutation()
{
    int seen[numModSources] {};
    for (const auto& row : sourceRows)
        if (row.displayPosition < 0 || row.displayPosition >= numModSources || seen[row.displayPosition]++ != 0)
            return false;
    return true;
}
static_assert (displayPositionsArePermutation(), "every source has its own place in the editor's list");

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

const char* const (&modSourceIds)[numModSources] = sourceLists.ids;
const ModSourceInfo (&modSourceInfo)[numModSources] = sourceLists.inDisplayOrder;
const std::uint8_t (&sourceBipolarDefaults)[numModSources] = sourceLists.bipolar;

namespace
{
struct SelfModPairList
{
    SelfModPair pairs[numSelfModPairs] {};
};

constexpr SelfModPairList deriveSelfModPairs()
{
    constexpr int lfoSettings[6] = { destLfo1Rate, destLfo1Phase, destLfo1Delay, destLfo1Rise, destLfo1Smooth, destLfo1Amount };
    SelfModPairList list {};
    int n = 0;
    for (int k = 0; k < numSourceLfos; ++k)
        for (const int setting : lfoSettings)
            list.pairs[n++] = { setting + k, srcLfo1 + k };
    for (int m = 0; m < numSourceMacros; ++m)
        list.pairs[n++] = { destMacro1 + m, srcMacro1 + m };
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
// Destinations 0 .. 326: the synthesis and master parameters.
const char* const synthesisDestinationIds[327] = {
    "pitch",
    "osc1-level",
    "osc1-pitch",
    "osc1-position",
    "osc2-level",
    "osc2-pitch",
    "osc2-position",
    "osc3-level",
    "osc3-pitch",
    "osc3-position",
    "filter1-cutoff",
    "filter1-res",
    "filter1-env",
    "modenv1-attack",
    "modenv1-decay",
    "modenv1-sustain",
    "modenv1-release",
    "modenv2-attack",
    "modenv2-decay",
    "modenv2-sustain",
    "modenv2-release",
    "filter1-attack",
    "filter1-decay",
    "filter1-sustain",
    "filter1-release",
    "noise-level",
    "level",
    "fx-send",
    "stereo-pan",
    "stereo-width",
    "output-trim",
    "eq-low",
    "eq-mid",
    "eq-high",
    "filter2-cutoff",
    "filter2-res",
    "filter2-env",
    "filter3-cutoff",
    "filter3-res",
    "filter3-env",
    "filter4-cutoff",
    "filter4-res",
    "filter4-mix",
    "noise2-level",
    "noise3-level",
    "porta-amount",
    "voice-stereo-balance",
    "voice-stereo-width",
    "osc1-vel",
    "osc2-vel",
    "osc3-vel",
    "sub-vel",
    "noise-vel",
    "noise2-vel",
    "noise3-vel",
    "vel-filter",
    "bend-range",
    "osc1-fx-send-a",
    "noise-fx-send-a",
    "osc2-fx-send-a",
    "noise2-fx-send-a",
    "osc3-fx-send-a",
    "noise3-fx-send-a",
    "osc1-fx-send-b",
    "noise-fx-send-b",
    "osc2-fx-send-b",
    "noise2-fx-send-b",
    "osc3-fx-send-b",
    "noise3-fx-send-b",
    "seq-gate",
    "seq-length",
    "seq-swing",
    "seq-rate",
    "lane1-rate",
    "lane2-rate",
    "lane3-rate",
    "lane4-rate",
    "groove-amount",
    "groove-jitter",
    "arp-gate",
    "arp-velocity",
    "arp-vel-target",
    "arp-vel-decay",
    "velocity-curve",
    "transient-attack",
    "transient-sustain",
    "multiband-low",
    "multiband-mid",
    "multiband-high",
    "compressor-threshold",
    "compressor-ratio",
    "compressor-release",
    "sidechain-mix",
    "ms-balance",
    "fx-duck",
    "fx-feedback",
    "eq-mid-freq",
    "semitones",
    "unison-detune",
    "unison-width",
    "ring-level",
    "voice-stereo-decorrelation",
    "osc1-unison",
    "osc2-unison",
    "osc3-unison",
    "osc1-unison-random",
    "osc2-unison-random",
    "osc3-unison-random",
    "osc1-spread",
    "osc2-spread",
    "osc3-spread",
    "osc1-width",
    "osc2-width",
    "osc3-width",
    "osc1-curve",
    "osc2-curve",
    "osc3-curve",
    "osc1-jitter",
    "osc2-jitter",
    "osc3-jitter",
    "osc1-phase",
    "osc2-phase",
    "osc3-phase",
    "osc1-pan",
    "osc2-pan",
    "osc3-pan",
    "osc1-xmod-depth",
    "osc2-xmod-depth",
    "osc3-xmod-depth",
    "filter1-drive",
    "filter2-drive",
    "filter3-drive",
    "filter1-character",
    "filter2-character",
    "filter3-character",
    "filter4-character",
    "osc1-filter-cutoff",
    "osc2-filter-cutoff",
    "osc3-filter-cutoff",
    "osc1-filter-mix",
    "osc2-filter-mix",
    "osc3-filter-mix",
    "noise-width",
    "noise2-width",
    "noise3-width",
    "noise-freq",
    "noise2-freq",
    "noise3-freq",
    "noise-rate",
    "noise2-rate",
    "noise3-rate",
    "noise-amp-attack",
    "noise-amp-decay",
    "noise-amp-sustain",
    "noise-amp-release",
    "noise2-amp-attack",
    "noise2-amp-decay",
    "noise2-amp-sustain",
    "noise2-amp-release",
    "noise3-amp-attack",
    "noise3-amp-decay",
    "noise3-amp-sustain",
    "noise3-amp-release",
    "noise-gate",
    "macro1",
    "macro2",
    "macro3",
    "macro4",
    "macro5",
    "macro6",
    "macro7",
    "macro8",
    "lfo1-rate",
    "lfo2-rate",
    "lfo3-rate",
    "lfo4-rate",
    "lfo5-rate",
    "lfo6-rate",
    "lfo1-phase",
    "lfo2-phase",
    "lfo3-phase",
    "lfo4-phase",
    "lfo5-phase",
    "lfo6-phase",
    "lfo1-delay",
    "lfo2-delay",
    "lfo3-delay",
    "lfo4-delay",
    "lfo5-delay",
    "lfo6-delay",
    "lfo1-rise",
    "lfo2-rise",
    "lfo3-rise",
    "lfo4-rise",
    "lfo5-rise",
    "lfo6-rise",
    "lfo1-smooth",
    "lfo2-smooth",
    "lfo3-smooth",
    "lfo4-smooth",
    "lfo5-smooth",
    "lfo6-smooth",
    "lfo1-amount",
    "lfo2-amount",
    "lfo3-amount",
    "lfo4-amount",
    "lfo5-amount",
    "lfo6-amount",
    "modenv3-attack",
    "modenv3-decay",
    "modenv3-sustain",
    "modenv3-release",
    "modenv4-attack",
    "modenv4-decay",
    "modenv4-sustain",
    "modenv4-release",
    "track1-level",
    "track2-level",
    "track3-level",
    "track4-level",
    "sub-level",
    "sub-tune",
    "sub-spread",
    "sub-drift",
    "sub-unison",
    "sub-phase",
    "sub-width",
    "osc1-morph",
    "osc2-morph",
    "osc3-morph",
    "osc1-morph-rate",
    "osc1-morph-width",
    "osc2-morph-rate",
    "osc2-morph-width",
    "osc3-morph-rate",
    "osc3-morph-width",
    "sub-fx-send-a",
    "sub-fx-send-b",
    "filter1-fx-send-a",
    "filter2-fx-send-a",
    "filter3-fx-send-a",
    "filter1-fx-send-b",
    "filter2-fx-send-b",
    "filter3-fx-send-b",
    "filter1-mix",
    "filter2-mix",
    "filter3-mix",
    "modenv5-attack",
    "modenv5-decay",
    "modenv5-sustain",
    "modenv5-release",
    "modenv6-attack",
    "modenv6-decay",
    "modenv6-sustain",
    "modenv6-release",
    "modenv7-attack",
    "modenv7-decay",
    "modenv7-sustain",
    "modenv7-release",
    "modenv8-attack",
    "modenv8-decay",
    "modenv8-sustain",
    "modenv8-release",
    "filter2-sustain",
    "filter3-sustain",
    "osc1-amp-sustain",
    "osc2-amp-sustain",
    "osc3-amp-sustain",
    "sub-amp-sustain",
    "filter2-attack",
    "filter2-decay",
    "filter2-release",
    "filter3-attack",
    "filter3-decay",
    "filter3-release",
    "osc1-amp-attack",
    "osc1-amp-decay",
    "osc1-amp-release",
    "osc2-amp-attack",
    "osc2-amp-decay",
    "osc2-amp-release",
    "osc3-amp-attack",
    "osc3-amp-decay",
    "osc3-amp-release",
    "sub-amp-attack",
    "sub-amp-decay",
    "sub-amp-release",
    "route-osc1-f1",
    "route-osc1-f2",
    "route-osc1-f3",
    "route-noise-f1",
    "route-noise-f2",
    "route-noise-f3",
    "route-osc2-f1",
    "route-osc2-f2",
    "route-osc2-f3",
    "route-noise2-f1",
    "route-noise2-f2",
    "route-noise2-f3",
    "route-osc3-f1",
    "route-osc3-f2",
    "route-osc3-f3",
    "route-noise3-f1",
    "route-noise3-f2",
    "route-noise3-f3",
    "route-sub-f1",
    "route-sub-f2",
    "route-sub-f3",
    "filter1-feedback",
    "filter2-feedback",
    "filter3-feedback",
    "osc1-route-pan",
    "osc2-route-pan",
    "osc3-route-pan",
    "noise-route-pan",
    "noise2-route-pan",
    "noise3-route-pan",
    "sub-route-pan",
    "filter1-out-pan",
    "filter2-out-pan",
    "filter3-out-pan",
    "fx-lane-a-pan",
    "fx-lane-b-pan",
    "filter1-amount",
    "filter2-amount",
    "filter3-amount",
    "filter4-amount",
};

// Destinations 1281 .. 1366: envelope curve shapes and curve-point node slots.
const char* const envelopeAndNodeDestinationIds[86] = {
    "modenv1-curve-attack",
    "modenv1-curve-decay",
    "modenv1-curve-release",
    "modenv2-curve-attack",
    "modenv2-curve-decay",
    "modenv2-curve-release",
    "modenv3-curve-attack",
    "modenv3-curve-decay",
    "modenv3-curve-release",
    "modenv4-curve-attack",
    "modenv4-curve-decay",
    "modenv4-curve-release",
    "modenv5-curve-attack",
    "modenv5-curve-decay",
    "modenv5-curve-release",
    "modenv6-curve-attack",
    "modenv6-curve-decay",
    "modenv6-curve-release",
    "modenv7-curve-attack",
    "modenv7-curve-decay",
    "modenv7-curve-release",
    "modenv8-curve-attack",
    "modenv8-curve-decay",
    "modenv8-curve-release",
    "filter-curve-attack",
    "filter-curve-decay",
    "filter-curve-release",
    "filter2-curve-attack",
    "filter2-curve-decay",
    "filter2-curve-release",
    "filter3-curve-attack",
    "filter3-curve-decay",
    "filter3-curve-release",
    "noise-amp-curve-attack",
    "noise-amp-curve-decay",
    "noise-amp-curve-release",
    "noise2-amp-curve-attack",
    "noise2-amp-curve-decay",
    "noise2-amp-curve-release",
    "noise3-amp-curve-attack",
    "noise3-amp-curve-decay",
    "noise3-amp-curve-release",
    "osc1-amp-curve-attack",
    "osc1-amp-curve-decay",
    "osc1-amp-curve-release",
    "osc2-amp-curve-attack",
    "osc2-amp-curve-decay",
    "osc2-amp-curve-release",
    "osc3-amp-curve-attack",
    "osc3-amp-curve-decay",
    "osc3-amp-curve-release",
    "sub-amp-curve-attack",
    "sub-amp-curve-decay",
    "sub-amp-curve-release",
    "node1-level",
    "node2-level",
    "node3-level",
    "node4-level",
    "node5-level",
    "node6-level",
    "node7-level",
    "node8-level",
    "node9-level",
    "node10-level",
    "node11-level",
    "node12-level",
    "node13-level",
    "node14-level",
    "node15-level",
    "node16-level",
    "node1-curve",
    "node2-curve",
    "node3-curve",
    "node4-curve",
    "node5-curve",
    "node6-curve",
    "node7-curve",
    "node8-curve",
    "node9-curve",
    "node10-curve",
    "node11-curve",
    "node12-curve",
    "node13-curve",
    "node14-curve",
    "node15-curve",
    "node16-curve",
};

static_assert (std::size (synthesisDestinationIds) == (size_t)firstFxDestination, "synthesis stretch");
static_assert (firstEnvelopeCurveDestination + std::size (envelopeAndNodeDestinationIds) ==
                   (size_t)numModDestinations,
               "envelope and node stretch");

struct DestinationTable
{
    std::array<const char*, numModDestinations> ids{};

    DestinationTable()
    {
        int d = 0;
        for (auto* id : synthesisDestinationIds)
            ids[(size_t)d++] = id;

        // The slot parameters in the catalogue's order: per slot, type by type, suffix by suffix.
        for (int slot = 0; slot < numFxSlots; ++slot)
            for (int type = 1; type < numFxTypes; ++type)
                for (int k = 0; k < fxParamCount (type); ++k)
                    ids[(size_t)d++] = fxSlotParamId (slot, type, k);

        jassert (d == firstEnvelopeCurveDestination);

        for (auto* id : envelopeAndNodeDestinationIds)
            ids[(size_t)d++] = id;
    }
};

const DestinationTable& destinationTable()
{
    static const DestinationTable table;
    return table;
}

struct StringHash
{
    size_t operator() (const juce::String& s) const noexcept { return (size_t)s.hashCode64(); }
};

using IdIndexMap = std::unordered_map<juce::String, int, StringHash>;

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

int modSourceIndex (const juce::String& id)
{
    for (int i = 0; i < numModSources; ++i)
        if (id == modSourceIds[i])
            return i;
    return -1;
}

int findModIdIndex (const juce::String& id, const char* const* table)
{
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

    const auto walk = std::fmod ((index - 4) * 0.618034 + 0.9371428 + 1000.0, 1.0);
    const auto hue = (float)(walk * 0.4861111 + 0.06944445);
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}
} // namespace vantorel
