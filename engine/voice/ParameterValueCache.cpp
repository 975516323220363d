/*
 * Makes cached values stale by zeroing their generation marks; the values themselves stay.
 */
#include "engine/voice/ParameterValueCache.h"

namespace vantorel
{
ParameterValueCache::ParameterValueCache() noexcept = default;

void ParameterValueCache::clearStamps() noexcept
{
    for (auto& stamp : stamps)
        stamp = 0;
    // holds() refuses generation 0, so these rows must be refilled.
    for (auto& row : globalRows)
        row.generation = 0;
}
} // namespace vantorel
