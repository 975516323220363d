#include "engine/effects/EffectRack.h"

#include "engine/effects/DelayLine.h"
#include "engine/effects/PitchEffect.h"
#include "engine/effects/SpectralEffect.h"
#include "engine/effects/EqualPowerPan.h"
#include "engine/effects/RackDelay.h"
#include "engine/effects/RackSine.h"

#include <cmath>

namespace vantorel
{
namespace
{
constexpr float silenceThreshold = 1.0e-8f;
constexpr std::int64_t silenceCap = 1 << 30;
constexpr double twoPi = 6.283185307179586;

constexpr int destSend = 27, destDuck = 94, destFeedback = 95, destLaneAPan = 321, destLaneBPan = 322;

// The index of each rack type's mix parameter.
int mixIndexOf (int type) noexcept
{
    switch (type)
    {
        case fxRuin:
        case fxReson:
            return 4;
        case fxFilter:
            return 5;
        default:
            return 2;
    }
}

bool isLaneBlockType (int type) noexcept { return type == fxReverb || type == fxConv; }

bool isSampleRackType (int type) noexcept
{
    return type > 0 && type < numFxTypes && fxTypes[type].rack == 1 && ! isLaneBlockType (type) && type < fxString;
}

int choiceOf (float x, int count) noexcept
{
    if (! (x >= 0.0f))
        return 0;
    return juce::jmin (count - 1, (int) (juce::jmin (x, 1.0f) * (float) count));
}

float peakOf (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;
    float peak = 0.0f;
    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, n));
    return peak;
}

float inputSample (const juce::AudioBuffer<float>* buffer, int channel, int i) noexcept
{
    if (buffer == nullptr || buffer->hasBeenCleared() || buffer->getNumChannels() == 0 || i >= buffer->getNumSamples())
        return 0.0f;
    return buffer->getSample (juce::jmin (channel, buffer->getNumChannels() - 1), i);
}

// 90-degree phase-difference allpass pair.
constexpr float hilbertX[4] = { 0.40219212f, 0.8561711f, 0.97229093f, 0.9952885f };
constexpr float hilbertY[4] = { 0.6923878f, 0.93606544f, 0.9882295f, 0.99874884f };
} // namespace

void EffectRack::bind (const GlobalBindings* g, const FxRackBindings* r, const std::atomic<float>* modulationOffsets,
                       const juce::AudioBuffer<float>* modulationBuffers, const RackResources& lent) noexcept
{
    globals = g;
    rackBindings = r;
    offsets = modulationOffsets;
    modulationRows = modulationBuffers;
    resources = lent;
}

void EffectRack::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const int n = juce::jmax (1, maximumBlockSize);
    for (auto* buffer : { &busA, &busB, &serialLane, &scratch, &busASendBuffer, &busBSendBuffer, &dryOutBuffer,
                          &laneAOutBuffer, &laneBOutBuffer })
    {
        buffer->setSize (2, n, false, false, true);
        buffer->clear();
    }

    for (int s = 0; s < numFxSlots; ++s)
        for (int t = 0; t < numFxTypes; ++t)
            states[s].reset (t);

    // Shared tables the effects would otherwise build on first use, on the audio thread.
    juce::ignoreUnused (spectralWindow(), grainWindow(), oversamplingKernel (2), oversamplingKernel (4));

    busMeters[0].exchange (0.0f);
    busMeters[1].exchange (0.0f);
}

void EffectRack::resetSlot (int slot, int type) noexcept
{
    if (slot < 0 || slot >= numFxSlots)
        return;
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
    return { rackBindings != nullptr ? rackBindings->slots[slot] : nullptr, offsets, modulationRows, slot };
}

float EffectRack::offsetOf (int destination) const noexcept
{
    return offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
}

float EffectRack::slotMixValue (int slot, int type, int index) const noexcept
{
    const auto params = slotParams (slot);
    return params.isOn() ? params.modulated (type, index) : 0.0f;
}

void EffectRack::clearBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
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
    return { &busASendBuffer, &busBSendBuffer, &dryOutBuffer, &laneAOutBuffer, &laneBOutBuffer };
}

int EffectRack::collectRackEntries (const FxSlotConfig& rack, bool chainAB, Entry (&entries)[numFxSlots],
                                    int& chainIndex) noexcept
{
    int count = 0;
    const auto busOf = [] (int lane) { return lane == fxLaneBusA ? 0 : lane == fxLaneBusB ? 1 : 2; };

    if (! chainAB)
    {
        for (int s = 0; s < numFxSlots; ++s)
            if (isSampleRackType (rack.type[s]))
                entries[count++] = { rack.type[s], s, busOf (rack.lane[s]) };
        chainIndex = count;
        return count;
    }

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

RackSettings EffectRack::prepareRackSlots (const FxSlotConfig& rack, const RackBlock& block) noexcept
{
    RackSettings settings;
    initRackSlotSettings (settings.slots);

    const auto routed = [&block] (int from, int to) { return block.plan != nullptr && block.plan->hasRoute (from, to); };
    const auto modulatedGlobal = [this] (ParamPtr p, float fallback, int destination)
    { return juce::jlimit (0.0f, 1.0f, paramOr (p, fallback) + offsetOf (destination)); };

    if (globals != nullptr)
    {
        const float send = modulatedGlobal (globals->fxSend, 1.0f, destSend);
        settings.sendA = routed (moduleFxSerial, moduleFxBusA) ? send : 0.0f;
        settings.sendB = routed (moduleFxSerial, moduleFxBusB) ? send : 0.0f;
        settings.feedback = modulatedGlobal (globals->fxFeedback, 0.0f, destFeedback);
        settings.duck = modulatedGlobal (globals->fxDuck, 0.0f, destDuck);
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
        s.mixTarget = s.mix = slotMixValue (slot, type, mixIndexOf (type));

        switch (type)
        {
            case fxChorus:
                s.rateHz = 0.1f + 7.9f * m (0);
                s.baseDelay = 0.014f * sr;
                s.depthSamples = 0.009f * m (1) * sr;
                s.feedback = juce::jmin (0.7f * m (3), 0.7f);
                s.phaseOffset = 0.5f * m (4);
                s.toneCoefficient = juce::jmax (0.004f, m (5) * m (5));
                break;
            case fxFlanger:
                s.rateHz = 0.05f + 3.95f * m (0);
                s.baseDelay = 0.0036f * sr;
                s.depthSamples = 0.005f * m (3) * sr;
                s.feedback = juce::jmin (0.85f * m (1), 0.85f);
                s.phaseOffset = 0.5f * m (4);
                s.polaritySign = (int) (juce::jmin (m (5), 1.0f) * 2.0f) >= 1 ? -1.0f : 1.0f;
                break;
            case fxPhaser:
                s.rateHz = 0.05f + 5.95f * m (0);
                s.depth = m (1);
                s.stages = juce::jmin (2 + 2 * (int) (juce::jmin (m (3), 1.0f) * 4.0f), 8);
                s.feedback = juce::jmin (0.9f * m (4), 0.9f);
                s.centre = 0.05f + 0.39999998f * m (5);
                s.phaseOffset = 0.5f * m (6);
                break;
            case fxExciter:
                s.drive = m (0);
                s.tone = m (1);
                s.harmonics = m (3);
                s.focusCoefficient = m (4) >= 0.999f ? 0.0f
                                                     : (float) (1.0 - std::exp (-twoPi * 800.0 * std::pow (25.0, (double) m (4)) / srSafe));
                s.gate = 0.25f * m (5);
                break;
            case fxCrush:
                s.bits = bitsFromValue (m (0));
                s.holdSamples = juce::jmax (1, (int) std::lround (1.0f + (1.0f - m (1)) * 48.0f));
                s.toneCoefficient = juce::jmax (0.004f, m (3) * m (3));
                break;
            case fxDelay:
            {
                const int length = resources.lines != nullptr ? resources.lines[slot].delay.length : 0;
                prepareDelaySettings (s, params, sampleRate, length, settings.feedback, block.tempo);
                break;
            }
            case fxReverb:
            case fxConv:
            {
                const bool reverb = type == fxReverb;
                if (reverb)
                {
                    const float select = params.value (type, 0);
                    s.size = m (1);
                    s.damp = m (3);
                    // typeSelect keeps the raw choice value in thirds: 0, 1, 2.
                    s.typeSelect = select < 0.34f ? 0 : select < 0.67f ? 1 : 2;
                    s.width = 2.0f * m (5);
                    const float loCut = m (6);
                    s.loCutCoefficient = loCut <= 0.001f
                                             ? 0.0f
                                             : (float) (1.0 - std::exp (-twoPi * 20.0 * std::pow (60.0, (double) loCut) / srSafe));
                }
                else
                {
                    s.size = m (0);
                    s.damp = m (1);
                    s.width = 2.0f * m (4);
                }
                const int lineLength = resources.lines != nullptr ? resources.lines[slot].preDelay.length : 0;
                const float pre = juce::jlimit (0.0f, 1.0f, m (reverb ? 4 : 3));
                s.preDelaySamples = juce::jlimit (0, juce::jmax (lineLength - 1, 0), (int) std::lround (pre * 0.25f * sr));
                break;
            }
            case fxRuin:
                s.gain = std::pow (10.0f, 48.0f * m (0) / 20.0f);
                s.mode = juce::jmin (2, (int) (juce::jmin (m (1), 1.0f) * 3.0f));
                s.bias = 2.0f * m (2) - 1.0f;
                s.tone = m (3);
                break;
            case fxFilter:
            {
                s.model = choiceOf (m (0), numFilterModels);
                s.stageCount = resolveFilterStages (s.model, choiceOf (m (3), 4));
                s.character = m (4);
                const float c = m (1);
                s.cutoffHz = 20.0f * std::pow (900.0f, c);
                s.q = filterQ (filterCharacterAmount (s.model, m (2), c, 0.5f), s.character, s.model, s.stageCount);
                break;
            }
            case fxRing:
                s.ringStep = 0.5f * std::pow (8000.0f, m (0)) / (float) srSafe;
                s.shape = m (1);
                s.spread = 0.5f * m (3);
                s.ringFeedback = juce::jmin (0.8f * m (4), 0.8f);
                break;
            case fxReson:
            {
                const float f0 = 40.0f * std::pow (150.0f, m (0));
                const float z = m (1);
                const float f[3] = { f0, f0 * (1.0f + 2.0f * z), f0 * (1.0f + 2.0f * z) * (1.0f + 2.0f * z) };
                const float t = 2.0f * m (3) - 1.0f;
                for (int k = 0; k < 3; ++k)
                {
                    const float fk = juce::jlimit (20.0f, juce::jmax (20.0f, 0.25f * sr), f[k]);
                    s.bandCoefficient[k] = 2.0f * std::sin (juce::MathConstants<float>::pi * fk / (float) srSafe);
                    s.bandGain[k] = juce::jlimit (0.0f, 1.0f, 1.0f + t * (float) (k - 1));
                }
                s.damping = 1.0f / juce::jlimit (1.0f, 60.0f, std::pow (60.0f, m (2)));
                break;
            }
            case fxShift:
            {
                const float range = (int) (juce::jmin (m (1), 1.0f) * 2.0f) >= 1 ? 1000.0f : 40.0f;
                s.shiftStep = (-range + 2.0f * range * m (0)) / (float) srSafe;
                s.shiftSpread = 0.5f * m (3);
                s.shiftFeedback = juce::jmin (0.85f * m (4), 0.85f);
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
    const int n = juce::jmin (numSamples, main.getNumSamples(), busA.getNumSamples());
    const int channels = juce::jmin (2, main.getNumChannels());
    if (n <= 0 || channels == 0)
        return;

    Entry entries[numFxSlots];
    int chainIndex = 0;
    const int count = collectRackEntries (rack, settings.chainAB, entries, chainIndex);

    float startMix[numFxSlots] {};
    float stepCos[numFxSlots] {}, stepSin[numFxSlots] {};
    const float sr = (float) juce::jmax (sampleRate, 1.0);

    for (int k = 0; k < count; ++k)
    {
        const auto& e = entries[k];
        auto& st = states[e.slot];
        const auto& s = settings.slots[e.slot];
        startMix[k] = st.previousMix >= 0.0f ? st.previousMix : s.mixTarget;

        if (e.type == fxFilter)
            st.filter.refreshCoefficients (s.model, s.stageCount, s.cutoffHz, s.q, 0.5f, sampleRate, n);
        else if (e.type == fxShift)
        {
            stepCos[k] = (float) std::cos (twoPi * s.shiftStep);
            stepSin[k] = (float) std::sin (twoPi * s.shiftStep);
            st.spreadCos = (float) std::cos (twoPi * s.shiftSpread);
            st.spreadSin = (float) std::sin (twoPi * s.shiftSpread);
        }
    }

    const bool stereo = main.getNumChannels() > 1;
    float* mainData[2] = { main.getWritePointer (0), channels > 1 ? main.getWritePointer (1) : nullptr };
    float* aOut[2] = { busA.getWritePointer (0), busA.getWritePointer (1) };
    float* bOut[2] = { busB.getWritePointer (0), busB.getWritePointer (1) };
    float* serOut[2] = { serialLane.getWritePointer (0), serialLane.getWritePointer (1) };
    float mix[numFxSlots] {};

    for (int i = 0; i < n; ++i)
    {
        for (int k = 0; k < count; ++k)
        {
            const auto& e = entries[k];
            auto& st = states[e.slot];
            const auto& s = settings.slots[e.slot];
            mix[k] = startMix[k] + (s.mixTarget - startMix[k]) * (float) (i + 1) / (float) n;

            switch (e.type)
            {
                case fxChorus: st.chorusPhase = wrapPhase (st.chorusPhase + s.rateHz / sr); break;
                case fxFlanger: st.flangerPhase = wrapPhase (st.flangerPhase + s.rateHz / sr); break;
                case fxPhaser: st.phaserPhase = wrapPhase (st.phaserPhase + s.rateHz / sr); break;
                case fxCrush:
                    st.crushReloaded = false;
                    if (--st.crushCounter < 1)
                    {
                        st.crushCounter = s.holdSamples;
                        st.crushReloaded = true;
                    }
                    break;
                case fxDelay: advanceDelay (st, s, sampleRate); break;
                case fxFilter: st.filter.stepCoefficients(); break;
                case fxRing: st.ringPhase = wrapPhase (st.ringPhase + s.ringStep); break;
                case fxShift:
                {
                    const float co = st.shiftCos * stepCos[k] - st.shiftSin * stepSin[k];
                    const float si = st.shiftSin * stepCos[k] + st.shiftCos * stepSin[k];
                    const float length = std::sqrt (co * co + si * si);
                    st.shiftCos = length > 1.0e-6f ? co / length : co;
                    st.shiftSin = length > 1.0e-6f ? si / length : si;
                    break;
                }
                default: break;
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            const int ch = juce::jmin (c, 1);
            float ser = mainData[c][i];
            float a = ser * settings.sendA + inputSample (block.busAInput, ch, i);
            float b = ser * settings.sendB + inputSample (block.busBInput, ch, i);
            const float a0 = a;

            for (int k = 0; k < count; ++k)
            {
                if (k == chainIndex && settings.chainAB)
                    b += (a - a0) * settings.laneALevel;

                const auto& e = entries[k];
                auto& st = states[e.slot];
                const auto& s = settings.slots[e.slot];
                float& x = e.bus == 0 ? a : e.bus == 1 ? b : ser;
                const float w = mix[k];
                auto* lines = resources.lines != nullptr ? &resources.lines[e.slot] : nullptr;

                switch (e.type)
                {
                    case fxChorus:
                    case fxFlanger:
                    {
                        if (lines == nullptr)
                            break;
                        auto& line = e.type == fxChorus ? lines->chorus : lines->flanger;
                        if (line.length < 4 || line.buffer.getNumChannels() < 2)
                            break;
                        const float phase = e.type == fxChorus ? st.chorusPhase : st.flangerPhase;
                        const float p = ch == 0 ? phase : phase + s.phaseOffset;
                        const float d = juce::jlimit (1.0f, (float) (line.length - 2), rackSin2Pi (p) * s.depthSamples + s.baseDelay);
                        float t = readRing (line.buffer.getReadPointer (ch), line.length, line.writeIndex, d);
                        if (e.type == fxChorus)
                        {
                            t = st.chorusLowPass[ch] + (t - st.chorusLowPass[ch]) * s.toneCoefficient;
                            st.chorusLowPass[ch] = t;
                        }
                        else
                        {
                            t *= s.polaritySign;
                        }
                        line.buffer.getWritePointer (ch)[line.writeIndex] = t * s.feedback + x;
                        x = x + w * ((t + x) * 0.70710677f - x);
                        break;
                    }
                    case fxPhaser:
                    {
                        const float p = ch == 0 ? st.phaserPhase : st.phaserPhase + s.phaseOffset;
                        const float coefficient = juce::jlimit (0.05f, 0.95f, (rackSin2Pi (p) * 0.18f + 0.65f) * s.depth + s.centre);
                        float y = s.feedback * st.phaserFeedback[ch] + x;
                        for (int j = 0; j < juce::jlimit (0, 8, (int) s.stages); ++j)
                        {
                            float& state = st.phaserStage[ch][j];
                            const float v = state - coefficient * y;
                            state = coefficient * v + y;
                            y = v;
                        }
                        st.phaserFeedback[ch] = std::tanh (y);
                        x = x + w * ((x + y) * 0.70710677f - x);
                        break;
                    }
                    case fxExciter:
                    {
                        float u = x - st.exciterLow[ch];
                        st.exciterLow[ch] += u * (juce::jlimit (0.0f, 1.0f, s.tone) * 0.43f + 0.02f);
                        if (s.focusCoefficient > 0.0f)
                        {
                            st.exciterFocus[ch] += (u - st.exciterFocus[ch]) * s.focusCoefficient;
                            u = st.exciterFocus[ch];
                        }
                        float g = s.drive;
                        if (s.gate > 0.0f)
                        {
                            st.exciterEnvelope[ch] += (std::abs (u) - st.exciterEnvelope[ch]) * 0.004f;
                            g *= juce::jlimit (0.0f, 1.0f, st.exciterEnvelope[ch] / juce::jmax (s.gate, 1.0e-6f));
                        }
                        const float v = (8.0f * g + 1.0f) * u;
                        const float odd = std::tanh (v);
                        const float even = std::tanh (v * v);
                        st.exciterDc[ch] = even - st.exciterPrevious[ch] + st.exciterDc[ch] * 0.9995f;
                        st.exciterPrevious[ch] = even;
                        x = x + w * g * (odd + s.harmonics * (st.exciterDc[ch] - odd));
                        break;
                    }
                    case fxCrush:
                    {
                        if (st.crushReloaded)
                        {
                            const float steps = std::pow (2.0f, (float) (s.bits - 1));
                            st.crushHeld[ch] = std::round (juce::jlimit (-1.0f, 1.0f, x) * steps) / steps;
                        }
                        st.crushLowPass[ch] += (st.crushHeld[ch] - st.crushLowPass[ch]) * s.toneCoefficient;
                        x = (1.0f - w) * x + w * st.crushLowPass[ch];
                        break;
                    }
                    case fxDelay:
                        if (lines != nullptr)
                            x = processDelaySample (st, s, lines->delay, c, stereo, x, w);
                        break;
                    case fxRuin:
                    {
                        const float v = x * s.gain + s.bias;
                        float shaped;
                        if (s.mode == 0)
                            shaped = std::sin (v * juce::MathConstants<float>::halfPi);
                        else if (s.mode == 1)
                            shaped = juce::jlimit (-0.7f, 1.0f, v);
                        else
                            shaped = juce::jlimit (-1.0f, 1.0f, 2.0f * std::abs (v) - 1.0f);
                        st.ruinDc[ch] = shaped - st.ruinPrevious[ch] + st.ruinDc[ch] * 0.9995f;
                        st.ruinPrevious[ch] = shaped;
                        st.ruinLowPass[ch] += (st.ruinDc[ch] - st.ruinLowPass[ch]) * 0.35f;
                        x = w * (2.0f * s.tone * (st.ruinDc[ch] - st.ruinLowPass[ch]) + st.ruinLowPass[ch]) + (1.0f - w) * x;
                        break;
                    }
                    case fxFilter:
                    {
                        const float fc = limitFilterCutoff (s.cutoffHz, sampleRate);
                        const float y = st.filter.process (s.model, s.stageCount, ch, x, fc, s.character, 0.5f, sampleRate,
                                                           block.oversampling);
                        const int taps = juce::jlimit (0, 63, oversamplingTaps (s.model, s.stageCount,
                                                                                 oversamplingFactor (block.oversampling)));
                        st.filterDry[ch][st.filterDryWrite] = x;
                        const float dry = taps == 0 ? x : st.filterDry[ch][(st.filterDryWrite - taps + 64) & 63];
                        if (ch == channels - 1 || channels == 1)
                            st.filterDryWrite = (st.filterDryWrite + 1) & 63;
                        x = (1.0f - w) * dry + w * y;
                        break;
                    }
                    case fxRing:
                    {
                        const float sine = rackSin2Pi (st.ringPhase + (ch == 0 ? 0.0f : s.spread));
                        const float shaped = sine + ((sine >= 0.0f ? 1.0f : -1.0f) - sine) * s.shape;
                        const float y = shaped * (s.ringFeedback * st.ringFeedback[ch] + x);
                        st.ringFeedback[ch] = std::tanh (y);
                        x = (1.0f - w) * x + w * y;
                        break;
                    }
                    case fxReson:
                    {
                        float sum = 0.0f;
                        for (int j = 0; j < 3; ++j)
                        {
                            float& low = st.resonLow[ch][j];
                            float& band = st.resonBand[ch][j];
                            low += s.bandCoefficient[j] * band;
                            band += (x - low - s.damping * band) * s.bandCoefficient[j];
                            sum += band * s.bandGain[j];
                        }
                        x = w * std::tanh (sum / 3.0f) + (1.0f - w) * x;
                        break;
                    }
                    case fxShift:
                    {
                        float co = st.shiftCos, si = st.shiftSin;
                        if (ch != 0 && s.shiftSpread > 0.0f)
                        {
                            const float rc = co * st.spreadCos - si * st.spreadSin;
                            si = si * st.spreadCos + co * st.spreadSin;
                            co = rc;
                        }
                        const float v = x + s.shiftFeedback * st.shiftFeedback[ch];
                        float xs = v, ys = st.shiftPreviousInput[ch];
                        for (int j = 0; j < 4; ++j)
                        {
                            xs = st.shiftX[ch][j].process (hilbertX[j], xs);
                            ys = st.shiftY[ch][j].process (hilbertY[j], ys);
                        }
                        st.shiftPreviousInput[ch] = v;
                        const float y = co * ys - si * xs;
                        st.shiftFeedback[ch] = std::tanh (y);
                        x = (1.0f - w) * x + w * y;
                        break;
                    }
                    default: break;
                }
            }

            aOut[c][i] = a;
            bOut[c][i] = b;
            serOut[c][i] = ser;
        }

        for (int k = 0; k < count; ++k)
        {
            if (resources.lines == nullptr)
                break;
            auto& lines = resources.lines[entries[k].slot];
            for (auto* line : { &lines.chorus, &lines.flanger, &lines.delay })
                if (line->length > 0)
                    line->writeIndex = (line->writeIndex + 1) % line->length;
        }
    }

    if (channels == 1)
    {
        busA.copyFrom (1, 0, busA, 0, 0, n);
        busB.copyFrom (1, 0, busB, 0, 0, n);
        serialLane.copyFrom (1, 0, serialLane, 0, 0, n);
    }

    for (int k = 0; k < count; ++k)
    {
        auto& s = settings.slots[entries[k].slot];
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

    const bool quiet = peakOf (lane, channels, numSamples) < silenceThreshold;
    const bool off = ! slotParams (slot).isOn() && s.mix <= 0.0f;
    if (off || (quiet && st.silentSamples >= (std::int32_t) (sampleRate * 0.5)))
    {
        st.asleep = true;
        return;
    }
    if (st.asleep)
    {
        if (type == fxReverb && resources.reverbs != nullptr)
            resources.reverbs[slot].reset();
        if (type == fxConv && resources.convolutions[slot] != nullptr)
            resources.convolutions[slot]->reset();
        st.asleep = false;
    }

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
        const float f = s.typeSelect == 0 ? 0.75f : s.typeSelect == 1 ? 0.92f : 1.0f;
        juce::Reverb::Parameters p;
        p.roomSize = juce::jlimit (0.0f, 1.0f, f * s.size);
        p.damping = s.damp;
        p.wetLevel = 1.0f / 3.0f;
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
        for (int i = 0; i < numSamples; ++i)
            y[i] = s.mix * wet[i] + (1.0f - s.mix) * y[i];
    }

    const bool scratchQuiet = scratch.getMagnitude (0, numSamples) < silenceThreshold;
    st.silentSamples = quiet && scratchQuiet
                           ? (std::int32_t) juce::jmin ((std::int64_t) st.silentSamples + numSamples, silenceCap)
                           : 0;
}

void EffectRack::processRackLanes (juce::AudioBuffer<float>& main, int numSamples, const RackSettings& settings,
                                   const FxSlotConfig& rack, const RackBlock& block) noexcept
{
    const int n = juce::jmin (numSamples, main.getNumSamples(), busA.getNumSamples());
    const int mainChannels = juce::jmin (2, main.getNumChannels());
    if (n <= 0 || mainChannels == 0)
        return;

    const auto routed = [&block] (int from, int to) { return block.plan != nullptr && block.plan->hasRoute (from, to); };
    const bool serToM = routed (moduleFxSerial, moduleMasterFilter);
    const bool aToM = routed (moduleFxBusA, moduleMasterFilter);
    const bool bToM = routed (moduleFxBusB, moduleMasterFilter);

    const auto g = [this] (ParamPtr p, float fallback) { return globals != nullptr ? paramOr (p, fallback) : fallback; };
    const float gainA = g (globals != nullptr ? globals->fxLaneAMute : nullptr, 0.0f) <= 0.5f && aToM
                            ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxLaneA : nullptr, 1.0f))
                            : 0.0f;
    const float gainB = g (globals != nullptr ? globals->fxLaneBMute : nullptr, 0.0f) <= 0.5f && bToM
                            ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxLaneB : nullptr, 1.0f))
                            : 0.0f;
    const float directA = settings.chainAB ? 0.0f : gainA;

    const auto panOf = [&] (ParamPtr p, int destination)
    {
        const float x = juce::jlimit (0.0f, 1.0f, g (p, 0.5f) + offsetOf (destination));
        return equalPowerPan ((x - 0.5f) * 2.0f);
    };
    const auto [panAL, panAR] = panOf (globals != nullptr ? globals->fxLaneAPan : nullptr, destLaneAPan);
    const auto [panBL, panBR] = panOf (globals != nullptr ? globals->fxLaneBPan : nullptr, destLaneBPan);
    const float widthA = juce::jlimit (0.0f, 2.0f, 2.0f * g (globals != nullptr ? globals->fxLaneAWidth : nullptr, 0.5f));
    const float widthB = juce::jlimit (0.0f, 2.0f, 2.0f * g (globals != nullptr ? globals->fxLaneBWidth : nullptr, 0.5f));
    const float dry = serToM ? juce::jlimit (0.0f, 1.0f, g (globals != nullptr ? globals->fxDryLevel : nullptr, 1.0f)) : 0.0f;

    // Bus block effects, then the lane blocks.
    for (int s = 0; s < numFxSlots; ++s)
    {
        const int type = rack.type[s];
        if (type == 0 || fxTypes[type].rack != 0 || resources.blockEffects == nullptr)
            continue;
        if (rack.lane[s] == fxLaneBusA)
            processBlockEffect (type, resources.blockEffects[s], busA, n, slotParams (s), block.oversampling);
        else if (rack.lane[s] == fxLaneBusB)
            processBlockEffect (type, resources.blockEffects[s], busB, n, slotParams (s), block.oversampling);
    }

    for (const int laneType : { (int) fxReverb, (int) fxConv })
        for (int s = 0; s < numFxSlots; ++s)
            if (rack.type[s] == laneType)
            {
                auto& lane = rack.lane[s] == fxLaneBusA ? busA : rack.lane[s] == fxLaneBusB ? busB : serialLane;
                processLaneBlock (s, laneType, lane, n, settings.slots[s]);
            }

    const float* ser[2] = { serialLane.getReadPointer (0), serialLane.getReadPointer (1) };
    const float* aIn[2] = { busA.getReadPointer (0), busA.getReadPointer (1) };
    const float* bIn[2] = { busB.getReadPointer (0), busB.getReadPointer (1) };
    float* mainData[2] = { main.getWritePointer (0), main.getWritePointer (mainChannels - 1) };
    float* aSend[2] = { busASendBuffer.getWritePointer (0), busASendBuffer.getWritePointer (1) };
    float* bSend[2] = { busBSendBuffer.getWritePointer (0), busBSendBuffer.getWritePointer (1) };
    float* aOut[2] = { laneAOutBuffer.getWritePointer (0), laneAOutBuffer.getWritePointer (1) };
    float* bOut[2] = { laneBOutBuffer.getWritePointer (0), laneBOutBuffer.getWritePointer (1) };
    float* dOut[2] = { dryOutBuffer.getWritePointer (0), dryOutBuffer.getWritePointer (1) };

    double sumA = 0.0, sumB = 0.0;
    for (int i = 0; i < n; ++i)
    {
        float a[2], b[2];
        for (int c = 0; c < 2; ++c)
        {
            const float m = mainData[c][i];
            a[c] = aIn[c][i] - m * settings.sendA;
            b[c] = bIn[c][i] - m * settings.sendB;
            aSend[c][i] = a[c];
            bSend[c][i] = b[c];
        }

        const float d = 1.0f - juce::jlimit (0.0f, 1.0f, 2.0f * std::abs (ser[0][i])) * settings.duck;

        const float midA = (a[0] + a[1]) * 0.5f, sideA = (a[0] - a[1]) * 0.5f * widthA;
        const float a1 = (midA + sideA) * d, a2 = (midA - sideA) * d;
        const float midB = (b[0] + b[1]) * 0.5f, sideB = (b[0] - b[1]) * 0.5f * widthB;
        const float b1 = (midB + sideB) * d, b2 = (midB - sideB) * d;

        aOut[0][i] = a1 * gainA * panAL;
        aOut[1][i] = a2 * gainA * panAR;
        bOut[0][i] = b1 * gainB * panBL;
        bOut[1][i] = b2 * gainB * panBR;
        dOut[0][i] = dry * ser[0][i];
        dOut[1][i] = dry * ser[1][i];

        const float left = a1 * directA * panAL + b1 * gainB * panBL + dry * ser[0][i];
        const float right = a2 * directA * panAR + b2 * gainB * panBR + dry * ser[1][i];
        mainData[0][i] = left;
        if (mainChannels > 1)
            mainData[1][i] = right;

        sumA += (double) (a1 * gainA) * (a1 * gainA) + (double) (a2 * gainA) * (a2 * gainA);
        sumB += (double) (b1 * gainB) * (b1 * gainB) + (double) (b2 * gainB) * (b2 * gainB);
    }

    const double denominator = juce::jmax (2.0 * n, 1.0);
    busMeters[0].exchange (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumA / denominator) * 2.5f));
    busMeters[1].exchange (juce::jlimit (0.0f, 1.0f, (float) std::sqrt (sumB / denominator) * 2.5f));
}

void EffectRack::processFxBus (juce::AudioBuffer<float>& main, int numSamples, const FxSlotConfig& rack,
                               const RackBlock& block) noexcept
{
    busA.clear();
    busB.clear();

    if (globals != nullptr && paramOr (globals->fxBusOn, 1.0f) <= 0.5f)
    {
        busMeters[0].exchange (0.0f);
        busMeters[1].exchange (0.0f);
        return;
    }

    auto settings = prepareRackSlots (rack, block);
    processRackSamples (main, numSamples, settings, rack, block);
    processRackLanes (main, numSamples, settings, rack, block);
}
} // namespace vantorel
