#pragma once

#include "engine/core/CurvePoint.h"
#include "engine/core/VoicePaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The block of state every voice reads through the pointer it is given at construction:
// the bound parameter pointers of the voice engine, and pointers to the processor-owned
// buffers and arrays the voices read and write. Filled once by the processor's binding;
// a null parameter pointer means "use the reader's fallback".

namespace vantorel
{
using ParamPtr = const std::atomic<float>*;

struct NoteFxList;

// Reads a bound parameter, or the fallback when it did not bind.
inline float paramOr (ParamPtr p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

// A choice of n entries read from its parameter: min(floor(x n), n - 1), 0 when unbound.
inline int choiceIndexOf (ParamPtr p, int n) noexcept
{
    if (p == nullptr)
        return 0;
    const float x = p->load (std::memory_order_relaxed);
    if (!(x > 0.0f))
        return 0;
    const int index = (int)(x * (float)n);
    return index < n - 1 ? index : n - 1;
}

struct EnvelopeBinding
{
    ParamPtr delay = nullptr;
    ParamPtr hold = nullptr;
    ParamPtr curveAttack = nullptr;
    ParamPtr curveDecay = nullptr;
    ParamPtr curveRelease = nullptr;
    ParamPtr keytrack = nullptr;
    ParamPtr mode = nullptr;
    ParamPtr sync = nullptr;
    ParamPtr masterAttack = nullptr;
    ParamPtr masterDecay = nullptr;
    ParamPtr masterSustain = nullptr;
    ParamPtr masterRelease = nullptr;
};

struct SubOscillatorBinding
{
    ParamPtr on = nullptr, level = nullptr, octave = nullptr, wave = nullptr, tune = nullptr;
    ParamPtr keyLow = nullptr, keyHigh = nullptr, velLow = nullptr, velHigh = nullptr;
    ParamPtr unison = nullptr, spread = nullptr, width = nullptr, start = nullptr, phase = nullptr;
    ParamPtr drift = nullptr, keytrack = nullptr;
    ParamPtr ampAttack = nullptr, ampDecay = nullptr, ampSustain = nullptr, ampRelease = nullptr;
};

struct FilterBinding
{
    ParamPtr on = nullptr, cutoff = nullptr, resonance = nullptr, type = nullptr, slope = nullptr;
    ParamPtr character = nullptr, amount = nullptr, drive = nullptr, env = nullptr, key = nullptr;
    ParamPtr attack = nullptr, decay = nullptr, sustain = nullptr, release = nullptr;
    EnvelopeBinding envelope;
    ParamPtr mix = nullptr, feedback = nullptr, fxSendA = nullptr, fxSendB = nullptr;
};

struct NoiseLayerBinding
{
    ParamPtr on = nullptr, level = nullptr, vel = nullptr, type = nullptr, width = nullptr, freq = nullptr;
    ParamPtr ampAttack = nullptr, ampDecay = nullptr, ampSustain = nullptr, ampRelease = nullptr;
    EnvelopeBinding envelope;
    ParamPtr oneshot = nullptr, rate = nullptr, sync = nullptr;
    ParamPtr keyLow = nullptr, keyHigh = nullptr, velLow = nullptr, velHigh = nullptr;
};

struct TrackerBinding
{
    ParamPtr source = nullptr, level = nullptr, unipolar = nullptr;
    const CurvePoint* points = nullptr;
    const std::atomic<int>* pointCount = nullptr;
};

struct ModEnvelopeBinding
{
    ParamPtr attack = nullptr, decay = nullptr, sustain = nullptr, release = nullptr;
    EnvelopeBinding envelope;
};

struct OscillatorBinding
{
    const std::atomic<int>* waveIndex = nullptr;
    ParamPtr level = nullptr, on = nullptr, pitch = nullptr, position = nullptr, jitter = nullptr;
    ParamPtr unison = nullptr, unisonRandom = nullptr, spread = nullptr, curve = nullptr, vel = nullptr;
    ParamPtr xmodSource = nullptr, xmodDepth = nullptr;
    ParamPtr morphType = nullptr, morphAmount = nullptr, morphRate = nullptr, morphWidth = nullptr;
    ParamPtr xmodDest = nullptr, phase = nullptr, filterCutoff = nullptr, filterMix = nullptr, pan = nullptr;
    ParamPtr pitchEnv = nullptr, pitchEnvAttack = nullptr, pitchEnvDecay = nullptr, pitchEnvCurve = nullptr;
    ParamPtr start = nullptr, width = nullptr, hardSync = nullptr, polarity = nullptr, split = nullptr;
    ParamPtr fixed = nullptr;
    ParamPtr ampAttack = nullptr, ampDecay = nullptr, ampSustain = nullptr, ampRelease = nullptr;
    EnvelopeBinding envelope;
    ParamPtr keyLow = nullptr, keyHigh = nullptr, velLow = nullptr, velHigh = nullptr;
};

struct RoutePlan;
struct VoiceModulationInputs;
class ParameterValueCache;

// Signal sources in source-mix order.
enum SourceSlot
{
    sourceOsc1 = 0, sourceNoise1, sourceOsc2, sourceNoise2, sourceOsc3, sourceNoise3, sourceSub,
    numSignalSources
};

// The processor-owned buffers the voices read and write.
enum LaneBufferSlot
{
    laneMainReturn = 0, laneBusAReturn, laneBusBReturn,
    laneBusAInput, laneBusBInput, laneMasterFilterInput, laneDirectOutput,
    numLaneBuffers
};

struct EngineState
{
    // Working areas owned by the processor.
    std::uint8_t* largeVoicePool = nullptr;
    std::atomic<std::uint8_t>* largeVoicePoolFlags = nullptr;
    std::uint8_t* smallVoicePool = nullptr;
    std::atomic<std::uint8_t>* smallVoicePoolFlags = nullptr;
    ParameterValueCache* valueCache = nullptr;

    // Voice.
    ParamPtr voiceRetrigger = nullptr, portaAmount = nullptr, portaCurve = nullptr, portaAlways = nullptr;
    ParamPtr morphQuality = nullptr, oversampling = nullptr;

    SubOscillatorBinding sub;
    EnvelopeBinding subEnvelope;

    // Pitch and velocity.
    ParamPtr semitones = nullptr, pitchBendRange = nullptr, subVel = nullptr, velFilter = nullptr;
    ParamPtr velocityCurve = nullptr, velFloor = nullptr, velFixed = nullptr;

    FilterBinding filters[3];

    // "route-<source>-f1".."-f3", sources in source-mix order.
    ParamPtr sourceRoutes[numSignalSources][3] {};

    // Source mix: float[20] gains written by the source mix, and the per-source peak sums.
    const float* sourceMixGains = nullptr;
    std::atomic<float>* sourcePeakSums = nullptr;

    // The two route plans and the index of the one latched for this block.
    const RoutePlan* routePlans = nullptr;
    const std::atomic<int>* activeRoutePlan = nullptr;

    // Effect sends, sources in source-mix order, then the ring level.
    ParamPtr fxSendA[numSignalSources] {};
    ParamPtr fxSendB[numSignalSources] {};
    ParamPtr ringLevel = nullptr;

    NoiseLayerBinding noise[3];

    const std::atomic<double>* tempo = nullptr; // beats per minute

    ParamPtr voiceStereoWidth = nullptr, voiceStereoBalance = nullptr, voiceStereoDecorrelation = nullptr;

    juce::AudioBuffer<float>* laneBuffers[numLaneBuffers] {};

    // Per effect slot: entry 1 of its 160-pointer table (the first effect-type parameter).
    const ParamPtr* fxSlotTables[6] {};
    // The slots that run inside every voice this block.
    const NoteFxList* noteFxList = nullptr;

    TrackerBinding trackers[4];
    ModEnvelopeBinding modEnvelopes[8];

    ParamPtr unisonVoices = nullptr, unisonDetune = nullptr, unisonWidth = nullptr;

    // Global modulation: the block's offset per destination and the per-sample buffer.
    const std::atomic<float>* modulationOffsets = nullptr;
    const juce::AudioBuffer<float>* modulationBuffer = nullptr;

    // The per-voice route lists and shaping values the modulation engine compiles each block.
    const VoiceModulationInputs* voiceModulation = nullptr;

    OscillatorBinding oscillators[3];

    // The render paths the voices take, and where they count the faster ones (null: nowhere).
    VoicePaths paths;
    VoicePathCounts* pathCounts = nullptr;
};
} // namespace vantorel
