/*
 * Holds the block routines behind the rack's effect types. rackRunnerFor maps a type to one
 * function, which reads its settings, state, lane and mix ramp from a RackRun and changes the lane
 * in place. Some effects are computed here, while others repack the slot's settings and hand over
 * to a shared kernel or to the delay. State lives in RackSlotState and the ring lines, so a
 * routine that works on local copies has to store them before it returns. rackLineOf names the
 * ring belonging to a type, and its choices must agree with the lines the routines use.
 */
#include "engine/effects/RackKernels.h"

#include "engine/core/CrushKernel.h"
#include "engine/core/DspMath.h"
#include "engine/core/PhaserKernel.h"
#include "engine/core/RackSine.h"
#include "engine/core/ResonKernel.h"
#include "engine/core/RingKernel.h"
#include "engine/core/RuinKernel.h"
#include "engine/core/ShiftKernel.h"
#include "engine/effects/RackDelay.h"
#include "engine/voice/FilterModelRules.h"
#include "engine/voice/Oversampling.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
using namespace simd;

namespace
{
float sampleRateOf (const RackRun& run) noexcept
{
    // The comparison also fails for NaN, so the result is at least 1 and can be divided by.
    return (float) (run.sampleRate > 1.0 ? run.sampleRate : 1.0);
}

//==============================================================================
// CHORUS and FLANGER: a modulated read of the slot's ring with feedback, CHORUS through a
// tone low-pass, FLANGER with a polarity.
template <bool Flanger>
struct ModulatedDelayKernel
{
    struct Settings
    {
        float phaseStep = 0.0f; // LFO cycles per sample
        float baseDelay = 0.0f, depthSamples = 0.0f;
        float feedback = 0.0f;
        float phaseOffset = 0.25f;
        float toneCoefficient = 1.0f;
        float polaritySign = 1.0f;
    };

    // Pointers into the slot's own state, so advance and step change it directly. advance touches
    // just the phase, which is why writeIndex may be null where step is not called.
    struct State
    {
        float* phase;
        float* lowPass;
        FxDelayLine* line;
        int* writeIndex;
    };

    static Settings settingsFrom (const RackSlotSettings& s, float sampleRate) noexcept
    {
        return { s.rateHz / sampleRate, s.baseDelay, s.depthSamples, s.feedback, s.phaseOffset, s.toneCoefficient,
                 s.polaritySign };
    }

    VANTOREL_ALWAYS_INLINE static void advance (const Settings& k, const State& s) noexcept
    {
        *s.phase = wrapPhase (*s.phase + k.phaseStep);
    }

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        auto& line = *s.line;
        // Channel 0 follows the LFO itself and the others run ahead by the offset: 0.25 is a
        // quarter cycle, so one side is at its centre delay while the other is at an extreme.
        const float p = c == 0 ? *s.phase : *s.phase + k.phaseOffset;
        const float d = juce::jlimit (1.0f, (float) (line.length - 2), rackSin2Pi (p) * k.depthSamples + k.baseDelay);
        float t = readRing (line.buffer.getReadPointer (c), line.length, *s.writeIndex, d);
        if constexpr (Flanger)
        {
            t *= k.polaritySign;
        }
        else
        {
            // A one-pole low-pass. A coefficient of 1 passes the delayed sample through, and
            // smaller values darken both the output and the feedback, since t is used for both.
            t = s.lowPass[c] + (t - s.lowPass[c]) * k.toneCoefficient;
            s.lowPass[c] = t;
        }
        // The ring receives the input and the processed read, not the mixed output, so changing
        // the mix leaves the feedback loop alone. For the flanger, t already carries the polarity.
        line.buffer.getWritePointer (c)[*s.writeIndex] = t * k.feedback + x;
        // At mix 0 this is x; at mix 1 it is dry plus delayed, scaled by 1 / sqrt(2) to hold back
        // the level of the sum.
        return x + mix * ((t + x) * 0.70710677f - x);
    }

    static void process (const RackRun& r) noexcept
    {
        auto& st = *r.state;
        const auto k = settingsFrom (*r.settings, sampleRateOf (r));
        float* phase = Flanger ? &st.flangerPhase : &st.chorusPhase;
        FxDelayLine* line = r.lines != nullptr ? (Flanger ? &r.lines->flanger : &r.lines->chorus) : nullptr;

        // Without a usable ring the audio is left as it is, but the LFO and any write index move
        // on by the whole block, so the effect's timing does not stall.
        if (line == nullptr || line->length < 4 || line->buffer.getNumChannels() < 2)
        {
            for (int i = 0; i < r.numSamples; ++i)
                advance (k, { phase, st.chorusLowPass, line, nullptr });
            if (line != nullptr && line->length > 0)
                line->writeIndex = (line->writeIndex + r.numSamples) % line->length;
            return;
        }

        if (r.channels > 2)
        {
            const State s { phase, st.chorusLowPass, line, &line->writeIndex };
            for (int i = 0; i < r.numSamples; ++i)
            {
                advance (k, s);
                const float w = r.mix.at (i);
                for (int c = 0; c < r.channels; ++c)
                    r.lane[c][i] = step (k, s, c, r.lane[c][i], w);
                if (++line->writeIndex >= line->length)
                    line->writeIndex = 0;
            }
            return;
        }

        // step's arithmetic with the phase, tone memories, ring pointers and write index in locals.
        float* const ring[2] = { line->buffer.getWritePointer (0), line->buffer.getWritePointer (1) };
        const int length = line->length;
        // The length is at least 4 here, so the delay limits 1 and length - 2 are in order.
        const float top = (float) (length - 2);
        float p = *phase;
        float lowPass[2] = { st.chorusLowPass[0], st.chorusLowPass[1] };
        int write = line->writeIndex;
        for (int i = 0; i < r.numSamples; ++i)
        {
            p = wrapPhase (p + k.phaseStep);
            const float w = r.mix.at (i);
            for (int c = 0; c < r.channels; ++c)
            {
                const float x = r.lane[c][i];
                const float at = c == 0 ? p : p + k.phaseOffset;
                const float d = juce::jlimit (1.0f, top, rackSin2Pi (at) * k.depthSamples + k.baseDelay);
                float t = readRing (ring[c], length, write, d);
                if constexpr (Flanger)
                {
                    t *= k.polaritySign;
                }
                else
                {
                    t = lowPass[c] + (t - lowPass[c]) * k.toneCoefficient;
                    lowPass[c] = t;
                }
                ring[c][write] = t * k.feedback + x;
                r.lane[c][i] = x + w * ((t + x) * 0.70710677f - x);
            }
            if (++write >= length)
                write = 0;
        }
        *phase = p;
        // The flanger does not change the tone memories, so only the chorus has something to
        // store.
        if constexpr (! Flanger)
            std::copy (lowPass, lowPass + 2, st.chorusLowPass);
        line->writeIndex = write;
    }
};

//==============================================================================
#if VANTOREL_SSE2_BUILD
// PHASER in stereo: the kernel's sample with both channels' allpass chains side by side in one
// register, lane for lane its arithmetic; the coefficients and the feedback's tanh per channel.
template <int Stages>
void phaserInLanes (const PhaserKernel::Settings& k, RackSlotState& st, float* const* lane, int numSamples,
                    MixRamp mix) noexcept
{
    // Lane 0 holds the left and lane 1 the right channel; the other two lanes are filled with
    // zeros and never read back.
    F4 stage[static_cast<std::size_t> (Stages)];
    for (int j = 0; j < Stages; ++j)
        stage[j] = F4::setr (st.phaserStage[0][j], st.phaserStage[1][j], 0.0f, 0.0f);
    float phase = st.phaserPhase;
    float feedback[2] = { st.phaserFeedback[0], st.phaserFeedback[1] };
    const F4 loop = F4::splat (k.feedback), half = F4::splat (0.70710677f);
    float* const left = lane[0];
    float* const right = lane[1];
    for (int i = 0; i < numSamples; ++i)
    {
        // The phase moves before either channel is computed, the same order the general kernel is
        // asked for in runPhaser, so switching between the two paths does not shift the LFO.
        phase = wrapPhase (phase + k.phaseStep);
        const F4 w = F4::splat (mix.at (i));
        const F4 a = F4::setr (PhaserKernel::coefficient (k, phase),
                               PhaserKernel::coefficient (k, phase + k.phaseOffset), 0.0f, 0.0f);
        const F4 x = F4::setr (left[i], right[i], 0.0f, 0.0f);
        // The feedback is the previous sample's chain output after tanh, so it stays within -1 to
        // 1 before the loop gain is applied.
        F4 y = loop * F4::setr (feedback[0], feedback[1], 0.0f, 0.0f) + x;
        for (int j = 0; j < Stages; ++j)
        {
            // One allpass stage with a single memory per channel. The memory is updated from the
            // new v, and v then feeds the next stage, so these three lines depend on their order.
            const F4 v = stage[j] - a * y;
            stage[j] = a * v + y;
            y = v;
        }
        const F4 out = x + w * ((x + y) * half - x);
        float ys[4], outs[4];
        y.storeu (ys);
        out.storeu (outs);
        feedback[0] = std::tanh (ys[0]);
        feedback[1] = std::tanh (ys[1]);
        left[i] = outs[0];
        right[i] = outs[1];
    }
    // The stage memories return to the per-channel layout, so the next block can take either path
    // and carry on from the same values.
    for (int j = 0; j < Stages; ++j)
    {
        float lanes[4];
        stage[j].storeu (lanes);
        st.phaserStage[0][j] = lanes[0];
        st.phaserStage[1][j] = lanes[1];
    }
    st.phaserPhase = phase;
    st.phaserFeedback[0] = feedback[0];
    st.phaserFeedback[1] = feedback[1];
}
#endif

void runPhaser (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    // The stage count is limited to what the kernel supports before it selects a template or
    // bounds a loop.
    const PhaserKernel::Settings k { s.rateHz / sampleRateOf (r), s.depth, s.centre,
                                     juce::jlimit (0, PhaserKernel::maxStages, (int) s.stages), s.feedback,
                                     s.phaseOffset };
#if VANTOREL_SSE2_BUILD
    if (r.channels == 2)
    {
        switch (k.stages)
        {
            case 2: return phaserInLanes<2> (k, st, r.lane, r.numSamples, r.mix);
            case 4: return phaserInLanes<4> (k, st, r.lane, r.numSamples, r.mix);
            case 6: return phaserInLanes<6> (k, st, r.lane, r.numSamples, r.mix);
            case 8: return phaserInLanes<8> (k, st, r.lane, r.numSamples, r.mix);
            // A count without its own instantiation, such as 0 or an odd number, falls through to
            // the general kernel, as does a lane that is not stereo.
            default: break;
        }
    }
#endif
    PhaserKernel::process<AdvanceOrder::beforeChannels> (k, { &st.phaserPhase, st.phaserStage, st.phaserFeedback },
                                                         r.lane, r.channels, r.numSamples, r.mix);
}

//==============================================================================
// EXCITER: the high band, optionally focused and gated, driven into odd and even harmonics.
struct ExciterKernel
{
    struct Settings
    {
        float highPassCoefficient = 0.02f;
        float focusCoefficient = 0.0f; // 0: no focus low-pass
        float drive = 0.0f, harmonics = 0.0f, gate = 0.0f;
    };

    struct State
    {
        float *low, *focus, *envelope, *dc, *previous;
    };

    VANTOREL_ALWAYS_INLINE static void advance (const Settings&, const State&) noexcept {}

    VANTOREL_ALWAYS_INLINE static float step (const Settings& k, const State& s, int c, float x, float mix) noexcept
    {
        // Subtracting the running low-pass leaves the highs. u is taken before the memory moves,
        // so both lines use the same old value.
        float u = x - s.low[c];
        s.low[c] += u * k.highPassCoefficient;
        if (k.focusCoefficient > 0.0f)
        {
            // A second low-pass, on the highs this time, turns them into a band.
            s.focus[c] += (u - s.focus[c]) * k.focusCoefficient;
            u = s.focus[c];
        }
        float g = k.drive;
        if (k.gate > 0.0f)
        {
            s.envelope[c] += (std::abs (u) - s.envelope[c]) * 0.004f;
            // Below the threshold the drive falls in proportion: an envelope of 0.01 against a
            // gate of 0.04 leaves a quarter of it. The envelope's 0.004 is per sample, so it
            // settles over roughly 250 samples.
            g *= juce::jlimit (0.0f, 1.0f, s.envelope[c] / juce::jmax (k.gate, 1.0e-6f));
        }
        const float v = (8.0f * g + 1.0f) * u;
        const float odd = std::tanh (v);
        const float even = std::tanh (v * v);
        // tanh (v * v) is never negative, so it carries a constant offset. This DC blocker removes
        // it before the even part reaches the output; previous must be stored after it has been
        // used.
        s.dc[c] = even - s.previous[c] + s.dc[c] * 0.9995f;
        s.previous[c] = even;
        // harmonics blends from purely odd at 0 to purely even at 1. Because g scales the whole
        // addition, no drive or a closed gate leaves x alone.
        return x + mix * g * (odd + k.harmonics * (s.dc[c] - odd));
    }

    static void process (const RackRun& r) noexcept
    {
        const auto& s = *r.settings;
        auto& st = *r.state;
        // A tone of 0 gives a coefficient of 0.02 and 1 gives 0.45, so turning it up raises the
        // corner and leaves a thinner, higher band.
        const Settings k { juce::jlimit (0.0f, 1.0f, s.tone) * 0.43f + 0.02f, s.focusCoefficient, s.drive, s.harmonics,
                           s.gate };
        runKernel<ExciterKernel, AdvanceOrder::beforeChannels> (
            k, { st.exciterLow, st.exciterFocus, st.exciterEnvelope, st.exciterDc, st.exciterPrevious }, r.lane,
            r.channels, r.numSamples, r.mix);
    }
};

//==============================================================================
// FILTER: the slot's filter unit with its coefficients ramped across the block at the neutral
// amount; the dry part is delayed by the model's oversampling latency so the mix stays in phase.
struct FilterKernel
{
    static void process (const RackRun& r) noexcept
    {
        const auto& s = *r.settings;
        auto& st = *r.state;
        // Returning first keeps an empty block from reaching refresh, which is given the block
        // length.
        if (r.numSamples < 1)
            return;

        FilterUnitSettings unit;
        unit.model = s.model;
        unit.slope = s.stageCount - 1; // a row with its own stage count ignores the slope
        unit.cutoff = s.cutoff;
        unit.resonance = s.resonance;
        unit.character = s.character;
        unit.amount = 0.5f;
        unit.sampleRate = r.sampleRate;
        unit.oversampling = r.oversampling;
        st.filter.refresh (unit, r.numSamples);

        // The dry history has 64 slots per channel, so the latency is held to 63, the furthest a
        // read can go back.
        const int taps = juce::jlimit (0, 63, oversamplingTaps (s.model, s.stageCount, oversamplingFactor (r.oversampling)));
        const bool stereo = r.channels > 1;
        for (int i = 0; i < r.numSamples; ++i)
        {
            const float w = r.mix.at (i);
            // In mono the filter's second input is silent and its second output is dropped.
            const float x[2] = { r.lane[0][i], stereo ? r.lane[1][i] : 0.0f };
            float y[2] = { x[0], x[1] };
            st.filter.run (unit, y[0], y[1]);
            for (int c = 0; c < r.channels; ++c)
            {
                st.filterDry[c][st.filterDryWrite] = x[c];
                // The current sample is stored before the read, and the mask wraps the index:
                // write position 5 with 12 taps reads slot 57. A latency of 0 uses x directly.
                const float dry = taps == 0 ? x[c] : st.filterDry[c][(st.filterDryWrite - taps + 64) & 63];
                r.lane[c][i] = (1.0f - w) * dry + w * y[c];
            }
            // Moves once per sample, after the channel loop, because all channels share this
            // position.
            st.filterDryWrite = (st.filterDryWrite + 1) & 63;
        }
    }
};

//==============================================================================
struct DelayKernel
{
    static void process (const RackRun& r) noexcept
    {
        const auto& s = *r.settings;
        auto& st = *r.state;
        if (r.lines == nullptr)
        {
            // With no ring there is nothing to echo, so the lane stays dry while wow and flutter
            // keep their place.
            for (int i = 0; i < r.numSamples; ++i)
                advanceDelay (st, s, r.sampleRate);
            return;
        }

        processDelayBlock (st, s, r.lines->delay, r.lane, r.channels, r.stereo, r.numSamples, r.mix, r.sampleRate);
    }
};

//==============================================================================
// The shared kernels in the rack's order and with its settings.
void runCrush (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    CrushKernel::process ({ s.bits, s.holdSamples, s.toneCoefficient }, st.crushState(), r.lane, r.channels, r.numSamples, r.mix);
}

void runRuin (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    RuinKernel::process ({ s.gain, s.bias, s.mode, s.tone }, st.ruinState(), r.lane, r.channels, r.numSamples, r.mix);
}

// RING with its feedback at zero: the output's tanh only feeds the loop, so it is kept for the
// block's last sample alone. Within the block the loop term still reads (0 * feedback), whose sign
// and NaN follow the clamped output exactly as they follow its tanh, so the sums keep their bits.
void ringWithoutFeedback (const RingKernel<PolynomialSine>::Settings& k, RackSlotState& st, float* const* lane,
                          int channels, int numSamples, MixRamp mix) noexcept
{
    float phase = st.ringPhase;
    float loop[2] = { st.ringFeedback[0], st.ringFeedback[1] };
    float last[2] = { 0.0f, 0.0f };
    for (int i = 0; i < numSamples; ++i)
    {
        phase = wrapPhase (phase + k.step);
        const float w = mix.at (i);
        const float sine0 = rackSin2Pi (phase);
        for (int c = 0; c < channels; ++c)
        {
            // The second sine is computed only when a spread makes it differ from the first.
            const float sine = c == 0 || k.spread == 0.0f ? sine0 : rackSin2Pi (phase + k.spread);
            // Shape blends the sine towards a square of the same sign: a sine of 0.5 at shape 0.5
            // becomes 0.75, and at shape 1 it becomes 1. A sine of exactly 0 counts as positive.
            const float carrier = sine + ((sine >= 0.0f ? 1.0f : -1.0f) - sine) * k.shape;
            const float x = lane[c][i];
            const float y = carrier * (k.feedback * loop[c] + x);
            loop[c] = std::clamp (y, -1.0f, 1.0f);
            last[c] = y;
            lane[c][i] = (1.0f - w) * x + w * y;
        }
    }
    st.ringPhase = phase;
    // An empty block leaves the stored feedback alone; without this test it would be overwritten
    // with the zeros in last.
    if (numSamples > 0)
        for (int c = 0; c < channels; ++c)
            st.ringFeedback[c] = std::tanh (last[c]);
}

void runRing (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    const RingKernel<PolynomialSine>::Settings k { s.ringStep, s.shape, s.spread, s.ringFeedback };
    // The shortcut holds loop state for two channels and is valid only at a feedback of exactly 0,
    // so other cases use the shared kernel.
    if (k.feedback == 0.0f && r.channels <= 2)
    {
        ringWithoutFeedback (k, st, r.lane, r.channels, r.numSamples, r.mix);
        return;
    }
    RingKernel<PolynomialSine>::process<AdvanceOrder::beforeChannels> (k, st.ringState(), r.lane, r.channels,
                                                                       r.numSamples, r.mix);
}

void runReson (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    // Coefficients and gains are paired by index, so the three bands must be copied in the same
    // order in both lists.
    const ResonKernel::Settings k { { s.bandCoefficient[0], s.bandCoefficient[1], s.bandCoefficient[2] },
                                    { s.bandGain[0], s.bandGain[1], s.bandGain[2] },
                                    s.damping };
    ResonKernel::process (k, st.resonState(), r.lane, r.channels, r.numSamples, r.mix);
}

void runShift (const RackRun& r) noexcept
{
    const auto& s = *r.settings;
    auto& st = *r.state;
    // Step and spread are in cycles and become rotations here, once per block instead of per
    // sample: 0.25 is a quarter turn, with a cosine of about 0 and a sine of 1. The flag tells the
    // kernel whether there is a spread at all.
    const ShiftKernel::Settings k { (float) std::cos (twoPi * s.shiftStep),   (float) std::sin (twoPi * s.shiftStep),
                                    (float) std::cos (twoPi * s.shiftSpread), (float) std::sin (twoPi * s.shiftSpread),
                                    s.shiftSpread > 0.0f,                     true,
                                    s.shiftFeedback };
    ShiftKernel::process<AdvanceOrder::beforeChannels> (
        k, st.shiftState(), r.lane, r.channels, r.numSamples, r.mix);
}
} // namespace

// Choosing the function here keeps the type switch out of the sample loops. A type without a
// routine gives null, so the result has to be tested before it is called.
RackRunner rackRunnerFor (int type) noexcept
{
    switch (type)
    {
        case fxChorus: return ModulatedDelayKernel<false>::process;
        case fxFlanger: return ModulatedDelayKernel<true>::process;
        case fxPhaser: return runPhaser;
        case fxExciter: return ExciterKernel::process;
        case fxCrush: return runCrush;
        case fxDelay: return DelayKernel::process;
        case fxRuin: return runRuin;
        case fxFilter: return FilterKernel::process;
        case fxRing: return runRing;
        case fxReson: return runReson;
        case fxShift: return runShift;
        default: return nullptr;
    }
}

// The pointer refers into the caller's lines and owns nothing. It is null for types that keep no
// ring, which callers must expect.
FxDelayLine* rackLineOf (int type, FxSlotDelayLines& lines) noexcept
{
    switch (type)
    {
        case fxChorus: return &lines.chorus;
        case fxFlanger: return &lines.flanger;
        case fxDelay: return &lines.delay;
        default: return nullptr;
    }
}
} // namespace vantorel
