#pragma once

#include "engine/core/Prefetch.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/VoiceRandom.h"
#include "engine/voice/VoiceStretch.h"
#include "engine/wavetables/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// One of a voice's three wavetable oscillators: up to 8 unison layers x 8 unison voices
// (64 slots, slot = layer x 8 + voice), each reading the bank's band-limited levels at its own
// phase with the phase and sample morphs. State is kept as arrays over the slots so that the
// loops over the active slots stay tight; the wavetable, its level rows and the mip choice of
// each slot are resolved once per block (or when a slot's increment changes), not per read.

namespace vantorel
{
constexpr int maxUnisonLayers = 8;
constexpr int maxUnisonVoices = 8;
constexpr int numUnisonSlots = maxUnisonLayers * maxUnisonVoices;

enum UnisonStartMode
{
    unisonStartFree = 0,
    unisonStartReset = 1,
    unisonStartRise = 2
};

// Equal-power gains of a spread position -1..1, unity at the centre.
void spreadGains (float position, float& left, float& right) noexcept;

// The unison layout of one oscillator, read from its parameters by the voice.
struct UnisonSettings
{
    int layers = 1;           // voice-wide unison layers, 1..8
    int voices = 1;           // this oscillator's unison voices, 1..8
    float spreadCents = 0.0f; // 100 x spread
    float width = 1.0f;       // stereo width of the unison voices
    int startMode = unisonStartFree;
    float randomPitch = 0.0f; // the random-pitch amount, squared
    float jitter = 0.0f;
    float curve = 0.5f;       // "Even" .. "Focus" .. "Pairs"
    float detuneCents = 0.0f; // layer detune (0 with one layer)
    float layerWidth = 0.0f;  // 0.85 x unison width (0 with one layer)
    bool syncedStart = false; // oscillator 2 under hard sync: every slot starts at g / G
};

// Phase-parameter ramp: moves to a new start phase over 5 ms.
struct PhaseRamp
{
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, rampLength = 0;

    float next() noexcept
    {
        if (stepsLeft > 0)
        {
            current += step;
            if (--stepsLeft == 0)
                current = target;
        }
        return current;
    }
};

// Oscillator 1's wraps in one sample, per unison layer: the hard-sync trigger of oscillator 2.
struct SyncRecord
{
    std::uint8_t groups = 0;
    float fraction[maxUnisonLayers]{};
};

// What one oscillator reads for a stretch of samples: per-sample arrays indexed by the sample
// position of the stretch (the same index as the outputs).
struct OscillatorRenderInputs
{
    const float* level = nullptr;    // the level x (0 when the oscillator is off)
    const float* position = nullptr; // wavetable position
    const float* morphAmount = nullptr;
    const float* morphRateStep = nullptr; // cycles per sample of the AM and Ring modulator
    const float* morphWidth = nullptr;    // squared width; 0 for morphs without a second value
    const float* xmodDepth = nullptr;     // cross-modulation depth (null: none)
    const float* glide = nullptr;         // glide ratio
    bool steadyGlide = false;             // glide holds its first value over the stretch
    const float* pitchFactor = nullptr;   // per-sample pitch factor on the base increments (null: none)
    bool pitchOnes = false;               // every pitch factor of the stretch is 1
    const class WavetableOscillator* xmodFrom = nullptr; // the source's previous mono output
    bool amplitudeXmod = false;
    bool skipped = false; // off, and no other oscillator modulates from it: no table reads
    bool steady = false;  // position and morph amount hold their first value over the stretch
    // position, morph amount, rate step and width hold still and only [0] is written (a stretch
    // of at most maxVoiceStretch samples)
    bool held = false;
    int morphType = 0;
    int subSampleLimit = 1; // 1, 2, 4 or 8
    float polarity = 1.0f;
    float declickRate = 0.0f, declickDecay = 0.0f;
    SyncRecord* recordSync = nullptr;      // oscillator 1: wraps are recorded here, per sample
    const SyncRecord* applySync = nullptr; // oscillator 2 under hard sync
    // The AVX2 slot reads where the processor has them, and the slot-read path for a per-sample
    // pitch; false takes the plain loops and the general path, the references.
    bool wide = true;
    bool pitchedSlots = true;
    // A stretch whose frames and levels are those of the last one may take its reads as they were
    // prepared then (false: every stretch prepares them afresh, the reference).
    bool reuseReads = true;
};

struct OscillatorRenderOutputs
{
    float* left = nullptr;
    float* right = nullptr;
    // Out (renderTogether): left and right were written with the same bits over the stretch.
    bool channelsAlike = false;
};

class WavetableOscillator
{
public:
    WavetableOscillator() noexcept;

    //==============================================================================
    // Note start (full): the slots' read state, the outputs and the de-click go back to their
    // start values.
    void resetReadState() noexcept;

    // Lays out the active slots; slots below the previous counts keep their state. shared
    // draws the start values, voice the jitter.
    void configureUnison (const UnisonSettings& settings, int previousVoices, int previousLayers,
                          float oscFrequency, float sampleRate, VoiceRandom& shared,
                          VoiceRandom& voice) noexcept;

    // baseIncrement = factor x frequency x ratio / rate; increment = baseIncrement x pitchEnvelope.
    void setIncrements (float factor, float oscFrequency, float sampleRate,
                        float pitchEnvelopeFactor) noexcept;

    // The start-phase ramp at note start (isStart) or a new target before a block.
    void setStartPhase (float phase, bool isStart, float sampleRate) noexcept;

    // Before each block: the built table (null plays silence) and the frame-fade step.
    void beginBlock (const Wavetable* builtTable, float sampleRate) noexcept
    {
        table = builtTable != nullptr && builtTable->frames > 0 && builtTable->samples != nullptr ? builtTable
                                                                                                  : nullptr;
        frameFadeStep = 1.0f / std::max (1.0f, 0.0025f * sampleRate);
    }

    // Samples begin..end-1 of the stretch: start-phase ramp, pitch, cross-modulation, slot reads,
    // de-click, unison sum, phase advance and sync; left and right are the level-scaled unison sums.
    void render (const OscillatorRenderInputs& in, int begin, int end, OscillatorRenderOutputs& out,
                 VoiceRandom& voice) noexcept;

    // count oscillators over one whole stretch of length samples (at most 64), none of them
    // reading another: each gives what render (in, 0, length, ...) gives.
    static void renderTogether (WavetableOscillator* oscillators, const OscillatorRenderInputs* inputs,
                                OscillatorRenderOutputs* outputs, int count, int length, VoiceRandom& voice) noexcept;

    //==============================================================================
    // One slot: the mean over subSamples sub-steps (1: a single read at the slot's phase).
    // The morph kind is a template argument: it is settled once per stretch, and the sample
    // loop never branches on it.
    template <int MorphType>
    float renderOscillatorSlot (int slot, float position, float morphAmount, int subSamples, float morphRate,
                                float morphWidth, VoiceRandom& voice) noexcept;
    template <int MorphType>
    float oscillatorSample (int slot, float position, float morphAmount, float morphRate, float morphWidth,
                            VoiceRandom& voice) noexcept;

    // Reads at the slot's mip level (multiple 1) or a harmonic's (2..4) with the level crossfade.
    float readMip (int slot, float framePosition, float phase, int multiple) const noexcept;

    //==============================================================================
    // Mip choice per slot, valid for the increment it was made for.
    struct MipChoice
    {
        float increment = 0.0f;
        float blend = 0.0f;
        std::int8_t level = 0;
    };

    // What every stretch's set-up and the plain reads' finish read and write of a slot, on one
    // cache line: with many voices their states are mostly out of the cache by the next block,
    // and one line per slot costs one miss where an array per value cost one each.
    struct alignas (64) SlotState
    {
        float baseIncrement = 0.0f;
        float increment = 0.0f;
        float ratio = 0.0f;
        float positionOffset = 0.0f;
        float lastFramePos = 0.0f;
        float frameFade = 0.0f;
        float declickOffset = 0.0f;
        float lastOut = 0.0f, previousOut = 0.0f;
        mutable MipChoice mip; // refreshed by the const reads
        std::uint8_t riseFlag = 0;
    };
    static_assert (sizeof (SlotState) == 64);

    // Slot state. The gains are read only under unison, where neighbouring slots share lines;
    // the phases are handed from voice to voice as one array.
    SlotState slotState[numUnisonSlots]{};
    double phase[numUnisonSlots]{};
    float gainLeft[numUnisonSlots]{};
    float gainRight[numUnisonSlots]{};
    float lastPhase[numUnisonSlots]{};
    float slotRandom[numUnisonSlots]{};
    float declickSlope[numUnisonSlots]{};
    float heldValue[numUnisonSlots]{};
    float fromFramePos[numUnisonSlots]{};
    float noiseLeft[numUnisonSlots]{};
    float noiseRight[numUnisonSlots]{};
    float modPhase[numUnisonSlots]{};

    // Oscillator state.
    std::uint8_t activeSlots[numUnisonSlots]{};
    int activeCount = 1;
    int unisonCount = 1;
    int layerCount = 1;
    float norm = 1.0f;
    int waveIndex = 0;
    float lastLeft = 0.0f, lastRight = 0.0f;
    float startPhase = 0.0f;
    PhaseRamp phaseRamp;
    float lastRampValue = 0.0f;
    float previousOutput = 0.0f; // last sample's mono sum: the cross-modulation source

    const Wavetable* table = nullptr;

    // Asks for the lines a stretch's set-up reads first (the oscillator state, the first slot's
    // phase and state), ahead of the stretch.
    void prefetchState() const noexcept
    {
        prefetchLine (activeSlots);
        prefetchLine (&waveIndex);
        prefetchLine (&table);
        prefetchLine (phase);
        prefetchLine (slotState);
    }

    // Active slot i's plain run over count samples from begin, summing into the outputs, and what
    // the run leaves in the slot (monoLast: the mono sum's last sample, slot by slot).
    void plainRun (int i, const OscillatorRenderInputs& in, int begin, int count,
                   const OscillatorRenderOutputs& out, PlainSlotRun& run) const noexcept;
    void finishPlainRun (int i, const PlainSlotRun& run, float& monoLast) noexcept;

private:
    static constexpr int maxFixedStretch = maxVoiceStretch;

    // Phases run in double and wrap to [0, 1).
    static double wrapPhase (double p) noexcept { return p - std::floor (p); }

    using FixedRead = PlainRead;
    bool prepareFixedReads (const OscillatorRenderInputs& in, int begin, int end, FixedRead* reads) noexcept;
    // reads: prepared by prepareFixedReads, or null for the general path.
    // ran: where the slots' phase chains ran ahead (renderTogether), a row of phases per active slot.
    void renderPrepared (const OscillatorRenderInputs& in, int begin, int end, OscillatorRenderOutputs& out,
                         VoiceRandom& voice, const FixedRead* reads,
                         const float (*ran)[maxFixedStretch] = nullptr) noexcept;
    // Every active slot's fixed-path stretch takes the plain path (prepareFixedReads having held),
    // the start-phase ramp at rest.
    bool plainSlots (const OscillatorRenderInputs& in) const noexcept;
    void renderFixed (const OscillatorRenderInputs& in, int begin, int end, OscillatorRenderOutputs& out,
                      const FixedRead* reads, const float (*ran)[maxFixedStretch]) noexcept;
    // The skipped oscillators of renderTogether (a bit each) whose chains run ahead of their
    // renders, rendered after the others.
    [[gnu::noinline]] static void renderSkipped (WavetableOscillator* oscillators, const OscillatorRenderInputs* inputs,
                                                 OscillatorRenderOutputs* outputs, int count, int length,
                                                 unsigned skipped, VoiceRandom& voice) noexcept;
    // A skipped oscillator's slots would add nothing to its cleared sums (the same bits).
    bool addsOnlyZeros (const OscillatorRenderInputs& in, const float* level, int count) const noexcept;
    // A skipped oscillator whose chains can run ahead of its render, beside other oscillators'.
    bool chainsRunAhead (const OscillatorRenderInputs& in, int length) const noexcept;
    // Active slot i's phase chain as a run (its base increment under a per-sample pitch), and what
    // the run leaves in the slot.
    void chainRun (int i, const OscillatorRenderInputs& in, int begin, int count, PlainSlotRun& run) const noexcept;
    void finishChain (int i, const OscillatorRenderInputs& in, int begin, int count, const PlainSlotRun& run) noexcept;
    // The chains of the slots from active slot from on that need no step of their own (up to
    // twelve; plainPhases as renderFixed's), into rows: how many ran.
    int runFixedChains (const OscillatorRenderInputs& in, int begin, int count, int from, bool plainPhases,
                        float (*rows)[maxFixedStretch]) noexcept;
    void fixedSlotPhases (const OscillatorRenderInputs& in, int begin, int count, int k, const double* shift,
                          float* before) noexcept;
    void addFixedSlot (const OscillatorRenderInputs& in, int k, int count, const float* level, const float* value,
                       const float* before, float* left, float* right, float& monoLast) noexcept;
    void renderStretch (const OscillatorRenderInputs& in, int begin, int end, OscillatorRenderOutputs& out,
                        VoiceRandom& voice) noexcept;
    template <int MorphType>
    void renderStretchOf (const OscillatorRenderInputs& in, int begin, int end, OscillatorRenderOutputs& out,
                          VoiceRandom& voice) noexcept;
    // renderStretchOf's steps before and after a sample's slots (defined where it is).
    inline void rampAndPitchSample (const OscillatorRenderInputs& in, int n) noexcept;
    inline void syncSample (const OscillatorRenderInputs& in, int n, std::uint8_t wrapped,
                            const float* wrapFraction, float glide) noexcept;

    void refreshMip (int slot) const noexcept;
    template <int MorphType>
    float readHarmonicFrame (int slot, float framePosition, float phase, float amount) const noexcept;
    template <int MorphType>
    float applySampleMorph (int slot, float amount, float s, bool second, float unmorphedPhase, float rate,
                            float width, VoiceRandom& voice) noexcept;

    bool riseHolds (int k, float current, float value) noexcept;
    float declickStep (int k, const OscillatorRenderInputs& in) noexcept;
    void readMovingFrames (const OscillatorRenderInputs& in, int begin, int count, int k, const FixedRead& levels,
                           const float* phases, float* values) noexcept;

    float frameFadeStep = 1.0f / 110.25f;
    bool fixedFramesMove = false; // set by prepareFixedReads: the slots read their rows per sample

    // The reads the last stretch prepared at a held frame position, valid while nothing they were
    // made from has moved since: the table and its samples, the position, and the slots' layout,
    // increments (their mip choices) and frame state. Anything else that renders or lays out the
    // slots drops them.
    static constexpr int maxKeptReads = 8;
    struct KeptReads
    {
        const Wavetable* table = nullptr;
        const float* samples = nullptr;
        float position = 0.0f;
        bool valid = false;
    };
    KeptReads keptKey;
    FixedRead keptReads[maxKeptReads];
    void keepReads (const FixedRead* reads, float position) noexcept;
    bool takeKeptReads (float position, FixedRead* reads) noexcept;
};
} // namespace vantorel
