#include "engine/voice/PlainSlotReads.h"

#include <atomic>
#include <cmath>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define VANTOREL_WIDE_SLOT_READS 1
#include <immintrin.h>
#else
#define VANTOREL_WIDE_SLOT_READS 0
#endif

namespace vantorel
{
namespace
{
template <bool frames, bool blend, bool sameSize>
VANTOREL_ALWAYS_INLINE float readNarrow (const PlainRead& r, const InterpolationKernel& kernel, float p) noexcept
{
    const auto at = cyclePoint (r.size, p);
    const float* k = kernel[at.row];
    float v = dotTwelve (r.below + at.first, k);
    if constexpr (frames)
        v = dotTwelve (r.above + at.first, k) * r.amount + v * (1.0f - r.amount);
    if constexpr (!blend)
        return v;
    else
    {
        int first = at.first;
        const float* kn = k;
        if constexpr (!sameSize)
        {
            const auto next = cyclePoint (r.sizeNext, p);
            first = next.first;
            kn = kernel[next.row];
        }
        float w = dotTwelve (r.belowNext + first, kn);
        if constexpr (frames)
            w = dotTwelve (r.aboveNext + first, kn) * r.amount + w * (1.0f - r.amount);
        return v + (w - v) * r.blend;
    }
}

// Each kernel instance keeps its own copy of the loop: a loop shared through a template would
// have to inline the wide reads into code compiled without AVX2.
template <bool frames, bool blend, bool sameSize>
void slotNarrow (PlainSlotRun& s, const PlainRead& r, const InterpolationKernel& kernel) noexcept
{
    const float* __restrict glide = s.glide;
    const float* __restrict level = s.level;
    float* __restrict left = s.left;
    float* __restrict right = s.right;
    const PlainRead read = r;
    const float inc = s.increment, g = s.gain, gl = s.gainLeft, gr = s.gainRight;

    double ph = s.phase;
    float v = 0.0f, before = 0.0f;
    for (int n = 0; n < s.count; ++n)
    {
        const float p = (float)ph;
        double next = ph + (double)(glide[n] * inc);
        if (next >= 1.0)
            next -= std::floor (next);
        ph = next;

        before = v;
        v = readNarrow<frames, blend, sameSize> (read, kernel, p);
        left[n] += g * level[n] * v * gl;
        right[n] += g * level[n] * v * gr;
    }
    s.phase = ph;
    s.last = v;
    s.beforeLast = before;
}

#if VANTOREL_WIDE_SLOT_READS
#define VANTOREL_WIDE __attribute__ ((target ("avx2")))

VANTOREL_WIDE inline __m256 loadPair (const float* low, const float* high) noexcept
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (low)), _mm_loadu_ps (high), 1);
}

template <bool sameKernel>
VANTOREL_WIDE inline __m256 kernelAt (const float* ka, const float* kb, int t) noexcept
{
    if constexpr (sameKernel)
        return _mm256_broadcast_ps (reinterpret_cast<const __m128*> (ka + t));
    else
        return loadPair (ka + t, kb + t);
}

// Two 12-tap sums side by side, one per 128-bit half: the lane order of dotTwelve in each.
template <bool sameKernel>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void dotPair (const float* a, const float* ka, const float* b,
                                                                    const float* kb, float& ra, float& rb) noexcept
{
    __m256 acc = _mm256_mul_ps (loadPair (a, b), kernelAt<sameKernel> (ka, kb, 0));
    acc = _mm256_add_ps (acc, _mm256_mul_ps (loadPair (a + 4, b + 4), kernelAt<sameKernel> (ka, kb, 4)));
    acc = _mm256_add_ps (acc, _mm256_mul_ps (loadPair (a + 8, b + 8), kernelAt<sameKernel> (ka, kb, 8)));
    const __m256 pairs = _mm256_add_ps (acc, _mm256_shuffle_ps (acc, acc, _MM_SHUFFLE (2, 3, 0, 1)));
    const __m256 sum = _mm256_add_ps (pairs, _mm256_shuffle_ps (pairs, pairs, _MM_SHUFFLE (3, 3, 3, 2)));
    ra = _mm256_cvtss_f32 (sum);
    rb = _mm_cvtss_f32 (_mm256_extractf128_ps (sum, 1));
}

template <bool frames, bool blend, bool sameSize>
VANTOREL_WIDE inline __attribute__ ((always_inline)) float readWide (const PlainRead& r,
                                                                      const InterpolationKernel& kernel,
                                                                      float p) noexcept
{
    const auto at = cyclePoint (r.size, p);
    const float* k = kernel[at.row];
    if constexpr (!blend)
    {
        if constexpr (!frames)
            return dotTwelve (r.below + at.first, k);
        else
        {
            float v, a;
            dotPair<true> (r.below + at.first, k, r.above + at.first, k, v, a);
            return a * r.amount + v * (1.0f - r.amount);
        }
    }
    else
    {
        int first = at.first;
        const float* kn = k;
        if constexpr (!sameSize)
        {
            const auto next = cyclePoint (r.sizeNext, p);
            first = next.first;
            kn = kernel[next.row];
        }
        if constexpr (!frames)
        {
            float v, w;
            dotPair<sameSize> (r.below + at.first, k, r.belowNext + first, kn, v, w);
            return v + (w - v) * r.blend;
        }
        else
        {
            float v, a, w, b;
            dotPair<true> (r.below + at.first, k, r.above + at.first, k, v, a);
            dotPair<true> (r.belowNext + first, kn, r.aboveNext + first, kn, w, b);
            v = a * r.amount + v * (1.0f - r.amount);
            w = b * r.amount + w * (1.0f - r.amount);
            return v + (w - v) * r.blend;
        }
    }
}

template <bool frames, bool blend, bool sameSize>
VANTOREL_WIDE void slotWide (PlainSlotRun& s, const PlainRead& r, const InterpolationKernel& kernel) noexcept
{
    const float* __restrict glide = s.glide;
    const float* __restrict level = s.level;
    float* __restrict left = s.left;
    float* __restrict right = s.right;
    const PlainRead read = r;
    const float inc = s.increment, g = s.gain, gl = s.gainLeft, gr = s.gainRight;

    double ph = s.phase;
    float v = 0.0f, before = 0.0f;
    for (int n = 0; n < s.count; ++n)
    {
        const float p = (float)ph;
        double next = ph + (double)(glide[n] * inc);
        if (next >= 1.0)
            next -= std::floor (next);
        ph = next;

        before = v;
        v = readWide<frames, blend, sameSize> (read, kernel, p);
        left[n] += g * level[n] * v * gl;
        right[n] += g * level[n] * v * gr;
    }
    s.phase = ph;
    s.last = v;
    s.beforeLast = before;
}

bool detectWide() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}
#endif

using SlotKernel = void (*) (PlainSlotRun&, const PlainRead&, const InterpolationKernel&) noexcept;

// By frames x 4 + blend x 2 + same size (the size matters only with a blend).
constexpr SlotKernel narrowKernels[8] = {
    slotNarrow<false, false, false>, slotNarrow<false, false, false>, slotNarrow<false, true, false>,
    slotNarrow<false, true, true>,   slotNarrow<true, false, false>,  slotNarrow<true, false, false>,
    slotNarrow<true, true, false>,   slotNarrow<true, true, true>,
};

#if VANTOREL_WIDE_SLOT_READS
constexpr SlotKernel wideKernels[8] = {
    slotWide<false, false, false>, slotWide<false, false, false>, slotWide<false, true, false>,
    slotWide<false, true, true>,   slotWide<true, false, false>,  slotWide<true, false, false>,
    slotWide<true, true, false>,   slotWide<true, true, true>,
};
const bool wideAvailable = detectWide();
std::atomic<bool> wideOn{wideAvailable};
#endif
} // namespace

void renderPlainSlot (PlainSlotRun& run, const PlainRead& read) noexcept
{
    const int mode = (read.amount != 0.0f ? 4 : 0) + (read.blend != 0.0f ? 2 : 0) +
                     (read.blend != 0.0f && read.sizeNext == read.size ? 1 : 0);
#if VANTOREL_WIDE_SLOT_READS
    if (wideOn.load (std::memory_order_relaxed))
    {
        wideKernels[mode](run, read, interpolationKernel());
        return;
    }
#endif
    narrowKernels[mode](run, read, interpolationKernel());
}

bool wideSlotReadsAvailable() noexcept
{
#if VANTOREL_WIDE_SLOT_READS
    return wideAvailable;
#else
    return false;
#endif
}

void setWideSlotReads (bool on) noexcept
{
#if VANTOREL_WIDE_SLOT_READS
    wideOn.store (on && wideAvailable, std::memory_order_relaxed);
#else
    (void)on;
#endif
}
} // namespace vantorel
