#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/RoutePlan.h"
#include "engine/voice/VantorelSound.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel
{
namespace
{
inline bool switchOn (ParamPtr p) noexcept
{
    return p != nullptr && p->load (std::memory_order_relaxed) > 0.5f;
}

// Adds into an atomic float with a compare-and-swap loop.
inline void atomicAdd (std::atomic<float>& target, float value) noexcept
{
    float current = target.load (std::memory_order_relaxed);
    while (!target.compare_exchange_weak (current, current + value, std::memory_order_relaxed))
    {
    }
}

struct EnvelopeSlotBinding
{
    const EnvelopeBinding* binding;
    ParamPtr attack, decay, sustain, release;
};

EnvelopeSlotBinding envelopeSlot (const EngineState& e, int slot) noexcept
{
    if (slot < firstFilterEnvelopeSlot)
    {
        const auto& m = e.modEnvelopes[slot];
        return {&m.envelope, m.attack, m.decay, m.sustain, m.release};
    }
    if (slot < firstNoiseEnvelopeSlot)
    {
        const auto& f = e.filters[slot - firstFilterEnvelopeSlot];
        return {&f.envelope, f.attack, f.decay, f.sustain, f.release};
    }
    if (slot < firstOscEnvelopeSlot)
    {
        const auto& n = e.noise[slot - firstNoiseEnvelopeSlot];
        return {&n.envelope, n.ampAttack, n.ampDecay, n.ampSustain, n.ampRelease};
    }
    if (slot < subEnvelopeSlot)
    {
        const auto& o = e.oscillators[slot - firstOscEnvelopeSlot];
        return {&o.envelope, o.ampAttack, o.ampDecay, o.ampSustain, o.ampRelease};
    }
    return {&e.subEnvelope, e.sub.ampAttack, e.sub.ampDecay, e.sub.ampSustain, e.sub.ampRelease};
}
} // namespace

VantorelVoice::VantorelVoice (const EngineState* engineState, const VoiceEngineInputs* inputs)
    : engine (engineState != nullptr ? engineState : &fallbackEngine), dest (voiceDestinations()),
      ownArea (std::make_unique<VoiceWorkArea>())
{
    area = ownArea.get();
    modulation.attach (engine, inputs);
    splitPool = {engine->largeVoicePool, engine->largeVoicePoolFlags, numLargeVoiceBlocks,
                 largeVoiceBlockBytes};
    combPool = {engine->smallVoicePool, engine->smallVoicePoolFlags, numSmallVoiceBlocks,
                smallVoiceBlockBytes};

    const auto seed = VoiceRandom::randomSeed();
    oscillatorRandom.setSeed (seed);
    noiseRandom.setSeed (seed ^ 0x2545f4914f6cdd1dLL);
    unisonRandom.setSeed (seed ^ 0x5851f42d4c957f2dLL);

    for (auto& e : envelopes)
        e.setSampleRate (44100.0);
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = 0.0f;
    modulation.setTrackerValue (4, 0.0f);
}

VantorelVoice::~VantorelVoice() = default;

bool VantorelVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<VantorelSound*> (sound) != nullptr;
}

void VantorelVoice::setRandomSeeds (std::int64_t seed) noexcept
{
    oscillatorRandom.setSeed (seed);
    noiseRandom.setSeed (seed ^ 0x2545f4914f6cdd1dLL);
    unisonRandom.setSeed (seed ^ 0x5851f42d4c957f2dLL);
}

double VantorelVoice::rate() const noexcept
{
    const double r = getSampleRate();
    return r > 0.0 ? r : 44100.0;
}

bool VantorelVoice::retriggerOff() const noexcept
{
    return engine->voiceRetrigger != nullptr &&
           engine->voiceRetrigger->load (std::memory_order_relaxed) <= 0.5f;
}

bool VantorelVoice::oscillatorSwitchOn (int i) const noexcept
{
    const auto* p = engine->oscillators[i].on;
    return p == nullptr || p->load (std::memory_order_relaxed) > 0.5f;
}

bool VantorelVoice::noiseSwitchOn (int i) const noexcept
{
    return switchOn (engine->noise[i].on);
}

//==============================================================================
bool VantorelVoice::isSounding() const noexcept
{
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

bool VantorelVoice::isHeld() const noexcept
{
    return legatoStart || (retriggerOff() && isSounding() && !released);
}

bool VantorelVoice::hasFilterTail() const noexcept
{
    for (const auto& node : filterNodes)
        if (node.peak > 1.0e-5f)
            return true;
    return false;
}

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
    if (newRate != getSampleRate() && isVoiceActive())
        stopImmediately();

    juce::SynthesiserVoice::setCurrentPlaybackSampleRate (newRate);

    if (newRate > 0.0)
        for (auto& node : filterNodes)
        {
            clearFilterNode (node);
            node.peak = 0.0f;
        }
}

void VantorelVoice::pitchWheelMoved (int newValue)
{
    pitchWheel = std::clamp ((float)(newValue - 8192) / 8192.0f, -1.0f, 1.0f);
}

void VantorelVoice::releaseBuffers() noexcept
{
    for (auto& node : filterNodes)
        releaseNoteComb (node, combPool);
    for (auto& p : post)
    {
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
    clearCurrentNote();
}

void VantorelVoice::stopImmediately() noexcept
{
    fadeSamples = 0;
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    legatoStart = false;
    released = true;
    for (auto& e : envelopes)
        e.release();
    if (isVoiceActive() || playing)
        endVoice();
}

void VantorelVoice::fullReset() noexcept
{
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
    }

    decorrelationHistory[0] = decorrelationHistory[1] = 0.0f;
}

float VantorelVoice::noteFrequencyFor (int note) noexcept
{
    int pitchNote = note;
    if (engine->semitones != nullptr)
    {
        const float x = readParameter (dest.semitones, engine->semitones, 0.5f, -1);
        const int n = std::clamp ((int)std::floor (x * 129.0f), 0, 128);
        pitchNote = note + n - 64;
    }
    return 440.0f * std::exp2 ((float)(pitchNote - 69) / 12.0f);
}

void VantorelVoice::startNote (int note, float velocity, juce::SynthesiserSound*, int wheel)
{
    // The wheel's position at this note-on, before any pitch is derived from it.
    pitchWheelMoved (wheel);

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
        curvedVelocity = std::pow (clamp01 (velocity), std::pow (9.0f, c) / 3.0f);
    }
    const float floorValue = clamp01 (paramOr (engine->velFloor, 0.0f));
    if (floorValue > 0.0f)
        curvedVelocity = (1.0f - floorValue) * curvedVelocity + floorValue;

    const std::uint32_t seed =
        (noteOnCounter * 0x9E3779B1u) ^ ((std::uint32_t)note * 0x85EBCA6Bu) ^ 0x9E3779B9u;

    voiceRandomValue = 2.0f * oscillatorRandom.nextFloat() - 1.0f;
    modulation.setTrackerValue (4, voiceRandomValue);
    modulation.restartVoiceLfos (seed);
    noteFx.seedSlots (seed);

    const float frequency = noteFrequencyFor (note);
    glideStartFrequency = noteFrequency > 0.0f ? noteFrequency : frequency;
    noteFrequency = frequency;
    noteAge = 0.0f;

    updateTrackers();
    updateZoneGains();

    const float sr = (float)rate();
    configureOscillators (frequency, sr, modulation.blockOffset (dest.pitch), true, !softStart);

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
    declickRate = 1.0f / (std::max (sr, 1.0f) * 0.0045f);
    declickDecay = std::exp (-declickRate);

    setupEnvelopes (false);
    if (!softStart)
    {
        // Mod envelopes no route uses are neither set up nor run: they stay idle.
        for (int k = 0; k < numVoiceEnvelopeSources; ++k)
            if (k >= firstFilterEnvelopeSlot || modulation.modEnvelopeUsed (k))
                envelopes[k].trigger();
        released = false;
    }
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = envelopes[k].output;

    playing = true;
}

void VantorelVoice::stopNote (float velocity, bool allowTailOff)
{
    if (velocity > 0.0f)
        releaseVelocity = std::min (velocity, 1.0f);

    if (allowTailOff || !isHeld())
    {
        for (auto& e : envelopes)
            e.release();
        released = true;
        if (allowTailOff)
            return;
    }

    if (legatoStart || (retriggerOff() && isSounding() && !released))
        return;

    endVoice();
}

//==============================================================================
float VantorelVoice::modulationOffset (int d, int column) const noexcept
{
    return modulation.modulationOffset (d, column, envelopeLevels);
}

float VantorelVoice::readParameter (int d, ParamPtr source, float fallback, int column) noexcept
{
    return modulation.readParameter (d, source, fallback, column, envelopeLevels);
}

float VantorelVoice::modulatedValue (ParamPtr source, int d, int column) const noexcept
{
    return modulation.modulatedValue (source, d, column, envelopeLevels);
}

float VantorelVoice::velocityScale (int d, ParamPtr source) noexcept
{
    const float c = clamp01 (modulation.cachedValue (d, source, 1.0f) + modulationOffset (d, sampleIndex));
    return 1.0f - c + c * clamp01 (curvedVelocity);
}

float VantorelVoice::sumTrackerRoutes (int d) const noexcept
{
    return modulation.sumTrackerRoutes (d);
}

float VantorelVoice::sumVoiceLfoRoutes (int d) const noexcept
{
    return modulation.sumVoiceLfoRoutes (d);
}

float VantorelVoice::sumEnvelopeRoutes (int d) const noexcept
{
    return modulation.sumEnvelopeRoutes (d, envelopeLevels);
}

void VantorelVoice::collectModulation (float* values) const noexcept
{
    modulation.collect (values, envelopeLevels);
}

//==============================================================================
void VantorelVoice::setupEnvelopes (bool skipFrozen) noexcept
{
    NodeOffsets offsets;
    for (int n = 0; n < numEnvelopeNodeSlots; ++n)
    {
        offsets.levelOffsets[n] = modulationOffset (dest.nodeLevel[n], -1);
        offsets.curveOffsets[n] = modulationOffset (dest.nodeCurve[n], -1);
    }
    offsets.updateActive();

    const double bpm = engine->tempo != nullptr ? engine->tempo->load (std::memory_order_relaxed) : 120.0;
    const int note = isVoiceActive() ? noteNumber : 60;

    for (int slot = 0; slot < numVoiceEnvelopeSources; ++slot)
    {
        if (slot < firstFilterEnvelopeSlot && !modulation.modEnvelopeUsed (slot))
            continue;
        // Nobody hears a frozen envelope; it is set up again once its source plays.
        if (skipFrozen && envelopeFrozen[slot])
            continue;

        const auto b = envelopeSlot (*engine, slot);
        const auto& d = dest.envelopes[slot];
        const auto defaults = envelopeStageDefaults (slot);

        EnvelopeSetup setup;
        setup.values.attack = modulation.cachedValue (d.attack, b.attack, defaults.attack);
        setup.values.decay = modulation.cachedValue (d.decay, b.decay, defaults.decay);
        setup.values.sustain = modulation.cachedValue (d.sustain, b.sustain, defaults.sustain);
        setup.values.release = modulation.cachedValue (d.release, b.release, defaults.release);
        setup.modulation.attack = modulationOffset (d.attack, -1);
        setup.modulation.decay = modulationOffset (d.decay, -1);
        setup.modulation.sustain = modulationOffset (d.sustain, -1);
        setup.modulation.release = modulationOffset (d.release, -1);
        setup.modulation.curveAttack = modulationOffset (d.curveAttack, -1);
        setup.modulation.curveDecay = modulationOffset (d.curveDecay, -1);
        setup.modulation.curveRelease = modulationOffset (d.curveRelease, -1);
        setup.note = note;
        setup.bpm = bpm;
        setup.nodes = modulation.envelopeNodes (slot, setup.nodeCount);
        setup.nodeOffsets = &offsets;

        if (slot >= firstNoiseEnvelopeSlot && slot < firstOscEnvelopeSlot)
        {
            // A one-shot layer without a built-in hit plays a plain attack-decay.
            const auto& noise = engine->noise[slot - firstNoiseEnvelopeSlot];
            const int type = noiseTypeFromValue (clamp01 (paramOr (noise.type, 0.0f)));
            if (switchOn (noise.oneshot) && !noiseShape (type).isPercussive())
            {
                setup.noSustain = true;
                setup.values.sustain = 0.0f;
                setup.values.release = 0.0f;
            }
        }

        setupEnvelope (envelopes[slot], *b.binding, setup);
    }
}

//==============================================================================
void VantorelVoice::decideFreezing() noexcept
{
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
    {
        envelopeFrozen[k] = false;
        envelopeTicks[k] = true;
    }

    for (int k = 0; k < firstFilterEnvelopeSlot; ++k)
        envelopeTicks[k] = modulation.modEnvelopeUsed (k);

    for (int i = 0; i < 3; ++i)
    {
        const int slot = firstOscEnvelopeSlot + i;
        const auto* on = engine->oscillators[i].on;
        envelopeFrozen[slot] = on != nullptr && on->load (std::memory_order_relaxed) <= 0.5f;

        const int filterSlot = firstFilterEnvelopeSlot + i;
        if (!switchOn (engine->filters[i].on))
            envelopeFrozen[filterSlot] = true;
        else
            envelopeFrozen[filterSlot] = filterNodes[i].peak <= 1.0e-5f && !filterIsFed (i);
    }
    // Nobody hears the sub while it is off or below audibility, nor a switched-off noise layer:
    // their envelopes only need to be where n ticks would have left them.
    envelopeFrozen[subEnvelopeSlot] = !sub.on || !(sub.level > 1.0e-4f);
    for (int i = 0; i < 3; ++i)
    {
        const auto* on = engine->noise[i].on;
        envelopeFrozen[firstNoiseEnvelopeSlot + i] =
            on != nullptr && on->load (std::memory_order_relaxed) <= 0.5f;
    }

    for (int k = firstFilterEnvelopeSlot; k < numVoiceEnvelopeSources; ++k)
    {
        if (modulation.envelopeIsRouted (k))
            envelopeFrozen[k] = false;
        if (envelopeFrozen[k])
            envelopeTicks[k] = false;
    }
}

void VantorelVoice::advanceFrozenEnvelopes (int numSamples) noexcept
{
    for (int k = firstFilterEnvelopeSlot; k < numVoiceEnvelopeSources; ++k)
        if (envelopeFrozen[k])
            envelopes[k].advance (numSamples);
}

bool VantorelVoice::filterIsFed (int filter) const noexcept
{
    for (int s = 0; s < numSignalSources; ++s)
    {
        const auto* send = engine->sourceRoutes[s][filter];
        if (send == nullptr)
            continue;
        if (send->load (std::memory_order_relaxed) > 0.0f ||
            modulation.isActive (dest.filterSends[s][filter]))
            return true;
    }

    if (engine->routePlans != nullptr && engine->activeRoutePlan != nullptr)
    {
        const int index = engine->activeRoutePlan->load (std::memory_order_relaxed) != 0 ? 1 : 0;
        const auto& plan = engine->routePlans[index];
        for (int r = 0; r < plan.routeCount; ++r)
            if (plan.routes[r].to == 7 + filter)
                return true;
    }
    return false;
}

//==============================================================================
void VantorelVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (!isVoiceActive() || numSamples <= 0)
        return;

    modulation.beginRenderCall();

    // Per-block note set-up: the pitch goes to the oscillators only; the note's own frequency,
    // glide start and age stay.
    modulation.rebuildRouteFlags();
    const float sr = (float)rate();
    const float frequency = noteFrequencyFor (noteNumber);
    updateTrackers();
    updateZoneGains();
    prepareBlockChoices();
    configureOscillators (frequency, sr, modulation.blockOffset (dest.pitch), false, false);
    decideFreezing();
    setupEnvelopes (true);

    peakDecay = std::exp (-1.0f / (std::max (sr, 1.0f) * 0.05f));
    prepareFilterNodes();

    // A ringing per-note slot keeps the voice, as it does at the end of a block.
    if (!isSounding() && !hasFilterTail() && !noteFx.rings())
    {
        modulation.endRenderCall();
        endVoice();
        return;
    }

    blockPitchOffset = modulation.blockOffset (dest.pitch);
    pitchPerSample = modulation.isActive (dest.pitch);
    for (int i = 0; i < 3; ++i)
        if (modulation.isActive (dest.oscillators[i].pitch) || std::abs (oscBlock[i].pitchEnvCents) >= 0.001f)
            pitchPerSample = true;
    if (!pitchPerSample)
        for (auto& o : oscillators)
            for (int s = 0; s < o.activeCount; ++s)
                o.increment[o.activeSlots[s]] = o.baseIncrement[o.activeSlots[s]];

    advanceFrozenEnvelopes (numSamples);
    blockPeak = 0.0f;
    renderStart = startSample;
    routingSteady = false;
    updateNoteFxSlots();

    for (int offset = 0; offset < numSamples; offset += chunkSize)
        renderChunk (output, startSample + offset, std::min (chunkSize, numSamples - offset));

    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        envelopeLevels[k] = envelopes[k].output;

    modulation.endRenderCall();
    publishPeaks();

    // End conditions.
    if (fadeGain <= 0.0f && fadeSamples <= 0 && fadeStep > 0.0f)
    {
        fadeGain = 1.0f;
        fadeStep = 0.0f;
        endVoice();
        return;
    }

    const bool sounding = isSounding();
    if ((sounding && !released) || (released && blockPeak >= 1.0e-4f))
        return;
    if (hasFilterTail() || noteFx.rings())
        return;
    endVoice();
}

void VantorelVoice::updateNoteFxSlots() noexcept
{
    const float amount = modulation.cachedValue (dest.portaAmount, engine->portaAmount, 0.0f);
    const float glide = amount > 0.001f ? glideRatio (noteAge, amount) : 1.0f;
    noteFx.update (engine->noteFxList, std::max (noteFrequency * glide, 1.0f), rate(), engine->fxSlotTables,
                   [this] (int d, ParamPtr p) { return readParameter (d, p, 0.0f, -1); });
}

void VantorelVoice::renderChunk (juce::AudioBuffer<float>& output, int start, int length) noexcept
{
    auto& chunk = *area;
    chunk.start = start;
    chunk.length = length;

    runControlSources (length);
    for (int i = 0; i < 3; ++i)
    {
        oscEnvLevel[i] = chunk.envelope[firstOscEnvelopeSlot + i][length];
        filterEnvLevel[i] = chunk.envelope[firstFilterEnvelopeSlot + i][length];
    }
    subEnvLevel = chunk.envelope[subEnvelopeSlot][length];

    prepareRouting (length);
    renderOscillators (length);
    renderSub (length);
    renderNoise (length);
    runFiltersAndLanes (length);
    outputStage (output, start, length);
}

void VantorelVoice::runControlSources (int length) noexcept
{
    auto& chunk = *area;
    if (modulation.anyVoiceLfoActive())
    {
        for (int n = 0; n < length; ++n)
        {
            modulation.stepVoiceLfos();
            for (int i = 0; i < numVoiceLfos; ++i)
                chunk.lfo[i][n] = modulation.voiceLfoValue (i);
        }
    }
    else
        for (int i = 0; i < numVoiceLfos; ++i)
            std::fill (chunk.lfo[i], chunk.lfo[i] + length, modulation.voiceLfoValue (i));

    // Envelopes do not depend on one another, so each runs over the stretch in turn.
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
    {
        float* stream = chunk.envelope[k];
        stream[0] = envelopes[k].output;
        if (envelopeTicks[k])
            envelopes[k].process (stream + 1, length);
        else if (k >= firstFilterEnvelopeSlot || envelopes[k].segment >= 0)
            std::fill (stream + 1, stream + 1 + length, envelopes[k].output);
        else
            stream[1] = 0.0f; // an idle mod envelope no route reads: its stream is never read
    }

    const float dt = 1.0f / std::max ((float)rate(), 1.0f);
    for (int n = 0; n < length; ++n)
    {
        chunk.age[n] = noteAge;
        noteAge += dt;
    }

    // Glide ratio per sample.
    float* amount = chunk.scratch[0];
    if (modulatedChunk (dest.portaAmount, engine->portaAmount, 0.0f, readInSourceStage, amount))
        for (int n = 0; n < length; ++n)
            chunk.glide[n] = glideRatio (chunk.age[n], amount[n]);
    else if (!(amount[0] > 0.001f))
        std::fill (chunk.glide, chunk.glide + length, 1.0f);
    else
        for (int n = 0; n < length; ++n)
            chunk.glide[n] = glideRatio (chunk.age[n], amount[0]);

    // Per-sample "pitch" deviation from the block offset.
    chunk.pitchDeviates = false;
    if (pitchPerSample && modulation.isActive (dest.pitch))
    {
        chunkOffsets (dest.pitch, readInSourceStage, chunk.pitchDeviation);
        for (int n = 0; n < length; ++n)
            chunk.pitchDeviation[n] -= blockPitchOffset;
        chunk.pitchDeviates = true;
    }
    else
        std::fill (chunk.pitchDeviation, chunk.pitchDeviation + length, 0.0f);
}

void VantorelVoice::chunkOffsets (int d, EnvelopeTiming timing, float* out) noexcept
{
    auto& chunk = *area;
    VoiceSourceStreams streams;
    for (int i = 0; i < numVoiceLfos; ++i)
        streams.lfo[i] = chunk.lfo[i];
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
    {
        // Filter envelopes tick after the sources and the noise layers, noise envelopes inside
        // the noise stage: a source stage reads them as they were before this sample.
        const bool beforeTick =
            (timing == readInSourceStage && k >= firstFilterEnvelopeSlot && k < firstOscEnvelopeSlot) ||
            (timing == readInNoiseStage && k >= firstFilterEnvelopeSlot && k < firstNoiseEnvelopeSlot);
        streams.envelopes[k] = beforeTick ? &chunk.envelope[k][0] : &chunk.envelope[k][1];
    }
    modulation.fillOffsets (d, chunk.start, chunk.length, streams, envelopeLevels, out);
}

bool VantorelVoice::modulatedChunk (int d, ParamPtr source, float fallback, EnvelopeTiming timing,
                                    float* out) noexcept
{
    auto& chunk = *area;
    const float base = modulation.cachedValue (d, source, fallback);
    if (!modulation.isActive (d))
    {
        out[0] = clamp01 (base);
        return false;
    }

    chunkOffsets (d, timing, chunk.offsets);
    for (int n = 0; n < chunk.length; ++n)
        out[n] = clamp01 (base + chunk.offsets[n]);
    return true;
}

//==============================================================================
void VantorelVoice::outputStage (juce::AudioBuffer<float>& output, int start, int length) noexcept
{
    auto& chunk = *area;
    float* width = chunk.scratch[0];
    float* balance = chunk.scratch[1];
    float* decorrelation = chunk.scratch[2];
    const bool dw =
        modulatedChunk (dest.stereoWidth, engine->voiceStereoWidth, 0.5f, readAfterAllTicks, width);
    const bool db =
        modulatedChunk (dest.stereoBalance, engine->voiceStereoBalance, 0.5f, readAfterAllTicks, balance);
    const bool dd = modulatedChunk (dest.stereoDecorrelation, engine->voiceStereoDecorrelation, 0.0f,
                                    readAfterAllTicks, decorrelation);

    // Constant values fill their stretch, so every loop below runs branch-free.
    if (!dw)
        std::fill (width + 1, width + length, width[0]);
    if (!db)
        std::fill (balance + 1, balance + length, balance[0]);

    // Width and balance, then the decorrelation against the previous sample's channels.
    float* left = chunk.scratch[3];
    float* right = chunk.offsets;
    const float* a = chunk.laneLeft;
    const float* b = chunk.laneRight;
    int scalarFrom = 0;
#if defined(__SSE2__)
    // Four samples to a register with the scalar loop's operations; the clamp and the two
    // one-sided limits give the same values for every balance (a zero's sign drops out in 1 -/+ k).
    {
        const __m128 half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f), one = _mm_set1_ps (1.0f);
        const __m128 minusOne = _mm_set1_ps (-1.0f), zero = _mm_setzero_ps();
        for (; scalarFrom + 4 <= length; scalarFrom += 4)
        {
            const int n = scalarFrom;
            const __m128 w = _mm_loadu_ps (width + n);
            const __m128 k = _mm_min_ps (
                one, _mm_max_ps (minusOne, _mm_mul_ps (_mm_sub_ps (_mm_loadu_ps (balance + n), half), two)));
            const __m128 av = _mm_loadu_ps (a + n), bv = _mm_loadu_ps (b + n);
            const __m128 mid = _mm_mul_ps (_mm_add_ps (av, bv), half);
            const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_sub_ps (av, bv), half), two), w);
            _mm_storeu_ps (left + n, _mm_mul_ps (_mm_sub_ps (one, _mm_max_ps (k, zero)), _mm_add_ps (mid, side)));
            _mm_storeu_ps (right + n, _mm_mul_ps (_mm_add_ps (one, _mm_min_ps (k, zero)), _mm_sub_ps (mid, side)));
        }
    }
#endif
    for (int n = scalarFrom; n < length; ++n)
    {
        const float w = width[n];
        const float k = std::clamp ((balance[n] - 0.5f) * 2.0f, -1.0f, 1.0f);
        const float mid = (a[n] + b[n]) * 0.5f;
        const float side = (a[n] - b[n]) * 0.5f * 2.0f * w;
        left[n] = (1.0f - std::max (k, 0.0f)) * (mid + side);
        right[n] = (1.0f + std::min (k, 0.0f)) * (mid - side);
    }

    // Each channel moves toward the other's previous sample (before blending).
    if (length > 0)
    {
        if (!dd)
            std::fill (decorrelation + 1, decorrelation + length, decorrelation[0]);
        float* outLeft = chunk.laneLeft;
        float* outRight = chunk.laneRight;
        outLeft[0] = (decorrelationHistory[1] - left[0]) * decorrelation[0] * 0.25f + left[0];
        outRight[0] = (decorrelationHistory[0] - right[0]) * decorrelation[0] * 0.25f + right[0];
        for (int n = 1; n < length; ++n)
        {
            outLeft[n] = (right[n - 1] - left[n]) * decorrelation[n] * 0.25f + left[n];
            outRight[n] = (left[n - 1] - right[n]) * decorrelation[n] * 0.25f + right[n];
        }
        decorrelationHistory[0] = left[length - 1];
        decorrelationHistory[1] = right[length - 1];
    }

    // Steal fade: each sample uses the gain from before its own step.
    float* gain = chunk.scratch[0];
    const bool fading = fadeSamples > 0;
    if (fading)
        for (int n = 0; n < length; ++n)
        {
            const float g = fadeGain;
            if (fadeSamples > 0)
            {
                --fadeSamples;
                fadeGain = fadeSamples > 0 ? g - fadeStep : 0.0f;
            }
            gain[n] = g;
        }
    else
        std::fill (gain, gain + length, fadeGain);

    // The lanes beside the serial one take a fifth of their sums.
    for (int k = 0; k < numVoiceLanes; ++k)
    {
        if (!chunk.laneTouched[k])
            continue;
        auto* buffer = engine->laneBuffers[laneBusAInput + k];
        if (buffer == nullptr || buffer->getNumChannels() == 0)
            continue;
        const int count = std::min (length, buffer->getNumSamples() - start);
        if (count <= 0)
            continue;
        const float* first = chunk.lanes[k][0];
        const float* second = chunk.lanes[k][1];
        float* out0 = buffer->getWritePointer (0, start);
        float* out1 = buffer->getNumChannels() > 1 ? buffer->getWritePointer (1, start) : nullptr;
        for (int n = 0; n < count; ++n)
        {
            const float g = gain[n] * 0.2f;
            out0[n] += first[n] * g;
            if (out1 != nullptr)
                out1[n] += second[n] * g;
        }
    }

    const int channels = output.getNumChannels();
    if (channels >= 2)
    {
        float* out0 = output.getWritePointer (0, start);
        float* out1 = output.getWritePointer (1, start);
        for (int n = 0; n < length; ++n)
        {
            out0[n] += chunk.laneLeft[n] * gain[n];
            out1[n] += chunk.laneRight[n] * gain[n];
        }
        for (int c = 2; c < channels; ++c)
        {
            float* extra = output.getWritePointer (c, start);
            for (int n = 0; n < length; ++n)
                extra[n] += (chunk.laneLeft[n] + chunk.laneRight[n]) * 0.5f * gain[n];
        }
    }
    else if (channels == 1)
    {
        float* out0 = output.getWritePointer (0, start);
        for (int n = 0; n < length; ++n)
            out0[n] += (chunk.laneLeft[n] + chunk.laneRight[n]) * 0.5f * gain[n];
    }

    sampleIndex = start + length - 1; // the serial lane is written afresh by the next stretch
}

void VantorelVoice::publishPeaks() noexcept
{
    for (int s = 0; s < numSignalSources; ++s)
    {
        if (sourcePeaks[s] > 0.0f && engine->sourcePeakSums != nullptr)
            atomicAdd (engine->sourcePeakSums[s], sourcePeaks[s]);
        sourcePeaks[s] = 0.0f;
    }
}
} // namespace vantorel
