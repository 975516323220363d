#pragma once

#include "engine/core/SimdLayer.h"
#if VANTOREL_WIDE_BUILD
#include "engine/core/AlwaysInline.h"

// rows[j] (eight samples of chain j) into rows[n] (sample n of the eight chains), and back: for
// the one-pole chains that run side by side in the lanes of one AVX register. Row is simd::F8, or
// a bare register of the same layout in the kernels still written without the layer.

namespace vantorel
{
template <typename Row> VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void transposeEight (Row* rows) noexcept
{
    using simd::F8;
    static_assert (sizeof (Row) == sizeof (F8) && alignof (Row) == alignof (F8));
    F8* r = reinterpret_cast<F8*> (rows);
    F8 t[8], u[8];
    for (int j = 0; j < 8; j += 2)
    {
        t[j] = unpackLow (r[j], r[j + 1]);
        t[j + 1] = unpackHigh (r[j], r[j + 1]);
    }
    for (int j = 0; j < 8; j += 4)
    {
        u[j] = simd::shuffle<0, 1, 0, 1> (t[j], t[j + 2]);
        u[j + 1] = simd::shuffle<2, 3, 2, 3> (t[j], t[j + 2]);
        u[j + 2] = simd::shuffle<0, 1, 0, 1> (t[j + 1], t[j + 3]);
        u[j + 3] = simd::shuffle<2, 3, 2, 3> (t[j + 1], t[j + 3]);
    }
    for (int j = 0; j < 4; ++j)
    {
        r[j] = simd::pickHalves<0, 2> (u[j], u[j + 4]);
        r[j + 4] = simd::pickHalves<1, 3> (u[j], u[j + 4]);
    }
}
} // namespace vantorel
#endif
