/*
 * Checks the page descriptions that the modulator panels are built from: the LFO, tracker and
 * envelope lists, in order, with each page's controls, ids and canvas settings. The builders
 * return plain data, so no editor is opened. Most ids are a page prefix plus a suffix, and the
 * tests rebuild them the same way, so a wrong prefix or a changed order of controls shows up as a
 * list that differs.
 */
#include "engine/core/ParameterIdTables.h"
#include "SpecTestSupport.h"
#include "ui/editor/ModulatorPageSpecs.h"
#include "ui/panel/PickerCatalogues.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
using K = ControlKind;
using test::captionsOf;
using test::idsOf;
using test::prefixed;
using test::strings;

// All six pages share one layout and differ only in number, so everything is derived from n: page
// 2 sits at index 1, has the title "LFO 2" and uses ids such as "lfo2-rate".
TEST (LfoEntries, SixPagesWithMainAndModeControls)
{
    const auto entries = buildLfoEntries();
    ASSERT_EQ (entries.size(), 6u);
    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE (n);
        const auto& e = entries[(size_t) n - 1];
        const juce::String p = "lfo" + juce::String (n);
        EXPECT_EQ (e.title, "LFO " + juce::String (n));
        EXPECT_EQ (e.lfoNumber, n);
        // -1 marks the kinds of page this is not; an LFO page carries only an LFO number.
        EXPECT_EQ (e.trackerNumber, -1);
        EXPECT_EQ (e.envelopeRow, -1);
        EXPECT_EQ (e.sourceId, p);
        EXPECT_TRUE (e.hasToolStrip);
        EXPECT_EQ (e.modeColumns, 1);
        EXPECT_EQ (e.canvasColumns, -1);
        EXPECT_TRUE (e.sideControls.empty() && e.watchedIds.empty());

        EXPECT_EQ (captionsOf (e.controls), strings ({ "Rate", "Phase", "Amount", "Delay", "Rise", "Smooth" }));
        EXPECT_EQ (idsOf (e.controls), prefixed (p, { "-rate", "-phase", "-amount", "-delay", "-rise", "-smooth" }));
        for (const auto& c : e.controls)
            EXPECT_TRUE (c.kind == K::Knob && c.mediumSize) << c.parameterId;

        ASSERT_EQ (e.modeControls.size(), 3u);
        const auto& shape = e.modeControls[0];
        EXPECT_EQ (juce::String (shape.parameterId), p + "-wave");
        EXPECT_EQ (shape.kind, K::BubbleStepper);
        EXPECT_TRUE (shape.labelled);
        // Compares addresses, so the page must point at the shared catalogue itself and not at a
        // copy with the same content.
        EXPECT_EQ (shape.choiceGroups, &shapePickerCatalogue);
        // The shape control at index 0 was checked above and uses a different stepper; the other
        // two share one kind and show their value in place of a fixed caption.
        for (size_t i = 1; i < 3; ++i)
        {
            EXPECT_EQ (e.modeControls[i].kind, K::ListStepper);
            EXPECT_TRUE (e.modeControls[i].captionShowsValue);
        }
        EXPECT_EQ (idsOf (e.modeControls)[1], p + "-trigger");
        EXPECT_EQ (idsOf (e.modeControls)[2], p + "-direction");
    }
}

// The list mixes three sorts of page: four numbered trackers, then KEY and ZONES, which have no
// tracker number and so are reached by their index.
TEST (TrackerEntries, FourTrackersThenKeyAndZones)
{
    const auto entries = buildTrackerEntries();
    ASSERT_EQ (entries.size(), 6u);
    for (int n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE (n);
        const auto& e = entries[(size_t) n - 1];
        const juce::String p = "track" + juce::String (n);
        EXPECT_EQ (e.title, "TRK " + juce::String (n));
        EXPECT_EQ (e.trackerNumber, n);
        EXPECT_EQ (e.sourceId, p);
        EXPECT_TRUE (e.hasToolStrip);
        EXPECT_EQ (e.modeColumns, 2);
        EXPECT_EQ (e.canvasColumns, 15);
        EXPECT_EQ (e.canvasKind, 0);
        EXPECT_EQ (e.gapAfter, -1);
        EXPECT_FALSE (e.hasZoneEditor);
        EXPECT_TRUE (e.controls.empty());
        // One list serves two checks, because a tracker page watches exactly the parameters it has
        // controls for, in the same order.
        const auto expected = prefixed (p, { "-source", "-level", "-unipolar" });
        EXPECT_EQ (idsOf (e.sideControls), expected);
        EXPECT_EQ (strings (e.watchedIds), expected);
        EXPECT_EQ (captionsOf (e.sideControls), strings ({ "Source", "Level", "Fold" }));
        EXPECT_EQ (e.sideControls[0].kind, K::ListStepper);
        EXPECT_TRUE (e.sideControls[0].labelled);
    }

    const auto& key = entries[4];
    EXPECT_EQ (key.title, "KEY");
    EXPECT_EQ (key.trackerNumber, -1);
    // The key page is no modulation source, so its source id is empty and it has no tool strip.
    EXPECT_TRUE (key.sourceId.isEmpty());
    EXPECT_FALSE (key.hasToolStrip);
    EXPECT_EQ (key.canvasColumns, 16);
    EXPECT_EQ (key.canvasKind, 1);
    // The index counts from 0, so 2 is Chord.
    EXPECT_EQ (key.gapAfter, 2); // Scale, Root, Chord, gap, Type, Voicing
    EXPECT_EQ (captionsOf (key.controls), strings ({ "Scale", "Root", "Chord", "Type", "Voicing" }));
    EXPECT_EQ (idsOf (key.controls), strings ({ "scale-type", "scale-root", "chord-on", "chord-type", "chord-inversion" }));
    EXPECT_EQ (key.controls[0].kind, K::ListStepper);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ (key.controls[i].kind, K::Knob);
    EXPECT_EQ (idsOf (key.sideControls), strings ({ "key-split-on", "key-split-note" }));
    // The watched list has its own order: the root comes before the type here, while the controls
    // show Scale first. It also takes in the two key split parameters from the side controls.
    EXPECT_EQ (strings (key.watchedIds), strings ({ "scale-root", "scale-type", "chord-on", "chord-type", "chord-inversion",
                                                    "key-split-on", "key-split-note" }));

    // The zone editor replaces the usual contents, so there are no controls, nothing to watch, and
    // -1 for the canvas columns.
    const auto& zones = entries[5];
    EXPECT_EQ (zones.title, "ZONES");
    EXPECT_TRUE (zones.hasZoneEditor);
    EXPECT_TRUE (zones.controls.empty() && zones.sideControls.empty() && zones.watchedIds.empty());
    EXPECT_EQ (zones.canvasColumns, -1);
    EXPECT_EQ (zones.modeColumns, 1);
}

// Eighteen pages are checked against the table and the nineteenth, MASTER, on its own, since it
// has no envelope row.
TEST (EnvelopeEntries, NineteenPagesInPanelOrder)
{
    // Ties a page's place in the panel to its row in the envelope table, two orders that differ:
    // the panel starts with row 14, and row 0 comes only at index 10.
    struct Page
    {
        const char* title;
        int row;
        const char* source;
    };
    const Page pages[] = {
        { "OSC 1", 14, "env-osc1" },      { "OSC 2", 15, "env-osc2" },      { "OSC 3", 16, "env-osc3" },
        { "SUB", 17, "env-sub" },         { "FILTER 1", 8, "env-filter1" }, { "FILTER 2", 9, "env-filter2" },
        { "FILTER 3", 10, "env-filter3" }, { "NOISE 1", 11, "env-noise1" }, { "NOISE 2", 12, "env-noise2" },
        { "NOISE 3", 13, "env-noise3" },  { "ENV 1", 0, "modenv1" },        { "ENV 2", 1, "modenv2" },
        { "ENV 3", 2, "modenv3" },        { "ENV 4", 3, "modenv4" },        { "ENV 5", 4, "modenv5" },
        { "ENV 6", 5, "modenv6" },        { "ENV 7", 6, "modenv7" },        { "ENV 8", 7, "modenv8" },
    };
    const auto entries = buildEnvelopeEntries();
    ASSERT_EQ (entries.size(), 19u);
    // Runs over the table and not over the entries, which leaves out the master page at the end.
    for (size_t i = 0; i < std::size (pages); ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE (pages[i].title);
        EXPECT_EQ (e.title, pages[i].title);
        EXPECT_EQ (e.envelopeRow, pages[i].row);
        EXPECT_EQ (e.sourceId, pages[i].source);
        // Index 10 is ENV 1, the first of the modulation envelopes, so the rule stands between
        // them and the fixed envelopes.
        EXPECT_EQ (e.tabRule, i == 10);
        EXPECT_FALSE (e.pinnedLast);
        EXPECT_TRUE (e.hasToolStrip);
        // Rows 0 to 7 are the modulation envelopes, and only those have a trigger control.
        EXPECT_EQ (captionsOf (e.sideControls), pages[i].row < 8 ? strings ({ "Key", "Trigger" }) : strings ({ "Key" }));
    }

    const auto& master = entries.back();
    EXPECT_EQ (master.title, "MASTER");
    EXPECT_EQ (master.envelopeRow, -1);
    EXPECT_EQ (master.lfoNumber, -1);
    EXPECT_EQ (master.trackerNumber, -1);
    EXPECT_FALSE (master.hasToolStrip);
    EXPECT_EQ (master.canvasKind, 2);
    // This page is pinned to the end, and its canvas draws no curve.
    EXPECT_TRUE (master.canvasWithoutCurve && master.pinnedLast);
    EXPECT_TRUE (master.sourceId.isEmpty());
    const auto masterIds = strings ({ "master-env-attack", "master-env-decay", "master-env-sustain", "master-env-release" });
    EXPECT_EQ (idsOf (master.controls), masterIds);
    EXPECT_EQ (strings (master.watchedIds), masterIds);
    // Each master control is a bipolar knob, so its centre is the neutral position.
    for (const auto& c : master.controls)
        EXPECT_TRUE (c.kind == K::Knob && c.bipolar && c.mediumSize);
}

// Builds single pages from different parts of the table, with made-up title and source, to show
// that the ids depend on the row alone.
TEST (EnvelopeEntries, AnEnvelopePageFollowsItsRow)
{
    struct Case
    {
        int row;
        const char* prefix;
        bool modEnvelope;
    };
    // The prefix is not always the name with its number: row 8 is the first filter and uses plain
    // "filter", while row 12 gives "noise2-amp" and row 15 "osc2-amp".
    const Case cases[] = { { 0, "modenv1", true }, { 7, "modenv8", true }, { 8, "filter", false },
                           { 12, "noise2-amp", false }, { 15, "osc2-amp", false }, { 17, "sub-amp", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        const auto e = buildEnvelopeEntry (c.row, "T", "s");
        const juce::String p = c.prefix;
        EXPECT_EQ (e.title, "T");
        EXPECT_EQ (e.sourceId, "s");
        EXPECT_EQ (e.envelopeRow, c.row);

        EXPECT_EQ (captionsOf (e.controls), strings ({ "Delay", "Attack", "Hold", "Decay", "Sustain", "Release", "Mode" }));
        EXPECT_EQ (idsOf (e.controls), prefixed (p, { "-delay", "-attack", "-hold", "-decay", "-sustain", "-release", "-mode" }));
        for (size_t i = 0; i < e.controls.size(); ++i)
        {
            EXPECT_TRUE (e.controls[i].mediumSize);
            // Index 6 is Mode, the only one of the seven with a list of choices; the rest are
            // continuous.
            EXPECT_EQ (e.controls[i].kind, i == 6 ? K::ListStepper : K::Knob);
        }
        // Checks one id against the engine's own table, so the composed names cannot drift away
        // from the row they stand for.
        EXPECT_EQ (juce::String (e.controls[1].parameterId), envelopeRows[c.row].attack);

        ASSERT_EQ (e.sideControls.size(), c.modEnvelope ? 2u : 1u);
        const auto& key = e.sideControls[0];
        EXPECT_EQ (juce::String (key.parameterId), p + "-keytrack");
        EXPECT_TRUE (key.bipolar && key.mediumSize);
        EXPECT_EQ (juce::String (key.longCaption), "Key Follow");
        if (c.modEnvelope)
        {
            const auto& trigger = e.sideControls[1];
            EXPECT_EQ (juce::String (trigger.parameterId), p + "-trigger");
            EXPECT_EQ (trigger.kind, K::ListStepper);
            EXPECT_TRUE (trigger.mediumSize && trigger.labelled);
        }

        // The three curve parameters are watched although no control here edits them, while the
        // trigger of a modulation envelope is not in the list.
        EXPECT_EQ (strings (e.watchedIds), prefixed (p, { "-delay", "-attack", "-hold", "-decay", "-sustain", "-release",
                                                          "-curve-attack", "-curve-decay", "-curve-release", "-keytrack",
                                                          "-mode" }));
    }
}
} // namespace
} // namespace vantorel
