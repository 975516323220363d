/*
 * Checks the lists of choice names that parameter ids lead to: which keys the table has, what each
 * checked list says and how an id finds its list. Small helpers turn literals into lists and ids,
 * so a test compares its own written-out expectation with what choiceNamesFor or choiceTable
 * returns. Contents are compared by value through listFor, while the lookup rule is compared by
 * address against the table's own entries. The order of names matters in these comparisons,
 * because a list equals another only if each position holds the same name.
 */
#include "state/ChoiceLists.h"

#include "engine/core/FxCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace vantorel
{
namespace
{
// The range constructor turns each C string into an element of the list, which lets the tests
// write expectations as plain literals and compare whole lists with one EXPECT_EQ.
ChoiceNames namesOf (std::initializer_list<const char*> names)
{
    return ChoiceNames (names.begin(), names.end());
}

// Copies the list found for an id, or gives an empty list when the lookup returns null. A missing
// id then shows up as an ordinary mismatch against the expected names and is never dereferenced.
ChoiceNames listFor (const juce::String& id)
{
    const auto* names = choiceNamesFor (id);
    return names != nullptr ? *names : ChoiceNames{};
}

// Joins the three parts without any separator, so a dash has to be part of the suffix: "osc", 2
// and "-wave" give "osc2-wave", and leaving out the suffix gives an id such as "fx-slot4".
juce::String numbered (const char* prefix, int n, const char* suffix = "")
{
    return juce::String (prefix) + juce::String (n) + suffix;
}

// Every key the catalogue expects a list for, written out from the key families.
std::set<juce::String> expectedKeys()
{
    // These 46 keys belong to no numbered loop below. The loops add 8 for tracks and lanes, 36 for
    // the lfo ids, 12 for the effect slots, 18 for the osc ids, 16 for the modenv ids and 10
    // envelope modes, which makes 146. A key written twice would collapse in the set and lower
    // that total.
    std::set<juce::String> keys{
        "filter-slope",     "filter2-slope",   "filter3-slope",    "filter4-slope",   "fx-filter-slope",
        "sub-octave",       "sub-wave",        "reverb-type",      "voice-priority",  "oversampling",
        "chord-type",       "chord-inversion", "scale-type",       "groove-template", "drive-type",
        "delay-mode",       "ruin-mode",       "flanger-polarity", "phaser-stages",   "shift-range",
        "noise-type",       "noise2-type",     "noise3-type",      "porta-curve",     "filter-type",
        "filter2-type",     "filter3-type",    "filter4-type",     "fx-filter-type",  "sub-unison",
        "sub-start",        "unison-voices",   "voice-count",      "morph-quality",   "note-rate",
        "arp-mode",         "arp-octaves",     "arp-rate-mult",    "arp-repeats",     "arp-shift",
        "arp-shift-cycles", "arp-shift-dir",   "seq-signature",    "seq-trigger",     "env-grid",
        "env-grid-down"};

    for (int n = 1; n <= 4; ++n)
    {
        keys.insert (numbered ("track", n, "-source"));
        keys.insert (numbered ("lane", n, "-trigger"));
    }

    // Six numbers times six suffixes, from "lfo1-trigger" to "lfo6-wave".
    for (int n = 1; n <= 6; ++n)
        for (const auto* suffix : {"-trigger", "-direction", "-grid", "-grid-down", "-levels", "-wave"})
            keys.insert (numbered ("lfo", n, suffix));

    for (int n = 1; n <= 6; ++n)
    {
        // The bare slot id is a key of its own, since it lists the effects a slot can hold. It is
        // separate from the "-lane" key and from the ids of the parameters inside the slot.
        keys.insert (numbered ("fx-slot", n));
        keys.insert (numbered ("fx-slot", n, "-lane"));
    }

    for (int n = 1; n <= 3; ++n)
        for (const auto* suffix : {"-wave", "-morph-type", "-xmod-source", "-unison", "-curve", "-start"})
            keys.insert (numbered ("osc", n, suffix));

    for (int n = 1; n <= 8; ++n)
    {
        keys.insert (numbered ("modenv", n, "-mode"));
        keys.insert (numbered ("modenv", n, "-trigger"));
    }

    // These prefixes are irregular, with "filter" and "noise-amp" carrying no number for the first
    // of their kind, so they are spelled out. Each becomes one key, for example "filter2-mode" or
    // "sub-amp-mode".
    for (const auto* envelope : {"filter", "filter2", "filter3", "noise-amp", "noise2-amp", "noise3-amp",
                                 "osc1-amp", "osc2-amp", "osc3-amp", "sub-amp"})
        keys.insert (juce::String (envelope) + "-mode");

    return keys;
}
} // namespace

// Compares the key sets in both directions, so a failure names the key that is absent or surplus
// and not just a wrong total. A new list in the table needs its key in expectedKeys and a change
// to both totals here.
TEST (ChoiceLists, TableHasEveryKeyAndNoOther)
{
    const auto& table = choiceTable();
    EXPECT_EQ (table.size(), 146u);

    // The expected set has its own size check, so a slip in the helper is told apart from a change
    // in the table.
    const auto expected = expectedKeys();
    EXPECT_EQ (expected.size(), 146u);

    for (const auto& key : expected)
        EXPECT_EQ (table.count (key), 1u) << key;

    for (const auto& [key, names] : table)
    {
        // Catches keys the first loop cannot see, because that one asks only for expected keys.
        // The size check after it requires at least two names, so an empty list or a single choice
        // fails.
        EXPECT_EQ (expected.count (key), 1u) << "unexpected key " << key;
        EXPECT_GE (names.size(), 2u) << key;
    }
}

// One sample or more from many of the key families, with the full text and order of the names. For
// numbered families a single number stands in, such as "lfo6-trigger", so the other numbers are
// covered here only by the key test.
TEST (ChoiceLists, ListsWrittenOutByName)
{
    // An unnamed local struct is enough, as the rows are used in this test alone. The id is also
    // streamed on failure, to show which row went wrong.
    const struct
    {
        const char* id;
        ChoiceNames names;
    } cases[] = {
        {"fx-filter-slope", namesOf ({"12 dB", "24 dB", "36 dB", "48 dB"})},
        {"sub-octave", namesOf ({"-1 Oct", "-2 Oct", "-3 Oct", "-4 Oct", "-5 Oct"})},
        {"reverb-type", namesOf ({"Small", "Medium", "Large"})},
        {"scale-type", namesOf ({"Chromatic", "Major", "Minor", "Dorian", "Mixolydian", "Harm Minor", "Penta",
                                 "Min Penta", "Blues", "Dim"})},
        {"drive-type", namesOf ({"Soft", "Hard", "Asym", "Tube", "Tape"})},
        {"track3-source", namesOf ({"Note", "Velocity", "Rel Vel", "Gate", "Inv Gate"})},
        {"lfo6-trigger", namesOf ({"Free", "Phrase", "Note", "One Shot", "Host"})},
        {"lfo2-levels", namesOf ({"0", "2", "3", "4", "5", "6", "8", "12"})},
        {"lfo1-grid-down", namesOf ({"2", "3", "4", "6", "8", "12", "16", "24", "32"})},
        {"fx-slot6-lane", namesOf ({"Series", "A", "B"})},
        {"osc2-unison", namesOf ({"1", "2", "3", "4", "5", "6", "7", "8"})},
        {"sub-start", namesOf ({"Free", "Reset"})},
        {"voice-count", namesOf ({"4", "8", "16", "32", "64", "MAX"})},
        {"note-rate", namesOf ({"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"})},
        {"arp-mode", namesOf ({"Up", "Down", "Up/Down", "Up/Down x", "Converge", "Diverge", "Thumb", "Pinky",
                               "Random", "Rand x2", "As played", "Chord"})},
        {"arp-rate-mult", namesOf ({"1/4x", "1/3x", "1/2x", "1x", "2x", "3x", "4x"})},
        {"arp-shift-cycles", namesOf ({"1 pass", "2 passes", "3 passes", "4 passes", "5 passes", "6 passes",
                                       "7 passes", "8 passes"})},
        {"seq-signature", namesOf ({"3/4", "4/4", "5/4", "7/4", "6/8"})},
        {"lane4-trigger", namesOf ({"Pattern", "Key", "Free"})},
        {"sub-amp-mode", namesOf ({"Sustain", "Loop", "Loop Free", "Through"})},
        {"modenv8-mode", namesOf ({"Sustain", "Loop", "Loop Free", "Through"})},
        {"modenv5-trigger", namesOf ({"Legato", "Phrase", "Note"})},
        {"env-grid",
         namesOf ({"5 MS", "10 MS", "25 MS", "50 MS", "100 MS", "250 MS", "500 MS", "1 S", "2 S", "5 S"})},
        {"env-grid-down", namesOf ({"1 %", "2 %", "5 %", "10 %", "20 %", "25 %", "50 %"})},
        {"osc3-morph-type", namesOf ({"Sync", "Bend +", "Bend -", "Bend +-", "PWM", "Asym +", "Asym -",
                                      "Flip", "Mirror", "Formant", "Clip", "Fold", "Saturate", "Crush", "FM",
                                      "AM", "Ring", "Noise", "Harmonics"})},
    };

    for (const auto& c : cases)
        EXPECT_EQ (listFor (c.id), c.names) << c.id;
}

// Checks lists whose names follow from their position, by computing the name or by sampling the
// places where the pattern changes.
TEST (ChoiceLists, NumberListsAndSignedShifts)
{
    const auto grid = listFor ("lfo4-grid");
    // The fatal form is needed before indexing: with a shorter list the loop would read past its
    // end.
    ASSERT_EQ (grid.size(), 32u);
    // Index and name differ by one, so index 0 is "1" and index 31 is "32".
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (grid[(size_t)i], juce::String (i + 1));

    // The shift is the index minus 12, which gives 12 negative steps, zero and 12 positive ones,
    // 25 in all. Index 11 is "-1 st", index 12 is "0 st" without a sign, and index 13 is "+1 st"
    // with an explicit plus.
    const auto shift = listFor ("arp-shift");
    ASSERT_EQ (shift.size(), 25u);
    EXPECT_EQ (shift[0], "-12 st");
    EXPECT_EQ (shift[11], "-1 st");
    EXPECT_EQ (shift[12], "0 st");
    EXPECT_EQ (shift[13], "+1 st");
    EXPECT_EQ (shift[24], "+12 st");

    EXPECT_EQ (listFor ("arp-octaves"), namesOf ({"1", "2", "3", "4"}));
    // Both ids are required by the key test to have a list of at least two names, so this cannot
    // pass there by comparing two empty lists.
    EXPECT_EQ (listFor ("unison-voices"), listFor ("osc1-unison"));
}

// Shared here means equal in content: every id of a family must give the same names in the same
// order. The test does not ask for one common list object.
TEST (ChoiceLists, FilterAndNoiseListsAreShared)
{
    const auto filters = namesOf ({"LP",
                                   "BP",
                                   "HP",
                                   "Notch",
                                   "Peak",
                                   "Phase",
                                   "Lo Shelf",
                                   "Hi Shelf",
                                   "Velvet",
                                   "Frost",
                                   "Furnace",
                                   "Hollow",
                                   "Oracle",
                                   "Feather",
                                   "Chime",
                                   "Undertow",
                                   "Shimmer",
                                   "Seesaw",
                                   "Tallow",
                                   "Rust",
                                   "Kiln",
                                   "Bleach",
                                   "Lattice",
                                   "Grit",
                                   "Cleaver",
                                   "Pane",
                                   "Canyon",
                                   "Halo",
                                   "Weave",
                                   "Velvet Fine",
                                   "Velvet Deep",
                                   "Frost Half",
                                   "Furnace Half",
                                   "Bleach Fine",
                                   "Bleach Deep",
                                   "Tallow Short",
                                   "Undertow Deep",
                                   "Grit Deep",
                                   "S&H",
                                   "Clear Ladder",
                                   "Clear Ladder Loss",
                                   "Note Comb",
                                   "Vowel"});
    // Counts the literal before it serves as the reference. A comma lost between two names would
    // make the language join them into one string, and the count would drop to 42.
    ASSERT_EQ (filters.size(), 43u);
    for (const auto* id : {"filter-type", "filter2-type", "filter3-type", "filter4-type", "fx-filter-type"})
        EXPECT_EQ (listFor (id), filters) << id;

    const auto noises = namesOf (
        {"White",         "Pink",         "Brown",          "Blue",        "Violet",        "Grey",
         "Hi-Hat Closed", "Hi-Hat Open",  "Hi-Hat Pedal",   "Snare Fizz",  "Snare Wire",    "Cymbal Wash",
         "Ride Bell",     "Shaker",       "Tambourine",     "Brush Sweep", "Vinyl Crackle", "Tape Hiss",
         "Room Tone",     "Rain Close",   "Rain Far",       "Wind Low",    "Static AM",     "Dust Sparse",
         "Dust Dense",    "Crackle Fine", "Crackle Coarse", "Geiger",      "Popcorn",       "Sub Boom",
         "Sub Drop",      "Floor Tom",    "Gong Low",       "Cave Rumble", "Bass Drone"});
    ASSERT_EQ (noises.size(), 35u);
    // The function that supplies the noise names and the three table entries must agree, so a name
    // added to one of them alone fails here.
    EXPECT_EQ (noiseTypeChoices(), noises);
    for (const auto* id : {"noise-type", "noise2-type", "noise3-type"})
        EXPECT_EQ (listFor (id), noises) << id;
}

TEST (ChoiceLists, ListsFromOtherTables)
{
    // The position of a name is part of the check, with "Empty" at index 0 and 25 effects after
    // it. All six slots must offer the same list.
    const auto effects =
        namesOf ({"Empty", "DRIVE",  "ROTARY", "SPECTRAL", "CHORUS", "FLANGER", "PHASER", "EXCITER", "CRUSH",
                  "DELAY", "REVERB", "CONV",   "RUIN",     "PITCH",  "EQ",      "STEREO", "SQUASH",  "FILTER",
                  "RING",  "RESON",  "SHIFT",  "STRING",   "VOWEL",  "SUB",     "PUNCH",  "DRIFT"});
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ (listFor (numbered ("fx-slot", n)), effects) << n;

    for (int n = 1; n <= 3; ++n)
    {
        // The long wave list is pinned by its size and four positions: 0, 1, 36 and 72. A name
        // inserted or removed in between changes the size, and a shift across a sampled position
        // changes the name found there.
        const auto waves = listFor (numbered ("osc", n, "-wave"));
        ASSERT_EQ (waves.size(), 73u);
        EXPECT_EQ (waves.front(), "Sine Warp");
        EXPECT_EQ (waves[1], "Saw Rolloff");
        EXPECT_EQ (waves[36], "Formant Voice");
        EXPECT_EQ (waves.back(), "Bloom");
    }

    for (int n = 1; n <= 6; ++n)
    {
        // Sampled like the wave lists, with index 71 as the last of 72. The neighbouring pairs 31
        // and 32, and 60 and 61, fix the order at those places exactly.
        const auto shapes = listFor (numbered ("lfo", n, "-wave"));
        ASSERT_EQ (shapes.size(), 72u);
        EXPECT_EQ (shapes[0], "Sine");
        EXPECT_EQ (shapes[13], "Pulse 1/4");
        EXPECT_EQ (shapes[31], "S&H");
        EXPECT_EQ (shapes[32], "Accent Sixteenths");
        EXPECT_EQ (shapes[60], "Wobble Accelerate");
        EXPECT_EQ (shapes[61], "Straight To Triplet");
        EXPECT_EQ (shapes[71], "Swell And Cut");
    }
}

// An id is first looked up as it stands, and only then without its slot prefix. "fx-slot" takes
// indices 0 to 6, the slot character is at 7 and the dash at 8, so the base id starts at 9.
// "fx-slot12-drive-type" has a "2" at index 8 and gets no retry, while "fx-slot1-" leaves nothing
// to look up. Matching is exact in case and blanks.
TEST (ChoiceLists, EffectSlotIdsFallBackToTheirBaseId)
{
    // Addresses are compared below, which shows that the lookup hands out the table's own entry.
    // Calling at() on a missing key throws, so the expected side cannot quietly become null.
    const auto& table = choiceTable();

    // Found directly.
    EXPECT_EQ (choiceNamesFor ("fx-slot4-lane"), &table.at ("fx-slot4-lane"));
    // Has no dash at index 8, so only the direct lookup can find it.
    EXPECT_EQ (choiceNamesFor ("fx-slot4"), &table.at ("fx-slot4"));
    EXPECT_EQ (choiceNamesFor ("reverb-type"), &table.at ("reverb-type"));

    // Retried with the part after "fx-slotN-".
    EXPECT_EQ (choiceNamesFor ("fx-slot4-drive-type"), &table.at ("drive-type"));
    EXPECT_EQ (listFor ("fx-slot4-drive-type"), namesOf ({"Soft", "Hard", "Asym", "Tube", "Tape"}));
    EXPECT_EQ (choiceNamesFor ("fx-slot3-delay-mode"), &table.at ("delay-mode"));
    // Just the slot prefix is dropped. The remainder "fx-filter-type" begins with "fx-" as well
    // and is looked up whole.
    EXPECT_EQ (choiceNamesFor ("fx-slot1-fx-filter-type"), &table.at ("fx-filter-type"));
    EXPECT_EQ (choiceNamesFor ("fx-slot6-phaser-stages"), &table.at ("phaser-stages"));

    // The rule looks only at the prefix and the dash at index 8, not at the slot character.
    EXPECT_EQ (choiceNamesFor ("fx-slotX-drive-type"), &table.at ("drive-type"));

    // No list.
    for (const auto* id : {"fx-slot12-drive-type", "fx-slot1-", "fx-slot1-volume", "fx-slot7", "fx-slot1-on",
                           "Reverb-type", "reverb-type ", "", "cutoff"})
        EXPECT_EQ (choiceNamesFor (id), nullptr) << id;
}

// Walks the flat array of slot parameter ids and requires a list exactly for the suffixes in the
// set. A new choice parameter in a slot needs its base id both in the table and here.
TEST (ChoiceLists, EveryEffectSlotChoiceParameterHasItsList)
{
    // The slot parameters whose type's base id is a key reach it through the retry.
    const std::set<juce::String> choiceSuffixes{"drive-type",     "flanger-polarity", "phaser-stages",
                                                "delay-mode",     "reverb-type",      "ruin-mode",
                                                "fx-filter-type", "fx-filter-slope",  "shift-range"};
    for (int i = 0; i < numFxSlots * fxParamsPerSlot; ++i)
    {
        const juce::String id (fxSlotParamIds[i]);
        // Drops the nine characters of "fx-slotN-", so "fx-slot3-delay-mode" becomes "delay-mode".
        // This holds for slot numbers of one digit.
        const auto suffix = id.substring (9);
        // Comparing two truth values checks both directions: a choice parameter without a list
        // fails, and so does any other parameter that happens to reach one.
        EXPECT_EQ (choiceNamesFor (id) != nullptr, choiceSuffixes.count (suffix) == 1) << id;
    }
}

// A pointer obtained before a second build must still be what the lookup returns afterwards, so
// the build may neither add keys nor replace existing entries.
TEST (ChoiceLists, BuildingAgainChangesNothing)
{
    const auto* before = choiceNamesFor ("arp-mode");
    const auto size = choiceTable().size();
    buildChoiceTable();
    EXPECT_EQ (choiceTable().size(), size);
    EXPECT_EQ (choiceNamesFor ("arp-mode"), before);
}
} // namespace vantorel
