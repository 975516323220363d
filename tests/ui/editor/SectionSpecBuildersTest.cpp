/*
 * Checks the tables from which the editor's sections are built: oscillators, filter and noise, the
 * voice strip and the rack that joins them. Each test calls a builder and compares the returned
 * plain data with expected rows, so no editor or window is made. Ids are put together from a
 * prefix and a suffix, and the position of a block, list or control is part of what is checked.
 * Sizes are asserted before indexing wherever a later index relies on them.
 */
#include "ui/editor/FilterNoiseSectionSpec.h"
#include "ui/editor/OscillatorSectionSpec.h"
#include "ui/editor/SectionTextHooks.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/panel/PickerCatalogues.h"
#include "SpecTestSupport.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
using K = ControlKind;

using test::idsOf;
using test::text;

// A section's pages, dealt out as the rack does it: a control outside the field row opens a new
// page when it asks for one or when five counted controls are on the page, never before the first.
std::vector<juce::StringArray> pagesOf (const std::vector<ControlSpec>& more)
{
    std::vector<juce::StringArray> pages;
    int counted = 0;
    for (const auto& c : more)
    {
        // Testing counted > 0 keeps a page that so far holds only field row controls from being
        // closed, even when newPage is set. Six counted controls without newPage give pages of
        // five and one; a field row control joins the current page however full it is.
        if (! c.inFieldRow && ! pages.empty() && counted > 0 && (c.newPage || counted >= 5))
        {
            pages.emplace_back();
            counted = 0;
        }
        // The first page is made only when a control arrives, so an empty list gives no pages
        // rather than one empty page.
        if (pages.empty())
            pages.emplace_back();
        pages.back().add (c.parameterId);
        // Runs after a possible page break, so the control that opened a page counts as its first.
        if (! c.inFieldRow)
            ++counted;
    }
    return pages;
}

juce::StringArray ids (std::initializer_list<const char*> list)
{
    return test::strings (list);
}

TEST (OscillatorSpec, SectionFieldsDisplayAndSends)
{
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        // All ids of an oscillator start with this prefix, for example osc2-level, whereas the
        // send ids carry it in the middle, as in route-osc2-f3.
        const juce::String p = "osc" + juce::String (n);
        const auto spec = buildOscillatorSpec (n);
        EXPECT_EQ (text (spec.id), p);
        EXPECT_EQ (text (spec.title), "OSC " + juce::String (n));
        EXPECT_EQ (text (spec.powerId), p + "-on");
        EXPECT_EQ (spec.rows, 2);
        // The section builder leaves the column at -1; the rack builder fills it in, as the
        // standing rack test shows.
        EXPECT_EQ (spec.column, -1);
        EXPECT_EQ (spec.sendsSlot, 3);
        EXPECT_TRUE (spec.blocks.empty());
        EXPECT_FALSE (spec.compact || spec.fullWidth || spec.gradientBackdrop);

        const auto& d = spec.display;
        // This array and the suffixes below are paired by index, so a new display id has to be
        // added at the same place in both, and the loop bound of 8 raised.
        const char* displayIds[] = { d.waveId, d.positionId, d.phaseId, d.pitchId,
                                     d.fixedId, d.jitterId, d.morphTypeId, d.morphAmountId };
        const char* suffixes[] = { "-wave", "-position", "-phase", "-pitch", "-fixed", "-jitter", "-morph-type", "-morph-amount" };
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (text (displayIds[i]), p + suffixes[i]);
        EXPECT_EQ (text (spec.morphTypeId), p + "-morph-type");
        EXPECT_EQ (text (spec.morphAmountId), p + "-morph-amount");

        // An assertion, because the loop indexes the sends and would read past the end of a
        // shorter list.
        ASSERT_EQ (spec.sends.size(), 3u);
        for (int k = 1; k <= 3; ++k)
        {
            // Filters are numbered from 1 and the vector from 0, so k = 3 reads element 2 and
            // expects the caption F3.
            const auto& send = spec.sends[(size_t) k - 1];
            EXPECT_EQ (text (send.parameterId), "route-osc" + juce::String (n) + "-f" + juce::String (k));
            EXPECT_EQ (text (send.caption), "F" + juce::String (k));
            EXPECT_EQ (text (send.longCaption), "Send to Filter " + juce::String (k));
            EXPECT_FALSE (send.bipolar);
        }

        // One expected row per front control, in display order. The phase id also appears among
        // the display ids above, so renaming it touches both tables.
        struct Front
        {
            const char* suffix;
            const char* caption;
            K kind;
            bool bipolar;
        };
        const Front front[] = {
            { "-level", "Level", K::Knob, false },
            { "-pan", "Pan", K::PieDial, true },
            { "-phase", "Phase", K::PieDial, false },
            { "-filter-mix", "Pre-Mix", K::PieDial, false },
        };
        ASSERT_EQ (spec.frontControls.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& c = spec.frontControls[i];
            EXPECT_EQ (text (c.parameterId), p + front[i].suffix);
            EXPECT_EQ (text (c.caption), front[i].caption);
            EXPECT_EQ (c.kind, front[i].kind);
            EXPECT_EQ (c.bipolar, front[i].bipolar);
            EXPECT_TRUE (c.inStrip);
        }
    }
}

TEST (OscillatorSpec, MoreControlsFallOntoToneUniPitchAndMorphPages)
{
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        const juce::String p = "osc" + juce::String (n);
        const auto spec = buildOscillatorSpec (n);
        const auto& more = spec.moreControls;
        // The pages below add up to 4 + 6 + 5 + 2 = 17 controls; the second oscillator has one
        // more, its hard sync, at the end of the first page.
        ASSERT_EQ (more.size(), n == 2 ? 18u : 17u);

        auto tone = ids ({ "-filter-cutoff", "-start", "-polarity", "-split" });
        if (n == 2)
            tone.add ("-hard-sync");
        // Only suffixes are listed; the prefix is added before comparing. The second page has six
        // ids, which pagesOf allows only because at least one of them is in the field row and so
        // is not counted.
        const std::vector<juce::StringArray> expected = {
            tone,
            ids ({ "-unison", "-spread", "-unison-random", "-curve", "-width", "-jitter" }),
            ids ({ "-pitch-env", "-pitch-env-attack", "-pitch-env-decay", "-pitch-env-curve", "-fixed" }),
            ids ({ "-morph-rate", "-morph-width" }),
        };
        const auto pages = pagesOf (more);
        // The page counts have to agree first, since the loop uses one index for both lists.
        ASSERT_EQ (pages.size(), expected.size());
        for (size_t page = 0; page < pages.size(); ++page)
        {
            juce::StringArray withPrefix;
            for (const auto& suffix : expected[page])
                withPrefix.add (p + suffix);
            EXPECT_EQ (pages[page], withPrefix) << "page " << page + 1;
        }

        // Pie dials belong to the front controls; none may turn up on the further pages.
        for (const auto& c : more)
        {
            EXPECT_NE (c.kind, K::PieDial) << c.parameterId;
            EXPECT_NE (c.kind, K::SteppedPieDial) << c.parameterId;
        }
        // Returns a reference into spec, or to an empty static control when the id is missing. The
        // miss is recorded as a failure, and the checks that follow can still run instead of
        // reading a bad reference.
        const auto find = [&more, &p] (const char* suffix) -> const ControlSpec& {
            for (const auto& c : more)
                if (text (c.parameterId) == p + suffix)
                    return c;
            static const ControlSpec none;
            ADD_FAILURE() << "no " << suffix;
            return none;
        };
        EXPECT_EQ (find ("-start").kind, K::SteppedKnob);
        EXPECT_EQ (find ("-unison").kind, K::SteppedKnob);
        EXPECT_EQ (find ("-curve").kind, K::CycleField);
        EXPECT_EQ (find ("-width").kind, K::ModField);
        EXPECT_EQ (find ("-fixed").kind, K::Knob);
        EXPECT_EQ (find ("-curve").fieldSlot, 1);
        EXPECT_EQ (find ("-width").fieldSlot, 2);
        EXPECT_EQ (find ("-fixed").fieldSlot, 0);
        EXPECT_TRUE (find ("-pitch-env").bipolar);
        EXPECT_EQ (text (find ("-filter-cutoff").longCaption), "Pre-Filter Cutoff");
        EXPECT_EQ (text (find ("-jitter").longCaption), "Phase & Frame Jitter");

        // These four shape the unison, so they dim with its parameter. The mask has only bit 0
        // set, so they are dimmed at the first of the eight choices and live at the other seven.
        for (auto* suffix : { "-spread", "-unison-random", "-curve", "-width" })
        {
            const auto& c = find (suffix);
            EXPECT_EQ (text (c.dimmingParameterId), p + "-unison") << suffix;
            EXPECT_EQ (c.dimmingChoiceCount, 8);
            EXPECT_EQ (c.dimmingMask, 1u);
        }
    }
}

TEST (OscillatorSpec, MorphRateAndWidthAreLiveOnlyForTheTypesTheyShape)
{
    // Which morph types leave each control undimmed, by name from the morph picker.
    const auto names = flattenedItems (morphPickerCatalogue());
    // The number 19 recurs below as the choice count, the loop bound and the shift, so adding a
    // morph type means changing all of them.
    ASSERT_EQ (names.size(), 19);

    const auto spec = buildOscillatorSpec (2);
    // Types are given by name instead of as a mask, so a failure shows which type is wrong. The
    // names must stand in picker order, because the live list is gathered in that order.
    struct Case
    {
        const char* id;
        juce::StringArray live;
    };
    const Case cases[] = {
        { "osc2-morph-rate", ids ({ "AM", "Ring" }) },
        { "osc2-morph-width", ids ({ "Clip", "Fold", "Saturate", "Crush", "AM", "Ring", "Noise" }) },
    };
    for (const auto& c : cases)
    {
        const ControlSpec* control = nullptr;
        for (const auto& m : spec.moreControls)
            if (text (m.parameterId) == c.id)
                control = &m;
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_EQ (text (control->dimmingParameterId), "osc2-morph-type");
        EXPECT_EQ (control->dimmingChoiceCount, 19);

        juce::StringArray live;
        // A set bit dims the control for that type and a clear bit leaves it live. With two live
        // types the rate's mask has 17 bits set, with seven the width's has 12. This holds only
        // while picker order and choice order agree.
        for (int type = 0; type < 19; ++type)
            if ((control->dimmingMask & (1u << type)) == 0)
                live.add (names[type]);
        EXPECT_EQ (live, c.live) << c.id;
        // Bits 0 to 18 cover the 19 types; a bit above them would stand for no choice, and the
        // loop would not notice it.
        EXPECT_EQ (control->dimmingMask >> 19, 0u) << c.id;
    }
}

TEST (FilterNoiseSpec, BlocksAlternateStripAndDetailPerColumn)
{
    const auto spec = buildFilterNoiseSpec();
    EXPECT_EQ (text (spec.id), "filter");
    EXPECT_EQ (text (spec.title), "");
    EXPECT_EQ (spec.rows, 2);
    EXPECT_FALSE (spec.fullWidth); // the rack builder sets it
    ASSERT_EQ (spec.blocks.size(), 6u);

    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        // Each filter owns two neighbouring blocks, the strip at 2n - 2 and its detail at 2n - 1,
        // so filter 3 uses blocks 4 and 5. Their spans of 2 and 4 make 18 columns for three
        // filters.
        const auto& strip = spec.blocks[(size_t) (2 * n - 2)];
        const auto& detail = spec.blocks[(size_t) (2 * n - 1)];
        EXPECT_EQ (text (strip.title), "FILTER/NOISE " + juce::String (n));
        EXPECT_EQ (strip.span, 2);
        EXPECT_FALSE (strip.darkSurface || strip.continuesStrip);
        EXPECT_TRUE (strip.groups.empty());
        EXPECT_EQ (strip.controls.size(), 4u);

        EXPECT_EQ (text (detail.title), "");
        // The power switch sits on the strip block alone, and the detail block continues that
        // strip without a title or switch of its own.
        EXPECT_EQ (detail.powerId, nullptr);
        EXPECT_EQ (detail.span, 4);
        EXPECT_TRUE (detail.darkSurface && detail.continuesStrip);
        EXPECT_EQ (detail.controls.size(), 4u);
        ASSERT_EQ (detail.lists.size(), 3u);
        EXPECT_EQ (detail.lists[0].size(), 4u);
        EXPECT_EQ (detail.lists[1].size(), 7u);
        EXPECT_EQ (detail.lists[2].size(), 1u);
        EXPECT_FALSE (spec.blocks[(size_t) (2 * n - 2)].showsChevron || detail.showsChevron);
    }

    const auto filterOnly = buildFilterSectionSpec();
    const auto noiseOnly = buildNoiseSectionSpec();
    EXPECT_EQ (text (noiseOnly.id), "noise");
    ASSERT_EQ (filterOnly.blocks.size(), 3u);
    ASSERT_EQ (noiseOnly.blocks.size(), 3u);
    for (size_t j = 0; j < 3; ++j)
    {
        // The separate builders give three blocks each, one per filter or noise, in place of the
        // strip and detail pairs.
        EXPECT_EQ (filterOnly.blocks[j].span, 4);
        EXPECT_EQ (noiseOnly.blocks[j].span, 2);
    }
}

TEST (FilterNoiseSpec, FilterOneMixesNumberedAndUnnumberedIds)
{
    const auto spec = buildFilterNoiseSpec();
    // Addresses a list by block index and list index. Blocks 1, 3 and 5 are the detail blocks,
    // whose lists hold the envelope, the noise controls and the feedback, in that order.
    struct Case
    {
        int block;
        int list; // -1: the block's own controls
        juce::StringArray expected;
    };
    // The first filter keeps ids without a number, such as cutoff and noise-level, but its mix and
    // feedback do carry a 1. Deriving the ids of filter 1 by the rule for 2 and 3 would therefore
    // give wrong names.
    const Case cases[] = {
        { 0, -1, ids ({ "cutoff", "res", "filter-amount", "filter-type" }) },
        { 1, -1, ids ({ "filter-env", "filter-drive", "filter1-mix", "filter-key" }) },
        { 1, 0, ids ({ "filter-attack", "filter-decay", "filter-sustain", "filter-release" }) },
        { 1, 1, ids ({ "noise-level", "noise-freq", "noise-type", "noise-rate", "noise-oneshot", "noise-width", "noise-sync" }) },
        { 1, 2, ids ({ "filter1-feedback" }) },
        { 2, -1, ids ({ "filter2-cutoff", "filter2-res", "filter2-amount", "filter2-type" }) },
        { 3, -1, ids ({ "filter2-env", "filter2-drive", "filter2-mix", "filter2-key" }) },
        { 5, 0, ids ({ "filter3-attack", "filter3-decay", "filter3-sustain", "filter3-release" }) },
        { 5, 1, ids ({ "noise3-level", "noise3-freq", "noise3-type", "noise3-rate", "noise3-oneshot", "noise3-width", "noise3-sync" }) },
        { 5, 2, ids ({ "filter3-feedback" }) },
    };
    for (const auto& c : cases)
    {
        const auto& block = spec.blocks[(size_t) c.block];
        // A negative list picks the block's own controls before the value is cast to size_t, where
        // -1 would become a huge index.
        const auto& list = c.list < 0 ? block.controls : block.lists[(size_t) c.list];
        EXPECT_EQ (idsOf (list), c.expected) << "block " << c.block << " list " << c.list;
    }
    EXPECT_EQ (text (spec.blocks[0].powerId), "filter-on");
    EXPECT_EQ (text (spec.blocks[2].powerId), "filter2-on");
    EXPECT_EQ (text (spec.blocks[4].powerId), "filter3-on");
}

TEST (FilterNoiseSpec, StripControlsCarryTheirHooks)
{
    const auto spec = buildFilterNoiseSpec();
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        const auto& c = spec.blocks[(size_t) (2 * n - 2)].controls;
        // The first filter's type id has no number, so it cannot be built like filter2-type. Both
        // the cutoff text and the amount caption depend on this parameter.
        const juce::String type = n == 1 ? juce::String ("filter-type") : "filter" + juce::String (n) + "-type";
        EXPECT_EQ (c[0].valueTextHook, filterCutoffVowelHook (n));
        EXPECT_EQ (text (c[0].valueTextParameterId), type);
        EXPECT_EQ (text (c[0].longCaption), "Frequency");
        EXPECT_EQ (c[2].captionHook, filterAmountCaptionHook (n));
        EXPECT_EQ (text (c[2].captionParameterId), type);
        EXPECT_EQ (c[3].kind, K::ListStepper);
        EXPECT_TRUE (c[3].labelled && c[3].plainCase && c[3].groupByPrefix);
        // Compares function addresses: the stepper has to use this very filter function, not one
        // that merely gives the same answers.
        EXPECT_EQ (c[3].choiceFilter, &filterTypeIsCharacter);
    }
    // The loop above would also pass if the hook function ignored its argument, so this makes sure
    // that different filters get different hooks.
    EXPECT_NE (filterCutoffVowelHook (1), filterCutoffVowelHook (2));
}

TEST (FilterNoiseSpec, DetailTabsAndTheNoiseRow)
{
    const auto spec = buildFilterNoiseSpec();
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        const auto& detail = spec.blocks[(size_t) (2 * n - 1)];
        struct Tab
        {
            const char* title;
            int range, minColumns, knobCount;
            const char* longTitle;
        };
        // The ranges fit a rule where 0 means the block's own controls and r means lists[r - 1]:
        // ENV with 1 shows the four envelope controls, NOISE with 2 the noise list and PLAY with 3
        // the feedback. Reordering the lists therefore means changing these numbers too.
        const Tab tabs[] = {
            { "FILTER", 0, 4, 4, nullptr },
            { "PLAY", 3, 4, 0, nullptr },
            { "ENV", 1, 4, 0, nullptr },
            { "NOISE", 2, 0, 4, "NOISE GENERATOR" },
        };
        ASSERT_EQ (detail.groups.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const auto& g = detail.groups[i];
            EXPECT_EQ (text (g.title), tabs[i].title);
            EXPECT_EQ (g.range, tabs[i].range);
            EXPECT_EQ (g.minColumns, tabs[i].minColumns);
            EXPECT_EQ (g.knobCount, tabs[i].knobCount);
            EXPECT_TRUE (g.drawerSurface);
            EXPECT_EQ (text (g.longTitle), text (tabs[i].longTitle));
            // Only the noise tab has a switch of its own, and its id follows the same numbering:
            // noise-on for the first, then noise2-on and noise3-on.
            EXPECT_EQ (text (g.powerId), i == 3 ? (n == 1 ? juce::String ("noise-on") : "noise" + juce::String (n) + "-on")
                                                : text (nullptr));
        }

        // Level, Frequency, Type and Rate form the knob row; the three fields sit under cells 1 to 3.
        const auto& noise = detail.lists[1];
        EXPECT_EQ (noise[1].valueTextHook, noiseFreqTextHook (n));
        EXPECT_TRUE (noise[1].bipolar);
        EXPECT_EQ (noise[2].kind, K::BubbleStepper);
        EXPECT_EQ (noise[2].choiceGroups, &noisePickerCatalogue);
        EXPECT_EQ (noise[3].kind, K::DragField);
        EXPECT_EQ (noise[3].valueTextHook, noiseRateTextHook (n));
        // The rate's text depends on the sync control at the end of this list, so the two ids have
        // to stay paired within the same noise.
        EXPECT_EQ (text (noise[3].valueTextParameterId), text (noise[6].parameterId));
        const char* buttons[] = { nullptr, nullptr, nullptr, nullptr, "1 SHOT", nullptr, "SYNC" };
        for (size_t i = 0; i < 7; ++i)
        {
            // Entries 0 to 3 are outside the field row and have slot -1; entries 4, 5 and 6 take
            // slots 1, 2 and 3.
            EXPECT_EQ (noise[i].fieldSlot, i < 4 ? -1 : (int) i - 3) << i;
            EXPECT_EQ (noise[i].compact, i >= 4) << i;
            EXPECT_EQ (text (noise[i].buttonText), text (buttons[i])) << i;
        }
        EXPECT_EQ (noise[5].kind, K::ModField);
        EXPECT_TRUE (noise[5].valueOnHover && noise[5].levelBar);
    }
}

TEST (VoiceStripSpec, BlocksSpansAndTheChevron)
{
    const auto spec = buildVoiceStripSpec();
    EXPECT_EQ (text (spec.id), "voice-strip");
    EXPECT_EQ (text (spec.title), "");
    EXPECT_EQ (spec.rows, 1);
    EXPECT_TRUE (spec.compact && spec.gradientBackdrop);
    EXPECT_FALSE (spec.fullWidth);

    // Each span equals the number of controls the block holds, as the rows of the next test show,
    // so a new control also raises the width.
    const std::pair<const char*, int> blocks[] = { { "SUB", 5 },   { "RING", 1 },    { "PITCH", 2 }, { "STACK", 3 },
                                                   { "PORTA", 3 }, { "VOICING", 2 }, { "NOTE", 2 } };
    ASSERT_EQ (spec.blocks.size(), 7u);
    int columns = 0;
    for (size_t i = 0; i < 7; ++i)
    {
        const auto& b = spec.blocks[i];
        EXPECT_EQ (text (b.title), blocks[i].first);
        EXPECT_EQ (b.span, blocks[i].second);
        // SUB alone has the chevron, the lamp and the power id; the other six blocks must have
        // none of them.
        EXPECT_EQ (b.showsChevron, i == 0) << blocks[i].first;
        EXPECT_EQ (b.powerLamp, i == 0) << blocks[i].first;
        EXPECT_EQ (text (b.powerId), i == 0 ? juce::String ("sub-on") : text (nullptr));
        EXPECT_FALSE (b.darkSurface || b.continuesStrip);
        columns += b.span;
    }
    // The spans 5 + 1 + 2 + 3 + 3 + 2 + 2 add up to the same 18 columns that the filter blocks
    // take.
    EXPECT_EQ (columns, 18);
}

TEST (VoiceStripSpec, ControlsBlockByBlock)
{
    // The fields from dimmedBy on are optional: null and 0 mean that nothing dims the control, and
    // a null button that it has no button text.
    struct Row
    {
        int block;
        const char* caption;
        const char* id;
        K kind;
        bool bipolar, valueOnHover, levelBar;
        const char* dimmedBy;
        int choices;
        const char* button;
    };
    // Rows of one block must stand in the order of its controls, since they are matched by
    // position and not looked up by id.
    const Row rows[] = {
        { 0, "Level", "sub-level", K::ModField, false, true, true, nullptr, 0, nullptr },
        { 0, "Octave", "sub-octave", K::CycleField, false, true, false, nullptr, 0, nullptr },
        { 0, "", "sub-wave", K::CycleField, false, false, false, nullptr, 0, nullptr },
        { 0, "Tune", "sub-tune", K::ModField, true, true, true, nullptr, 0, nullptr },
        { 0, "Filter 1", "route-sub-f1", K::ModField, false, true, true, nullptr, 0, nullptr },
        { 1, "Level", "ring-level", K::ModField, false, true, true, nullptr, 0, nullptr },
        { 2, "Bend", "pitch-bend-range", K::ModField, false, true, true, nullptr, 0, nullptr },
        { 2, "ST", "semitones", K::ModField, true, true, false, nullptr, 0, nullptr },
        { 3, "Voices", "unison-voices", K::DragField, false, true, false, nullptr, 0, nullptr },
        { 3, "Detune", "unison-detune", K::ModField, false, true, true, "unison-voices", 8, nullptr },
        { 3, "Width", "unison-width", K::ModField, false, true, true, "unison-voices", 8, nullptr },
        { 4, "Time", "porta-amount", K::ModField, false, true, true, nullptr, 0, nullptr },
        { 4, "Curve", "porta-curve", K::Knob, false, false, false, nullptr, 0, nullptr },
        { 4, "", "porta-always", K::Knob, false, false, false, nullptr, 0, "ALWAYS" },
        { 5, "", "voice-mono", K::Knob, false, false, false, nullptr, 0, nullptr },
        { 5, "Priority", "voice-priority", K::CycleField, false, true, false, "voice-mono", 2, nullptr },
        { 6, "", "voice-legato", K::Knob, false, false, false, "voice-mono", 2, "LEGATO" },
        { 6, "", "voice-retrigger", K::Knob, false, false, false, nullptr, 0, "RETRIG" },
    };

    const auto spec = buildVoiceStripSpec();
    // Holds, for each block, the position of the next control to compare; it moves on with every
    // row of that block.
    size_t index[7] = {};
    size_t total = 0;
    for (const auto& b : spec.blocks)
        total += b.controls.size();
    // The row loop visits only the expected controls, so a surplus one in a block would go unseen
    // without this total.
    EXPECT_EQ (total, std::size (rows));

    for (const auto& r : rows)
    {
        const auto& list = spec.blocks[(size_t) r.block].controls;
        // Stops the test when a block has fewer controls than rows, before the next line would
        // index past its end.
        ASSERT_LT (index[r.block], list.size()) << r.id;
        const auto& c = list[index[r.block]++];
        EXPECT_EQ (text (c.parameterId), r.id);
        EXPECT_EQ (text (c.caption), r.caption) << r.id;
        EXPECT_EQ (c.kind, r.kind) << r.id;
        EXPECT_EQ (c.bipolar, r.bipolar) << r.id;
        EXPECT_EQ (c.valueOnHover, r.valueOnHover) << r.id;
        EXPECT_EQ (c.levelBar, r.levelBar) << r.id;
        EXPECT_EQ (text (c.dimmingParameterId), text (r.dimmedBy)) << r.id;
        EXPECT_EQ (c.dimmingChoiceCount, r.choices) << r.id;
        // A dimmed control carries only bit 0, so it is dimmed at the first choice of its
        // parameter: one of eight for unison-voices, one of two for voice-mono.
        EXPECT_EQ (c.dimmingMask, r.dimmedBy != nullptr ? 1u : 0u) << r.id;
        EXPECT_EQ (text (c.buttonText), text (r.button)) << r.id;
    }

    // The control that priority and legato depend on; it names both of its states instead of using
    // a caption or button text.
    const auto& mono = spec.blocks[5].controls[0];
    EXPECT_EQ (text (mono.offName), "POLY");
    EXPECT_EQ (text (mono.onName), "MONO");
}

TEST (StandingRackSpec, ThreeOscillatorColumnsThenTwoFullWidthSections)
{
    const auto rack = buildStandingRackSpec();
    EXPECT_EQ (text (rack.title), "STANDING");
    ASSERT_EQ (rack.sections.size(), 5u);
    const char* idsInOrder[] = { "osc1", "osc2", "osc3", "filter", "voice-strip" };
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& s = rack.sections[i];
        EXPECT_EQ (text (s.id), idsInOrder[i]);
        // The last two sections span the full width, although the filter and voice builders leave
        // that flag off; the rack builder sets it.
        EXPECT_EQ (s.fullWidth, i >= 3) << idsInOrder[i];
        // Oscillators get columns 0, 1 and 2 here, while full width sections keep -1 because they
        // belong to no single column.
        EXPECT_EQ (s.column, i < 3 ? (int) i : -1) << idsInOrder[i];
    }
    // Samples one detail of three sections, the extra control of oscillator 2, the six filter
    // blocks and the SUB chevron, to show that the rack carries the sections' contents and not
    // just their ids.
    EXPECT_EQ (rack.sections[1].moreControls.size(), 18u);
    EXPECT_EQ (rack.sections[3].blocks.size(), 6u);
    EXPECT_TRUE (rack.sections[4].blocks[0].showsChevron);
}
} // namespace
} // namespace vantorel
