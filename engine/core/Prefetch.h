#pragma once

// A hint that the cache line holding p is about to be read. With many voices, a voice's state
// is mostly out of the cache by its next block; asking for the next voice's first lines while
// this one renders hides the wait.

namespace vantorel
{
inline void prefetchLine (const void* p) noexcept
{
    __builtin_prefetch (p);
}
} // namespace vantorel
