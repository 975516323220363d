/*
 * Detects AVX2 at run time; a build without wide kernels always answers false.
 */
#include "engine/core/SimdLayer.h"

namespace vantorel
{
namespace
{
bool probeWide() noexcept
{
#if VANTOREL_WIDE_BUILD
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}
} // namespace

bool wideSimdAvailable() noexcept
{
    // Concurrent first callers wait here for a single probe.
    static const bool available = probeWide();
    return available;
}
} // namespace vantorel
