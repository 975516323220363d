#pragma once

#include "engine/core/Envelope.h"
#include "engine/core/EngineState.h"
#include "engine/core/SameBits.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/voice/OscillatorStageReads.h"
#include "engine/voice/SubOscillator.h"
#include "engine/voice/VoiceModulation.h"
#include "engine/voice/WavetableOscillator.h"

#include <cstdint>
#include <cstring>

// What a voice's block set-up reads that follows from the parameters and the global modulation
// alone, before any note enters. Every voice without routes of its own reads the same values in
// a render call, so the first of them fills one copy (VoiceBlockShare) and the others take it; a
// voice with routes of its own reads its values into its work area, each part where its stage
// used to read it (the routes from the key trackers see the trackers of that moment).

namespace vantorel
{
// An oscillator's parameter values of one block.
struct VoiceOscillatorBlock
{
    bool on = true;
    bool render = true;
    int xmodFrom = -1;
    bool amplitudeXmod = false;
    float polarity = 1.0f;
    float split = 0.0f;
    float pitchEnvCents = 0.0f;
    float pitchEnvAttack = 0.002f, pitchEnvDecay = 0.01f, pitchEnvCurve = 0.5f;
    float blockSemitones = 0.0f;
};

struct VoiceBlockValues
{
    struct Oscillator
    {
        float startPhase = 0.0f;
        bool fixed = false;
        float pitchRatio = 1.0f; // of the oscillator's pitch with its block offset
        int waveIndex = 0;
        UnisonSettings unison;
    };

    struct Zone
    {
        float keyLow = 0.0f, keyHigh = 1.0f, velLow = 0.0f, velHigh = 1.0f; // with the slack
    };

    struct Tracker
    {
        int source = 0;
        bool unipolar = false;
        float level = 1.0f;
    };

    struct Filter
    {
        int model = 0, slope = 0;
        float keyScale = 0.0f; // octaves of key tracking per octave of the key
        float character = 0.0f, drive = 0.0f;
        bool on = false, fed = false; // fed: read only while on
    };

    // Note.
    bool semitoneShift = false;
    int semitoneOffset = 0;
    float bendRange = 0.0f;

    // Sources.
    VoiceOscillatorBlock oscillatorBlocks[3];
    int xmodSource[3]{}, morphType[3]{};
    int layers = 1;
    int subSampleLimit = 1; // the larger of the oversampling and the morph quality factors
    bool hardSync = false;
    Oscillator oscillators[3];
    SubOscillatorSettings sub;
    Zone oscillatorZones[3], noiseZones[3], subZone;
    bool oscillatorOff[3]{}, noiseOff[3]{}; // bound switches at 0
    bool envelopeUsed[numVoiceEnvelopeSources]{}; // set up and run (a route reads a mod envelope)
    std::uint32_t usedEnvelopeSlots = 0;          // the same, one bit per slot

    Tracker trackers[4];
    int oversampling = 1;
    Filter filters[3];
};

// The copy the voices without routes of their own share for one render call: the synthesiser
// marks it stale before its voices render, the first such voice fills it. With it, every
// envelope's set-up inputs but the note (a voice with routes reads its own slot by slot).
struct VoiceBlockShare
{
    struct EnvelopeSlot
    {
        EnvelopeSetupInputs inputs;
        std::uint64_t stamp = 0; // new with every new content of inputs
        const CurvePoint* nodes = nullptr;
        int nodeCount = 0;
    };

    VoiceBlockValues values;
    NodeOffsets nodeOffsets;
    EnvelopeSlot envelopes[numVoiceEnvelopeSources];
    int usedEnvelopes[numVoiceEnvelopeSources]{}; // the slots a voice sets up, ascending
    int usedEnvelopeCount = 0;
    std::uint64_t oscillatorStamp = 0; // new with every new content of the oscillators' values
    std::uint64_t zoneStamp = 0;       // and of the key and velocity zones
    // What a quiet noise stage compares (VantorelVoice::readQuietNoiseKey), and a stamp new with
    // every new content.
    float noiseReads[3][5]{};
    double noiseTempo = 0.0;
    std::uint64_t noiseStamp = 0;
    // The output stage's width, balance and decorrelation as a voice without routes of its own
    // reads them, when no route modulates any of the three (outputUnmodulated).
    float outputValues[3]{};
    bool outputUnmodulated = false;
    OscillatorStageReads oscillatorStage;
    std::uint64_t lastStamp = 0;
    bool filled = false;
    std::uint64_t fills = 0; // counts the fills: a new one in every render call that takes it
    const EngineState* engine = nullptr; // what it was filled for
    const VoiceEngineInputs* inputs = nullptr;
};

namespace blockvalues
{
using vantorel::sameBits;

// Field by field and bit for bit: equal inputs give the set-up the same results.
inline bool sameUnison (const UnisonSettings& a, const UnisonSettings& b) noexcept
{
    return a.layers == b.layers && a.voices == b.voices && sameBits (a.spreadCents, b.spreadCents) &&
           sameBits (a.width, b.width) && a.startMode == b.startMode && sameBits (a.randomPitch, b.randomPitch) &&
           sameBits (a.jitter, b.jitter) && sameBits (a.curve, b.curve) && sameBits (a.detuneCents, b.detuneCents) &&
           sameBits (a.layerWidth, b.layerWidth) && a.syncedStart == b.syncedStart;
}

inline bool sameSub (const SubOscillatorSettings& a, const SubOscillatorSettings& b) noexcept
{
    return a.octave == b.octave && sameBits (a.tuneCents, b.tuneCents) && sameBits (a.keytrack, b.keytrack) &&
           sameBits (a.level, b.level) && a.wave == b.wave && a.count == b.count &&
           sameBits (a.spreadCents, b.spreadCents) && sameBits (a.driftCents, b.driftCents) &&
           sameBits (a.width, b.width) && sameBits (a.startPhase, b.startPhase) && a.reset == b.reset &&
           a.on == b.on;
}

// What the oscillators' set-up reads of the values: each oscillator's, the sub's, the bend range.
inline bool sameOscillatorValues (const VoiceBlockValues& a, const VoiceBlockValues& b) noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        const auto& x = a.oscillators[i];
        const auto& y = b.oscillators[i];
        if (!(sameBits (x.startPhase, y.startPhase) && x.fixed == y.fixed && sameBits (x.pitchRatio, y.pitchRatio) &&
              x.waveIndex == y.waveIndex && sameUnison (x.unison, y.unison)))
            return false;
    }
    return sameSub (a.sub, b.sub) && sameBits (a.bendRange, b.bendRange);
}

inline bool sameZones (const VoiceBlockValues& a, const VoiceBlockValues& b) noexcept
{
    const auto same = [] (const VoiceBlockValues::Zone& x, const VoiceBlockValues::Zone& y)
    {
        return sameBits (x.keyLow, y.keyLow) && sameBits (x.keyHigh, y.keyHigh) && sameBits (x.velLow, y.velLow) &&
               sameBits (x.velHigh, y.velHigh);
    };
    for (int i = 0; i < 3; ++i)
        if (!same (a.oscillatorZones[i], b.oscillatorZones[i]) || !same (a.noiseZones[i], b.noiseZones[i]))
            return false;
    return same (a.subZone, b.subZone);
}
} // namespace blockvalues
} // namespace vantorel
