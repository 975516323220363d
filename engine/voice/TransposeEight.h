#pragma once

#include "engine/core/SimdLayer.h"
#if VANTOREL_WIDE_BUILD
#include "engine/core/AlwaysInline.h"

// rows[j] (eight samples of chain j) into rows[n] (sample n of the eight chains), and back: for
// the one-pole chains that run side by side in the lanes of one AVX register.

namespace vantorel
{
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void transposeEight (__m256* r) noexcept
{
    __m256 t[8], u[8];
    for (int j = 0; j < 8; j += 2)
    {
        t[j] = _mm256_unpacklo_ps (r[j], r[j + 1]);
        t[j + 1] = _mm256_unpackhi_ps (r[j], r[j + 1]);
    }
    for (int j = 0; j < 8; j += 4)
    {
        u[j] = _mm256_shuffle_ps (t[j], t[j + 2], _MM_SHUFFLE (1, 0, 1, 0));
        u[j + 1] = _mm256_shuffle_ps (t[j], t[j + 2], _MM_SHUFFLE (3, 2, 3, 2));
        u[j + 2] = _mm256_shuffle_ps (t[j + 1], t[j + 3], _MM_SHUFFLE (1, 0, 1, 0));
        u[j + 3] = _mm256_shuffle_ps (t[j + 1], t[j + 3], _MM_SHUFFLE (3, 2, 3, 2));
    }
    for (int j = 0; j < 4; ++j)
    {
        r[j] = _mm256_permute2f128_ps (u[j], u[j + 4], 0x20);
        r[j + 4] = _mm256_permute2f128_ps (u[j], u[j + 4], 0x31);
    }
}
} // namespace vantorel
#endif
