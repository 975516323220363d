#include "processor/ChoiceLists.h"
#include "ui/panel/PickerCatalogues.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantorel
{
namespace
{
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
        ASSERT_EQ (category.entries.size(), c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i)
        {
            EXPECT_EQ (category.entries[i].label, c.groups[i].first);
            EXPECT_EQ (category.entries[i].values.size(), c.groups[i].second) << c.groups[i].first;
        }
        const auto choices = namesOf (c.parameterId);
        ASSERT_FALSE (choices.isEmpty());
        EXPECT_EQ (flattenedItems (category), choices);
    }
}

TEST (PickerCatalogues, SampledItems)
{
    const auto morph = flattenedItems (morphPickerCatalogue());
    EXPECT_EQ (morph[14], "FM");
    const auto shape = flattenedItems (shapePickerCatalogue());
    EXPECT_EQ (shape[31], "S&H");
    EXPECT_EQ (shape[71], "Swell And Cut");
    const auto noise = flattenedItems (noisePickerCatalogue());
    EXPECT_EQ (noise[5], "Grey");
    EXPECT_EQ (noise[34], "Bass Drone");
}
} // namespace
} // namespace vantorel
