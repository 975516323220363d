#include "engine/effects/EffectRack.h"

#include "tests/engine/effects/EffectsTestParams.h"

#include <gtest/gtest.h>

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
