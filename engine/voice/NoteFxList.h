#pragma once

#include "engine/core/FxCatalogue.h"

#include <atomic>

// The effect slots that run inside every voice this block, published by the engine before the
// voices render and read-only while they do. The same rule makes the bus rack read those
// slots as empty.

namespace vantorel
{
struct NoteFxList
{
    int count = 0;          // 0..6
    int slot[numFxSlots]{}; // rack slot index 0..5, in slot order
    int type[numFxSlots]{}; // effect type of that slot
};

// The bound switches and type of the six slots ("fx-slotN", "fx-slotN-note", "fx-slotN-on");
// any entry may be null.
struct NoteFxListBinding
{
    const std::atomic<float>* type[numFxSlots]{};
    const std::atomic<float>* note[numFxSlots]{};
    const std::atomic<float>* on[numFxSlots]{};
};

// STRING, VOWEL, SUB, PUNCH and DRIFT always run per note; DRIVE, CRUSH, RUIN, RING, RESON and
// SHIFT when the slot's per-note switch is on. The rack's own reading uses the same rule.
inline bool isPerNoteSlot (int type, bool noteSwitch) noexcept
{
    return runsPerNote (type, noteSwitch);
}

// The slots that are bound and switched on and run per note, in slot order. An unbound type
// reads as Empty and an unbound per-note switch as off.
NoteFxList buildNoteFxList (const NoteFxListBinding& binding) noexcept;
} // namespace vantorel
