/*
 * Runs a stereo filter cascade with a shaping curve between stages, plus a side stage per channel
 * added at the end, with the left channel in lane 0 and the right in lane 1. shapedSideSpan checks
 * that the stages share one response and the two sides another, and shapedSpanFor turns the second
 * into a template argument, so shapedSpan tests no response per sample. shapedSpan works in place
 * on local copies of the filter states, stops at the first sample it can't take, and writes the
 * states back.
 */
#pragma once

#include "engine/voice/FilterNodeShapedSpans.h"
#include "engine/voice/FilterNodeSteps.h"

#include "engine/voice/SaturatorPairs.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/SimdLayer.h"

// The shaped side-pair span kernels; FilterNodeShapedSpans<stages>.cpp compile their instances,
// one stage count each.

namespace vantorel
{
#if VANTOREL_SSE2_BUILD
namespace shapedspans
{
using namespace filtersteps;

// The stage and side states, ramp, peak and sweep live in locals until the loop ends, while the
// drive, shape and side coefficient sets change directly in n. Samples from the returned index on
// are untouched.
template <int Stages, int Shape, int Response, int SideResponse>
int shapedSpan (FilterNodeState& n, const FilterNodeBlock& block, float* left, float* right, int count,
                const float* amounts, int amountStep, float amount) noexcept
{
    auto& v = n.voicing;
    const auto sampleRate = block.sampleRate;
    SvfRamp ramp = n.main;
    F4 s1[static_cast<std::size_t> (Stages)], s2[static_cast<std::size_t> (Stages)];
    loadStageLanes<Stages> (n, s1, s2);
    F4 side1, side2;
    loadSideLanes (n, side1, side2);
    F4 sideG{}, sideGk{}, sideA1{};

    auto sweep = n.sweep;
    const auto sweepDecay = n.sweepDecay;
    const F4 peakDecay = F4::splat (block.peakDecay);
    F4 peak = F4::splat (n.peak);
    const auto mix = v.mix;
    const F4 wet = F4::splat (mix.wet), dry = F4::splat (mix.dry);
    const F4 sideLevel = F4::splat (v.sideLevel);
    const F4 lossGain = F4::splat (v.loss ? lossGainFor (v, n.cutoffHz) : 1.0f);
    const StageShapeCurve<Shape> shapeCurve (v.betweenDepth);

    F4 g, a1, gk, qGain;
    rampLanes (ramp, g, a1, gk, qGain);
    float lastIn[2]{}, lastOut[2]{};
    // The side lanes start at zero, so the first sample has to load them even if no coefficient
    // moved.
    bool sideDue = true;
    float sideSweep = 1.0f;

    int i = 0;
    for (; i < count; ++i)
    {
        const float l = left[i], r = right[i];
        // Stops only when both inputs are exactly 0 and the decayed output peak is at most 1e-5,
        // so a ringing tail still runs after the input ends.
        if (!(l != 0.0f || r != 0.0f || peakOfLanes (peak) > 1.0e-5f))
            break;
        // The span holds for one amount. The test uses the clamped value, so a raw 1.2 still
        // matches an amount of 1. Both exits come before any state moves, which leaves this sample
        // whole for another path.
        if (amountStep != 0 && clamp01 (amounts[i * amountStep]) != amount)
            break;

        if (ramp.steps > 0)
        {
            const auto k = ramp.k;
            ramp.step();
            rampLanes (ramp, g, a1, gk, qGain);
            sideDue = sideDue || ramp.k != k;
        }

        // The side set depends only on the swept ratio and the main k, so it is rebuilt only
        // where either moved.
        float sweepRatio = 1.0f;
        // A sweep above 1 counts as 1. With sweepOctaves 2 and a sweep of 0.5 the ratio is 2^1 =
        // 2.
        if (v.sweeps && sweep > 0.0f)
            sweepRatio = std::exp2 (v.sweepOctaves * std::min (sweep, 1.0f));
        if (sideDue || sweepRatio != sideSweep)
        {
            updateSideCoefficients (n, 0, sweepRatio, ramp.k, sampleRate);
            updateSideCoefficients (n, 1, sweepRatio, ramp.k, sampleRate);
            sideCoefficientLanes (n, sideG, sideGk, sideA1);
            sideDue = false;
            sideSweep = sweepRatio;
        }

        lastIn[0] = l;
        lastIn[1] = r;
        float pl = l, pr = r;
        if (!v.pre.bypassed)
            adaa::runPair (v.pre, pl, pr, n.preDrive[0].saturator, n.preDrive[1].saturator);
        F4 x = lanesOf (pl, pr);
        if (v.loss)
            x *= lossGain;

        // Taken after the pre drive and loss but before the first stage, so the side pair runs
        // parallel to the cascade.
        const F4 sideIn = x;
        // Unrolled, so the loop counter and the test for a shape before the stage drop out.
#pragma GCC unroll 4
        for (int s = 0; s < Stages; ++s)
        {
            if (s >= 1)
            {
                float lanes[4];
                x.storeu (lanes);
                // The shape before stage s keeps its state in between[s - 1], so four stages use
                // entries 0 to 2, each with one state per channel.
                adaa::pair (shapeCurve, lanes[0], lanes[1], n.between[s - 1][0].saturator,
                            n.between[s - 1][1].saturator);
                x = lanesOf (lanes[0], lanes[1]);
            }
            F4 y = laneStage<Response> (x, s1[s], s2[s], g, gk, a1);
            if (mix.divideByQ)
                y *= qGain;
            // The dry part is this stage's own input, already shaped, not the input of the
            // cascade.
            x = wet * y + dry * x;
        }
        x += sideLevel * laneStage<SideResponse> (sideIn, side1, side2, sideG, sideGk, sideA1);

        decaySweep (sweep, sweepDecay);

        float out[4];
        x.storeu (out);
        if (!v.post.bypassed)
        {
            adaa::runPair (v.post, out[0], out[1], n.postDrive[0].saturator, n.postDrive[1].saturator);
            // The lanes are rebuilt from the driven samples so that the peak follows the written
            // output.
            x = lanesOf (out[0], out[1]);
        }
        peak = nextPeak (peak, peakDecay, x);
        assert (std::isfinite (out[0]) && std::isfinite (out[1]));
        left[i] = lastOut[0] = out[0];
        right[i] = lastOut[1] = out[1];
    }

    n.main = ramp;
    storeStageLanes<Stages> (n, s1, s2);
    storeSideLanes (n, side1, side2);
    n.peak = peakOfLanes (peak);
    n.sweep = sweep;
    // Only the samples run are charged, so after an early stop the countdown still matches the
    // position in the block.
    n.refreshCountdown -= i;
    // With no sample run, lastIn and lastOut are still zero and would overwrite the state of
    // bypassed drives.
    if (i > 0)
        finishSpanDrives (n, lastIn, lastOut);
    return i;
}

template <int Stages, int Shape, int Response>
int shapedSpanFor (int sideResponse, FilterNodeState& n, const FilterNodeBlock& block, float* left, float* right,
                   int count, const float* amounts, int amountStep, float amount) noexcept
{
    return withResponse (sideResponse, [&] (auto r) {
        return shapedSpan<Stages, Shape, Response, decltype (r)::value> (n, block, left, right, count, amounts,
                                                                         amountStep, amount);
    });
}
} // namespace shapedspans
#endif

// Returns -1 with n and the buffers untouched when the responses don't fit, unlike 0, which means
// the very first sample ended the span.
template <int Stages, int Shape>
int shapedSideSpan (FilterNodeState& n, const FilterNodeBlock& block, float* left, float* right, int count,
                    const float* amounts, int amountStep, float amount) noexcept
{
#if VANTOREL_SSE2_BUILD
    using namespace shapedspans;
    const auto response = n.stage[0].response;
    const auto sideResponse = n.side[0].response;
    // withResponse runs any value it doesn't know as low-pass, so values outside the range have to
    // be refused here.
    bool plain = response >= filterLowPass && response <= filterHighPass && sideResponse == n.side[1].response
                 && sideResponse >= filterLowPass && sideResponse <= filterHighPass;
    for (int s = 1; s < Stages; ++s)
        plain = plain && n.stage[s].response == response;
    if (!plain)
        return -1;
    return withResponse (response, [&] (auto r) {
        return shapedSpanFor<Stages, Shape, decltype (r)::value> (sideResponse, n, block, left, right, count,
                                                                  amounts, amountStep, amount);
    });
#else
    (void) n, (void) block, (void) left, (void) right, (void) count, (void) amounts, (void) amountStep, (void) amount;
    return -1;
#endif
}
} // namespace vantorel
