/*
 * Reads each slot's bound parameters and packs the slots that run inside the voices to the front
 * of a fixed-size list.
 */
#include "engine/voice/NoteFxList.h"

namespace vantorel
{
namespace
{
float valueOf (const std::atomic<float>* p, float fallback) noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}
} // namespace

NoteFxList buildNoteFxList (const NoteFxListBinding& binding) noexcept
{
    NoteFxList list;
    for (int c = 0; c < numFxSlots; ++c)
    {
        // Negating the > test also skips a slot whose switch is NaN, which a <= test would let
        // through.
        if (binding.on[c] == nullptr || !(valueOf (binding.on[c], 0.0f) > 0.5f))
            continue;

        const int type = fxTypeFromValue (valueOf (binding.type[c], 0.0f));
        const bool noteSwitch = valueOf (binding.note[c], 0.0f) > 0.5f;
        if (!isPerNoteSlot (type, noteSwitch))
            continue;

        list.slot[list.count] = c;
        list.type[list.count] = type;
        ++list.count;
    }
    return list;
}
} // namespace vantorel
