#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/core/SameBits.h"
#include "engine/modulation/RoutePlan.h"
#include "engine/voice/RepeatedAdd.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The voice's control side: modulation reads, envelope set-up and freezing, and the control
// sources of one stretch.

namespace vantorel
{
using namespace voicestages;

namespace
{
// Envelope slots as bit masks.
constexpr std::uint32_t slotsBelow (int slot) noexcept
{
    return (1u << slot) - 1u;
}
constexpr std::uint32_t modSlotBits = slotsBelow (firstFilterEnvelopeSlot);
constexpr std::uint32_t filterSlotBits = slotsBelow (firstNoiseEnvelopeSlot) & ~modSlotBits;
constexpr std::uint32_t noiseSlotBits = slotsBelow (firstOscEnvelopeSlot) & ~(modSlotBits | filterSlotBits);
} // namespace

//==============================================================================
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
void VantorelVoice::setupEnvelopes (bool skipFrozen, const VoiceBlockValues& values,
                                    const VoiceBlockShare* shared) noexcept
{
    const int note = isVoiceActive() ? noteNumber : 60;
    // Nobody hears a frozen envelope; it is set up again once its source plays.
    const std::uint32_t slots = values.usedEnvelopeSlots & ~(skipFrozen ? frozenSlots : 0u);

    if (shared != nullptr)
    {
        for (std::uint32_t left = slots; left != 0; left &= left - 1)
        {
            const int slot = __builtin_ctz (left);
            const auto& e = shared->envelopes[slot];
            setupEnvelope (envelopes[slot], e.inputs, e.stamp, note, e.nodes, e.nodeCount, &shared->nodeOffsets);
        }
        return;
    }

    NodeOffsets offsets;
    readNodeOffsets (offsets);
    for (std::uint32_t left = slots; left != 0; left &= left - 1)
    {
        const int slot = __builtin_ctz (left);
        EnvelopeSetup setup;
        readEnvelopeSetup (slot, offsets, setup);
        setup.note = note;
        setupEnvelope (envelopes[slot], *envelopeBindingOf (slot), setup);
    }
}

//==============================================================================
void VantorelVoice::decideFreezing (const VoiceBlockValues& values) noexcept
{
    constexpr std::uint32_t modSlots = (1u << firstFilterEnvelopeSlot) - 1u;
    constexpr std::uint32_t otherSlots = ((1u << numVoiceEnvelopeSources) - 1u) & ~modSlots;
    const auto bit = [] (bool on, int slot) { return on ? 1u << slot : 0u; };

    std::uint32_t frozen = 0;
    for (int i = 0; i < 3; ++i)
    {
        frozen |= bit (values.oscillatorOff[i], firstOscEnvelopeSlot + i);
        const auto& f = values.filters[i];
        frozen |= bit (!f.on || (filterNodes[i].peak <= 1.0e-5f && !f.fed), firstFilterEnvelopeSlot + i);
        frozen |= bit (values.noiseOff[i], firstNoiseEnvelopeSlot + i);
    }
    // Nobody hears the sub while it is off or below audibility, nor a switched-off noise layer:
    // their envelopes only need to be where n ticks would have left them. A routed one runs.
    frozen |= bit (!sub.on || !(sub.level > 1.0e-4f), subEnvelopeSlot);
    const std::uint32_t routed = modulation.routedEnvelopeSlots();
    frozen &= ~routed;

    const std::uint32_t usedMod = values.usedEnvelopeSlots & modSlots;
    frozenSlots = frozen;
    tickingSlots = usedMod | (otherSlots & ~frozen);
    quietModSlots = modSlots & ~usedMod & ~routed;
    frozenParked &= frozen;
}

void VantorelVoice::advanceFrozenEnvelopes (int numSamples) noexcept
{
    for (std::uint32_t left = frozenSlots & ~frozenParked; left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        // Idle, or parked on the level it holds: n ticks would leave it as it is (an idle
        // envelope's ramp is taken afresh when it starts again).
        const auto& e = envelopes[k];
        if (e.segment < 0 ||
            (e.holding && e.segment + 1 < e.curve.count &&
             blockvalues::sameBits (e.output, e.curve.points[e.segment + 1].y * e.stages.depth)))
        {
            frozenParked |= 1u << k;
            continue;
        }
        envelopes[k].advance (numSamples);
    }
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

void VantorelVoice::runControlSources (int length) noexcept
{
    auto& chunk = *area;
    // Still LFOs have no stream: their routes read the held value.
    lfoStreams = modulation.anyVoiceLfoActive();
    if (lfoStreams)
    {
        for (int n = 0; n < length; ++n)
        {
            modulation.stepVoiceLfos();
            for (int i = 0; i < numVoiceLfos; ++i)
                chunk.lfo[i][n] = modulation.voiceLfoValue (i);
        }
    }

    // Envelopes do not depend on one another, so each runs over the stretch in turn, a kind of
    // slot at a time. A quiet mod envelope is passed over: only an envelope route reads its row,
    // and nothing moves it. Entry [0] of a row (the level before the stretch) is read only by the
    // routes of that envelope.
    // Only a sounding layer or sub reads its stream: it is filled when asked for.
    constexpr std::uint32_t askedSlots = noiseSlotBits | (1u << subEnvelopeSlot);
    const std::uint32_t present = slotsBelow (numVoiceEnvelopeSources) & ~quietModSlots;
    const std::uint32_t ticking = present & tickingSlots;
    for (std::uint32_t left = present & modulation.routedEnvelopeSlots(); left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        chunk.envelope[k][0] = envelopes[k].output;
    }
    for (std::uint32_t left = ticking; left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        auto& envelope = envelopes[k];
        float level;
        if (envelope.takeParkedLevel (level))
            holdEnvelopeRow (k, level, length);
        else
        {
            envelope.process (chunk.envelope[k] + 1, length);
            chunk.envelopeRowHeld[k] = 0;
        }
    }
    std::uint32_t owed = 0;
    for (std::uint32_t left = present & ~ticking & askedSlots; left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        const float output = envelopes[k].output;
        int& held = chunk.envelopeRowHeld[k];
        // Unless the row holds the level already.
        if (held >= length && sameBits (chunk.envelopeRowLevel[k], output))
            continue;
        chunk.envelope[k][length] = output;
        owed |= 1u << k;
        held = std::min (held, length - 1);
    }
    for (std::uint32_t left = present & ~ticking & ~askedSlots; left != 0; left &= left - 1)
    {
        const int k = __builtin_ctz (left);
        const auto& envelope = envelopes[k];
        if (((modSlotBits >> k) & 1u) == 0 || envelope.segment >= 0)
            holdEnvelopeRow (k, envelope.output, length);
        else
        {
            chunk.envelope[k][1] = 0.0f; // an idle mod envelope that does not run
            if (!sameBits (chunk.envelopeRowLevel[k], 0.0f))
                chunk.envelopeRowHeld[k] = 0;
        }
    }
    owedSlots = owed;

    // Glide ratio per sample.
    float* amount = chunk.scratch[0];
    const bool glideMoves = modulatedChunk (dest.portaAmount, engine->portaAmount, 0.0f, readInSourceStage, amount);
    const bool glides = glideMoves || amount[0] > 0.001f;

    // The note's age per sample, which only a glide and the per-sample pitch read; the age runs
    // on sample by sample either way.
    const float dt = 1.0f / std::max ((float)rate(), 1.0f);
    if (glides || pitchPerSample)
        for (int n = 0; n < length; ++n)
        {
            chunk.age[n] = noteAge;
            noteAge += dt;
        }
    else
        noteAge = addRepeatedly (noteAge, dt, length);

    if (glides)
    {
        for (int n = 0; n < length; ++n)
            chunk.glide[n] = glideRatio (chunk.age[n], amount[glideMoves ? n : 0]);
        chunk.glideOnes = 0;
    }
    else
    {
        // The shared stretch often holds its ones from the voice before.
        if (chunk.glideOnes < length)
            std::fill (chunk.glide, chunk.glide + length, 1.0f);
        chunk.glideOnes = std::max (chunk.glideOnes, length);
    }

    // Per-sample "pitch" deviation from the block offset.
    chunk.pitchDeviates = false;
    if (pitchPerSample && modulation.isActive (dest.pitch))
    {
        chunkOffsets (dest.pitch, readInSourceStage, chunk.pitchDeviation);
        for (int n = 0; n < length; ++n)
            chunk.pitchDeviation[n] -= blockPitchOffset;
        chunk.pitchDeviates = true;
        chunk.deviationZeros = 0;
    }
    else
    {
        if (chunk.deviationZeros < length)
            std::fill (chunk.pitchDeviation, chunk.pitchDeviation + length, 0.0f);
        chunk.deviationZeros = std::max (chunk.deviationZeros, length);
    }
}

void VantorelVoice::holdEnvelopeRow (int slot, float level, int length) noexcept
{
    auto& chunk = *area;
    int& held = chunk.envelopeRowHeld[slot];
    if (!sameBits (chunk.envelopeRowLevel[slot], level))
    {
        held = 0;
        chunk.envelopeRowLevel[slot] = level;
    }
    if (held < length)
    {
        float* row = chunk.envelope[slot] + 1;
        std::fill (row + held, row + length, level);
        held = length;
    }
}

const float* VantorelVoice::envelopeStream (int slot) noexcept
{
    auto& chunk = *area;
    float* stream = chunk.envelope[slot];
    if (((owedSlots >> slot) & 1u) != 0)
    {
        holdEnvelopeRow (slot, stream[chunk.length], chunk.length);
        owedSlots &= ~(1u << slot);
    }
    return stream + 1;
}

void VantorelVoice::chunkOffsets (int d, EnvelopeTiming timing, float* out) noexcept
{
    auto& chunk = *area;
    // The routed rows still owed are filled before anything reads them.
    for (std::uint32_t left = owedSlots & modulation.routedEnvelopeSlots(); left != 0; left &= left - 1)
        envelopeStream (__builtin_ctz (left));
    // Filter envelopes tick after the sources and the noise layers, noise envelopes inside the
    // noise stage: a source stage reads them as they were before this sample.
    const std::uint32_t beforeTick = timing == readInSourceStage  ? filterSlotBits | noiseSlotBits
                                     : timing == readInNoiseStage ? filterSlotBits
                                                                  : 0u;
    VoiceSourceStreams streams;
    for (int i = 0; i < numVoiceLfos; ++i)
        streams.lfo[i] = lfoStreams ? chunk.lfo[i] : nullptr;
    for (int k = 0; k < numVoiceEnvelopeSources; ++k)
        streams.envelopes[k] = &chunk.envelope[k][1 - (int)((beforeTick >> k) & 1u)];
    modulation.fillOffsets (d, chunk.start, chunk.length, streams, envelopeLevels, out);
}

bool VantorelVoice::routedChunk (int d, ParamPtr source, float fallback, EnvelopeTiming timing,
                                 float* out) noexcept
{
    auto& chunk = *area;
    // A value that held on an earlier stretch of this render call holds on this one (a call of
    // one stretch keeps none).
    const auto generation = callInStretches ? modulation.generation() : 0u;
    auto& memo = heldValues[(unsigned)d % (unsigned)numHeldValues];
    if (generation != 0 && memo.generation == generation && memo.destination == d && memo.source == source &&
        memo.fallback == fallback)
    {
        out[0] = memo.value;
        return false;
    }

    const float base = modulation.cachedValue (d, source, fallback);
    const bool moves = modulation.movesWithinCall (d);
    if (!moves)
    {
        // Every sample's offset is this one: the constant paths give the per-sample result.
        const float offset = modulation.isActive (d) ? modulation.modulationOffset (d, chunk.start, envelopeLevels) : 0.0f;
        out[0] = modulation.isActive (d) ? clamp01 (base + offset) : clamp01 (base);
        if (generation != 0)
            memo = {generation, d, source, fallback, out[0]};
        return false;
    }

    // Without routes of its own the voice reads what every voice of the pass reads.
    auto* cache = modulation.routeFlags (d) == 0 ? modulation.cacheInUse() : nullptr;
    if (cache != nullptr)
    {
        auto& row = cache->globalRow (d);
        if (row.holds (modulation.generation(), d, chunk.start, chunk.length, base))
        {
            std::copy (row.values, row.values + chunk.length, out);
            return true;
        }
    }

    chunkOffsets (d, timing, chunk.offsets);
    for (int n = 0; n < chunk.length; ++n)
        out[n] = clamp01 (base + chunk.offsets[n]);
    if (cache != nullptr && chunk.length <= maxVoiceStretch)
    {
        auto& row = cache->globalRow (d);
        row.generation = modulation.generation();
        row.destination = d;
        row.start = chunk.start;
        row.length = chunk.length;
        row.base = base;
        std::copy (out, out + chunk.length, row.values);
    }
    return true;
}
} // namespace vantorel
