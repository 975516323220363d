/*
 * Drives the block effects through their shared dispatcher, processBlockEffect, and checks rules
 * that hold whatever an effect sounds like: which types it handles, when the buffer stays as it
 * was, that reset restores the starting state, that block size does not matter, that output stays
 * bounded and that nothing is allocated. Harness joins a BlockEffectSlot, which carries state from
 * block to block, with an FxTestSlot of parameter values, and run() sends a buffer through both in
 * place. Because processing overwrites its input, tests copy the signal first or make it again
 * from the same seed.
 */
#include "engine/effects/BlockEffects.h"

#include "AllocationGuard.h"
#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

namespace
{
// The per-type tests loop over this list, so a block effect added to the catalogue is covered by
// them only once it is listed here.
constexpr int blockTypes[] = { fxDrive, fxRotary, fxSpectral, fxPitch, fxEq, fxStereo, fxSquash };

// A stereo test signal: a tone on each side with noise and a quiet stretch, long enough for
// SPECTRAL to get past its latency.
juce::AudioBuffer<float> testSignal (int numSamples, unsigned seed)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    fillNoise (buffer, seed, 0.2f);
    juce::AudioBuffer<float> tone (2, numSamples);
    fillSine (tone, 0, 330.0, 0.4);
    fillSine (tone, 1, 495.0, 0.4);
    for (int c = 0; c < 2; ++c)
    {
        buffer.addFrom (c, 0, tone, c, 0, numSamples);
        // An eighth of the signal from its middle is set to exact zero: of 4096 samples, 2048 to
        // 2559. Effects thus meet a sudden stop and a restart as well as steady sound.
        buffer.clear (c, numSamples / 2, numSamples / 8);
    }
    return buffer;
}

struct Harness
{
    explicit Harness (int effectType) : type (effectType)
    {
        // The slot is prepared before anything runs and the effect switched on, as an off slot
        // leaves the buffer alone. Tests that need other values change params afterwards.
        slot.prepare (testSampleRate);
        params.setOn (true);
        params.setAll (type, 0.7f);
    }

    void run (juce::AudioBuffer<float>& buffer, int blockSize, int oversampling = 2)
    {
        const auto p = params.params();
        processInBlocks (buffer, blockSize, [&] (juce::AudioBuffer<float>& block, int n)
                         { processBlockEffect (type, slot, block, n, p, oversampling); });
    }

    int type;
    BlockEffectSlot slot;
    FxTestSlot params;
};

const char* nameOf (int type)
{
    // Reads the catalogue without a range check, so it is called only with the listed block types.
    return fxTypes[type].name;
}
} // namespace

TEST (BlockEffectsTest, TheSevenTypesAreTheCataloguesBlockEffects)
{
    // Runs past both ends of the catalogue. The range conditions in the expression come first so
    // that fxTypes is not read outside its bounds.
    for (int type = -2; type < numFxTypes + 3; ++type)
    {
        const bool block = type > 0 && type < numFxTypes && fxTypes[type].rack == 0;
        EXPECT_EQ (isBlockEffectType (type), block) << type;
    }
}

TEST (BlockEffectsTest, OnlySpectralDelaysItsOutput)
{
    for (int type = 0; type < numFxTypes; ++type)
        EXPECT_EQ (blockEffectLatency (type), type == fxSpectral ? 1024 : 0) << type;
}

TEST (BlockEffectsTest, OtherTypesLeaveTheBufferUntouched)
{
    BlockEffectSlot slot;
    slot.prepare (testSampleRate);
    FxTestSlot params;
    params.setOn (true);
    // Fills the values directly and not through setAll, so whichever type is dispatched finds its
    // parameters at 0.7.
    for (int i = 1; i < 160; ++i)
        params.values[i].store (0.7f);

    // -1 is no catalogue index, and the dispatcher must still leave the buffer alone. Failures
    // print the number because nameOf would index the table with it.
    for (int type : { -1, 0, 4, 8, 9, 10, 11, 12, 17, 20, 21, 25, 26, 99 })
    {
        juce::AudioBuffer<float> buffer = testSignal (2048, 1);
        const juce::AudioBuffer<float> input (buffer);
        processBlockEffect (type, slot, buffer, 2048, params.params(), 4);
        EXPECT_TRUE (sameSamples (buffer, input)) << type;
    }
}

// A switched-off slot is still dispatched; no block effect changes the buffer while off.
TEST (BlockEffectsTest, SwitchedOffSlotsLeaveTheBuffer)
{
    for (int type : blockTypes)
    {
        Harness h (type);
        h.params.setOn (false);
        // 4096 samples exceed SPECTRAL's 1024 of latency, so a delay still applied while off would
        // show.
        juce::AudioBuffer<float> buffer = testSignal (4096, 2);
        const juce::AudioBuffer<float> input (buffer);
        h.run (buffer, 512);
        EXPECT_TRUE (sameSamples (buffer, input)) << nameOf (type);
    }
}

TEST (BlockEffectsTest, DispatchRunsTheSlotsOwnKernel)
{
    for (int type : blockTypes)
    {
        Harness h (type);
        juce::AudioBuffer<float> dispatched = testSignal (4096, 3);
        juce::AudioBuffer<float> direct (dispatched);
        h.run (dispatched, 4096);

        // A second slot, prepared the same way, gives the direct call the same starting state;
        // reusing h.slot would carry over what the first run left behind.
        BlockEffectSlot other;
        other.prepare (testSampleRate);
        processBlockEffect (type, other, direct, 4096, h.params.params(), 2);
        EXPECT_TRUE (sameSamples (dispatched, direct)) << nameOf (type);
        // Without this, two buffers that were both left untouched would pass the comparison above.
        // The input is made again from its seed since dispatched has been overwritten.
        EXPECT_FALSE (sameSamples (dispatched, testSignal (4096, 3))) << nameOf (type) << " did nothing";
    }
}

// Resetting a type brings it back to where it started: the same input gives the same output.
TEST (BlockEffectsTest, ResetGivesTheSameOutputAgain)
{
    for (int type : blockTypes)
    {
        Harness h (type);
        juce::AudioBuffer<float> first = testSignal (8192, 4);
        h.run (first, 512);

        juce::AudioBuffer<float> other = testSignal (5000, 5);
        // Leaves the state somewhere else before the reset: a different signal, and blocks of 333
        // that end with a run of 5 samples.
        h.run (other, 333);

        h.slot.reset (type);
        juce::AudioBuffer<float> second = testSignal (8192, 4);
        h.run (second, 512);
        EXPECT_TRUE (sameSamples (first, second)) << nameOf (type);

        // Disturbs the state once more, so that resetAll is tested on a used slot and not on one
        // reset(type) has just restored.
        h.run (other, 333);
        h.slot.resetAll();
        juce::AudioBuffer<float> third = testSignal (8192, 4);
        h.run (third, 512);
        EXPECT_TRUE (sameSamples (first, third)) << nameOf (type) << " after resetAll";
    }
}

// With steady parameters the block size does not matter.
TEST (BlockEffectsTest, OneLongBlockEqualsManyShortOnes)
{
    for (int type : blockTypes)
    {
        Harness longBlock (type), shortBlocks (type);
        juce::AudioBuffer<float> a = testSignal (12000, 6);
        juce::AudioBuffer<float> b (a);
        longBlock.run (a, 12000);
        // 37 does not divide 12000, so block edges drift through the signal and the last block has
        // 12 samples. Both runs have their own Harness, so no state passes between them.
        shortBlocks.run (b, 37);
        EXPECT_TRUE (sameSamples (a, b)) << nameOf (type);
    }
}

// Each type's parameters at their extremes, on a hot input, stay finite.
TEST (BlockEffectsTest, ExtremeSettingsStayFinite)
{
    const float settings[][2] = { { 0.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f } };

    for (int type : blockTypes)
        for (const auto& s : settings)
            for (int oversampling : { 1, 4 })
            {
                Harness h (type);
                // Even parameters take the first value of the pair and odd ones the second, which
                // gives all low, all high and the two alternating patterns.
                for (int i = 0; i < fxParamCount (type); ++i)
                    h.params.set (type, i, s[i & 1]);

                juce::AudioBuffer<float> buffer (2, 48000);
                // Noise up to 4.0 is about 12 dB over full scale. The quarter second of silence
                // that follows the middle lets feedback and envelopes decay, then start again.
                fillNoise (buffer, 7, 4.0f);
                buffer.clear (0, 24000, 12000);
                buffer.clear (1, 24000, 12000);
                h.run (buffer, 512, oversampling);
                EXPECT_TRUE (allFinite (buffer)) << nameOf (type) << " at " << s[0] << "/" << s[1];
                // Catches output that grows out of hand while still being finite.
                EXPECT_LT (buffer.getMagnitude (0, 48000), 1.0e4f) << nameOf (type);
            }
}

TEST (BlockEffectsTest, ModulationOffsetsMoveTheParameters)
{
    // SQUASH at mix 0 only trims; a +1 offset on its mix makes it limit.
    Harness h (fxSquash);
    h.params.set (fxSquash, 0, 0.5f); // ceiling -24 dB
    h.params.set (fxSquash, 2, 0.0f); // mix
    h.params.set (fxSquash, 3, 0.0f); // instant attack
    h.params.set (fxSquash, 4, 1.0f); // hard limit
    h.params.set (fxSquash, 5, 0.5f); // 0 dB out
    // Added to the stored mix of 0, the offset makes the effective mix 1. The constant input of
    // 0.5 must then end near the ceiling, 10^(-24/20) or about 0.063; if the offset were ignored,
    // it would stay near 0.5.
    h.params.setOffset (fxSquash, 2, 1.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 512);
    h.run (buffer, 512);
    EXPECT_NEAR (buffer.getSample (0, 511), std::pow (10.0, -24.0 / 20.0), 1.0e-5);
}

TEST (BlockEffectsTest, ProcessingDoesNotAllocate)
{
    for (int type : blockTypes)
    {
        Harness h (type);
        juce::AudioBuffer<float> buffer = testSignal (4096, 8);
        const auto p = h.params.params();

        // The eight block views are built before the guard starts because creating them allocates.
        // They refer to the samples in buffer without copying, so buffer must outlive them.
        std::vector<std::unique_ptr<juce::AudioBuffer<float>>> blocks;
        for (int start = 0; start + 512 <= 4096; start += 512)
            blocks.push_back (std::make_unique<juce::AudioBuffer<float>> (buffer.getArrayOfWritePointers(), 2,
                                                                           start, 512));

        // Clears earlier violations so that the count belongs to this type alone. The slot's first
        // processing happens under the guard, so anything allocated lazily on first use counts as
        // well.
        AllocationGuard::resetViolations();
        {
            AllocationGuard guard;
            for (auto& block : blocks)
                processBlockEffect (type, h.slot, *block, 512, p, 4);
            h.slot.reset (type);
        }
        EXPECT_EQ (AllocationGuard::violations(), 0) << nameOf (type);
    }
}
