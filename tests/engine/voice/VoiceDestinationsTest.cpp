/*
 * Fills one VoiceDestinations record by spelling out parameter ids and looking each up with
 * modDestinationIndex, then compares it int by int with the record voiceDestinations() returns.
 * The helpers build on each other: find does one lookup, formerEnvelope groups seven of them, and
 * formerDestinations assembles the whole record. A mismatch means that a field's number and its id
 * have come apart.
 */
#include "engine/modulation/ModIds.h"
#include "engine/voice/VoiceDestinations.h"

#include <gtest/gtest.h>

#include <cstring>

// The voice's destination numbers as they were once looked up, every one by its id. The
// numbers now come from the parameter rows; each must be the one its id stands at.

namespace vantorel
{
namespace
{
int find (const juce::String& id)
{
    return modDestinationIndex (id);
}

// Takes two prefixes because an envelope's stage ids and curve ids can be named differently. The
// braces fill the members by position, so the lookups must stay in the order the struct declares
// them.
VoiceEnvelopeDestinations formerEnvelope (const juce::String& stagePrefix, const juce::String& curvePrefix)
{
    return { find (stagePrefix + "-attack"),       find (stagePrefix + "-decay"),
             find (stagePrefix + "-sustain"),      find (stagePrefix + "-release"),
             find (curvePrefix + "-curve-attack"), find (curvePrefix + "-curve-decay"),
             find (curvePrefix + "-curve-release") };
}

VoiceDestinations formerDestinations()
{
    // Starts from all zeros, so a field forgotten below would be expected to be 0 and would fail
    // the comparison unless its real number is 0.
    VoiceDestinations d {};
    d.pitch = find ("pitch");
    d.semitones = find ("semitones");
    d.velocityCurve = find ("velocity-curve");
    d.bendRange = find ("bend-range");
    d.unisonDetune = find ("unison-detune");
    d.unisonWidth = find ("unison-width");

    // The first noise id carries no digit, unlike osc1 and filter1, so these names are listed
    // rather than built from the index.
    const char* const noise[3] = { "noise", "noise2", "noise3" };
    for (int i = 0; i < 3; ++i)
    {
        const juce::String p = "osc" + juce::String (i + 1);
        auto& o = d.oscillators[i];
        // Assigned by position as well: swapping two lookups here, or two members in the struct,
        // puts numbers in the wrong fields.
        o = { find (p + "-level"),         find (p + "-vel"),           find (p + "-pitch"),
              find (p + "-position"),      find (p + "-morph"),         find (p + "-morph-rate"),
              find (p + "-morph-width"),   find (p + "-xmod-depth"),    find (p + "-filter-mix"),
              find (p + "-filter-cutoff"), find (p + "-pan"),           find (p + "-phase"),
              find (p + "-unison"),        find (p + "-unison-random"), find (p + "-spread"),
              find (p + "-width"),         find (p + "-curve"),         find (p + "-jitter") };

        const juce::String n (noise[i]);
        d.noise[i] = { find (n + "-level"), find (n + "-vel"), find (n + "-rate"), find (n + "-width"), find (n + "-freq") };

        const juce::String f = "filter" + juce::String (i + 1);
        d.filters[i] = { find (f + "-cutoff"),   find (f + "-res"), find (f + "-env"),       find (f + "-drive"),
                         find (f + "-character"), find (f + "-amount"), find (f + "-feedback"), find (f + "-mix"),
                         find (f + "-fx-send-a"), find (f + "-fx-send-b") };
    }

    d.subLevel = find ("sub-level");
    d.subTune = find ("sub-tune");
    d.subSpread = find ("sub-spread");
    d.subDrift = find ("sub-drift");
    d.subUnison = find ("sub-unison");
    d.subPhase = find ("sub-phase");
    d.subWidth = find ("sub-width");
    d.subVel = find ("sub-vel");

    d.portaAmount = find ("porta-amount");
    d.ringLevel = find ("ring-level");
    d.stereoWidth = find ("voice-stereo-width");
    d.stereoBalance = find ("voice-stereo-balance");
    d.stereoDecorrelation = find ("voice-stereo-decorrelation");

    // Ids count from 1 and array entries from 0, so trackerLevel[0] belongs to "track1-level".
    for (int i = 0; i < 4; ++i)
        d.trackerLevel[i] = find ("track" + juce::String (i + 1) + "-level");
    for (int i = 0; i < 16; ++i)
    {
        d.nodeLevel[i] = find ("node" + juce::String (i + 1) + "-level");
        d.nodeCurve[i] = find ("node" + juce::String (i + 1) + "-curve");
    }

    // This order fixes the first index of the send arrays, with each oscillator followed by its
    // noise. For s = 3 and f = 1 the id is "route-noise2-f2".
    const char* const sources[7] = { "osc1", "noise", "osc2", "noise2", "osc3", "noise3", "sub" };
    for (int s = 0; s < 7; ++s)
    {
        for (int f = 0; f < 3; ++f)
            d.filterSends[s][f] = find ("route-" + juce::String (sources[s]) + "-f" + juce::String (f + 1));
        d.busSendA[s] = find (juce::String (sources[s]) + "-fx-send-a");
        d.busSendB[s] = find (juce::String (sources[s]) + "-fx-send-b");
    }
    d.velFilter = find ("vel-filter");

    // Filter curve ids drop the digit for the first filter, while its stage ids keep it: envelope
    // 8 reads "filter1-attack" but "filter-curve-attack".
    const char* const filterPrefixes[3] = { "filter", "filter2", "filter3" };
    for (int i = 0; i < 8; ++i)
    {
        const juce::String p = "modenv" + juce::String (i + 1);
        d.envelopes[i] = formerEnvelope (p, p);
    }
    // The envelopes sit in one flat array: 0 to 7 modulation, 8 to 10 filters, 11 to 13 noise, 14
    // to 16 oscillators and 17 sub. With i = 1 this pass fills entries 9, 12 and 15.
    for (int i = 0; i < 3; ++i)
    {
        d.envelopes[8 + i] = formerEnvelope ("filter" + juce::String (i + 1), filterPrefixes[i]);
        d.envelopes[11 + i] = formerEnvelope (juce::String (noise[i]) + "-amp", juce::String (noise[i]) + "-amp");
        const juce::String o = "osc" + juce::String (i + 1) + "-amp";
        d.envelopes[14 + i] = formerEnvelope (o, o);
    }
    d.envelopes[17] = formerEnvelope ("sub-amp", "sub-amp");
    return d;
}
} // namespace

TEST (VoiceDestinations, EveryNumberIsTheOneItsIdStandsAt)
{
    // The loop below walks the record in int-sized steps; a remainder would leave trailing bytes
    // uncompared.
    static_assert (sizeof (VoiceDestinations) % sizeof (int) == 0, "a record of ints");
    const auto expected = formerDestinations();
    const auto& actual = voiceDestinations();
    for (size_t i = 0; i < sizeof (VoiceDestinations) / sizeof (int); ++i)
    {
        int a = 0, b = 0;
        std::memcpy (&a, reinterpret_cast<const char*> (&actual) + i * sizeof (int), sizeof (int));
        std::memcpy (&b, reinterpret_cast<const char*> (&expected) + i * sizeof (int), sizeof (int));
        EXPECT_EQ (a, b) << "field " << i;
        // Equality alone would pass if both sides held the same negative number.
        EXPECT_GE (a, 0) << "field " << i; // every destination the voice reads exists
    }
}
} // namespace vantorel
