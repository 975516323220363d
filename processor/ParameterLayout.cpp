/*
 * Builds the complete list of automatable parameters that the value tree state is created from.
 * createParameterLayout runs one builder through a fixed series of group methods, each appending
 * to the same layout. Parameters that need a special range or text are added by hand, while
 * generic rows of the default tables are turned into parameters directly. Defaults come from those
 * tables by id, or by suffix for effect slots, with few exceptions. The order of the calls becomes
 * the processor's parameter order, and an id may be added by only one of them.
 */
#include "processor/ParameterLayout.h"

#include "engine/core/FxCatalogue.h"
#include "engine/core/ParameterIdTables.h"
#include "processor/ParameterAttributes.h"
#include "processor/ParameterDefaults.h"
#include "processor/ValueTexts.h"
#include "state/ChoiceLists.h"

namespace vantorel
{
const juce::Identifier sequencerSectionId { "SEQUENCER" };
const juce::Identifier modMatrixSectionId { "MOD_MATRIX" };
const juce::Identifier waveformsSectionId { "WAVEFORMS" };
const juce::Identifier macrosSectionId { "MACROS" };

namespace
{
// The number joins the prefix directly and the suffix brings its own hyphen: "osc", 2 and "-level"
// give "osc2-level".
juce::String numbered (const char* prefix, int number, const char* suffix = "")
{
    return juce::String (prefix) + juce::String (number) + suffix;
}

// Holds the growing layout. The add methods with an id append one parameter; the group methods
// call them and may run only once per builder, since a second run would add the same ids again.
class LayoutBuilder
{
public:
    // The id doubles as the display name. The 1 is the parameter's version hint, which some
    // plug-in formats use when ordering parameters. The default is a normalised 0..1 value, not
    // one in the displayed unit.
    void addFloat (const juce::String& id, float defaultValue, const juce::AudioParameterFloatAttributes& attributes,
                   const juce::NormalisableRange<float>& range)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, range,
                                                                 defaultValue, attributes));
    }

    // A choice is stored as a float over 0..1 whose text shows a name, so its default is also a
    // normalised position and not an index.
    void addChoice (const juce::String& id)
    {
        const auto* names = choiceNamesFor (id);
        // An id without a name list stops a debug build here; a release build goes on with an
        // empty list.
        jassert (names != nullptr);
        addFloat (id, defaultValueFor (id.toRawUTF8()), choiceAttributes (names != nullptr ? *names : ChoiceNames {}),
                  unitRange());
    }

    // An id with no row in the default table starts at 0.5, so a misspelt id is not reported.
    void addFloatWithAttributes (const juce::String& id, const juce::AudioParameterFloatAttributes& attributes)
    {
        addFloat (id, defaultValueFor (id.toRawUTF8()), attributes, unitRange());
    }

    // An id with no row in the switch table starts off.
    void addSwitch (const juce::String& id) { addSwitch (id, defaultSwitchFor (id.toRawUTF8())); }

    void addSwitch (const juce::String& id, bool defaultValue)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, defaultValue,
                                                                juce::AudioParameterBoolAttributes()));
    }

    void addCoreParams()
    {
        // Cutoff goes through addFloat because the shorter helper would force the snapping range
        // on it.
        addFloat ("cutoff", defaultValueFor ("cutoff"), cutoffAttributes(), continuousUnitRange());
        addFloatWithAttributes ("res", percentAttributes());
        addFloatWithAttributes ("level", percentAttributes());
        addFloatWithAttributes ("semitones", semitoneStepAttributes());
        addFloatWithAttributes ("synth-tempo", tempoAttributes());
    }

    void addOscillatorParams()
    {
        // These suffixes get their text from the rules in the loop below, not from a call of their
        // own. One that matches no rule becomes a percentage.
        static const char* const ruledSuffixes[] = { "-jitter",       "-unison",          "-unison-random",
                                                     "-spread",       "-width",           "-start",
                                                     "-curve",        "-xmod-source",     "-xmod-depth",
                                                     "-xmod-dest",    "-phase",           "-filter-cutoff",
                                                     "-filter-mix",   "-pitch-env",       "-pitch-env-attack",
                                                     "-pitch-env-decay", "-pitch-env-curve" };

        for (int n = 1; n <= 3; ++n)
        {
            const auto osc = [n] (const char* suffix) { return numbered ("osc", n, suffix); };

            addChoice (osc ("-wave"));
            addFloatWithAttributes (osc ("-level"), percentAttributes());
            // Must not snap: the fine-tune span of 201.98 st times an interval of 0.0001 would
            // allow only steps of about 0.02 st, far coarser than the knob's 1/10000 st.
            addFloat (osc ("-pitch"), defaultValueFor (osc ("-pitch").toRawUTF8()), fineTuneAttributes(),
                      continuousUnitRange());
            addFloatWithAttributes (osc ("-position"), percentAttributes());
            addFloatWithAttributes (osc ("-pan"), panAttributes());
            addChoice (osc ("-morph-type"));
            addFloatWithAttributes (osc ("-morph-amount"), percentAttributes());
            addFloatWithAttributes (osc ("-morph-rate"), logFrequencyAttributes (0.5f, 4000.0f));
            addFloatWithAttributes (osc ("-morph-width"), percentAttributes());
            // The 0.01 interval leaves 101 positions.
            addFloat (osc ("-split"), defaultValueFor (osc ("-split").toRawUTF8()), percentAttributes(),
                      coarseUnitRange());

            for (auto* suffix : ruledSuffixes)
            {
                const auto id = osc (suffix);
                const juce::String s (suffix);

                // The name list is asked first, so a suffix becomes a choice as soon as its full
                // id has one, and the text rules below apply only to the rest.
                if (choiceNamesFor (id) != nullptr)
                    addChoice (id);
                else if (s == "-spread")
                    addFloatWithAttributes (id, centsSpreadAttributes (100.0f));
                else if (s == "-pitch-env")
                    addFloatWithAttributes (id, bipolarUnitAttributes (24.0f, " ct"));
                else if (s == "-pitch-env-attack" || s == "-pitch-env-decay")
                    addFloatWithAttributes (id, envelopeTimeAttributes());
                else
                    addFloatWithAttributes (id, percentAttributes());
            }
        }

        addFloatWithAttributes ("ring-level", percentAttributes());
        addChoice ("sub-unison");
        addFloatWithAttributes ("sub-spread", centsSpreadAttributes (100.0f));
        addFloatWithAttributes ("sub-width", percentAttributes());
        addChoice ("sub-start");
        addFloatWithAttributes ("sub-phase", percentAttributes());
        addFloatWithAttributes ("sub-drift", percentAttributes());
        addFloatWithAttributes ("sub-keytrack", percentAttributes());
    }

    void addSequencerParams()
    {
        addChoice ("note-rate");
        addChoice ("arp-mode");
        addChoice ("arp-octaves");
        addFloatWithAttributes ("arp-gate", percentAttributes());
        for (auto* id : { "arp-rate-mult", "arp-repeats", "arp-shift", "arp-shift-cycles", "arp-shift-dir" })
            addChoice (id);
        addFloat ("seq-length", defaultValueFor ("seq-length"), barsAttributes(), continuousUnitRange());

        // Each lane row supplies three ids. Rates snap to 0.01, while lengths do not snap at all,
        // the same pairing as for seq-rate and seq-length.
        for (const auto& lane : laneParamIds)
        {
            addFloat (lane.rate, defaultValueFor (lane.rate), rateMultiplierAttributes(), coarseUnitRange());
            addFloat (lane.length, defaultValueFor (lane.length), barsAttributes(), continuousUnitRange());
            addChoice (lane.trigger);
        }

        addFloat ("seq-rate", defaultValueFor ("seq-rate"), rateMultiplierAttributes(), coarseUnitRange());
        addChoice ("seq-signature");
        addChoice ("seq-trigger");
        addFloatWithAttributes ("seq-gate", percentAttributes());
    }

    void addVoiceParams()
    {
        addChoice ("voice-count");
        addChoice ("morph-quality");
        addChoice ("unison-voices");
        // Detune is the one unison setting that moves without snapping.
        addFloat ("unison-detune", defaultValueFor ("unison-detune"), detuneCentsAttributes(), continuousUnitRange());
        addFloatWithAttributes ("unison-width", percentAttributes());
        addFloatWithAttributes ("porta-amount", logTimeAttributes (0.001f, 10.0f));
    }

    void addEnvelopeParams()
    {
        // Attack, decay and release are times, but sustain is a level and so reads as a
        // percentage.
        for (int n = 1; n <= 8; ++n)
        {
            addFloatWithAttributes (numbered ("modenv", n, "-attack"), envelopeTimeAttributes());
            addFloatWithAttributes (numbered ("modenv", n, "-decay"), envelopeTimeAttributes());
            addFloatWithAttributes (numbered ("modenv", n, "-sustain"), percentAttributes());
            addFloatWithAttributes (numbered ("modenv", n, "-release"), envelopeTimeAttributes());
            addChoice (numbered ("modenv", n, "-trigger"));
        }

        // These seven envelopes get only their four basic stages here; delay, hold, curves and
        // mode come from the envelopeRows loop below.
        for (auto* prefix : { "osc1-amp", "osc2-amp", "osc3-amp", "sub-amp", "noise-amp", "noise2-amp", "noise3-amp" })
        {
            const juce::String p (prefix);
            addFloatWithAttributes (p + "-attack", envelopeTimeAttributes());
            addFloatWithAttributes (p + "-decay", envelopeTimeAttributes());
            addFloatWithAttributes (p + "-sustain", percentAttributes());
            addFloatWithAttributes (p + "-release", envelopeTimeAttributes());
        }

        // Adds the extra shape settings to each envelope in the shared row table, so a new row
        // there gets them without a change here. Its sync switch is added later, in
        // addSwitchParams.
        for (const auto& row : envelopeRows)
        {
            const juce::String p (row.prefix);
            addFloatWithAttributes (p + "-delay", envelopeTimeAttributes());
            addFloatWithAttributes (p + "-hold", envelopeTimeAttributes());
            addFloatWithAttributes (p + "-curve-attack", envelopeCurveAttributes());
            addFloatWithAttributes (p + "-curve-decay", envelopeCurveAttributes());
            addFloatWithAttributes (p + "-curve-release", envelopeCurveAttributes());
            addFloatWithAttributes (p + "-keytrack", offOrSignedAttributes());
            addChoice (p + "-mode");
        }

        // The ids end like envelope stages, but the attributes are given outright, so they read as
        // signed amounts and not as times.
        for (auto* id : { "master-env-attack", "master-env-decay", "master-env-sustain", "master-env-release" })
            addFloatWithAttributes (id, offOrSignedAttributes());

        addChoice ("env-grid");
        addChoice ("env-grid-down");
    }

    void addLfoParams()
    {
        // Only rate and wave are added here; the LFO sync switches follow in addSwitchParams.
        for (int n = 1; n <= 6; ++n)
        {
            const auto rate = numbered ("lfo", n, "-rate");
            addFloat (rate, defaultValueFor (rate.toRawUTF8()), lfoRateAttributes(), continuousUnitRange());
            addChoice (numbered ("lfo", n, "-wave"));
        }
    }

    // Turns generic float rows into parameters in table order. The row's own value is the default,
    // so no lookup is needed.
    void addTableParams()
    {
        for (const auto& row : floatDefaults)
        {
            // A row that is not generic only supplies a default for a parameter built elsewhere;
            // adding it here as well would register its id twice.
            if (! row.generic || row.id == nullptr)
                continue;

            const juce::String id (row.id);
            // Ids in continuousCutoffIds get cutoff text from attributesFor, and the range has to
            // follow the same table or the cutoff would move in steps.
            addFloat (id, row.value, attributesFor (id, false),
                      continuousCutoffIds().count (id) != 0 ? continuousUnitRange() : unitRange());
        }
    }

    void addGlobalModulationParams()
    {
        for (auto* id : { "mod-global-amount", "mod-global-min", "mod-global-max", "mod-global-curve" })
            addFloatWithAttributes (id, bipolarPercentAttributes());
    }

    // Gives each slot the parameters of every effect type from 1 up, not just those of a loaded
    // one, so the parameter list stays the same whatever effect a slot holds.
    void addEffectSlotParams()
    {
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            addSwitch (fxOnParamIds[slot]);
            addSwitch (fxNoteParamIds[slot]);

            for (int type = 1; type < numFxTypes; ++type)
            {
                for (int k = 0; k < fxParamCount (type); ++k)
                {
                    // The ids lie in one flat array: slot, then type, then parameter. Slot 2, a
                    // type offset of 10 and k = 3 read entry 2 * fxParamsPerSlot + 13. The offsets
                    // must match the order in which the ids were laid out.
                    const juce::String id (fxSlotParamIds[slot * fxParamsPerSlot + fxParamOffset (type) + k]);
                    // The full id names the parameter, but the suffix picks its default, text and
                    // range, so the same setting starts alike in every slot.
                    const juce::String suffix (fxParamSuffixes[type][k]);

                    // These two suffixes are on/off settings. The default is passed explicitly
                    // because the one-argument addSwitch would look up the full slot id instead of
                    // the suffix.
                    if (suffix == "delay-sync" || suffix == "ping-pong")
                        addSwitch (id, defaultSwitchFor (suffix.toRawUTF8()));
                    else
                        addFloat (id, defaultValueFor (suffix.toRawUTF8()), attributesFor (suffix, true),
                                  continuousCutoffIds().count (suffix) != 0 ? continuousUnitRange() : unitRange());
                }
            }
        }
    }

    // Adds the remaining switches, together with the noise and controller-number floats. Switches
    // from generic table rows come last.
    void addSwitchParams()
    {
        for (int n = 1; n <= 3; ++n)
        {
            addSwitch (numbered ("osc", n, "-on"));
            addSwitch (numbered ("osc", n, "-polarity"));
            addSwitch (numbered ("osc", n, "-fixed"));
            // Only oscillator 2 has this switch. Being added inside the loop puts it before
            // oscillator 3's switches, and moving it would shift the parameter order.
            if (n == 2)
                addSwitch ("osc2-hard-sync");
        }

        // Noise rate and frequency use the range without snapping, so they are added through
        // addFloat directly.
        for (auto* id : { "noise-rate", "noise2-rate", "noise3-rate" })
            addFloat (id, defaultValueFor (id), noiseRateAttributes(), continuousUnitRange());
        for (auto* id : { "noise-freq", "noise2-freq", "noise3-freq" })
            addFloat (id, defaultValueFor (id), bipolarSemitoneAttributes(), continuousUnitRange());

        for (auto* id : { "sub-on", "voice-mono", "voice-legato", "porta-always", "synth-tempo-on", "seq-legato" })
            addSwitch (id);

        for (int n = 1; n <= 6; ++n)
        {
            addSwitch (numbered ("lfo", n, "-sync"));
            addSwitch (numbered ("lfo", n, "-rise-sync"));
        }

        for (const auto& row : envelopeRows)
            addSwitch (juce::String (row.prefix) + "-sync");

        // Controller numbers have no typed-text reader of their own: hosts type plain values.
        const auto ccAttributes = juce::AudioParameterFloatAttributes().withStringFromValueFunction (ccNumberText);
        // The default 0 is given here and not looked up, so the table's fallback of 0.5 cannot
        // apply.
        for (int n = 1; n <= 4; ++n)
            addFloat (numbered ("cc", n, "-number"), 0.0f, ccAttributes, unitRange());

        // As with the float table, rows that are not generic are skipped because their switches
        // are added by id elsewhere.
        for (const auto& row : switchDefaults)
            if (row.generic && row.id != nullptr)
                addSwitch (row.id, row.value);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    // Adding, removing or moving a call below changes the position of every parameter after it.
    LayoutBuilder builder;
    builder.addCoreParams();
    builder.addOscillatorParams();
    builder.addSequencerParams();
    builder.addVoiceParams();
    builder.addEnvelopeParams();
    builder.addLfoParams();
    builder.addTableParams();
    builder.addGlobalModulationParams();
    builder.addEffectSlotParams();
    builder.addSwitchParams();
    // The layout owns its parameters and cannot be copied. As a member of a local object it is not
    // moved on return by itself, so the move has to be written out.
    return std::move (builder.layout);
}
} // namespace vantorel
