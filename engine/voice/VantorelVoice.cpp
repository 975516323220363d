/*
 * Runs one voice from note-on until it falls silent. startNote takes pitch, velocity, oscillators
 * and envelopes from the engine's parameters; a render call then goes through beginRender, the
 * source, filter and output steps for each chunk, and endRender, which hands the voice back once
 * nothing sounds or rings. When beginRender returns false it has already ended the voice, so none
 * of the later steps may follow. The steps pass their data on through the work area, which voices
 * may share, so a chunk's steps must finish before another voice uses the same area.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/core/Prefetch.h"
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/PlainSlotReads.h"
#include "engine/voice/SteadySourceRoutes.h"
#include "engine/voice/VantorelSound.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
using namespace voicestages;

namespace
{
// Nothing bound: every parameter reads its fallback. One for all voices, so a voice does not
// carry an engine state of its own.
const EngineState& emptyEngine() noexcept
{
    static const EngineState empty{};
    return empty;
}
} // namespace

bool VantorelVoice::wideOn() const noexcept
{
    return engine->paths.wideReads && wideSlotReadsAvailable();
}

// Steady routes build on the wide reads: with wideReads off or unavailable this is false whatever
// steadyRoutes says.
bool VantorelVoice::steadyRoutesOn() const noexcept
{
    return engine->paths.steadyRoutes && wideOn() && steadySourceRoutesAvailable();
}

// A null engine state is replaced by the shared empty one, so engine is never null and the methods
// below use it unchecked. A voice given a shared area allocates none and only points to it, so
// that area must outlive the voice.
VantorelVoice::VantorelVoice (const EngineState* engineState, const VoiceEngineInputs* inputs,
                              VoiceWorkArea* sharedArea)
    : engine (engineState != nullptr ? engineState : &emptyEngine()), dest (voiceDestinations()),
      engineInputs (inputs)
{
    if (sharedArea == nullptr)
        ownArea = std::make_unique<VoiceWorkArea>();
    area = sharedArea != nullptr ? sharedArea : ownArea.get();
    modulation.attach (engine, inputs);
    splitPool = {engine->largeVoicePool, engine->largeVoicePoolFlags, numLargeVoiceBlocks,
                 largeVoiceBlockBytes};
    combPool = {engine->smallVoicePool, engine->smallVoicePoolFlags, numSmallVoiceBlocks,
                smallVoiceBlockBytes};

    const auto seed = VoiceRandom::randomSeed();
    oscillatorRandom.setSeed (seed);
    // One seed drives three generators. The two constants keep their seeds apart, so oscillators,
    // noise and unison don't draw the same sequence.
    noiseRandom.setSeed (seed ^ 0x2545f4914f6cdd1dLL);
    unisonRandom.setSeed (seed ^ 0x5851f42d4c957f2dLL);

    for (auto& e : envelopes)
        e.setSampleRate (44100.0);
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = 0.0f;
    // Tracker 4 carries the voice's random value. It reads 0 until startNote draws one.
    modulation.setTrackerValue (4, 0.0f);
}

VantorelVoice::~VantorelVoice() = default;

bool VantorelVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<VantorelSound*> (sound) != nullptr;
}

// Derives the three seeds as the constructor does, so one number makes the voice's later draws
// repeatable.
void VantorelVoice::setRandomSeeds (std::int64_t seed) noexcept
{
    oscillatorRandom.setSeed (seed);
    noiseRandom.setSeed (seed ^ 0x2545f4914f6cdd1dLL);
    unisonRandom.setSeed (seed ^ 0x5851f42d4c957f2dLL);
}

// An unbound parameter counts as retrigger on; only a bound value of 0.5 or less turns it off.
bool VantorelVoice::retriggerOff() const noexcept
{
    return engine->voiceRetrigger != nullptr &&
           engine->voiceRetrigger->load (std::memory_order_relaxed) <= 0.5f;
}

bool VantorelVoice::oscillatorSwitchOn (int i) const noexcept
{
    const auto* p = engine->oscillators[i].on;
    // An unbound switch counts as on.
    return p == nullptr || p->load (std::memory_order_relaxed) > 0.5f;
}

bool VantorelVoice::noiseSwitchOn (int i) const noexcept
{
    return switchOn (engine->noise[i].on);
}

//==============================================================================
bool VantorelVoice::isSounding() const noexcept
{
    // A source counts only while it is switched on and its envelope is running (segment 0 or
    // higher). Switching off the last such source therefore makes the voice count as silent even
    // with its key down.
    for (int i = 0; i < 3; ++i)
        if (oscillatorSwitchOn (i) && envelopes[firstOscEnvelopeSlot + i].segment >= 0)
            return true;
    if (sub.on && envelopes[subEnvelopeSlot].segment >= 0)
        return true;
    for (int i = 0; i < 3; ++i)
        if (noiseSwitchOn (i) && envelopes[firstNoiseEnvelopeSlot + i].segment >= 0)
            return true;
    return false;
}

// True when the next note may continue this voice instead of starting it afresh. stopNote leaves
// such a voice running on a hard stop.
bool VantorelVoice::isHeld() const noexcept
{
    return legatoStart || (retriggerOff() && isSounding() && !released);
}

// A peak above 1.0e-5, which is 100 dB below 1.0, counts as ringing; beginRender and endRender
// keep the voice alive for it.
bool VantorelVoice::hasFilterTail() const noexcept
{
    // A switched-off filter is not run, so its node keeps the peak it had: only a running one rings.
    for (int f = 0; f < 3; ++f)
        if (filterNodes[f].peak > 1.0e-5f && switchOn (engine->filters[f].on))
            return true;
    return false;
}

// Lets endRender free a voice whose key is still down: true when every switched-on source has
// either finished or holds at exactly zero with nothing that could lift it again.
bool VantorelVoice::isSilentWhileHeld() const noexcept
{
    // A voice a new note may continue (legato, retrigger off) keeps its place.
    if (released || fadeSamples > 0 || legatoStart || retriggerOff())
        return false;

    // Whether any envelope node level is routed, asked only of an envelope holding at zero.
    int nodesRouted = -1;
    const auto anyNodeRouted = [&]
    {
        // -1 means not asked yet. The answer is the same for every envelope slot, so it is found
        // once per call and then reused.
        if (nodesRouted < 0)
        {
            nodesRouted = 0;
            for (const int d : dest.nodeLevel)
                nodesRouted = nodesRouted != 0 || modulation.isActive (d) ? 1 : 0;
        }
        return nodesRouted != 0;
    };

    const auto silent = [&] (int slot) {
        const auto& e = envelopes[slot];
        if (e.segment < 0)
            return true;
        // The next curve point must give zero as well as the present output: y = 0.2 with depth
        // 0.5 gives 0.1, so the voice stays. The count test comes first and keeps the index inside
        // the curve.
        if (!e.holding || e.output != 0.0f || e.segment + 1 >= e.curve.count ||
            e.curve.points[e.segment + 1].y * e.stages.depth != 0.0f)
            return false;
        int nodeCount = 0;
        modulation.envelopeNodes (slot, nodeCount);
        // A routed sustain or node level could raise the envelope from zero at a later block, so
        // such a voice isn't given up.
        return !modulation.isActive (dest.envelopes[slot].sustain) && !(nodeCount > 0 && anyNodeRouted());
    };

    for (int i = 0; i < 3; ++i)
        if (oscillatorSwitchOn (i) && !silent (firstOscEnvelopeSlot + i))
            return false;
    if (sub.on && !silent (subEnvelopeSlot))
        return false;
    for (int i = 0; i < 3; ++i)
        if (noiseSwitchOn (i) && !silent (firstNoiseEnvelopeSlot + i))
            return false;
    return true;
}

// Fades over 4 ms, for example 176 samples at 44100 Hz. The step is taken from the present gain,
// so a fade begun partway through another still reaches zero in that time; the minimum of one
// sample avoids a division by zero.
void VantorelVoice::startStealFade() noexcept
{
    fadeSamples = std::max (1, (int)(rate() * 0.004));
    fadeStep = fadeGain / (float)fadeSamples;
}

void VantorelVoice::capturePhases (PhaseHandover& into) const noexcept
{
    for (int i = 0; i < 3; ++i)
        std::copy (std::begin (oscillators[i].phase), std::end (oscillators[i].phase),
                   into.oscillatorPhases[i]);
    into.subPhase = sub.phase[0];
    // Marks the phases as ready to use. startNote tests this flag on its own handover and clears
    // it after one use.
    into.valid = true;
}

int VantorelVoice::getSplitBuffersHeld() const noexcept
{
    int n = 0;
    for (const auto& p : post)
        n += p.split != nullptr ? 1 : 0;
    return n;
}

//==============================================================================
void VantorelVoice::setCurrentPlaybackSampleRate (double newRate)
{
    // Compared before the base class stores the new rate. Envelopes, fades and declick were worked
    // out for the old rate, so an active voice ends instead of carrying on with them.
    if (newRate != getSampleRate() && isVoiceActive())
        stopImmediately();

    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    if (newRate > 0.0)
        for (auto& node : filterNodes)
        {
            // The filter memory belongs to the old rate. Clearing the peak too stops hasFilterTail
            // from reporting a ring that is gone.
            clearFilterNode (node);
            node.peak = 0.0f;
        }
}

void VantorelVoice::pitchWheelMoved (int newValue)
{
    // The centre 8192 gives 0, the lowest position 0 gives -1, and the highest, 16383, gives just
    // under 1.
    pitchWheel = std::clamp ((float)(newValue - 8192) / 8192.0f, -1.0f, 1.0f);
}

void VantorelVoice::releaseBuffers() noexcept
{
    for (auto& node : filterNodes)
        releaseNoteComb (node, combPool);
    for (auto& p : post)
    {
        // An index of -1 means no block is held, so a repeated call doesn't give the same block
        // back twice.
        if (p.splitBlock >= 0)
            splitPool.release (p.splitBlock);
        p.splitBlock = -1;
        p.split = nullptr;
    }
}

void VantorelVoice::endVoice() noexcept
{
    releaseBuffers();
    playing = false;
    // From here the framework sees the voice as free, so the pool buffers are given back first.
    clearCurrentNote();
}

void VantorelVoice::stopImmediately() noexcept
{
    fadeSamples = 0;
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    // Drops a pending legato request, so the next note isn't taken for a continuation of the one
    // stopped here.
    legatoStart = false;
    released = true;
    for (auto& e : envelopes)
        e.release();
    if (isVoiceActive() || playing)
        endVoice();
}

// Clears what the last note left behind; startNote skips it on a soft start. noteNumber must
// already hold the new note, because the noise seeds are made from it.
void VantorelVoice::fullReset() noexcept
{
    // Moved on before the seeds below are made, so the same key played twice gets different noise
    // seeds.
    ++noteOnCounter;

    for (auto& e : envelopes)
        e.reset();
    for (auto& level : oscEnvLevel)
        level = 1.0f;
    subEnvLevel = 1.0f;

    for (auto& o : oscillators)
        o.resetReadState();
    for (auto& node : filterNodes)
    {
        node.peak = 0.0f;
        resetFilterNode (node);
    }
    for (auto& pair : filterPrevious)
        pair[0] = pair[1] = 0.0f;

    releaseBuffers();
    for (int u = 0; u < 3; ++u)
    {
        auto& p = post[u];
        p.preFilter[0] = p.preFilter[1] = 0.0f;
        for (auto& band : p.splitStates)
            for (auto& channel : band)
                channel[0] = channel[1] = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            // Spreads eight start phases over 0 to 1, different for each oscillator but the same
            // at every reset. With u = 1 and k = 7, x is 1.386 and the phase 0.386.
            const float x = (float)(k + 1) * 0.137f + (float)u * 0.29f;
            p.splitPhases[k] = x - std::floor (x);
        }
        p.splitAmount = 0.0f;
        p.splitFundamental = -1.0f;
        p.splitWrite = 0;
    }

    for (int k = 0; k < 3; ++k)
    {
        noiseLayers[k].reset (noiseChannelSeed (k, 0, noteOnCounter, noteNumber),
                              noiseChannelSeed (k, 1, noteOnCounter, noteNumber));
        noiseClock[k] = 0.0;
        noiseClockOwed[k] = 0;
    }

    decorrelationHistory[0] = decorrelationHistory[1] = 0.0f;
}

// Equal temperament with note 69 at 440 Hz: note 60 with an offset of 12 becomes 72 and gives
// about 523.25 Hz. The result is kept for the shifted note, so a changed offset recomputes it just
// as a changed note does.
float VantorelVoice::noteFrequencyFor (int note, const VoiceBlockValues& values) noexcept
{
    const int pitchNote = values.semitoneShift ? note + values.semitoneOffset : note;
    auto& memo = setupMemo;
    if (pitchNote != memo.frequencyNote || !blockReuseOn())
    {
        memo.frequency = 440.0f * std::exp2 ((float)(pitchNote - 69) / 12.0f);
        memo.frequencyNote = pitchNote;
    }
    return memo.frequency;
}

void VantorelVoice::startNote (int note, float velocity, juce::SynthesiserSound*, int wheel)
{
    // The wheel's position at this note-on, before any pitch is derived from it.
    pitchWheelMoved (wheel);

    // Taken before anything below changes the voice, since both the legato and the soft-start test
    // ask about the note that was playing until now.
    const bool wasPlaying = playing;
    modulation.rebuildRouteFlags();

    // Both requests are one-shot: taken here and cleared.
    const bool legato = legatoStart && wasPlaying;
    glideThisNote = glideFromPrevious;
    legatoStart = false;
    glideFromPrevious = false;

    // A soft start continues the envelopes; it needs a voice that is still playing its note.
    const bool softStart = legato || (wasPlaying && retriggerOff() && isSounding() && !released);
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    fadeSamples = 0;
    // Only a legato start carries the per-note effects through.
    if (!legato)
        noteFx.resetAll();

    noteNumber = note;
    if (!softStart)
        fullReset();

    // Velocity law.
    if (switchOn (engine->velFixed))
        curvedVelocity = 1.0f;
    else
    {
        const float c = readParameter (dest.velocityCurve, engine->velocityCurve, 0.5f, -1);
        // The exponent runs from 1/3 at c = 0 through 1 (linear) at 0.5 to 3 at c = 1. A velocity
        // of 0.5 becomes about 0.79, 0.5 or 0.125.
        curvedVelocity = std::pow (clamp01 (velocity), std::pow (9.0f, c) / 3.0f);
    }
    const float floorValue = clamp01 (paramOr (engine->velFloor, 0.0f));
    // Squeezes the range into floor to 1: with a floor of 0.25, 0.5 becomes 0.625 and 1 stays 1.
    if (floorValue > 0.0f)
        curvedVelocity = (1.0f - floorValue) * curvedVelocity + floorValue;

    // Mixes the note-on count with the key. The count stands still on a soft start, so continuing
    // on the same key gives the same seed again.
    const std::uint32_t seed =
        (noteOnCounter * 0x9E3779B1u) ^ ((std::uint32_t)note * 0x85EBCA6Bu) ^ 0x9E3779B9u;

    voiceRandomValue = 2.0f * oscillatorRandom.nextFloat() - 1.0f;
    modulation.setTrackerValue (4, voiceRandomValue);
    modulation.restartVoiceLfos (seed);
    noteFx.seedSlots (seed);

    // Read here, as the stages use them: the key trackers' routes see the trackers of the moment.
    auto& values = area->blockValues;
    readNoteValues (values);
    const float frequency = noteFrequencyFor (note, values);
    // Must come before noteFrequency is overwritten, as the glide starts from the previous note's
    // pitch. The first note has none and starts at its own.
    glideStartFrequency = noteFrequency > 0.0f ? noteFrequency : frequency;
    noteFrequency = frequency;
    noteAge = 0.0f;

    readTrackerValues (values);
    // The trackers are set before the zone and oscillator values are read, so those reads see this
    // note's trackers and not the last note's.
    updateTrackers (values);
    readZoneValues (values);
    updateZoneGains (values, 0);

    const float sr = (float)rate();
    readOscillatorValues (values);
    configureOscillators (frequency, sr, modulation.blockOffset (dest.pitch), true, !softStart, values, 0);

    // Comes after the oscillator set-up so that the captured phases have the last word over any
    // start phase set there.
    if (handover.valid)
    {
        for (int i = 0; i < 3; ++i)
            std::copy (std::begin (handover.oscillatorPhases[i]), std::end (handover.oscillatorPhases[i]),
                       oscillators[i].phase);
        sub.phase[0] = handover.subPhase;
        handover.valid = false;
    }

    for (auto& e : envelopes)
        e.setSampleRate (rate());
    // A time constant of 4.5 ms: at 48000 Hz that is 216 samples, so each sample multiplies by
    // exp(-1/216), about 0.9954.
    declickRate = 1.0f / (std::max (sr, 1.0f) * 0.0045f);
    declickDecay = std::exp (-declickRate);

    readSwitchValues (values);
    setupEnvelopes (false, values, nullptr);
    if (!softStart)
    {
        // Mod envelopes no route uses are neither set up nor run: they stay idle.
        for (int k = 0; k < numVoiceEnvelopeSources; ++k)
            if (values.envelopeUsed[k])
                envelopes[k].trigger();
        released = false;
    }
    frozenParked = 0; // set up afresh (a soft start keeps the run state, not the curves)
    // Replaces the levels left by the last note; from then on endRender refreshes them after each
    // render call.
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = envelopes[k].output;

    playing = true;
}

void VantorelVoice::stopNote (float velocity, bool allowTailOff)
{
    // A velocity of 0 leaves the earlier release velocity in place.
    if (velocity > 0.0f)
        releaseVelocity = std::min (velocity, 1.0f);

    // With a tail the envelopes are released and endRender frees the voice later. A hard stop ends
    // the voice at once unless it is held. JUCE hard-stops a voice it reuses just before the new
    // startNote, so ending a held one here would break legato.
    if (allowTailOff || !isHeld())
    {
        for (auto& e : envelopes)
            e.release();
        frozenParked = 0;
        released = true;
        if (allowTailOff)
            return;
    }

    // Only a held voice returns here: for any other, the branch above has just set released.
    if (legatoStart || (retriggerOff() && isSounding() && !released))
        return;

    endVoice();
}


//==============================================================================
void VantorelVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    // beginRender is tested last, so it runs only for an active voice with samples to render. When
    // it refuses, it has closed the modulation call itself and endRender must not run.
    if (!isVoiceActive() || numSamples <= 0 || !beginRender (startSample, numSamples))
        return;
    renderBegunCall (output, startSample, numSamples);
}

void VantorelVoice::renderBegunCall (juce::AudioBuffer<float>& output, int startSample, int numSamples) noexcept
{
    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int start = startSample + offset, length = std::min (chunkSize, numSamples - offset);
        renderSources (start, length);
        renderFilter (length);
        renderOutput (output, start, length);
    }
    endRender();
}

// Relies on the oscillator and filter block values that beginRender prepares, so ask after it. The
// answer is no while a split or a note comb is wanted but its buffer isn't held yet.
bool VantorelVoice::canRenderInGroup() const noexcept
{
    for (int i = 0; i < 3; ++i)
        if (oscBlock[i].split > 0.0f && post[i].split == nullptr)
            return false;
    for (int f = 0; f < 3; ++f)
    {
        // Clamped before the table look-up, so an out-of-range model number reads the nearest
        // entry and not memory outside the table.
        const int model = std::clamp (filterBlocks[f].model, 0, numFilterModels - 1);
        if (filterModel (model).kind == FilterModelKind::NoteComb && filterNodes[f].noteComb.buffer == nullptr)
            return false;
    }
    return true;
}

void VantorelVoice::prefetchBlockState() const noexcept
{
    prefetchLine (this);
    prefetchLine (&modulation);
    prefetchLine (&setupMemo);
    prefetchLine (&frozenSlots);
    for (const auto& e : envelopes)
        prefetchLine (&e);
    for (const auto& node : filterNodes)
        prefetchLine (&node.peak);
    prefetchSourceState();
}

bool VantorelVoice::beginRender (int startSample, int numSamples) noexcept
{
    modulation.beginRenderCall();

    // Per-block note set-up: the pitch goes to the oscillators only; the note's own frequency,
    // glide start and age stay.
    modulation.rebuildRouteFlags();
    // The values every voice without routes of its own reads alike, or this voice's own, each
    // part read where its stage reads it.
    const VoiceBlockShare* shared = takeBlockShare();
    VoiceBlockValues* own = shared == nullptr ? &area->blockValues : nullptr;
    // values refers to the same object that own points to, so what the guarded reads below store
    // is seen through it. With a share, own is null and those reads are skipped.
    const VoiceBlockValues& values = shared != nullptr ? shared->values : *own;

    const float sr = (float)rate();
    if (own != nullptr)
    {
        readNoteValues (*own);
        readTrackerValues (*own);
    }
    const float frequency = noteFrequencyFor (noteNumber, values);
    // Only the voice's own routes read the trackers, and each block sets them afresh.
    if (modulation.anyVoiceRoutes())
        updateTrackers (values);
    if (own != nullptr)
    {
        readZoneValues (*own);
        readOscillatorValues (*own);
        readSwitchValues (*own);
        readFilterValues (*own);
    }
    // Stamp 0 goes with values the voice read for itself; a share passes its own stamp.
    updateZoneGains (values, shared != nullptr ? shared->zoneStamp : 0);
    prepareBlockChoices (values);
    configureOscillators (frequency, sr, modulation.blockOffset (dest.pitch), false, false, values,
                          shared != nullptr ? shared->oscillatorStamp : 0);
    decideFreezing (values);
    setupEnvelopes (true, values, shared);

    if (sr != setupMemo.peakDecayRate || !blockReuseOn())
    {
        // The peak falls with a 50 ms time constant, about 0.99958 per sample at 48000 Hz. It
        // depends only on the rate, so it is kept until the rate changes.
        setupMemo.peakDecay = std::exp (-1.0f / (std::max (sr, 1.0f) * 0.05f));
        setupMemo.peakDecayRate = sr;
    }
    peakDecay = setupMemo.peakDecay;
    prepareFilterNodes (values);

    // A ringing per-note slot keeps the voice, as it does at the end of a block.
    if (!isSounding() && !hasFilterTail() && !noteFx.rings())
    {
        // Closes the call opened at the top, since the caller skips endRender after a false
        // return.
        modulation.endRenderCall();
        endVoice();
        return false;
    }

    blockPitchOffset = modulation.blockOffset (dest.pitch);
    // A route that holds over the block is all in the block offsets above.
    pitchPerSample = !modulation.heldAtBlockOffset (dest.pitch);
    // One moving pitch route, or a pitch envelope of 0.001 cents or more, on a single oscillator
    // switches all three to pitch per sample.
    for (int i = 0; i < 3; ++i)
        if (!modulation.heldAtBlockOffset (dest.oscillators[i].pitch) ||
            std::abs (oscBlock[i].pitchEnvCents) >= 0.001f)
            pitchPerSample = true;
    // Without pitch per sample every active slot's increment is its base already: a full
    // oscillator set-up wrote it with a pitch-envelope factor of exactly 1 (no envelope amount),
    // and the set-up is only skipped after a block without pitch per sample, which left it.

    advanceFrozenEnvelopes (numSamples);
    blockPeak = 0.0f;
    renderStart = startSample;
    routingSteady = false;
    blockShareFill = shared != nullptr ? shared->fills : 0;
    callInStretches = numSamples > chunkSize;
    updateNoteFxSlots();
    return true;
}

void VantorelVoice::endRender() noexcept
{
    // A quiet mod envelope's output did not move (the level taken last holds it).
    constexpr std::uint32_t modSlots = (1u << firstFilterEnvelopeSlot) - 1u;
    // Visits the set bits from the lowest up: a mask of binary 101100 gives slots 2, 3 and 5. The
    // loop test also keeps __builtin_ctz from being called on 0, where its result is undefined.
    for (std::uint32_t left = modSlots & ~quietModSlots; left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        envelopeLevels[k] = envelopes[k].output;
    }
    for (int k = firstFilterEnvelopeSlot; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = envelopes[k].output;

    modulation.endRenderCall();
    publishPeaks();

    // End conditions.
    if (fadeGain <= 0.0f && fadeSamples <= 0 && fadeStep > 0.0f)
    {
        // A fade step above 0 tells a finished steal fade from a gain that is zero for another
        // reason. The voice then ends even if its envelopes still run or a filter rings.
        fadeGain = 1.0f;
        fadeStep = 0.0f;
        endVoice();
        return;
    }

    const bool sounding = isSounding();
    // A held note stays while it sounds and isn't stuck at zero. A released one stays while this
    // call's peak is at least 1.0e-4, 80 dB below 1.0, even if its envelopes have finished; below
    // that only a ringing filter or note effect keeps it.
    if ((sounding && !released && !isSilentWhileHeld()) || (released && blockPeak >= 1.0e-4f))
        return;
    if (hasFilterTail() || noteFx.rings())
        return;
    endVoice();
}

void VantorelVoice::updateNoteFxSlots() noexcept
{
    const float amount = modulation.cachedValue (dest.portaAmount, engine->portaAmount, 0.0f);
    const float glide = amount > 0.001f ? glideRatio (noteAge, amount) : 1.0f;
    // The effects get the gliding pitch, not the target pitch, and never less than 1 Hz. A glide
    // amount of 0.001 or less counts as no glide.
    noteFx.update (engine->noteFxList, std::max (noteFrequency * glide, 1.0f), rate(), engine->fxSlotTables,
                   [this] (int d, ParamPtr p) { return readParameter (d, p, 0.0f, -1); });
}

void VantorelVoice::renderSources (int start, int length) noexcept
{
    beginSources (start, length);
    finishSources (length);
}

void VantorelVoice::beginSources (int start, int length) noexcept
{
    auto& chunk = *area;
    chunk.start = start;
    chunk.length = length;

    runControlSources (length);
    for (int i = 0; i < 3; ++i)
    {
        // Index length is one past the chunk's last sample, so these are the levels at which the
        // chunk ends. runControlSources must have filled the lanes first.
        oscEnvLevel[i] = chunk.envelope[firstOscEnvelopeSlot + i][length];
        filterEnvLevel[i] = chunk.envelope[firstFilterEnvelopeSlot + i][length];
    }
    subEnvLevel = chunk.envelope[subEnvelopeSlot][length];

    prepareRouting (length);
    renderOscillators (length);
}

void VantorelVoice::finishSources (int length) noexcept
{
    // The queue collects the noise work between the two halves and must be run before the second
    // half reads the layers. As the halves are separate, a caller can gather several voices in one
    // queue.
    NoiseLaneQueue queue;
    finishSourcesToNoise (length, queue);
    queue.run();
    finishSourcesFromNoise (length);
}

void VantorelVoice::finishSourcesToNoise (int length, NoiseLaneQueue& queue) noexcept
{
    // A handed-over route is settled before the sub and noise are rendered. Clearing the flag
    // keeps the next chunk from taking the same job again.
    if (routeHandedOver)
    {
        if (routeJob->pending) // not routed by the group: routed alone
            routeSteadySourcesTogether (&routeJob, 1, length, engine->paths.routesSideBySide, engine->pathCounts);
        takeSteadyRoute (routeJob->sources, routeJob->oscillator, routeJob->sourceCount);
        copySteadySums();
        routeHandedOver = false;
    }
    settleStretchSums();
    renderSub (length);
    renderNoise (length, queue);
}

void VantorelVoice::finishSourcesFromNoise (int length) noexcept
{
    auto& stretches = area->noise;
    for (int k = 0; k < stretches.count; ++k)
    {
        auto& s = stretches.layers[k];
        gainAudibleNoise (s, length);
        routeStretch (s.slot, s.left, s.right, s.gate, length);
    }
    // Emptied once routed, so the next chunk doesn't route these layers a second time. The filters
    // start only after every source is in.
    stretches.count = 0;
    beginFilters (length);
}

void VantorelVoice::renderOutput (juce::AudioBuffer<float>& output, int start, int length) noexcept
{
    NoteFxLaneQueue queue;
    const bool serialInSums = finishFiltersAndLanes (length, queue);
    // Must run between the two calls: the lanes queued by the filter step have to be finished
    // before the output stage mixes them.
    queue.run();
    outputStage (output, start, length, serialInSums);
}

} // namespace vantorel
