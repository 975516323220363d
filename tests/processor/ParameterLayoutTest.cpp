/*
 * Builds the whole processor and checks the parameters a host gets from it: their order, ids,
 * kinds, defaults, ranges and texts. ExpectedCatalogue writes the list down a second time, group
 * by group, and the first test compares it with the processor index by index. Later tests go
 * through the live parameters and look their defaults up in the tables, by full id or by the
 * suffix behind the slot prefix. A parameter that is added, moved or removed therefore needs a
 * change in the matching group, in the builder sizes and in the totals by kind.
 */
#include "engine/core/FxCatalogue.h"
#include "processor/ParameterDefaults.h"
#include "processor/ParameterLayout.h"
#include "processor/VantorelProcessor.h"
#include "state/ChoiceLists.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// The catalogue as a host must see it, written out from the parameter list rather than from
// the builder: id and kind ('F' float, 'C' choice, 'S' switch).
struct ExpectedParameter
{
    juce::String id;
    char kind;
};

// The constructor fills both vectors and nothing changes them afterwards. The position of an entry
// in parameters is the index at which the host has to find it.
class ExpectedCatalogue
{
public:
    // The order of these calls is part of the expectation: swapping two of them moves all the
    // entries in between to other indexes.
    ExpectedCatalogue()
    {
        core();
        oscillators();
        sequencer();
        voice();
        envelopes();
        lfos();
        table();
        globalModulation();
        effectSlots();
        switches();
    }

    std::vector<ExpectedParameter> parameters;
    // The number of parameters in each group, in call order. It shows which group has gained or
    // lost an entry when the total is off.
    std::vector<int> builderSizes;

private:
    void add (const juce::String& id, char kind) { parameters.push_back ({ id, kind }); }
    // Each group ends with this call. It takes the sizes noted so far from the current total:
    // after the oscillators there are 94 entries, less the 5 of the core group, which leaves 89. A
    // group without the call would be counted into the next one.
    void endBuilder()
    {
        int before = 0;
        for (auto size : builderSizes)
            before += size;
        builderSizes.push_back ((int) parameters.size() - before);
    }

    void core()
    {
        for (auto* id : { "cutoff", "res", "level", "semitones", "synth-tempo" })
            add (id, 'F');
        endBuilder();
    }

    void oscillators()
    {
        // The order within an oscillator, with 27 entries. Three oscillators give 81, and the ring
        // and sub entries below add 8 to reach 89. Each oscillator is complete before the next one
        // starts.
        const std::pair<const char*, char> suffixes[] = {
            { "-wave", 'C' },           { "-level", 'F' },          { "-pitch", 'F' },
            { "-position", 'F' },       { "-pan", 'F' },            { "-morph-type", 'C' },
            { "-morph-amount", 'F' },   { "-morph-rate", 'F' },     { "-morph-width", 'F' },
            { "-split", 'F' },          { "-jitter", 'F' },         { "-unison", 'C' },
            { "-unison-random", 'F' },  { "-spread", 'F' },         { "-width", 'F' },
            { "-start", 'C' },          { "-curve", 'C' },          { "-xmod-source", 'C' },
            { "-xmod-depth", 'F' },     { "-xmod-dest", 'F' },      { "-phase", 'F' },
            { "-filter-cutoff", 'F' },  { "-filter-mix", 'F' },     { "-pitch-env", 'F' },
            { "-pitch-env-attack", 'F' }, { "-pitch-env-decay", 'F' }, { "-pitch-env-curve", 'F' },
        };
        for (int n = 1; n <= 3; ++n)
            for (auto& [suffix, kind] : suffixes)
                add ("osc" + juce::String (n) + suffix, kind);

        add ("ring-level", 'F');
        add ("sub-unison", 'C');
        add ("sub-spread", 'F');
        add ("sub-width", 'F');
        add ("sub-start", 'C');
        for (auto* id : { "sub-phase", "sub-drift", "sub-keytrack" })
            add (id, 'F');
        endBuilder();
    }

    void sequencer()
    {
        for (auto* id : { "note-rate", "arp-mode", "arp-octaves" })
            add (id, 'C');
        add ("arp-gate", 'F');
        for (auto* id : { "arp-rate-mult", "arp-repeats", "arp-shift", "arp-shift-cycles", "arp-shift-dir" })
            add (id, 'C');
        add ("seq-length", 'F');
        // Rate, length and trigger stay together for each lane, so the lanes add 12 entries
        // between seq-length and seq-rate.
        for (int n = 1; n <= 4; ++n)
        {
            add ("lane" + juce::String (n) + "-rate", 'F');
            add ("lane" + juce::String (n) + "-length", 'F');
            add ("lane" + juce::String (n) + "-trigger", 'C');
        }
        add ("seq-rate", 'F');
        add ("seq-signature", 'C');
        add ("seq-trigger", 'C');
        add ("seq-gate", 'F');
        endBuilder();
    }

    void voice()
    {
        for (auto* id : { "voice-count", "morph-quality", "unison-voices" })
            add (id, 'C');
        for (auto* id : { "unison-detune", "unison-width", "porta-amount" })
            add (id, 'F');
        endBuilder();
    }

    // The 18 envelopes in the order their shared entries are created: the eight numbered ones
    // first, then the filters, the noise layers, the oscillators and the sub. Both the envelope
    // group and the sync switches walk this list, so a change here moves parameters in two places.
    static juce::StringArray envelopeNames()
    {
        juce::StringArray names;
        for (int n = 1; n <= 8; ++n)
            names.add ("modenv" + juce::String (n));
        names.addArray ({ "filter", "filter2", "filter3", "noise-amp", "noise2-amp", "noise3-amp", "osc1-amp",
                          "osc2-amp", "osc3-amp", "sub-amp" });
        return names;
    }

    void envelopes()
    {
        for (int n = 1; n <= 8; ++n)
        {
            const auto p = "modenv" + juce::String (n);
            for (auto* s : { "-attack", "-decay", "-sustain", "-release" })
                add (p + s, 'F');
            add (p + "-trigger", 'C');
        }
        // Only the amp envelopes follow here. The attack, decay, sustain and release of the three
        // filters are generic rows and arrive with the table group. This list starts with the
        // oscillators, whereas envelopeNames puts the noise layers first, so the one cannot stand
        // in for the other.
        for (auto* p : { "osc1-amp", "osc2-amp", "osc3-amp", "sub-amp", "noise-amp", "noise2-amp", "noise3-amp" })
            for (auto* s : { "-attack", "-decay", "-sustain", "-release" })
                add (juce::String (p) + s, 'F');
        // Seven entries for each of 18 envelopes make 126. With the 40 and 28 above and the 6
        // below, the group comes to 200.
        for (auto& p : envelopeNames())
        {
            for (auto* s : { "-delay", "-hold", "-curve-attack", "-curve-decay", "-curve-release", "-keytrack" })
                add (p + s, 'F');
            add (p + "-mode", 'C');
        }
        for (auto* id : { "master-env-attack", "master-env-decay", "master-env-sustain", "master-env-release" })
            add (id, 'F');
        add ("env-grid", 'C');
        add ("env-grid-down", 'C');
        endBuilder();
    }

    void lfos()
    {
        for (int n = 1; n <= 6; ++n)
        {
            add ("lfo" + juce::String (n) + "-rate", 'F');
            add ("lfo" + juce::String (n) + "-wave", 'C');
        }
        endBuilder();
    }

    // The table-built floats are the generic rows of the float defaults, in table order
    // (their order is checked against the parameter list by the defaults tests).
    void table()
    {
        // These rows count as 'F' even where the text is a list of names: filter-type is among
        // them and reads "LP" at 0.0.
        for (const auto& row : vantorel::floatDefaults)
            if (row.generic)
                add (row.id, 'F');
        endBuilder();
    }

    void globalModulation()
    {
        for (auto* id : { "mod-global-amount", "mod-global-min", "mod-global-max", "mod-global-curve" })
            add (id, 'F');
        endBuilder();
    }

    void effectSlots()
    {
        // Each slot carries the parameters of all the effect types at once, whichever effect is
        // loaded, so the number a host sees stays fixed. The group has 966 entries, or 161 a slot:
        // the two switches and 159 effect parameters.
        for (int slot = 1; slot <= 6; ++slot)
        {
            const auto prefix = "fx-slot" + juce::String (slot) + "-";
            add (prefix + "on", 'S');
            add (prefix + "note", 'S');
            // Type 0 is left out; a slot choice of 0.0 reads "Empty". The suffix list of a type
            // has no stored length and ends at a null pointer, which the inner loop relies on to
            // stop.
            for (int type = 1; type <= 25; ++type)
                for (int k = 0; vantorel::fxParamSuffixes[type][k] != nullptr; ++k)
                {
                    const juce::String suffix (vantorel::fxParamSuffixes[type][k]);
                    // Two effect parameters are switches and all others are floats. With on and
                    // note that makes four switches a slot, or 24 of the 167 in total.
                    add (prefix + suffix, suffix == "delay-sync" || suffix == "ping-pong" ? 'S' : 'F');
                }
        }
        endBuilder();
    }

    void switches()
    {
        for (int n = 1; n <= 3; ++n)
        {
            for (auto* s : { "-on", "-polarity", "-fixed" })
                add ("osc" + juce::String (n) + s, 'S');
            // The hard sync switch exists for the second oscillator only and comes straight after
            // its other three, before the third oscillator begins.
            if (n == 2)
                add ("osc2-hard-sync", 'S');
        }
        // These six are floats although they are created among the switches. Moving them to a
        // group of floats would change the index of what follows.
        for (auto* id : { "noise-rate", "noise2-rate", "noise3-rate", "noise-freq", "noise2-freq", "noise3-freq" })
            add (id, 'F');
        for (auto* id : { "sub-on", "voice-mono", "voice-legato", "porta-always", "synth-tempo-on", "seq-legato" })
            add (id, 'S');
        for (int n = 1; n <= 6; ++n)
        {
            add ("lfo" + juce::String (n) + "-sync", 'S');
            add ("lfo" + juce::String (n) + "-rise-sync", 'S');
        }
        for (auto& p : envelopeNames())
            add (p + "-sync", 'S');
        for (int n = 1; n <= 4; ++n)
            add ("cc" + juce::String (n) + "-number", 'F');
        // The 97 generic switches close the catalogue, after 56 entries that are listed by hand.
        // The last of them, voice-retrigger, is therefore the last parameter of the processor.
        for (const auto& row : vantorel::switchDefaults)
            if (row.generic)
                add (row.id, 'S');
        endBuilder();
    }
};

struct CatalogueFixture : public ::testing::Test
{
    // Members are built in the order they are declared and destroyed in reverse, so JUCE is
    // running before the processor is made and until after it is gone. Swapping the two lines
    // would break that.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { new VantorelProcessor() };

    juce::RangedAudioParameter* parameter (const juce::String& id)
    {
        return processor->getParameterState().getParameter (id);
    }

    // Asks for the text of a normalised value without setting the parameter. An unknown id yields
    // a readable marker, so a wrong id in a table of cases shows up as a failed comparison and not
    // as a crash.
    juce::String textAt (const juce::String& id, float value)
    {
        auto* p = parameter (id);
        return p != nullptr ? p->getText (value, 1024) : juce::String ("<missing " + id + ">");
    }
};

// Compares the two ends only: 0.0 has to show the first name of the list and 1.0 the last. An id
// without a list of names gives false, and that test comes first because the others read through
// the pointer.
bool isChoiceText (juce::AudioProcessorParameter& p, const juce::String& id)
{
    const auto* names = vantorel::choiceNamesFor (id);
    return names != nullptr && p.getText (0.0f, 1024) == names->front() && p.getText (1.0f, 1024) == names->back();
}
} // namespace

TEST_F (CatalogueFixture, HostSeesEveryParameterInOrderWithItsKind)
{
    const ExpectedCatalogue expected;
    const auto& params = processor->getParameters();

    // The ten sizes add up to 1767, the same total as the counts by kind at the end of this test.
    EXPECT_EQ (expected.builderSizes, (std::vector<int> { 5, 89, 26, 6, 200, 12, 306, 4, 966, 153 }));
    // Both lengths have to agree before the loop, which uses one index for the two lists.
    ASSERT_EQ ((int) expected.parameters.size(), vantorel::numParameters);
    ASSERT_EQ (params.size(), vantorel::numParameters);

    std::map<char, int> kinds;
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& want = expected.parameters[(size_t) i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        // A wrong id ends the test at once. One missing parameter shifts all the later ones, so
        // going on would report every index after it.
        ASSERT_EQ (ranged->getParameterID(), want.id) << "at index " << i;
        EXPECT_EQ (ranged->getName (1024), want.id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getLabel(), juce::String());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());

        const bool isSwitch = dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr;
        // Checked in both directions: a switch that was built as a float fails, and so does a
        // float that was built as a switch.
        EXPECT_EQ (isSwitch, want.kind == 'S') << want.id;
        if (want.kind == 'C')
        {
            EXPECT_TRUE (isChoiceText (*ranged, want.id)) << want.id;
        }
        ++kinds[want.kind];
    }

    EXPECT_EQ (kinds['F'], 1529);
    EXPECT_EQ (kinds['C'], 71);
    EXPECT_EQ (kinds['S'], 167);
    EXPECT_EQ (params.getFirst()->getName (64), "cutoff");
    EXPECT_EQ (params.getLast()->getName (64), "voice-retrigger");
}

TEST_F (CatalogueFixture, EveryIdIsUniqueAndEveryDefaultsRowIsUsed)
{
    std::set<juce::String> ids;
    for (auto* p : processor->getParameters())
        EXPECT_TRUE (ids.insert (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID()).second);

    // A row may be named by a suffix alone, and then all six slots have to carry it. "delay-time"
    // is no id itself, but its row is used because fx-slot1-delay-time to fx-slot6-delay-time
    // exist.
    const auto usedBySixSlots = [&ids] (const juce::String& suffix)
    {
        for (int slot = 1; slot <= 6; ++slot)
            if (ids.count ("fx-slot" + juce::String (slot) + "-" + suffix) == 0)
                return false;
        return true;
    };

    for (const auto& row : vantorel::floatDefaults)
        EXPECT_TRUE (ids.count (row.id) != 0 || usedBySixSlots (row.id)) << row.id;
    for (const auto& row : vantorel::switchDefaults)
        EXPECT_TRUE (ids.count (row.id) != 0 || usedBySixSlots (row.id)) << row.id;

    // Names that look likely but must not exist: the first noise layer has no number, the first
    // cutoff is plain "cutoff", and delay-time needs its slot prefix.
    for (auto* missing : { "osc1-hard-sync", "osc3-hard-sync", "delay-time", "noise1-rate", "filter1-cutoff" })
        EXPECT_EQ (ids.count (missing), 0u) << missing;
}

TEST_F (CatalogueFixture, DefaultsComeFromTheTablesByIdSuffixOrRow)
{
    for (auto* p : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto id = ranged->getParameterID();
        // "fx-slot3-" is nine characters long, with the hyphen at index 8, so substring (9) turns
        // "fx-slot3-delay-time" into "delay-time". The on, note and lane ids keep their prefix
        // because they have a row for each slot. The length test also keeps the bare "fx-slot3"
        // from being treated as a slot parameter.
        const bool isSlotParameter = id.startsWith ("fx-slot") && id.length() > 9 && id[8] == '-';
        const auto key = isSlotParameter && ! id.endsWith ("-on") && ! id.endsWith ("-note") && ! id.endsWith ("-lane")
                             ? id.substring (9)
                             : id;

        // Switches are read as on above 0.5. The floats get a small tolerance, which leaves room
        // for a default rounded to the range's step: 0.01923077 rounded to steps of 0.0001 is
        // 0.0192, about 0.00003 away.
        if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            EXPECT_EQ (ranged->getDefaultValue() > 0.5f, vantorel::defaultSwitchFor (key.toRawUTF8())) << id;
        else if (id.endsWith ("-number") && id.startsWith ("cc"))
            EXPECT_EQ (ranged->getDefaultValue(), 0.0f) << id;
        else
            EXPECT_NEAR (ranged->getDefaultValue(), vantorel::defaultValueFor (key.toRawUTF8()), 1.0e-4f) << id;

        // The new processor stands at its defaults: the init sound.
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << id;
    }

    struct Case
    {
        const char* id;
        float value;
    };
    // Fixed numbers, so that an error in a table does not pass merely because parameter and lookup
    // share it.
    for (auto [id, value] : { Case { "cutoff", 1.0f }, Case { "level", 0.8f }, Case { "fx-slot3-delay-time", 0.5f },
                              Case { "fx-slot2-eq-mid-freq", 0.5f }, Case { "fx-slot1-lane", 0.1667f },
                              Case { "fx-slot4-lane", 0.5f }, Case { "osc1-wave", 0.0333f },
                              Case { "fx-slot1", 0.01923077f }, Case { "cc3-number", 0.0f } })
        EXPECT_NEAR (parameter (id)->getDefaultValue(), value, 1.0e-4f) << id;

    EXPECT_FALSE (parameter ("fx-slot3-delay-sync")->getDefaultValue() > 0.5f);
    EXPECT_FALSE (parameter ("fx-slot3-ping-pong")->getDefaultValue() > 0.5f);
    EXPECT_TRUE (parameter ("osc1-on")->getDefaultValue() > 0.5f);
    EXPECT_TRUE (parameter ("voice-retrigger")->getDefaultValue() > 0.5f);
}

TEST_F (CatalogueFixture, RangesSnapByTheirClass)
{
    const auto interval = [this] (const juce::String& id) { return parameter (id)->getNormalisableRange().interval; };

    // An interval of 0 means that the range does not snap. The cutoffs of filters two to four are
    // named in continuousCutoffIds for this reason.
    for (auto* id : { "cutoff", "filter2-cutoff", "filter3-cutoff", "filter4-cutoff", "osc2-pitch", "unison-detune",
                      "lfo4-rate", "noise2-rate", "noise3-freq", "seq-length", "lane3-length" })
        EXPECT_EQ (interval (id), 0.0f) << id;
    for (auto* id : { "osc1-split", "lane2-rate", "seq-rate" })
        EXPECT_FLOAT_EQ (interval (id), 0.01f) << id;
    // The finest step is shared by floats and choices alike. The cutoff of an effect slot belongs
    // here and not with the continuous cutoffs above.
    for (auto* id : { "res", "filter2-res", "fx-slot1-fx-filter-cutoff", "osc1-wave", "macro1", "cc1-number" })
        EXPECT_FLOAT_EQ (interval (id), 0.0001f) << id;

    // A range of 0 to 1 without skew makes the plain value equal to the normalised one. Hertz,
    // seconds and decibels exist only in the texts, which the next test covers.
    for (auto* p : processor->getParameters())
    {
        auto& range = dynamic_cast<juce::RangedAudioParameter*> (p)->getNormalisableRange();
        EXPECT_EQ (range.start, 0.0f);
        EXPECT_EQ (range.end, 1.0f);
        EXPECT_EQ (range.skew, 1.0f);
    }
}

// Which family each kind of id gets, seen through its text.
TEST_F (CatalogueFixture, EachIdShowsTheTextOfItsFamily)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };

    // The ending of an id does not settle its text. filter2-delay at 1.0 reads in seconds, but
    // lfo3-delay at 0.25 reads 25.00; modenv1-attack is a time, transient-attack is not.
    // eq-mid-freq ends at 8.00 kHz, while the same name in an effect slot ends at 6.00 kHz.
    // Parameters that run both ways have their zero at 0.5, as semitones does.
    const Case cases[] = {
        { "cutoff", 0.0f, "20.00 Hz" },
        { "cutoff", 1.0f, "18.000 kHz" },
        { "filter2-cutoff", 1.0f, "18.000 kHz" },
        { "res", 0.52f, "52.00" },
        { "semitones", 0.5f, "0 st" },
        { "synth-tempo", 0.0f, "20 BPM" },
        { "osc1-pitch", 0.5f, "0 st" },
        { "osc1-pan", 0.5f, "C" },
        { "osc2-morph-rate", 0.0f, "0.5 Hz" },
        { "osc3-spread", 0.0f, "0.00 ct" },
        { "osc1-pitch-env", 1.0f, "+24.00 ct" },
        { "osc1-pitch-env-attack", 0.0f, "0 ms" },
        { "porta-amount", 1.0f, "10.00 s" },
        { "modenv1-attack", 1.0f, "100.00 s" },
        { "filter2-delay", 1.0f, "100.00 s" },
        { "lfo3-delay", 0.25f, "25.00" },
        { "arp-vel-decay", 0.25f, "25.00" },
        { "transient-attack", 0.25f, "25.00" },
        { "compressor-release", 0.25f, "25.00" },
        { "limiter-release", 0.25f, "25.00" },
        { "modenv1-curve-attack", 0.5f, "Lin" },
        { "modenv1-keytrack", 0.5f, "Off" },
        { "master-env-decay", 1.0f, "+100" },
        { "filter-key", 0.5f, "Off" },
        { "mod-global-amount", 0.5f, "0" },
        { "unison-detune", 0.25f, "12.500 ct" },
        { "seq-rate", 0.5f, "0  x1.00" },
        { "lane1-length", 1.0f, "8.00 Bars" },
        { "lfo1-rate", 0.0f, "0.000 Hz" },
        { "noise-rate", 0.0f, "0.25 Hz" },
        { "noise2-freq", 0.5f, "0.0 st" },
        { "eq-mid-freq", 1.0f, "8.00 kHz" },
        { "fx-slot2-eq-mid-freq", 1.0f, "6.00 kHz" },
        { "eq-low", 1.0f, "+12.0 dB" },
        { "fx-slot1-eq-low-gain", 1.0f, "+18.0 dB" },
        { "limiter-ceiling", 0.0f, "-12.00 dB" },
        { "sub-tune", 1.0f, "+50.00 ct" },
        { "vel-filter", 0.0f, "-3.00 oct" },
        { "voice-gain", 0.0f, "+0.0 dB" },
        { "osc1-route-pan", 0.0f, "100 L" },
        { "fx-lane-b-pan", 1.0f, "100 R" },
        { "fx-slot3-delay-time", 0.0f, "1 ms" },
        { "fx-slot1-crush-bits", 1.0f, "16 bits" },
        { "fx-slot1-squash-ratio", 1.0f, "LIMIT" },
        { "fx-slot1-squash-ceiling", 0.0f, "-48.0 dB" },
        { "fx-slot1-squash-attack", 0.0f, "0 ms" },
        { "fx-slot6-string-decay", 1.0f, "100.00 s" },
        { "fx-slot6-punch-attack", 1.0f, "100.00 s" },
        { "fx-slot1-fx-filter-cutoff", 0.5f, "50.00" },
        { "fx-slot1-shift-freq", 0.5f, "0.0 Hz" },
        { "fx-slot1-reverb-pre", 1.0f, "250 ms" },
        { "fx-slot4-drive-type", 0.0f, "Soft" },
        { "fx-slot5-reverb-type", 1.0f, "Large" },
        { "fx-slot2-eq-mid-q", 0.0f, "0.30" },
        { "filter-type", 0.0f, "LP" },
        { "fx-slot1", 0.0f, "Empty" },
        { "fx-slot1", 1.0f, "DRIFT" },
        { "fx-slot1-lane", 0.0f, "Series" },
        { "cc1-number", 0.0f, "Off" },
        { "cc2-number", 1.0f, "CC 127" },
        { "arp-shift", 0.5f, "0 st" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (textAt (c.id, c.value), juce::String::fromUTF8 (c.text)) << c.id << " at " << c.value;

    // Switches keep the framework's texts.
    EXPECT_EQ (textAt ("osc1-on", 1.0f), "On");
    EXPECT_EQ (textAt ("fx-slot3-ping-pong", 0.0f), "Off");
}

TEST (Catalogue, TwoLayoutsAreIdenticalAndIndependent)
{
    // Declared before the processors for the same reason as in the fixture; this test does not use
    // the fixture because it needs two processors side by side.
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor a, b;
    // Only the first processor is changed. The names and defaults still have to match afterwards,
    // and the second has to keep 0.8, which fails if the two share parameter state.
    a.getParameterState().getParameter ("level")->setValueNotifyingHost (0.25f);

    const auto& pa = a.getParameters();
    const auto& pb = b.getParameters();
    ASSERT_EQ (pa.size(), pb.size());
    for (int i = 0; i < pa.size(); ++i)
    {
        EXPECT_EQ (pa[i]->getName (64), pb[i]->getName (64));
        EXPECT_EQ (pa[i]->getDefaultValue(), pb[i]->getDefaultValue());
    }
    EXPECT_FLOAT_EQ (b.getParameterState().getParameter ("level")->getValue(), 0.8f);
}
