#pragma once

#include "engine/voice/NoteFxKernels.h"
#include "engine/voice/NoteFxLanes.h"
#include "engine/voice/TransposeEight.h"

#include <algorithm>
#include <cstdint>

// The pieces the per-note lane kernels share: lane l is job l, and the lanes past the last job
// repeat job 0 (they only read, and nothing of them is kept). Each piece takes the operations of
// the block runners' own helpers in the same order.

namespace vantorel::notefx
{
// The jobs' lines as offsets from one base, for the lanes' reads. False where one register of
// offsets cannot reach every line.
struct LaneLines
{
    const float* base = nullptr;
    alignas (32) int offset0[8], offset1[8], length[8];
    alignas (32) float size[8];
};

inline bool fillLaneLines (LaneLines& lines, const NoteFxLaneJob* jobs, int count) noexcept
{
    lines.base = jobs[0].st->line;
    for (int l = 1; l < count; ++l)
        lines.base = std::min (lines.base, static_cast<const float*> (jobs[l].st->line));
    for (int lane = 0; lane < 8; ++lane)
    {
        const auto& st = *jobs[lane < count ? lane : 0].st;
        const int length = st.lineLength;
        const auto distance =
            reinterpret_cast<std::uintptr_t> (st.line) - reinterpret_cast<std::uintptr_t> (lines.base);
        if (distance % sizeof (float) != 0 || distance / sizeof (float) + 2 * (std::uintptr_t)length > 0x7fffffffu)
            return false;
        lines.offset0[lane] = (int)(distance / sizeof (float));
        lines.offset1[lane] = lines.offset0[lane] + length;
        lines.length[lane] = length;
        lines.size[lane] = (float)length;
    }
    return true;
}

#if VANTOREL_WIDE_BUILD
// readWithinLine in the lanes from the write positions at, each lane in its own line.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE simd::F8 readInLanes (const float* base, simd::I8 offset, simd::I8 size,
                                                           simd::F8 sizeF, simd::I8 at, simd::F8 delay) noexcept
{
    using simd::F8;
    using simd::I8;
    const I8 one = I8::splat (1), last = size - one;
    F8 c = toFloats (at) - delay;
    c = c + (sizeF & (c < F8::zero())); // one turn: the delay is under the length
    I8 i = truncateToInts (c);
    const F8 frac = c - toFloats (i);
    i = i - (size & (i > last));
    const I8 j = (i + one) & (size > i + one);
    const F8 a = gather (base, offset + i), b = gather (base, offset + j);
    return a + (b - a) * frac;
}

// A position one sample on, wrapped as the runners wrap a write index.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE simd::I8 nextInLine (simd::I8 at, simd::I8 size) noexcept
{
    using simd::I8;
    at = at + I8::splat (1);
    return at - (size & (at > size - I8::splat (1)));
}

// Lane l's samples of one channel from x[l] (m of them) into rows[n][l].
VANTOREL_WIDE inline void samplesIntoLanes (float* const* x, int m, float (*rows)[8]) noexcept
{
    using simd::F8;
    int n = 0;
    for (; n + 8 <= m; n += 8)
    {
        F8 r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = F8::loadu (x[l] + n);
        transposeEight (r);
        for (int k = 0; k < 8; ++k)
            r[k].store (rows[n + k]);
    }
    for (; n < m; ++n)
        for (int l = 0; l < 8; ++l)
            rows[n][l] = x[l][n];
}

// rows[0..7] transposed: r[l] holds lane l's eight samples.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void eightFromLanes (const float (*rows)[8], simd::F8 (&r)[8]) noexcept
{
    for (int k = 0; k < 8; ++k)
        r[k] = simd::F8::load (rows[k]);
    transposeEight (r);
}

// rows[n][l] (m samples) into out[l][n] for every lane: samplesIntoLanes the other way.
VANTOREL_WIDE inline void lanesIntoSamples (const float (*rows)[8], int m, float* const* out) noexcept
{
    using simd::F8;
    int n = 0;
    for (; n + 8 <= m; n += 8)
    {
        F8 r[8];
        eightFromLanes (rows + n, r);
        for (int l = 0; l < 8; ++l)
            r[l].storeu (out[l] + n);
    }
    for (; n < m; ++n)
        for (int l = 0; l < 8; ++l)
            out[l][n] = rows[n][l];
}

// Each lane's rows[n][l] mixed into its x[l][n] as mixWith takes them, the lane's mix at every
// sample: eight samples at a time through a transpose, the rest one by one.
VANTOREL_WIDE inline void mixFromLanes (const float* mix, float* const* x, int count, int m,
                                        const float (*rows)[8]) noexcept
{
    using simd::F8;
    int n = 0;
    for (; n + 8 <= m; n += 8)
    {
        F8 r[8];
        eightFromLanes (rows + n, r);
        for (int l = 0; l < count; ++l)
        {
            const F8 g = F8::splat (mix[l]);
            ((F8::splat (1.0f) - g) * F8::loadu (x[l] + n) + g * r[l]).storeu (x[l] + n);
        }
    }
    for (int l = 0; l < count; ++l)
        for (int k = n; k < m; ++k)
            x[l][k] = mixWith (mix[l], x[l][k], rows[k][l]);
}
#endif
} // namespace vantorel::notefx
