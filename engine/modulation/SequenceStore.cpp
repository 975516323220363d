/*
 * Keeps the current pattern in one fixed block and hands it to the audio side. A store sanitises
 * and compares outside the lock, then fills the block and moves the revision under it. The audio
 * side compares revisions first and touches the lock only when they differ, so an unchanged
 * pattern costs it one atomic load.
 */
#include "engine/modulation/SequenceStore.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace vantorel
{
namespace
{
// Tight retries before the waiting side starts giving its time slice away.
constexpr int spinTries = 20;
} // namespace

Pattern PatternSnapshot::toPattern() const
{
    Pattern pattern;
    // The clamp keeps the copy inside the fixed arrays whatever the count says.
    const int count = std::clamp ((int) noteCount, 0, maxPatternNotes);
    pattern.notes.assign (notes, notes + count);

    for (int l = 0; l < numPatternLanes; ++l)
    {
        const int points = std::clamp ((int) laneCount[l], 0, maxLanePoints);
        pattern.lanes[(size_t) l].assign (lanes[l], lanes[l] + points);
    }

    return pattern;
}

SequenceStore::SequenceStore() : block (std::make_unique<PatternSnapshot>())
{
}

SequenceStore::~SequenceStore() = default;

SequenceStore::ScopedLock::ScopedLock (const SequenceStore& store) noexcept : owner (store)
{
    const auto tryOnce = [this]
    {
        // Reset for each try, because a failed exchange overwrites it with the value it found.
        std::int32_t expected = 0;
        return owner.lockWord.compare_exchange_strong (expected, 1, std::memory_order_acquire,
                                                       std::memory_order_relaxed);
    };

    if (tryOnce())
        return;

    for (int i = 0; i < spinTries; ++i)
        if (tryOnce())
            return;

    while (! tryOnce())
        std::this_thread::yield();
}

SequenceStore::ScopedLock::~ScopedLock()
{
    owner.lockWord.exchange (0, std::memory_order_release);
}

bool SequenceStore::setSequence (const Pattern& pattern, bool notify)
{
    Pattern copy (pattern);
    copy.sanitise();

    // getSequence() takes the lock itself and the lock is not recursive, so this must stay outside
    // the locked scope below.
    if (copy == getSequence())
        return false;

    int storedNotes = 0;

    {
        const ScopedLock lock (*this);

        // Sanitising has already cut the lists to the block's capacity.
        storedNotes = (int) copy.notes.size();
        block->noteCount = storedNotes;
        std::copy (copy.notes.begin(), copy.notes.end(), block->notes);

        for (size_t l = 0; l < copy.lanes.size(); ++l)
        {
            block->laneCount[l] = (std::int32_t) copy.lanes[l].size();
            std::copy (copy.lanes[l].begin(), copy.lanes[l].end(), block->lanes[l]);
        }

        // Moved while the lock is held, so a reader that sees the new revision and takes the
        // lock always copies the complete pattern.
        revision.fetch_add (1, std::memory_order_acq_rel);
    }

    // Runs after the lock is released, so the callback may call getSequence() without deadlocking.
    if (onStored)
        onStored (notify, storedNotes);

    return true;
}

Pattern SequenceStore::getSequence() const
{
    const ScopedLock lock (*this);
    return block->toPattern();
}

bool SequenceStore::takePendingPattern (PatternSnapshot& snapshot, std::uint64_t& appliedRevision) noexcept
{
    if (revision.load (std::memory_order_acquire) == appliedRevision)
        return false;

    std::int32_t expected = 0;

    // On failure appliedRevision stays behind, which makes the next block try again.
    if (! lockWord.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;

    std::memcpy (&snapshot, block.get(), sizeof (PatternSnapshot));
    // The revision moves only under the lock, so this number belongs to the copied data. If it
    // went from 1 to 3 between blocks, only the newest pattern is taken.
    appliedRevision = revision.load (std::memory_order_relaxed);
    lockWord.exchange (0, std::memory_order_release);
    return true;
}
} // namespace vantorel
