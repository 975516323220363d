/*
 * Checks the picker catalogues against the choice lists of the parameters they set. Morph, shape
 * and noise are flattened and compared with the choices position by position, since a picked
 * position is used as the choice number. The wavetable catalogue is grouped and sorted instead, so
 * there only the set of names has to agree. A few fixed positions are pinned by name as well,
 * which catches a catalogue and a choice list that change together.
 */
#include "state/ChoiceLists.h"
#include "ui/panel/PickerCatalogues.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel
{
namespace
{
// A parameter without a choice list gives an empty array, which the order test rejects before it
// compares.
juce::StringArray namesOf (const char* parameterId)
{
    juce::StringArray names;
    if (const auto* list = choiceNamesFor (parameterId))
        for (const auto& name : *list)
            names.add (name);
    return names;
}

// Picking flat item k sets choice k, so a catalogue must list its parameter's choices in order.
TEST (PickerCatalogues, FlattenInTheParametersChoiceOrder)
{
    struct Case
    {
        std::function<PickerCategory()> build;
        const char* title;
        const char* parameterId;
        // Group labels with their item counts, in display order.
        std::vector<std::pair<const char*, int>> groups;
    };
    const Case cases[] = {
        { morphPickerCatalogue, "MORPH", "osc2-morph-type",
          { { "Phase", 10 }, { "Distortion", 4 }, { "Modulation", 4 }, { "Harmonic", 1 } } },
        { shapePickerCatalogue, "SHAPE", "lfo3-wave",
          { { "BASIC", 5 }, { "RAMPS", 7 }, { "PULSES", 6 }, { "RHYTHMS", 7 }, { "STAIRS", 3 }, { "RANDOM", 4 },
            { "ACCENTS", 7 }, { "DECAYS", 6 }, { "CLIMBS", 4 }, { "MELODIC", 6 }, { "SWELLS", 5 }, { "WOBBLES", 4 },
            { "KICKS", 4 }, { "ENVELOPES", 4 } } },
        { noisePickerCatalogue, "NOISE", "noise-type",
          { { "Coloured", 6 }, { "Percussive", 10 }, { "Environment", 7 }, { "Granular", 6 }, { "Deep", 6 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto category = c.build();
        EXPECT_EQ (category.title, c.title);
        // Must stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ (category.entries.size(), c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i)
        {
            EXPECT_EQ (category.entries[i].label, c.groups[i].first);
            EXPECT_EQ (category.entries[i].values.size(), c.groups[i].second) << c.groups[i].first;
        }
        const auto choices = namesOf (c.parameterId);
        // Without this, an empty catalogue and an unknown parameter id would compare as equal.
        ASSERT_FALSE (choices.isEmpty());
        EXPECT_EQ (flattenedItems (category), choices);
    }
}

// The group sizes add up to 73 (9 + 7 + 7 + 16 + 14 + 3 + 11 + 6), the number of waves. A new wave
// therefore changes both a group count here and the total below.
TEST (PickerCatalogues, WavetablesAreSortedWithinAndAcrossGroups)
{
    const auto category = wavePickerCatalogue();
    EXPECT_EQ (category.title, "WAVETABLE");
    const std::pair<const char*, int> groups[] = { { "Basic Shapes", 9 }, { "Bells & Mallets", 7 }, { "Keys", 7 },
                                                   { "Phase & FM", 16 },  { "Shaped Waves", 14 },   { "Strings & Winds", 3 },
                                                   { "Textures", 11 },    { "Vocal", 6 } };
    ASSERT_EQ (category.entries.size(), std::size (groups));
    for (size_t i = 0; i < std::size (groups); ++i)
    {
        EXPECT_EQ (category.entries[i].label, groups[i].first);
        EXPECT_EQ (category.entries[i].values.size(), groups[i].second) << groups[i].first;
    }

    const auto strings = [] (std::initializer_list<const char*> list) {
        juce::StringArray result;
        for (auto* s : list)
            result.add (s);
        return result;
    };
    // The first and last groups are spelled out to pin the order within a group, which the counts
    // can't show.
    EXPECT_EQ (category.entries[0].values,
               strings ({ "Saw Opening", "Saw Rolloff", "Saw Stack", "Saw To Square", "Sine Warp", "Square Width",
                          "Super Saw", "Triangle Bright", "Triangle To Square" }));
    EXPECT_EQ (category.entries[7].values,
               strings ({ "FM Formant", "Formant Buzz", "Formant Pair", "Formant Voice", "Formant Width", "Vowel Path" }));

    // Every wave once, whatever the order.
    auto flat = flattenedItems (category);
    auto choices = namesOf ("osc3-wave");
    EXPECT_EQ (flat.size(), 73);
    // Both lists are sorted the same way, case-sensitively, so a missing, doubled or renamed wave
    // still shows as a difference while the order drops out.
    flat.sort (false);
    choices.sort (false);
    EXPECT_EQ (flat, choices);
}

// Flat positions run on across groups, so these samples sit at group edges and shift if an earlier
// group gains or loses an item.
TEST (PickerCatalogues, SampledItems)
{
    const auto morph = flattenedItems (morphPickerCatalogue());
    // Phase takes 0 to 9 and Distortion 10 to 13, so 14 is the first item of Modulation.
    EXPECT_EQ (morph[14], "FM");
    const auto shape = flattenedItems (shapePickerCatalogue());
    // The six groups up to RANDOM hold 5 + 7 + 6 + 7 + 3 + 4 = 32 items, which makes 31 the last
    // of RANDOM; 71 is the last of the 72 shapes.
    EXPECT_EQ (shape[31], "S&H");
    EXPECT_EQ (shape[71], "Swell And Cut");
    const auto noise = flattenedItems (noisePickerCatalogue());
    // Position 5 ends the six Coloured items and 34 is the last of the 35 noises.
    EXPECT_EQ (noise[5], "Grey");
    EXPECT_EQ (noise[34], "Bass Drone");
}
} // namespace
} // namespace vantorel
