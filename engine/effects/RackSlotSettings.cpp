/*
 * Assigns a freshly constructed record to each slot, so no earlier setting survives.
 */
#include "engine/effects/RackSlotSettings.h"

namespace vantorel
{
void initRackSlotSettings (RackSlotSettings (&blocks)[numFxSlots]) noexcept
{
    for (auto& block : blocks)
        block = RackSlotSettings {};
}
} // namespace vantorel
