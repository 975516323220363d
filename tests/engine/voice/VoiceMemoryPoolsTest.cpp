/*
 * Tests the block pools that voices claim memory from, and the random generator they draw from.
 * The pool tests work through VoicePoolView, which pairs a pool's memory with its claim flags,
 * first on one thread and then with a second thread claiming while the background touch runs. The
 * generator tests hold VoiceRandom to juce::Random draw by draw, then hold its bulk fill to its
 * own single draws.
 */
#include "engine/voice/VoiceMemoryPools.h"
#include "engine/voice/VoiceRandom.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace vantorel;

TEST (VoiceMemoryPools, FirstFreeBlockIsClaimedZeroedAndReturned)
{
    VoiceMemoryPools pools;
    VoicePoolView view{pools.smallMemory(), pools.smallFlags(), numSmallVoiceBlocks, smallVoiceBlockBytes};

    const int a = view.claim();
    const int b = view.claim();
    EXPECT_EQ (a, 0);
    EXPECT_EQ (b, 1);

    // Leaves a mark in the block, so the zero read after the second claim shows that it was
    // cleared in between.
    view.blockAsFloats (a)[10] = 3.0f;
    view.release (a);
    EXPECT_EQ (view.countClaimed(), 1);
    const int again = view.claim();
    EXPECT_EQ (again, 0);
    EXPECT_EQ (view.blockAsFloats (again)[10], 0.0f) << "a claimed block is zero-filled";

    // Blocks 0 and 1 are still held, so the next claims must give 2 and upwards.
    for (int i = 2; i < numSmallVoiceBlocks; ++i)
        EXPECT_EQ (view.claim(), i);
    EXPECT_EQ (view.claim(), -1) << "an exhausted pool gives nothing";
    view.release (numSmallVoiceBlocks + 5); // ignored
    EXPECT_EQ (view.countClaimed(), numSmallVoiceBlocks);

    // A view with no pool behind it gives -1, just as an exhausted one does.
    VoicePoolView missing;
    EXPECT_EQ (missing.claim(), -1);
}

// The touch runs beside voices that claim blocks: it never writes a block a voice holds, holds at
// most one block at a time, and leaves every block free and every page backed, so claims and
// writes after it take no page fault.
TEST (VoiceMemoryPools, ATouchBesideClaimingVoicesSparesTheirBlocksAndBacksEveryPage)
{
    VoiceMemoryPools pools;
    VoicePoolView views[] = {
        {pools.largeMemory(), pools.largeFlags(), numLargeVoiceBlocks, largeVoiceBlockBytes},
        {pools.smallMemory(), pools.smallFlags(), numSmallVoiceBlocks, smallVoiceBlockBytes}};

    std::atomic<bool> done{false};
    std::thread voices ([&]
    {
        while (!done.load())
            for (auto& view : views)
            {
                std::vector<int> held;
                for (int block; (block = view.claim()) >= 0;)
                {
                    auto* data = view.blockAsFloats (block);
                    // The fill value is never zero and differs per block: block 0 holds 1.0 and
                    // block 3 holds 4.0. A stray zero, or a write meant for another block,
                    // therefore lowers the count below.
                    std::fill (data, data + view.blockBytes / sizeof (float), 1.0f + (float) block);
                    held.push_back (block);
                }
                // One block may be missing because the touch can be holding it while this thread
                // drains the pool.
                ASSERT_GE ((int) held.size(), view.blockCount - 1) << "the touch holds one block at most";
                for (const int block : held)
                {
                    const auto* data = view.blockAsFloats (block);
                    const auto n = view.blockBytes / sizeof (float);
                    ASSERT_EQ (std::count (data, data + n, 1.0f + (float) block), (std::ptrdiff_t) n)
                        << "block " << block << " was written while a voice held it";
                    view.release (block);
                }
            }
    });
    pools.touchInBackground();
    pools.awaitTouch();
    // Set only once the touch has finished, so the claiming thread does not stop while the touch
    // is still at work.
    done.store (true);
    voices.join();

    // A second set of pools, touched on this thread with no voices beside it, keeps the fault
    // count free of what the other thread did.
    VoiceMemoryPools fresh;
    fresh.touch();
    VoicePoolView freshViews[] = {
        {fresh.largeMemory(), fresh.largeFlags(), numLargeVoiceBlocks, largeVoiceBlockBytes},
        {fresh.smallMemory(), fresh.smallFlags(), numSmallVoiceBlocks, smallVoiceBlockBytes}};
    rusage before{}, after{};
    // Counts page faults of the calling thread alone.
    getrusage (RUSAGE_THREAD, &before);
    for (auto& view : freshViews)
    {
        EXPECT_EQ (view.countClaimed(), 0);
        // Claiming zero-fills the block, so draining the pool writes to its blocks and would fault
        // on a page not yet backed.
        while (view.claim() >= 0)
        {
        }
        EXPECT_EQ (view.countClaimed(), view.blockCount);
    }
    getrusage (RUSAGE_THREAD, &after);
    EXPECT_EQ (after.ru_minflt - before.ru_minflt, 0) << "a claim after the touch faulted a page in";
}

TEST (VoiceRandom, DrawsTheFrameworksSequenceWithoutSharingState)
{
    for (std::int64_t seed : {1LL, 42LL, 0x123456789LL})
    {
        juce::Random reference (seed);
        VoiceRandom mine (seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (mine.nextFloat(), reference.nextFloat()) << seed << " " << i;
    }

    // Two generators are independent.
    VoiceRandom a (7), b (7);
    // The seeds are equal at the start, so one extra draw from a must leave them different; with
    // shared state they would still match.
    a.nextFloat();
    a.nextFloat();
    b.nextFloat();
    EXPECT_NE (a.getSeed(), b.getSeed());
    EXPECT_NE (VoiceRandom::randomSeed(), VoiceRandom::randomSeed());
}

TEST (VoiceRandom, FilledDrawsAreTheSingleDraws)
{
    // Runs of every length around the batch and lane widths, each continuing where the last left
    // the generator; the last seed's first draw is 0xffffffff, which the float holds below 1.
    for (const std::int64_t seed : {std::int64_t{1}, std::int64_t{0x123456789abLL}, std::int64_t{0x5b9f5d0fdaa9LL}})
    {
        // Both generators start from one seed and stay in step through all the counts, so an error
        // in one run would also show in later ones.
        VoiceRandom filled (seed), single (seed);
        for (const int count : {1, 0, 2, 3, 4, 5, 7, 8, 15, 16, 17, 23, 64, 127, 128, 129, 300})
        {
            // The extra element is a guard: a fill that runs past count overwrites its 5.0. With
            // count 0 the guard is the first element, so nothing at all may be written.
            std::vector<float> values ((size_t)count + 1, 5.0f);
            filled.fillBipolar (values.data(), count);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (values[(size_t)i], single.nextBipolar()) << "count " << count << " draw " << i;
            ASSERT_EQ (values[(size_t)count], 5.0f);
            // Equal seeds show that the fill used up exactly count draws, even where it works in
            // batches.
            ASSERT_EQ (filled.getSeed(), single.getSeed());
        }
    }
}
