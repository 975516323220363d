#include "engine/voice/ParameterValueCache.h"

namespace vantorel
{
ParameterValueCache::ParameterValueCache() noexcept = default;

void ParameterValueCache::clearStamps() noexcept
{
    for (auto& stamp : stamps)
        stamp = 0;
}
} // namespace vantorel
