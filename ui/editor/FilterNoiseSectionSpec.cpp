/*
 * Describes the filter and noise controls as data, in three numbered columns. Each column has two
 * blocks: a strip with the main filter controls, and a detail block with the remaining filter,
 * envelope, noise and feedback controls. The block builders take the column number and derive
 * every parameter id from it. sectionOfColumns runs one builder for all columns, and
 * buildFilterNoiseSpec joins both results so that each strip is followed by its details.
 */
#include "ui/editor/FilterNoiseSectionSpec.h"

#include "ui/editor/ControlSpecBuilder.h"
#include "ui/editor/InternedIds.h"
#include "ui/editor/SectionTextHooks.h"
#include "ui/panel/PickerCatalogues.h"

namespace vantorel
{
namespace
{
using K = ControlKind;

// Filter 1's ids mostly carry no number ("filter-env"); filter n > 1 is "filter" + n + suffix.
const char* filterId (int n, const char* firstId, const char* suffix)
{
    return n == 1 ? firstId : filterSuffixedId (n, suffix);
}

constexpr int numFilterColumns = 3;

// Columns count from 1, as the id helpers expect, and the builder is called once for each in
// ascending order.
SectionSpec sectionOfColumns (const char* id, BlockSpec (*buildBlock) (int))
{
    SectionSpec section;
    section.id = id;
    section.title = "";
    section.rows = 2;
    for (int n = 1; n <= numFilterColumns; ++n)
        section.blocks.push_back (buildBlock (n));
    return section;
}
} // namespace

BlockSpec buildFilterStripBlock (int n)
{
    // Held in one variable because the Filter stepper uses this id as its own, while the Freq
    // value text and the Amount caption are given the same id along with their hooks.
    const char* type = filterId (n, "filter-type", "-type");

    BlockSpec block;
    // The text is built in a temporary juce::String that is gone after this statement, so the
    // title takes what internId returns and not a pointer into the temporary.
    block.title = internId ("FILTER/NOISE " + juce::String (n));
    block.powerId = filterId (n, "filter-on", "-on");
    block.span = 2;
    block.controls = {
        ControlSpecBuilder (filterId (n, "cutoff", "-cutoff"), "Freq")
            .valueText (filterCutoffVowelHook (n), type)
            .longCaption ("Frequency"),
        ControlSpecBuilder (filterId (n, "res", "-res"), "Reso"),
        ControlSpecBuilder (filterId (n, "filter-amount", "-amount"), "Amount")
            .captionText (filterAmountCaptionHook (n), type)
            .longCaption ("Amount"),
        ControlSpecBuilder (type, "Filter", K::ListStepper)
            .labelled()
            .plainCase()
            .choiceFilter (filterTypeIsCharacter)
            .groupByPrefix(),
    };
    return block;
}

BlockSpec buildFilterNoiseBlock (int n)
{
    BlockSpec block;
    block.title = "";
    block.span = 4;
    block.darkSurface = true;
    block.continuesStrip = true;

    // Mix calls filterSuffixedId directly, as Feedback does below, so filter 1 gets its id from
    // the suffix helper there too; the others have an unnumbered first id and go through filterId.
    block.controls = {
        ControlSpecBuilder (filterId (n, "filter-env", "-env"), "Env").bipolar(),
        ControlSpecBuilder (filterId (n, "filter-drive", "-drive"), "Drive"),
        ControlSpecBuilder (filterSuffixedId (n, "-mix"), "Mix"),
        ControlSpecBuilder (filterId (n, "filter-key", "-key"), "Key").bipolar().longCaption ("Key Follow"),
    };

    const std::vector<ControlSpec> envelope = {
        ControlSpecBuilder (filterId (n, "filter-attack", "-attack"), "Attack"),
        ControlSpecBuilder (filterId (n, "filter-decay", "-decay"), "Decay"),
        ControlSpecBuilder (filterId (n, "filter-sustain", "-sustain"), "Sustain"),
        ControlSpecBuilder (filterId (n, "filter-release", "-release"), "Release"),
    };

    // Shared by the SYNC button and the Rate field's text hook, so both refer to the same
    // parameter.
    const char* sync = noiseSuffixedId (n, "noise-sync", "-sync");
    const std::vector<ControlSpec> noise = {
        ControlSpecBuilder (noiseSuffixedId (n, "noise-level", "-level"), "Level"),
        ControlSpecBuilder (noiseSuffixedId (n, "noise-freq", "-freq"), "Frequency")
            .bipolar()
            .valueText (noiseFreqTextHook (n), noiseSuffixedId (n, "noise-type", "-type"))
            .longCaption ("Noise Frequency"),
        ControlSpecBuilder (noiseSuffixedId (n, "noise-type", "-type"), "Type", K::BubbleStepper)
            .labelled()
            .plainCase()
            .choiceGroups (noisePickerCatalogue),
        ControlSpecBuilder (noiseSuffixedId (n, "noise-rate", "-rate"), "Rate", K::DragField)
            .valueText (noiseRateTextHook (n), sync),
        ControlSpecBuilder (noiseSuffixedId (n, "noise-oneshot", "-oneshot"), "").compact().fieldSlot (1).buttonText ("1 SHOT"),
        ControlSpecBuilder (noiseSuffixedId (n, "noise-width", "-width"), "Width", K::ModField)
            .valueOnHover()
            .levelBar()
            .compact()
            .fieldSlot (2),
        ControlSpecBuilder (sync, "").compact().fieldSlot (3).buttonText ("SYNC"),
    };

    const std::vector<ControlSpec> feedback = {
        ControlSpecBuilder (filterSuffixedId (n, "-feedback"), "Feedback"),
    };

    // The ranges in the groups table depend on this order: 0 stands for block.controls and r for
    // lists[r - 1]. ENV with range 1 is the envelope, NOISE with 2 the noise list and PLAY with 3
    // the feedback. Reordering the lists without the ranges would put controls under the wrong
    // title.
    block.lists = { envelope, noise, feedback };

    //                 title     range minColumns knobCount drawerSurface longTitle powerId
    block.groups = {
        { "FILTER", 0, 4, 4, true, nullptr, nullptr },
        { "PLAY", 3, 4, 0, true, nullptr, nullptr },
        { "ENV", 1, 4, 0, true, nullptr, nullptr },
        { "NOISE", 2, 0, 4, true, "NOISE GENERATOR", noiseSuffixedId (n, "noise-on", "-on") },
    };
    return block;
}

SectionSpec buildFilterSectionSpec()
{
    return sectionOfColumns ("filter", buildFilterNoiseBlock);
}

// Despite its id, this section holds the strip blocks with cutoff, resonance, amount and filter
// type; the noise generator's controls are in the detail blocks of the "filter" section.
SectionSpec buildNoiseSectionSpec()
{
    return sectionOfColumns ("noise", buildFilterStripBlock);
}

// Starts from the filter section, so the result keeps its id "filter", its empty title and its two
// rows. The blocks come out as strip 1, details 1, strip 2, details 2, strip 3, details 3, which
// the details need because they are marked continuesStrip.
SectionSpec buildFilterNoiseSpec()
{
    auto section = buildFilterSectionSpec();
    auto details = std::move (section.blocks);
    auto strips = std::move (buildNoiseSectionSpec().blocks);

    // A moved-from vector is valid but its content is unspecified, so it is emptied before being
    // filled again.
    section.blocks.clear();
    for (size_t j = 0; j < strips.size(); ++j)
    {
        section.blocks.push_back (std::move (strips[j]));
        if (j < details.size())
            section.blocks.push_back (std::move (details[j]));
    }
    // Details beyond the number of strips are appended in order, so none is lost if the two counts
    // differ.
    for (size_t j = strips.size(); j < details.size(); ++j)
        section.blocks.push_back (std::move (details[j]));
    return section;
}
} // namespace vantorel
