/*
 * Decides how a parameter's value reads as text, from its id alone apart from one id that also
 * depends on effectSlot. attributesFor works as a chain in which the first match wins: exact ids,
 * then the choice, octave, cent, filter-key and pan tables, then the envelope-time endings, and
 * percent for whatever is left. The stored value stays 0..1 throughout, so the numbers passed to
 * the text families affect only what is shown and typed. The ranges are picked separately by the
 * caller, which must pair continuous texts with a continuous range.
 */
#include "processor/ParameterAttributes.h"

#include "processor/ParameterDefaults.h"
#include "processor/ValueTexts.h"
#include "state/ChoiceLists.h"

#include <set>

namespace vantorel
{
const juce::NormalisableRange<float>& unitRange()
{
    // Values snap to the interval, so 0.12344 is stored as 0.1234.
    static const juce::NormalisableRange<float> range (0.0f, 1.0f, 0.0001f, 1.0f);
    return range;
}

const juce::NormalisableRange<float>& continuousUnitRange()
{
    // An interval of 0 turns snapping off.
    static const juce::NormalisableRange<float> range (0.0f, 1.0f, 0.0f, 1.0f);
    return range;
}

juce::NormalisableRange<float> coarseUnitRange()
{
    return juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f, 1.0f);
}

bool isEnvelopeTimeParameter (const juce::String& id)
{
    // These ids share an envelope ending but must not get envelope-time text; unless a table
    // claims them, they end up as percent.
    static const std::set<juce::String> nonEnvelopeTimeIds { "arp-vel-decay", "transient-attack",
                                                             "compressor-release", "limiter-release" };

    // Tested before the endings because a curve id such as "filter-curve-attack" also ends in
    // "-attack".
    if (id.contains ("-curve-"))
        return false;
    if (nonEnvelopeTimeIds.count (id) != 0)
        return false;
    if (id.startsWith ("lfo"))
        return false;

    for (auto* ending : { "-attack", "-decay", "-release", "-delay", "-hold" })
        if (id.endsWith (ending))
            return true;

    return false;
}

juce::AudioParameterFloatAttributes attributesFor (const juce::String& id, bool effectSlot)
{
    if (id == "eq-low-freq")
        return logFrequencyAttributes (40.0f, 500.0f);
    if (id == "eq-high-freq")
        return logFrequencyAttributes (1500.0f, 16000.0f);
    // The same id has a lower top frequency in an effect slot than as a table parameter, 6000
    // against 8000; this is the one place effectSlot matters.
    if (id == "eq-mid-freq")
        return effectSlot ? logFrequencyAttributes (200.0f, 6000.0f) : logFrequencyAttributes (200.0f, 8000.0f);
    if (id == "eq-mid-q")
        return logPlainAttributes (0.3f, 8.0f);
    if (id == "eq-low-gain" || id == "eq-mid-gain" || id == "eq-high-gain")
        return bipolarDecibelAttributes (18.0f);
    if (id == "eq-low" || id == "eq-mid" || id == "eq-high")
        return bipolarDecibelAttributes (12.0f);
    if (id == "delay-time")
        return logTimeAttributes (0.001f, 10.0f);
    if (id == "delay-lo-cut")
        return logFrequencyAttributes (20.0f, 2000.0f);
    if (id == "delay-hi-cut")
        return logFrequencyAttributes (400.0f, 18000.0f);
    if (id == "delay-clock")
        return logFrequencyAttributes (25000.0f, 200000.0f);
    if (id == "delay-bits" || id == "crush-bits")
        return bitsAttributes();
    if (id == "convolution-size")
        return logTimeAttributes (0.15f, 6.0f);
    if (id == "reverb-pre" || id == "convolution-pre")
        return millisecondAttributes (0.25f);
    if (id == "reverb-lo-cut")
        return logFrequencyAttributes (20.0f, 1200.0f);
    if (id == "drive-lo-cut")
        return logFrequencyAttributes (20.0f, 600.0f);
    if (id == "pitch-spread")
        return centsSpreadAttributes (25.0f);
    if (id == "shift-freq")
        return bipolarHertzAttributes (1000.0f);
    if (id == "ring-freq")
        return logFrequencyAttributes (0.5f, 4000.0f);
    if (id == "reson-freq")
        return logFrequencyAttributes (40.0f, 6000.0f);
    if (id == "squash-ceiling")
        return attenuationDecibelAttributes();
    if (id == "squash-output")
        return bipolarDecibelAttributes (24.0f);
    if (id == "voice-gain")
        return gainDecibelAttributes();
    if (id == "squash-ratio")
        return ratioAttributes();
    // This id and squash-release end like envelope times, so they have to be matched before the
    // isEnvelopeTimeParameter test further down.
    if (id == "squash-attack")
        return shortTimeAttributes();
    if (id == "squash-release")
        return logTimeAttributes (0.005f, 0.8f);

    // Exact key only: effect-slot parameters arrive here as base ids.
    const auto& table = choiceTable();
    if (auto entry = table.find (id); entry != table.end())
        return choiceAttributes (entry->second);

    if (auto span = octaveSpanById().find (id); span != octaveSpanById().end())
        return bipolarUnitAttributes (span->second, " oct");
    if (auto span = centSpanById().find (id); span != centSpanById().end())
        return bipolarUnitAttributes (span->second, " ct");
    if (filterKeyIds().count (id) != 0)
        return offOrSignedAttributes();
    if (panParameterIds().count (id) != 0)
        return panAttributes();
    if (id == "limiter-ceiling")
        return trimDecibelAttributes();
    // Comes after the exact ids and tables, so a more specific match keeps its own text.
    if (isEnvelopeTimeParameter (id))
        return envelopeTimeAttributes();
    if (continuousCutoffIds().count (id) != 0)
        return cutoffAttributes();

    // An unknown id is not an error: it silently reads as a percentage, so a new parameter with
    // another unit needs its own case above.
    return percentAttributes();
}
} // namespace vantorel
