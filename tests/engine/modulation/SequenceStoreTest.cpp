/*
 * Exercises the store that passes a Pattern from an editing side to an audio side. setSequence()
 * sanitises its input and, if the result differs from the stored pattern, keeps it, raises the
 * revision and calls onStored. takePendingPattern() copies the stored pattern into a caller-owned
 * snapshot when its revision differs from the one last applied. Both use one lock, but the writer
 * waits for it while the audio side gives up and tries again later.
 */
#include "engine/modulation/SequenceStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using vantorel::Pattern;
using vantorel::PatternNote;
using vantorel::PatternSnapshot;
using vantorel::SequenceStore;

// Notes start 100 ticks apart at one pitch, and the point in lane 1 carries that pitch divided by
// 100. Notes and lane can thus be checked for belonging to the same pattern.
Pattern notesAt (int pitch, int count)
{
    Pattern p;
    for (int i = 0; i < count; ++i)
        p.notes.push_back ({ i * 100, 1260, pitch, 0.5f });
    p.lanes[1] = { { 0, (float) pitch / 100.0f, 1, 0.0f } };
    return p;
}

struct StoredCall
{
    bool notify;
    int notes;
};

// Records each onStored call, so tests can count stores and see which notify flag and note count
// were passed on.
class SequenceStoreTest : public ::testing::Test
{
protected:
    SequenceStoreTest()
    {
        store.onStored = [this] (bool notify, int notes) { calls.push_back ({ notify, notes }); };
    }

    SequenceStore store;
    std::vector<StoredCall> calls;
};

TEST_F (SequenceStoreTest, StartsEmptyAtRevisionOne)
{
    EXPECT_TRUE (store.getSequence() == Pattern());
    EXPECT_EQ (store.getRevision(), 1u);

    auto snapshot = std::make_unique<PatternSnapshot>();
    // A wrong count beforehand shows that the copy really writes zero. Likewise, applied starts at
    // 0 so that it differs from the initial revision 1 and the first take has something to do.
    snapshot->noteCount = 99;
    std::uint64_t applied = 0;
    ASSERT_TRUE (store.takePendingPattern (*snapshot, applied)) << "the first block takes the initial pattern";
    EXPECT_EQ (applied, 1u);
    EXPECT_EQ (snapshot->noteCount, 0);
    EXPECT_EQ (snapshot->notes[5].length, 1260) << "unused entries hold the default note";
    EXPECT_EQ (snapshot->notes[5].pitch, 48);
    EXPECT_FALSE (store.takePendingPattern (*snapshot, applied)) << "nothing new";
}

TEST_F (SequenceStoreTest, StoresSanitisedPatternsOnlyWhenTheyDiffer)
{
    auto p = notesAt (60, 3);
    // Pitch 100 is out of range, so this fourth note is removed and onStored reports 3 notes.
    p.notes.push_back ({ 0, 1260, 100, 0.5f });

    EXPECT_TRUE (store.setSequence (p, true));
    EXPECT_EQ (store.getRevision(), 2u);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0].notify);
    EXPECT_EQ (calls[0].notes, 3);

    auto sanitised = p;
    sanitised.sanitise();
    EXPECT_TRUE (store.getSequence() == sanitised);

    // The comparison happens after sanitising, so the raw pattern counts as unchanged: no new
    // revision and no callback.
    EXPECT_FALSE (store.setSequence (p, true)) << "sanitises to the stored pattern";
    EXPECT_FALSE (store.setSequence (sanitised, true));
    EXPECT_EQ (store.getRevision(), 2u);
    EXPECT_EQ (calls.size(), 1u);

    // The notify flag is only passed on; a silent store still raises the revision and calls
    // onStored.
    EXPECT_TRUE (store.setSequence (notesAt (62, 1), false));
    EXPECT_EQ (store.getRevision(), 3u);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_FALSE (calls[1].notify);
}

TEST_F (SequenceStoreTest, KeepsTheFirstNotesInSortedOrder)
{
    Pattern p;
    // All 3000 starts, up to 269910, lie inside the pattern, so only the capacity limit removes
    // notes.
    for (int i = 2999; i >= 0; --i)
        p.notes.push_back ({ i * 90, 10, 48, 0.5f });

    store.setSequence (p, false);
    const auto stored = store.getSequence();
    ASSERT_EQ (stored.notes.size(), 2048u);
    EXPECT_EQ (stored.notes.front().start, 0);
    EXPECT_EQ (stored.notes.back().start, 2047 * 90);
}

TEST_F (SequenceStoreTest, HandsTheStoredPatternToTheAudioSide)
{
    auto snapshot = std::make_unique<PatternSnapshot>();
    std::uint64_t applied = 0;
    // Takes the initial pattern first, so the later take can succeed only because of the new
    // store.
    store.takePendingPattern (*snapshot, applied);

    auto p = notesAt (55, 40);
    p.lanes[3] = { { 100, 0.25f, 2, -0.5f }, { 200, 0.75f, 0, 0.5f } };
    store.setSequence (p, true);

    ASSERT_TRUE (store.takePendingPattern (*snapshot, applied));
    EXPECT_EQ (applied, store.getRevision());
    EXPECT_TRUE (snapshot->toPattern() == store.getSequence());
    EXPECT_EQ (snapshot->laneCount[3], 2);
    EXPECT_EQ (snapshot->lanes[3][1].value, 0.75f);
}

TEST_F (SequenceStoreTest, ABusyLockMakesTheAudioSideSkipUntilTheNextBlock)
{
    auto snapshot = std::make_unique<PatternSnapshot>();
    std::uint64_t applied = 0;
    store.takePendingPattern (*snapshot, applied);
    store.setSequence (notesAt (60, 4), true);

    {
        // The lock counts as busy even when the calling thread itself holds it, which lets one
        // thread play both sides. It is released at the end of this scope, before the retry below.
        const SequenceStore::ScopedLock held (store);
        EXPECT_FALSE (store.takePendingPattern (*snapshot, applied));
        EXPECT_EQ (applied, 1u) << "the applied revision stays until a copy succeeds";
        EXPECT_EQ (snapshot->noteCount, 0) << "the previous copy keeps playing";
    }

    ASSERT_TRUE (store.takePendingPattern (*snapshot, applied));
    EXPECT_EQ (applied, 2u);
    EXPECT_EQ (snapshot->noteCount, 4);
}

TEST_F (SequenceStoreTest, TheWriterWaitsForAHeldLock)
{
    std::atomic<bool> locked { false }, released { false };

    std::thread holder ([&]
    {
        const SequenceStore::ScopedLock held (store);
        locked = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // Set while the lock is still held, since held is destroyed after this line. A
        // setSequence() that did not wait would therefore return with released still false.
        released = true;
    });

    // Without this wait, setSequence() could take the lock before the holder does and the test
    // would prove nothing.
    while (! locked)
        std::this_thread::yield();

    store.setSequence (notesAt (60, 2), true);
    EXPECT_TRUE (released) << "setSequence returned before the lock was free";
    holder.join();
    EXPECT_EQ (store.getSequence().notes.size(), 2u);
}

// A copy taken while the writer stores patterns over and over is always one whole pattern.
TEST_F (SequenceStoreTest, HandOffNeverSeesAHalfWrittenPattern)
{
    // Otherwise the writer thread would append to calls on every store.
    store.onStored = nullptr;
    const auto a = notesAt (40, 700);
    const auto b = notesAt (70, 1500);
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        // Alternating the two patterns makes each store a real change. The last index, 399, is
        // odd, so b is the final pattern.
        for (int i = 0; i < 400; ++i)
            store.setSequence (i % 2 == 0 ? a : b, false);
        done = true;
    });

    auto snapshot = std::make_unique<PatternSnapshot>();
    std::uint64_t applied = 0;
    int copies = 0;

    // Continues after the writer is done until the newest revision has been applied, so the final
    // comparison sees the last pattern.
    while (! done || store.getRevision() != applied)
    {
        if (! store.takePendingPattern (*snapshot, applied))
            continue;

        ++copies;
        const int count = snapshot->noteCount;
        // Zero is the initial empty pattern; any other count must match a or b exactly.
        ASSERT_TRUE (count == 0 || count == 700 || count == 1500) << count;

        if (count > 0)
        {
            // The count tells which pattern was copied, and every note and the lane value must
            // then agree with it. A mixed copy would show 700 notes with some at pitch 70, for
            // example.
            const int pitch = count == 700 ? 40 : 70;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (snapshot->notes[i].pitch, pitch) << i;
            ASSERT_EQ (snapshot->lanes[1][0].value, (float) pitch / 100.0f);
        }
    }

    writer.join();
    EXPECT_GT (copies, 0);
    EXPECT_TRUE (snapshot->toPattern() == store.getSequence());
}
} // namespace
