/*
 * Runs the slots of an effect rack over three parallel lanes, one serial and two buses, and mixes
 * them back into the main buffer. For each block, processFxBus turns parameters into RackSettings,
 * processRackSamples fills the lanes from main and runs the sample-rate effects, and
 * processRackLanes adds block effects, reverb and convolution before writing main. The last step
 * subtracts the sends from the buses, so main must still hold its input until then. Ramps, sleep
 * flags and requested convolution settings live per slot in states and carry over between blocks.
 * Call prepare first: it sizes the work buffers, and their length caps the samples handled per
 * block.
 */
#include "engine/effects/EffectRack.h"

#include "engine/core/DspMath.h"
#include "engine/core/FxParamIndex.h"
#include "engine/core/ModDestinations.h"
#include "engine/effects/DelayLine.h"
#include "engine/effects/EqualPowerPan.h"
#include "engine/effects/PitchEffect.h"
#include "engine/effects/RackDelay.h"
#include "engine/effects/RackKernels.h"
#include "engine/effects/SpectralEffect.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
using namespace fxparam;

namespace
{
// Peaks below this, about -160 dB relative to 1.0, count as silence when a lane effect decides
// whether to sleep.
constexpr float silenceThreshold = 1.0e-8f;
// Upper bound for a slot's count of silent samples. The sum is made in 64 bits and clipped to
// this, so it still fits 32 bits however long the silence lasts.
constexpr std::int64_t silenceCap = 1 << 30;
// The index of each rack type's mix parameter.
int mixIndexOf (int type) noexcept
{
    switch (type)
    {
        case fxRuin: return ruinMix;
        case fxReson: return resonMix;
        case fxFilter: return filterMix;
        default: return chorusMix; // every other rack type keeps its mix third

    }
}

// These two types run on a whole lane at once in processLaneBlock, so they are kept out of the
// sample-rate entries.
bool isLaneBlockType (int type) noexcept { return type == fxReverb || type == fxConv; }

bool isSampleRackType (int type) noexcept
{
    // Relies on the numbering of the types: 0 is an empty slot, and types from fxString upwards
    // are refused even if their rack flag is 1. The range test must come before the table lookup,
    // because it guards the index.
    return type > 0 && type < numFxTypes && fxTypes[type].rack == 1 && ! isLaneBlockType (type) && type < fxString;
}

// Splits 0..1 into count equal steps. With count 4, 0.5 gives 2, while 1.0 gives 4 and is pulled
// back to 3, the last valid choice.
int choiceOf (float x, int count) noexcept
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // up at choice 0.
    if (! (x >= 0.0f))
        return 0;
    return juce::jmin (count - 1, (int) (juce::jmin (x, 1.0f) * (float) count));
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    // A buffer flagged as cleared is known to be zero, so the scan over its samples can be
    // skipped.
    if (buffer.hasBeenCleared())
        return 0.0f;
    float peak = 0.0f;
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, n));
    return peak;
}

// out[i] = in[i] * send plus the input's sample (zero past its end, when cleared or absent), with
// the input's checks made once for the block.
void sendWithInput (const float* in, float send, const juce::AudioBuffer<float>* input, int channel, float* out,
                    int n) noexcept
{
    int given = 0;
    const float* from = nullptr;
    if (input != nullptr && ! input->hasBeenCleared() && input->getNumChannels() > 0)
    {
        // The input may be shorter than the block. Samples up to given get the input added, and
        // the second loop covers the rest without reading past its end.
        given = juce::jlimit (0, n, input->getNumSamples());
        // A mono input feeds both channels, since the channel index is held at the last one it
        // has.
        from = input->getReadPointer (juce::jmin (channel, input->getNumChannels() - 1));
    }
    for (int i = 0; i < given; ++i)
        out[i] = in[i] * send + from[i];
    // The added zero matters: it turns a -0 product into +0. Subtracting the send again later then
    // gives +0, which the empty-bus shortcut in processRackLanes depends on for identical bits.
    for (int i = given; i < n; ++i)
        out[i] = in[i] * send + 0.0f;
}

// Gains that stay constant over a block. gainA feeds lane A's meter and its separate output, while
// directA is what lane A adds to the main pair; directA is 0 when A is chained into B.
struct LaneMixGains
{
    float sendA, sendB, widthA, widthB, gainA, gainB, directA, dry, panAL, panAR, panBL, panBR;
};

// One piece of the lanes' mix back into the main pair. Every output is its own buffer (the two
// main inputs may be one channel, but are only read), so the loop vectorises.
void mixLanePiece (const LaneMixGains& g, int count, const float* __restrict duckGain, const float* __restrict s0,
                   const float* __restrict s1, const float* __restrict a0In, const float* __restrict a1In,
                   const float* __restrict b0In, const float* __restrict b1In, const float* __restrict m0,
                   const float* __restrict m1, float* __restrict aSend0, float* __restrict aSend1,
                   float* __restrict bSend0, float* __restrict bSend1, float* __restrict aOut0, float* __restrict aOut1,
                   float* __restrict bOut0, float* __restrict bOut1, float* __restrict dOut0, float* __restrict dOut1,
                   float* __restrict left, float* __restrict right, float* __restrict meterA0,
                   float* __restrict meterA1, float* __restrict meterB0, float* __restrict meterB1) noexcept
{
    // Local copies let the compiler keep the gains in registers, as writes through the float
    // outputs cannot then appear to change them.
    const float sendA = g.sendA, sendB = g.sendB, widthA = g.widthA, widthB = g.widthB, gainA = g.gainA,
                gainB = g.gainB, directA = g.directA, dry = g.dry, panAL = g.panAL, panAR = g.panAR,
                panBL = g.panBL, panBR = g.panBR;
    for (int i = 0; i < count; ++i)
    {
        // Takes the dry send back out, leaving what the voices and effects added to the bus. With
        // an input of 0.5, a send of 1 and a bus at 0.6, 0.1 remains. m0 and m1 must therefore be
        // the same main samples that processRackSamples read.
        const float a0 = a0In[i] - m0[i] * sendA, a1 = a1In[i] - m1[i] * sendA;
        const float b0 = b0In[i] - m0[i] * sendB, b1 = b1In[i] - m1[i] * sendB;
        // The send outputs are taken here, before ducking, width, level and pan.
        aSend0[i] = a0;
        aSend1[i] = a1;
        bSend0[i] = b0;
        bSend1[i] = b1;

        const float d = duckGain[i];
        // Width scales only the difference between the channels. For 0.6 and 0.2, mid is 0.4 and
        // side 0.2: width 1 returns 0.6 and 0.2, width 0 gives 0.4 on both, and width 2 gives 0.8
        // and 0.0.
        const float midA = (a0 + a1) * 0.5f, sideA = (a0 - a1) * 0.5f * widthA;
        const float aL = (midA + sideA) * d, aR = (midA - sideA) * d;
        const float midB = (b0 + b1) * 0.5f, sideB = (b0 - b1) * 0.5f * widthB;
        const float bL = (midB + sideB) * d, bR = (midB - sideB) * d;

        // The meters see the level after gain but before pan, so panning a lane does not move its
        // meter.
        meterA0[i] = aL * gainA;
        meterA1[i] = aR * gainA;
        meterB0[i] = bL * gainB;
        meterB1[i] = bR * gainB;
        aOut0[i] = aL * gainA * panAL;
        aOut1[i] = aR * gainA * panAR;
        bOut0[i] = bL * gainB * panBL;
        bOut1[i] = bR * gainB * panBR;
        dOut0[i] = dry * s0[i];
        dOut1[i] = dry * s1[i];

        // Ducking is already inside aL and bL; the dry part is not ducked. The result goes to
        // separate arrays because main is still an input of this loop.
        left[i] = aL * directA * panAL + bL * gainB * panBL + dry * s0[i];
        right[i] = aR * directA * panAR + bR * gainB * panBR + dry * s1[i];
    }
}
} // namespace

void EffectRack::bind (const GlobalBindings* g, const FxRackBindings* r, const std::atomic<float>* modulationOffsets,
                       const juce::AudioBuffer<float>* modulationBuffers, const RackResources& lent) noexcept
{
    // Only pointers are kept for the parameters and modulation, so what they point to must outlive
    // the processing calls. Null pointers are allowed for these: the readers below fall back to
    // defaults, zero offsets or an empty slot binding.
    globals = g;
    rackBindings = r;
    offsets = modulationOffsets;
    modulationRows = modulationBuffers;
    resources = lent;
}

void EffectRack::prepare (double newSampleRate, int maximumBlockSize)
{
    // A rate of zero or less is replaced by 44100, as later code divides by the rate and derives
    // delay lengths from it.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int n = juce::jmax (1, maximumBlockSize);
    for (auto* buffer : { &busA, &busB, &serialLane, &scratch, &busASendBuffer, &busBSendBuffer, &dryOutBuffer,
                          &laneAOutBuffer, &laneBOutBuffer })
    {
        // The last argument lets a smaller size reuse the memory already held. Old contents are
        // not kept, so the clear that follows is needed to start from silence.
        buffer->setSize (2, n, false, false, true);
        buffer->clear();
    }

    for (int s = 0; s < numFxSlots; ++s)
        for (int t = 0; t < numFxTypes; ++t)
            states[s].reset (t);

    // Shared tables the effects would otherwise build on first use, on the audio thread.
    juce::ignoreUnused (spectralWindow(), grainWindow(), oversamplingKernel (2), oversamplingKernel (4));

    // Zeroes the stored meter values, so a reading from before the call does not linger.
    busMeters[0].exchange (0.0f);
    busMeters[1].exchange (0.0f);
}

void EffectRack::resetSlot (int slot, int type) noexcept
{
    if (slot < 0 || slot >= numFxSlots)
        return;
    // Resets the slot's own state first, then just those lent resources that the given type uses.
    // A slot number outside the rack is ignored, and lent resources are checked because the rack
    // does not own them.
    states[slot].reset (type);

    if (resources.lines != nullptr)
    {
        auto& lines = resources.lines[slot];
        if (type == fxDelay)
            lines.delay.clear();
        else if (type == fxChorus)
            lines.chorus.clear();
        else if (type == fxFlanger)
            lines.flanger.clear();
        else if (type == fxReverb || type == fxConv)
            lines.preDelay.clear();
    }
    if (type == fxReverb && resources.reverbs != nullptr)
        resources.reverbs[slot].reset();
    if (type == fxConv && resources.convolutions[slot] != nullptr)
        resources.convolutions[slot]->reset();
}

FxSlotParams EffectRack::slotParams (int slot) const noexcept
{
    // Builds a small view for one slot that bundles its bindings with the shared modulation.
    // Without rack bindings the slot pointer is null.
    return { rackBindings != nullptr ? rackBindings->slots[slot] : nullptr, offsets, modulationRows, slot };
}

float EffectRack::offsetOf (int destination) const noexcept
{
    // A relaxed load is enough, as each offset is read as an independent value and orders no other
    // memory.
    return offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
}

float EffectRack::slotMixValue (int slot, int type, int index) const noexcept
{
    const auto params = slotParams (slot);
    // A slot that is switched off reports a mix of 0 rather than being dropped. processRackSamples
    // can then ramp from the previous mix down to 0 instead of cutting the effect off.
    return params.isOn() ? params.modulated (type, index) : 0.0f;
}

void EffectRack::clearBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    // The cleared flag saves writing zeros again over a buffer that already holds them.
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

void EffectRack::clearForSleep() noexcept
{
    clearBuffer (busASendBuffer);
    clearBuffer (busBSendBuffer);
    busMeters[0].exchange (0.0f);
    busMeters[1].exchange (0.0f);
}

SilenceSignals EffectRack::silenceSignals() const noexcept
{
    // Returns the addresses of member buffers, not copies. What they hold changes when the next
    // block is processed.
    return { &busASendBuffer, &busBSendBuffer, &dryOutBuffer, &laneAOutBuffer, &laneBOutBuffer };
}

// Lists the sample-rate slots in the order they will run and returns how many there are. Buses are
// numbered 0 for A, 1 for B and 2 for serial. chainIndex receives the position of the first B
// entry when chaining; otherwise it equals the count, so no entry matches it.
int EffectRack::collectRackEntries (const FxSlotConfig& rack, bool chainAB, Entry (&entries)[numFxSlots],
                                    int& chainIndex) noexcept
{
    int count = 0;
    const auto busOf = [] (int lane) { return lane == fxLaneBusA ? 0 : lane == fxLaneBusB ? 1 : 2; };

    // Unchained lanes do not feed each other here, so plain slot order is enough.
    if (! chainAB)
    {
        for (int s = 0; s < numFxSlots; ++s)
            if (isSampleRackType (rack.type[s]))
                entries[count++] = { rack.type[s], s, busOf (rack.lane[s]) };
        chainIndex = count;
        return count;
    }

    // Serial first, then A, then B: B must come after all of A because it takes A's result. With
    // slot 0 on B, slot 1 on A and slot 2 serial, the order is slots 2, 1, 0 and chainIndex is 2.
    // Within a lane, slot order is kept.
    for (const int bus : { 2, 0, 1 })
    {
        if (bus == 1)
            chainIndex = count;
        for (int s = 0; s < numFxSlots; ++s)
            if (isSampleRackType (rack.type[s]) && busOf (rack.lane[s]) == bus)
                entries[count++] = { rack.type[s], s, bus };
    }
    return count;
}

namespace
{
// REVERB and CONV: the room's size, damping, width and pre-delay; REVERB's type and low cut.
template <typename Modulated>
void prepareRoomSettings (RackSlotSettings& s, bool reverb, float select, const Modulated& m, int lineLength, float sr,
                          double srSafe) noexcept
{
    if (reverb)
    {
        s.size = m (reverbSize);
        s.damp = m (reverbDamp);
        // typeSelect keeps the raw choice value in thirds: 0, 1, 2.
        s.typeSelect = select < 0.34f ? 0 : select < 0.67f ? 1 : 2;
        // Maps 0..1 to 0..2, so a parameter of 0.5 means unchanged width.
        s.width = 2.0f * m (reverbWidth);
        const float loCut = m (reverbLoCut);
        // The cut runs exponentially from 20 Hz up to 1200 Hz and is turned into a one-pole
        // coefficient. At 0.001 or less the coefficient is exactly 0, the same value
        // processLaneBlock passes for CONV.
        s.loCutCoefficient = loCut <= 0.001f
                                 ? 0.0f
                                 : (float) (1.0 - std::exp (-twoPi * 20.0 * std::pow (60.0, (double) loCut) / srSafe));
    }
    else
    {
        s.size = m (convSize);
        s.damp = m (convDamp);
        s.width = 2.0f * m (convWidth);
    }
    const float pre = juce::jlimit (0.0f, 1.0f, m (reverb ? (int) reverbPre : (int) convPre));
    // A full parameter means 0.25 s. At 48000 Hz, 0.4 gives 4800 samples, held to the last index
    // of the ring; a missing ring has length 0 and yields no delay.
    s.preDelaySamples = juce::jlimit (0, juce::jmax (lineLength - 1, 0), (int) std::lround (pre * 0.25f * sr));
}

// RESON: three bands spread up from the base frequency, tilted, with a shared damping.
template <typename Modulated>
void prepareResonSettings (RackSlotSettings& s, const Modulated& m, float sr, double srSafe) noexcept
{
    // The base runs exponentially from 40 to 6000 Hz. Spread sets a ratio of 1 to 3 between
    // neighbouring bands: a base of 200 Hz with spread 0.5 has ratio 2 and gives 200, 400 and 800
    // Hz.
    const float f0 = 40.0f * std::pow (150.0f, m (resonFreq));
    const float z = m (resonSpread);
    const float f[3] = { f0, f0 * (1.0f + 2.0f * z), f0 * (1.0f + 2.0f * z) * (1.0f + 2.0f * z) };
    const float t = 2.0f * m (resonTilt) - 1.0f;
    for (int k = 0; k < 3; ++k)
    {
        // The quarter-rate ceiling keeps the sine's argument at or below pi/4, so the coefficient
        // cannot exceed about 1.414. The inner maximum keeps the limits in order at very low
        // sample rates.
        const float fk = juce::jlimit (20.0f, juce::jmax (20.0f, 0.25f * sr), f[k]);
        s.bandCoefficient[k] = 2.0f * std::sin (juce::MathConstants<float>::pi * fk / (float) srSafe);
        // Tilt can only turn a band down, since gains are clipped at 1. With t at 0.5 the bands
        // get 0.5, 1 and 1; with t at -0.5 they get 1, 1 and 0.5.
        s.bandGain[k] = juce::jlimit (0.0f, 1.0f, 1.0f + t * (float) (k - 1));
    }
    // Resonance lowers the damping exponentially, from 1 at 0 to 1/60 at 1. The limits hold it
    // there if the parameter goes beyond its range.
    s.damping = 1.0f / juce::jlimit (1.0f, 60.0f, std::pow (60.0f, m (resonRes)));
}
} // namespace

RackSettings EffectRack::prepareRackSlots (const FxSlotConfig& rack, const RackBlock& block) noexcept
{
    // Every slot starts from defaults, so slots skipped in the loop still have defined settings.
    // The globals come before the loop because the delay case needs the shared feedback.
    RackSettings settings;
    initRackSlotSettings (settings.slots);

    // Without a plan no route exists, so both sends become 0.
    const auto routed = [&block] (int from, int to) { return block.plan != nullptr && block.plan->hasRoute (from, to); };
    const auto modulatedGlobal = [this] (ParamPtr p, float fallback, int destination)
    { return juce::jlimit (0.0f, 1.0f, paramOr (p, fallback) + offsetOf (destination)); };

    if (globals != nullptr)
    {
        const float send = modulatedGlobal (globals->fxSend, 1.0f, destFxSend);
        // The send level is shared, but each bus receives it only if the plan routes the serial
        // lane there.
        settings.sendA = routed (moduleFxSerial, moduleFxBusA) ? send : 0.0f;
        settings.sendB = routed (moduleFxSerial, moduleFxBusB) ? send : 0.0f;
        settings.feedback = modulatedGlobal (globals->fxFeedback, 0.0f, destFxFeedback);
        settings.duck = modulatedGlobal (globals->fxDuck, 0.0f, destFxDuck);
        // Chaining can come from the switch or from a route between the buses in the plan.
        settings.chainAB = paramOr (globals->fxChainAB, 0.0f) > 0.5f || routed (moduleFxBusA, moduleFxBusB);
        settings.laneALevel = juce::jlimit (0.0f, 1.0f, paramOr (globals->fxLaneA, 1.0f));
    }

    const float sr = (float) sampleRate;
    const double srSafe = juce::jmax (sampleRate, 1.0);

    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        const int type = rack.type[slot];
        if (type <= 0 || type >= numFxTypes || fxTypes[type].rack != 1)
            continue;

        auto& s = settings.slots[slot];
        const auto params = slotParams (slot);
        const auto m = [&] (int index) { return params.modulated (type, index); };
        // Both values start at the block's target. The ramp's starting point is held in the slot's
        // state, not here.
        s.mixTarget = s.mix = slotMixValue (slot, type, mixIndexOf (type));

        switch (type)
        {
            case fxChorus:
                s.rateHz = 0.1f + 7.9f * m (chorusRate);
                // Delay times are converted to samples: at 48000 Hz the 14 ms centre is 672
                // samples, and a full depth of 9 ms is 432, so the sweep stays above zero delay.
                s.baseDelay = 0.014f * sr;
                s.depthSamples = 0.009f * m (chorusDepth) * sr;
                // The upper bound keeps the loop gain below 1 even if modulation pushes the
                // parameter past 1.
                s.feedback = juce::jmin (0.7f * m (chorusFeedback), 0.7f);
                s.phaseOffset = 0.5f * m (chorusWidth);
                // Squaring gives finer control at the low end, and the floor of 0.004 stops the
                // coefficient from reaching zero.
                s.toneCoefficient = juce::jmax (0.004f, m (chorusTone) * m (chorusTone));
                break;
            case fxFlanger:
                s.rateHz = 0.05f + 3.95f * m (flangerRate);
                s.baseDelay = 0.0036f * sr;
                s.depthSamples = 0.005f * m (flangerDepth) * sr;
                s.feedback = juce::jmin (0.85f * m (flangerFeedback), 0.85f);
                s.phaseOffset = 0.5f * m (flangerWidth);
                // The parameter acts as a two-way switch: from 0.5 upwards the sign is negative.
                s.polaritySign = (int) (juce::jmin (m (flangerPolarity), 1.0f) * 2.0f) >= 1 ? -1.0f : 1.0f;
                break;
            case fxPhaser:
                s.rateHz = 0.05f + 5.95f * m (phaserRate);
                s.depth = m (phaserDepth);
                // Quarters of the range pick 2, 4, 6 or 8 stages. At 0.5 the result is 2 + 2 * 2 =
                // 6; a full 1.0 would give 10, hence the cap.
                s.stages = juce::jmin (2 + 2 * (int) (juce::jmin (m (phaserStages), 1.0f) * 4.0f), 8);
                s.feedback = juce::jmin (0.9f * m (phaserFeedback), 0.9f);
                s.centre = 0.05f + 0.39999998f * m (phaserCentre);
                s.phaseOffset = 0.5f * m (phaserSpread);
                break;
            case fxExciter:
                s.drive = m (exciterDrive);
                s.tone = m (exciterTone);
                s.harmonics = m (exciterHarmonics);
                // Exponential from 800 Hz towards 20 kHz. At the very top the coefficient becomes
                // 0 instead of being computed.
                s.focusCoefficient = m (exciterFocus) >= 0.999f ? 0.0f
                                                     : (float) (1.0 - std::exp (-twoPi * 800.0 * std::pow (25.0, (double) m (exciterFocus)) / srSafe));
                s.gate = 0.25f * m (exciterGate);
                break;
            case fxCrush:
                s.bits = bitsFromValue (m (crushBits));
                // A rate of 1 holds each sample for 1 step, 0.5 for 25 and 0 for 49; the hold
                // never drops below 1.
                s.holdSamples = juce::jmax (1, (int) std::lround (1.0f + (1.0f - m (crushRate)) * 48.0f));
                s.toneCoefficient = juce::jmax (0.004f, m (crushTone) * m (crushTone));
                break;
            case fxDelay:
            {
                const int length = resources.lines != nullptr ? resources.lines[slot].delay.length : 0;
                // The ring's length goes along with the settings and is 0 when no lines are lent.
                // The shared feedback and the tempo are passed in because they belong to the
                // block, not the slot.
                prepareDelaySettings (s, params, sampleRate, length, settings.feedback, block.tempo);
                break;
            }
            case fxReverb:
            case fxConv:
            {
                const int lineLength = resources.lines != nullptr ? resources.lines[slot].preDelay.length : 0;
                // The reverb type is read with value rather than modulated, unlike the other
                // settings. The same read happens for CONV, where its result is not used.
                prepareRoomSettings (s, type == fxReverb, params.value (type, reverbType), m, lineLength, sr, srSafe);
                break;
            }
            case fxRuin:
                // Drive covers 0 to 48 dB, converted to a linear factor: 0.5 means 24 dB, about
                // 15.8 times.
                s.gain = std::pow (10.0f, 48.0f * m (ruinDrive) / 20.0f);
                s.mode = juce::jmin (2, (int) (juce::jmin (m (ruinMode), 1.0f) * 3.0f));
                s.bias = 2.0f * m (ruinBias) - 1.0f;
                s.tone = m (ruinTone);
                break;
            case fxFilter:
            {
                s.model = choiceOf (m (filterType), numFilterModels);
                // The slope choice is resolved against the model, so the model has to be set
                // first.
                s.stageCount = resolveFilterStages (s.model, choiceOf (m (filterSlope), 4));
                s.character = m (filterCharacter);
                s.cutoff = m (filterCutoff);
                s.resonance = m (filterRes);
                break;
            }
            case fxRing:
                // The frequency runs exponentially from 0.5 to 4000 Hz. Dividing by the sample
                // rate gives the step in cycles per sample.
                s.ringStep = 0.5f * std::pow (8000.0f, m (ringFreq)) / (float) srSafe;
                s.shape = m (ringShape);
                s.spread = 0.5f * m (ringSpread);
                s.ringFeedback = juce::jmin (0.8f * m (ringFeedback), 0.8f);
                break;
            case fxReson:
                prepareResonSettings (s, m, sr, srSafe);
                break;
            case fxShift:
            {
                const float range = (int) (juce::jmin (m (shiftRange), 1.0f) * 2.0f) >= 1 ? 1000.0f : 40.0f;
                // The shift is centred: 0.5 means none, and with the 40 Hz range 0.75 gives +20
                // Hz. The upper half of the range switch selects 1000 Hz instead.
                s.shiftStep = (-range + 2.0f * range * m (shiftFreq)) / (float) srSafe;
                s.shiftSpread = 0.5f * m (shiftSpread);
                s.shiftFeedback = juce::jmin (0.85f * m (shiftFeedback), 0.85f);
                break;
            }
            default:
                break;
        }
    }

    return settings;
}

void EffectRack::processRackSamples (juce::AudioBuffer<float>& main, int numSamples, RackSettings& settings,
                                     const FxSlotConfig& rack, const RackBlock& block) noexcept
{
    // Clipping to the prepared length keeps the lane writes within their buffers if a longer block
    // arrives; later samples of main are then left alone.
    const int n = juce::jmin (numSamples, main.getNumSamples(), busA.getNumSamples());
    const int channels = juce::jmin (2, main.getNumChannels());
    if (n <= 0 || channels == 0)
        return;

    Entry entries[numFxSlots];
    int chainIndex = 0;
    const int count = collectRackEntries (rack, settings.chainAB, entries, chainIndex);

    // The lanes' inputs: the main buffer on the serial lane, plus the sends and the voices'
    // bus inputs on the buses.
    float* ser[2] = { serialLane.getWritePointer (0), serialLane.getWritePointer (1) };
    float* a[2] = { busA.getWritePointer (0), busA.getWritePointer (1) };
    float* b[2] = { busB.getWritePointer (0), busB.getWritePointer (1) };
    for (int c = 0; c < channels; ++c)
    {
        const int ch = juce::jmin (c, 1);
        const float* in = main.getReadPointer (c);
        std::copy (in, in + n, ser[c]);
        sendWithInput (in, settings.sendA, block.busAInput, ch, a[c], n);
        sendWithInput (in, settings.sendB, block.busBInput, ch, b[c], n);
    }

    // With A chained into B, B takes what A's rack entries added, before B's own entries.
    const bool chained = settings.chainAB && chainIndex < count;
    // Snapshots lane A after its send and voice input are in but before any effect has run. The
    // difference against this copy is what gets passed to B.
    if (chained)
        for (int c = 0; c < channels; ++c)
            scratch.copyFrom (c, 0, busA, c, 0, n);

    const bool stereo = main.getNumChannels() > 1;
    for (int k = 0; k < count; ++k)
    {
        // Happens once, after the last A entry and before the first B entry. Subtracting the
        // snapshot leaves A's send and voice input out of B: a sample that went from 0.5 to 0.7
        // adds 0.2 times lane A's level.
        if (chained && k == chainIndex)
            for (int c = 0; c < channels; ++c)
            {
                const float* a0 = scratch.getReadPointer (c);
                for (int i = 0; i < n; ++i)
                    b[c][i] += (a[c][i] - a0[i]) * settings.laneALevel;
            }

        const auto& e = entries[k];
        auto& st = states[e.slot];
        const auto& s = settings.slots[e.slot];
        auto* lines = resources.lines != nullptr ? &resources.lines[e.slot] : nullptr;

        RackRun run;
        run.lane = e.bus == 0 ? a : e.bus == 1 ? b : ser;
        run.channels = channels;
        run.numSamples = n;
        // The mix ramps from the last block's target to this one's over n samples, which avoids a
        // step. A negative previous mix means there is nothing to ramp from, so the ramp starts at
        // its target.
        run.mix = { st.previousMix >= 0.0f ? st.previousMix : s.mixTarget, s.mixTarget, n };
        run.state = &st;
        run.settings = &s;
        run.lines = lines;
        run.sampleRate = sampleRate;
        run.oversampling = block.oversampling;
        run.stereo = stereo;
        if (auto* runner = rackRunnerFor (e.type))
            runner (run);

        // Every ring of the slot moves one step per sample; the runner moved its own.
        if (lines != nullptr)
        {
            // The runner's own ring is left out, or it would advance twice. With length 48000, an
            // index of 47990 moves by 64 to 54. The pre-delay ring is not in this list, as
            // processLaneBlock hands it to DelayLine::process.
            const auto* own = rackLineOf (e.type, *lines);
            for (auto* line : { &lines->chorus, &lines->flanger, &lines->delay })
                if (line != own && line->length > 0)
                    line->writeIndex = (line->writeIndex + n) % line->length;
        }
    }

    // The lanes are treated as stereo from here on, so a mono input must fill the second channel
    // as well; otherwise the width and pan maths would read stale or empty data.
    if (channels == 1)
    {
        busA.copyFrom (1, 0, busA, 0, 0, n);
        busB.copyFrom (1, 0, busB, 0, 0, n);
        serialLane.copyFrom (1, 0, serialLane, 0, 0, n);
    }

    for (int k = 0; k < count; ++k)
    {
        auto& s = settings.slots[entries[k].slot];
        // Stored after all entries have run, so the next block's ramp begins where this one ended.
        states[entries[k].slot].previousMix = s.mixTarget;
        s.mix = s.mixTarget;
    }
}

void EffectRack::processLaneBlock (int slot, int type, juce::AudioBuffer<float>& lane, int numSamples,
                                   const RackSlotSettings& s) noexcept
{
    auto& st = states[slot];
    const int channels = juce::jmin (lane.getNumChannels(), 2);
    if (channels == 0 || scratch.getNumSamples() < numSamples || resources.lines == nullptr)
        return;

    // Measured before the effect writes to the lane, so it describes the input alone.
    const bool quiet = peakOf (lane, channels, numSamples) < silenceThreshold;
    const bool off = ! slotParams (slot).isOn() && s.mix <= 0.0f;
    // Sleeps at once when the slot is off with no mix left, or after half a second of silence,
    // which is 24000 samples at 48000 Hz. The count covers input and wet signal together, so a
    // ringing tail keeps the effect awake. A sleeping effect leaves the lane as it is.
    if (off || (quiet && st.silentSamples >= (std::int32_t) (sampleRate * 0.5)))
    {
        st.asleep = true;
        return;
    }
    // On waking, the engine is reset so that remains of the sound from before the sleep are not
    // heard.
    if (st.asleep)
    {
        if (type == fxReverb && resources.reverbs != nullptr)
            resources.reverbs[slot].reset();
        if (type == fxConv && resources.convolutions[slot] != nullptr)
            resources.convolutions[slot]->reset();
        st.asleep = false;
    }

    // Works on a copy, as the lane's untouched samples are needed for the mix below. Both channels
    // are filled even from a one-channel lane because the convolution takes two.
    if (lane.hasBeenCleared())
        scratch.clear();
    else
        for (int c = 0; c < 2; ++c)
            scratch.copyFrom (c, 0, lane, juce::jmin (c, channels - 1), 0, numSamples);

    DelayLine::process (resources.lines[slot].preDelay, scratch, numSamples, s.preDelaySamples,
                        type == fxReverb ? s.loCutCoefficient : 0.0f);

    if (type == fxReverb && resources.reverbs != nullptr)
    {
        auto& reverb = resources.reverbs[slot];
        // The reverb type does no more than scale the room size: a size of 0.8 becomes 0.6, 0.736
        // or 0.8.
        const float f = s.typeSelect == 0 ? 0.75f : s.typeSelect == 1 ? 0.92f : 1.0f;
        CombReverb::Parameters p;
        p.roomSize = juce::jlimit (0.0f, 1.0f, f * s.size);
        p.damping = s.damp;
        p.wetLevel = 1.0f / 3.0f;
        // No dry signal from the reverb itself, since the slot's mix adds it at the end.
        p.dryLevel = 0.0f;
        p.width = juce::jlimit (0.0f, 1.0f, s.width * 0.5f);
        p.freezeMode = 0.0f;
        reverb.setParameters (p);
        if (channels > 1)
            reverb.processStereo (scratch.getWritePointer (0), scratch.getWritePointer (1), numSamples);
        else
            reverb.processMono (scratch.getWritePointer (0), numSamples);
    }
    else if (type == fxConv)
    {
        // Rounding to steps of 1/48 keeps small modulation from asking for a new response in every
        // block. A size of 0.51 becomes 24/48, or 0.5, and a request goes out only when a rounded
        // value changes.
        const float qSize = std::round (juce::jlimit (0.0f, 1.0f, s.size) * 48.0f) / 48.0f;
        const float qDamp = std::round (juce::jlimit (0.0f, 1.0f, s.damp) * 48.0f) / 48.0f;
        if (qSize != st.requestedSize || qDamp != st.requestedDamp)
        {
            st.requestedSize = qSize;
            st.requestedDamp = qDamp;
            if (resources.requestConvolution != nullptr)
                resources.requestConvolution (resources.requestContext, slot, qSize, qDamp);
        }

        auto* engine = resources.convolutions[slot];
        if (engine != nullptr && engine->getCurrentIRSize() > 0)
        {
            juce::dsp::AudioBlock<float> audio (scratch.getArrayOfWritePointers(), 2, (size_t) numSamples);
            engine->process (juce::dsp::ProcessContextReplacing<float> (audio));
            // Near a width of 1, mid and side would add back up to the same samples, so the loop
            // is skipped.
            if (std::abs (s.width - 1.0f) > 0.001f)
            {
                float* l = scratch.getWritePointer (0);
                float* r = scratch.getWritePointer (1);
                for (int i = 0; i < numSamples; ++i)
                {
                    const float m = (l[i] + r[i]) * 0.5f;
                    const float sd = (l[i] - r[i]) * 0.5f * s.width;
                    l[i] = m + sd;
                    r[i] = m - sd;
                }
            }
        }
    }

    for (int c = 0; c < channels; ++c)
    {
        float* y = lane.getWritePointer (c);
        const float* wet = scratch.getReadPointer (c);
        // A linear crossfade: a mix of 0.25 keeps three quarters of the lane and adds a quarter of
        // the wet signal.
        for (int i = 0; i < numSamples; ++i)
            y[i] = s.mix * wet[i] + (1.0f - s.mix) * y[i];
    }

    const bool scratchQuiet = scratch.getMagnitude (0, numSamples) < silenceThreshold;
    // Any audible input or tail restarts the count at 0, so the half second has to be unbroken.
    st.silentSamples = quiet && scratchQuiet
                           ? (std::int32_t) juce::jmin ((std::int64_t) st.silentSamples + numSamples, silenceCap)
                           : 0;
}

void EffectRack::processRackLanes (juce::AudioBuffer<float>& main, int numSamples, const RackSettings& settings,
                                   const FxSlotConfig& rack, const RackBlock& block) noexcept
{
    // The same limits as in processRackSamples, so just the samples prepared there are read.
    const int n = juce::jmin (numSamples, main.getNumSamples(), busA.getNumSamples());
    const int mainChannels = juce::jmin (2, main.getNumChannels());
    if (n <= 0 || mainChannels == 0)
        return;

    const auto routed = [&block] (int from, int to) { return block.plan != nullptr && block.plan->hasRoute (from, to); };
    const bool serToM = routed (moduleFxSerial, moduleMasterFilter);
    const bool aToM = routed (moduleFxBusA, moduleMasterFilter);
    const bool bToM = routed (moduleFxBusB, moduleMasterFilter);

    // Without globals each setting takes its fallback: lanes unmuted at full level, centred and at
    // normal width.
    const auto g = [this] (ParamPtr p, float fallback) { return globals != nullptr ? paramOr (p, fallback) : fallback; };
    // A muted lane, or one with no route to the master filter, gets gain 0. Its effects still run;
    // only its level, meter and output go silent.
    const float gainA = g (globals != nullptr ? globals->fxLaneAMute : nullptr, 0.0f) <= 0.5f && aToM
                            ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxLaneA : nullptr, 1.0f))
                            : 0.0f;
    const float gainB = g (globals != nullptr ? globals->fxLaneBMute : nullptr, 0.0f) <= 0.5f && bToM
                            ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxLaneB : nullptr, 1.0f))
                            : 0.0f;
    const float directA = settings.chainAB ? 0.0f : gainA;

    const auto panOf = [&] (ParamPtr p, int destination)
    {
        // The modulated pan is clamped in 0..1 before being mapped to -1..1, with 0.5 as the
        // centre.
        const float x = juce::jlimit (0.0f, 1.0f, g (p, 0.5f) + offsetOf (destination));
        return equalPowerPan ((x - 0.5f) * 2.0f);
    };
    const auto [panAL, panAR] = panOf (globals != nullptr ? globals->fxLaneAPan : nullptr, destFxLaneAPan);
    const auto [panBL, panBR] = panOf (globals != nullptr ? globals->fxLaneBPan : nullptr, destFxLaneBPan);
    const float widthA = juce::jlimit (0.0f, 2.0f, 2.0f * g (globals != nullptr ? globals->fxLaneAWidth : nullptr, 0.5f));
    const float widthB = juce::jlimit (0.0f, 2.0f, 2.0f * g (globals != nullptr ? globals->fxLaneBWidth : nullptr, 0.5f));
    const float dry = serToM ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxDryLevel : nullptr, 1.0f)) : 0.0f;

    // Bus block effects, then the lane blocks.
    for (int s = 0; s < numFxSlots; ++s)
    {
        // Handles the types whose rack flag is 0, and only on the two buses; such a slot on the
        // serial lane is passed over here.
        const int type = rack.type[s];
        if (type == 0 || fxTypes[type].rack != 0 || resources.blockEffects == nullptr)
            continue;
        if (rack.lane[s] == fxLaneBusA)
            processBlockEffect (type, resources.blockEffects[s], busA, n, slotParams (s), block.oversampling);
        else if (rack.lane[s] == fxLaneBusB)
            processBlockEffect (type, resources.blockEffects[s], busB, n, slotParams (s), block.oversampling);
    }

    // All reverbs run before any convolution, whatever their slot order. With CONV in slot 0 and
    // REVERB in slot 1 on the same lane, the convolution hears the reverb's output.
    for (const int laneType : { (int) fxReverb, (int) fxConv })
        for (int s = 0; s < numFxSlots; ++s)
            if (rack.type[s] == laneType)
            {
                auto& lane = rack.lane[s] == fxLaneBusA ? busA : rack.lane[s] == fxLaneBusB ? busB : serialLane;
                processLaneBlock (s, laneType, lane, n, settings.slots[s]);
            }

    // No voice input and no slot on either bus: a send comes back out as (x * send + 0) - x * send,
    // +0, so both buses hold +0 and only the dry lane reaches the main pair. The zero terms keep
    // their signs, for the same bits.
    const auto absent = [] (const juce::AudioBuffer<float>* input)
    { return input == nullptr || input->hasBeenCleared() || input->getNumChannels() == 0; };
    // One occupied slot on a bus is enough to take the full path below, even if its effect adds
    // nothing.
    bool busesEmpty = absent (block.busAInput) && absent (block.busBInput);
    for (int s = 0; s < numFxSlots && busesEmpty; ++s)
        busesEmpty = rack.type[s] == 0 || (rack.lane[s] != fxLaneBusA && rack.lane[s] != fxLaneBusB);
    if (busesEmpty)
    {
        // Despite the names, these are the left and right sums: each holds the zero terms of both
        // buses for one output channel.
        const float zeroA = 0.0f * directA * panAL + 0.0f * gainB * panBL;
        const float zeroB = 0.0f * directA * panAR + 0.0f * gainB * panBR;
        const float* s0 = serialLane.getReadPointer (0);
        const float* s1 = serialLane.getReadPointer (1);
        for (auto* buffer : { &busASendBuffer, &busBSendBuffer })
            for (int c = 0; c < 2; ++c)
                std::fill_n (buffer->getWritePointer (c), n, 0.0f);
        std::fill_n (laneAOutBuffer.getWritePointer (0), n, 0.0f * gainA * panAL);
        std::fill_n (laneAOutBuffer.getWritePointer (1), n, 0.0f * gainA * panAR);
        std::fill_n (laneBOutBuffer.getWritePointer (0), n, 0.0f * gainB * panBL);
        std::fill_n (laneBOutBuffer.getWritePointer (1), n, 0.0f * gainB * panBR);
        float* d0 = dryOutBuffer.getWritePointer (0);
        float* d1 = dryOutBuffer.getWritePointer (1);
        float* m0 = main.getWritePointer (0);
        for (int i = 0; i < n; ++i)
        {
            d0[i] = dry * s0[i];
            d1[i] = dry * s1[i];
            // Adding the zero term is not redundant, as it can turn a -0 into +0 just as the full
            // mix would.
            m0[i] = zeroA + dry * s0[i];
        }
        if (mainChannels > 1)
        {
            float* m1 = main.getWritePointer (1);
            for (int i = 0; i < n; ++i)
                m1[i] = zeroB + dry * s1[i];
        }
        busMeters[0].exchange (0.0f);
        busMeters[1].exchange (0.0f);
        return;
    }

    const float* ser[2] = { serialLane.getReadPointer (0), serialLane.getReadPointer (1) };
    const float* aIn[2] = { busA.getReadPointer (0), busA.getReadPointer (1) };
    const float* bIn[2] = { busB.getReadPointer (0), busB.getReadPointer (1) };
    // For a mono main both pointers address channel 0, so the same send is subtracted from both
    // lane channels.
    float* mainData[2] = { main.getWritePointer (0), main.getWritePointer (mainChannels - 1) };
    float* aSend[2] = { busASendBuffer.getWritePointer (0), busASendBuffer.getWritePointer (1) };
    float* bSend[2] = { busBSendBuffer.getWritePointer (0), busBSendBuffer.getWritePointer (1) };
    float* aOut[2] = { laneAOutBuffer.getWritePointer (0), laneAOutBuffer.getWritePointer (1) };
    float* bOut[2] = { laneBOutBuffer.getWritePointer (0), laneBOutBuffer.getWritePointer (1) };
    float* dOut[2] = { dryOutBuffer.getWritePointer (0), dryOutBuffer.getWritePointer (1) };

    // In pieces: the lanes' sample maths into the work buffers and small arrays (no aliasing, so
    // it vectorises), then the main buffer (both its pointers may be one channel), then the
    // meters' sums in sample order.
    constexpr int piece = 64;
    float left[piece], right[piece], duckGain[piece], meterA[2][piece], meterB[2][piece];
    // Filled by position, so the order must match the fields of LaneMixGains; swapped floats would
    // compile without complaint.
    const LaneMixGains gains { settings.sendA, settings.sendB, widthA, widthB, gainA, gainB, directA, dry,
                               panAL, panAR, panBL, panBR };
    double sumA = 0.0, sumB = 0.0;
    for (int start = 0; start < n; start += piece)
    {
        const int count = juce::jmin (piece, n - start);
        // Its own loop: the clamp's compare would keep the main loop scalar.
        const float* s0 = ser[0] + start;
        // The serial lane's left channel, after its effects, drives the ducking. Full depth is
        // reached at a level of 0.5: a sample of 0.25 with duck at 0.8 gives 1 - 0.5 * 0.8 = 0.6.
        for (int i = 0; i < count; ++i)
            duckGain[i] = 1.0f - juce::jlimit (0.0f, 1.0f, 2.0f * std::abs (s0[i])) * settings.duck;

        mixLanePiece (gains, count, duckGain, s0, ser[1] + start, aIn[0] + start, aIn[1] + start, bIn[0] + start,
                      bIn[1] + start, mainData[0] + start, mainData[1] + start, aSend[0] + start, aSend[1] + start,
                      bSend[0] + start, bSend[1] + start, aOut[0] + start, aOut[1] + start, bOut[0] + start,
                      bOut[1] + start, dOut[0] + start, dOut[1] + start, left, right, meterA[0], meterA[1], meterB[0],
                      meterB[1]);

        // Main is overwritten only now, once the piece has been read for the send subtraction. A
        // mono main takes the left result.
        std::copy (left, left + count, mainData[0] + start);
        if (mainChannels > 1)
            std::copy (right, right + count, mainData[1] + start);

        for (int i = 0; i < count; ++i)
        {
            sumA += (double) meterA[0][i] * meterA[0][i] + (double) meterA[1][i] * meterA[1][i];
            sumB += (double) meterB[0][i] * meterB[0][i] + (double) meterB[1][i] * meterB[1][i];
        }
    }

    // The sums cover two channels, hence 2n. The meter shows RMS times 2.5, so an RMS of 0.2 reads
    // 0.5 and anything from 0.4 up reads full.
    const double denominator = juce::jmax (2.0 * n, 1.0);
    busMeters[0].exchange (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumA / denominator) * 2.5f));
    busMeters[1].exchange (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumB / denominator) * 2.5f));
}

void EffectRack::processFxBus (juce::AudioBuffer<float>& main, int numSamples, const FxSlotConfig& rack,
                               const RackBlock& block) noexcept
{
    // Clearing the buses each block also removes old samples past the end of a shorter block.
    busA.clear();
    busB.clear();

    // With the bus switched off, main passes through unchanged and the meters drop to zero.
    if (globals != nullptr && paramOr (globals->fxBusOn, 1.0f) <= 0.5f)
    {
        busMeters[0].exchange (0.0f);
        busMeters[1].exchange (0.0f);
        return;
    }

    // Settings are passed on as one mutable set: processRackSamples updates the mixes and
    // processRackLanes then reads them. The order is fixed, since the second call needs the lanes
    // filled by the first.
    auto settings = prepareRackSlots (rack, block);
    processRackSamples (main, numSamples, settings, rack, block);
    processRackLanes (main, numSamples, settings, rack, block);
}
} // namespace vantorel
