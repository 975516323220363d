#include "ui/panel/PickerCatalogues.h"

#include "engine/voice/NoiseTypes.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/ChoiceLists.h"

namespace vantorel
{
namespace
{
// Appends an item to the last entry, opening a new entry whenever the group title changes.
void appendToRun (PickerCategory& category, const juce::String& group, const juce::String& item)
{
    if (category.entries.empty() || category.entries.back().label != group)
        category.entries.push_back ({ group, {} });
    category.entries.back().values.add (item);
}

struct IndexRun
{
    const char* group;
    int first;
    int last;
};

// Morph types by choice index; the choice order defines the morph type numbers.
constexpr IndexRun morphGroups[] = {
    { "Phase", 0, 9 },
    { "Distortion", 10, 13 },
    { "Modulation", 14, 17 },
    { "Harmonic", 18, 18 },
};

constexpr IndexRun noiseGroups[] = {
    { "Coloured", 0, 5 },
    { "Percussive", 6, 15 },
    { "Environment", 16, 22 },
    { "Granular", 23, 28 },
    { "Deep", 29, 34 },
};

// Groups of the 32 formula shapes; the preset shapes carry their own group titles.
constexpr IndexRun formulaShapeGroups[] = {
    { "BASIC", 0, 4 },    { "RAMPS", 5, 11 },    { "PULSES", 12, 17 },
    { "RHYTHMS", 18, 24 }, { "STAIRS", 25, 27 }, { "RANDOM", 28, 31 },
};

const char* groupOf (const IndexRun* runs, size_t count, int index)
{
    for (size_t i = 0; i < count; ++i)
        if (index >= runs[i].first && index <= runs[i].last)
            return runs[i].group;
    return "";
}
} // namespace

PickerCategory morphPickerCatalogue()
{
    PickerCategory category { "MORPH", {} };
    if (const auto* names = choiceNamesFor ("osc1-morph-type"))
        for (int i = 0; i < (int) names->size(); ++i)
            appendToRun (category, groupOf (morphGroups, std::size (morphGroups), i), (*names)[(size_t) i]);
    return category;
}

PickerCategory shapePickerCatalogue()
{
    PickerCategory category { "SHAPE", {} };
    for (int i = 0; i < lfoshapes::numFormulaShapes; ++i)
        appendToRun (category, groupOf (formulaShapeGroups, std::size (formulaShapeGroups), i),
                     lfoshapes::shapeNames[i]);
    for (const auto& row : lfoshapes::presetShapes)
        appendToRun (category, row.group, row.name);
    return category;
}

PickerCategory noisePickerCatalogue()
{
    PickerCategory category { "NOISE", {} };
    for (const auto& run : noiseGroups)
    {
        PickerEntry entry { run.group, {} };
        for (int i = run.first; i <= run.last; ++i)
            entry.values.add (noiseTypeNames[i]);
        category.entries.push_back (std::move (entry));
    }
    return category;
}

juce::StringArray flattenedItems (const PickerCategory& category)
{
    juce::StringArray items;
    for (const auto& entry : category.entries)
        items.addArray (entry.values);
    return items;
}
} // namespace vantorel
