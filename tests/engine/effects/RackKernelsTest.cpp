#include "engine/effects/EffectRack.h"
#include "engine/effects/RackKernels.h"
#include "engine/core/PhaserKernel.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// The rack's kernels run whole blocks: with steady parameters, one long block must give what
// several short ones give, for every per-sample rack type (state that a runner kept only for the
// block, or a ring index moved by the wrong amount, shows here).

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
constexpr int total = 1536;

std::vector<float> noise (int channel)
{
    std::mt19937 rng ((unsigned) (7 + channel));
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) total);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

struct RackRig
{
    test::ParamStore store;
    GlobalBindings globals;
    FxRackBindings bindings;
    FxSlotDelayLines lines[numFxSlots];
    BlockEffectSlot blockEffects[numFxSlots];
    vantorel::CombReverb reverbs[numFxSlots];
    RoutePlan plan;
    FxSlotConfig config;
    EffectRack rack;

    RackRig (int type, int blockSize)
    {
        plan.routes[0].from = moduleFxSerial;
        plan.routes[0].to = moduleMasterFilter;
        plan.routes[0].amount = 1.0f;
        plan.routeCount = 1;
        for (auto& l : lines)
            l.prepare (sampleRate);
        config.type[2] = type;
        config.lane[2] = fxLaneSeries;
        for (int k = 0; k < fxParamCount (type); ++k)
            store.slotParam (bindings, 2, type, k, 0.3f + 0.05f * (float) k);
        RackResources resources;
        resources.lines = lines;
        resources.blockEffects = blockEffects;
        resources.reverbs = reverbs;
        rack.bind (&globals, &bindings, nullptr, nullptr, resources);
        rack.prepare (sampleRate, blockSize);
    }

    std::vector<float> run (int blockSize)
    {
        const auto left = noise (0), right = noise (1);
        juce::AudioBuffer<float> silent (2, blockSize);
        silent.clear();
        RackBlock block;
        block.plan = &plan;
        block.busAInput = &silent;
        block.busBInput = &silent;

        std::vector<float> out;
        for (int start = 0; start < total; start += blockSize)
        {
            juce::AudioBuffer<float> main (2, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                main.setSample (0, i, left[(size_t) (start + i)]);
                main.setSample (1, i, right[(size_t) (start + i)]);
            }
            rack.processFxBus (main, blockSize, config, block);
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < 2; ++c)
                    out.push_back (main.getSample (c, i));
        }
        return out;
    }
};

} // namespace

TEST (RackKernels, OneLongBlockEqualsSeveralShortOnes)
{
    for (int type : { fxChorus, fxFlanger, fxPhaser, fxExciter, fxCrush, fxDelay, fxRuin, fxFilter, fxRing, fxReson,
                      fxShift })
    {
        const auto whole = std::make_unique<RackRig> (type, total)->run (total);
        const auto pieces = std::make_unique<RackRig> (type, 256)->run (256);
        double worst = 0.0, peak = 0.0;
        for (size_t i = 0; i < whole.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (whole[i] - pieces[i]));
            peak = std::max (peak, (double) std::abs (whole[i]));
        }
        EXPECT_GT (peak, 0.01) << fxTypes[type].name;
        // FILTER's cores ramp in steps of the block; everything else is sample-exact.
        EXPECT_LE (worst, type == fxFilter ? 1.0e-5 : 0.0) << fxTypes[type].name;
    }
}

// RING skips its loop's tanh while the feedback is zero; it must still give the shared kernel's
// samples bit for bit, and leave the loop state the kernel leaves when the feedback comes back.
TEST (RackKernels, RingWithoutFeedbackKeepsTheKernelsBits)
{
    struct Case
    {
        float shape, spread;
        int channels;
        MixRamp mix;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 2, { 0.35f, 0.35f, 1 } },   { 0.6f, 0.0f, 2, { 0.2f, 0.9f, 256 } },
        { 0.3f, 0.125f, 2, { 1.0f, 1.0f, 1 } },   { 1.0f, 0.5f, 1, { 0.5f, 0.1f, 256 } },
    };
    // Zero feedback, then some, then zero again: the state crosses both ways.
    const float feedbacks[] = { 0.0f, 0.0f, 0.6f, 0.0f, 0.3f };
    const auto left = noise (0), right = noise (1);
    const auto ring = rackRunnerFor (fxRing);
    for (const auto& k : cases)
    {
        RackSlotState state, reference;
        RackSlotSettings settings;
        settings.ringStep = 0.0371f;
        settings.shape = k.shape;
        settings.spread = k.spread;
        std::vector<float> a[2] = { left, right }, b[2] = { left, right };
        int start = 0;
        for (const float feedback : feedbacks)
        {
            settings.ringFeedback = feedback;
            // Silence in one block reaches the signed zeros and the loop's sign.
            if (feedback == 0.0f && start == 256)
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        a[c][(size_t) (start + i)] = b[c][(size_t) (start + i)] = c == 0 ? 0.0f : -0.0f;
            float* laneA[2] = { a[0].data() + start, a[1].data() + start };
            float* laneB[2] = { b[0].data() + start, b[1].data() + start };
            RackRun run;
            run.lane = laneA;
            run.channels = k.channels;
            run.numSamples = 256;
            run.mix = k.mix;
            run.state = &state;
            run.settings = &settings;
            ring (run);
            RingKernel<PolynomialSine>::process<AdvanceOrder::beforeChannels> (
                { settings.ringStep, settings.shape, settings.spread, feedback }, reference.ringState(), laneB,
                k.channels, 256, k.mix);
            start += 256;
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (0, std::memcmp (a[c].data(), b[c].data(), sizeof (float) * (size_t) start))
                << "shape " << k.shape << " spread " << k.spread << " channel " << c;
        EXPECT_EQ (state.ringPhase, reference.ringPhase);
        EXPECT_EQ (state.ringFeedback[0], reference.ringFeedback[0]);
        EXPECT_EQ (state.ringFeedback[1], reference.ringFeedback[1]);
    }
}

// Stereo PHASER runs both channels' allpass chains side by side; it must give the shared kernel's
// samples and leave its state bit for bit, for every stage count, with and without feedback and
// spread, across blocks, through a ramped mix and through silence.
TEST (RackKernels, StereoPhaserKeepsTheKernelsBits)
{
    struct Case
    {
        int stages;
        float feedback, spread, depth, centre;
        MixRamp mix;
    };
    const Case cases[] = {
        { 2, 0.0f, 0.0f, 0.7f, 0.1f, { 0.5f, 0.5f, 1 } },    { 4, 0.45f, 0.25f, 0.5f, 0.3f, { 0.2f, 0.9f, 256 } },
        { 6, 0.9f, 0.5f, 1.0f, 0.45f, { 1.0f, 1.0f, 1 } },   { 8, 0.72f, 0.4f, 0.8f, 0.05f, { 0.6f, 0.3f, 256 } },
        { 8, 0.9f, 0.0f, 0.0f, 0.45f, { 0.0f, 1.0f, 256 } },
    };
    const auto left = noise (0), right = noise (1);
    const auto phaser = rackRunnerFor (fxPhaser);
    for (const auto& k : cases)
    {
        RackSlotState state, reference;
        RackSlotSettings settings;
        settings.rateHz = 0.37f;
        settings.stages = k.stages;
        settings.feedback = k.feedback;
        settings.phaseOffset = k.spread;
        settings.depth = k.depth;
        settings.centre = k.centre;
        std::vector<float> a[2] = { left, right }, b[2] = { left, right };
        // A silent block in the middle reaches the signed zeros.
        for (int c = 0; c < 2; ++c)
            for (int i = 512; i < 768; ++i)
                a[c][(size_t) i] = b[c][(size_t) i] = c == 0 ? 0.0f : -0.0f;
        for (int start = 0; start < total; start += 256)
        {
            float* laneA[2] = { a[0].data() + start, a[1].data() + start };
            float* laneB[2] = { b[0].data() + start, b[1].data() + start };
            RackRun run;
            run.lane = laneA;
            run.channels = 2;
            run.numSamples = 256;
            run.mix = k.mix;
            run.sampleRate = sampleRate;
            run.state = &state;
            run.settings = &settings;
            phaser (run);
            PhaserKernel::process<AdvanceOrder::beforeChannels> (
                { settings.rateHz / (float) sampleRate, k.depth, k.centre, k.stages, k.feedback, k.spread },
                { &reference.phaserPhase, reference.phaserStage, reference.phaserFeedback }, laneB, 2, 256, k.mix);
        }
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (0, std::memcmp (a[c].data(), b[c].data(), sizeof (float) * (size_t) total))
                << k.stages << " stages, channel " << c;
        EXPECT_EQ (0, std::memcmp (state.phaserStage, reference.phaserStage, sizeof (state.phaserStage)));
        EXPECT_EQ (state.phaserPhase, reference.phaserPhase);
        EXPECT_EQ (state.phaserFeedback[0], reference.phaserFeedback[0]);
        EXPECT_EQ (state.phaserFeedback[1], reference.phaserFeedback[1]);
    }
}
