#include "engine/voice/NoteFxBank.h"

namespace vantorel
{
namespace
{
constexpr std::uint32_t slotSeedConstants[NoteFxBank::numSlots] = {0x27D4EB2Cu, 0x4FA9D65Au, 0x777EC186u,
                                                                   0x9F53ACB5u, 0xC72897E1u, 0xEEFD830Fu};
} // namespace

void NoteFxBank::attachLines (float* span, int lineLength) noexcept
{
    attachNoteFxLines (states, numSlots, span, lineLength);
    for (auto& u : untouched)
        u = true;
}

void NoteFxBank::resetAll() noexcept
{
    // Only this block's entries can have run since their last reset: a slot leaves the list
    // through a reset, and they may run again before the next list is taken.
    for (int i = 0; i < entries; ++i)
        untouched[slots[i]] = false;
    for (int s = 0; s < numSlots; ++s)
    {
        if (untouched[s])
            continue; // clearing a slot's line is most of a note start's cost
        NoteFxSlot::reset (states[s]);
        untouched[s] = true;
    }
}

void NoteFxBank::seedSlots (std::uint32_t seed) noexcept
{
    for (int i = 0; i < numSlots; ++i)
        states[i].rng = (seed ^ slotSeedConstants[i]) | 1u;
}

int NoteFxBank::beginBlock (const NoteFxList* list) noexcept
{
    int listed[numSlots]{};
    entries = 0;
    if (list != nullptr)
    {
        const int n = std::clamp (list->count, 0, numSlots);
        for (int i = 0; i < n; ++i)
        {
            const int s = list->slot[i];
            if (s < 0 || s >= numSlots || listed[s] != 0)
                continue;
            listed[s] = std::clamp (list->type[i], 0, numFxTypes - 1);
            slots[entries] = s;
            types[entries] = listed[s];
            runners[entries] = noteFxRunnerFor (coefficients[entries]);
            ++entries;
        }
    }

    for (int s = 0; s < numSlots; ++s)
    {
        if (listed[s] != lastType[s])
        {
            NoteFxSlot::reset (states[s]);
            untouched[s] = true;
            lastType[s] = listed[s];
        }
    }
    return entries;
}

bool NoteFxBank::rings() const noexcept
{
    for (int i = 0; i < entries; ++i)
        if (noteFxRinging (states[slots[i]]) > noteFxRingingThreshold)
            return true;
    return false;
}
} // namespace vantorel
