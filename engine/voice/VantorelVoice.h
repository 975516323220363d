#pragma once

#include "engine/core/EngineState.h"
#include "engine/core/Envelope.h"
#include "engine/core/VoiceEngineInputs.h"
#include "engine/modulation/RoutePlan.h"
#include "engine/voice/FilterNode.h"
#include "engine/voice/NoiseLayer.h"
#include "engine/voice/NoteFxLanes.h"
#include "engine/voice/SubOscillator.h"
#include "engine/voice/VoiceBlockValues.h"
#include "engine/voice/VoiceDestinations.h"
#include "engine/voice/VoiceMemoryPools.h"
#include "engine/voice/VoiceModulation.h"
#include "engine/voice/VoiceRandom.h"
#include "engine/voice/VoiceStretch.h"
#include "engine/voice/VoiceWorkArea.h"
#include "engine/voice/WavetableOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>

// One sounding note: three wavetable oscillators, the sub-oscillator and three noise layers,
// their eighteen envelopes and the voice's own modulation, rendered into the synthesiser's
// buffer. The per-sample chain runs in stretches of up to 256 samples: the control sources
// (voice LFOs, envelopes, glide, per-sample pitch and the modulated parameter values) are
// computed for the stretch first, then each source stage runs over it. Every stage still sees,
// at each sample, exactly the values the sample-by-sample order gives it.

namespace vantorel
{
struct SteadyRouteJob;
struct SteadyRouteSource;
class VoiceArena;

// A re-struck key's waveforms, carried from its old voice into the new one.
struct PhaseHandover
{
    double oscillatorPhases[3][numUnisonSlots]{};
    float subPhase = 0.0f;
    bool valid = false;
};

class VantorelVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int chunkSize = VoiceWorkArea::chunkSize;

    // An oscillator's pre-filter and pan over a stretch with constant settings. No initialisers:
    // every field of an entry renderOscillators counts is written (alike there, the others by
    // oscillatorPostStages), and only those entries are read.
    struct SteadyPost
    {
        int oscillator;
        float* left;
        float* right;
        float mix, coefficient, pan;
        float state[2];
        bool alike; // left and right were written with the same bits over the stretch
    };

    // engine is not owned and outlives the voice; inputs (optional) carries the note engine's
    // per-voice route lists and voice-LFO settings. sharedArea (optional, not owned) is the
    // synthesiser's work area: a voice given one never makes its own, which for a pool of
    // hundreds of voices is most of the construction time.
    explicit VantorelVoice (const EngineState* engine, const VoiceEngineInputs* inputs = nullptr,
                            VoiceWorkArea* sharedArea = nullptr);
    ~VantorelVoice() override;

    // A voice lives on the heap (new VantorelVoice (...)) or in a synthesiser's arena
    // (new (arena) VantorelVoice (...), which throws std::bad_alloc when the arena is full);
    // delete serves both (VoiceArena.cpp).
    static void* operator new (std::size_t bytes);
    static void* operator new (std::size_t bytes, VoiceArena& arena);
    static void operator delete (void* voice) noexcept;
    static void operator delete (void* voice, VoiceArena& arena) noexcept;
    // The arena slot one voice takes.
    static std::size_t arenaSlotBytes() noexcept;

    bool canPlaySound (juce::SynthesiserSound* sound) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound,
                    int pitchWheelPosition) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int newValue) override;
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    // renderNextBlock in phases, which the grouped render drives across the voices of a group
    // stretch by stretch (VoiceGroupRender): beginRender (false: nothing to render, the voice
    // may have ended), then per stretch of up to chunkSize samples renderSources, renderFilter
    // (the first filter's stretch, which a group may run for the voice) and renderOutput, then
    // endRender. Each voice of a group renders in a work area of its own.
    bool beginRender (int startSample, int numSamples) noexcept;
    void renderSources (int start, int length) noexcept;
    // renderSources in two parts: the oscillators (a group's voice may hand its steady routing
    // over, see routeJob), then the routing's results and the other sources.
    void beginSources (int start, int length) noexcept;
    void finishSources (int length) noexcept;
    // finishSources in two parts around the noise kernels, which a group runs side by side: the
    // sources up to the noise layers' kernels (queued), then their routing and the filters' start.
    void finishSourcesToNoise (int length, NoiseLaneQueue& queue) noexcept;
    void finishSourcesFromNoise (int length) noexcept;
    void renderFilter (int length) noexcept;
    void renderOutput (juce::AudioBuffer<float>& output, int start, int length) noexcept;
    // renderOutput in two parts around the per-note slots, which a group runs side by side: the
    // filters and the serial lane up to its slots (queued; returns what outputStage takes as
    // serialInSums), then the output stage.
    bool renderOutputToNoteFx (int length, NoteFxLaneQueue& queue) noexcept
    {
        return finishFiltersAndLanes (length, queue);
    }
    void renderOutputFromNoteFx (juce::AudioBuffer<float>& output, int start, int length, bool serialInSums) noexcept
    {
        outputStage (output, start, length, serialInSums);
    }
    void endRender() noexcept;
    // The stretches and endRender of a call that has begun.
    void renderBegunCall (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept;
    // The copy of the block values the voices without routes of their own share, for the next
    // beginRender only (it lets go of it there).
    void useBlockShare (VoiceBlockShare* share) noexcept { blockShare = share; }
    // The render paths of the processor the voice plays for, and where it counts the faster ones.
    const VoicePaths& getPaths() const noexcept { return engine->paths; }
    VoicePathCounts* getPathCounts() const noexcept { return engine->pathCounts; }
    // The processor's parameter cache its render calls read through (null without one).
    ParameterValueCache* getValueCache() const noexcept { return engine->valueCache; }
    // The block set-up takes the share and skips the work whose inputs repeat (on by default);
    // off, every voice reads and computes all of it each block, which the tests render against.
    bool blockReuseOn() const noexcept { return engine->paths.blockReuse; }
    // The voice's AVX2 stretch loops, where the processor has them, and the one-pass routing of
    // its steady sources (which needs them).
    bool wideOn() const noexcept;
    bool steadyRoutesOn() const noexcept;
    // After beginRender: the voice claims nothing from the pools it shares with other voices in
    // this call (a split line, a note comb), so its stretches may interleave with theirs.
    bool canRenderInGroup() const noexcept;
    // Asks for the lines the next block's set-up (beginRender) and stretch (beginSources) read
    // first, for a voice about to render.
    void prefetchBlockState() const noexcept;
    void prefetchSourceState() const noexcept
    {
        for (const auto& o : oscillators)
            o.prefetchState();
    }
    VoiceWorkArea* getWorkArea() const noexcept { return area; }
    void useWorkArea (VoiceWorkArea* a) noexcept { area = a; }

    //==============================================================================
    // What a group's render (VoiceGroupRender) drives of the voice besides the phases above,
    // between beginRender and endGroupCall.

    // A call in a group: beginFilters leaves an on first filter's input as it came and filterOut
    // unwritten (firstInputIsPending), for the group to take the input into its lanes at a
    // fifth; job (optional) is filled with each stretch's steady routing, for the group to
    // route with its other voices' between beginSources and finishSources.
    void beginGroupCall (SteadyRouteJob* job) noexcept
    {
        deferFirstInput = true;
        routeJob = job;
    }
    void endGroupCall() noexcept
    {
        deferFirstInput = false;
        routeJob = nullptr;
        endRender();
    }
    bool firstInputIsPending() const noexcept { return firstInputPending; }
    // Channel c of the filter's input as it stands, where a copy not yet made reads the row it
    // copies.
    const float* filterInput (int filter, int c) const noexcept
    {
        return area->filterIn[((copiedInputs >> filter) & 1u) != 0 ? steadySumCopy[filter] : filter][c];
    }
    bool hasInputCopies() const noexcept { return copiedInputs != 0; }
    // The filter renderFilter runs over the stretch (-1 for none), and whether this stretch's
    // filters run stretchwise.
    int firstFilter() const noexcept { return stretchFilter; }
    bool filtersStretchwise() const noexcept { return filterPass == FilterPass::stretchwise; }

    // One filter's node as a group's lanes read it: its state, block values and the per-sample
    // values of the stretch (amount, cutoff, env amount, velocity amount, resonance).
    struct NodeLane
    {
        FilterNodeState& node;
        const FilterNodeBlock& block;
        float character, drive;
        const VoiceRouting::StretchValue* stream;
    };
    NodeLane nodeLane (int filter) noexcept
    {
        return {filterNodes[filter], filterBlocks[filter], nodeCharacter[filter], nodeDrive[filter],
                nodeStream[filter]};
    }
    // The pending filter input at a fifth, and (intoFilterOut) its copy into filterOut, where
    // beginFilters or prepareFilterStage left them; without filterOut, the stretchwise pass
    // scales it if it reads it.
    void settleFirstInput (int length, bool intoFilterOut) noexcept;
    // The frame and refresh of sample n of the filter's stretch, for a node in a group's lanes; true when
    // the lanes can run the rest of the sample, else finishNodeSample runs it (the node's state
    // stored back first).
    bool refreshNodeForLanes (int filter, int n, FilterNodeFrame& frame, FilterRefreshShare* share) noexcept;
    void finishNodeSample (int filter, const FilterNodeFrame& frame, float* left, float* right) noexcept;
    void runFilterNodeStretch (int filter, float* left, float* right, int length, int from = 0) noexcept;
    // The stretchwise pass over the filters in the order from index from on (those before it
    // have run).
    void runFiltersStretchwise (int length, int from = 0) noexcept;
    // The same pass a stage at a time, for a group that runs the stages' nodes side by side:
    // beginStretchwise, then for each order position from `from` on prepareFilterStage (it
    // returns the filter whose node is to run over filterOut, which then holds its input, or -1),
    // that node, and finishFilterStage; then endStretchwise. In a group's call, an input still at
    // full scale whose filter runs at full mix is left pending instead (firstInputIsPending),
    // for the lanes to take at a fifth.
    void beginStretchwise (int from) noexcept;
    int prepareFilterStage (int order, int length) noexcept;
    // Before finishFilterStage: where it would do no more with the filter's stretch than keep
    // its last sample and add it, times gains, into one sum (an on filter at full steady mix,
    // no sends), that sum made ready and its rows and gains (true). The group then adds the
    // stretch there straight from its lanes and hands finishFilterStage the last sample
    // (lanesLast), with which it adds nothing.
    bool stageSumFromLanes (int order, int length, float*& sumLeft, float*& sumRight, float& gainLeft,
                            float& gainRight) noexcept;
    void finishFilterStage (int order, int length, const float* lanesLast = nullptr) noexcept;
    // endStretchwise, with the output stage told not to run the pass again.
    void endGroupStretchwise (int length) noexcept
    {
        endStretchwise (length);
        laterFiltersRun = true;
    }
    // For the grouped render: whether the serial lane this stretch is zeros plus the first
    // filter's stretch times these gains and nothing else, as finishFiltersAndLanes leaves it
    // in serialFromFilters (the first filter steady at full mix into the serial lane alone,
    // every other filter off and silent, nothing sent straight to the serial lane, no per-note
    // slot). The other filters' pass (runFiltersStretchwise from 1) then adds nothing.
    bool serialIsFirstFilter (float& gainLeft, float& gainRight) const noexcept;
    // outputStage in two parts, which the grouped render drives: the stretch's width, balance
    // and decorrelation (into scratch 0..2), then the samples.
    struct OutputValues
    {
        bool widthMoves = false, balanceMoves = false, decorrelationMoves = false;
    };
    OutputValues readOutputValues() noexcept;
    void writeOutput (juce::AudioBuffer<float>& output, int start, int length, bool serialInSums,
                      const OutputValues& values) noexcept;
    // The plain path's constants: each channel adds gain x (mid +- side), side of this width.
    struct PlainOutput
    {
        float width = 0.0f, gainLeft = 1.0f, gainRight = 1.0f;
    };
    // Whether the stage takes its plain path (steady width and balance, no decorrelation or
    // fade, two channels, nothing beside the serial lane).
    bool plainOutputFits (const OutputValues& values, int channels, int length, PlainOutput& plain) const noexcept;
    // The plain path's end for an output a group wrote from its lanes: last is the first
    // filter's last sample pair, and the serial gains its share of the serial lane.
    void endPlainOutputFromLanes (const PlainOutput& plain, const float (&last)[2], float gainLeft,
                                  float gainRight, int start, int length) noexcept;

    // A changed rate ends a playing note at once, held or not; the envelopes take the new rate
    // at the next note start.
    void setCurrentPlaybackSampleRate (double newRate) override;

    //==============================================================================
    // A switched-on source has its envelope in a segment.
    bool isSounding() const noexcept;
    // A legato request is pending, or the voice keeps sounding through a new note
    // ("voice-retrigger" off, sounding and not released).
    bool isHeld() const noexcept;
    bool hasFilterTail() const noexcept;
    // A held note that can make no more sound: every switched-on source's amplitude envelope is
    // idle or parked on a zero sustain that no route can raise.
    bool isSilentWhileHeld() const noexcept;
    bool isFading() const noexcept { return fadeSamples > 0; }

    // The synthesiser's steal: fades the voice out over 4 ms.
    void startStealFade() noexcept;
    void capturePhases (PhaseHandover& into) const noexcept;
    // Ends the note now, whatever its state.
    void stopImmediately() noexcept;

    // Lends the voice its span of 4 x lineLength floats for the per-note effect lines and
    // resets the six slots. Preparation only, not while rendering.
    void attachNoteFxLines (float* span, int lineLength) noexcept { noteFx.attachLines (span, lineLength); }
    const NoteFxBank& getNoteFx() const noexcept { return noteFx; }

    // Renders in a work area shared with the other voices of a synthesiser from now on, and
    // gives up its own. Call it off the audio thread, not while rendering.
    void setWorkArea (VoiceWorkArea* shared) noexcept
    {
        if (shared == nullptr || shared == area)
            return;
        area = shared;
        ownArea.reset();
    }

    //==============================================================================
    // Modulation (column: the host-buffer sample, -1 for the block value).
    float modulationOffset (int destination, int column) const noexcept
    {
        return modulation.modulationOffset (destination, column, envelopeLevels);
    }
    // Inline: the block set-up reads dozens of values, most of them unrouted.
    float readParameter (int destination, ParamPtr source, float fallback, int column) noexcept
    {
        return modulation.readParameter (destination, source, fallback, column, envelopeLevels);
    }
    float modulatedValue (ParamPtr source, int destination, int column) const noexcept;
    float velocityScale (int destination, ParamPtr source) noexcept;
    float sumTrackerRoutes (int destination) const noexcept;
    float sumVoiceLfoRoutes (int destination) const noexcept;
    float sumEnvelopeRoutes (int destination) const noexcept;
    void collectModulation (float* values) const noexcept;
    void rebuildRouteFlags() noexcept { modulation.rebuildRouteFlags(); }
    void updateTrackers (const VoiceBlockValues& values) noexcept;
    void stepVoiceLfos() noexcept { modulation.stepVoiceLfos(); }

    // The portamento factor at a note age for a modulated amount, at least 0.001.
    float glideRatio (float age, float amount) const noexcept;
    // stamp: the share's zone stamp, or 0.
    void updateZoneGains (const VoiceBlockValues& values, std::uint64_t stamp) noexcept;

    //==============================================================================
    // Read access for the synthesiser's snapshot and for tests.
    const Envelope& getEnvelope (int slot) const noexcept { return envelopes[slot]; }
    const WavetableOscillator& getOscillator (int i) const noexcept { return oscillators[i]; }
    const SubOscillator& getSubOscillator() const noexcept { return sub; }
    std::uint32_t getNoteOnCounter() const noexcept { return noteOnCounter; }
    float getPitchWheel() const noexcept { return pitchWheel; }
    float getGlideStartFrequency() const noexcept { return glideStartFrequency; }
    float getVoiceRandom() const noexcept { return voiceRandomValue; }
    int getSplitBuffersHeld() const noexcept;

    // Restarts the voice's three random generators (oscillators, noise, unison starts) from one
    // seed, so renders repeat exactly.
    void setRandomSeeds (std::int64_t seed) noexcept;

    //==============================================================================
    // Fields the synthesiser reads and writes.
    int fadeSamples = 0;
    float fadeGain = 1.0f;
    float fadeStep = 0.0f;
    float noteFrequency = 0.0f;     // Hz of the note; a new mono voice glides from the value found here
    bool legatoStart = false;       // one-shot request: the next startNote continues without a new attack
    bool glideFromPrevious = false; // one-shot request: glide even when "porta-always" is off
    bool released = false;
    int noteNumber = 60;
    float curvedVelocity = 0.8f;
    float releaseVelocity = 0.5f;
    PhaseHandover handover;

private:
    enum EnvelopeTiming
    {
        readAfterAllTicks, // output stage: every envelope has ticked this sample
        readInSourceStage, // oscillators and sub: filter and noise envelopes tick later
        readInNoiseStage   // noise layers: filter envelopes tick later
    };

    struct OscillatorPost
    {
        int splitBlock = -1;
        float* split = nullptr;
        int splitWrite = 0;
        float splitPhases[8]{};
        float splitCoefficients[7]{};
        float splitFundamental = -1.0f;
        float splitStates[7][2][2]{};
        float splitAmount = 0.0f;
        float preFilter[2]{};
        float panGains[2]{1.0f, 1.0f};
        float lastPan = -1.0f;
        // The pre-filter coefficient of the last constant cutoff (and rate) it was taken for.
        float lastCutoff = -1.0f, lastCutoffRate = 0.0f, cutoffCoefficient = 0.0f;
        // Mix, cutoff and pan held over the render call (modulation generation) stamped here.
        std::uint32_t heldGeneration = 0;
        float heldMix = 0.0f, heldCutoff = 0.0f, heldPan = 0.0f;
    };

    using OscillatorBlock = VoiceOscillatorBlock;

    // Inline: the stages ask for it several times a stretch.
    double rate() const noexcept
    {
        const double r = getSampleRate();
        return r > 0.0 ? r : 44100.0;
    }
    bool retriggerOff() const noexcept;
    bool oscillatorSwitchOn (int i) const noexcept;
    bool noiseSwitchOn (int i) const noexcept;

    // Note start, block set-up and rendering.
    void fullReset() noexcept;
    void endVoice() noexcept;
    void releaseBuffers() noexcept;
    // The share when it serves this voice (filled here if stale), else null.
    const VoiceBlockShare* takeBlockShare() noexcept;
    // Each part of the block values, read through this voice's modulation (VoiceBlockValues.cpp).
    void readNoteValues (VoiceBlockValues& out) noexcept;
    void readTrackerValues (VoiceBlockValues& out) noexcept;
    void readZoneValues (VoiceBlockValues& out) noexcept;
    void readOscillatorValues (VoiceBlockValues& out) noexcept;
    void readSwitchValues (VoiceBlockValues& out) noexcept;
    void readFilterValues (VoiceBlockValues& out) noexcept;
    void readNodeOffsets (NodeOffsets& out) noexcept;
    // An envelope slot's set-up but the note; offsets: the node offsets it is to use.
    void readEnvelopeSetup (int slot, const NodeOffsets& offsets, EnvelopeSetup& out) noexcept;
    const EnvelopeBinding* envelopeBindingOf (int slot) const noexcept;

    float noteFrequencyFor (int note, const VoiceBlockValues& values) noexcept;
    // shared: the share's set-ups, or null to read them here.
    void setupEnvelopes (bool skipFrozen, const VoiceBlockValues& values, const VoiceBlockShare* shared) noexcept;
    // stamp: the share's stamp of the oscillators' values, or 0.
    void configureOscillators (float frequency, float sampleRate, float pitchModulation, bool isStart,
                               bool resetPhases, const VoiceBlockValues& values, std::uint64_t stamp) noexcept;
    float pitchEnvelopeOctaves (int oscillator, float age) const noexcept;
    void prepareBlockChoices (const VoiceBlockValues& values) noexcept;
    void decideFreezing (const VoiceBlockValues& values) noexcept;
    void advanceFrozenEnvelopes (int numSamples) noexcept;
    bool filterIsFed (int filter) const noexcept;
    void runControlSources (int length) noexcept;
    // Fills out with the modulated value of a parameter over the chunk; false when it is constant
    // (out[0] then holds it).
    // An unrouted destination is its parameter: one inline test and the cached read.
    bool modulatedChunk (int destination, ParamPtr source, float fallback, EnvelopeTiming timing,
                         float* out) noexcept
    {
        if (!modulation.isActive (destination))
        {
            out[0] = clamp01 (modulation.cachedValue (destination, source, fallback));
            return false;
        }
        return routedChunk (destination, source, fallback, timing, out);
    }
    bool routedChunk (int destination, ParamPtr source, float fallback, EnvelopeTiming timing,
                      float* out) noexcept;
    // An oscillator-stage value: the pass's read where it holds one (bit set in reads.unrouted),
    // else the voice's own.
    bool stageChunk (const OscillatorStageReads::Oscillator& reads, std::uint8_t bit, float value,
                     int destination, ParamPtr source, float fallback, float* out) noexcept
    {
        if ((reads.unrouted & bit) != 0)
        {
            out[0] = value;
            return false;
        }
        return modulatedChunk (destination, source, fallback, readInSourceStage, out);
    }
    // The pass's oscillator-stage reads this call took, or none.
    const OscillatorStageReads& stageReads() const noexcept
    {
        return noiseShare != nullptr ? noiseShare->oscillatorStage : noStageReads;
    }
    void readOscillatorStage (OscillatorStageReads& reads) noexcept;
    void chunkOffsets (int destination, EnvelopeTiming timing, float* out) noexcept;
    // The stretch of an envelope after each sample ([1] of its chunk row), filled on demand
    // when the envelope holds and only a sounding layer would read it.
    const float* envelopeStream (int slot) noexcept;
    // Entries [1] to [length] of the envelope's row of this stretch hold level.
    void holdEnvelopeRow (int slot, float level, int length) noexcept;
    // Entries [0] to [length - 1] of the oscillator's level row hold level.
    void holdLevelRow (int oscillator, float level, int length) noexcept;
    void renderOscillators (int length) noexcept;
    // renderOscillators' pieces: the oscillators another one cross-modulates (true: any), one
    // oscillator's level row (whether every level is audible, -1 not found out), the inputs of
    // an oscillator nothing reads and of one that renders, and the post stages and routing.
    bool markCrossModulators (bool (&modulates)[3]) noexcept;
    int oscillatorLevels (int i, int length, float vel, bool wide) noexcept;
    void skippedOscillatorInputs (int i, int length, float* level, SharedPitch& shared,
                                  OscillatorRenderInputs& in) noexcept;
    void oscillatorInputs (int i, int length, float sr, bool steadyGlide, float* level, SharedPitch& shared,
                           OscillatorRenderInputs& in) noexcept;
    // Oscillator i's per-sample pitch factors into in: 2 to the power of its pitch envelope, the
    // voice's deviation and, where given, its own route's semitones over 12.
    void pitchFactors (int i, int length, const float* semitones, SharedPitch& shared,
                       OscillatorRenderInputs& in) noexcept;
    void routeOscillators (int length, const int* levelsAudible, const OscillatorRenderOutputs* outputs) noexcept;
    // True when the oscillator is steady over the stretch (all audible, or silent up to a sample
    // with the pre-filter at rest; no split, constant pre-filter and pan): steady then holds what
    // steadyPostStages needs to finish it.
    // levelsAudible: whether every level of the stretch is audible, or -1 to test it here.
    bool oscillatorPostStages (int oscillator, int length, int levelsAudible, SteadyPost& steady) noexcept;
    void steadyPostStages (SteadyPost* steady, int count, int length) noexcept;
    // The pan gains of steady oscillators, brought up to date with their pans.
    void steadyPanGains (const SteadyPost* steady, int count, float (*gains)[2]) noexcept;
    void splitStage (int oscillator, float& left, float& right) noexcept;
    void renderSub (int length) noexcept;
    void renderNoise (int length, NoiseLaneQueue& queue) noexcept;
    // renderNoise's pieces: the stretch owed as the last one was (nothing to read), one layer's
    // reads, its clock rate, its clock alone when silent, its samples in passes or one by one,
    // and the memo of a stretch whose layers all owe their clocks.
    struct NoiseLayerRun;
    struct QuietNoiseMemo;
    bool noiseOwedAsBefore (int length, std::uint32_t generation) noexcept;
    void readNoiseLayer (NoiseLayerRun& run) noexcept;
    float noiseClockRate (const NoiseLayerRun& run, float y) noexcept;
    inline void noiseSample (const NoiseLayerRun& run, float g, float& left, float& right) noexcept;
    void runSilentNoiseClock (const NoiseLayerRun& run, int length) noexcept;
    void renderNoiseInPasses (const NoiseLayerRun& run, int length, NoiseStretch& out,
                              NoiseLaneQueue& queue) noexcept;
    void renderNoiseBySample (const NoiseLayerRun& run, int length, NoiseStretch& out,
                              NoiseLaneQueue& queue) noexcept;
    void keepQuietNoise (const QuietNoiseMemo& reads) noexcept;
    struct QuietNoise
    {
        int layer = 0;
        bool percussive = false;
        double step = 0.0; // clock step per sample
    };
    void runQuietNoise (const QuietNoise* quiet, int count, int length) noexcept;
    // The audible samples' kernel run (queued, but for a percussive type's hits) on out.white into
    // out.x; with the hits, every sample of the stretch is audible. gainAudibleNoise then gives
    // them their gains and widths in the layer's stretch.
    void renderAudibleNoise (NoiseLayer& layer, NoiseStretch& out, const std::uint8_t* hits, int count, bool wide,
                             float width, float widthGain, NoiseLaneQueue& queue) noexcept;
    static void gainAudibleNoise (NoiseStretch& out, int length) noexcept;
    void oweNoiseClock (int layer, double step, int length) noexcept;
    void settleNoiseClock (int layer) noexcept;
    void routeSource (int slot, int n, float left, float right) noexcept;
    void routeStretch (int slot, const float* left, const float* right, const float* level,
                       int length) noexcept;
    // steadyPostStages and routeStretch of every steady oscillator in one pass, when the
    // oscillators' sends all hold still; false (nothing done) when they do not or the pass
    // does not run on this processor.
    bool routeSteadyOscillators (SteadyPost* steady, int count, int length) noexcept;
    // The peaks and pre-filter states a steady routing left.
    void takeSteadyRoute (const SteadyRouteSource* sources, const int* oscillatorOf, int count) noexcept;
    // The filter sums the steady routing left as copies of an earlier filter's (steadySumCopy):
    // only marked (copiedInputs); the copies are made where anything but a group's lanes reads
    // or writes a filter input (settleInputCopies).
    void copySteadySums() noexcept
    {
        copiedInputs = (std::uint8_t)((steadySumCopy[1] >= 0 ? 2u : 0u) | (steadySumCopy[2] >= 0 ? 4u : 0u));
    }
    void settleInputCopies() noexcept
    {
        if (copiedInputs != 0)
            copyEarlierSums();
    }
    void copyEarlierSums() noexcept;
    // serialInSums: the serial lane is the filters' sums as they stand (finishFiltersAndLanes).
    void outputStage (juce::AudioBuffer<float>& output, int start, int length,
                      bool serialInSums = false) noexcept;
    // The three values readOutputValues reads when none of them is modulated.
    void readOutputShare (float (&values)[3]) noexcept;
    void addSideLanes (const float* gain, int start, int length) noexcept;
    // What the plain path keeps of the serial lane's last sample.
    void endPlainOutput (const PlainOutput& plain, float lastLeft, float lastRight, int start, int length) noexcept;

    // Signal routing along the active route plan (VoiceRouting.cpp).
    using StretchValue = VoiceRouting::StretchValue;
    using SourceRouting = VoiceRouting::SourceRouting;
    using FilterRouting = VoiceRouting::FilterRouting;
    using FeedbackRoute = VoiceRouting::FeedbackRoute;

    const RoutePlan* activePlan() const noexcept;
    void prepareRouting (int length) noexcept;
    // The area's routing when it was prepared for this stretch of this render call by a voice
    // without routes of its own, and held still (see VoiceRouting::preparedFill); false if not.
    bool takePreparedRouting (const RoutePlan& plan, int length) noexcept;
    bool routingHoldsStill() const noexcept; // no send or filter value moves within a stretch
    // The plan's routes out of one source into its routing.
    void summariseSourceRoutes (const RoutePlan& plan, int slot) noexcept;
    // The send values of a source whose routes are counted; true when one moves within the stretch.
    bool prepareSourceRouting (int slot, int length) noexcept;
    // The source renders this call (an oscillator or noise layer switched on, an audible sub).
    bool sourceRenders (int slot) const noexcept;
    // A source prepareRouting passed over that renders after all.
    void prepareLateSourceRouting (int slot, int length) noexcept;
    // The plan's part of the area's routing, unless the area holds it already.
    void takePlanRoutes (const RoutePlan& plan) noexcept;
    // The filters' values (the plan's part taken); true when one moves within the stretch.
    bool prepareFilterRouting() noexcept;
    StretchValue sendChunk (int destination, ParamPtr source, bool zeroWhenUnbound, bool directRead,
                            EnvelopeTiming timing, float* stream, float& constant) noexcept;
    StretchValue routedSend (int destination, float base, EnvelopeTiming timing, float* stream,
                             float& constant) noexcept;
    enum class FilterPass
    {
        none,        // nothing to filter this stretch
        stretchwise, // each node over the whole stretch
        perSample    // feedback or returns: every node sample by sample
    };
    // Scales the filter inputs and settles the stretch's pass; for a stretchwise pass, copies the
    // first filter's input into the area's filterOut and sets stretchFilter when it is on, and
    // leaves the off filters' inputs for that pass to take at a fifth (unscaledInputs).
    void beginFilters (int length) noexcept;
    // Returns true where it left the serial lane in serialFromFilters: nothing sent straight to
    // it and no per-note slot, so it is the filters' share as it stands. The per-note slots of
    // the lane wait in the queue.
    bool finishFiltersAndLanes (int length, NoteFxLaneQueue& queue) noexcept;
    // Every node sample by sample, with the feedback and returns reaching the filters.
    void runFiltersPerSample (int length) noexcept;
    struct NodeValues;
    NodeValues nodeValuesAt (int filter) noexcept; // at sampleIndex, with the envelope level set
    void processFilterNode (int filter, float* left, float* right) noexcept;
    // No feedback reaches a filter within a sample: each node can run over the whole stretch.
    bool filtersRunStretchwise (int length) const noexcept;
    void endStretchwise (int length) noexcept;
    void settleUnscaledInput (int filter, int length) noexcept;
    void clearStretchSums() noexcept;
    // Clears the sums clearStretchSums left that no steady routing took (see VoiceWorkArea).
    void settleStretchSums() noexcept
    {
        if (area->sumsOwed)
            clearOwedSums();
    }
    void clearOwedSums() noexcept;
    void updateNoteFxSlots() noexcept;
    void prepareFilterNodes (const VoiceBlockValues& values) noexcept;
    void prepareFilterNodeValues (int filter) noexcept;
    void publishPeaks() noexcept;

    const EngineState* engine; // the processor's, or an empty one shared by the voices without
    const VoiceDestinations& dest;
    VoiceModulation modulation;
    VoicePoolView splitPool, combPool;

    // Envelopes: 0-7 mod, 8-10 filter, 11-13 noise, 14-16 oscillator amplitude, 17 sub.
    Envelope envelopes[numVoiceEnvelopeSources];
    float envelopeLevels[numVoiceEnvelopeSources]{};
    float oscEnvLevel[3]{1.0f, 1.0f, 1.0f};
    float filterEnvLevel[3]{};
    float subEnvLevel = 1.0f;
    // One bit per slot, decided for each render call: frozen (advanced, not run), ticking (run
    // over each stretch), and quiet (a mod envelope that neither runs nor has a route reading it:
    // its row and level stay as they are).
    std::uint32_t frozenSlots = 0, tickingSlots = 0, quietModSlots = 0;
    // Frozen envelopes found idle or parked, one bit per slot: advance leaves them as they are
    // until a note start, release, reset or a call that does not freeze them.
    std::uint32_t frozenParked = 0;
    // Slots whose row of this stretch holds only [length] (and [0] when routed), one bit per
    // slot; envelopeStream fills the rest.
    std::uint32_t owedSlots = 0;
    bool lfoStreams = false; // the per-voice LFOs wrote their rows of this stretch

    // Note.
    float glideStartFrequency = 0.0f;
    float noteAge = 0.0f;
    std::uint32_t noteOnCounter = 0;
    float pitchWheel = 0.0f;
    bool glideThisNote = false;
    bool playing = false; // startNote ran and the voice has not ended since
    float voiceRandomValue = 0.0f;

    // Render.
    int sampleIndex = -1;
    float peakDecay = 0.9999f;
    float declickRate = 0.0f, declickDecay = 0.0f;
    bool pitchPerSample = false;
    float blockPeak = 0.0f;
    float sourcePeaks[numSignalSources]{};
    float decorrelationHistory[2]{};
    float blockPitchOffset = 0.0f;

    // Sources.
    WavetableOscillator oscillators[3];
    OscillatorPost post[3];
    OscillatorBlock oscBlock[3];
    int xmodSource[3]{};
    int morphType[3]{};
    int oscSubSampleLimit = 1;
    bool oscHardSync = false;
    float oscZoneGain[3]{1.0f, 1.0f, 1.0f};
    float oscFrequency[3]{};
    SubOscillator sub;
    float subZoneGain = 1.0f;
    NoiseLayer noiseLayers[3];
    double noiseClock[3]{};
    // A silent layer of a type without hits has only its clock to run: the samples are owed
    // and run when the clock is next read, at the step they were owed at.
    std::int64_t noiseClockOwed[3]{};
    double noiseClockOwedStep[3]{};
    // Width, balance and decorrelation held over the render call stamped here.
    std::uint32_t outputHeldGeneration = 0;
    float outputHeld[3]{};
    // Values that held over a stretch, by destination, for the rest of their render call.
    struct HeldValue
    {
        std::uint32_t generation = 0;
        int destination = -1;
        ParamPtr source = nullptr;
        float fallback = 0.0f, value = 0.0f;
    };
    static constexpr int numHeldValues = 64;
    HeldValue heldValues[numHeldValues];
    bool callInStretches = false; // the render call has more than one stretch
    // The render call (modulation generation) whose layers all owe their clocks, or 0.
    std::uint32_t noiseOwedGeneration = 0;
    // What the last call whose layers all owed their clocks read (type, on, one-shot, sync and
    // rate per layer, then tempo and sample rate), the steps it owed at and the layers' types:
    // the same reads owe the same steps again.
    struct QuietNoiseMemo
    {
        float values[3][5]{};
        double tempo = 0.0;
        float sampleRate = 0.0f;
        double steps[3]{};
        int types[3]{};
        std::uint64_t shareStamp = 0; // the block share's noise stamp when its reads were these, or 0
        bool valid = false;
    };
    QuietNoiseMemo quietNoise;
    // The block share this call took (its noise reads, output values and oscillator-stage reads
    // are this block's), or null.
    const VoiceBlockShare* noiseShare = nullptr;
    // Per layer type, on, one-shot, sync and rate, as the noise stage reads them.
    void readQuietNoiseKey (float (&values)[3][5]) const noexcept;
    // The layers read as in the last all-owing call (the memo's), their rates unrouted, and
    // nothing moved the clocks or types since.
    bool owesAsBefore() const noexcept;
    // Each layer's last free-running rate value and its clock rate.
    float noiseRateMemo[3][2]{{-1.0f, 0.0f}, {-1.0f, 0.0f}, {-1.0f, 0.0f}};
    float noiseZoneGain[3]{1.0f, 1.0f, 1.0f};
    VoiceRandom oscillatorRandom, noiseRandom, unisonRandom;

    // Filter nodes (their tails keep a released voice alive).
    FilterNodeState filterNodes[3];
    FilterNodeBlock filterBlocks[3];
    float nodeCharacter[3]{}, nodeDrive[3]{}; // block rate
    StretchValue nodeStream[3][5];            // per-sample values of the stretch, as nodeValues
    float nodeConstants[3][5]{};
    float filterPrevious[3][2]{}; // each node's previous output pair

    NoteFxBank noteFx;

    // The routing of the current stretch is in the work area (area->routing).
    int renderStart = 0; // host-buffer position where this render call began
    bool routingSteady = false; // the routing of the call's first stretch serves its later ones
    std::uint64_t blockShareFill = 0; // the block share's fill this call took, or 0
    FilterPass filterPass = FilterPass::none;
    int stretchFilter = -1; // the filter renderFilter runs over the stretch, -1 for none
    // Set by the grouped render for its calls: beginFilters leaves an on first filter's input as
    // it came and filterOut unwritten (firstInputPending), for the group to take the input into
    // its lanes at a fifth; settleFirstInput does what beginFilters left.
    bool deferFirstInput = false;
    bool firstInputPending = false;
    // The filter whose input firstInputPending leaves as it came: the first filter's, or a later
    // one's that prepareFilterStage left for the group's lanes.
    std::int8_t pendingInput = -1;
    // Filters (bit f) whose input the stretchwise pass still takes at a fifth where it reads it:
    // off filters' (beginFilters) and the first filter's after settleFirstInput without filterOut.
    std::uint8_t unscaledInputs = 0;
    // Which filters the stretchwise pass has run (done) and which inputs hold zeros (silent).
    struct StretchwiseMarks
    {
        bool done[3]{}, silent[3]{};
    };
    StretchwiseMarks stretchwiseMarks;
    // Set by the grouped render when it ran the stretchwise pass itself: the output stage
    // does not run it again.
    bool laterFiltersRun = false;
    // Set by the grouped render: the steady routing of a stretch is filled in here, for the
    // group to route with its other voices' between beginSources and finishSources.
    SteadyRouteJob* routeJob = nullptr;
    bool routeHandedOver = false;
    // Per filter sum, the earlier filter sum the steady routing of the stretch copies into it, or -1.
    std::int8_t steadySumCopy[3]{-1, -1, -1};
    // Filters (bit f) whose input is that copy, not yet made: the earlier row stands for it.
    std::uint8_t copiedInputs = 0;

    // Block set-up: the share handed for the next beginRender, and what the last set-up computed
    // from inputs that often repeat (a repeat skips the work, with the same results). What every
    // block reads of it sits beside the area and share pointers the synthesiser sets before each
    // call, on as few cache lines as it fits; the unison and sub memos, read after a change, follow.
    const VoiceEngineInputs* engineInputs = nullptr;
    VoiceWorkArea* area; // the synthesiser's shared one, or ownArea
    VoiceBlockShare* blockShare = nullptr;
    struct SetupMemo
    {
        // The share's oscillator stamp and the pitch of the last block set up in full (stamp 0: none).
        std::uint64_t oscillatorStamp = 0;
        std::uint64_t zoneStamp = 0; // the share's zone stamp the gains were last taken from
        float steadyFrequency = 0.0f, steadyOctaves = 0.0f, steadyRate = 0.0f;
        int frequencyNote = -1000;
        float frequency = 0.0f;
        float peakDecayRate = -1.0f, peakDecay = 0.0f;
        float factorOctaves = 0.0f, factor = 1.0f;
        bool factorValid = false;

        bool unisonValid[3]{};
        UnisonSettings unison[3];
        float unisonFrequency[3]{}, unisonRate[3]{};
        bool subValid = false;
        SubOscillatorSettings sub;
        int subNote = 0;
        float subFrequency = 0.0f, subBend = 0.0f, subRate = 0.0f;
    };
    SetupMemo setupMemo;

    std::unique_ptr<VoiceWorkArea> ownArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelVoice)
};
} // namespace vantorel
