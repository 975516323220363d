#pragma once

#include "engine/voice/FilterNodeCascade.h"

// The span kernels of the common cascade rows (the plainest ones, side pairs, shapes between
// stages, holds), both channels in one register, lane for lane the cascade kernel's arithmetic.

namespace vantorel::filtercascade
{
// What a sample at sweep ratio sweepRatio leaves for the sweep to move the side frequencies
// before either would retune: their unclamped scale, and the least room below the threshold
// less a margin of a thousandth of it (far above every rounding on the way). Between two ratios
// r and r' of sweeps s and s', |r' - r| <= r |2^(o (s' - s)) - 1| <= 0.75 |o (s' - s)| r while that
// stays below the threshold, and the cutoff clamp moves no frequency further than its input.
VANTOREL_ALWAYS_INLINE void measureSideRoom (const FilterNodeState& n, float sweepRatio, double sampleRate,
                                             float& scale, float& room) noexcept
{
    scale = 0.0f;
    room = 0.0f;
    for (int c = 0; c < 2; ++c)
    {
        const auto raw = n.cutoffHz * n.voicing.sideRatio[c] * sweepRatio;
        const auto threshold = filterRetuneThreshold * n.sideHz[c];
        const auto moved = std::abs (limitFilterCutoff (raw, sampleRate) - n.sideHz[c]);
        const auto left = threshold - moved - 0.001f * threshold;
        scale = std::max (scale, std::abs (raw));
        room = c == 0 ? left : std::min (room, left);
    }
}

// A span of the plainest cascades: no oversampling, nothing between the stages, both drives
// bypassed and one response for every stage, settled before the loop. A bypassed drive passes
// its input and only remembers it, so the drives' states are written once after the loop. The
// two channels share one register, lane for lane the scalar stage's arithmetic; the peak runs
// per lane (a maximum commutes with the decay's rounding, so the lanes' maximum is the peak).
#if VANTOREL_SSE2_BUILD
template <int Stages, bool PureWet, int Response>
int plainCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    SvfRamp ramp = n.main;
    F4 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const F4 peakDecay = F4::splat (block.peakDecay);
    F4 peak = F4::splat (n.peak);
    const auto mix = n.voicing.mix;
    const F4 wet = F4::splat (mix.wet), dry = F4::splat (mix.dry);

    F4 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountMovesAt (i))
            break;

        if (ramp.steps > 0)
        {
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
        }
        lastIn[0] = l;
        lastIn[1] = r;

        F4 x = lanesOf (l, r);
        for (int s = 0; s < Stages; ++s)
        {
            const F4 hp = (x - gk * s1[s] - s2[s]) * a1;
            const F4 v1 = g * hp;
            const F4 bp = v1 + s1[s];
            s1[s] = bp + v1;
            const F4 v2 = g * bp;
            const F4 lp = v2 + s2[s];
            s2[s] = lp + v2;

            F4 y = lp;
            if constexpr (Response == filterBandPass)
                y = bp;
            else if constexpr (Response == filterHighPass)
                y = hp;

            if constexpr (PureWet)
                x = y;
            else
            {
                if (mix.divideByQ)
                    y *= qGain;
                x = wet * y + dry * x;
            }
        }

        decaySweep (sweep, sweepDecay);

        peak = nextPeak (peak, peakDecay, x);
        float out[4];
        x.storeu (out);
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    n.peak = peakOfLanes (peak);
    n.sweep = sweep;
    n.refreshCountdown -= i;
    if (i > 0)
    {
        n.lastHz = n.cutoffHz;
        for (int c = 0; c < 2; ++c)
        {
            adaa::bypass (lastIn[c], n.preDrive[c].saturator);
            adaa::bypass (lastOut[c], n.postDrive[c].saturator);
        }
    }
    return i;
}

template <int Stages, bool PureWet>
int plainCascadeSpanFor (int response, FilterNodeState& n, const FilterNodeBlock& block,
                         const FilterNodeSpan& span) noexcept
{
    return withResponse (response, [&] (auto r) {
        return plainCascadeSpan<Stages, PureWet, decltype (r)::value> (n, block, span);
    });
}

// The side pair's two coefficient sets in lanes over a side span, rebuilt only where the kernel
// could find them moved (the span's first sample, a main ramp step, a swept side frequency).
struct SideLaneSets
{
    F4 g{}, gk{}, a1{};
    bool due = true;
    float sweepAt = 1.0f; // the sweep ratio the sets were last built for
    // The sweep at the last exact ratio, the side frequencies' scale and their room then.
    float sweepSpeed = 0.0f;
    float exactSweep = 0.0f, scale = 0.0f, room = -1.0f;
    // A main k that moves while no retune is due rebuilds both sets in the lanes, as
    // setSideCoefficients would; the node's sets catch up before an exact update and at the end.
    float laneK = 0.0f;
    bool lanesAhead = false;

    VANTOREL_ALWAYS_INLINE void store (FilterNodeState& n) noexcept
    {
        if (!lanesAhead)
            return;
        float a[4];
        a1.storeu (a);
        for (int c = 0; c < 2; ++c)
        {
            auto& set = n.sideCoefficients[c];
            set.gTarget = set.g;
            set.k = set.kTarget = laneK;
            set.a1 = a[c];
        }
        lanesAhead = false;
    }

    // Before a sample: the sets for the main k and the sweep as the kernel would find them.
    VANTOREL_ALWAYS_INLINE void update (FilterNodeState& n, float k, float sweep, double sampleRate) noexcept
    {
        const auto& v = n.voicing;
        float sweepRatio = 1.0f;
        bool exact = true;
        if (v.sweeps && sweep > 0.0f)
        {
            const float at = std::min (sweep, 1.0f);
            // While the sweep has moved the side frequencies by less than the room they have
            // left below the retune threshold, the coefficients stand and the ratio is not needed.
            if (scale * (0.75f * sweepSpeed * std::abs (exactSweep - at) + 4.0e-6f) < room)
                exact = false;
            else
            {
                sweepRatio = std::exp2 (v.sweepOctaves * at);
                exactSweep = at;
            }
        }
        if (exact && (due || sweepRatio != sweepAt))
        {
            store (n);
            updateSideCoefficients (n, 0, sweepRatio, k, sampleRate);
            updateSideCoefficients (n, 1, sweepRatio, k, sampleRate);
            sideCoefficientLanes (n, g, gk, a1);
            due = false;
            sweepAt = sweepRatio;
        }
        else if (!exact && due)
        {
            // No retune is due, so only the main k can have moved the sets.
            if (lanesAhead || n.sideCoefficients[0].k == n.sideCoefficients[1].k)
            {
                if (k != (lanesAhead ? laneK : n.sideCoefficients[0].k))
                {
                    const F4 one = F4::splat (1.0f);
                    const F4 kLanes = F4::splat (k);
                    a1 = one / (one + g * kLanes + g * g);
                    gk = g + kLanes;
                    laneK = k;
                    lanesAhead = true;
                }
            }
            else
            {
                setSideCoefficients (n.sideCoefficients[0], n.sideCoefficients[0].g, k);
                setSideCoefficients (n.sideCoefficients[1], n.sideCoefficients[1].g, k);
                sideCoefficientLanes (n, g, gk, a1);
            }
            due = false;
        }
        if (exact && v.sweeps && sweep > 0.0f)
            measureSideRoom (n, sweepRatio, sampleRate, scale, room);
    }
};

// A span of the unoversampled cascades with the side pair and nothing between the stages
// (hold and comb aside): the kernel's sample, with both channels of the cascade in one register
// and both side stages in another. The drives run as the kernel runs them.
template <int Stages, int Response, int SideResponse>
int sideCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    auto& v = n.voicing;
    const auto sampleRate = block.sampleRate;
    SvfRamp ramp = n.main;
    F4 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    F4 side1, side2;
    loadSideLanes (n, side1, side2);
    SideLaneSets sides;
    sides.sweepSpeed = std::abs (v.sweepOctaves);

    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const F4 peakDecay = F4::splat (block.peakDecay);
    F4 peak = F4::splat (n.peak);
    const auto mix = v.mix;
    const F4 wet = F4::splat (mix.wet), dry = F4::splat (mix.dry);
    const F4 sideLevel = F4::splat (v.sideLevel);
    const F4 lossGain = F4::splat (v.loss ? lossGainFor (v, n.cutoffHz) : 1.0f);

    F4 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountMovesAt (i))
            break;

        if (ramp.steps > 0)
        {
            const auto k = ramp.k;
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
            sides.due = sides.due || ramp.k != k;
        }
        sides.update (n, ramp.k, sweep, sampleRate);

        lastIn[0] = l;
        lastIn[1] = r;
        float pl = l, pr = r;
        if (!v.pre.bypassed)
            adaa::runPair (v.pre, pl, pr, n.preDrive[0].saturator, n.preDrive[1].saturator);
        F4 x = lanesOf (pl, pr);
        if (v.loss)
            x *= lossGain;

        const F4 sideIn = x;
        for (int s = 0; s < Stages; ++s)
        {
            F4 y = laneStage<Response> (x, s1[s], s2[s], g, gk, a1);
            if (mix.divideByQ)
                y *= qGain;
            x = wet * y + dry * x;
        }
        x += sideLevel * laneStage<SideResponse> (sideIn, side1, side2, sides.g, sides.gk, sides.a1);

        decaySweep (sweep, sweepDecay);

        float out[4];
        x.storeu (out);
        if (!v.post.bypassed)
        {
            adaa::runPair (v.post, out[0], out[1], n.postDrive[0].saturator, n.postDrive[1].saturator);
            x = lanesOf (out[0], out[1]);
        }
        peak = nextPeak (peak, peakDecay, x);
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    sides.store (n);
    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    storeSideLanes (n, side1, side2);
    n.peak = peakOfLanes (peak);
    n.sweep = sweep;
    n.refreshCountdown -= i;
    if (i > 0)
        finishSpanDrives (n, lastIn, lastOut);
    return i;
}

template <int Stages, int Response>
int sideCascadeSpanFor (int sideResponse, FilterNodeState& n, const FilterNodeBlock& block,
                        const FilterNodeSpan& span) noexcept
{
    return withResponse (sideResponse, [&] (auto r) {
        return sideCascadeSpan<Stages, Response, decltype (r)::value> (n, block, span);
    });
}

// The side-pair span for a node whose stages share one response and whose side stages share
// another; -1 when it does not apply.
template <int Stages>
int sideCascadeSpanOf (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    const auto response = n.stage[0].response;
    const auto sideResponse = n.side[0].response;
    bool plain = response >= filterLowPass && response <= filterHighPass && sideResponse == n.side[1].response
                 && sideResponse >= filterLowPass && sideResponse <= filterHighPass;
    for (int s = 1; s < Stages; ++s)
        plain = plain && n.stage[s].response == response;
    if (!plain)
        return -1;
    return withResponse (response, [&] (auto r) {
        return sideCascadeSpanFor<Stages, decltype (r)::value> (sideResponse, n, block, span);
    });
}

// A span of the unoversampled cascades with a shape between the stages (no side pair, loss,
// hold or comb, one response for every stage): the scalar loop's sample with both channels'
// stages in one register, lane for lane; the drives and the shapes between the stages stay the
// per-channel saturators they are, in the same order on each channel.
template <int Stages, int Shape, int Response>
int shapedCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    static_assert (Stages > 1 && Shape != 0);
    auto& v = n.voicing;
    SvfRamp ramp = n.main;
    F4 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const F4 peakDecay = F4::splat (block.peakDecay);
    F4 peak = F4::splat (n.peak);
    const auto mix = v.mix;
    const bool pureWet = mix.wet == 1.0f && mix.dry == 0.0f && !mix.divideByQ;
    const F4 wet = F4::splat (mix.wet), dry = F4::splat (mix.dry);
    const StageShapeCurve<Shape> shapeCurve (v.betweenDepth);
    const auto pre = v.pre;
    const auto post = v.post;

    F4 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};
    float lastBetween[static_cast<std::size_t> (Stages - 1)][2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountMovesAt (i))
            break;

        if (ramp.steps > 0)
        {
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
        }

        lastIn[0] = l;
        lastIn[1] = r;
        float x[2] = {l, r};
        if (!pre.bypassed)
        {
            adaa::runPair (pre, x[0], x[1], n.preDrive[0].saturator, n.preDrive[1].saturator);
        }
        F4 lanes = lanesOf (x[0], x[1]);

        for (int s = 0; s < Stages; ++s)
        {
            if (s >= 1)
            {
                float in[4];
                lanes.storeu (in);
                lastBetween[s - 1][0] = in[0];
                lastBetween[s - 1][1] = in[1];
                if (!shapeCurve.bypassed)
                {
                    adaa::runPair (shapeCurve, in[0], in[1], n.between[s - 1][0].saturator,
                                   n.between[s - 1][1].saturator);
                    lanes = lanesOf (in[0], in[1]);
                }
            }
            F4 y = laneStage<Response> (lanes, s1[s], s2[s], g, gk, a1);
            if (pureWet)
                lanes = y;
            else
            {
                if (mix.divideByQ)
                    y *= qGain;
                lanes = wet * y + dry * lanes;
            }
        }

        decaySweep (sweep, sweepDecay);

        float out[4];
        lanes.storeu (out);
        if (!post.bypassed)
        {
            adaa::runPair (post, out[0], out[1], n.postDrive[0].saturator, n.postDrive[1].saturator);
            lanes = lanesOf (out[0], out[1]);
        }
        peak = nextPeak (peak, peakDecay, lanes);
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    n.peak = peakOfLanes (peak);
    n.sweep = sweep;
    n.refreshCountdown -= i;
    if (i > 0)
    {
        n.lastHz = n.cutoffHz;
        for (int c = 0; c < 2; ++c)
        {
            if (pre.bypassed)
                adaa::bypass (lastIn[c], n.preDrive[c].saturator);
            if (shapeCurve.bypassed)
                for (int s = 1; s < Stages; ++s)
                    adaa::bypass (lastBetween[s - 1][c], n.between[s - 1][c].saturator);
            if (post.bypassed)
                adaa::bypass (lastOut[c], n.postDrive[c].saturator);
        }
    }
    return i;
}

template <int Stages, int Shape>
int shapedCascadeSpanFor (int response, FilterNodeState& n, const FilterNodeBlock& block,
                          const FilterNodeSpan& span) noexcept
{
    return withResponse (response, [&] (auto r) {
        return shapedCascadeSpan<Stages, Shape, decltype (r)::value> (n, block, span);
    });
}

// std::round on four lanes: half away from zero, the sign of a zero kept, and magnitudes from
// 2^23 up (and NaN) passed as they are, being whole already.
VANTOREL_ALWAYS_INLINE F4 roundHalfAway (F4 x) noexcept
{
    const F4 signBit = F4::splat (-0.0f);
    const F4 magnitude = andNot (signBit, x);
    const F4 whole = toFloats (truncateToInts (magnitude));
    const F4 up = (magnitude - whole >= F4::splat (0.5f)) & F4::splat (1.0f);
    const F4 rounded = (whole + up) | (signBit & x);
    const F4 small = magnitude < F4::splat (8388608.0f);
    return (small & rounded) | andNot (small, x);
}

// A span of the unoversampled decimating rows (hold and bit reduction, nothing between the
// stages, no side pair, loss or comb): the scalar hold loop with both channels' hold, rounding
// and cascade in one register, lane for lane. A lane whose phase reaches 1 takes its floor and
// its new held sample one lane at a time, as the scalar loop does.
template <int Stages, bool PureWet, int Response>
int holdCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    auto& v = n.voicing;
    SvfRamp ramp = n.main;
    F4 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const F4 peakDecay = F4::splat (block.peakDecay);
    F4 peak = F4::splat (n.peak);
    const auto mix = v.mix;
    const F4 wet = F4::splat (mix.wet), dry = F4::splat (mix.dry);

    F4 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};

    // The cutoff moves only at a refresh, so the hold's phase step is the same all span long.
    const auto holdStep = (float)((double)std::clamp (n.cutoffHz * v.holdFactor, 20.0f, 18000.0f) / block.sampleRate);
    const F4 phaseStep = F4::splat (holdStep), one = F4::splat (1.0f);
    F4 phase = F4::setr (n.hold.phase[0], n.hold.phase[1], 0.0f, 0.0f);
    F4 held = F4::setr (n.hold.held[0], n.hold.held[1], 0.0f, 0.0f);
    const auto bitSteps = v.bitSteps;
    const F4 bitLanes = F4::splat (bitSteps);

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountMovesAt (i))
            break;

        if (ramp.steps > 0)
        {
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
        }

        lastIn[0] = l;
        lastIn[1] = r;
        const float pl = v.pre.bypassed ? l : n.preDrive[0].template runAt<1> (l, v.pre);
        const float pr = v.pre.bypassed ? r : n.preDrive[1].template runAt<1> (r, v.pre);
        F4 x = lanesOf (pl, pr);

        phase += phaseStep;
        if (const int due = movemask (phase >= one) & 3; due != 0)
        {
            float p[4], h[4], in[4];
            phase.storeu (p);
            held.storeu (h);
            x.storeu (in);
            for (int c = 0; c < 2; ++c)
                if ((due >> c) & 1)
                {
                    p[c] -= std::floor (p[c]);
                    h[c] = in[c];
                }
            phase = F4::loadu (p);
            held = F4::loadu (h);
        }
        x = held;
        if (bitSteps > 0.0f)
            x = roundHalfAway (x * bitLanes) / bitLanes;

        for (int s = 0; s < Stages; ++s)
        {
            F4 y = laneStage<Response> (x, s1[s], s2[s], g, gk, a1);
            if constexpr (PureWet)
                x = y;
            else
            {
                if (mix.divideByQ)
                    y *= qGain;
                x = wet * y + dry * x;
            }
        }

        decaySweep (sweep, sweepDecay);

        float out[4];
        x.storeu (out);
        if (!v.post.bypassed)
        {
            out[0] = n.postDrive[0].template runAt<1> (out[0], v.post);
            out[1] = n.postDrive[1].template runAt<1> (out[1], v.post);
            x = lanesOf (out[0], out[1]);
        }
        peak = nextPeak (peak, peakDecay, x);
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    {
        float p[4], h[4];
        phase.storeu (p);
        held.storeu (h);
        n.hold.phase[0] = p[0];
        n.hold.phase[1] = p[1];
        n.hold.held[0] = h[0];
        n.hold.held[1] = h[1];
    }
    n.peak = peakOfLanes (peak);
    n.sweep = sweep;
    n.refreshCountdown -= i;
    if (i > 0)
        finishSpanDrives (n, lastIn, lastOut);
    return i;
}

template <int Stages, bool PureWet>
int holdCascadeSpanFor (int response, FilterNodeState& n, const FilterNodeBlock& block,
                        const FilterNodeSpan& span) noexcept
{
    return withResponse (response, [&] (auto r) {
        return holdCascadeSpan<Stages, PureWet, decltype (r)::value> (n, block, span);
    });
}

// The hold span for a node whose stages share one response; -1 when it does not apply.
template <int Stages>
int holdCascadeSpanOf (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    const auto response = n.stage[0].response;
    bool oneResponse = response >= filterLowPass && response <= filterHighPass;
    for (int s = 1; s < Stages; ++s)
        oneResponse = oneResponse && n.stage[s].response == response;
    if (!oneResponse)
        return -1;
    const auto& mix = n.voicing.mix;
    if (mix.wet == 1.0f && mix.dry == 0.0f && !mix.divideByQ)
        return holdCascadeSpanFor<Stages, true> (response, n, block, span);
    return holdCascadeSpanFor<Stages, false> (response, n, block, span);
}
#endif
} // namespace vantorel::filtercascade
