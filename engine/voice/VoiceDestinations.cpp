#include "engine/voice/VoiceDestinations.h"

#include "engine/modulation/ModIds.h"
#include "engine/voice/VoiceParameterRows.h"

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

    for (int i = 0; i < 3; ++i)
    {
        const juce::String p = "osc" + juce::String (i + 1);
        auto& o = d.oscillators[i];
        for (const auto& row : oscillatorParameterRows)
            if (row.destination != nullptr)
                o.*row.destination = find (p + row.destinationSuffix);
    }

    for (const auto& row : subParameterRows)
        if (row.destination != nullptr)
            d.*row.destination = find (juce::String ("sub") + row.suffix);

    const auto& noisePrefixes = noiseLayerPrefixes;
    for (int i = 0; i < 3; ++i)
    {
        const juce::String p (noisePrefixes[i]);
        for (const auto& row : noiseParameterRows)
            if (row.destination != nullptr)
                d.noise[i].*row.destination = find (p + row.destinationSuffix);
    }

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

    const char* const sourceNames[7] = {"osc1", "noise", "osc2", "noise2", "osc3", "noise3", "sub"};
    for (int s = 0; s < 7; ++s)
        for (int f = 0; f < 3; ++f)
            d.filterSends[s][f] =
                find ("route-" + juce::String (sourceNames[s]) + "-f" + juce::String (f + 1));
    for (int s = 0; s < 7; ++s)
    {
        d.busSendA[s] = find (juce::String (sourceNames[s]) + "-fx-send-a");
        d.busSendB[s] = find (juce::String (sourceNames[s]) + "-fx-send-b");
    }

    // Filter 1's node destinations carry a "filter1-" prefix; filters 2 and 3 use their
    // parameter ids.
    for (int f = 0; f < 3; ++f)
    {
        auto& fd = d.filters[f];
        for (const auto& row : filterParameterRows)
            if (row.destination != nullptr)
                fd.*row.destination = find (filterDestinationId (f, row));
    }
    d.velFilter = find ("vel-filter");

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
