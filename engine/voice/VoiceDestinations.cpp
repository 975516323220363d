/*
 * Builds the table in which a voice looks up the modulation destination number of each of its
 * parameters. Single parameters are found by their id text, layered ones are written through
 * member pointers held in the parameter rows, and regular families such as node levels and
 * envelope curves are counted up from a first number. The envelopes share one helper, which is
 * passed a function that turns a stage row into a number. All of this runs on the first call of
 * voiceDestinations(); later calls return the same constant table.
 */
#include "engine/voice/VoiceDestinations.h"

#include "engine/core/GlobalParameterRows.h"
#include "engine/core/VoiceParameterRows.h"

// Every number comes from the parameter rows that also give the destination list its ids, so
// the voice reads each destination at the position its id stands at.

namespace vantorel
{
namespace
{
int engineDestination (const char* id)
{
    return destinationOf (engineParameterRows, id);
}

// Searches the rows in order and takes the first match; a suffix that no row has gives
// noDestination.
int subDestination (const char* suffix)
{
    for (const auto& row : subParameterRows)
        if (sameText (row.suffix, suffix))
            return row.destinationNumber;
    return noDestination;
}

// An envelope's stage destinations, from its own rows (`stage` gives the number of a stage row),
// and its curves, by its voice slot.
template <typename Stage>
VoiceEnvelopeDestinations envelopeDestinations (int slot, Stage&& stage)
{
    // Each row writes the entry its own stage number names, so the order of the rows does not
    // matter, but a stage must stay within 0 to 3.
    int stages[4] {};
    for (const auto& row : modEnvelopeStageRows)
        stages[row.stage] = stage (row);
    VoiceEnvelopeDestinations e { stages[0], stages[1], stages[2], stages[3], noDestination, noDestination, noDestination };
    // Lets a row's curve number pick the member: 0 attack, 1 decay, 2 release.
    int* curves[curvesPerEnvelope] = { &e.curveAttack, &e.curveDecay, &e.curveRelease };
    // Curve numbers lie envelope by envelope: curve 1 of slot 2 is firstEnvelopeCurveDestination +
    // 2 * curvesPerEnvelope + 1. A row without a curve is passed over, as its noDestination must
    // not index the array.
    for (const auto& row : envelopeParameterRows)
        if (row.curve != noDestination)
            *curves[row.curve] = firstEnvelopeCurveDestination + slot * curvesPerEnvelope + row.curve;
    return e;
}

VoiceDestinations build()
{
    VoiceDestinations d {};
    d.pitch = engineDestination ("pitch");
    d.semitones = engineDestination ("semitones");
    d.velocityCurve = engineDestination ("velocity-curve");
    d.bendRange = engineDestination ("pitch-bend-range");
    d.unisonDetune = engineDestination ("unison-detune");
    d.unisonWidth = engineDestination ("unison-width");
    d.portaAmount = engineDestination ("porta-amount");
    d.ringLevel = engineDestination ("ring-level");
    d.stereoWidth = engineDestination ("voice-stereo-width");
    d.stereoBalance = engineDestination ("voice-stereo-balance");
    d.stereoDecorrelation = engineDestination ("voice-stereo-decorrelation");
    d.velFilter = engineDestination ("vel-filter");

    for (int i = 0; i < 3; ++i)
    {
        const auto layer = (size_t) i;
        // The row's destination is a pointer to the member to fill, null where the voice keeps no
        // number for that parameter; its destinations array has one number per layer.
        for (const auto& row : oscillatorParameterRows)
            if (row.destination != nullptr)
                d.oscillators[i].*row.destination = row.destinations[layer];
        for (const auto& row : noiseParameterRows)
            if (row.destination != nullptr)
                d.noise[i].*row.destination = row.destinations[layer];
        for (const auto& row : filterParameterRows)
            if (row.destination != nullptr)
                d.filters[i].*row.destination = row.destinations[layer];
    }
    for (const auto& row : subParameterRows)
        if (row.destination != nullptr)
            d.*row.destination = row.destinationNumber;

    for (int i = 0; i < 4; ++i)
        d.trackerLevel[i] = memberDestinationOf (trackerParameterRows, "-level", i);
    for (int i = 0; i < numNodeDestinations; ++i)
    {
        d.nodeLevel[i] = firstNodeLevelDestination + i;
        d.nodeCurve[i] = firstNodeCurveDestination + i;
    }

    for (int s = 0; s < numSignalSources; ++s)
    {
        for (int f = 0; f < 3; ++f)
            d.filterSends[s][f] = sourceRouteDestination (s, f);
        d.busSendA[s] = memberDestinationOf (sourceSendParameterRows, "-fx-send-a", s);
        d.busSendB[s] = memberDestinationOf (sourceSendParameterRows, "-fx-send-b", s);
    }

    // Slots 0-7 mod envelopes, 8-10 filter envelopes, 11-13 noise layers, 14-16 oscillators,
    // 17 the sub. The layers' stage parameters are "<layer>-amp-attack" and so on.
    const auto amp = [] (const ModEnvelopeStageRow& row) { return "-amp" + juce::String (row.suffix); };
    // A mod envelope's stages are numbered consecutively from its attack, so stage 2 is the
    // attack's number plus 2.
    for (int i = 0; i < 8; ++i)
        d.envelopes[i] = envelopeDestinations (i, [i] (const ModEnvelopeStageRow& row) {
            return destModEnvelopeAttacks[i] + row.stage;
        });
    for (int i = 0; i < 3; ++i)
    {
        d.envelopes[8 + i] = envelopeDestinations (8 + i, [i] (const ModEnvelopeStageRow& row) {
            return memberDestinationOf (filterParameterRows, row.suffix, i);
        });
        // The text belongs to a temporary String that lives until the return expression ends, long
        // enough for the lookup.
        d.envelopes[11 + i] = envelopeDestinations (11 + i, [&] (const ModEnvelopeStageRow& row) {
            return memberDestinationOf (noiseParameterRows, amp (row).toRawUTF8(), i);
        });
        d.envelopes[14 + i] = envelopeDestinations (14 + i, [&] (const ModEnvelopeStageRow& row) {
            return memberDestinationOf (oscillatorParameterRows, amp (row).toRawUTF8(), i);
        });
    }
    d.envelopes[17] = envelopeDestinations (17, [&] (const ModEnvelopeStageRow& row) {
        return subDestination (amp (row).toRawUTF8());
    });
    return d;
}
} // namespace

const VoiceDestinations& voiceDestinations()
{
    // The language initialises a local static once, even when several threads make the first call
    // together.
    static const VoiceDestinations table = build();
    return table;
}
} // namespace vantorel
