/*
 * Turns fixed lists of modulators into page descriptions for the panels; nothing is painted and no
 * parameter is read here. The list builders call one function per page in the order the pages are
 * to appear, and that function fills an Entry with title, ids, flags and controls. Most parameter
 * ids are a numbered prefix joined to a suffix, while envelope pages also take ids from a row of
 * the shared envelope table. Where a page has watchedIds, they repeat ids of its controls, so the
 * two have to be changed together.
 */
#include "ui/editor/ModulatorPageSpecs.h"

#include "engine/core/ParameterIdTables.h"
#include "ui/editor/ControlSpecBuilder.h"
#include "ui/editor/InternedIds.h"
#include "ui/panel/PickerCatalogues.h"

namespace vantorel
{
namespace
{
using K = ControlKind;
using Entry = ModulatorPanel::Entry;

constexpr int numLfos = 6;
constexpr int numTrackers = 4;
constexpr int numModEnvelopes = 8;
// The envelope table is addressed by position: rows 0 to 7 are the mod envelopes, 8 to 10 the
// filters, 11 to 13 the noises, 14 to 16 the oscillators and 17 the sub. A change in the table's
// order must be matched here, or pages would edit another envelope's parameters.
constexpr int firstFilterEnvelopeRow = 8;
constexpr int firstNoiseEnvelopeRow = 11;
constexpr int firstOscillatorEnvelopeRow = 14;
constexpr int subEnvelopeRow = 17;

// Deriving the watched ids from the finished control list means that a control added to the list
// is watched without a second edit.
std::vector<juce::String> idsOf (const std::vector<ControlSpec>& controls)
{
    std::vector<juce::String> ids;
    for (const auto& control : controls)
        ids.emplace_back (control.parameterId);
    return ids;
}

Entry lfoEntry (int n)
{
    const juce::String prefix = "lfo" + juce::String (n);
    // The lambda holds prefix by reference, so it may be used only during this call. For n = 2,
    // "-rate" gives lfo2-rate.
    const auto id = [&prefix] (const char* suffix) { return internSuffixedId (prefix, suffix); };

    Entry entry;
    entry.title = "LFO " + juce::String (n);
    entry.lfoNumber = n;
    entry.sourceId = prefix;
    entry.hasToolStrip = true;
    entry.controls = {
        ControlSpecBuilder (id ("-rate"), "Rate").mediumSize(),
        ControlSpecBuilder (id ("-phase"), "Phase").mediumSize(),
        ControlSpecBuilder (id ("-amount"), "Amount").mediumSize(),
        ControlSpecBuilder (id ("-delay"), "Delay").mediumSize(),
        ControlSpecBuilder (id ("-rise"), "Rise").mediumSize(),
        ControlSpecBuilder (id ("-smooth"), "Smooth").mediumSize(),
    };
    entry.modeControls = {
        ControlSpecBuilder (id ("-wave"), "Shape", K::BubbleStepper).labelled().choiceGroups (shapePickerCatalogue),
        ControlSpecBuilder (id ("-trigger"), "Trigger", K::ListStepper).captionShowsValue(),
        ControlSpecBuilder (id ("-direction"), "Direction", K::ListStepper).captionShowsValue(),
    };
    return entry;
}

Entry trackerEntry (int n)
{
    const juce::String prefix = "track" + juce::String (n);
    const auto id = [&prefix] (const char* suffix) { return internSuffixedId (prefix, suffix); };

    Entry entry;
    entry.title = "TRK " + juce::String (n);
    entry.trackerNumber = n;
    entry.sourceId = prefix;
    entry.hasToolStrip = true;
    entry.modeColumns = 2;
    entry.canvasColumns = 15;
    entry.sideControls = {
        ControlSpecBuilder (id ("-source"), "Source", K::ListStepper).labelled(),
        ControlSpecBuilder (id ("-level"), "Level"),
        ControlSpecBuilder (id ("-unipolar"), "Fold"),
    };
    // This has to follow the assignment of sideControls; taken earlier, the list would be empty.
    entry.watchedIds = idsOf (entry.sideControls);
    return entry;
}

Entry keyEntry()
{
    Entry entry;
    entry.title = "KEY";
    entry.canvasColumns = 16;
    entry.canvasKind = 1;
    entry.gapAfter = 2; // a column between the scale and the chord controls
    entry.controls = {
        ControlSpecBuilder ("scale-type", "Scale", K::ListStepper).labelled(),
        ControlSpecBuilder ("scale-root", "Root"),
        ControlSpecBuilder ("chord-on", "Chord"),
        ControlSpecBuilder ("chord-type", "Type").labelled(),
        ControlSpecBuilder ("chord-inversion", "Voicing").labelled(),
    };
    entry.sideControls = {
        ControlSpecBuilder ("key-split-on", "Split"),
        ControlSpecBuilder ("key-split-note", "Split Note"),
    };
    // idsOf reads a single list, and this page spreads its parameters over controls and
    // sideControls, so the seven ids are written out by hand. A control added to either list needs
    // its id added here too.
    entry.watchedIds = { "scale-root", "scale-type", "chord-on", "chord-type", "chord-inversion",
                         "key-split-on", "key-split-note" };
    return entry;
}

// The page has no controls and no watched ids; the flag alone tells the panel what to show.
Entry zonesEntry()
{
    Entry entry;
    entry.title = "ZONES";
    entry.hasZoneEditor = true;
    return entry;
}

// There is one master envelope, so its ids are literals rather than prefix and number, and it has
// neither a source id nor a table row. It covers four stages, without the delay, hold and mode of
// the other envelope pages.
Entry masterEnvelopeEntry()
{
    Entry entry;
    entry.title = "MASTER";
    entry.canvasKind = 2;
    entry.canvasWithoutCurve = true;
    entry.pinnedLast = true;
    entry.controls = {
        ControlSpecBuilder ("master-env-attack", "Attack").bipolar().mediumSize(),
        ControlSpecBuilder ("master-env-decay", "Decay").bipolar().mediumSize(),
        ControlSpecBuilder ("master-env-sustain", "Sustain").bipolar().mediumSize(),
        ControlSpecBuilder ("master-env-release", "Release").bipolar().mediumSize(),
    };
    entry.watchedIds = idsOf (entry.controls);
    return entry;
}
} // namespace

std::vector<Entry> buildLfoEntries()
{
    std::vector<Entry> entries;
    // Counting starts at 1 because n goes straight into the titles and parameter ids, lfo1 to
    // lfo6.
    for (int n = 1; n <= numLfos; ++n)
        entries.push_back (lfoEntry (n));
    return entries;
}

std::vector<Entry> buildTrackerEntries()
{
    std::vector<Entry> entries;
    for (int n = 1; n <= numTrackers; ++n)
        entries.push_back (trackerEntry (n));
    entries.push_back (keyEntry());
    entries.push_back (zonesEntry());
    return entries;
}

Entry buildEnvelopeEntry (int row, const juce::String& title, const juce::String& sourceId)
{
    Entry entry;
    entry.title = title;
    entry.sourceId = sourceId;
    entry.envelopeRow = row;
    entry.hasToolStrip = true;
    // The check must come before the table is indexed. A row outside it, such as -1, still yields
    // an entry with title, source id and that row number, but with no controls or watched ids.
    if (row < 0 || row >= numEnvelopeRows)
        return entry;

    // The table supplies attack, decay, sustain and release ids directly; the remaining ids are
    // built from its prefix.
    const auto& ids = envelopeRows[row];
    const juce::String prefix = ids.prefix;
    const auto id = [&prefix] (const char* suffix) { return internSuffixedId (prefix, suffix); };

    // These four ids are needed twice, for a control and for watchedIds, so they are made once and
    // shared.
    const char* delay = id ("-delay");
    const char* hold = id ("-hold");
    const char* keytrack = id ("-keytrack");
    const char* mode = id ("-mode");

    entry.controls = {
        ControlSpecBuilder (delay, "Delay").mediumSize(),
        ControlSpecBuilder (ids.attack, "Attack").mediumSize(),
        ControlSpecBuilder (hold, "Hold").mediumSize(),
        ControlSpecBuilder (ids.decay, "Decay").mediumSize(),
        ControlSpecBuilder (ids.sustain, "Sustain").mediumSize(),
        ControlSpecBuilder (ids.release, "Release").mediumSize(),
        ControlSpecBuilder (mode, "Mode", K::ListStepper).mediumSize(),
    };

    entry.sideControls.push_back (ControlSpecBuilder (keytrack, "Key").bipolar().mediumSize().longCaption ("Key Follow"));
    // Rows 0 to 7, the mod envelopes, get a trigger choice; filter, noise, oscillator and sub rows
    // do not.
    if (row < numModEnvelopes)
        entry.sideControls.push_back (ControlSpecBuilder (id ("-trigger"), "Trigger", K::ListStepper).mediumSize().labelled());

    // The three curve ids have no control on this page but are watched with the rest, so they must
    // be listed explicitly. The trigger is left out of the list.
    entry.watchedIds = { delay, ids.attack, hold, ids.decay, ids.sustain, ids.release,
                         prefix + "-curve-attack", prefix + "-curve-decay", prefix + "-curve-release",
                         keytrack, mode };
    return entry;
}

std::vector<Entry> buildEnvelopeEntries()
{
    std::vector<Entry> entries;
    // Row arithmetic for n = 3: 14 + 3 - 1 = 16, the last oscillator row, directly before the
    // sub's row 17.
    for (int n = 1; n <= 3; ++n)
        entries.push_back (buildEnvelopeEntry (firstOscillatorEnvelopeRow + n - 1, "OSC " + juce::String (n),
                                               "env-osc" + juce::String (n)));
    entries.push_back (buildEnvelopeEntry (subEnvelopeRow, "SUB", "env-sub"));
    for (int n = 1; n <= 3; ++n)
        entries.push_back (buildEnvelopeEntry (firstFilterEnvelopeRow + n - 1, "FILTER " + juce::String (n),
                                               "env-filter" + juce::String (n)));
    // The noise envelopes carry their source ids, so their pages can be found, dragged and routed.
    for (int n = 1; n <= 3; ++n)
        entries.push_back (buildEnvelopeEntry (firstNoiseEnvelopeRow + n - 1, "NOISE " + juce::String (n), "env-noise" + juce::String (n)));
    for (int n = 1; n <= numModEnvelopes; ++n)
    {
        auto entry = buildEnvelopeEntry (n - 1, "ENV " + juce::String (n), "modenv" + juce::String (n));
        // ENV 1 alone gets the rule, as the first of its group, after the ten oscillator, sub,
        // filter and noise pages.
        entry.tabRule = n == 1;
        entries.push_back (std::move (entry));
    }
    // Added last to agree with its pinnedLast flag; it brings the list to nineteen pages.
    entries.push_back (masterEnvelopeEntry());
    return entries;
}
} // namespace vantorel
