/*
 * Builds grouped choice lists whose item names come from the choice lists and the shape and noise
 * tables, and whose group titles come from index tables here or, for preset shapes, from the rows
 * themselves. The morph and shape builders walk the choices in order and let appendToRun cut them
 * into groups, while the noise builder walks its runs directly. The wave builder follows explicit
 * index lists and then sorts, which gives up choice order. Names and groups are tied by position
 * alone, so reordering a choice list means updating its index table as well.
 */
#include "ui/panel/PickerCatalogues.h"

#include "engine/voice/NoiseTypes.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "state/ChoiceLists.h"

#include <algorithm>

namespace vantorel
{
namespace
{
// Appends an item to the last entry, opening a new entry whenever the group title changes.
void appendToRun (PickerCategory& category, const juce::String& group, const juce::String& item)
{
    // Comparing with the last entry alone keeps choice order: a title that returns after another
    // one opens a second entry instead of joining the first.
    if (category.entries.empty() || category.entries.back().label != group)
        category.entries.push_back ({ group, {} });
    category.entries.back().values.add (item);
}

// A titled range of choice indices with both ends included, so 10 to 13 covers four choices.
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

// These ranges also drive the reads of noiseTypeNames in noisePickerCatalogue, so the last index
// must stay inside that table.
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

struct IndexGroup
{
    const char* group;
    std::vector<int> waves;
};

// Every built-in wave 0..72 exactly once.
const std::vector<IndexGroup>& waveGroups()
{
    static const std::vector<IndexGroup> groups = {
        { "Basic Shapes", { 0, 1, 2, 3, 12, 13, 24, 25, 26 } },
        { "Keys", { 49, 63, 64, 65, 66, 67, 68 } },
        { "Shaped Waves", { 5, 6, 7, 9, 10, 11, 15, 40, 41, 42, 44, 45, 46, 57 } },
        { "Phase & FM", { 4, 8, 14, 27, 28, 29, 30, 31, 32, 33, 35, 51, 52, 53, 54, 58 } },
        { "Vocal", { 34, 36, 37, 38, 39, 55 } },
        { "Bells & Mallets", { 17, 18, 19, 20, 21, 22, 69 } },
        { "Strings & Winds", { 47, 48, 50 } },
        { "Textures", { 16, 23, 43, 56, 59, 60, 61, 62, 70, 71, 72 } },
    };
    return groups;
}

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

PickerCategory wavePickerCatalogue()
{
    PickerCategory category { "WAVETABLE", {} };
    const auto* names = choiceNamesFor ("osc1-wave");
    if (names == nullptr)
        return category;

    for (const auto& group : waveGroups())
    {
        PickerEntry entry { group.group, {} };
        // Indices past the end of the choice list are skipped, so a shorter list gives smaller
        // groups instead of a read out of range.
        for (int wave : group.waves)
            if (wave < (int) names->size())
                entry.values.add ((*names)[(size_t) wave]);
        // Natural order compares runs of digits as numbers, so a name ending in 2 comes before the
        // same name ending in 10.
        entry.values.sortNatural();
        category.entries.push_back (std::move (entry));
    }
    std::sort (category.entries.begin(), category.entries.end(),
               [] (const PickerEntry& a, const PickerEntry& b) { return a.label.compare (b.label) < 0; });
    return category;
}

PickerCategory shapePickerCatalogue()
{
    PickerCategory category { "SHAPE", {} };
    for (int i = 0; i < lfoshapes::numFormulaShapes; ++i)
        appendToRun (category, groupOf (formulaShapeGroups, std::size (formulaShapeGroups), i),
                     lfoshapes::shapeNames[i]);
    // Presets must follow the formula shapes, because an item's place in the flattened list is its
    // choice index.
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
