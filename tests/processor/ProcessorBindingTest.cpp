/*
 * Checks that the parameter pointers held by a freshly built processor are the ones its parameter
 * state returns for a list of ids spelled out by hand. One class builds the expected engine,
 * global and modulator records from that list, and two templates treat a record as a row of
 * pointer-sized words, one comparing two records and the other collecting the words into a set.
 * Three tests compare the processor's records with the expected ones. The last test starts from
 * the processor's parameter list instead and looks for parameters whose pointer turns up in no
 * record. Both sides must read the same parameter state, since addresses are compared and not
 * values.
 */
#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

// The processor's binding as it was written out by hand before it walked the parameter rows.
// Each test binds a fresh record the former way and requires the processor's record to hold
// the same parameter in every field, so a row with a wrong id, a missing row or a row bound to
// the wrong field fails here.

namespace vantorel
{
namespace
{
// Builds expected records from literal ids, independently of the processor's own binding. When a
// compared field is added or an id is renamed, the matching line here must change too, or the
// comparison fails.
class FormerBinding
{
public:
    explicit FormerBinding (juce::AudioProcessorValueTreeState& s) : state (s) {}

    // The state hands back the address of the parameter's stored value, and the same id gives the
    // same address each time. Equal pointers therefore mean the same parameter. An id the state
    // doesn't know gives null.
    ParamPtr bind (const juce::String& id) const { return state.getRawParameterValue (id); }

    // Joins prefix, number and suffix with no separator, so any dash must be in the suffix:
    // ("osc", 2, "-amp") gives "osc2-amp", and ("track", 3) gives "track3". Numbers in ids start
    // at 1 while the arrays they fill start at 0, hence the n - 1 in the callers.
    static juce::String numbered (const juce::String& prefix, int number, const char* suffix = "")
    {
        return prefix + juce::String (number) + suffix;
    }

    // Fills one envelope record from two sources. The four master fields use the same ids whatever
    // the prefix, so all envelopes share those pointers; the rest depend on the prefix, such as
    // "sub-amp-delay" for "sub-amp". The prefix must come without a trailing dash.
    EnvelopeBinding envelope (const juce::String& prefix) const
    {
        EnvelopeBinding b;
        b.masterAttack = bind ("master-env-attack");
        b.masterDecay = bind ("master-env-decay");
        b.masterSustain = bind ("master-env-sustain");
        b.masterRelease = bind ("master-env-release");
        b.delay = bind (prefix + "-delay");
        b.hold = bind (prefix + "-hold");
        b.curveAttack = bind (prefix + "-curve-attack");
        b.curveDecay = bind (prefix + "-curve-decay");
        b.curveRelease = bind (prefix + "-curve-release");
        b.keytrack = bind (prefix + "-keytrack");
        b.mode = bind (prefix + "-mode");
        b.sync = bind (prefix + "-sync");
        return b;
    }

    // What the hand binding wrote into the engine record (the row-bound layer parameters are
    // kept from `e`: their own test covers them).
    void engine (EngineState& e) const
    {
        // Writes go straight into the caller's record and touch only the fields named here.
        // Everything else in `e` keeps what it held on entry, so the caller has to pass a record
        // that is already filled.
        e.voiceRetrigger = bind ("voice-retrigger");
        e.morphQuality = bind ("morph-quality");
        e.oversampling = bind ("oversampling");
        e.portaAmount = bind ("porta-amount");
        e.portaCurve = bind ("porta-curve");
        e.portaAlways = bind ("porta-always");
        e.subEnvelope = envelope ("sub-amp");
        e.semitones = bind ("semitones");
        e.pitchBendRange = bind ("pitch-bend-range");
        e.subVel = bind ("sub-vel");
        e.velFilter = bind ("vel-filter");
        e.velocityCurve = bind ("velocity-curve");
        e.velFloor = bind ("vel-floor");
        e.velFixed = bind ("vel-fixed");

        // The first filter's envelope ids carry no number: "filter-delay", then "filter2-delay".
        // They can't come from numbered(), which would produce "filter1-delay".
        const char* const filterPrefixes[3] = { "filter", "filter2", "filter3" };
        for (int f = 0; f < 3; ++f)
            e.filters[f].envelope = envelope (filterPrefixes[f]);

        // The noise ids follow the same pattern, with a plain "noise" for the first one, while the
        // oscillators are numbered from 1.
        const char* const noisePrefixes[3] = { "noise", "noise2", "noise3" };
        for (int n = 1; n <= 3; ++n)
        {
            // Oscillators and noises alternate in the source arrays: n = 1 gives 0 and 1, n = 2
            // gives 2 and 3, n = 3 gives 4 and 5. The sub has no place in this formula and is
            // bound after the loop through sourceSub.
            const int osc = (n - 1) * 2;
            const int noise = osc + 1;
            // For n = 2 the routes become "route-osc2-f1" to "route-osc2-f3" at index 2 and
            // "route-noise2-f1" to "route-noise2-f3" at index 3. The last digit is the one-based
            // k, stored at k - 1.
            const juce::String noiseName (noisePrefixes[n - 1]);
            for (int k = 1; k <= 3; ++k)
                e.sourceRoutes[osc][k - 1] = bind (numbered ("route-osc", n, "-f") + juce::String (k));
            for (int k = 1; k <= 3; ++k)
                e.sourceRoutes[noise][k - 1] = bind ("route-" + noiseName + "-f" + juce::String (k));
            e.fxSendA[osc] = bind (numbered ("osc", n, "-fx-send-a"));
            e.fxSendB[osc] = bind (numbered ("osc", n, "-fx-send-b"));
            e.fxSendA[noise] = bind (noiseName + "-fx-send-a");
            e.fxSendB[noise] = bind (noiseName + "-fx-send-b");
            e.noise[n - 1].envelope = envelope (noiseName + "-amp");
            e.oscillators[n - 1].envelope = envelope (numbered ("osc", n, "-amp"));
        }
        for (int k = 1; k <= 3; ++k)
            e.sourceRoutes[sourceSub][k - 1] = bind ("route-sub-f" + juce::String (k));
        e.fxSendA[sourceSub] = bind ("sub-fx-send-a");
        e.fxSendB[sourceSub] = bind ("sub-fx-send-b");
        e.ringLevel = bind ("ring-level");

        e.voiceStereoWidth = bind ("voice-stereo-width");
        e.voiceStereoBalance = bind ("voice-stereo-balance");
        e.voiceStereoDecorrelation = bind ("voice-stereo-decorrelation");
        // Only the second oscillator's hardSync is written. The other two keep whatever the
        // incoming record held.
        e.oscillators[1].hardSync = bind ("osc2-hard-sync");

        // unison-voices is bound here and again in globals(), as are oversampling and the tracker
        // parameters. Both records must point at the same stored value, so a changed id has to be
        // changed in both places.
        e.unisonVoices = bind ("unison-voices");
        e.unisonDetune = bind ("unison-detune");
        e.unisonWidth = bind ("unison-width");
        for (int n = 1; n <= 4; ++n)
        {
            const auto t = numbered ("track", n);
            e.trackers[n - 1].source = bind (t + "-source");
            e.trackers[n - 1].level = bind (t + "-level");
            e.trackers[n - 1].unipolar = bind (t + "-unipolar");
        }
        for (int n = 1; n <= 8; ++n)
        {
            const auto m = numbered ("modenv", n);
            // A reference despite its name: the assignments below must land in the engine record
            // itself. The envelope's own four stages sit beside the nested envelope record, whose
            // master fields hold the shared master-env ids.
            auto& copy = e.modEnvelopes[n - 1];
            copy.attack = bind (m + "-attack");
            copy.decay = bind (m + "-decay");
            copy.sustain = bind (m + "-sustain");
            copy.release = bind (m + "-release");
            copy.envelope = envelope (m);
        }
    }

    // Returns a complete record, because the test compares every word of it. A field left out here
    // would be compared with whatever a default GlobalBindings contains.
    GlobalBindings globals() const
    {
        GlobalBindings g;
        // The position in this list is the index into sourceMix, so the order matters: it is the
        // same osc and noise alternation engine() uses, with the sub last. More than
        // numSignalSources names would not compile, while fewer would leave null names at the end.
        const char* const sourceNames[numSignalSources] = { "osc1", "noise", "osc2", "noise2", "osc3", "noise3", "sub" };
        for (int s = 0; s < numSignalSources; ++s)
        {
            const juce::String p (sourceNames[s]);
            auto& mix = g.sourceMix[s];
            mix.trim = bind (p + "-route-trim");
            mix.pan = bind (p + "-route-pan");
            mix.invert = bind (p + "-route-invert");
            mix.mute = bind (p + "-route-mute");
            mix.solo = bind (p + "-route-solo");
        }
        for (int n = 1; n <= 3; ++n)
        {
            auto& out = g.filterOutputs[n - 1];
            // Here the first filter does carry its number, "filter1-out", unlike its envelope ids,
            // so numbered() serves for all three.
            out.out = bind (numbered ("filter", n, "-out"));
            out.pan = bind (numbered ("filter", n, "-out-pan"));
            out.invert = bind (numbered ("filter", n, "-out-invert"));
        }

        g.voiceMono = bind ("voice-mono");
        g.voiceLegato = bind ("voice-legato");
        g.unisonVoices = bind ("unison-voices");
        g.voiceCount = bind ("voice-count");
        g.voicePriority = bind ("voice-priority");
        // The master filter takes its parameters from the filter4 ids, which is why the loop above
        // stops at 3.
        g.masterFilterOn = bind ("filter4-on");
        g.masterFilterCutoff = bind ("filter4-cutoff");
        g.masterFilterRes = bind ("filter4-res");
        g.masterFilterType = bind ("filter4-type");
        g.masterFilterSlope = bind ("filter4-slope");
        g.masterFilterCharacter = bind ("filter4-character");
        g.masterFilterAmount = bind ("filter4-amount");
        g.masterFilterMix = bind ("filter4-mix");
        g.level = bind ("level");
        g.synthTempoOn = bind ("synth-tempo-on");
        g.synthTempo = bind ("synth-tempo");
        g.arpOn = bind ("arp-on");
        g.noteRate = bind ("note-rate");
        g.arpMode = bind ("arp-mode");
        g.arpOctaves = bind ("arp-octaves");
        g.arpGate = bind ("arp-gate");
        g.arpLatch = bind ("arp-latch");
        g.arpRateMult = bind ("arp-rate-mult");
        g.arpRepeats = bind ("arp-repeats");
        g.arpShift = bind ("arp-shift");
        g.arpShiftCycles = bind ("arp-shift-cycles");
        g.arpShiftDir = bind ("arp-shift-dir");
        g.arpVelocity = bind ("arp-velocity");
        g.arpVelTarget = bind ("arp-vel-target");
        g.arpVelDecay = bind ("arp-vel-decay");
        g.seqLength = bind ("seq-length");
        g.seqRate = bind ("seq-rate");
        g.seqSignature = bind ("seq-signature");
        g.seqTrigger = bind ("seq-trigger");
        g.seqFollow = bind ("seq-follow");
        g.seqNotes = bind ("seq-notes");
        for (int n = 1; n <= 4; ++n)
        {
            const auto lane = numbered ("lane", n);
            // Lane ids count from 1 and the array from 0: "lane1-level" lands in lanes[0].
            auto& binding = g.lanes[n - 1];
            binding.level = bind (lane + "-level");
            binding.bipolar = bind (lane + "-bipolar");
            binding.rate = bind (lane + "-rate");
            binding.length = bind (lane + "-length");
            binding.trigger = bind (lane + "-trigger");
            binding.loop = bind (lane + "-loop");
        }
        g.seqGate = bind ("seq-gate");
        g.seqLegato = bind ("seq-legato");
        g.seqSwing = bind ("seq-swing");
        g.chordOn = bind ("chord-on");
        g.chordType = bind ("chord-type");
        g.chordInversion = bind ("chord-inversion");
        g.keySplitOn = bind ("key-split-on");
        g.keySplitNote = bind ("key-split-note");
        g.grooveTemplate = bind ("groove-template");
        g.grooveAmount = bind ("groove-amount");
        g.grooveJitter = bind ("groove-jitter");
        for (int n = 1; n <= 8; ++n)
        {
            // The macro's value has the bare id, "macro1", and its polarity switch adds a suffix,
            // "macro1-bipolar".
            g.macros[n - 1] = bind (numbered ("macro", n));
            g.macroBipolar[n - 1] = bind (numbered ("macro", n, "-bipolar"));
        }
        for (int n = 1; n <= 4; ++n)
        {
            g.ccNumber[n - 1] = bind (numbered ("cc", n, "-number"));
            g.ccLearn[n - 1] = bind (numbered ("cc", n, "-learn"));
        }
        for (int n = 1; n <= 4; ++n)
        {
            const auto t = numbered ("track", n);
            g.trackerSource[n - 1] = bind (t + "-source");
            g.trackerLevel[n - 1] = bind (t + "-level");
            g.trackerUnipolar[n - 1] = bind (t + "-unipolar");
        }
        g.modGlobalAmount = bind ("mod-global-amount");
        g.modGlobalMin = bind ("mod-global-min");
        g.modGlobalMax = bind ("mod-global-max");
        g.modGlobalCurve = bind ("mod-global-curve");
        g.fxBusOn = bind ("fx-bus-on");
        g.fxSend = bind ("fx-send");
        g.fxDuck = bind ("fx-duck");
        g.fxFeedback = bind ("fx-feedback");
        for (int slot = 0; slot < numFxSlots; ++slot)
        {
            // The bare prefix is an id of its own: slot 0 binds its type to "fx-slot1", its lane
            // to "fx-slot1-lane" and its note to "fx-slot1-note".
            const auto prefix = numbered ("fx-slot", slot + 1);
            g.fxSlotType[slot] = bind (prefix);
            g.fxSlotLane[slot] = bind (prefix + "-lane");
            g.fxSlotNote[slot] = bind (prefix + "-note");
        }
        g.fxLaneA = bind ("fx-lane-a");
        g.fxLaneAPan = bind ("fx-lane-a-pan");
        g.fxLaneAWidth = bind ("fx-lane-a-width");
        g.fxLaneAMute = bind ("fx-lane-a-mute");
        g.fxLaneB = bind ("fx-lane-b");
        g.fxLaneBPan = bind ("fx-lane-b-pan");
        g.fxLaneBWidth = bind ("fx-lane-b-width");
        g.fxLaneBMute = bind ("fx-lane-b-mute");
        g.fxChainAB = bind ("fx-chain-ab");
        g.fxDryLevel = bind ("fx-dry-level");
        g.limiterCeiling = bind ("limiter-ceiling");
        g.limiterRelease = bind ("limiter-release");
        g.eqOn = bind ("eq-on");
        g.dynOn = bind ("dyn-on");
        g.eqLow = bind ("eq-low");
        g.eqMid = bind ("eq-mid");
        g.eqHigh = bind ("eq-high");
        g.eqMidFreq = bind ("eq-mid-freq");
        g.stereoWidth = bind ("stereo-width");
        g.stereoPan = bind ("stereo-pan");
        g.multibandLow = bind ("multiband-low");
        g.multibandMid = bind ("multiband-mid");
        g.multibandHigh = bind ("multiband-high");
        g.msBalance = bind ("ms-balance");
        g.transientAttack = bind ("transient-attack");
        g.transientSustain = bind ("transient-sustain");
        g.compressorThreshold = bind ("compressor-threshold");
        g.compressorRatio = bind ("compressor-ratio");
        g.compressorRelease = bind ("compressor-release");
        g.sidechainMix = bind ("sidechain-mix");
        g.noiseGate = bind ("noise-gate");
        g.oversampling = bind ("oversampling");
        g.outputMono = bind ("output-mono");
        g.dcBlock = bind ("dc-block");
        g.dither = bind ("dither");
        g.outputTrim = bind ("output-trim");
        g.voiceGain = bind ("voice-gain");
        g.scaleRoot = bind ("scale-root");
        g.scaleType = bind ("scale-type");
        return g;
    }

    // Unlike the global record, this one also holds plain numbers in lfoDirection, so its test
    // compares it member by member.
    ModulatorBindings modulators() const
    {
        ModulatorBindings m;
        for (int n = 1; n <= 8; ++n)
        {
            const auto p = numbered ("modenv", n);
            // The stage order is fixed as attack, decay, sustain, release at 0 to 3. The test
            // compares index by index, so swapping two stages fails even though the same four
            // parameters are bound.
            auto& stages = m.modEnvelopeStages[n - 1];
            stages[0] = bind (p + "-attack");
            stages[1] = bind (p + "-decay");
            stages[2] = bind (p + "-sustain");
            stages[3] = bind (p + "-release");
            m.modEnvelopeTriggers[n - 1] = bind (p + "-trigger");
            m.modEnvelopeSettings[n - 1] = envelope (p);
        }
        // The options are one struct of arrays, indexed after the field name, whereas lfoCore is
        // an array of structs, indexed before it.
        auto& options = m.lfoOptions;
        for (int n = 1; n <= 6; ++n)
        {
            const auto l = numbered ("lfo", n);
            const int i = n - 1;
            m.lfoCore[i].rate = bind (l + "-rate");
            m.lfoCore[i].wave = bind (l + "-wave");
            m.lfoCore[i].sync = bind (l + "-sync");
            options.phase[i] = bind (l + "-phase");
            options.trigger[i] = bind (l + "-trigger");
            options.delay[i] = bind (l + "-delay");
            options.rise[i] = bind (l + "-rise");
            options.riseSync[i] = bind (l + "-rise-sync");
            options.smooth[i] = bind (l + "-smooth");
            options.amount[i] = bind (l + "-amount");
            options.unipolar[i] = bind (l + "-unipolar");
            options.direction[i] = bind (l + "-direction");
            options.levels[i] = bind (l + "-levels");
            options.voice[i] = bind (l + "-voice");
            // A starting value and not a parameter: the test expects a new processor to have 1 for
            // each LFO.
            m.lfoDirection[i] = 1;
        }
        m.modwheelRest = bind ("modwheel-rest");
        m.aftertouchRest = bind ("aftertouch-rest");
        return m;
    }

private:
    juce::AudioProcessorValueTreeState& state;
};

// Compares two records made only of pointers, slot by slot.
template <typename Record>
void expectSamePointers (const Record& actual, const Record& expected, const char* what)
{
    // This checks the size only. Whether the words really are pointers is up to the caller, and
    // padding or small fields would be compared as if they were.
    static_assert (sizeof (Record) % sizeof (void*) == 0, "a record of pointers");
    constexpr std::size_t pointerSize = sizeof (void*);
    constexpr auto count = sizeof (Record) / pointerSize;
    // Record may also be an array type, as with lfoCore; sizeof then covers all its elements. The
    // index in a failure message is a word offset: with 8-byte pointers, pointer 5 is the field at
    // byte 40.
    for (size_t i = 0; i < count; ++i)
    {
        const void* a = nullptr;
        const void* b = nullptr;
        // Copying the bytes out with memcpy reads a word whatever the field's declared type,
        // without breaking the aliasing rules a pointer cast would.
        std::memcpy (&a, reinterpret_cast<const char*> (&actual) + i * sizeof (void*), sizeof (void*));
        std::memcpy (&b, reinterpret_cast<const char*> (&expected) + i * sizeof (void*), sizeof (void*));
        EXPECT_EQ (a, b) << what << " pointer " << i;
    }
}

// Adds each pointer-sized word of a record to the set as a bare value. Words are not followed, so
// whatever a stored pointer leads to has to be added separately. Repeats collapse, which suits
// parameters bound in more than one record.
template <typename Record>
void collectPointers (const Record& record, std::set<const void*>& out)
{
    constexpr std::size_t pointerSize = sizeof (void*);
    for (size_t i = 0; i < sizeof (Record) / pointerSize; ++i)
    {
        const void* p = nullptr;
        std::memcpy (&p, reinterpret_cast<const char*> (&record) + i * pointerSize, pointerSize);
        out.insert (p);
    }
}

// Member order matters. JUCE must be initialised before the processor is built and shut down after
// it is gone, and `former` keeps a reference to the processor's state, so it has to come last.
struct ProcessorBindingTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    FormerBinding former { processor.getParameterState() };
};
} // namespace

TEST_F (ProcessorBindingTest, GlobalBindingsEqualTheFormerHandBinding)
{
    // Two null pointers compare equal, so the comparison alone can't show that a field was bound.
    // The processor's own list of binding failures has to be empty as well.
    EXPECT_TRUE (processor.getParameterBindingFailures().isEmpty());
    expectSamePointers (processor.getGlobalBindings(), former.globals(), "globals");
}

TEST_F (ProcessorBindingTest, ModulatorBindingsEqualTheFormerHandBinding)
{
    const auto& actual = processor.getModulatorBindings();
    const auto expected = former.modulators();
    for (int n = 0; n < 8; ++n)
    {
        // A failure prints both indexes run together, so 32 means envelope 3, stage 2, each
        // counted from 0.
        for (int stage = 0; stage < 4; ++stage)
            EXPECT_EQ (actual.modEnvelopeStages[n][stage], expected.modEnvelopeStages[n][stage]) << n << stage;
        EXPECT_EQ (actual.modEnvelopeTriggers[n], expected.modEnvelopeTriggers[n]) << n;
        expectSamePointers (actual.modEnvelopeSettings[n], expected.modEnvelopeSettings[n], "mod envelope");
    }
    expectSamePointers (actual.lfoCore, expected.lfoCore, "lfo core");
    expectSamePointers (actual.lfoOptions, expected.lfoOptions, "lfo options");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (actual.lfoDirection[i], expected.lfoDirection[i]);
    EXPECT_EQ (actual.modwheelRest, expected.modwheelRest);
    EXPECT_EQ (actual.aftertouchRest, expected.aftertouchRest);
}

TEST_F (ProcessorBindingTest, EngineBindingsEqualTheFormerHandBinding)
{
    const auto& actual = processor.getEngineState();
    // The plain auto makes a copy, and engine() then overwrites the hand-bound fields in it. A
    // difference can therefore only come from a field engine() writes.
    auto expected = actual; // the pools, buffers and row-bound fields stay as they are
    former.engine (expected);
    expectSamePointers (actual, expected, "engine");
}

// The other direction: every parameter the catalogue creates lands in a binding field, so a
// parameter added without a row fails here. The exceptions are read another way.
TEST_F (ProcessorBindingTest, EveryCatalogueParameterHasABindingTarget)
{
    // Gathers the address of each bound value from the three records, so the search below needs no
    // knowledge of which field holds which parameter.
    std::set<const void*> bound;
    const auto& e = processor.getEngineState();
    collectPointers (e, bound);
    collectPointers (processor.getGlobalBindings(), bound);
    const auto& m = processor.getModulatorBindings();
    // The members are collected one at a time, leaving out lfoDirection, which holds numbers.
    collectPointers (m.modEnvelopeStages, bound);
    collectPointers (m.modEnvelopeTriggers, bound);
    collectPointers (m.modEnvelopeSettings, bound);
    collectPointers (m.lfoCore, bound);
    collectPointers (m.lfoOptions, bound);
    bound.insert (m.modwheelRest);
    bound.insert (m.aftertouchRest);
    // The entries behind the slot tables are reached through an index and have to be added by
    // hand. Starting at -1 relies on each table having a readable entry just before its first one.
    for (int slot = 0; slot < numFxSlots; ++slot)
        for (int entry = -1; entry < fxParamsPerSlot; ++entry) // entry -1: the slot's on switch
            bound.insert (e.fxSlotTables[slot][entry]);

    // Ids are gathered instead of stopping at the first miss, so one failure shows them all. Being
    // a sorted set, the result doesn't depend on the order of the parameters.
    std::set<juce::String> unbound;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (bound.count (processor.getParameterState().getRawParameterValue (ranged->getParameterID())) == 0)
                unbound.insert (ranged->getParameterID());

    // The wave choices reach the voices as a wave index; the curve editors' grid and snap
    // settings are read by the editor only.
    std::set<juce::String> expected { "osc1-wave", "osc2-wave", "osc3-wave", "env-grid", "env-grid-down", "env-snap" };
    // Adds 18 ids, from "lfo1-grid" to "lfo6-snap", to the six above, making 24 in total.
    for (int n = 1; n <= 6; ++n)
        for (const char* suffix : { "-grid", "-grid-down", "-snap" })
            expected.insert ("lfo" + juce::String (n) + suffix);
    // Equality works both ways: a new parameter without a binding fails, and so does a listed
    // exception that has since been bound or removed.
    EXPECT_EQ (unbound, expected);
}
} // namespace vantorel
