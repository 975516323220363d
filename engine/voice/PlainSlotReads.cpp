#include "engine/voice/PlainSlotReads.h"

#include "engine/core/SameBits.h"
#include "engine/voice/VoiceStretch.h"

#include <cmath>
#include <cstring>

#include "engine/core/SimdLayer.h"
#include "engine/voice/PlainSlotPhases.h"

namespace vantorel
{
namespace
{
constexpr int maxSlotStretch = maxVoiceStretch; // PlainSlotRun::count
using slotphases::slotPhases;
#if VANTOREL_WIDE_BUILD
using slotphases::maxChainSlots;
using slotphases::sharesSums;
using slotphases::sumSharedSlots;
using slotphases::wideSlotChains;
#endif

// The kernel as one run of rows x taps floats: the reads below address a row by its offset in
// the whole table, which indexing past the end of the first row would not allow.
VANTOREL_ALWAYS_INLINE const float* flatKernel (const InterpolationKernel& kernel) noexcept
{
    return reinterpret_cast<const float*> (&kernel);
}

// Where each sample of a stretch reads: its phase's sample j and kernel row at both level sizes
// (the row as its offset in the kernel's floats). The taps j - 5 .. j + 6 are reached through rows
// taken 5 samples back (rowsFromFirstTap).
struct SlotPoints
{
    float phase[maxSlotStretch];
    int first[maxSlotStretch], row[maxSlotStretch];
    int firstNext[maxSlotStretch], rowNext[maxSlotStretch];
};


// cyclePoint at one phase, as the loops below vectorise it. With x = size x phase and a power of
// two of kernel rows, x x rows is exact and so is the fraction x - j, so the row,
// floor (fraction x rows), is floor (x x rows) - j x rows: one conversion gives j and the row.
// x x rows is taken as (size x rows) x phase, the same float (a power of two scales a rounding
// exactly). Clamping it at size x rows - 1 gives cyclePoint's clamps of j and the row together,
// and max (0, y) is y above 0 and 0 otherwise (a NaN included), as cyclePoint's tests are.
constexpr int kernelRowBits = 10;
static_assert (interpolationKernelRows == 1 << kernelRowBits);
constexpr int kernelStrideBits = 4;
static_assert (interpolationKernelStride == 1 << kernelStrideBits);

VANTOREL_ALWAYS_INLINE void cyclePointAt (float scaled, int last, float phase, int& first, int& row) noexcept
{
    const int at = std::min ((int)std::max (0.0f, scaled * phase), last);
    first = at >> kernelRowBits;
    row = (at & (interpolationKernelRows - 1)) * interpolationKernelStride;
}

// A slot's rows 5 samples back (into their guard samples), so that the reads index them by the
// points' j: one subtraction per stretch instead of one per sample. Only the rows read move.
constexpr int tapsBefore = 5;
static_assert (wavetableGuardSamples >= tapsBefore);

template <bool frames, bool blend>
VANTOREL_ALWAYS_INLINE PlainRead rowsFromFirstTap (const PlainRead& r) noexcept
{
    PlainRead read = r;
    read.below -= tapsBefore;
    if constexpr (frames)
        read.above -= tapsBefore;
    if constexpr (blend)
    {
        read.belowNext -= tapsBefore;
        if constexpr (frames)
            read.aboveNext -= tapsBefore;
    }
    return read;
}

// cyclePoint for every phase of the stretch, in a loop of its own that vectorises.
VANTOREL_ALWAYS_INLINE void slotCyclePoints (int size, const float* __restrict phases, int count,
                                             int* __restrict first, int* __restrict row) noexcept
{
    const float scaled = (float)(size * interpolationKernelRows);
    const int last = size * interpolationKernelRows - 1;
    for (int n = 0; n < count; ++n)
        cyclePointAt (scaled, last, phases[n], first[n], row[n]);
}

// The same at two sizes in one loop.
VANTOREL_ALWAYS_INLINE void slotCyclePointsTwo (int size, int sizeNext, const float* __restrict phases, int count,
                                                int* __restrict first, int* __restrict row,
                                                int* __restrict firstNext, int* __restrict rowNext) noexcept
{
    const float scaled = (float)(size * interpolationKernelRows);
    const float scaledNext = (float)(sizeNext * interpolationKernelRows);
    const int last = size * interpolationKernelRows - 1, lastNext = sizeNext * interpolationKernelRows - 1;
    for (int n = 0; n < count; ++n)
    {
        cyclePointAt (scaled, last, phases[n], first[n], row[n]);
        cyclePointAt (scaledNext, lastNext, phases[n], firstNext[n], rowNext[n]);
    }
}

// phases: the slot's phases over the stretch, already run (s.phase then holds the phase after
// it), or null to run them here.
template <bool blend, bool sameSize>
VANTOREL_ALWAYS_INLINE void slotPoints (PlainSlotRun& s, const PlainRead& r, SlotPoints& points,
                                        const float* phases) noexcept
{
    if (phases == nullptr)
    {
        slotPhases (s, points.phase);
        phases = points.phase;
    }
    if constexpr (blend && !sameSize)
        slotCyclePointsTwo (r.size, r.sizeNext, phases, s.count, points.first, points.row, points.firstNext,
                            points.rowNext);
    else
        slotCyclePoints (r.size, phases, s.count, points.first, points.row);
}

VANTOREL_ALWAYS_INLINE void slotLast (PlainSlotRun& s, const float* values) noexcept
{
    s.last = s.count > 0 ? values[s.count - 1] : 0.0f;
    s.beforeLast = s.count > 1 ? values[s.count - 2] : 0.0f;
}

// The unison sums and the last two values read.
VANTOREL_ALWAYS_INLINE void slotSums (PlainSlotRun& s, const float* __restrict values) noexcept
{
    const float* __restrict level = s.level;
    float* __restrict left = s.left;
    float* __restrict right = s.right;
    const float g = s.gain, gl = s.gainLeft, gr = s.gainRight;
    s.sumsAlike = s.overwrite && sameBits (gl, gr);
    if (s.sumsAlike)
        for (int n = 0; n < s.count; ++n)
        {
            // Equal gains (a slot alone: 1 and 1) give both sums the same product.
            const float x = 0.0f + g * level[n] * values[n] * gl;
            left[n] = x;
            right[n] = x;
        }
    else if (s.overwrite)
        for (int n = 0; n < s.count; ++n)
        {
            // 0 + x, as the cleared sums give (a -0 product sums to +0).
            left[n] = 0.0f + g * level[n] * values[n] * gl;
            right[n] = 0.0f + g * level[n] * values[n] * gr;
        }
    else
        for (int n = 0; n < s.count; ++n)
        {
            left[n] += g * level[n] * values[n] * gl;
            right[n] += g * level[n] * values[n] * gr;
        }
    slotLast (s, values);
}

template <bool frames, bool blend, bool sameSize>
VANTOREL_ALWAYS_INLINE float readNarrow (const PlainRead& r, const InterpolationKernel& kernel,
                                         const SlotPoints& points, int n) noexcept
{
    const float* k = flatKernel (kernel) + points.row[n];
    const int at = points.first[n];
    float v = dotTwelve (r.below + at, k);
    if constexpr (frames)
        v = dotTwelve (r.above + at, k) * r.amount + v * (1.0f - r.amount);
    if constexpr (!blend)
        return v;
    else
    {
        int first = at;
        const float* kn = k;
        if constexpr (!sameSize)
        {
            first = points.firstNext[n];
            kn = flatKernel (kernel) + points.rowNext[n];
        }
        float w = dotTwelve (r.belowNext + first, kn);
        if constexpr (frames)
            w = dotTwelve (r.aboveNext + first, kn) * r.amount + w * (1.0f - r.amount);
        return v + (w - v) * r.blend;
    }
}

// One sample of a moving-frames read: PlainRead::read with the sample's rows.
VANTOREL_ALWAYS_INLINE float readMovingAt (const MovingRead& r, const InterpolationKernel& kernel,
                                           float phase, int n) noexcept
{
    auto at = cyclePoint (r.size, phase);
    const float amount = r.amount[n];
    float v = dotTwelve (r.cycles + r.below[n] * r.rowLength + at.first, kernel[at.row]);
    if (amount != 0.0f)
        v = dotTwelve (r.cycles + r.above[n] * r.rowLength + at.first, kernel[at.row]) * amount +
            v * (1.0f - amount);
    if (r.blend == 0.0f)
        return v;
    if (r.sizeNext != r.size)
        at = cyclePoint (r.sizeNext, phase);
    float w = dotTwelve (r.cyclesNext + r.below[n] * r.rowLengthNext + at.first, kernel[at.row]);
    if (amount != 0.0f)
        w = dotTwelve (r.cyclesNext + r.above[n] * r.rowLengthNext + at.first, kernel[at.row]) * amount +
            w * (1.0f - amount);
    return v + (w - v) * r.blend;
}

void movingNarrow (const MovingRead& r, const float* phases, int count, float* values) noexcept
{
    const auto& kernel = interpolationKernel();
    for (int n = 0; n < count; ++n)
        values[n] = readMovingAt (r, kernel, phases[n], n);
}

// Each kernel instance keeps its own copy of the read loop: a loop shared through a template
// would have to inline the wide reads into code compiled without AVX2. The phases, the read
// points and the sums run as passes of their own around it.
template <bool frames, bool blend, bool sameSize>
void slotNarrow (PlainSlotRun& s, const PlainRead& r, const InterpolationKernel& kernel,
                    const float* phases) noexcept
{
    SlotPoints points;
    slotPoints<blend, sameSize> (s, r, points, phases);
    const PlainRead read = rowsFromFirstTap<frames, blend> (r);
    float values[maxSlotStretch];
    for (int n = 0; n < s.count; ++n)
        values[n] = readNarrow<frames, blend, sameSize> (read, kernel, points, n);
    slotSums (s, values);
}

#if VANTOREL_WIDE_BUILD

using simd::F4;
using simd::F8;
using simd::I8;

VANTOREL_WIDE inline F8 loadPair (const float* low, const float* high) noexcept
{
    return simd::combine (F4::loadu (low), F4::loadu (high));
}

// cyclePointAt for eight phases: the max written as one (its NaN goes to the second operand,
// 0).
VANTOREL_WIDE inline __attribute__ ((always_inline)) I8 pointsEight (F8 phase, F8 scaled, I8 last) noexcept
{
    return min (truncateToInts (max (scaled * phase, F8::zero())), last);
}

VANTOREL_WIDE inline __attribute__ ((always_inline)) void storePoints (I8 at, int* first, int* row) noexcept
{
    simd::shiftRightArithmetic<kernelRowBits> (at).storeu (first);
    simd::shiftLeft<kernelStrideBits> (at & I8::splat (interpolationKernelRows - 1)).storeu (row);
}

// slotCyclePoints (two: and slotCyclePointsTwo) eight phases at a time. At half the size the
// point is the point at the size halved: floor (y / 2) = floor (y) >> 1, and the clamp
// (size x rows - 1) >> 1 is the half size's.
template <bool two>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void
wideCyclePoints (int size, int sizeNext, const float* phases, int count, SlotPoints& points) noexcept
{
    const int last = size * interpolationKernelRows - 1, lastNext = sizeNext * interpolationKernelRows - 1;
    const float scaled = (float)(size * interpolationKernelRows);
    const float scaledNext = (float)(sizeNext * interpolationKernelRows);
    const F8 wideScaled = F8::splat (scaled), wideScaledNext = F8::splat (scaledNext);
    const I8 wideLast = I8::splat (last), wideLastNext = I8::splat (lastNext);
    int n = 0;
    if (two && 2 * sizeNext == size)
        for (; n + 8 <= count; n += 8)
        {
            const I8 at = pointsEight (F8::loadu (phases + n), wideScaled, wideLast);
            storePoints (at, points.first + n, points.row + n);
            storePoints (simd::shiftRightArithmetic<1> (at), points.firstNext + n, points.rowNext + n);
        }
    for (; n + 8 <= count; n += 8)
    {
        const F8 phase = F8::loadu (phases + n);
        storePoints (pointsEight (phase, wideScaled, wideLast), points.first + n, points.row + n);
        if constexpr (two)
            storePoints (pointsEight (phase, wideScaledNext, wideLastNext), points.firstNext + n,
                         points.rowNext + n);
    }
    for (; n < count; ++n)
    {
        cyclePointAt (scaled, last, phases[n], points.first[n], points.row[n]);
        if constexpr (two)
            cyclePointAt (scaledNext, lastNext, phases[n], points.firstNext[n], points.rowNext[n]);
    }
}

template <bool sameKernel>
VANTOREL_WIDE inline F8 kernelAt (const float* ka, const float* kb, int t) noexcept
{
    if constexpr (sameKernel)
        return F8::broadcastFour (ka + t);
    else
        return loadPair (ka + t, kb + t);
}

// Two 12-tap sums side by side, one per 128-bit half: the lane order of dotTwelve in each.
template <bool sameKernel>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void dotPair (const float* a, const float* ka, const float* b,
                                                                    const float* kb, float& ra, float& rb) noexcept
{
    F8 acc = loadPair (a, b) * kernelAt<sameKernel> (ka, kb, 0);
    acc = acc + loadPair (a + 4, b + 4) * kernelAt<sameKernel> (ka, kb, 4);
    acc = acc + loadPair (a + 8, b + 8) * kernelAt<sameKernel> (ka, kb, 8);
    const F8 pairs = acc + simd::shuffle<1, 0, 3, 2> (acc, acc);
    const F8 sum = pairs + simd::shuffle<2, 3, 3, 3> (pairs, pairs);
    ra = sum.first();
    rb = simd::high (sum).first();
}

template <bool frames, bool blend, bool sameSize>
VANTOREL_WIDE inline __attribute__ ((always_inline)) float readWide (const PlainRead& r,
                                                                      const InterpolationKernel& kernel,
                                                                      const SlotPoints& points, int n) noexcept
{
    const float* k = flatKernel (kernel) + points.row[n];
    const int at = points.first[n];
    if constexpr (!blend)
    {
        if constexpr (!frames)
            return dotTwelve (r.below + at, k);
        else
        {
            float v, a;
            dotPair<true> (r.below + at, k, r.above + at, k, v, a);
            return a * r.amount + v * (1.0f - r.amount);
        }
    }
    else
    {
        int first = at;
        const float* kn = k;
        if constexpr (!sameSize)
        {
            first = points.firstNext[n];
            kn = flatKernel (kernel) + points.rowNext[n];
        }
        if constexpr (!frames)
        {
            float v, w;
            dotPair<sameSize> (r.below + at, k, r.belowNext + first, kn, v, w);
            return v + (w - v) * r.blend;
        }
        else
        {
            float v, a, w, b;
            dotPair<true> (r.below + at, k, r.above + at, k, v, a);
            dotPair<true> (r.belowNext + first, kn, r.aboveNext + first, kn, w, b);
            v = a * r.amount + v * (1.0f - r.amount);
            w = b * r.amount + w * (1.0f - r.amount);
            return v + (w - v) * r.blend;
        }
    }
}

// The products of two 12-tap reads, one per 128-bit half, summed tap group by tap group: lane i
// holds taps i + (i + 4) + (i + 8), as in dotTwelve, before the pairwise sum. Taps 0-7 of each
// read are one 256-bit product with its kernel row; regrouping the two products' halves gives
// taps i + (i + 4), and taps 8-11 of both reads are added as one product.
//
// Each read comes as a row and an offset into it (the kernel's likewise), added at every load so
// that each load indexes its row: given one pointer per read, GCC first computes it into a
// register, which cost as much as a quarter of a read.
template <bool sameKernel>
VANTOREL_WIDE inline __attribute__ ((always_inline)) F8 partialPair (const float* a, int ia, const float* ka,
                                                                    int ika, const float* b, int ib,
                                                                    const float* kb, int ikb) noexcept
{
    F8 k = F8::loadu (ka + ika);
    if constexpr (sameKernel)
        asm("" : "+x"(k.v)); // one load for both products: GCC folds it into each multiply
    const F8 pa = F8::loadu (a + ia) * k;
    const F8 pb = F8::loadu (b + ib) * (sameKernel ? k : F8::loadu (kb + ikb));
    const F8 low = simd::replaceHigh (pa, simd::low (pb));
    const F8 high = simd::pickHalves<1, 3> (pa, pb);
    const float* a8 = a + 8;
    const float* b8 = b + 8;
    const float* ka8 = ka + 8;
    const float* kb8 = kb + 8;
    const F8 k8 = sameKernel ? F8::broadcastFour (ka8 + ika) : loadPair (ka8 + ika, kb8 + ikb);
    return (low + high) + loadPair (a8 + ia, b8 + ib) * k8;
}

// The pairwise sums of four partial pairs at once: lane i of each half is (p0 + p1) + (p2 + p3)
// of pair i's half, dotTwelve's order, with no value leaving a register. Pairs are made and
// summed two at a time, which keeps few registers live.
template <typename Pair>
VANTOREL_WIDE inline __attribute__ ((always_inline)) F8 sumFourPairs (Pair&& pair) noexcept
{
    const F8 low = horizontalAdd (pair (0), pair (1));
    return horizontalAdd (low, horizontalAdd (pair (2), pair (3)));
}

// Reads a group of samples starting at n, each read's partial sums one half of a pair, and
// writes their values: eight samples without a second read (two samples to a pair), four
// otherwise (the frame or level partner in the upper half).
template <bool frames, bool blend, bool sameSize>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void readGroupWide (const PlainRead& r,
                                                                          const InterpolationKernel& kernel,
                                                                          const SlotPoints& points, int n,
                                                                          float* values) noexcept
{
    const int* first = points.first + n;
    const int* row = points.row + n;
    const float* k = flatKernel (kernel);
    if constexpr (!frames && !blend)
    {
        sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
            return partialPair<false> (r.below, first[i], k, row[i], r.below, first[i + 4], k, row[i + 4]);
        }).storeu (values);
    }
    else if constexpr (!blend)
    {
        const F8 sums = sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
            return partialPair<true> (r.below, first[i], k, row[i], r.above, first[i], k, row[i]);
        });
        const F4 v = simd::low (sums), a = simd::high (sums);
        const F4 amount = F4::splat (r.amount), rest = F4::splat (1.0f - r.amount);
        (a * amount + v * rest).storeu (values);
    }
    else
    {
        const int* firstNext = sameSize ? first : points.firstNext + n;
        const int* rowNext = sameSize ? row : points.rowNext + n;
        F4 v, w;
        if constexpr (!frames)
        {
            const F8 sums = sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
                return partialPair<sameSize> (r.below, first[i], k, row[i], r.belowNext, firstNext[i], k,
                                              rowNext[i]);
            });
            v = simd::low (sums);
            w = simd::high (sums);
        }
        else
        {
            const F8 sums = sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
                return partialPair<true> (r.below, first[i], k, row[i], r.above, first[i], k, row[i]);
            });
            const F8 sumsNext = sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
                return partialPair<true> (r.belowNext, firstNext[i], k, rowNext[i], r.aboveNext, firstNext[i], k,
                                          rowNext[i]);
            });
            const F4 amount = F4::splat (r.amount), rest = F4::splat (1.0f - r.amount);
            v = simd::high (sums) * amount + simd::low (sums) * rest;
            w = simd::high (sumsNext) * amount + simd::low (sumsNext) * rest;
        }
        (v + (w - v) * F4::splat (r.blend)).storeu (values);
    }
}

// A level blend without frames over eight samples from n: each sample's pair holds its two
// levels' reads, four pairs summed at a time; the blends of all eight in one register.
template <bool sameSize>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void readBlendEight (const PlainRead& r,
                                                                           const InterpolationKernel& kernel,
                                                                           const SlotPoints& points, int n,
                                                                           float* values) noexcept
{
    const int* first = points.first + n;
    const int* row = points.row + n;
    const int* firstNext = sameSize ? first : points.firstNext + n;
    const int* rowNext = sameSize ? row : points.rowNext + n;
    const float* k = flatKernel (kernel);
    const auto four = [&] (int from) VANTOREL_WIDE_LAMBDA {
        return sumFourPairs ([&] (int i) VANTOREL_WIDE_LAMBDA {
            return partialPair<sameSize> (r.below, first[from + i], k, row[from + i], r.belowNext,
                                          firstNext[from + i], k, rowNext[from + i]);
        });
    };
    const F8 early = four (0), late = four (4);
    const F8 v = simd::replaceHigh (early, simd::low (late));
    const F8 w = simd::pickHalves<1, 3> (early, late);
    (v + (w - v) * F8::splat (r.blend)).storeu (values);
}

// The one sum of a slot that writes both sums with equal gains (slotSums' first loop), for the
// values of a group read: written in the read loop, not in a pass of their own. Its pointers and
// gains are taken before the loop (the stores could otherwise reach the run).
struct OneSum
{
    const float* level;
    float* left;
    float* right;
    float gain, gainBoth;

    explicit OneSum (const PlainSlotRun& s) noexcept
        : level (s.level), left (s.left), right (s.right), gain (s.gain), gainBoth (s.gainLeft)
    {
    }
};

template <int width>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void writeOneSum (const OneSum& s, F8 g, F8 gains,
                                                                       const float* values, int n) noexcept
{
    if constexpr (width == 8)
    {
        const F8 t = (g * F8::loadu (s.level + n)) * F8::loadu (values);
        const F8 x = F8::zero() + t * gains;
        x.storeu (s.left + n);
        x.storeu (s.right + n);
    }
    else
    {
        const F4 t = (simd::low (g) * F4::loadu (s.level + n)) * F4::loadu (values);
        const F4 x = F4::zero() + t * simd::low (gains);
        x.storeu (s.left + n);
        x.storeu (s.right + n);
    }
}

// out: where the values go, the sums left to the caller (it may be phases); null: the sums here.
// oneSum: the sums are written group by group (out null, overwrite, gains of the same bits).
template <bool frames, bool blend, bool sameSize, bool oneSum>
VANTOREL_WIDE void slotWide (PlainSlotRun& s, const PlainRead& r, const InterpolationKernel& kernel,
                    const float* phases, float* out) noexcept
{
    SlotPoints points;
    if (phases == nullptr)
    {
        slotPhases (s, points.phase);
        phases = points.phase;
    }
    wideCyclePoints<blend && !sameSize> (r.size, r.sizeNext, phases, s.count, points);
    const PlainRead read = rowsFromFirstTap<frames, blend> (r);
    float own[maxSlotStretch];
    float* values = out != nullptr ? out : own;
    const int count = s.count;
    const OneSum sum (s);
    const F8 g = F8::splat (sum.gain), gains = F8::splat (sum.gainBoth);
    constexpr int group = !frames && !blend ? 8 : 4;
    // Level blends without frames read eight samples a group, then four.
    constexpr int wideGroup = !frames && blend ? 8 : group;
    const auto readGroup = [&] (int at) VANTOREL_WIDE_LAMBDA
    {
        if constexpr (wideGroup == 8 && blend)
            readBlendEight<sameSize> (read, kernel, points, at, values + at);
        else
            readGroupWide<frames, blend, sameSize> (read, kernel, points, at, values + at);
    };
    // The sums trail the reads by a group: written in step, they waited on the end of each group's
    // chain and slowed the loop (measured); a group behind, their values are in hand.
    int n = 0;
    if (oneSum && count >= wideGroup)
    {
        readGroup (0);
        n = wideGroup;
    }
    for (; n + wideGroup <= count; n += wideGroup)
    {
        readGroup (n);
        if constexpr (oneSum)
            writeOneSum<wideGroup> (sum, g, gains, values + n - wideGroup, n - wideGroup);
    }
    int summed = std::max (0, n - wideGroup);
    if constexpr (wideGroup != group)
        for (; n + group <= count; n += group)
            readGroupWide<frames, blend, sameSize> (read, kernel, points, n, values + n);
    if constexpr (oneSum)
        for (; summed + 4 <= n; summed += 4)
            writeOneSum<4> (sum, g, gains, values + summed, summed);
    for (; n < count; ++n)
        values[n] = readWide<frames, blend, sameSize> (read, kernel, points, n);
    if constexpr (oneSum)
    {
        for (n = summed; n < count; ++n)
        {
            const float x = 0.0f + sum.gain * sum.level[n] * values[n] * sum.gainBoth;
            sum.left[n] = x;
            sum.right[n] = x;
        }
        s.sumsAlike = true;
        slotLast (s, values);
    }
    else if (out != nullptr)
    {
        s.sumsAlike = false;
        slotLast (s, values);
    }
    else
        slotSums (s, values);
}

// Four samples' frame crossfades from their pairs' sums (below in the lower half, above in the
// upper): above x amount + below x (1 - amount), or below alone where the amount is 0.
VANTOREL_WIDE inline __attribute__ ((always_inline)) F4 crossfadeFour (F8 sums, const float* amount) noexcept
{
    const F4 below = simd::low (sums), above = simd::high (sums);
    const F4 a = F4::loadu (amount);
    const F4 mixed = above * a + below * (F4::splat (1.0f) - a);
    return simd::blend (mixed, below, a == F4::zero());
}

// readMovingAt four samples at a time: each sample's frame pair in one register, their sums
// taken together as in readGroupWide.
template <bool blend, bool sameSize>
VANTOREL_WIDE void movingWide (const MovingRead& r, const float* phases, int count, float* values) noexcept
{
    const auto& kernel = interpolationKernel();
    SlotPoints points;
    wideCyclePoints<blend && !sameSize> (r.size, r.sizeNext, phases, count, points);
    const int* firstNext = sameSize ? points.first : points.firstNext;
    const int* rowNext = sameSize ? points.row : points.rowNext;

    int low[maxSlotStretch], high[maxSlotStretch], lowNext[maxSlotStretch], highNext[maxSlotStretch];
    for (int n = 0; n < count; ++n)
    {
        low[n] = r.below[n] * r.rowLength + points.first[n];
        high[n] = r.above[n] * r.rowLength + points.first[n];
    }
    if constexpr (blend)
        for (int n = 0; n < count; ++n)
        {
            lowNext[n] = r.below[n] * r.rowLengthNext + firstNext[n];
            highNext[n] = r.above[n] * r.rowLengthNext + firstNext[n];
        }

    const float* k = flatKernel (kernel);
    const float* cycles = r.cycles - tapsBefore;
    const float* cyclesNext = blend ? r.cyclesNext - tapsBefore : nullptr;
    int n = 0;
    for (; n + 4 <= count; n += 4)
    {
        const int* row = points.row + n;
        const F8 sums = sumFourPairs (
            [&] (int i) VANTOREL_WIDE_LAMBDA {
                return partialPair<true> (cycles, low[n + i], k, row[i], cycles, high[n + i], k, row[i]);
            });
        F4 v = crossfadeFour (sums, r.amount + n);
        if constexpr (blend)
        {
            const int* rowsNext = rowNext + n;
            const F8 sumsNext = sumFourPairs (
                [&] (int i) VANTOREL_WIDE_LAMBDA
                {
                    return partialPair<true> (cyclesNext, lowNext[n + i], k, rowsNext[i], cyclesNext,
                                              highNext[n + i], k, rowsNext[i]);
                });
            const F4 w = crossfadeFour (sumsNext, r.amount + n);
            v = v + (w - v) * F4::splat (r.blend);
        }
        v.storeu (values + n);
    }
    for (; n < count; ++n)
        values[n] = readMovingAt (r, kernel, phases[n], n);
}


#endif

using SlotKernel = void (*) (PlainSlotRun&, const PlainRead&, const InterpolationKernel&, const float*) noexcept;

// By frames x 4 + blend x 2 + same size (the size matters only with a blend).
int kernelMode (const PlainRead& read) noexcept
{
    return (read.amount != 0.0f ? 4 : 0) + (read.blend != 0.0f ? 2 : 0) +
           (read.blend != 0.0f && read.sizeNext == read.size ? 1 : 0);
}

constexpr SlotKernel narrowKernels[8] = {
    slotNarrow<false, false, false>, slotNarrow<false, false, false>, slotNarrow<false, true, false>,
    slotNarrow<false, true, true>,   slotNarrow<true, false, false>,  slotNarrow<true, false, false>,
    slotNarrow<true, true, false>,   slotNarrow<true, true, true>,
};

#if VANTOREL_WIDE_BUILD
using WideSlotKernel = void (*) (PlainSlotRun&, const PlainRead&, const InterpolationKernel&, const float*,
                                 float*) noexcept;
// By oneSum, then kernelMode.
constexpr WideSlotKernel wideKernels[2][8] = {
    {
        slotWide<false, false, false, false>, slotWide<false, false, false, false>,
        slotWide<false, true, false, false>,  slotWide<false, true, true, false>,
        slotWide<true, false, false, false>,  slotWide<true, false, false, false>,
        slotWide<true, true, false, false>,   slotWide<true, true, true, false>,
    },
    {
        slotWide<false, false, false, true>, slotWide<false, false, false, true>,
        slotWide<false, true, false, true>,  slotWide<false, true, true, true>,
        slotWide<true, false, false, true>,  slotWide<true, false, false, true>,
        slotWide<true, true, false, true>,   slotWide<true, true, true, true>,
    },
};

// The wide kernel for a slot whose sums go where run says (out null) or to the caller.
WideSlotKernel wideKernel (const PlainSlotRun& run, const PlainRead& read, bool toCaller) noexcept
{
    const bool oneSum = !toCaller && run.overwrite && sameBits (run.gainLeft, run.gainRight);
    return wideKernels[oneSum ? 1 : 0][kernelMode (read)];
}

const bool wideAvailable = wideSimdAvailable();
#endif
} // namespace

void renderPlainSlot (PlainSlotRun& run, const PlainRead& read) noexcept
{
    const int mode = kernelMode (read);
#if VANTOREL_WIDE_BUILD
    if (run.wide && wideAvailable)
    {
        wideKernel (run, read, false) (run, read, interpolationKernel(), nullptr, nullptr);
        return;
    }
#endif
    narrowKernels[mode](run, read, interpolationKernel(), nullptr);
}


void readMovingFrames (const MovingRead& read, const float* phases, int count, float* values) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (read.wide && wideAvailable)
    {
        if (read.blend == 0.0f)
            movingWide<false, false> (read, phases, count, values);
        else if (read.sizeNext == read.size)
            movingWide<true, true> (read, phases, count, values);
        else
            movingWide<true, false> (read, phases, count, values);
        return;
    }
#endif
    movingNarrow (read, phases, count, values);
}

void renderPlainSlots (PlainSlotRun* runs, const PlainRead* reads, int count) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (count > 1 && runs[0].wide && wideAvailable)
    {
        const auto& kernel = interpolationKernel();
        float phases[maxChainSlots][maxSlotStretch];
        for (int i = 0; i < count; i += maxChainSlots)
        {
            const int used = std::min (maxChainSlots, count - i);
            wideSlotChains (runs + i, used, phases);
            // Slots that share their sums (an oscillator's unison) leave their values in place of
            // their phases and add them together after their reads; a slot alone adds its own.
            for (int j = 0; j < used;)
            {
                int shared = 1;
                while (j + shared < used && sharesSums (runs[i + j], runs[i + j + shared]))
                    ++shared;
                for (int m = j; m < j + shared; ++m)
                {
                    auto& run = runs[i + m];
                    const auto& read = reads[i + m];
                    float* out = shared > 1 ? phases[m] : nullptr;
                    wideKernel (run, read, out != nullptr) (run, read, kernel, phases[m], out);
                }
                if (shared > 1)
                    sumSharedSlots (runs + i + j, shared, phases + j);
                j += shared;
            }
        }
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        renderPlainSlot (runs[i], reads[i]);
}

bool wideSlotReadsAvailable() noexcept
{
#if VANTOREL_WIDE_BUILD
    return wideAvailable;
#else
    return false;
#endif
}
} // namespace vantorel
