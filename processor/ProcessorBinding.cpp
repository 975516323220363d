/*
 * Walks tables of rows, which pair a parameter id or suffix with a pointer to a member, and stores
 * the addresses found in the engine, the globals, the modulators and the rack. Lookups go through
 * bindParameter, which records a missing id and hands back null so that binding goes on. Wave
 * choices take another path: they become an index that the listener keeps up to date. The engine
 * also gets addresses of shared state, such as the tempo and the note effect list, which the
 * callback refreshes in place.
 */
#include "processor/VantorelProcessor.h"

#include "engine/core/GlobalParameterRows.h"
#include "engine/core/VoiceParameterRows.h"
#include "engine/wavetables/WavetableBank.h"
#include "platform/DiagnosticLog.h"

// Every parameter the audio thread reads is resolved once, here, to the address of its atomic
// value; the audio thread never looks a parameter up by name. The ids and the fields they fill
// come from the parameter rows (engine/core/GlobalParameterRows.h, VoiceParameterRows.h).

namespace
{
juce::String numbered (const char* prefix, int number)
{
    return prefix + juce::String (number);
}

// Built at load time, so the listener never allocates.
const juce::String waveIds[3] = { "osc1-wave", "osc2-wave", "osc3-wave" };

// A row with a null member pointer has no field here to fill and is passed over before the lookup,
// so it cannot add a binding failure.
template <typename Bind, typename Owner, size_t n>
void bindSingles (Bind&& bind, Owner& owner, const vantorel::SingleParameterRow<Owner> (&rows)[n])
{
    for (const auto& row : rows)
        if (row.binding != nullptr)
            owner.*row.binding = bind (juce::String (row.id));
}

// `name (i)` is member i's name, the prefix of its parameters' ids.
template <typename Bind, typename Listen, typename Name, typename Member, std::size_t count, size_t n>
void bindMembers (Bind&& bind, Listen&& listen, Name&& name, Member (&members)[count],
                  const vantorel::MemberParameterRow<Member, count> (&rows)[n])
{
    for (std::size_t i = 0; i < count; ++i)
        for (const auto& row : rows)
        {
            const auto id = name ((int) i) + row.suffix;
            members[i].*row.binding = bind (id);
            if (row.listened)
                listen (id);
        }
}

// Counterpart of bindMembers for the other layout: here the owner has one array per row and i
// picks the element, while bindMembers has one struct per i and the row picks the field. The
// parentheses around owner.*row.binding are needed, since [] binds tighter than .*.
template <typename Bind, typename Listen, typename Name, typename Owner, std::size_t count, size_t n>
void bindArrays (Bind&& bind, Listen&& listen, Name&& name, Owner& owner,
                 const vantorel::ArrayParameterRow<Owner, count> (&rows)[n])
{
    for (std::size_t i = 0; i < count; ++i)
        for (const auto& row : rows)
        {
            const auto id = name ((int) i) + row.suffix;
            (owner.*row.binding)[i] = bind (id);
            if (row.listened)
                listen (id);
        }
}
} // namespace

// The address belongs to the parameter tree and is valid as long as the tree is. A missing id ends
// up in bindingFailures and yields null, which callers store like any other pointer, so code that
// reads a bound field must allow for null.
const std::atomic<float>* VantorelProcessor::bindParameter (const juce::String& id)
{
    if (auto* value = parameters.getRawParameterValue (id))
        return value;

    vantorel::diag::log ("VantorelProcessor: no such parameter - " + id);
    bindingFailures.add (id);
    return nullptr;
}

vantorel::EnvelopeBinding VantorelProcessor::bindEnvelopeParameters (const juce::String& prefix)
{
    vantorel::EnvelopeBinding b;
    // A shared row's suffix is a complete id, so envelopes with different prefixes point at the
    // same parameter for it; the other rows get the prefix in front, such as "osc1-amp".
    for (const auto& row : vantorel::envelopeParameterRows)
        b.*row.binding = bindParameter (row.shared ? juce::String (row.suffix) : prefix + row.suffix);
    return b;
}

void VantorelProcessor::listenTo (const juce::String& id)
{
    parameters.addParameterListener (id, this);
}

// Splits 0..1 into 73 equal steps: 0.5 gives 36.5 and so index 36, while 1.0 would give 73 and is
// held at 72. The negated test sends NaN, for which >= is false, to 0 along with negative values;
// converting NaN to int would be undefined.
int VantorelProcessor::waveIndexFromValue (float value) noexcept
{
    if (! (value >= 0.0f))
        return 0;
    return juce::jmin (72, (int) (juce::jmin (value, 1.0f) * 73.0f));
}

void VantorelProcessor::bindVoiceParameters()
{
    auto& e = engine;
    const auto bind = [this] (const juce::String& id) { return bindParameter (id); };
    const auto listen = [this] (const juce::String& id) { listenTo (id); };
    const auto sourceName = [] (int s) { return juce::String (vantorel::sourceNames[s]); };
    const auto filterName = [] (int f) { return vantorel::familyMember (vantorel::filterOutputPrefix, f); };

    bindSingles (bind, e, vantorel::engineParameterRows);

    for (const auto& row : vantorel::subParameterRows)
        if (row.binding != nullptr)
            e.sub.*row.binding = bindParameter (juce::String ("sub") + row.suffix);
    e.subEnvelope = bindEnvelopeParameters ("sub-amp");

    for (int f = 0; f < 3; ++f)
    {
        auto& filter = e.filters[f];
        for (const auto& row : vantorel::filterParameterRows)
            filter.*row.binding = bindParameter (vantorel::filterParameterId (f, row));
        filter.envelope = bindEnvelopeParameters (vantorel::filterPrefixes[f]);
    }

    bindMembers (bind, listen, sourceName, globals.sourceMix, vantorel::sourceMixParameterRows);
    bindMembers (bind, listen, filterName, globals.filterOutputs, vantorel::filterOutputParameterRows);

    // Reads the mix and filter output pointers bound by the two calls above, so it has to follow
    // them.
    updateSourceMix();
    e.sourceMixGains = sourceMixGains;
    e.sourcePeakSums = sourcePeakSums;

    for (int s = 0; s < vantorel::numSignalSources; ++s)
        for (int f = 0; f < 3; ++f)
            e.sourceRoutes[s][f] = bindParameter (vantorel::sourceRouteId (s, f));
    bindArrays (bind, listen, sourceName, e, vantorel::sourceSendParameterRows);

    for (int l = 0; l < 3; ++l)
    {
        const juce::String p (vantorel::noiseLayerPrefixes[l]);
        auto& noise = e.noise[l];
        for (const auto& row : vantorel::noiseParameterRows)
            noise.*row.binding = bindParameter (p + row.suffix);
        noise.envelope = bindEnvelopeParameters (p + "-amp");
    }

    e.tempo = &tempo;

    for (int n = 1; n <= 3; ++n)
    {
        const auto o = numbered ("osc", n);
        auto& osc = e.oscillators[n - 1];
        osc.waveIndex = &oscWaveIndex[n - 1];

        listenTo (o + "-wave");
        // The listener reports later changes alone, so the starting index is worked out here.
        // Without the parameter the index keeps the value it had, and that one is requested below.
        if (auto* wave = bindParameter (o + "-wave"))
            oscWaveIndex[n - 1].store (waveIndexFromValue (wave->load()), std::memory_order_relaxed);
        vantorel::WavetableBank::instance().request (oscWaveIndex[n - 1].load (std::memory_order_relaxed));

        for (const auto& row : vantorel::oscillatorParameterRows)
            osc.*row.binding = bindParameter (o + row.suffix);
        osc.envelope = bindEnvelopeParameters (o + "-amp");
    }

    e.oscillators[1].hardSync = bindParameter ("osc2-hard-sync");
}

// The calls that fill g come before the loops below, which copy pointers out of it; a copy taken
// earlier would hold whatever was there before binding.
void VantorelProcessor::bindGlobalParameters()
{
    auto& g = globals;
    const auto bind = [this] (const juce::String& id) { return bindParameter (id); };
    const auto listen = [this] (const juce::String& id) { listenTo (id); };

    bindSingles (bind, g, vantorel::globalParameterRows);
    bindMembers (bind, listen, [] (int n) { return vantorel::familyMember (vantorel::lanePrefix, n); }, g.lanes, vantorel::laneParameterRows);
    bindArrays (bind, listen, [] (int n) { return vantorel::familyMember (vantorel::macroPrefix, n); }, g, vantorel::macroParameterRows);
    bindArrays (bind, listen, [] (int n) { return vantorel::familyMember (vantorel::controllerPrefix, n); }, g, vantorel::controllerParameterRows);
    bindArrays (bind, listen, [] (int n) { return vantorel::familyMember (vantorel::trackerPrefix, n); }, g, vantorel::trackerParameterRows);
    bindSingles (bind, modulators, vantorel::controllerRestRows);

    for (int n = 0; n < 4; ++n)
    {
        auto& tracker = engine.trackers[n];
        tracker.source = g.trackerSource[n];
        tracker.level = g.trackerLevel[n];
        tracker.unipolar = g.trackerUnipolar[n];
        tracker.points = curveShapes.trackerShapePoints (n);
        tracker.pointCount = &curveShapes.trackerShapeCount (n);
    }

    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
    {
        const auto prefix = numbered ("fx-slot", slot + 1);
        g.fxSlotType[slot] = bindParameter (prefix);
        g.fxSlotLane[slot] = bindParameter (prefix + "-lane");
        rack.slots[slot][0] = bindParameter (prefix + "-on");

        // Entry 0 is the on switch, so parameters start at 1 and run on through the types without
        // a gap; type 0 has none bound. If type 1 had four parameters, they would take entries 1
        // to 4 and type 2 would begin at 5. A slot thus holds the parameters of all these types at
        // once, and changing its type needs no new binding.
        int entry = 1;
        for (int type = 1; type < vantorel::numFxTypes; ++type)
            for (int k = 0; k < vantorel::fxParamCount (type); ++k)
                rack.slots[slot][entry++] =
                    bindParameter (vantorel::fxSlotParamIds[slot * vantorel::fxParamsPerSlot
                                                            + vantorel::fxParamOffset (type) + k]);

        g.fxSlotNote[slot] = bindParameter (prefix + "-note");
        // Skips the on switch: index 0 of the engine's table is entry 1 of the rack's.
        engine.fxSlotTables[slot] = &rack.slots[slot][1];

        noteFxBinding.type[slot] = g.fxSlotType[slot];
        noteFxBinding.note[slot] = g.fxSlotNote[slot];
        noteFxBinding.on[slot] = rack.slots[slot][0];
    }
    engine.noteFxList = &noteFxList;
}

void VantorelProcessor::bindModulatorParameters()
{
    const auto bind = [this] (const juce::String& id) { return bindParameter (id); };
    const auto listen = [this] (const juce::String& id) { listenTo (id); };
    const auto modEnvelopeName = [] (int n) { return vantorel::familyMember (vantorel::modEnvelopePrefix, n); };
    const auto lfoName = [] (int n) { return vantorel::familyMember (vantorel::lfoPrefix, n); };

    bindArrays (bind, listen, modEnvelopeName, modulators, vantorel::modEnvelopeParameterRows);
    for (int n = 0; n < 8; ++n)
    {
        const auto m = modEnvelopeName (n);
        auto& stages = modulators.modEnvelopeStages[n];
        for (const auto& row : vantorel::modEnvelopeStageRows)
            stages[row.stage] = bindParameter (m + row.suffix);
        modulators.modEnvelopeSettings[n] = bindEnvelopeParameters (m);

        // The voices get the same pointers as the shared modulators, so one parameter drives both.
        auto& voiceCopy = engine.modEnvelopes[n];
        voiceCopy.attack = stages[0];
        voiceCopy.decay = stages[1];
        voiceCopy.sustain = stages[2];
        voiceCopy.release = stages[3];
        voiceCopy.envelope = modulators.modEnvelopeSettings[n];
    }

    bindMembers (bind, listen, lfoName, modulators.lfoCore, vantorel::lfoCoreParameterRows);
    bindArrays (bind, listen, lfoName, modulators.lfoOptions, vantorel::lfoOptionParameterRows);
    for (auto& direction : modulators.lfoDirection)
        direction = 1;

    modMatrix.resetDisplayValues();

    engine.modulationOffsets = modMatrix.modulationOffsets();
    engine.modulationBuffer = &modRouter.getModulationBuffers();
    engine.voiceModulation = &modRouter.getVoiceInputs();
    for (int i = 0; i < vantorel::numLaneBuffers; ++i)
        engine.laneBuffers[i] = &laneBuffers[i];
}

void VantorelProcessor::resetModulationCells()
{
    modMatrix.resetCells();
}

void VantorelProcessor::reserveAudioThreadStorage()
{
    // The pipeline can add arpeggio, sequencer and chord notes to what the host sent.
    pipelineMidi.ensureSize (65536);
    synthMidi.ensureSize (65536);
    // Holds the events of one slice when processBlock cuts up a long block; the size is in bytes
    // of event data, not in events.
    chunkMidi.ensureSize (midiStorageBytes);
}

// Hosts may change parameters on the audio thread, so nothing here allocates.
void VantorelProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    for (int n = 0; n < 3; ++n)
    {
        if (parameterID == waveIds[n])
        {
            const int index = waveIndexFromValue (newValue);
            // The index changes at once, while the table is merely requested, so the new index can
            // be visible before its table is built.
            oscWaveIndex[n].store (index, std::memory_order_relaxed);
            vantorel::WavetableBank::instance().request (index);
            return;
        }
    }

    // Other ids need nothing more here: the atomics bound above already carry their new values.
    if (vantorel::ModulationMatrix::isPolaritySwitchId (parameterID))
        modMatrix.bumpMatrixRevision();
}
