/*
 * Fixes the numbering of modulation sources and destinations and the tables that hang on it. Ids
 * are turned into indices and back, so a moved, repeated or misspelled entry shows up as a
 * mismatch in one direction or the other. The same indices then serve as keys into the
 * self-modulation pairs, the bipolar defaults and the source colours, which is why a change in id
 * order affects nearly every test here. Literal numbers are used on purpose beside the named
 * constants, so that a constant that moves together with its table is still noticed.
 */
#include "engine/modulation/ModIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <utility>

namespace vantorel
{
TEST (ModIds, SourcesInMatrixOrder)
{
    // The position in this list is the source's number. Families need not be contiguous: modenv1
    // to modenv4 are 0 to 3, but modenv5 to modenv8 are 33 to 36, so an envelope's index cannot be
    // had by adding to the first one.
    const char* const expected[] = {
        "modenv1",    "modenv2",  "modenv3",     "modenv4",     "lfo1",        "lfo2",         "lfo3",
        "lfo4",       "lfo5",     "lfo6",        "arp",         "velocity",    "aftertouch",   "modwheel",
        "expression", "macro1",   "macro2",      "macro3",      "macro4",      "macro5",       "macro6",
        "macro7",     "macro8",   "sequencer",   "external",    "cc1",         "cc2",          "cc3",
        "cc4",        "track1",   "track2",      "track3",      "track4",      "modenv5",      "modenv6",
        "modenv7",    "modenv8",  "env-filter1", "env-filter2", "env-filter3", "env-noise1",   "env-noise2",
        "env-noise3", "env-osc1", "env-osc2",    "env-osc3",    "env-sub",     "voice-random", "lane1",
        "lane2",      "lane3",    "lane4",
    };
    ASSERT_EQ (std::size (expected), (size_t)numModSources);

    for (int i = 0; i < numModSources; ++i)
    {
        EXPECT_STREQ (modSourceIds[i], expected[i]) << i;
        // The dedicated lookup and the general one that takes a table must agree on each id.
        EXPECT_EQ (modSourceIndex (expected[i]), i) << expected[i];
        EXPECT_EQ (findModIdIndex (expected[i], modSourceIds), i) << expected[i];
    }
}

TEST (ModIds, SourceDisplayTableCoversEverySourceOnce)
{
    // A set drops repeats, so a duplicated id or tag among the 52 rows would leave it smaller than
    // the number of sources.
    std::set<std::string> ids, tags;
    for (const auto& row : modSourceInfo)
    {
        EXPECT_GE (modSourceIndex (row.id), 0) << row.id;
        ids.insert (row.id);
        tags.insert (row.tag);
        EXPECT_EQ (std::strlen (row.tag), 2u) << row.id;
    }
    EXPECT_EQ (ids.size(), (size_t)numModSources);
    EXPECT_EQ (tags.size(), (size_t)numModSources);

    // Display order starts with the LFOs, then all eight envelopes, and ends with the lanes.
    EXPECT_STREQ (modSourceInfo[0].id, "lfo1");
    // Six LFOs fill rows 0 to 5, so the envelopes start at 6 and, unlike in matrix order, all
    // eight stand together.
    EXPECT_STREQ (modSourceInfo[6].id, "modenv1");
    EXPECT_STREQ (modSourceInfo[13].id, "modenv8");
    EXPECT_STREQ (modSourceInfo[14].id, "arp");
    EXPECT_STREQ (modSourceInfo[51].id, "lane4");

    const struct
    {
        const char* id;
        const char* tag;
        const char* longName;
        int kind;
        int shown;
    } rows[] = {
        {"lfo3", "L3", "LFO 3", 0, 1},
        {"modenv6", "E6", "Envelope 6", 0, 1},
        {"sequencer", "SQ", "Sequencer", 3, 1},
        {"external", "XT", "External Input", 2, 1},
        {"voice-random", "RV", "Voice Random", 4, 1},
        {"macro5", "M5", "Macro 5", 4, 0},
        {"cc2", "K2", "MIDI CC 2", 4, 1},
        {"track4", "T4", "Key Tracker 4", 5, 1},
        {"env-noise2", "N2", "Noise 2 Envelope", 0, 0},
        {"env-sub", "SB", "Sub Envelope", 0, 1},
        {"lane1", "P1", "Pattern Lane 1", 3, 1},
    };
    for (const auto& expected : rows)
    {
        const auto* row =
            std::find_if (std::begin (modSourceInfo), std::end (modSourceInfo),
                          [&] (const ModSourceInfo& r) { return std::strcmp (r.id, expected.id) == 0; });
        // Has to stop the test here, since the lines below read through row and the end iterator
        // points at no entry.
        ASSERT_NE (row, std::end (modSourceInfo)) << expected.id;
        EXPECT_STREQ (row->tag, expected.tag);
        EXPECT_STREQ (row->longName, expected.longName);
        EXPECT_EQ (row->kind, expected.kind) << expected.id;
        EXPECT_EQ (row->shown, expected.shown) << expected.id;
    }
}

TEST (ModIds, DestinationIndicesOfEachStretch)
{
    // Samples taken mostly from the edges of runs, where a lost or added id shows first: one id
    // missing before "level" would put it at 25 instead of 26. The slot entries follow from 159
    // parameters per slot: slot 2 starts at 327 + 159 = 486, and six slots end at 327 + 954 - 1 =
    // 1280, right before the first curve id.
    const struct
    {
        int index;
        const char* id;
    } cases[] = {
        {0, "pitch"},
        {10, "filter1-cutoff"},
        {12, "filter1-env"},
        {16, "modenv1-release"},
        {21, "filter1-attack"},
        {26, "level"},
        {36, "filter2-env"},
        {55, "vel-filter"},
        {58, "noise-fx-send-a"},
        {68, "noise3-fx-send-b"},
        {97, "semitones"},
        {101, "voice-stereo-decorrelation"},
        {107, "osc3-unison-random"},
        {108, "osc1-spread"},
        {129, "filter1-drive"},
        {135, "filter4-character"},
        {145, "noise-freq"},
        {162, "noise3-amp-release"},
        {164, "macro1"},
        {172, "lfo1-rate"},
        {183, "lfo6-phase"},
        {202, "lfo1-amount"},
        {207, "lfo6-amount"},
        {215, "modenv4-release"},
        {219, "track4-level"},
        {226, "sub-width"},
        {235, "osc3-morph-width"},
        {243, "filter3-fx-send-b"},
        {247, "modenv5-attack"},
        {262, "modenv8-release"},
        {264, "filter3-sustain"},
        {274, "filter3-release"},
        {286, "sub-amp-release"},
        {287, "route-osc1-f1"},
        {292, "route-noise-f3"},
        {307, "route-sub-f3"},
        {317, "sub-route-pan"},
        {322, "fx-lane-b-pan"},
        {326, "filter4-amount"},
        {327, "fx-slot1-drive"},
        {327 + 159, "fx-slot2-drive"},
        {1280, "fx-slot6-drift-width"},
        {1281, "modenv1-curve-attack"},
        {1304, "modenv8-curve-release"},
        {1305, "filter-curve-attack"},
        {1313, "filter3-curve-release"},
        {1314, "noise-amp-curve-attack"},
        {1322, "noise3-amp-curve-release"},
        {1323, "osc1-amp-curve-attack"},
        {1334, "sub-amp-curve-release"},
        {1335, "node1-level"},
        {1350, "node16-level"},
        {1351, "node1-curve"},
        {1366, "node16-curve"},
    };

    const auto* ids = modDestinationIds();
    for (const auto& c : cases)
    {
        EXPECT_STREQ (ids[c.index], c.id) << c.index;
        EXPECT_EQ (modDestinationIndex (c.id), c.index) << c.id;
    }
}

TEST (ModIds, DestinationsAreDistinctAndRoundTrip)
{
    const auto* ids = modDestinationIds();
    std::set<std::string> seen;
    for (int i = 0; i < numModDestinations; ++i)
    {
        // Stops before a null entry is turned into a std::string, which is undefined behaviour.
        ASSERT_NE (ids[i], nullptr) << i;
        EXPECT_TRUE (seen.insert (ids[i]).second) << "duplicate " << ids[i];
        // This works only while ids are distinct: with a repeat, a lookup by id could give just
        // one of the two positions.
        EXPECT_EQ (modDestinationIndex (ids[i]), i) << ids[i];
        EXPECT_EQ (findModIdIndex (ids[i], ids), i) << ids[i];
    }
    // A second call returns the same table, not a new copy.
    EXPECT_EQ (modDestinationIds(), ids);
}

TEST (ModIds, EffectSlotStretchFollowsTheSlotParameterTable)
{
    const auto* ids = modDestinationIds();
    for (int slot = 0; slot < numFxSlots; ++slot)
        for (int j = 0; j < fxParamsPerSlot; ++j)
        {
            // Slots count from 0 here but from 1 in the ids, so slot 2 gives "fx-slot3-" names and
            // starts at 327 + 2 * 159 = 645.
            const int d = fxDestinationIndex (slot, j);
            EXPECT_EQ (d, 327 + slot * 159 + j);
            EXPECT_STREQ (ids[d], fxSlotParamIds[slot * fxParamsPerSlot + j]) << d;
        }

    // A slot parameter at its type's offset.
    EXPECT_STREQ (ids[fxDestinationIndex (2, fxParamOffset (fxDelay) + 7)], "fx-slot3-delay-mode");
}

TEST (ModIds, UnknownIdsAreAbsent)
{
    // Matching is exact: case, a trailing space, a bare prefix and a number past the family's end
    // all miss. "pitch" exists, but as a destination, and the two kinds of id are looked up
    // separately.
    for (const auto* id : {"", "LFO1", "lfo7", "lfo1 ", "macro9", "cc5", "modenv", "pitch"})
    {
        EXPECT_EQ (modSourceIndex (id), -1) << id;
        EXPECT_EQ (findModIdIndex (id, modSourceIds), -1) << id;
    }

    // Being a slot parameter is not enough to be a destination: the lane and on ids of a slot are
    // absent as well.
    for (const auto* id : {"", "Pitch", "lfo1", "cutoff", "filter-cutoff", "fx-slot7-drive", "fx-slot1",
                           "fx-slot1-lane", "fx-slot1-on", "node17-level", "node0-curve"})
        EXPECT_EQ (modDestinationIndex (id), -1) << id;
}

// The derived pairs are exactly the list the matrix and the state reader used when it was written
// out by hand.
TEST (ModIds, DerivedSelfModulationPairsEqualTheFormerList)
{
    // Each entry is {destination, source}. LFO destinations are grouped by control, six to a
    // group, so one LFO's own controls lie six apart: lfo1 has rate 172, phase 178, delay 184,
    // rise 190, smooth 196 and amount 202. Envelope stages lie side by side, 13 to 16 for modenv1.
    // The count is 36 for LFOs, 8 for macros, 16 for envelopes and 4 for trackers, 64 in all;
    // modenv5 to modenv8 have no pairs.
    const SelfModPair former[] = {
        {172, 4},  {178, 4},  {184, 4},  {190, 4},  {196, 4},  {202, 4},  {173, 5},  {179, 5},
        {185, 5},  {191, 5},  {197, 5},  {203, 5},  {174, 6},  {180, 6},  {186, 6},  {192, 6},
        {198, 6},  {204, 6},  {175, 7},  {181, 7},  {187, 7},  {193, 7},  {199, 7},  {205, 7},
        {176, 8},  {182, 8},  {188, 8},  {194, 8},  {200, 8},  {206, 8},  {177, 9},  {183, 9},
        {189, 9},  {195, 9},  {201, 9},  {207, 9},  {164, 15}, {165, 16}, {166, 17}, {167, 18},
        {168, 19}, {169, 20}, {170, 21}, {171, 22}, {13, 0},   {14, 0},   {15, 0},   {16, 0},
        {17, 1},   {18, 1},   {19, 1},   {20, 1},   {208, 2},  {209, 2},  {210, 2},  {211, 2},
        {212, 3},  {213, 3},  {214, 3},  {215, 3},  {216, 29}, {217, 30}, {218, 31}, {219, 32},
    };
    ASSERT_EQ ((int) std::size (former), numSelfModPairs);
    for (int i = 0; i < numSelfModPairs; ++i)
    {
        EXPECT_EQ (selfModPairs[i].destination, former[i].destination) << i;
        EXPECT_EQ (selfModPairs[i].source, former[i].source) << i;
    }

    // The envelope constants come from an array because the eight indices are split into two runs.
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ (modSourceIndex ("modenv" + juce::String (e + 1)), srcModEnvelope[e]) << e;
    const std::pair<const char*, int> named[] = {
        { "arp", srcArp },           { "velocity", srcVelocity }, { "aftertouch", srcAftertouch },
        { "modwheel", srcModwheel }, { "expression", srcExpression }, { "sequencer", srcSequencer },
        { "external", srcExternal }, { "cc1", srcCc1 },           { "env-sub", srcSubEnvelope },
        { "voice-random", srcVoiceRandom }, { "lane1", srcLane1 },
    };
    for (const auto& [id, index] : named)
        EXPECT_EQ (modSourceIndex (id), index) << id;
    EXPECT_EQ (modSourceIndex ("lfo1"), srcLfo1);
    // Checking the first and last of a numbered family ties its start and its count together: for
    // the LFOs 4 + 6 - 1 = 9.
    EXPECT_EQ (modSourceIndex ("lfo" + juce::String (numSourceLfos)), srcLfo1 + numSourceLfos - 1);
    EXPECT_EQ (modSourceIndex ("macro1"), srcMacro1);
    EXPECT_EQ (modSourceIndex ("macro" + juce::String (numSourceMacros)), srcMacro1 + numSourceMacros - 1);
    EXPECT_EQ (modSourceIndex ("track1"), srcTrack1);
    EXPECT_EQ (modSourceIndex ("track" + juce::String (numSourceTrackers)), srcTrack1 + numSourceTrackers - 1);
}

TEST (ModIds, SelfModulationPairs)
{
    const auto* ids = modDestinationIds();

    const int lfo1Destinations[] = {172, 178, 184, 190, 196, 202};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ (selfModPairs[k].destination, lfo1Destinations[k]);
        EXPECT_EQ (selfModPairs[k].source, 4);
    }

    // Table order: LFOs, macros, mod envelopes 1-4, trackers.
    EXPECT_EQ (selfModPairs[35].destination, 207);
    EXPECT_EQ (selfModPairs[35].source, 9);
    EXPECT_EQ (selfModPairs[36].destination, 164);
    EXPECT_EQ (selfModPairs[36].source, 15);
    EXPECT_EQ (selfModPairs[44].destination, 13);
    EXPECT_EQ (selfModPairs[44].source, 0);
    EXPECT_EQ (selfModPairs[59].destination, 215);
    EXPECT_EQ (selfModPairs[59].source, 3);
    EXPECT_EQ (selfModPairs[63].destination, 219);
    EXPECT_EQ (selfModPairs[63].source, 32);

    std::set<int> destinations;
    for (const auto& pair : selfModPairs)
    {
        EXPECT_TRUE (destinations.insert (pair.destination).second) << pair.destination;
        // Both bounds are asserted because the pair is used as an index into the two id tables
        // just below.
        ASSERT_GE (pair.source, 0);
        ASSERT_LT (pair.source, numModSources);
        ASSERT_GE (pair.destination, 0);
        ASSERT_LT (pair.destination, numModDestinations);

        // Each pair ties a source to one of its own controls.
        const std::string source (modSourceIds[pair.source]);
        const std::string destination (ids[pair.destination]);
        // A macro's destination has the same id as its source; the others add a hyphen and a
        // control name. Searching from position 0 accepts a match at the start only, and the
        // hyphen keeps "lfo1" from matching a longer number such as "lfo10-rate".
        EXPECT_TRUE (destination == source || destination.rfind (source + "-", 0) == 0)
            << source << " -> " << destination;
    }
    EXPECT_EQ (destinations.size(), 64u);
}

TEST (ModIds, BipolarDefaults)
{
    // These are the LFOs (4 to 9), the key trackers (29 to 32), voice-random (47) and the pattern
    // lanes (48 to 51).
    const std::set<int> bipolar{4, 5, 6, 7, 8, 9, 29, 30, 31, 32, 47, 48, 49, 50, 51};
    for (int i = 0; i < numModSources; ++i)
        EXPECT_EQ (sourceBipolarDefaults[i], bipolar.count (i) == 1 ? 1 : 0) << modSourceIds[i];
}

TEST (ModIds, SourceColoursWalkTheHueWheel)
{
    // Hue of index i: frac((i - 4) * 0.618034 + 0.9371428) * 0.4861111 + 0.06944445.
    const struct
    {
        // Index 5 gives frac(1.5551768) = 0.5551768, times 0.4861111 plus 0.06944445 = 0.339322.
        // Index 0 starts from -1.534993, whose fraction must be taken downwards as 0.465007;
        // keeping the negative sign would give a different hue.
        int index;
        float hue;
    } cases[] = {{4, 0.525000f}, {5, 0.339322f}, {0, 0.295489f}};

    for (const auto& c : cases)
    {
        const auto colour = sourceColour (c.index);
        const auto expected = juce::Colour::fromHSV (c.hue, 0.55f, 0.98f, 1.0f);
        EXPECT_EQ (colour.getAlpha(), 255);
        // Channels may differ by one step, which leaves room for rounding to 8 bits.
        EXPECT_NEAR (colour.getRed(), expected.getRed(), 1) << c.index;
        EXPECT_NEAR (colour.getGreen(), expected.getGreen(), 1) << c.index;
        EXPECT_NEAR (colour.getBlue(), expected.getBlue(), 1) << c.index;
    }

    // An index outside 0 to 51 gives a fully transparent colour.
    EXPECT_EQ (sourceColour (-1).getAlpha(), 0);
    EXPECT_EQ (sourceColour (52).getAlpha(), 0);
}
} // namespace vantorel
