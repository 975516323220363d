#include "engine/voice/VoiceDestinations.h"

#include "engine/core/GlobalParameterRows.h"
#include "engine/core/VoiceParameterRows.h"
#include "engine/modulation/ModIds.h"

namespace vantorel
{
namespace
{
int find (const juce::String& id)
{
    return modDestinationIndex (id);
}

VoiceEnvelopeDestinations envelopeDestinations (const juce::String& stagePrefix,
                                                const juce::String& curvePrefix)
{
    return {find (stagePrefix + "-attack"),       find (stagePrefix + "-decay"),
            find (stagePrefix + "-sustain"),      find (stagePrefix + "-release"),
            find (curvePrefix + "-curve-attack"), find (curvePrefix + "-curve-decay"),
            find (curvePrefix + "-curve-release")};
}

VoiceDestinations build()
{
    VoiceDestinations d{};
    d.pitch = find ("pitch");
    d.semitones = find ("semitones");
    d.velocityCurve = find ("velocity-curve");
    d.bendRange = find ("bend-range");
    d.unisonDetune = find ("unison-detune");
    d.unisonWidth = find ("unison-width");

    // The layer rows carry their destination numbers; the rest are found by id.
    for (int i = 0; i < 3; ++i)
        for (const auto& row : oscillatorParameterRows)
            if (row.destination != nullptr)
                d.oscillators[i].*row.destination = row.destinations[(size_t) i];

    for (const auto& row : subParameterRows)
        if (row.destination != nullptr)
            d.*row.destination = row.destinationNumber;

    for (int i = 0; i < 3; ++i)
        for (const auto& row : noiseParameterRows)
            if (row.destination != nullptr)
                d.noise[i].*row.destination = row.destinations[(size_t) i];

    d.portaAmount = find ("porta-amount");
    d.ringLevel = find ("ring-level");
    d.stereoWidth = find ("voice-stereo-width");
    d.stereoBalance = find ("voice-stereo-balance");
    d.stereoDecorrelation = find ("voice-stereo-decorrelation");

    for (int i = 0; i < 4; ++i)
        d.trackerLevel[i] = find ("track" + juce::String (i + 1) + "-level");
    for (int i = 0; i < 16; ++i)
    {
        d.nodeLevel[i] = find ("node" + juce::String (i + 1) + "-level");
        d.nodeCurve[i] = find ("node" + juce::String (i + 1) + "-curve");
    }

    for (int s = 0; s < numSignalSources; ++s)
        for (int f = 0; f < 3; ++f)
            d.filterSends[s][f] = sourceRouteDestination (s, f);
    for (int s = 0; s < numSignalSources; ++s)
    {
        d.busSendA[s] = sourceSendParameterRows[0].destinations[(size_t) s];
        d.busSendB[s] = sourceSendParameterRows[1].destinations[(size_t) s];
    }

    for (int f = 0; f < 3; ++f)
    {
        auto& fd = d.filters[f];
        for (const auto& row : filterParameterRows)
            if (row.destination != nullptr)
                fd.*row.destination = row.destinations[(size_t) f];
    }
    d.velFilter = find ("vel-filter");

    const auto& noisePrefixes = noiseLayerPrefixes;

    // Slots 0-7 mod envelopes, 8-10 filter envelopes (stages under "filterN", curves under the
    // parameter prefix), 11-13 noise layers, 14-16 oscillators, 17 the sub.
    for (int i = 0; i < 8; ++i)
    {
        const juce::String p = "modenv" + juce::String (i + 1);
        d.envelopes[i] = envelopeDestinations (p, p);
    }
    for (int i = 0; i < 3; ++i)
        d.envelopes[8 + i] = envelopeDestinations ("filter" + juce::String (i + 1), filterPrefixes[i]);
    for (int i = 0; i < 3; ++i)
        d.envelopes[11 + i] = envelopeDestinations (juce::String (noisePrefixes[i]) + "-amp",
                                                    juce::String (noisePrefixes[i]) + "-amp");
    for (int i = 0; i < 3; ++i)
    {
        const juce::String p = "osc" + juce::String (i + 1) + "-amp";
        d.envelopes[14 + i] = envelopeDestinations (p, p);
    }
    d.envelopes[17] = envelopeDestinations ("sub-amp", "sub-amp");
    return d;
}
} // namespace

const VoiceDestinations& voiceDestinations()
{
    static const VoiceDestinations table = build();
    return table;
}
} // namespace vantorel
