#include "ui/editor/EditHistory.h"

#include "processor/VantorelProcessor.h"

namespace vantorel
{
EditHistory::EditHistory (VantorelProcessor& p)
    : processor (p), lastChangeCount (p.getStateRevision()), edited (p.loadedSoundEdited)
{
}

bool EditHistory::takeChange() noexcept
{
    bool changed = parametersChanged.exchange (false, std::memory_order_acq_rel);
    const auto count = processor.getStateRevision();
    if (count != lastChangeCount)
    {
        lastChangeCount = count;
        changed = true;
    }
    return changed;
}

void EditHistory::forgetChanges() noexcept
{
    parametersChanged.store (false, std::memory_order_release);
    lastChangeCount = processor.getStateRevision();
}

void EditHistory::tick()
{
    const bool changed = takeChange();

    if (changed && !edited)
    {
        edited = true;
        processor.loadedSoundEdited = true;
        if (onEdited)
            onEdited();
    }

    if (lastSnapshot.isEmpty())
        lastSnapshot = processor.capturePatchXml(); // an empty capture is retried next tick
    else if (changed)
        snapshotCountdown = snapshotDelayTicks;
    else if (snapshotCountdown > 0 && --snapshotCountdown == 0)
        pushUndoSnapshot();
}

void EditHistory::pushBounded (std::deque<juce::String>& stack, const juce::String& xml)
{
    stack.push_back (xml);
    while (stack.size() > depth)
        stack.pop_front();
}

void EditHistory::pushUndoSnapshot()
{
    const auto xml = processor.capturePatchXml();
    if (xml.isEmpty() || xml == lastSnapshot)
        return;

    pushBounded (undoStack, lastSnapshot);
    redoStack.clear();
    lastSnapshot = xml;
    historyChanged();
}

void EditHistory::flushPendingSnapshot()
{
    if (snapshotCountdown > 0)
    {
        snapshotCountdown = 0;
        pushUndoSnapshot();
    }
}

void EditHistory::stepFrom (std::deque<juce::String>& from, std::deque<juce::String>& to)
{
    if (from.empty())
        return;

    pushBounded (to, lastSnapshot);
    const auto xml = from.back();
    from.pop_back();
    restoreSnapshot (xml);
}

void EditHistory::undo()
{
    // Edits not yet snapshotted become the step that is undone.
    flushPendingSnapshot();
    stepFrom (undoStack, redoStack);
}

void EditHistory::redo()
{
    // An edit made after an undo and not yet snapshotted would be lost by the restore; stored
    // first, it becomes a new step, which ends the redo line as any new edit does.
    flushPendingSnapshot();
    stepFrom (redoStack, undoStack);
}

void EditHistory::restoreSnapshot (const juce::String& xml)
{
    processor.applyPatchXml (xml);
    lastSnapshot = xml;
    snapshotCountdown = 0;
    forgetChanges(); // the restore itself is no edit
    historyChanged();
    if (onRestored)
        onRestored();
}

void EditHistory::markSaved()
{
    forgetChanges();
    edited = false;
    processor.loadedSoundEdited = false;
}

void EditHistory::historyChanged()
{
    if (onHistoryChanged)
        onHistoryChanged();
}
} // namespace vantorel
