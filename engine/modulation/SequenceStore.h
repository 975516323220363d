#pragma once

#include "engine/modulation/Pattern.h"
#include "engine/modulation/PatternSnapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace vantorel
{
// The processor's current pattern, in a fixed block guarded by a lock word and counted by a
// revision. The message thread stores and reads whole patterns (and may wait for the lock);
// the audio thread copies the block into its own snapshot at the start of a block, only by
// one try of the lock, so it never waits and never allocates.
class SequenceStore
{
public:
    SequenceStore();
    ~SequenceStore();

    SequenceStore (const SequenceStore&) = delete;
    SequenceStore& operator= (const SequenceStore&) = delete;

    // Called on the storing thread after a new pattern has been stored and the lock released,
    // with setSequence's notify flag and the stored note count. The owner moves its own
    // counters, tells the host and logs here.
    std::function<void (bool notify, int noteCount)> onStored;

    // Message thread. Sanitises a copy of `pattern`; when it equals the stored pattern nothing
    // happens and false is returned. Otherwise the copy is stored, the revision moves, onStored
    // runs, and true is returned.
    bool setSequence (const Pattern& pattern, bool notify);

    // Message thread. A copy of the stored pattern.
    Pattern getSequence() const;

    // 1 for the initial empty pattern; moves by one with every stored pattern.
    std::uint64_t getRevision() const noexcept { return revision.load (std::memory_order_acquire); }

    // Audio thread, once per block. When the revision differs from `appliedRevision` and the
    // lock is free at the first try, copies the block into `snapshot`, sets `appliedRevision`
    // to the revision read under the lock and returns true. Otherwise changes nothing and
    // returns false: the caller keeps playing its previous copy and tries again next block.
    // Start the audio side with appliedRevision 0 so its first block takes the initial pattern.
    bool takePendingPattern (PatternSnapshot& snapshot, std::uint64_t& appliedRevision) noexcept;

    // The message-thread side of the lock: a short tight spin, then yielding the time slice
    // between tries until the lock is free. Held only while a whole pattern is copied.
    class ScopedLock
    {
    public:
        explicit ScopedLock (const SequenceStore& store) noexcept;
        ~ScopedLock();

        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;

    private:
        const SequenceStore& owner;
    };

private:
    std::unique_ptr<PatternSnapshot> block;
    mutable std::atomic<std::int32_t> lockWord { 0 };
    std::atomic<std::uint64_t> revision { 1 };
};
} // namespace vantorel
