#pragma once

#include "engine/voice/FilterNodeCascadeSpans.h"

// The cascade span kernel of each row and the tables of kernel pairs, for the files that
// compile the cascades of one stage count each.

namespace vantorel::filtercascade
{
// The span paths of their own: the side, hold, shaped and plain spans where they apply, and the
// per-sample kernel for rows with a side pair, loss, hold or comb that none of them takes; -1
// for the rows the locals loop of cascadeSpan runs.
template <int Stages, int Factor, int Shape>
VANTOREL_ALWAYS_INLINE int dedicatedCascadeSpan (FilterNodeState& n, const FilterNodeBlock& block,
                                                 const FilterNodeStep& step, const FilterNodeSpan& span,
                                                 bool holdOnly) noexcept
{
    const auto& v = n.voicing;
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
    return -1;
}

// The cascades over a span. Rows without side pair, loss, hold or comb (the common ones) keep
// the ramp, the stage states, the sweep and the peak in locals; the arithmetic is the kernel's.
template <int Stages, int Factor, int Shape>
int cascadeSpan (FilterNodeState& n, const FilterNodeBlock& block, const FilterNodeStep& step,
                 const FilterNodeSpan& span) noexcept
{
    const auto& v = n.voicing;
    // A hold without side pair, loss or comb (the decimating rows) keeps its phase in locals too.
    const bool holdOnly = v.sampleHold && !v.side && !v.loss && !v.comb && block.sampleRate > 0.0;
    if (const int ran = dedicatedCascadeSpan<Stages, Factor, Shape> (n, block, step, span, holdOnly); ran >= 0)
        return ran;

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
        if (nodeRestsOn (x[0], x[1], peak))
            break;
        if (span.amountMovesAt (i))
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
} // namespace vantorel::filtercascade
