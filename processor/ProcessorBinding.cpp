#include "processor/VantorelProcessor.h"

#include "engine/voice/VoiceParameterRows.h"
#include "engine/wavetables/WavetableBank.h"
#include "platform/DiagnosticLog.h"

// Every parameter the audio thread reads is resolved once, here, to the address of its atomic
// value; the audio thread never looks a parameter up by name.

namespace
{
juce::String numbered (const juce::String& prefix, int number, const char* suffix = "")
{
    return prefix + juce::String (number) + suffix;
}

const char* const sourceNames[vantorel::numSignalSources] = { "osc1", "noise", "osc2", "noise2", "osc3", "noise3",
                                                              "sub" };
const auto& noisePrefixes = vantorel::noiseLayerPrefixes;

// Built at load time, so the listener never allocates.
const juce::String waveIds[3] = { "osc1-wave", "osc2-wave", "osc3-wave" };
} // namespace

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
    b.masterAttack = bindParameter ("master-env-attack");
    b.masterDecay = bindParameter ("master-env-decay");
    b.masterSustain = bindParameter ("master-env-sustain");
    b.masterRelease = bindParameter ("master-env-release");
    b.delay = bindParameter (prefix + "-delay");
    b.hold = bindParameter (prefix + "-hold");
    b.curveAttack = bindParameter (prefix + "-curve-attack");
    b.curveDecay = bindParameter (prefix + "-curve-decay");
    b.curveRelease = bindParameter (prefix + "-curve-release");
    b.keytrack = bindParameter (prefix + "-keytrack");
    b.mode = bindParameter (prefix + "-mode");
    b.sync = bindParameter (prefix + "-sync");
    return b;
}

void VantorelProcessor::listenTo (const juce::String& id)
{
    parameters.addParameterListener (id, this);
}

int VantorelProcessor::waveIndexFromValue (float value) noexcept
{
    if (! (value >= 0.0f))
        return 0;
    return juce::jmin (72, (int) (juce::jmin (value, 1.0f) * 73.0f));
}

void VantorelProcessor::bindVoiceParameters()
{
    auto& e = engine;

    e.voiceRetrigger = bindParameter ("voice-retrigger");
    e.morphQuality = bindParameter ("morph-quality");
    e.oversampling = bindParameter ("oversampling");
    e.portaAmount = bindParameter ("porta-amount");
    e.portaCurve = bindParameter ("porta-curve");
    e.portaAlways = bindParameter ("porta-always");

    for (const auto& row : vantorel::subParameterRows)
        if (row.binding != nullptr)
            e.sub.*row.binding = bindParameter (juce::String ("sub") + row.suffix);
    e.subEnvelope = bindEnvelopeParameters ("sub-amp");

    e.semitones = bindParameter ("semitones");
    e.pitchBendRange = bindParameter ("pitch-bend-range");
    e.subVel = bindParameter ("sub-vel");
    e.velFilter = bindParameter ("vel-filter");
    e.velocityCurve = bindParameter ("velocity-curve");
    e.velFloor = bindParameter ("vel-floor");
    e.velFixed = bindParameter ("vel-fixed");

    for (int f = 0; f < 3; ++f)
    {
        const juce::String p (vantorel::filterPrefixes[f]);
        auto& filter = e.filters[f];
        for (const auto& row : vantorel::filterParameterRows)
            filter.*row.binding = bindParameter (vantorel::filterParameterId (f, row));
        filter.envelope = bindEnvelopeParameters (p);
    }

    for (int s = 0; s < vantorel::numSignalSources; ++s)
    {
        const juce::String p (sourceNames[s]);
        auto& mix = globals.sourceMix[s];
        mix.trim = bindParameter (p + "-route-trim");
        mix.pan = bindParameter (p + "-route-pan");
        mix.invert = bindParameter (p + "-route-invert");
        mix.mute = bindParameter (p + "-route-mute");
        mix.solo = bindParameter (p + "-route-solo");
    }

    for (int n = 1; n <= 3; ++n)
    {
        auto& out = globals.filterOutputs[n - 1];
        out.out = bindParameter (numbered ("filter", n, "-out"));
        out.pan = bindParameter (numbered ("filter", n, "-out-pan"));
        out.invert = bindParameter (numbered ("filter", n, "-out-invert"));
    }

    updateSourceMix();
    e.sourceMixGains = sourceMixGains;
    e.sourcePeakSums = sourcePeakSums;

    for (int n = 1; n <= 3; ++n)
    {
        const int osc = (n - 1) * 2;    // osc1, osc2, osc3 in source-mix order
        const int noise = osc + 1;      // noise, noise2, noise3
        const juce::String noiseName (noisePrefixes[n - 1]);

        for (int k = 1; k <= 3; ++k)
            e.sourceRoutes[osc][k - 1] = bindParameter (numbered ("route-osc", n, "-f") + juce::String (k));
        for (int k = 1; k <= 3; ++k)
            e.sourceRoutes[noise][k - 1] = bindParameter ("route-" + noiseName + "-f" + juce::String (k));

        e.fxSendA[osc] = bindParameter (numbered ("osc", n, "-fx-send-a"));
        e.fxSendB[osc] = bindParameter (numbered ("osc", n, "-fx-send-b"));
        e.fxSendA[noise] = bindParameter (noiseName + "-fx-send-a");
        e.fxSendB[noise] = bindParameter (noiseName + "-fx-send-b");
    }

    for (int k = 1; k <= 3; ++k)
        e.sourceRoutes[vantorel::sourceSub][k - 1] = bindParameter ("route-sub-f" + juce::String (k));
    e.fxSendA[vantorel::sourceSub] = bindParameter ("sub-fx-send-a");
    e.fxSendB[vantorel::sourceSub] = bindParameter ("sub-fx-send-b");
    e.ringLevel = bindParameter ("ring-level");

    for (int l = 0; l < 3; ++l)
    {
        const juce::String p (noisePrefixes[l]);
        auto& noise = e.noise[l];
        for (const auto& row : vantorel::noiseParameterRows)
            noise.*row.binding = bindParameter (p + row.suffix);
        noise.envelope = bindEnvelopeParameters (p + "-amp");
    }

    e.tempo = &tempo;
    e.voiceStereoWidth = bindParameter ("voice-stereo-width");
    e.voiceStereoBalance = bindParameter ("voice-stereo-balance");
    e.voiceStereoDecorrelation = bindParameter ("voice-stereo-decorrelation");

    for (int n = 1; n <= 3; ++n)
    {
        const auto o = numbered ("osc", n);
        auto& osc = e.oscillators[n - 1];
        osc.waveIndex = &oscWaveIndex[n - 1];

        listenTo (o + "-wave");
        if (auto* wave = bindParameter (o + "-wave"))
            oscWaveIndex[n - 1].store (waveIndexFromValue (wave->load()), std::memory_order_relaxed);
        vantorel::WavetableBank::instance().request (oscWaveIndex[n - 1].load (std::memory_order_relaxed));

        for (const auto& row : vantorel::oscillatorParameterRows)
            osc.*row.binding = bindParameter (o + row.suffix);
        osc.envelope = bindEnvelopeParameters (o + "-amp");
    }

    e.oscillators[1].hardSync = bindParameter ("osc2-hard-sync");
}

void VantorelProcessor::bindGlobalParameters()
{
    auto& g = globals;

    g.voiceMono = bindParameter ("voice-mono");
    g.voiceLegato = bindParameter ("voice-legato");
    g.unisonVoices = bindParameter ("unison-voices");
    g.voiceCount = bindParameter ("voice-count");
    g.voicePriority = bindParameter ("voice-priority");
    g.masterFilterOn = bindParameter ("filter4-on");
    g.masterFilterCutoff = bindParameter ("filter4-cutoff");
    g.masterFilterRes = bindParameter ("filter4-res");
    g.masterFilterType = bindParameter ("filter4-type");
    g.masterFilterSlope = bindParameter ("filter4-slope");
    g.masterFilterCharacter = bindParameter ("filter4-character");
    g.masterFilterAmount = bindParameter ("filter4-amount");
    g.masterFilterMix = bindParameter ("filter4-mix");

    engine.unisonVoices = g.unisonVoices;
    engine.unisonDetune = bindParameter ("unison-detune");
    engine.unisonWidth = bindParameter ("unison-width");

    g.level = bindParameter ("level");
    g.synthTempoOn = bindParameter ("synth-tempo-on");
    g.synthTempo = bindParameter ("synth-tempo");
    g.arpOn = bindParameter ("arp-on");
    g.noteRate = bindParameter ("note-rate");
    g.arpMode = bindParameter ("arp-mode");
    g.arpOctaves = bindParameter ("arp-octaves");
    g.arpGate = bindParameter ("arp-gate");
    g.arpLatch = bindParameter ("arp-latch");
    g.arpRateMult = bindParameter ("arp-rate-mult");
    g.arpRepeats = bindParameter ("arp-repeats");
    g.arpShift = bindParameter ("arp-shift");
    g.arpShiftCycles = bindParameter ("arp-shift-cycles");
    g.arpShiftDir = bindParameter ("arp-shift-dir");
    g.arpVelocity = bindParameter ("arp-velocity");
    g.arpVelTarget = bindParameter ("arp-vel-target");
    g.arpVelDecay = bindParameter ("arp-vel-decay");
    g.seqLength = bindParameter ("seq-length");
    g.seqRate = bindParameter ("seq-rate");
    g.seqSignature = bindParameter ("seq-signature");
    g.seqTrigger = bindParameter ("seq-trigger");
    g.seqFollow = bindParameter ("seq-follow");
    g.seqNotes = bindParameter ("seq-notes");

    for (int n = 1; n <= 4; ++n)
    {
        const auto lane = numbered ("lane", n);
        auto& binding = g.lanes[n - 1];
        binding.level = bindParameter (lane + "-level");
        binding.bipolar = bindParameter (lane + "-bipolar");
        listenTo (lane + "-bipolar"); // lane polarity is read when routes are compiled
        binding.rate = bindParameter (lane + "-rate");
        binding.length = bindParameter (lane + "-length");
        binding.trigger = bindParameter (lane + "-trigger");
        binding.loop = bindParameter (lane + "-loop");
    }

    g.seqGate = bindParameter ("seq-gate");
    g.seqLegato = bindParameter ("seq-legato");
    g.seqSwing = bindParameter ("seq-swing");
    g.chordOn = bindParameter ("chord-on");
    g.chordType = bindParameter ("chord-type");
    g.chordInversion = bindParameter ("chord-inversion");
    g.keySplitOn = bindParameter ("key-split-on");
    g.keySplitNote = bindParameter ("key-split-note");
    g.grooveTemplate = bindParameter ("groove-template");
    g.grooveAmount = bindParameter ("groove-amount");
    g.grooveJitter = bindParameter ("groove-jitter");
    modulators.modwheelRest = bindParameter ("modwheel-rest");
    modulators.aftertouchRest = bindParameter ("aftertouch-rest");

    for (int n = 1; n <= 8; ++n)
    {
        g.macros[n - 1] = bindParameter (numbered ("macro", n));
        g.macroBipolar[n - 1] = bindParameter (numbered ("macro", n, "-bipolar"));
        listenTo (numbered ("macro", n, "-bipolar"));
    }

    for (int n = 1; n <= 4; ++n)
    {
        g.ccNumber[n - 1] = bindParameter (numbered ("cc", n, "-number"));
        g.ccLearn[n - 1] = bindParameter (numbered ("cc", n, "-learn"));
    }

    for (int n = 1; n <= 4; ++n)
    {
        const auto t = numbered ("track", n);
        g.trackerSource[n - 1] = bindParameter (t + "-source");
        g.trackerLevel[n - 1] = bindParameter (t + "-level");
        g.trackerUnipolar[n - 1] = bindParameter (t + "-unipolar");
        listenTo (t + "-unipolar");

        auto& tracker = engine.trackers[n - 1];
        tracker.source = g.trackerSource[n - 1];
        tracker.level = g.trackerLevel[n - 1];
        tracker.unipolar = g.trackerUnipolar[n - 1];
        tracker.points = curveShapes.trackerShapePoints (n - 1);
        tracker.pointCount = &curveShapes.trackerShapeCount (n - 1);
    }

    g.modGlobalAmount = bindParameter ("mod-global-amount");
    g.modGlobalMin = bindParameter ("mod-global-min");
    g.modGlobalMax = bindParameter ("mod-global-max");
    g.modGlobalCurve = bindParameter ("mod-global-curve");
    g.fxBusOn = bindParameter ("fx-bus-on");
    g.fxSend = bindParameter ("fx-send");
    g.fxDuck = bindParameter ("fx-duck");
    g.fxFeedback = bindParameter ("fx-feedback");

    for (int slot = 0; slot < vantorel::numFxSlots; ++slot)
    {
        const auto prefix = numbered ("fx-slot", slot + 1);
        g.fxSlotType[slot] = bindParameter (prefix);
        g.fxSlotLane[slot] = bindParameter (prefix + "-lane");
        rack.slots[slot][0] = bindParameter (prefix + "-on");

        int entry = 1;
        for (int type = 1; type < vantorel::numFxTypes; ++type)
            for (int k = 0; k < vantorel::fxParamCount (type); ++k)
                rack.slots[slot][entry++] =
                    bindParameter (vantorel::fxSlotParamIds[slot * vantorel::fxParamsPerSlot
                                                            + vantorel::fxParamOffset (type) + k]);

        g.fxSlotNote[slot] = bindParameter (prefix + "-note");
        engine.fxSlotTables[slot] = &rack.slots[slot][1];

        noteFxBinding.type[slot] = g.fxSlotType[slot];
        noteFxBinding.note[slot] = g.fxSlotNote[slot];
        noteFxBinding.on[slot] = rack.slots[slot][0];
    }
    engine.noteFxList = &noteFxList;

    g.fxLaneA = bindParameter ("fx-lane-a");
    g.fxLaneAPan = bindParameter ("fx-lane-a-pan");
    g.fxLaneAWidth = bindParameter ("fx-lane-a-width");
    g.fxLaneAMute = bindParameter ("fx-lane-a-mute");
    g.fxLaneB = bindParameter ("fx-lane-b");
    g.fxLaneBPan = bindParameter ("fx-lane-b-pan");
    g.fxLaneBWidth = bindParameter ("fx-lane-b-width");
    g.fxLaneBMute = bindParameter ("fx-lane-b-mute");

    g.fxChainAB = bindParameter ("fx-chain-ab");
    g.fxDryLevel = bindParameter ("fx-dry-level");
    g.limiterCeiling = bindParameter ("limiter-ceiling");
    g.limiterRelease = bindParameter ("limiter-release");

    g.eqOn = bindParameter ("eq-on");
    g.dynOn = bindParameter ("dyn-on");
    g.eqLow = bindParameter ("eq-low");
    g.eqMid = bindParameter ("eq-mid");
    g.eqHigh = bindParameter ("eq-high");
    g.eqMidFreq = bindParameter ("eq-mid-freq");
    g.stereoWidth = bindParameter ("stereo-width");
    g.stereoPan = bindParameter ("stereo-pan");
    g.multibandLow = bindParameter ("multiband-low");
    g.multibandMid = bindParameter ("multiband-mid");
    g.multibandHigh = bindParameter ("multiband-high");
    g.msBalance = bindParameter ("ms-balance");
    g.transientAttack = bindParameter ("transient-attack");
    g.transientSustain = bindParameter ("transient-sustain");
    g.compressorThreshold = bindParameter ("compressor-threshold");
    g.compressorRatio = bindParameter ("compressor-ratio");
    g.compressorRelease = bindParameter ("compressor-release");
    g.sidechainMix = bindParameter ("sidechain-mix");
    g.noiseGate = bindParameter ("noise-gate");
    g.oversampling = bindParameter ("oversampling");
    g.outputMono = bindParameter ("output-mono");
    g.dcBlock = bindParameter ("dc-block");
    g.dither = bindParameter ("dither");
    g.outputTrim = bindParameter ("output-trim");
    g.voiceGain = bindParameter ("voice-gain");
    g.scaleRoot = bindParameter ("scale-root");
    g.scaleType = bindParameter ("scale-type");
}

void VantorelProcessor::bindModulatorParameters()
{
    for (int n = 1; n <= 8; ++n)
    {
        const auto m = numbered ("modenv", n);
        auto& stages = modulators.modEnvelopeStages[n - 1];
        stages[0] = bindParameter (m + "-attack");
        stages[1] = bindParameter (m + "-decay");
        stages[2] = bindParameter (m + "-sustain");
        stages[3] = bindParameter (m + "-release");
        modulators.modEnvelopeTriggers[n - 1] = bindParameter (m + "-trigger");
        modulators.modEnvelopeSettings[n - 1] = bindEnvelopeParameters (m);

        auto& voiceCopy = engine.modEnvelopes[n - 1];
        voiceCopy.attack = stages[0];
        voiceCopy.decay = stages[1];
        voiceCopy.sustain = stages[2];
        voiceCopy.release = stages[3];
        voiceCopy.envelope = modulators.modEnvelopeSettings[n - 1];
    }

    auto& options = modulators.lfoOptions;
    for (int n = 1; n <= 6; ++n)
    {
        const auto l = numbered ("lfo", n);
        const int i = n - 1;
        modulators.lfoCore[i].rate = bindParameter (l + "-rate");
        modulators.lfoCore[i].wave = bindParameter (l + "-wave");
        modulators.lfoCore[i].sync = bindParameter (l + "-sync");
        options.phase[i] = bindParameter (l + "-phase");
        options.trigger[i] = bindParameter (l + "-trigger");
        options.delay[i] = bindParameter (l + "-delay");
        options.rise[i] = bindParameter (l + "-rise");
        options.riseSync[i] = bindParameter (l + "-rise-sync");
        options.smooth[i] = bindParameter (l + "-smooth");
        options.amount[i] = bindParameter (l + "-amount");
        options.unipolar[i] = bindParameter (l + "-unipolar");
        listenTo (l + "-unipolar");
        options.direction[i] = bindParameter (l + "-direction");
        options.levels[i] = bindParameter (l + "-levels");
        options.voice[i] = bindParameter (l + "-voice");
        modulators.lfoDirection[i] = 1;
    }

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
            oscWaveIndex[n].store (index, std::memory_order_relaxed);
            vantorel::WavetableBank::instance().request (index);
            return;
        }
    }

    if (vantorel::ModulationMatrix::isPolaritySwitchId (parameterID))
        modMatrix.bumpMatrixRevision();
}
