/*
 * Compares the derived modulation destination table with literal copies of its contents, since a
 * destination's position is its number and a shifted entry would point stored numbers at another
 * control. The table has three stretches: the synthesis ids, the effect slot parameters, and the
 * envelope curves followed by the node ids. The first and last are compared string by string, and
 * the slot stretch between them is left out here. A second check walks the same numbering and
 * compares isVoiceDestination with a list of index ranges, so both tests depend on one order.
 */
#include "engine/modulation/ModIds.h"
#include "engine/modulation/ModulationRouter.h"

#include <gtest/gtest.h>

#include <iterator>

// The destination ids as they were listed by hand before the lists were derived from the
// parameter rows. Patches store routes by these ids and the matrix numbers them by position,
// so the derived lists must equal them entry by entry.

namespace vantorel
{
namespace
{
// clang-format off
const char* const formerSynthesisDestinationIds[] = {
    "pitch", "osc1-level", "osc1-pitch", "osc1-position", "osc2-level", "osc2-pitch", "osc2-position", "osc3-level",
    "osc3-pitch", "osc3-position", "filter1-cutoff", "filter1-res", "filter1-env", "modenv1-attack",
    "modenv1-decay", "modenv1-sustain", "modenv1-release", "modenv2-attack", "modenv2-decay", "modenv2-sustain",
    "modenv2-release", "filter1-attack", "filter1-decay", "filter1-sustain", "filter1-release", "noise-level",
    "level", "fx-send", "stereo-pan", "stereo-width", "output-trim", "eq-low", "eq-mid", "eq-high",
    "filter2-cutoff", "filter2-res", "filter2-env", "filter3-cutoff", "filter3-res", "filter3-env",
    "filter4-cutoff", "filter4-res", "filter4-mix", "noise2-level", "noise3-level", "porta-amount",
    "voice-stereo-balance", "voice-stereo-width", "osc1-vel", "osc2-vel", "osc3-vel", "sub-vel", "noise-vel",
    "noise2-vel", "noise3-vel", "vel-filter", "bend-range", "osc1-fx-send-a", "noise-fx-send-a", "osc2-fx-send-a",
    "noise2-fx-send-a", "osc3-fx-send-a", "noise3-fx-send-a", "osc1-fx-send-b", "noise-fx-send-b", "osc2-fx-send-b",
    "noise2-fx-send-b", "osc3-fx-send-b", "noise3-fx-send-b", "seq-gate", "seq-length", "seq-swing", "seq-rate",
    "lane1-rate", "lane2-rate", "lane3-rate", "lane4-rate", "groove-amount", "groove-jitter", "arp-gate",
    "arp-velocity", "arp-vel-target", "arp-vel-decay", "velocity-curve", "transient-attack", "transient-sustain",
    "multiband-low", "multiband-mid", "multiband-high", "compressor-threshold", "compressor-ratio",
    "compressor-release", "sidechain-mix", "ms-balance", "fx-duck", "fx-feedback", "eq-mid-freq", "semitones",
    "unison-detune", "unison-width", "ring-level", "voice-stereo-decorrelation", "osc1-unison", "osc2-unison",
    "osc3-unison", "osc1-unison-random", "osc2-unison-random", "osc3-unison-random", "osc1-spread", "osc2-spread",
    "osc3-spread", "osc1-width", "osc2-width", "osc3-width", "osc1-curve", "osc2-curve", "osc3-curve",
    "osc1-jitter", "osc2-jitter", "osc3-jitter", "osc1-phase", "osc2-phase", "osc3-phase", "osc1-pan", "osc2-pan",
    "osc3-pan", "osc1-xmod-depth", "osc2-xmod-depth", "osc3-xmod-depth", "filter1-drive", "filter2-drive",
    "filter3-drive", "filter1-character", "filter2-character", "filter3-character", "filter4-character",
    "osc1-filter-cutoff", "osc2-filter-cutoff", "osc3-filter-cutoff", "osc1-filter-mix", "osc2-filter-mix",
    "osc3-filter-mix", "noise-width", "noise2-width", "noise3-width", "noise-freq", "noise2-freq", "noise3-freq",
    "noise-rate", "noise2-rate", "noise3-rate", "noise-amp-attack", "noise-amp-decay", "noise-amp-sustain",
    "noise-amp-release", "noise2-amp-attack", "noise2-amp-decay", "noise2-amp-sustain", "noise2-amp-release",
    "noise3-amp-attack", "noise3-amp-decay", "noise3-amp-sustain", "noise3-amp-release", "noise-gate", "macro1",
    "macro2", "macro3", "macro4", "macro5", "macro6", "macro7", "macro8", "lfo1-rate", "lfo2-rate", "lfo3-rate",
    "lfo4-rate", "lfo5-rate", "lfo6-rate", "lfo1-phase", "lfo2-phase", "lfo3-phase", "lfo4-phase", "lfo5-phase",
    "lfo6-phase", "lfo1-delay", "lfo2-delay", "lfo3-delay", "lfo4-delay", "lfo5-delay", "lfo6-delay", "lfo1-rise",
    "lfo2-rise", "lfo3-rise", "lfo4-rise", "lfo5-rise", "lfo6-rise", "lfo1-smooth", "lfo2-smooth", "lfo3-smooth",
    "lfo4-smooth", "lfo5-smooth", "lfo6-smooth", "lfo1-amount", "lfo2-amount", "lfo3-amount", "lfo4-amount",
    "lfo5-amount", "lfo6-amount", "modenv3-attack", "modenv3-decay", "modenv3-sustain", "modenv3-release",
    "modenv4-attack", "modenv4-decay", "modenv4-sustain", "modenv4-release", "track1-level", "track2-level",
    "track3-level", "track4-level", "sub-level", "sub-tune", "sub-spread", "sub-drift", "sub-unison", "sub-phase",
    "sub-width", "osc1-morph", "osc2-morph", "osc3-morph", "osc1-morph-rate", "osc1-morph-width", "osc2-morph-rate",
    "osc2-morph-width", "osc3-morph-rate", "osc3-morph-width", "sub-fx-send-a", "sub-fx-send-b",
    "filter1-fx-send-a", "filter2-fx-send-a", "filter3-fx-send-a", "filter1-fx-send-b", "filter2-fx-send-b",
    "filter3-fx-send-b", "filter1-mix", "filter2-mix", "filter3-mix", "modenv5-attack", "modenv5-decay",
    "modenv5-sustain", "modenv5-release", "modenv6-attack", "modenv6-decay", "modenv6-sustain", "modenv6-release",
    "modenv7-attack", "modenv7-decay", "modenv7-sustain", "modenv7-release", "modenv8-attack", "modenv8-decay",
    "modenv8-sustain", "modenv8-release", "filter2-sustain", "filter3-sustain", "osc1-amp-sustain",
    "osc2-amp-sustain", "osc3-amp-sustain", "sub-amp-sustain", "filter2-attack", "filter2-decay", "filter2-release",
    "filter3-attack", "filter3-decay", "filter3-release", "osc1-amp-attack", "osc1-amp-decay", "osc1-amp-release",
    "osc2-amp-attack", "osc2-amp-decay", "osc2-amp-release", "osc3-amp-attack", "osc3-amp-decay",
    "osc3-amp-release", "sub-amp-attack", "sub-amp-decay", "sub-amp-release", "route-osc1-f1", "route-osc1-f2",
    "route-osc1-f3", "route-noise-f1", "route-noise-f2", "route-noise-f3", "route-osc2-f1", "route-osc2-f2",
    "route-osc2-f3", "route-noise2-f1", "route-noise2-f2", "route-noise2-f3", "route-osc3-f1", "route-osc3-f2",
    "route-osc3-f3", "route-noise3-f1", "route-noise3-f2", "route-noise3-f3", "route-sub-f1", "route-sub-f2",
    "route-sub-f3", "filter1-feedback", "filter2-feedback", "filter3-feedback", "osc1-route-pan", "osc2-route-pan",
    "osc3-route-pan", "noise-route-pan", "noise2-route-pan", "noise3-route-pan", "sub-route-pan", "filter1-out-pan",
    "filter2-out-pan", "filter3-out-pan", "fx-lane-a-pan", "fx-lane-b-pan", "filter1-amount", "filter2-amount",
    "filter3-amount", "filter4-amount",
};

// These ids start at firstEnvelopeCurveDestination, after the effect slots, so entry 0 here is not
// destination 0. There are 18 envelopes with three curve ids each, attack, decay and release,
// which makes 54, then 16 node levels and 16 node curves, 86 in all. The stretch runs to the end
// of the table. An id put in the middle would renumber the ones behind it: one placed before
// "node1-level" would move all 32 node ids up by one.
const char* const formerEnvelopeAndNodeDestinationIds[] = {
    "modenv1-curve-attack", "modenv1-curve-decay", "modenv1-curve-release", "modenv2-curve-attack",
    "modenv2-curve-decay", "modenv2-curve-release", "modenv3-curve-attack", "modenv3-curve-decay",
    "modenv3-curve-release", "modenv4-curve-attack", "modenv4-curve-decay", "modenv4-curve-release",
    "modenv5-curve-attack", "modenv5-curve-decay", "modenv5-curve-release", "modenv6-curve-attack",
    "modenv6-curve-decay", "modenv6-curve-release", "modenv7-curve-attack", "modenv7-curve-decay",
    "modenv7-curve-release", "modenv8-curve-attack", "modenv8-curve-decay", "modenv8-curve-release",
    "filter-curve-attack", "filter-curve-decay", "filter-curve-release", "filter2-curve-attack",
    "filter2-curve-decay", "filter2-curve-release", "filter3-curve-attack", "filter3-curve-decay",
    "filter3-curve-release", "noise-amp-curve-attack", "noise-amp-curve-decay", "noise-amp-curve-release",
    "noise2-amp-curve-attack", "noise2-amp-curve-decay", "noise2-amp-curve-release", "noise3-amp-curve-attack",
    "noise3-amp-curve-decay", "noise3-amp-curve-release", "osc1-amp-curve-attack", "osc1-amp-curve-decay",
    "osc1-amp-curve-release", "osc2-amp-curve-attack", "osc2-amp-curve-decay", "osc2-amp-curve-release",
    "osc3-amp-curve-attack", "osc3-amp-curve-decay", "osc3-amp-curve-release", "sub-amp-curve-attack",
    "sub-amp-curve-decay", "sub-amp-curve-release", "node1-level", "node2-level", "node3-level", "node4-level",
    "node5-level", "node6-level", "node7-level", "node8-level", "node9-level", "node10-level", "node11-level",
    "node12-level", "node13-level", "node14-level", "node15-level", "node16-level", "node1-curve", "node2-curve",
    "node3-curve", "node4-curve", "node5-curve", "node6-curve", "node7-curve", "node8-curve", "node9-curve",
    "node10-curve", "node11-curve", "node12-curve", "node13-curve", "node14-curve", "node15-curve", "node16-curve",
};
// clang-format on

// The destinations each voice evaluates with its own sources, as the router listed them by number.
struct FormerRange
{
    // Both ends belong to the range, so a single destination is written with the same number
    // twice, as in { 83, 83 } for "velocity-curve".
    int first, last;
};
// The numbers are positions in the whole destination table, so an id inserted into it makes the
// later ranges wrong. The gaps matter as much as the ranges: 0 to 25 ends at "noise-level", just
// before "level", and 323 to 325 takes the amounts of filters 1 to 3 but stops before
// "filter4-amount" at 326. The other filter4 ids, 40 to 42 and 135, fall in gaps too. The last
// range covers the envelope curves and nodes, 1281 to 1366.
const FormerRange formerVoiceDestinationRanges[] = {
    { 0, 25 },    { 34, 39 },   { 43, 68 },   { 83, 83 },   { 97, 134 },
    { 136, 162 }, { 216, 246 }, { 263, 310 }, { 323, 325 }, { 1281, 1366 },
};
} // namespace

TEST (ModIds, DerivedDestinationsEqualTheFormerLists)
{
    // The sizes are asserted before the loops because the loops run to the table's own limits;
    // with a shorter literal list they would read past its end. The check also catches an id added
    // to or lost from the stretch even when the entries before it still match.
    ASSERT_EQ (std::size (formerSynthesisDestinationIds), (size_t) firstFxDestination);
    // The last stretch has to end exactly at the table's end: 1281 + 86 = 1367 destinations, the
    // highest being 1366.
    ASSERT_EQ (firstEnvelopeCurveDestination + (int) std::size (formerEnvelopeAndNodeDestinationIds), numModDestinations);

    const auto* ids = modDestinationIds();
    // Compares text, not pointers, as the two tables hold separate strings. The index is printed
    // on failure; a long run of failures from one index onward points to an inserted or missing id
    // there.
    for (int d = 0; d < firstFxDestination; ++d)
        EXPECT_STREQ (ids[d], formerSynthesisDestinationIds[d]) << d;
    // Subtracting the start of the stretch turns a table position into a position in the literal
    // list: destination 1335 is entry 54, "node1-level".
    for (int d = firstEnvelopeCurveDestination; d < numModDestinations; ++d)
        EXPECT_STREQ (ids[d], formerEnvelopeAndNodeDestinationIds[d - firstEnvelopeCurveDestination]) << d;
}

// Outside the effect slots (whose voice use follows the slot mask) the per-voice destinations
// are the ones the router listed.
TEST (ModIds, NamedVoiceDestinationRangesEqualTheFormerNumbers)
{
    for (int d = 0; d < numModDestinations; ++d)
    {
        // Passes over the effect slots, 327 to 1280. Their answer depends on the slot mask, so the
        // fixed ranges cannot describe them.
        if (d >= firstFxDestination && d < firstEnvelopeCurveDestination)
            continue;
        bool former = false;
        // One matching range is enough, and a destination in none of them stays false. Destination
        // 26, "level", passes the end of the first range at 25 and lies before the second at 34,
        // so it must not be a voice destination.
        for (const auto& r : formerVoiceDestinationRanges)
            former = former || (d >= r.first && d <= r.last);
        // The mask is 0 since the slots were skipped above. Testing for equality catches errors
        // both ways: a voice destination that is missing and a shared one that is wrongly taken as
        // per voice. The id is printed beside the number because the number alone says little.
        EXPECT_EQ (isVoiceDestination (0u, d), former) << d << " " << modDestinationIds()[d];
    }
}
} // namespace vantorel
