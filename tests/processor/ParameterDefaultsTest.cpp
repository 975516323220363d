/*
 * Compares the tables of parameter defaults with expectations written out by hand: which rows
 * exist, in what order, with which value, and whether the catalogue builds the parameter from the
 * row. The helpers at the top expand name patterns into full id lists, and genericIdsOf reduces a
 * table to its generic rows so that order can be compared index by index. The tests then cover the
 * tables as a whole, the two lookup functions, a long list of sample values and the small id sets.
 * Adding or removing a row means changing the matching list and the fixed counts here too.
 */
#include "processor/ParameterDefaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace vantorel
{
namespace
{
using Ids = std::vector<std::string>;

// Keeps the order written, and would keep a repeated name as well. Both matter, because the
// finished list is compared with the table position by position.
void append (Ids& ids, std::initializer_list<const char*> names)
{
    ids.insert (ids.end(), names.begin(), names.end());
}

// Joins one prefix to each suffix in turn, so the ids of one prefix stay together: "filter2" with
// "-attack" and "-character" gives filter2-attack, then filter2-character. The suffixes carry
// their own hyphen; nothing is inserted between the parts.
void appendWithPrefix (Ids& ids, const std::string& prefix, std::initializer_list<const char*> suffixes)
{
    for (const auto* suffix : suffixes)
        ids.push_back (prefix + suffix);
}

// Puts the number straight after the prefix: ("lfo", 2, "-sync") gives "lfo2-sync" and ("macro",
// 8) gives "macro8". Turning n into a std::string first is what makes the additions join text
// instead of moving a pointer.
std::string numbered (const char* prefix, int n, const char* suffix = "")
{
    return prefix + std::to_string (n) + suffix;
}

// The table-built float parameters, in the order the catalogue creates them.
Ids expectedGenericFloatOrder()
{
    // The groups below follow no single sorting rule, so a new id has to go at exactly the place
    // its row holds in the table. Together they make the 306 ids that the order test asks for.
    Ids ids;
    append (ids,
            {"arp-vel-decay", "arp-vel-target", "arp-velocity", "chord-inversion", "chord-type",
             "compressor-ratio", "compressor-release", "compressor-threshold", "eq-mid-freq", "filter-amount",
             "filter2-amount", "filter3-amount", "filter4-amount", "eq-high", "eq-low", "eq-mid"});
    // The first filter is named in two ways: its envelope and shape ids start with "filter-", its
    // feedback, sends and output with "filter1-". Its cutoff and resonance are missing from both
    // groups because "cutoff" and "res" are not generic rows.
    append (ids, {"filter-attack", "filter-character", "filter-decay", "filter-drive", "filter-key",
                  "filter-env", "filter-release", "filter-slope", "filter-sustain", "filter-type"});
    append (ids, {"filter1-feedback", "filter1-fx-send-a", "filter1-fx-send-b", "filter1-mix", "filter1-out",
                  "filter1-out-pan"});

    // The second and third filters have 18 rows each, cutoff and resonance included, and all of
    // filter2 comes before filter3.
    for (const char* f : {"filter2", "filter3"})
        appendWithPrefix (ids, f,
                          {"-attack", "-character", "-cutoff", "-decay", "-drive", "-key", "-env",
                           "-feedback", "-fx-send-a", "-fx-send-b", "-mix", "-out", "-out-pan", "-release",
                           "-res", "-sustain", "-slope", "-type"});

    // The fourth filter has only six rows in this group, with no envelope, drive or sends. Its
    // amount row stands far above, beside the amounts of the other filters.
    append (ids, {"filter4-character", "filter4-cutoff", "filter4-mix", "filter4-res", "filter4-slope",
                  "filter4-type"});
    append (ids, {"fx-dry-level", "fx-duck", "fx-feedback", "fx-lane-a", "fx-lane-a-pan", "fx-lane-a-width",
                  "fx-lane-b", "fx-lane-b-pan", "fx-lane-b-width", "fx-send"});

    // Slot and lane alternate: fx-slot1, fx-slot1-lane, fx-slot2 and so on. Two separate loops
    // would give the same ids in the wrong order.
    for (int n = 1; n <= 6; ++n)
    {
        ids.push_back (numbered ("fx-slot", n));
        ids.push_back (numbered ("fx-slot", n, "-lane"));
    }

    append (ids, {"groove-amount", "groove-jitter", "groove-template", "key-split-note"});

    for (int n = 1; n <= 6; ++n)
        appendWithPrefix (ids, numbered ("lfo", n),
                          {"-amount", "-delay", "-direction", "-grid", "-grid-down", "-levels", "-phase",
                           "-rise", "-smooth", "-trigger"});

    append (ids, {"limiter-ceiling", "limiter-release", "modwheel-rest", "aftertouch-rest"});
    for (int n = 1; n <= 8; ++n)
        ids.push_back (numbered ("macro", n));
    append (ids, {"ms-balance", "multiband-high", "multiband-low", "multiband-mid"});

    // The first noise layer carries no number and has 12 rows; the two numbered layers below have
    // 11 each, because noise-gate exists once only.
    append (ids, {"noise-fx-send-a", "noise-fx-send-b", "noise-gate", "noise-key-high", "noise-key-low",
                  "noise-level", "noise-route-pan", "noise-route-trim", "noise-type", "noise-vel-high",
                  "noise-vel-low", "noise-width"});

    for (const char* l : {"noise2", "noise3"})
        appendWithPrefix (ids, l,
                          {"-fx-send-a", "-fx-send-b", "-key-high", "-key-low", "-level", "-route-pan",
                           "-route-trim", "-type", "-vel-high", "-vel-low", "-width"});

    for (int n = 1; n <= 3; ++n)
        appendWithPrefix (ids, numbered ("osc", n),
                          {"-fx-send-a", "-fx-send-b", "-key-high", "-key-low", "-route-pan", "-route-trim",
                           "-vel-high", "-vel-low"});

    append (ids, {"output-trim", "oversampling", "pitch-bend-range", "porta-curve"});

    // The source is the outer loop and the filter the inner one, so route-noise-f1, -f2 and -f3
    // come before route-noise2-f1. Seven sources by three filters make 21 rows.
    for (const char* s : {"noise", "noise2", "noise3", "osc1", "osc2", "osc3", "sub"})
        for (const char* f : {"-f1", "-f2", "-f3"})
            ids.push_back (std::string ("route-") + s + f);

    append (ids, {"scale-root", "scale-type"});
    for (int n = 1; n <= 4; ++n)
        ids.push_back (numbered ("lane", n, "-level"));
    append (ids, {"seq-swing", "sidechain-mix", "stereo-pan", "stereo-width"});

    append (ids, {"sub-fx-send-a", "sub-fx-send-b", "sub-level", "sub-octave", "sub-route-pan",
                  "sub-route-trim", "sub-tune", "sub-wave"});

    // Level and source alternate for each track, as the slots and their lanes do above.
    for (int n = 1; n <= 4; ++n)
    {
        ids.push_back (numbered ("track", n, "-level"));
        ids.push_back (numbered ("track", n, "-source"));
    }

    // The key and velocity limits of the sub stand in this group and not with the other sub ids
    // above, while the oscillators and noise layers keep theirs in their own groups.
    append (ids, {"transient-attack", "transient-sustain", "vel-filter", "vel-floor", "osc1-vel", "osc2-vel",
                  "osc3-vel", "sub-vel", "sub-key-high", "sub-key-low", "sub-vel-high", "sub-vel-low",
                  "noise-vel", "noise2-vel", "noise3-vel", "velocity-curve"});
    append (ids, {"voice-gain", "voice-priority", "voice-stereo-balance", "voice-stereo-decorrelation",
                  "voice-stereo-width"});
    return ids;
}

// The table-built switches, in creation order.
Ids expectedGenericSwitchOrder()
{
    Ids ids;
    append (ids, {"filter1-out-invert", "filter2-out-invert", "filter3-out-invert", "fx-chain-ab",
                  "fx-lane-a-mute", "fx-lane-b-mute"});

    for (const char* s : {"noise", "noise2", "noise3", "osc1", "osc2", "osc3", "sub"})
        appendWithPrefix (ids, s, {"-route-invert", "-route-mute", "-route-solo"});

    append (ids, {"seq-follow", "seq-notes"});
    // Here all four bipolar rows come first and all four loop rows after them, so these two loops
    // must not be merged into one.
    for (int n = 1; n <= 4; ++n)
        ids.push_back (numbered ("lane", n, "-bipolar"));
    for (int n = 1; n <= 4; ++n)
        ids.push_back (numbered ("lane", n, "-loop"));

    append (ids, {"arp-latch", "arp-on"});
    for (int n = 1; n <= 4; ++n)
        ids.push_back (numbered ("cc", n, "-learn"));

    append (ids, {"chord-on", "dc-block", "env-snap", "dither", "dyn-on", "eq-on", "filter-on", "filter2-on",
                  "filter3-on", "filter4-on", "fx-bus-on", "key-split-on"});

    for (int n = 1; n <= 6; ++n)
        appendWithPrefix (ids, numbered ("lfo", n), {"-snap", "-unipolar", "-voice"});
    for (int n = 1; n <= 8; ++n)
        ids.push_back (numbered ("macro", n, "-bipolar"));
    for (const char* l : {"noise", "noise2", "noise3"})
        appendWithPrefix (ids, l, {"-on", "-oneshot", "-sync"});

    ids.push_back ("output-mono");
    for (int n = 1; n <= 4; ++n)
        ids.push_back (numbered ("track", n, "-unipolar"));
    append (ids, {"vel-fixed", "voice-retrigger"});
    return ids;
}

// Switch rows that only supply the default of an explicitly built switch.
std::set<std::string> expectedPlainSwitchIds()
{
    // Most of these are complete ids, but "delay-sync" and "ping-pong" are suffixes: one row gives
    // the default for that switch in all six effect slots. Hard sync is listed for the second
    // oscillator alone.
    std::set<std::string> ids{
        "delay-sync",    "ping-pong",  "osc1-on",        "osc1-polarity",  "osc1-fixed",    "osc2-on",
        "osc2-polarity", "osc2-fixed", "osc2-hard-sync", "osc3-on",        "osc3-polarity", "osc3-fixed",
        "porta-always",  "seq-legato", "sub-on",         "synth-tempo-on", "voice-legato",  "voice-mono"};

    // The on and note switches of a slot have a row for each slot under the full id, unlike the
    // shared suffix rows above. These four ids by six add 24 to the 18 listed first.
    for (int n = 1; n <= 6; ++n)
    {
        ids.insert (numbered ("fx-slot", n, "-on"));
        ids.insert (numbered ("fx-slot", n, "-note"));
        ids.insert (numbered ("lfo", n, "-sync"));
        ids.insert (numbered ("lfo", n, "-rise-sync"));
    }

    // Eight numbered envelopes and ten named ones give 18 sync rows, which brings the set to 60:
    // the 157 switch rows less the 97 generic ones.
    for (int n = 1; n <= 8; ++n)
        ids.insert (numbered ("modenv", n, "-sync"));
    for (const char* e : {"filter", "filter2", "filter3", "noise-amp", "noise2-amp", "noise3-amp", "osc1-amp",
                          "osc2-amp", "osc3-amp", "sub-amp"})
        ids.insert (std::string (e) + "-sync");
    return ids;
}

// Takes the table as a reference to an array, so the row count is deduced and the loop covers the
// whole table. Row is a template parameter so that the float and switch tables can share the
// function. The ids come back in table order, with the rows that are not generic left out, so such
// a row may stand between two generic ones without upsetting the comparison.
template <typename Row, size_t numRows> Ids genericIdsOf (const Row (&rows)[numRows])
{
    Ids ids;
    for (const auto& row : rows)
        if (row.generic)
            ids.push_back (row.id);
    return ids;
}

// The sets hold std::string and therefore compare the text of the ids. A set of const char* would
// compare addresses and could let the same id through twice.
TEST (ParameterDefaults, TablesHoldTheExpectedRowsWithoutRepeats)
{
    EXPECT_EQ (std::size (floatDefaults), 813u);
    EXPECT_EQ (std::size (switchDefaults), 157u);

    std::set<std::string> floatIds;
    for (const auto& row : floatDefaults)
    {
        // This has to stop the test, since building a std::string from a null pointer is undefined
        // behaviour.
        ASSERT_NE (row.id, nullptr);
        EXPECT_TRUE (floatIds.insert (row.id).second) << "repeated float id " << row.id;
        // Defaults are stored in the normalised range of 0 to 1, whatever unit the parameter
        // shows.
        EXPECT_GE (row.value, 0.0f) << row.id;
        EXPECT_LE (row.value, 1.0f) << row.id;
    }

    std::set<std::string> switchIds;
    for (const auto& row : switchDefaults)
    {
        ASSERT_NE (row.id, nullptr);
        EXPECT_TRUE (switchIds.insert (row.id).second) << "repeated switch id " << row.id;
        // An id may stand in one table only. The float set is complete by now, which is why the
        // switch table is walked second.
        EXPECT_EQ (floatIds.count (row.id), 0u) << row.id << " is in both tables";
    }

    EXPECT_EQ (floatIds.size(), 813u);
    EXPECT_EQ (switchIds.size(), 157u);
}

TEST (ParameterDefaults, GenericFloatRowsFollowTheCreationOrder)
{
    const auto expected = expectedGenericFloatOrder();
    // Checks the handwritten list itself before the table is looked at, so a slip in the helpers
    // above is not mistaken for a wrong table.
    ASSERT_EQ (expected.size(), 306u);

    const auto actual = genericIdsOf (floatDefaults);
    // Both sizes must stop the test when wrong, because the loop below indexes both lists with one
    // counter and would otherwise read past the shorter.
    ASSERT_EQ (actual.size(), 306u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << "generic float row " << i;
}

TEST (ParameterDefaults, GenericSwitchRowsFollowTheCreationOrder)
{
    const auto expected = expectedGenericSwitchOrder();
    ASSERT_EQ (expected.size(), 97u);

    const auto actual = genericIdsOf (switchDefaults);
    ASSERT_EQ (actual.size(), 97u);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << "generic switch row " << i;

    // The remaining rows are compared as a set, so their order is free. With the ordered check
    // above, each of the 157 switch rows has to be accounted for as either generic or plain.
    std::set<std::string> plain;
    for (const auto& row : switchDefaults)
        if (!row.generic)
            plain.insert (row.id);
    EXPECT_EQ (plain, expectedPlainSwitchIds());
}

// The comparisons are exact, with no tolerance: the lookup has to hand back the very float that
// the row was written with.
TEST (ParameterDefaults, FloatLookupIsExactAndFallsBackToHalf)
{
    struct Case
    {
        const char* id;
        float expected;
    };

    // The near misses are built around "cutoff", whose own value is 1.0. A lookup that ignored
    // case, trimmed the space or accepted a shortened id would return 1.0 and fail against the
    // expected 0.5. For the delay ids, 0.5 alone does not tell whether a row was found.
    const Case cases[] = {
        {"cutoff", 1.0f},
        {"level", 0.8f},
        {"modenv1-release", 0.3205f},
        {"modenv2-release", 0.2253f},
        {"modenv5-release", 0.2253f},
        {"modenv8-release", 0.2253f},
        {"noise-amp-sustain", 1.0f},
        {"noise3-amp-sustain", 1.0f},
        {"osc1-amp-sustain", 0.7f},
        {"sub-amp-sustain", 0.7f},
        {"fx-slot3-delay-time", 0.5f}, // a slot id has no row of its own
        {"delay-time", 0.5f},
        {"", 0.5f},
        {"Cutoff", 0.5f},
        {"cutoff ", 0.5f},
        {"cutof", 0.5f},
        {"cc1-number", 0.0f},
        {"cc4-number", 0.0f},
    };

    for (const auto& c : cases)
        EXPECT_EQ (defaultValueFor (c.id), c.expected) << '"' << c.id << '"';

    // A null id has to take the same fallback as an unknown one instead of being read.
    EXPECT_EQ (defaultValueFor (nullptr), 0.5f);

    // An id that merely starts with a row's id is not that row.
    EXPECT_EQ (defaultValueFor ("cutoffx"), 0.5f);
    EXPECT_EQ (defaultValueFor ("level2"), 0.5f);
}

// Unknown switches fall back to off, so an expected false may come from a row or from no row at
// all. The comparison of the whole table further down settles which rows are on.
TEST (ParameterDefaults, SwitchLookupAndTheTrueRows)
{
    struct Case
    {
        const char* id;
        bool expected;
    };

    // "Osc1-on" differs from a row that is on by one capital only, so a lookup that ignored case
    // would fail here. The hard sync ids of the first and third oscillators have no row and take
    // the fallback.
    const Case cases[] = {
        {"osc1-on", true},         {"osc2-on", false},        {"osc3-on", false},
        {"sub-on", true},          {"filter-on", true},       {"filter2-on", false},
        {"osc2-hard-sync", false}, {"osc1-hard-sync", false}, {"osc3-hard-sync", false},
        {"delay-sync", false},     {"ping-pong", false},      {"fx-slot1-on", false},
        {"voice-retrigger", true}, {"Osc1-on", false},        {"", false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (defaultSwitchFor (c.id), c.expected) << '"' << c.id << '"';

    EXPECT_FALSE (defaultSwitchFor (nullptr));

    // Thirteen switches start on. Because whole sets are compared, a row that is switched on by
    // mistake fails just as one that is switched off does.
    const std::set<std::string> expectedTrue{
        "seq-follow", "seq-notes", "lane1-loop", "lane2-loop",      "lane3-loop", "lane4-loop", "dc-block",
        "dyn-on",     "filter-on", "fx-bus-on",  "voice-retrigger", "osc1-on",    "sub-on"};
    std::set<std::string> actualTrue;
    for (const auto& row : switchDefaults)
        if (row.value)
            actualTrue.insert (row.id);

    EXPECT_EQ (actualTrue, expectedTrue);

    // Of the thirteen rows that are on, eleven are generic; "osc1-on" and "sub-on" only lend their
    // default to switches that are built elsewhere.
    for (const auto& row : switchDefaults)
    {
        if (row.value)
        {
            const bool builtExplicitly =
                std::strcmp (row.id, "osc1-on") == 0 || std::strcmp (row.id, "sub-on") == 0;
            EXPECT_EQ (row.generic, !builtExplicitly) << row.id;
        }
    }
}

// One sample row: the lookup has to return value exactly, and generic has to match the flag in the
// table.
struct SpotValue
{
    const char* id;
    float value;
    bool generic;
};

// At least one id of every family, with its value and whether the catalogue builds it from the table.
const SpotValue spotValues[] = {
    // Core and voice
    {"res", 0.0f, false},
    {"synth-tempo", 0.357f, false},
    {"note-rate", 0.5833f, false},
    {"voice-count", 0.5833f, false},
    {"morph-quality", 0.375f, false},
    {"unison-voices", 0.0625f, false},
    {"unison-detune", 0.18f, false},
    {"porta-curve", 0.5f, true},
    {"env-grid", 0.45f, false},
    {"master-env-release", 0.5f, false},
    {"mod-global-curve", 0.5f, false},
    // Performance and global
    {"pitch-bend-range", 0.0f, true},
    {"scale-type", 0.05f, true},
    {"chord-type", 0.125f, true},
    {"groove-template", 0.125f, true},
    {"voice-stereo-width", 0.5f, true},
    {"oversampling", 0.1667f, true},
    // Macros and controller numbers
    {"macro1", 0.0f, true},
    {"macro8", 0.0f, true},
    {"cc2-number", 0.0f, false},
    // Oscillators
    {"osc1-wave", 0.0333f, false},
    {"osc2-level", 0.8f, false},
    {"osc3-morph-rate", 0.667f, false},
    {"osc1-unison", 0.0625f, false},
    {"osc2-width", 1.0f, false},
    {"osc3-xmod-source", 0.125f, false},
    {"osc1-xmod-dest", 0.125f, false},
    {"osc2-filter-cutoff", 1.0f, false},
    {"osc3-pitch-env-decay", 0.2704f, false},
    {"osc1-key-high", 1.0f, true},
    {"osc2-vel", 1.0f, true},
    {"osc3-route-trim", 1.0f, true},
    // Sub oscillator
    {"sub-spread", 0.15f, false},
    {"sub-start", 0.75f, false},
    {"sub-keytrack", 1.0f, false},
    {"sub-tune", 0.5f, true},
    {"sub-vel-high", 1.0f, true},
    // Noise layers
    {"noise-rate", 0.6042f, false},
    {"noise2-freq", 0.5f, false},
    {"noise3-type", 0.0517f, true},
    {"noise2-key-high", 1.0f, true},
    {"noise-gate", 0.0f, true},
    // Source-to-filter routing
    {"route-osc1-f1", 1.0f, true},
    {"route-osc2-f2", 1.0f, true},
    {"route-osc3-f1", 0.0f, true},
    {"route-sub-f1", 1.0f, true},
    {"route-noise2-f2", 1.0f, true},
    {"route-noise3-f3", 1.0f, true},
    // Filters
    {"filter-attack", 0.2454f, true},
    {"filter-release", 0.2253f, true},
    {"filter-mode", 0.125f, false},
    {"filter-type", 0.19767442f, true},
    {"filter2-curve-decay", 0.5f, false},
    {"filter3-cutoff", 1.0f, true},
    {"filter2-out-pan", 0.5f, true},
    {"filter1-mix", 1.0f, true},
    {"filter4-type", 0.19767442f, true},
    {"filter4-amount", 0.5f, true},
    // Mod envelopes
    {"modenv3-trigger", 0.1667f, false},
    {"modenv7-decay", 0.3155f, false},
    {"modenv1-keytrack", 0.5f, false},
    // Oscillator and sub amp envelopes
    {"osc2-amp-release", 0.3205f, false},
    {"sub-amp-attack", 0.2454f, false},
    {"osc3-amp-hold", 0.0f, false},
    // Noise amp envelopes
    {"noise-amp-attack", 0.0451f, false},
    {"noise2-amp-decay", 0.676f, false},
    {"noise3-amp-release", 0.3205f, false},
    // LFOs
    {"lfo1-rate", 0.5f, false},
    {"lfo6-wave", 0.0069f, false},
    {"lfo2-amount", 1.0f, true},
    {"lfo3-direction", 0.1667f, true},
    {"lfo4-grid", 0.2344f, true},
    {"lfo5-trigger", 0.1f, true},
    // Tracks
    {"track1-level", 1.0f, true},
    {"track4-source", 0.1f, true},
    // Arpeggiator, sequencer, lanes
    {"arp-mode", 0.045f, false},
    {"arp-shift-cycles", 0.0625f, false},
    {"arp-velocity", 1.0f, true},
    {"seq-signature", 0.3f, false},
    {"seq-trigger", 0.25f, false},
    {"seq-gate", 1.0f, false},
    {"lane2-trigger", 0.1667f, false},
    {"lane3-level", 1.0f, true},
    // Effect rack
    {"fx-slot1", 0.01923077f, true},
    {"fx-slot6", 0.01923077f, true},
    {"fx-slot1-lane", 0.1667f, true},
    {"fx-slot2-lane", 0.5f, true},
    {"fx-dry-level", 1.0f, true},
    {"fx-duck", 0.0f, true},
    // Master section
    {"compressor-threshold", 1.0f, true},
    {"compressor-ratio", 0.25f, true},
    {"limiter-ceiling", 0.975f, true},
    {"limiter-release", 0.35f, true},
    {"sidechain-mix", 0.0f, true},
    // Effect suffixes, one family after another
    {"drive-mix", 1.0f, false},
    {"rotary-speed", 0.2f, false},
    {"spectral-tilt", 0.5f, false},
    {"chorus-depth", 0.05f, false},
    {"flanger-depth", 0.6f, false},
    {"phaser-stages", 0.375f, false},
    {"exciter-focus", 1.0f, false},
    {"crush-rate", 0.3f, false},
    {"delay-feedback", 0.3f, false},
    {"delay-noise", 0.35f, false},
    {"delay-mode", 0.1667f, false},
    {"reverb-type", 0.5f, false},
    {"convolution-mix", 0.0f, false},
    {"ruin-mode", 0.1667f, false},
    {"pitch-tone", 1.0f, false},
    {"eq-low-freq", 0.35f, false},
    {"eq-mid-freq", 0.5f, true},
    {"eq-mid-q", 0.4f, false},
    {"eq-high-freq", 0.6f, false},
    {"stereo-width", 0.5f, true},
    {"stereo-balance", 0.5f, false},
    {"squash-ceiling", 0.75f, false},
    {"squash-ratio", 1.0f, false},
    {"fx-filter-type", 0.011627907f, false},
    {"fx-filter-slope", 0.125f, false},
    {"ring-freq", 0.667f, false},
    {"reson-freq", 0.4595f, false},
    {"shift-range", 0.25f, false},
    {"string-decay", 0.7f, false},
    {"vowel-mix", 0.8f, false},
    {"octsub-track", 1.0f, false},
    {"punch-mix", 1.0f, false},
    {"drift-rate", 0.3f, false},
};

// Each sample is checked twice, through the lookup and in the table. The lookup alone is not
// enough for a value of 0.5: "noise2-freq" would pass even without a row, since 0.5 is also the
// fallback.
TEST (ParameterDefaults, SpotValuesAcrossEveryFamily)
{
    for (const auto& spot : spotValues)
    {
        EXPECT_EQ (defaultValueFor (spot.id), spot.value) << spot.id;

        // The search runs on to the end and keeps the last match, which is the only one as long as
        // the test for repeats holds.
        const ParameterDefault* found = nullptr;
        for (const auto& row : floatDefaults)
            if (std::strcmp (row.id, spot.id) == 0)
                found = &row;

        ASSERT_NE (found, nullptr) << spot.id;
        EXPECT_EQ (found->generic, spot.generic) << spot.id;
    }
}

TEST (ParameterDefaults, IdTables)
{
    // Only cutoffs that come from the table are named. The plain "cutoff" is not a generic row,
    // and "filter-cutoff" is no parameter id, so the next two checks keep both out.
    EXPECT_EQ (continuousCutoffIds(),
               (std::set<juce::String>{"filter2-cutoff", "filter3-cutoff", "filter4-cutoff"}));
    EXPECT_EQ (continuousCutoffIds().count ("cutoff"), 0u);
    EXPECT_EQ (continuousCutoffIds().count ("filter-cutoff"), 0u);

    EXPECT_EQ (
        panParameterIds(),
        (std::set<juce::String>{"osc1-route-pan", "osc2-route-pan", "osc3-route-pan", "noise-route-pan",
                                "noise2-route-pan", "noise3-route-pan", "sub-route-pan", "filter1-out-pan",
                                "filter2-out-pan", "filter3-out-pan", "fx-lane-a-pan", "fx-lane-b-pan"}));

    EXPECT_EQ (filterKeyIds(), (std::set<juce::String>{"filter-key", "filter2-key", "filter3-key"}));

    // The spans are what the parameter shows at either end of its range: sub-tune reads +50.00 ct
    // at 1.0, and vel-filter reads -3.00 oct at 0.0.
    EXPECT_EQ (centSpanById(), (std::map<juce::String, float>{{"sub-tune", 50.0f}}));
    EXPECT_EQ (octaveSpanById(), (std::map<juce::String, float>{{"vel-filter", 3.0f}}));

    // Every id these tables name is a float parameter built from the defaults table.
    const auto generic = expectedGenericFloatOrder();
    const std::set<std::string> genericIds (generic.begin(), generic.end());
    // The list holds the addresses of the sets, so nothing is copied. That works only while all
    // three functions return a reference to the same type of set. The two span maps are not part
    // of this loop.
    for (const auto* table : {&continuousCutoffIds(), &panParameterIds(), &filterKeyIds()})
        for (const auto& id : *table)
            EXPECT_EQ (genericIds.count (id.toStdString()), 1u) << id;
}
} // namespace
} // namespace vantorel
