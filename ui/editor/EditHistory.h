#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

class VantorelProcessor;

namespace vantorel
{
// The editor's edit tracking and undo history. Edits are noticed without a listener per control:
// parameter changes raise one flag, every other change of the sound raises the processor's state
// counter, and the editor's 10 ms tick turns either into the edited mark and, once the edits have
// paused for 8 ticks, a snapshot of the whole sound (its patch XML). Undo and redo restore
// snapshots. Message thread, except parameterChanged.
class EditHistory
{
public:
    static constexpr int snapshotDelayTicks = 8;
    static constexpr std::size_t depth = 64;

    // Starts from the processor's counter as it stands (opening an editor is not an edit) and
    // with the edited mark of the processor's loaded-sound record.
    explicit EditHistory (VantorelProcessor& processor);

    // Any thread: the host's automation arrives on the audio thread.
    void parameterChanged() noexcept { parametersChanged.store (true, std::memory_order_release); }

    // One tick of the editor timer: change detection, the edited mark and the snapshot step.
    void tick();

    void pushUndoSnapshot();
    void undo();
    void redo();
    void restoreSnapshot (const juce::String& xml);

    // The sound on screen is now the stored one (loaded or saved through the browser).
    void markSaved();

    bool isEdited() const noexcept { return edited; }
    bool canUndo() const noexcept { return !undoStack.empty(); }
    bool canRedo() const noexcept { return !redoStack.empty(); }
    std::size_t undoDepth() const noexcept { return undoStack.size(); }
    std::size_t redoDepth() const noexcept { return redoStack.size(); }
    bool isSnapshotPending() const noexcept { return snapshotCountdown > 0; }
    // Nothing left for later ticks: the starting snapshot is taken and no snapshot is pending.
    bool isSettled() const noexcept { return lastSnapshot.isNotEmpty() && snapshotCountdown == 0; }
    const juce::String& currentSnapshot() const noexcept { return lastSnapshot; }

    std::function<void()> onEdited;         // the first change of a clean sound was seen
    std::function<void()> onHistoryChanged; // undo or redo became possible or impossible
    std::function<void()> onRestored;       // a snapshot replaced the sound

private:
    bool takeChange() noexcept;
    void forgetChanges() noexcept;
    void historyChanged();
    void flushPendingSnapshot();
    // Restores the newest snapshot of `from`, keeping the current sound on `to`.
    void stepFrom (std::deque<juce::String>& from, std::deque<juce::String>& to);
    static void pushBounded (std::deque<juce::String>& stack, const juce::String& xml);

    VantorelProcessor& processor;
    std::atomic<bool> parametersChanged{false};
    std::uint64_t lastChangeCount = 0;
    bool edited = false;
    std::deque<juce::String> undoStack; // oldest at the front
    std::deque<juce::String> redoStack; // most recently undone at the back
    juce::String lastSnapshot;          // stands for the sound as it is now
    int snapshotCountdown = 0;          // ticks to the next snapshot; 0 = none pending

    JUCE_DECLARE_NON_COPYABLE (EditHistory)
};
} // namespace vantorel
