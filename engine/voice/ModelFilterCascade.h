#pragma once

#include "engine/voice/ModelFilter.h"

#include "engine/core/DspMath.h"

#include <array>
#include <cassert>
#include <cmath>

// The model filter's cascade kernels: one sample of a cascade, and the loop that runs a sample
// kernel over a block. Their instances for each stage count and oversampling factor are compiled
// apart (ModelFilterCascade<stages>At<factor>.cpp) and reach the filter through the tables below.

namespace vantorel
{
struct ModelFilter::BlockContext
{
    int model;
    int stages;
    float cutoffHz;
    float q;
    float amount;
    double sampleRate;
};

namespace modelcascade
{
inline float lossGainFor (ModelFilter::Voicing& v, float cutoffHz) noexcept
{
    if (cutoffHz != v.lossHz)
    {
        v.lossHz = cutoffHz;
        v.lossGain = lowCutoffLossGain (v.model, cutoffHz);
    }
    return v.lossGain;
}

// The cascade path; the stage count, the oversampling factor, the shape between stages and the
// cascade's response are compile-time, the rest of the row is read from the block-constant voicing.
template <int Stages, int Factor, int Shape, int Response>
VANTOREL_ALWAYS_INLINE float cascadeTick (ModelFilter& f, int c, float x, float cutoffHz, double sampleRate)
{
    auto& v = f.voicing;

    if (v.sampleHold)
    {
        x = sampleAndHold (f.hold, c, x, cutoffHz, v.holdFactor, sampleRate);
        if (v.bitSteps > 0.0f)
            x = std::round (x * v.bitSteps) / v.bitSteps;
    }

    if (v.comb)
        x = combTick (f.comb, c, x, cutoffHz, v.combRatio[c], v.combFeedback, sampleRate);

    auto u = f.preDrive[c].template runAt<Factor> (x, v.pre);
    if (v.loss)
        u *= lossGainFor (v, cutoffHz);

    const StageShapeCurve<Shape> shapeCurve (Shape != 0 ? v.betweenDepth : 0.0f);
    const auto k = f.main.k;
    auto signal = u;

    for (int s = 0; s < Stages; ++s)
    {
        if constexpr (Shape != 0)
            if (s >= 1)
                signal = f.between[s - 1][c].template runAt<Factor> (signal, shapeCurve);

        const auto y = f.stage[s].template tickAs<Response> (c, signal, f.main);
        signal = applyStageMix (v.mix, signal, y, k);
    }

    auto out = f.postDrive[c].template runAt<Factor> (signal, v.post);

    // The side pair hears the signal after pre drive and loss, before the cascade.
    if (v.side)
        out += v.sideLevel * f.side[c].tick (c, u, f.sideRamp[c]);

    return out;
}

template <ModelFilter::SampleKernel Tick>
void runBlock (ModelFilter& f, float* left, float* right, int numSamples,
               const ModelFilter::BlockContext& ctx)
{
    bool due = f.coefficients.model != ctx.model || f.coefficients.stages != ctx.stages ||
               f.coefficients.sampleRate != ctx.sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        if (--f.coefficients.countdown < 1 || due)
        {
            f.refreshCoefficients (ctx.model, ctx.stages, ctx.cutoffHz, ctx.q, ctx.amount, ctx.sampleRate);
            due = false;
        }

        f.stepCoefficients();

        left[i] = Tick (f, 0, left[i], ctx.cutoffHz, ctx.sampleRate);
        assert (std::isfinite (left[i]));

        if (right != nullptr)
        {
            right[i] = Tick (f, 1, right[i], ctx.cutoffHz, ctx.sampleRate);
            assert (std::isfinite (right[i]));
        }
    }
}

struct Kernels
{
    ModelFilter::SampleKernel tick;
    ModelFilter::BlockKernel block;
};

// A single stage has nothing between stages, so its shape variants share the plain kernel.
template <int Stages, int Factor, int Shape, int Response> constexpr Kernels cascadeKernels()
{
    constexpr int shape = Stages > 1 ? Shape : 0;
    return {&cascadeTick<Stages, Factor, shape, Response>,
            &runBlock<&cascadeTick<Stages, Factor, shape, Response>>};
}

// [low pass, band pass, high pass]
template <int Stages, int Factor, int Shape> constexpr std::array<Kernels, 3> responseRow()
{
    return {cascadeKernels<Stages, Factor, Shape, filterLowPass>(),
            cascadeKernels<Stages, Factor, Shape, filterBandPass>(),
            cascadeKernels<Stages, Factor, Shape, filterHighPass>()};
}

// The kernels of one stage count and factor: [shape between stages][response].
using ShapeRow = std::array<std::array<Kernels, 3>, 5>;

template <int Stages, int Factor> constexpr ShapeRow shapeRow()
{
    return {responseRow<Stages, Factor, 0>(), responseRow<Stages, Factor, 1>(),
            responseRow<Stages, Factor, 2>(), responseRow<Stages, Factor, 3>(),
            responseRow<Stages, Factor, 4>()};
}

extern const ShapeRow kernels1At1, kernels1At2, kernels1At4;
extern const ShapeRow kernels2At1, kernels2At2, kernels2At4;
extern const ShapeRow kernels3At1, kernels3At2, kernels3At4;
extern const ShapeRow kernels4At1, kernels4At2, kernels4At4;
} // namespace modelcascade
} // namespace vantorel
