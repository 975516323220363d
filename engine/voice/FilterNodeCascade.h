#pragma once

#include "engine/voice/FilterNode.h"
#include "engine/voice/FilterNodeShapedSpans.h"
#include "engine/voice/FilterNodeSteps.h"
#include "engine/voice/SaturatorPairs.h"

#include "engine/core/DspMath.h"
#include "engine/core/SimdLayer.h"

#include <array>
#include <cassert>
#include <cstring>
#include <type_traits>

// The filter node's cascade kernels: one sample of a cascade, and the loop that runs a sample
// kernel over a span. Their instances for each stage count and oversampling factor are compiled
// apart (FilterNodeCascade<stages>At<factor>.cpp) and reach the node through the tables below.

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

    // Sample i's amount is not the one the span was voiced for.
    bool amountMovesAt (int i) const noexcept { return amountStep != 0 && clamp01 (amounts[i * amountStep]) != amount; }
};

// A node with this input and peak is one the voice would not run: silent in, tail rung out.
VANTOREL_ALWAYS_INLINE bool nodeRestsOn (float left, float right, float peak) noexcept
{
    return !(left != 0.0f || right != 0.0f || peak > 1.0e-5f);
}

namespace filtercascade
{
using namespace filtersteps;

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
        if (block.noteless)
        {
            n.sideCoefficients[0].step();
            n.sideCoefficients[1].step();
        }
        else
        {
            updateSideCoefficients (n, 0, sweepRatio, n.main.k, sampleRate);
            updateSideCoefficients (n, 1, sweepRatio, n.main.k, sampleRate);
        }
    }

    // A note's hold, comb and loss follow the working cutoff; a noteless filter's the sample's.
    const auto hz = block.noteless ? block.cutoffHz : n.cutoffHz;
    const auto holdAndComb = [&] () noexcept
    {
        if (v.sampleHold)
        {
            for (int c = 0; c < 2; ++c)
            {
                x[c] = sampleAndHold (n.hold, c, x[c], hz, v.holdFactor, sampleRate);
                if (v.bitSteps > 0.0f)
                    x[c] = std::round (x[c] * v.bitSteps) / v.bitSteps;
            }
        }

        if (v.comb)
            for (int c = 0; c < 2; ++c)
                x[c] = combTick (n.comb, c, x[c], hz, v.combRatio[c] * sweepRatio, v.combFeedback, sampleRate);
    };

    if (block.noteless)
        holdAndComb();

    runSaturatorPair<Factor> (n.preDrive[0], n.preDrive[1], x[0], x[1], v.pre);

    if (v.loss)
    {
        const auto gain = lossGainFor (v, hz);
        x[0] *= gain;
        x[1] *= gain;
    }

    if (!block.noteless)
        holdAndComb();

    // The side pair hears the signal after pre drive, loss, hold and comb.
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

    const bool sideBeforePost = v.side && !block.noteless;
    if (sideBeforePost)
        for (int c = 0; c < 2; ++c)
            x[c] += v.sideLevel * n.side[c].tick (c, sideIn[c], n.sideCoefficients[c]);

    decaySweep (n.sweep, n.sweepDecay);

    runSaturatorPair<Factor> (n.postDrive[0], n.postDrive[1], x[0], x[1], v.post);

    if (v.side && !sideBeforePost)
        for (int c = 0; c < 2; ++c)
            x[c] += v.sideLevel * n.side[c].tick (c, sideIn[c], n.sideCoefficients[c]);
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
        if (nodeRestsOn (l, r, n.peak))
            break;
        if (span.amountMovesAt (i))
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
inline PlainCascadeShape plainShapeOf (const FilterNodeState& n, int stages) noexcept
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
} // namespace filtercascade

// A sample kernel and its span kernel.
struct KernelPair
{
    FilterNodeKernel sample;
    FilterNodeSpanKernel span;
};

// The kernels of the cascades of one stage count and factor, by the shape between stages.
using CascadeKernelRow = std::array<KernelPair, 5>;
extern const CascadeKernelRow cascadeKernels1At1, cascadeKernels1At2, cascadeKernels1At4;
extern const CascadeKernelRow cascadeKernels2At1, cascadeKernels2At2, cascadeKernels2At4;
extern const CascadeKernelRow cascadeKernels3At1, cascadeKernels3At2, cascadeKernels3At4;
extern const CascadeKernelRow cascadeKernels4At1, cascadeKernels4At2, cascadeKernels4At4;
} // namespace vantorel
