#pragma once

#include "engine/core/EngineState.h"
#include "engine/core/FxCatalogue.h"

// The processor-level homes of the bound parameter pointers: what the callback, the note
// engine, the modulation sources and the effects and master section read on the audio thread.

namespace vantorel
{
struct SourceMixBinding
{
    ParamPtr trim = nullptr, pan = nullptr, invert = nullptr, mute = nullptr, solo = nullptr;
};

struct FilterOutputBinding
{
    ParamPtr out = nullptr, pan = nullptr, invert = nullptr;
};

struct LaneBinding
{
    ParamPtr level = nullptr, bipolar = nullptr, rate = nullptr, length = nullptr, trigger = nullptr,
             loop = nullptr;
};

struct GlobalBindings
{
    // Voice mode and click audit.
    ParamPtr voiceMono = nullptr, voiceLegato = nullptr, unisonVoices = nullptr, voiceCount = nullptr,
             voicePriority = nullptr;

    // Master filter.
    ParamPtr masterFilterOn = nullptr, masterFilterCutoff = nullptr, masterFilterRes = nullptr,
             masterFilterType = nullptr, masterFilterSlope = nullptr, masterFilterCharacter = nullptr,
             masterFilterAmount = nullptr, masterFilterMix = nullptr;

    ParamPtr level = nullptr;

    // Tempo, arpeggiator, sequencer.
    ParamPtr synthTempoOn = nullptr, synthTempo = nullptr, arpOn = nullptr, noteRate = nullptr, arpMode = nullptr,
             arpOctaves = nullptr, arpGate = nullptr, arpLatch = nullptr, arpRateMult = nullptr,
             arpRepeats = nullptr, arpShift = nullptr, arpShiftCycles = nullptr, arpShiftDir = nullptr,
             arpVelocity = nullptr, arpVelTarget = nullptr, arpVelDecay = nullptr, seqLength = nullptr,
             seqRate = nullptr, seqSignature = nullptr, seqTrigger = nullptr, seqFollow = nullptr,
             seqNotes = nullptr;

    LaneBinding lanes[4];

    // Sequencer, chords, key split, groove.
    ParamPtr seqGate = nullptr, seqLegato = nullptr, seqSwing = nullptr, chordOn = nullptr, chordType = nullptr,
             chordInversion = nullptr, keySplitOn = nullptr, keySplitNote = nullptr, grooveTemplate = nullptr,
             grooveAmount = nullptr, grooveJitter = nullptr;

    ParamPtr macros[8] {};
    ParamPtr macroBipolar[8] {};

    ParamPtr ccNumber[4] {};
    ParamPtr ccLearn[4] {};

    ParamPtr trackerSource[4] {}, trackerLevel[4] {}, trackerUnipolar[4] {};

    // Global modulation and effect bus.
    ParamPtr modGlobalAmount = nullptr, modGlobalMin = nullptr, modGlobalMax = nullptr, modGlobalCurve = nullptr,
             fxBusOn = nullptr, fxSend = nullptr, fxDuck = nullptr, fxFeedback = nullptr;

    // Effect rack and limiter.
    ParamPtr fxSlotType[numFxSlots] {}, fxSlotLane[numFxSlots] {}, fxSlotNote[numFxSlots] {};
    ParamPtr fxLaneA = nullptr, fxLaneB = nullptr, fxLaneAPan = nullptr, fxLaneBPan = nullptr,
             fxLaneAWidth = nullptr, fxLaneBWidth = nullptr, fxLaneAMute = nullptr, fxLaneBMute = nullptr,
             fxChainAB = nullptr, fxDryLevel = nullptr, limiterCeiling = nullptr, limiterRelease = nullptr;

    // Source mix, sources in source-mix order, and the three filter outputs.
    SourceMixBinding sourceMix[numSignalSources];
    FilterOutputBinding filterOutputs[3];

    // Master chain.
    ParamPtr eqOn = nullptr, dynOn = nullptr, eqLow = nullptr, eqMid = nullptr, eqHigh = nullptr,
             eqMidFreq = nullptr, stereoWidth = nullptr, stereoPan = nullptr, multibandLow = nullptr,
             multibandMid = nullptr, multibandHigh = nullptr, msBalance = nullptr, transientAttack = nullptr,
             transientSustain = nullptr, compressorThreshold = nullptr, compressorRatio = nullptr,
             compressorRelease = nullptr, sidechainMix = nullptr, noiseGate = nullptr, oversampling = nullptr,
             outputMono = nullptr, dcBlock = nullptr, dither = nullptr, outputTrim = nullptr, voiceGain = nullptr;

    // Chords and scale.
    ParamPtr scaleRoot = nullptr, scaleType = nullptr;
};

// The global modulation sources' bindings: mod envelopes, LFOs and the controller rests.
struct ModulatorBindings
{
    ParamPtr modEnvelopeStages[8][4] {}; // attack, decay, sustain, release
    ParamPtr modEnvelopeTriggers[8] {};
    EnvelopeBinding modEnvelopeSettings[8];

    struct LfoCore
    {
        ParamPtr rate = nullptr, wave = nullptr, sync = nullptr;
    };
    LfoCore lfoCore[6];

    struct LfoOptions
    {
        ParamPtr phase[6] {}, trigger[6] {}, delay[6] {}, rise[6] {}, riseSync[6] {}, smooth[6] {},
            amount[6] {}, unipolar[6] {}, levels[6] {}, voice[6] {}, unused[6] {}, direction[6] {};
    };
    LfoOptions lfoOptions;

    std::uint8_t lfoDirection[6] {};

    ParamPtr modwheelRest = nullptr, aftertouchRest = nullptr;
};

// Per effect slot: entry 0 the slot's on switch, entries 1..159 its effect-type parameters.
struct FxRackBindings
{
    static constexpr int entriesPerSlot = 1 + fxParamsPerSlot;
    ParamPtr slots[numFxSlots][entriesPerSlot] {};
};
} // namespace vantorel
