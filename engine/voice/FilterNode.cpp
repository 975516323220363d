#include "engine/voice/FilterNode.h"
#include "engine/voice/FilterNodeShapedSpans.h"
#include "engine/voice/FilterNodeSteps.h"
#include "engine/voice/SaturatorPairs.h"

#include "engine/core/DspMath.h"
#include "engine/voice/StateSnap.h"

#include <array>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
// What one sample's kernel needs beyond the state and the block.
struct FilterNodeStep
{
    int model;
    int stages;
    float drive;
    float amount;
    bool modelChanged;  // the model differs from the cached one
    bool layoutChanged; // the model or the stage count does
    VoicePoolView* combPool;
};

// A stretch of samples for a span kernel, and the amount it was voiced for.
struct FilterNodeSpan
{
    float* left;
    float* right;
    int count;
    const float* amounts;
    int amountStep;
    float amount;
};

namespace
{
using namespace filtersteps;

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

// The cascade kinds. The stage count, the oversampling factor and the shape between stages
// are compile-time; the rest of the row comes from the voicing.
template <int Stages, int Factor, int Shape>
void cascadeKernel (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step, float& left,
                    float& right) noexcept
{
    auto& v = n.voicing;
    const auto sampleRate = block.sampleRate;

    if (step.layoutChanged)
    {
        const auto& row = filterModel (step.model);
        n.cachedModel = step.model;
        n.cachedStages = step.stages;
        for (auto& s : n.stage)
            s.response = row.response;

        if (v.side)
        {
            for (int c = 0; c < 2; ++c)
            {
                n.side[c].response = row.sideResponse;
                n.sideHz[c] = 0.0f;
            }
        }

        n.sweepDecay = v.sweeps && sampleRate > 0.0
                           ? (float)std::exp (-1.0 / std::max ((double)row.sweepMs * 0.001 * sampleRate, 1.0))
                           : 0.0f;
    }

    float x[2] = {left, right};

    // The per-note sweep moves the side pair and the comb, never the main cutoff.
    float sweepRatio = 1.0f;
    if (v.sweeps && n.sweep > 0.0f)
        sweepRatio = std::exp2 (v.sweepOctaves * std::min (n.sweep, 1.0f));

    if (v.side)
    {
        updateSideCoefficients (n, 0, sweepRatio, n.main.k, sampleRate);
        updateSideCoefficients (n, 1, sweepRatio, n.main.k, sampleRate);
    }

    runSaturatorPair<Factor> (n.preDrive[0], n.preDrive[1], x[0], x[1], v.pre);

    if (v.loss)
    {
        const auto gain = lossGainFor (v, n.cutoffHz);
        x[0] *= gain;
        x[1] *= gain;
    }

    if (v.sampleHold)
    {
        for (int c = 0; c < 2; ++c)
        {
            x[c] = sampleAndHold (n.hold, c, x[c], n.cutoffHz, v.holdFactor, sampleRate);
            if (v.bitSteps > 0.0f)
                x[c] = std::round (x[c] * v.bitSteps) / v.bitSteps;
        }
    }

    if (v.comb)
        for (int c = 0; c < 2; ++c)
            x[c] = combTick (n.comb, c, x[c], n.cutoffHz, v.combRatio[c] * sweepRatio, v.combFeedback,
                             sampleRate);

    // Unlike the model filter, the side pair hears the signal after hold and comb.
    const float sideIn[2] = {x[0], x[1]};

    const StageShapeCurve<Shape> shapeCurve (Shape != 0 ? v.betweenDepth : 0.0f);
    const auto k = n.main.k;

    for (int s = 0; s < Stages; ++s)
    {
        if constexpr (Shape != 0)
            if (s >= 1)
                runSaturatorPair<Factor> (n.between[s - 1][0], n.between[s - 1][1], x[0], x[1], shapeCurve);
        for (int c = 0; c < 2; ++c)
        {
            const auto y = n.stage[s].tick (c, x[c], n.main);
            x[c] = applyStageMix (v.mix, x[c], y, k);
        }
    }

    if (v.side)
        for (int c = 0; c < 2; ++c)
            x[c] += v.sideLevel * n.side[c].tick (c, sideIn[c], n.sideCoefficients[c]);

    decaySweep (n.sweep, n.sweepDecay);

    runSaturatorPair<Factor> (n.postDrive[0], n.postDrive[1], x[0], x[1], v.post);
    left = x[0];
    right = x[1];
}

// What runFilterNode does around the kernel, for samples that need no refresh, stopping at the
// first sample the voice would not run the node for or whose amount moved.
template <typename Kernel>
VANTOREL_ALWAYS_INLINE int spanLoop (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                                     const FilterNodeSpan& span, Kernel&& kernel) noexcept
{
    int i = 0;
    for (; i < span.count; ++i)
    {
        auto l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || n.peak > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
            break;

        --n.refreshCountdown;
        n.main.step();
        n.lastHz = n.cutoffHz;
        kernel (n, block, step, l, r);
        assert (std::isfinite (l) && std::isfinite (r));
        n.peak = std::max (n.peak * block.peakDecay, std::max (std::abs (l), std::abs (r)));
        span.left[i] = l;
        span.right[i] = r;
    }
    return i;
}

template <FilterNodeKernel Kernel>
int genericSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                 const FilterNodeSpan& span) noexcept
{
    return spanLoop (n, block, step, span, Kernel);
}

// The plain shape of a cascade of the given stage count without side pair, loss, hold or comb
// and without oversampling or shapes between stages (the caller knows those); stages 0 when
// the drives or the stage responses rule the plain span out.
PlainCascadeShape plainShapeOf (const FilterNodeState& n, int stages) noexcept
{
    const auto& v = n.voicing;
    const auto response = n.stage[0].response;
    bool oneResponse = response >= filterLowPass && response <= filterHighPass;
    for (int s = 1; s < stages; ++s)
        oneResponse = oneResponse && n.stage[s].response == response;
    PlainCascadeShape shape;
    if (v.pre.bypassed && v.post.bypassed && oneResponse)
    {
        shape.stages = stages;
        shape.pureWet = v.mix.wet == 1.0f && v.mix.dry == 0.0f && !v.mix.divideByQ;
        shape.response = response;
    }
    return shape;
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
    __m128 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const __m128 peakDecay = _mm_set1_ps (block.peakDecay);
    const __m128 signBits = _mm_set1_ps (-0.0f);
    __m128 peak = _mm_set1_ps (n.peak);
    const auto mix = n.voicing.mix;
    const __m128 wet = _mm_set1_ps (mix.wet), dry = _mm_set1_ps (mix.dry);

    __m128 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
            break;

        if (ramp.steps > 0)
        {
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
        }
        lastIn[0] = l;
        lastIn[1] = r;

        __m128 x = _mm_unpacklo_ps (_mm_set_ss (l), _mm_set_ss (r));
        for (int s = 0; s < Stages; ++s)
        {
            const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (gk, s1[s])), s2[s]), a1);
            const __m128 v1 = _mm_mul_ps (g, hp);
            const __m128 bp = _mm_add_ps (v1, s1[s]);
            s1[s] = _mm_add_ps (bp, v1);
            const __m128 v2 = _mm_mul_ps (g, bp);
            const __m128 lp = _mm_add_ps (v2, s2[s]);
            s2[s] = _mm_add_ps (lp, v2);

            __m128 y = lp;
            if constexpr (Response == filterBandPass)
                y = bp;
            else if constexpr (Response == filterHighPass)
                y = hp;

            if constexpr (PureWet)
                x = y;
            else
            {
                if (mix.divideByQ)
                    y = _mm_mul_ps (y, qGain);
                x = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (dry, x));
            }
        }

        decaySweep (sweep, sweepDecay);

        peak = _mm_max_ps (_mm_mul_ps (peak, peakDecay), _mm_andnot_ps (signBits, x));
        float out[4];
        _mm_storeu_ps (out, x);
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

// A span of the unoversampled cascades with the side pair and nothing between the stages
// (hold and comb aside): the kernel's sample, with both channels of the cascade in one register
// and both side stages in another. The drives run as the kernel runs them; the side
// coefficients are rebuilt only where the kernel could find them moved (the span's first
// sample, a main ramp step, a swept side frequency).
template <int Stages, int Response, int SideResponse>
int sideCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeSpan& span) noexcept
{
    auto& v = n.voicing;
    const auto sampleRate = block.sampleRate;
    SvfRamp ramp = n.main;
    __m128 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    __m128 side1, side2;
    loadSideLanes (n, side1, side2);
    __m128 sideG{}, sideGk{}, sideA1{};

    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const __m128 peakDecay = _mm_set1_ps (block.peakDecay);
    const __m128 signBits = _mm_set1_ps (-0.0f);
    __m128 peak = _mm_set1_ps (n.peak);
    const auto mix = v.mix;
    const __m128 wet = _mm_set1_ps (mix.wet), dry = _mm_set1_ps (mix.dry);
    const __m128 sideLevel = _mm_set1_ps (v.sideLevel);
    const __m128 lossGain = _mm_set1_ps (v.loss ? lossGainFor (v, n.cutoffHz) : 1.0f);

    __m128 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};
    bool sideDue = true;
    float sideSweep = 1.0f;
    // The sweep at the last exact ratio, the side frequencies' scale and their room then.
    const float sweepSpeed = std::abs (v.sweepOctaves);
    float exactSweep = 0.0f, sideScale = 0.0f, sideRoom = -1.0f;
    // A main k that moves while no retune is due rebuilds both side sets in the lanes, as
    // setSideCoefficients would; the node's sets catch up before an exact update and at the end.
    const __m128 one = _mm_set1_ps (1.0f);
    float laneK = 0.0f;
    bool lanesAhead = false;
    const auto storeSide = [&] () noexcept
    {
        if (!lanesAhead)
            return;
        float a[4];
        _mm_storeu_ps (a, sideA1);
        for (int c = 0; c < 2; ++c)
        {
            auto& set = n.sideCoefficients[c];
            set.gTarget = set.g;
            set.k = set.kTarget = laneK;
            set.a1 = a[c];
        }
        lanesAhead = false;
    };

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
            break;

        if (ramp.steps > 0)
        {
            const auto k = ramp.k;
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
            sideDue = sideDue || ramp.k != k;
        }

        float sweepRatio = 1.0f;
        bool exact = true;
        if (v.sweeps && sweep > 0.0f)
        {
            const float at = std::min (sweep, 1.0f);
            // While the sweep has moved the side frequencies by less than the room they have
            // left below the retune threshold, the coefficients stand and the ratio is not needed.
            if (sideScale * (0.75f * sweepSpeed * std::abs (exactSweep - at) + 4.0e-6f) < sideRoom)
                exact = false;
            else
            {
                sweepRatio = std::exp2 (v.sweepOctaves * at);
                exactSweep = at;
            }
        }
        if (exact && (sideDue || sweepRatio != sideSweep))
        {
            storeSide();
            updateSideCoefficients (n, 0, sweepRatio, ramp.k, sampleRate);
            updateSideCoefficients (n, 1, sweepRatio, ramp.k, sampleRate);
            sideCoefficientLanes (n, sideG, sideGk, sideA1);
            sideDue = false;
            sideSweep = sweepRatio;
        }
        else if (!exact && sideDue)
        {
            // No retune is due, so only the main k can have moved the sets.
            const auto k = ramp.k;
            if (lanesAhead || n.sideCoefficients[0].k == n.sideCoefficients[1].k)
            {
                if (k != (lanesAhead ? laneK : n.sideCoefficients[0].k))
                {
                    const __m128 kLanes = _mm_set1_ps (k);
                    const __m128 denominator = _mm_add_ps (_mm_add_ps (one, _mm_mul_ps (sideG, kLanes)),
                                                           _mm_mul_ps (sideG, sideG));
                    sideA1 = _mm_div_ps (one, denominator);
                    sideGk = _mm_add_ps (sideG, kLanes);
                    laneK = k;
                    lanesAhead = true;
                }
            }
            else
            {
                setSideCoefficients (n.sideCoefficients[0], n.sideCoefficients[0].g, k);
                setSideCoefficients (n.sideCoefficients[1], n.sideCoefficients[1].g, k);
                sideCoefficientLanes (n, sideG, sideGk, sideA1);
            }
            sideDue = false;
        }
        if (exact && v.sweeps && sweep > 0.0f)
            measureSideRoom (n, sweepRatio, sampleRate, sideScale, sideRoom);

        lastIn[0] = l;
        lastIn[1] = r;
        float pl = l, pr = r;
        if (!v.pre.bypassed)
            adaa::runPair (v.pre, pl, pr, n.preDrive[0].saturator, n.preDrive[1].saturator);
        __m128 x = _mm_unpacklo_ps (_mm_set_ss (pl), _mm_set_ss (pr));
        if (v.loss)
            x = _mm_mul_ps (x, lossGain);

        const __m128 sideIn = x;
        for (int s = 0; s < Stages; ++s)
        {
            __m128 y = laneStage<Response> (x, s1[s], s2[s], g, gk, a1);
            if (mix.divideByQ)
                y = _mm_mul_ps (y, qGain);
            x = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (dry, x));
        }
        x = _mm_add_ps (x, _mm_mul_ps (sideLevel, laneStage<SideResponse> (sideIn, side1, side2, sideG, sideGk, sideA1)));

        decaySweep (sweep, sweepDecay);

        float out[4];
        _mm_storeu_ps (out, x);
        if (!v.post.bypassed)
        {
            adaa::runPair (v.post, out[0], out[1], n.postDrive[0].saturator, n.postDrive[1].saturator);
            x = _mm_unpacklo_ps (_mm_set_ss (out[0]), _mm_set_ss (out[1]));
        }
        peak = _mm_max_ps (_mm_mul_ps (peak, peakDecay), _mm_andnot_ps (signBits, x));
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    storeSide();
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
    __m128 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const __m128 peakDecay = _mm_set1_ps (block.peakDecay);
    const __m128 signBits = _mm_set1_ps (-0.0f);
    __m128 peak = _mm_set1_ps (n.peak);
    const auto mix = v.mix;
    const bool pureWet = mix.wet == 1.0f && mix.dry == 0.0f && !mix.divideByQ;
    const __m128 wet = _mm_set1_ps (mix.wet), dry = _mm_set1_ps (mix.dry);
    const StageShapeCurve<Shape> shapeCurve (v.betweenDepth);
    const auto pre = v.pre;
    const auto post = v.post;

    __m128 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};
    float lastBetween[static_cast<std::size_t> (Stages - 1)][2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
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
        __m128 lanes = _mm_unpacklo_ps (_mm_set_ss (x[0]), _mm_set_ss (x[1]));

        for (int s = 0; s < Stages; ++s)
        {
            if (s >= 1)
            {
                float in[4];
                _mm_storeu_ps (in, lanes);
                lastBetween[s - 1][0] = in[0];
                lastBetween[s - 1][1] = in[1];
                if (!shapeCurve.bypassed)
                {
                    adaa::runPair (shapeCurve, in[0], in[1], n.between[s - 1][0].saturator,
                                   n.between[s - 1][1].saturator);
                    lanes = _mm_unpacklo_ps (_mm_set_ss (in[0]), _mm_set_ss (in[1]));
                }
            }
            __m128 y = laneStage<Response> (lanes, s1[s], s2[s], g, gk, a1);
            if (pureWet)
                lanes = y;
            else
            {
                if (mix.divideByQ)
                    y = _mm_mul_ps (y, qGain);
                lanes = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (dry, lanes));
            }
        }

        decaySweep (sweep, sweepDecay);

        float out[4];
        _mm_storeu_ps (out, lanes);
        if (!post.bypassed)
        {
            adaa::runPair (post, out[0], out[1], n.postDrive[0].saturator, n.postDrive[1].saturator);
            lanes = _mm_unpacklo_ps (_mm_set_ss (out[0]), _mm_set_ss (out[1]));
        }
        peak = _mm_max_ps (_mm_mul_ps (peak, peakDecay), _mm_andnot_ps (signBits, lanes));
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
VANTOREL_ALWAYS_INLINE __m128 roundHalfAway (__m128 x) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 magnitude = _mm_andnot_ps (signBit, x);
    const __m128 whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (magnitude));
    const __m128 up = _mm_and_ps (_mm_cmpge_ps (_mm_sub_ps (magnitude, whole), _mm_set1_ps (0.5f)), _mm_set1_ps (1.0f));
    const __m128 rounded = _mm_or_ps (_mm_add_ps (whole, up), _mm_and_ps (signBit, x));
    const __m128 small = _mm_cmplt_ps (magnitude, _mm_set1_ps (8388608.0f));
    return _mm_or_ps (_mm_and_ps (small, rounded), _mm_andnot_ps (small, x));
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
    __m128 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const __m128 peakDecay = _mm_set1_ps (block.peakDecay);
    const __m128 signBits = _mm_set1_ps (-0.0f);
    __m128 peak = _mm_set1_ps (n.peak);
    const auto mix = v.mix;
    const __m128 wet = _mm_set1_ps (mix.wet), dry = _mm_set1_ps (mix.dry);

    __m128 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};

    // The cutoff moves only at a refresh, so the hold's phase step is the same all span long.
    const auto holdStep = (float)((double)std::clamp (n.cutoffHz * v.holdFactor, 20.0f, 18000.0f) / block.sampleRate);
    const __m128 phaseStep = _mm_set1_ps (holdStep), one = _mm_set1_ps (1.0f);
    __m128 phase = _mm_setr_ps (n.hold.phase[0], n.hold.phase[1], 0.0f, 0.0f);
    __m128 held = _mm_setr_ps (n.hold.held[0], n.hold.held[1], 0.0f, 0.0f);
    const auto bitSteps = v.bitSteps;
    const __m128 bitLanes = _mm_set1_ps (bitSteps);

    int i = 0;
    for (; i < span.count; ++i)
    {
        const float l = span.left[i], r = span.right[i];
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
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
        __m128 x = _mm_unpacklo_ps (_mm_set_ss (pl), _mm_set_ss (pr));

        phase = _mm_add_ps (phase, phaseStep);
        if (const int due = _mm_movemask_ps (_mm_cmpge_ps (phase, one)) & 3; due != 0)
        {
            float p[4], h[4], in[4];
            _mm_storeu_ps (p, phase);
            _mm_storeu_ps (h, held);
            _mm_storeu_ps (in, x);
            for (int c = 0; c < 2; ++c)
                if ((due >> c) & 1)
                {
                    p[c] -= std::floor (p[c]);
                    h[c] = in[c];
                }
            phase = _mm_loadu_ps (p);
            held = _mm_loadu_ps (h);
        }
        x = held;
        if (bitSteps > 0.0f)
            x = _mm_div_ps (roundHalfAway (_mm_mul_ps (x, bitLanes)), bitLanes);

        for (int s = 0; s < Stages; ++s)
        {
            __m128 y = laneStage<Response> (x, s1[s], s2[s], g, gk, a1);
            if constexpr (PureWet)
                x = y;
            else
            {
                if (mix.divideByQ)
                    y = _mm_mul_ps (y, qGain);
                x = _mm_add_ps (_mm_mul_ps (wet, y), _mm_mul_ps (dry, x));
            }
        }

        decaySweep (sweep, sweepDecay);

        float out[4];
        _mm_storeu_ps (out, x);
        if (!v.post.bypassed)
        {
            out[0] = n.postDrive[0].template runAt<1> (out[0], v.post);
            out[1] = n.postDrive[1].template runAt<1> (out[1], v.post);
            x = _mm_unpacklo_ps (_mm_set_ss (out[0]), _mm_set_ss (out[1]));
        }
        peak = _mm_max_ps (_mm_mul_ps (peak, peakDecay), _mm_andnot_ps (signBits, x));
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        span.left[i] = lastOut[0] = out[0];
        span.right[i] = lastOut[1] = out[1];
    }

    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    {
        float p[4], h[4];
        _mm_storeu_ps (p, phase);
        _mm_storeu_ps (h, held);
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

// The cascades over a span. Rows without side pair, loss, hold or comb (the common ones) keep
// the ramp, the stage states, the sweep and the peak in locals; the arithmetic is the kernel's.
template <int Stages, int Factor, int Shape>
int cascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                 const FilterNodeSpan& span) noexcept
{
    const auto& v = n.voicing;
    // A hold without side pair, loss or comb (the decimating rows) keeps its phase in locals too.
    const bool holdOnly = v.sampleHold && !v.side && !v.loss && !v.comb && block.sampleRate > 0.0;
    if ((v.side || v.loss || v.sampleHold || v.comb) && !holdOnly)
    {
#if VANTOREL_SSE2_BUILD
        if constexpr (Factor == 1 && Shape == 0)
            if (v.side && !v.sampleHold && !v.comb)
                if (const int ran = sideCascadeSpanOf<Stages> (n, block, span); ran >= 0)
                    return ran;
        if constexpr (Factor == 1 && Shape != 0)
            if (v.side && !v.sampleHold && !v.comb)
                if (const int ran = shapedSideSpan<Stages, Shape> (n, block, span.left, span.right, span.count,
                                                                   span.amounts, span.amountStep, span.amount);
                    ran >= 0)
                    return ran;
#endif
        return spanLoop (n, block, step, span, &cascadeKernel<Stages, Factor, Shape>);
    }

#if VANTOREL_SSE2_BUILD
    if constexpr (Factor == 1 && Shape == 0)
        if (holdOnly)
            if (const int ran = holdCascadeSpanOf<Stages> (n, block, span); ran >= 0)
                return ran;

    if constexpr (Factor == 1 && Shape != 0)
    if (!holdOnly)
    {
        const auto response = n.stage[0].response;
        bool oneResponse = response >= filterLowPass && response <= filterHighPass;
        for (int s = 1; s < Stages; ++s)
            oneResponse = oneResponse && n.stage[s].response == response;
        if (oneResponse)
            return shapedCascadeSpanFor<Stages, Shape> (response, n, block, span);
    }

    if constexpr (Factor == 1 && Shape == 0)
    if (!holdOnly)
    {
        const auto plain = plainShapeOf (n, Stages);
        if (plain.stages == Stages)
        {
            if (plain.pureWet)
                return plainCascadeSpanFor<Stages, true> (plain.response, n, block, span);
            return plainCascadeSpanFor<Stages, false> (plain.response, n, block, span);
        }
    }
#endif

    SvfRamp ramp = n.main;
    SvfStageState stage[static_cast<std::size_t> (Stages)];
    for (int s = 0; s < Stages; ++s)
        stage[s] = n.stage[s];
    auto peak = n.peak;
    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const auto peakDecay = block.peakDecay;
    const auto mix = v.mix;
    const StageShapeCurve<Shape> shapeCurve (Shape != 0 ? v.betweenDepth : 0.0f);

    // A wholly wet mix passes the stage output as it is (only the sign of a zero can differ
    // from 1 y + 0 x), which shortens each stage's dependency chain.
    const auto pureWet = mix.wet == 1.0f && mix.dry == 0.0f && !mix.divideByQ;

    // The cutoff moves only at a refresh, so the hold's phase step is the same all span long.
    SampleHold hold = n.hold;
    const auto holdStep = holdOnly ? (float)((double)std::clamp (n.cutoffHz * v.holdFactor, 20.0f, 18000.0f)
                                             / block.sampleRate)
                                   : 0.0f;
    const auto bitSteps = v.bitSteps;
    int i = 0;
    const auto run = [&] (auto pureWetTag, auto holdTag) noexcept
    {
    for (; i < span.count; ++i)
    {
        float x[2] = {span.left[i], span.right[i]};
        if (!(x[0] != 0.0f || x[1] != 0.0f || peak > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
            break;

        ramp.step();
        runSaturatorPair<Factor> (n.preDrive[0], n.preDrive[1], x[0], x[1], v.pre);

        if constexpr (decltype (holdTag)::value)
        {
            for (int c = 0; c < 2; ++c)
            {
                hold.phase[c] += holdStep;
                if (hold.phase[c] >= 1.0f)
                {
                    hold.phase[c] -= std::floor (hold.phase[c]);
                    hold.held[c] = x[c];
                }
                x[c] = hold.held[c];
                if (bitSteps > 0.0f)
                    x[c] = std::round (x[c] * bitSteps) / bitSteps;
            }
        }

        const auto k = ramp.k;
        for (int s = 0; s < Stages; ++s)
        {
            if constexpr (Shape != 0)
                if (s >= 1)
                    runSaturatorPair<Factor> (n.between[s - 1][0], n.between[s - 1][1], x[0], x[1], shapeCurve);
            for (int c = 0; c < 2; ++c)
            {
                const auto y = stage[s].tick (c, x[c], ramp);
                if constexpr (decltype (pureWetTag)::value)
                    x[c] = y;
                else
                    x[c] = applyStageMix (mix, x[c], y, k);
            }
        }

        decaySweep (sweep, sweepDecay);

        runSaturatorPair<Factor> (n.postDrive[0], n.postDrive[1], x[0], x[1], v.post);
        const auto l = x[0], r = x[1];
        assert (std::isfinite (l) && std::isfinite (r));
        peak = std::max (peak * peakDecay, std::max (std::abs (l), std::abs (r)));
        span.left[i] = l;
        span.right[i] = r;
    }
    };
    if (holdOnly)
    {
        if (pureWet)
            run (std::true_type{}, std::true_type{});
        else
            run (std::false_type{}, std::true_type{});
    }
    else if (pureWet)
        run (std::true_type{}, std::false_type{});
    else
        run (std::false_type{}, std::false_type{});

    n.hold = hold;

    n.main = ramp;
    for (int s = 0; s < Stages; ++s)
        n.stage[s] = stage[s];
    n.peak = peak;
    n.sweep = sweep;
    n.refreshCountdown -= i;
    if (i > 0)
        n.lastHz = n.cutoffHz;
    (void) step;
    return i;
}

template <int Factor>
void formantKernel (FilterNodeState& n, const FilterNodeBlock&, const FilterNodeStep& step, float& left,
                    float& right) noexcept
{
    n.cachedModel = step.model;
    n.cachedStages = step.stages;

    if (step.modelChanged)
    {
        for (auto& s : n.formant.stage)
        {
            s.clear();
            s.response = filterBandPass;
        }
    }

    n.formant.step();

    const auto& v = n.voicing;
    const auto l = n.preDrive[0].template runAt<Factor> (left, v.pre);
    const auto r = n.preDrive[1].template runAt<Factor> (right, v.pre);
    left = n.formant.process (0, l);
    right = n.formant.process (1, r);
}

#if VANTOREL_SSE2_BUILD
// The vowel bank over a span: the four formants of a channel side by side in one register, the
// stage tick's arithmetic lane for lane, the weighted outputs summed in the bank's order.
template <int Factor>
int formantSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                 const FilterNodeSpan& span) noexcept
{
    auto& bank = n.formant;
    const auto& v = n.voicing;
    SvfRamp main = n.main;
    __m128 s1[2], s2[2];
    for (int c = 0; c < 2; ++c)
    {
        s1[c] = _mm_setr_ps (bank.stage[0].state[2 * c], bank.stage[1].state[2 * c], bank.stage[2].state[2 * c],
                             bank.stage[3].state[2 * c]);
        s2[c] = _mm_setr_ps (bank.stage[0].state[2 * c + 1], bank.stage[1].state[2 * c + 1],
                             bank.stage[2].state[2 * c + 1], bank.stage[3].state[2 * c + 1]);
    }

    // The four ramps in lanes, each stepping as SvfRamp::step and FormantBank::step do while it
    // has steps left; a finished lane keeps its coefficients.
    const auto& r = bank.ramp;
    const auto lanes = [] (float a, float b, float c, float d) noexcept { return _mm_setr_ps (a, b, c, d); };
    __m128 g = lanes (r[0].g, r[1].g, r[2].g, r[3].g), k = lanes (r[0].k, r[1].k, r[2].k, r[3].k);
    __m128 a1 = lanes (r[0].a1, r[1].a1, r[2].a1, r[3].a1);
    const __m128 gTarget = lanes (r[0].gTarget, r[1].gTarget, r[2].gTarget, r[3].gTarget);
    const __m128 kTarget = lanes (r[0].kTarget, r[1].kTarget, r[2].kTarget, r[3].kTarget);
    const __m128 gStep = lanes (r[0].gStep, r[1].gStep, r[2].gStep, r[3].gStep);
    const __m128 kStep = lanes (r[0].kStep, r[1].kStep, r[2].kStep, r[3].kStep);
    __m128i steps = _mm_setr_epi32 (r[0].steps, r[1].steps, r[2].steps, r[3].steps);
    __m128 rootK = lanes (bank.rootK[0], bank.rootK[1], bank.rootK[2], bank.rootK[3]);
    const __m128 gains = lanes (bank.gain[0], bank.gain[1], bank.gain[2], bank.gain[3]);
    const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
    const __m128i none = _mm_setzero_si128();
    const auto pick = [] (__m128 mask, __m128 a, __m128 b) noexcept
    { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); };
    bool ramping = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (steps, none))) != 0;
    __m128 gk = _mm_add_ps (g, k), weight = _mm_mul_ps (rootK, gains);

    auto peak = n.peak;
    const auto peakDecay = block.peakDecay;
    // An unoversampled bypassed pre drive passes its input and only remembers it.
    const bool plainPre = Factor == 1 && v.pre.bypassed;
    float lastIn[2]{};

    int i = 0;
    for (; i < span.count; ++i)
    {
        float x[2] = {span.left[i], span.right[i]};
        if (!(x[0] != 0.0f || x[1] != 0.0f || peak > 1.0e-5f))
            break;
        if (span.amountStep != 0 && clamp01 (span.amounts[i * span.amountStep]) != span.amount)
            break;

        main.step();
        if (ramping)
        {
            const __m128i activeBits = _mm_cmpgt_epi32 (steps, none);
            steps = _mm_add_epi32 (steps, activeBits); // one step off each active lane
            const __m128 active = _mm_castsi128_ps (activeBits);
            const __m128 last = _mm_and_ps (active, _mm_castsi128_ps (_mm_cmpeq_epi32 (steps, none)));
            g = pick (active, pick (last, gTarget, _mm_add_ps (g, gStep)), g);
            k = pick (active, pick (last, kTarget, _mm_add_ps (k, kStep)), k);
            const __m128 denominator = _mm_add_ps (_mm_add_ps (one, _mm_mul_ps (g, k)), _mm_mul_ps (g, g));
            a1 = pick (active, _mm_div_ps (one, denominator), a1);
            rootK = pick (active, _mm_sqrt_ps (_mm_max_ps (zero, k)), rootK);
            gk = _mm_add_ps (g, k);
            weight = _mm_mul_ps (rootK, gains);
            ramping = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpgt_epi32 (steps, none))) != 0;
        }

        __m128 terms[2];
        for (int c = 0; c < 2; ++c)
        {
            if (!plainPre)
                x[c] = n.preDrive[c].template runAt<Factor> (x[c], v.pre);
            const __m128 in = _mm_set1_ps (x[c]);
            const __m128 hp = _mm_mul_ps (_mm_sub_ps (_mm_sub_ps (in, _mm_mul_ps (gk, s1[c])), s2[c]), a1);
            const __m128 v1 = _mm_mul_ps (g, hp);
            const __m128 bp = _mm_add_ps (v1, s1[c]);
            s1[c] = _mm_add_ps (bp, v1);
            const __m128 v2 = _mm_mul_ps (g, bp);
            s2[c] = _mm_add_ps (_mm_add_ps (v2, s2[c]), v2);
            terms[c] = _mm_mul_ps (weight, bp);
        }
        if (plainPre)
        {
            lastIn[0] = span.left[i];
            lastIn[1] = span.right[i];
        }
        // Both channels' sums at once, from 0 and formant by formant, as the bank adds them.
        const __m128 low = _mm_unpacklo_ps (terms[0], terms[1]), high = _mm_unpackhi_ps (terms[0], terms[1]);
        __m128 sum = _mm_add_ps (_mm_setzero_ps(), low);
        sum = _mm_add_ps (sum, _mm_movehl_ps (low, low));
        sum = _mm_add_ps (sum, high);
        sum = _mm_add_ps (sum, _mm_movehl_ps (high, high));
        float out[4];
        _mm_storeu_ps (out, _mm_mul_ps (_mm_set1_ps (2.0f), sum));
        x[0] = out[0];
        x[1] = out[1];
        assert (std::isfinite (x[0]) && std::isfinite (x[1]));
        peak = std::max (peak * peakDecay, std::max (std::abs (x[0]), std::abs (x[1])));
        span.left[i] = x[0];
        span.right[i] = x[1];
    }

    for (int c = 0; c < 2; ++c)
    {
        float a[4], b[4];
        _mm_storeu_ps (a, s1[c]);
        _mm_storeu_ps (b, s2[c]);
        for (int f = 0; f < 4; ++f)
        {
            bank.stage[f].state[2 * c] = a[f];
            bank.stage[f].state[2 * c + 1] = b[f];
        }
    }
    {
        float gs[4], ks[4], as[4], roots[4];
        std::int32_t left[4];
        _mm_storeu_ps (gs, g);
        _mm_storeu_ps (ks, k);
        _mm_storeu_ps (as, a1);
        _mm_storeu_ps (roots, rootK);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (left), steps);
        for (int f = 0; f < 4; ++f)
        {
            bank.ramp[f].g = gs[f];
            bank.ramp[f].k = ks[f];
            bank.ramp[f].a1 = as[f];
            bank.ramp[f].steps = left[f];
            bank.rootK[f] = roots[f];
        }
    }
    n.main = main;
    n.peak = peak;
    n.refreshCountdown -= i;
    if (i > 0)
    {
        n.lastHz = n.cutoffHz;
        n.cachedModel = step.model;
        n.cachedStages = step.stages;
        if (plainPre)
            for (int c = 0; c < 2; ++c)
                adaa::bypass (lastIn[c], n.preDrive[c].saturator);
    }
    return i;
}
#endif

void noteCombKernel (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                     float& left, float& right) noexcept
{
    n.cachedModel = step.model;
    n.cachedStages = step.stages;
    processNoteComb (n, left, right, step.drive, step.amount, step.modelChanged, *step.combPool,
                     block.sampleRate);
}

// A sample kernel and its span kernel.
struct KernelPair
{
    FilterNodeKernel sample;
    FilterNodeSpanKernel span;
};

// A single stage has nothing between stages, so its shape variants share the plain kernel.
template <int Stages, int Factor, int Shape> constexpr KernelPair cascadeFor()
{
    return {&cascadeKernel<Stages, Factor, (Stages > 1 ? Shape : 0)>,
            &cascadeSpan<Stages, Factor, (Stages > 1 ? Shape : 0)>};
}

template <int Stages, int Factor> constexpr std::array<KernelPair, 5> shapeRow()
{
    return {cascadeFor<Stages, Factor, 0>(), cascadeFor<Stages, Factor, 1>(), cascadeFor<Stages, Factor, 2>(),
            cascadeFor<Stages, Factor, 3>(), cascadeFor<Stages, Factor, 4>()};
}

template <int Stages> constexpr std::array<std::array<KernelPair, 5>, 3> factorRows()
{
    return {shapeRow<Stages, 1>(), shapeRow<Stages, 2>(), shapeRow<Stages, 4>()};
}

// [stages - 1][factor 1, 2, 4][shape between stages]
constexpr std::array<std::array<std::array<KernelPair, 5>, 3>, maxFilterStages> cascadeKernels = {
    factorRows<1>(), factorRows<2>(), factorRows<3>(), factorRows<4>()};

#if VANTOREL_SSE2_BUILD
constexpr std::array<KernelPair, 3> formantKernels = {KernelPair{&formantKernel<1>, &formantSpan<1>},
                                                      KernelPair{&formantKernel<2>, &formantSpan<2>},
                                                      KernelPair{&formantKernel<4>, &formantSpan<4>}};
#else
constexpr std::array<KernelPair, 3> formantKernels = {
    KernelPair{&formantKernel<1>, &genericSpan<&formantKernel<1>>},
    KernelPair{&formantKernel<2>, &genericSpan<&formantKernel<2>>},
    KernelPair{&formantKernel<4>, &genericSpan<&formantKernel<4>>}};
#endif

int factorIndex (int factor) noexcept
{
    return factor >= 4 ? 2 : (factor >= 2 ? 1 : 0);
}

void prepareVoicing (FilterNodeState& n, int model, int stages, int factor) noexcept
{
    const auto& row = filterModel (model);
    auto& v = n.voicing;
    v.prepared = true;
    v.model = model;
    v.stages = stages;
    v.factor = factor;
    v.amountsValid = false;
    v.lossHz = -1.0f;

    KernelPair kernels{&noteCombKernel, &genericSpan<&noteCombKernel>};
    if (row.kind == FilterModelKind::Formant)
        kernels = formantKernels[(size_t)factorIndex (factor)];
    else if (row.kind != FilterModelKind::NoteComb)
    {
        const int shape = stages > 1 ? std::clamp ((int)row.stageShape, 0, 4) : 0;
        kernels = cascadeKernels[(size_t)(stages - 1)][(size_t)factorIndex (factor)][(size_t)shape];
    }
    v.kernel = kernels.sample;
    v.spanKernel = kernels.span;

    v.sampleHold = row.kind == FilterModelKind::Cascade && row.sampleHold > 0.0f;
    v.holdFactor = row.sampleHold;
    v.comb = row.kind == FilterModelKind::Cascade && combActive (model);
    v.side = row.kind == FilterModelKind::Cascade && sidePairActive (model);
    v.loss = row.kind == FilterModelKind::Cascade && row.lowCutoffLoss;
    v.sweeps = row.sweepSemitones != 0.0f && row.sweepMs > 0.0f;

    // A factor change starts every saturator clean, once.
    for (int c = 0; c < 2; ++c)
    {
        n.preDrive[c].prepareFactor (factor);
        n.postDrive[c].prepareFactor (factor);
        for (auto& b : n.between)
            b[c].prepareFactor (factor);
    }
}

// Only what the row's kind uses, so a modulated amount costs little on the simple rows.
void setVoicingAmounts (FilterNodeState& n, float amount, float blend, float drive) noexcept
{
    auto& v = n.voicing;
    const auto model = v.model;
    const auto& row = filterModel (model);
    v.amountsValid = true;
    v.amount = amount;
    v.blend = blend;
    v.drive = drive;

    if (row.kind == FilterModelKind::NoteComb)
    {
        v.combDetune = std::exp2 (clamp01 (amount) * 20.0f / 1200.0f);
        v.combDamping = clamp01 (drive);
        return;
    }

    if (row.kind == FilterModelKind::Formant)
    {
        v.pre = AdaaTanhCurve (clamp01 (drive));
        return;
    }

    if (v.sampleHold)
    {
        const auto bits = 24.0f - clamp01 (amount) * 21.0f;
        v.bitSteps = bits >= 23.5f ? 0.0f : std::exp2 (bits - 1.0f);
    }

    if (v.comb)
    {
        for (int c = 0; c < 2; ++c)
            v.combRatio[c] = row.combRatio * detuneRatio (model, c, amount);
        v.combFeedback = combFeedbackFor (model, amount);
    }

    if (v.side)
    {
        for (int c = 0; c < 2; ++c)
            v.sideRatio[c] = row.sideRatio * detuneRatio (model, c, amount);
        v.sideLevel = sideLevel (model, amount);
    }

    v.sweepOctaves = v.sweeps ? amountScale (amount) * row.sweepSemitones / 12.0f : 0.0f;

    const auto pre = preDriveAmount (model, drive, amount);
    v.pre = pre > 0.0f ? AdaaTanhCurve (pre) : AdaaTanhCurve();
    v.post = row.postDrive ? PostDriveCurve (clamp01 (blend)) : PostDriveCurve();
    v.betweenDepth = stageShapeAmount (model, amount);
    v.mix = stageMixFor (model, blend, v.stages, amount);
}
} // namespace

namespace
{
// The samples would find every cache of the per-sample path valid (character, drive and amount
// clamped).
bool spanIsSteady (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                   float amount) noexcept
{
    const auto& v = node.voicing;
    return v.rowValid && block.model == v.rowChoice && block.slope == v.rowSlope && v.blendValid
           && character == v.blendCharacter && amount == v.blendAmount && node.lastHz > 0.0f
           && v.rowStages == node.cachedStages && v.rowModel == node.cachedModel && v.prepared
           && v.model == v.rowModel && v.stages == v.rowStages && v.factor == oversamplingFactor (block.oversampling)
           && v.amountsValid && v.amount == amount && v.blend == v.blendValue && v.drive == drive;
}
} // namespace

void runFilterNode (FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                    float drive, float amount, float& left, float& right, VoicePoolView& combPool) noexcept
{
    node.main.step();
    node.lastHz = node.cutoffHz;

    auto& v = node.voicing;
    const auto factor = oversamplingFactor (block.oversampling);
    if (!v.prepared || v.model != frame.model || v.stages != frame.stages || v.factor != factor)
        prepareVoicing (node, frame.model, frame.stages, factor);
    if (!v.amountsValid || v.amount != amount || v.blend != frame.blend || v.drive != drive)
        setVoicingAmounts (node, amount, frame.blend, drive);

    FilterNodeStep step;
    step.model = frame.model;
    step.stages = frame.stages;
    step.drive = drive;
    step.amount = amount;
    step.modelChanged = frame.model != node.cachedModel;
    step.layoutChanged = step.modelChanged || frame.stages != node.cachedStages;
    step.combPool = &combPool;

    v.kernel (node, block, step, left, right);

    assert (std::isfinite (left) && std::isfinite (right));
    node.peak = std::max (node.peak * block.peakDecay, std::max (std::abs (left), std::abs (right)));
}

int runFilterNodeSpan (FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                       const float* amounts, int amountStep, float* left, float* right, int count,
                       VoicePoolView& combPool) noexcept
{
    // Only while the samples would find every cache of the per-sample path valid, no refresh
    // due and nothing forcing one.
    const auto& v = node.voicing;
    const auto amount = clamp01 (amounts[0]);
    character = clamp01 (character);
    drive = clamp01 (drive);
    const auto run = std::min (count, node.refreshCountdown - 1);
    if (!spanIsSteady (node, block, character, drive, amount) || run < 1)
        return 0;

    FilterNodeStep step;
    step.model = v.model;
    step.stages = v.stages;
    step.drive = drive;
    step.amount = amount;
    step.modelChanged = false;
    step.layoutChanged = false;
    step.combPool = &combPool;
    return v.spanKernel (node, block, step, FilterNodeSpan{left, right, run, amounts, amountStep, amount});
}

int plainCascadeBudget (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                        float amount, PlainCascadeShape& shape) noexcept
{
    const auto& v = node.voicing;
    if (node.main.steps > 0 || v.side || v.loss || v.sampleHold || v.comb || v.stages < 1
        || v.stages > maxFilterStages || v.spanKernel != cascadeKernels[(size_t)(v.stages - 1)][0][0].span
        || !spanIsSteady (node, block, clamp01 (character), clamp01 (drive), clamp01 (amount)))
        return -1;
    shape = plainShapeOf (node, v.stages);
    return shape.stages > 0 ? std::max (node.refreshCountdown - 1, 0) : -1;
}

bool plainSampleFollows (const FilterNodeState& node, const FilterNodeBlock& block, const FilterNodeFrame& frame,
                         float drive, float amount) noexcept
{
    // The voicing, and with it the shape, moves only where runFilterNode re-voices the node or
    // the kernel re-lays it out.
    const auto& v = node.voicing;
    return node.main.steps == 0 && v.prepared && v.model == frame.model && v.stages == frame.stages
           && v.factor == oversamplingFactor (block.oversampling) && v.amountsValid && v.amount == amount
           && v.blend == frame.blend && v.drive == drive && frame.model == node.cachedModel
           && frame.stages == node.cachedStages;
}

void processNoteComb (FilterNodeState& node, float& left, float& right, float drive, float amount,
                      bool modelChanged, VoicePoolView& combPool, double sampleRate) noexcept
{
    auto& comb = node.noteComb;

    if (comb.buffer == nullptr)
    {
        // Scanning all flags every sample would cost a voice more than the comb itself while the
        // pool is exhausted, so a failed claim waits out one refresh interval.
        if (comb.claimCountdown > 0)
        {
            --comb.claimCountdown;
            return;
        }

        const auto slot = combPool.blockBytes >= noteCombBytes ? combPool.claim() : -1;
        if (slot < 0)
        {
            comb.claimCountdown = filterRefreshInterval - 1;
            return;
        }

        // claim() zero-filled the lines.
        comb.buffer = combPool.blockAsFloats (slot);
        comb.slot = slot;
        comb.write[0] = comb.write[1] = 0;
        comb.damp[0] = comb.damp[1] = 0.0f;
    }
    else if (modelChanged)
    {
        comb.reset();
    }

    const auto& v = node.voicing;
    const bool cached = v.amountsValid && v.amount == amount && v.drive == drive &&
                        filterModel (v.model).kind == FilterModelKind::NoteComb;
    const auto detune = cached ? v.combDetune : std::exp2 (clamp01 (amount) * 20.0f / 1200.0f);
    const auto damping = cached ? v.combDamping : clamp01 (drive);

    left = comb.tick (0, left, node.noteCombHz / detune, node.noteCombFeedback, damping, sampleRate);
    right = comb.tick (1, right, node.noteCombHz * detune, node.noteCombFeedback, damping, sampleRate);
}
} // namespace vantorel
