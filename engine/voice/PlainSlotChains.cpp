#include "engine/voice/PlainSlotReads.h"

#include "engine/voice/PlainSlotPhases.h"
#include "engine/voice/VoiceStretch.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/SimdLayer.h"

// The slots of a stretch together: their phase chains (one slot's serial chain, or up to twelve
// slots' chains side by side and in sample lanes, each lane the serial chain's doubles), and the
// unison sums of slots that share them.

namespace vantorel
{
namespace
{
using slotphases::slotPhases;
constexpr int maxSlotStretch = maxVoiceStretch; // PlainSlotRun::count

#if VANTOREL_WIDE_BUILD
using slotphases::maxChainRegisters;
using slotphases::maxChainSlots;

// The phase chains of up to twelve slots of one stretch side by side, one double lane each and
// four to a register: per lane the arithmetic of slotPhases (the float step widened, the wrap by
// floor where the sum reaches 1). The registers' chains are independent, so their latencies
// overlap. With every step and starting phase below 1 (unitWraps), a wrapped sum lies in [1, 2)
// where its floor is 1: subtracting 1 gives the same double with the floor off the chain.

template <int registers, bool unitWraps, bool steady>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void runPhases (__m256d* ph, const __m128* inc,
                                                                     const float* glide, int count,
                                                                     float (*phases)[maxSlotStretch]) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0);
    __m256d steadyStep[maxChainRegisters];
    for (int r = 0; r < registers; ++r)
        steadyStep[r] = _mm256_cvtps_pd (_mm_mul_ps (_mm_set1_ps (glide[0]), inc[r]));
    const auto advance = [&] (int r, int n) VANTOREL_WIDE_LAMBDA {
        const __m256d step =
            steady ? steadyStep[r] : _mm256_cvtps_pd (_mm_mul_ps (_mm_set1_ps (glide[n]), inc[r]));
        const __m256d next = _mm256_add_pd (ph[r], step);
        const __m256d wraps = _mm256_cmp_pd (next, one, _CMP_GE_OQ);
        const __m256d wrapped = _mm256_sub_pd (next, unitWraps ? one : _mm256_floor_pd (next));
        ph[r] = _mm256_blendv_pd (next, wrapped, wraps);
    };
    // Four samples of a register's slots turned into four samples of each slot: one store per
    // slot instead of one per slot and sample.
    int n = 0;
    for (; n + 4 <= count; n += 4)
        for (int r = 0; r < registers; ++r)
        {
            __m128 at[4];
            for (int m = 0; m < 4; ++m)
            {
                at[m] = _mm256_cvtpd_ps (ph[r]);
                advance (r, n + m);
            }
            _MM_TRANSPOSE4_PS (at[0], at[1], at[2], at[3]);
            for (int lane = 0; lane < 4; ++lane)
                _mm_storeu_ps (phases[4 * r + lane] + n, at[lane]);
        }
    for (; n < count; ++n)
        for (int r = 0; r < registers; ++r)
        {
            const __m128 single = _mm256_cvtpd_ps (ph[r]);
            _mm_store_ss (phases[4 * r] + n, single);
            *reinterpret_cast<int*> (phases[4 * r + 1] + n) = _mm_extract_ps (single, 1);
            *reinterpret_cast<int*> (phases[4 * r + 2] + n) = _mm_extract_ps (single, 2);
            *reinterpret_cast<int*> (phases[4 * r + 3] + n) = _mm_extract_ps (single, 3);
            advance (r, n);
        }
}

// Lanes past used repeat the last slot, and are not written back.
template <int registers>
VANTOREL_WIDE void slotPhasesSideBySide (PlainSlotRun* runs, int used,
                                         float (*phases)[maxSlotStretch]) noexcept
{
    alignas (32) double start[maxChainSlots];
    alignas (16) float increments[maxChainSlots];
    for (int i = 0; i < 4 * registers; ++i)
    {
        const auto& run = runs[std::min (i, used - 1)];
        start[i] = run.phase;
        increments[i] = run.increment;
    }
    const float* glide = runs[0].glide;
    const int count = runs[0].count;
    const bool steady = runs[0].steadyGlide;

    // Each step is below 1 where |glide| x |increment| is (the rounded product keeps the bound).
    __m256d ph[maxChainRegisters];
    __m128 inc[maxChainRegisters];
    const __m128 sign = _mm_set1_ps (-0.0f), limit = _mm_set1_ps (1.0f);
    __m128 below = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    __m256d startsBelow = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
    for (int r = 0; r < registers; ++r)
    {
        ph[r] = _mm256_load_pd (start + 4 * r);
        inc[r] = _mm_load_ps (increments + 4 * r);
        const __m128 increment = _mm_andnot_ps (sign, inc[r]);
        const int checked = steady ? 1 : count;
        for (int n = 0; n < checked; ++n)
            below = _mm_and_ps (
                below, _mm_cmplt_ps (_mm_mul_ps (_mm_set1_ps (std::abs (glide[n])), increment), limit));
        startsBelow = _mm256_and_pd (startsBelow, _mm256_cmp_pd (ph[r], _mm256_set1_pd (1.0), _CMP_LT_OQ));
    }
    const bool unitWraps = _mm_movemask_ps (below) == 0xf && _mm256_movemask_pd (startsBelow) == 0xf;

    if (unitWraps && steady)
        runPhases<registers, true, true> (ph, inc, glide, count, phases);
    else if (unitWraps)
        runPhases<registers, true, false> (ph, inc, glide, count, phases);
    else if (steady)
        runPhases<registers, false, true> (ph, inc, glide, count, phases);
    else
        runPhases<registers, false, false> (ph, inc, glide, count, phases);

    for (int r = 0; r < registers; ++r)
        _mm256_store_pd (start + 4 * r, ph[r]);
    for (int i = 0; i < used; ++i)
        runs[i].phase = start[i];
}

using ChainKernel = void (*) (PlainSlotRun*, int, float (*)[maxSlotStretch]) noexcept;
constexpr ChainKernel chainKernels[maxChainRegisters] = {
    slotPhasesSideBySide<1>,
    slotPhasesSideBySide<2>,
    slotPhasesSideBySide<3>,
};

// Phases in sample lanes. Where a steady step s and the start phase are multiples of 2^-52 in
// [0, 1) and lanes x s stays below 1 (lanes: the samples a chain spans per step), every sum the
// serial chain makes is a multiple of 2^-52 below 2, so exact, and its wrap subtracts exactly 1:
// the phase m samples on is the start plus m x s (exact: m has at most 3 bits), wrapped once.
// Each register then holds four consecutive samples of a slot and steps by lanes x s on a chain
// of its own, the same doubles as the serial chain with no chain running sample by sample.
// x - 1 is exact on the grid below 2, and its sign says x < 1 (1 - 1 is +0): the blend takes
// it as its mask, with no compare.
VANTOREL_WIDE inline __attribute__ ((always_inline)) __m256d wrapOnce (__m256d x) noexcept
{
    const __m256d below = _mm256_sub_pd (x, _mm256_set1_pd (1.0));
    return _mm256_blendv_pd (below, x, below);
}

// x is a multiple of 2^-52 in [0, 1): adding 1 rounds to that grid.
bool onUnitGrid (double x) noexcept
{
    return x >= 0.0 && x < 1.0 && (x + 1.0) - 1.0 == x;
}

// How the slots' phases run in lanes: 2, two registers of float sample lanes per slot (every step
// below 1/8); 1, integer lanes (steps and starts on the grid, the steps up to 1); 0, not in lanes.
int laneChains (const PlainSlotRun* runs, int used) noexcept
{
    if (!runs[0].steadyGlide)
        return 0;
    int chains = 2;
    for (int i = 0; i < used; ++i)
    {
        const double step = (double)(runs[0].glide[0] * runs[i].increment);
        if (!onUnitGrid (runs[i].phase) || !onUnitGrid (step))
            return 0;
        if (8.0 * step >= 1.0)
            chains = 1;
    }
    return chains;
}

template <int slots, int chains>
VANTOREL_WIDE void slotPhasesInLanes (PlainSlotRun* runs, float (*phases)[maxSlotStretch]) noexcept
{
    constexpr int lanes = 4 * chains;
    const int count = runs[0].count;
    const float glide = runs[0].glide[0];
    __m256d p[4][2], step[4];
    for (int i = 0; i < slots; ++i)
    {
        const double s = (double)(glide * runs[i].increment);
        step[i] = _mm256_set1_pd ((double)lanes * s);
        for (int c = 0; c < chains; ++c)
        {
            const double m = 4.0 * (double)c;
            p[i][c] = wrapOnce (_mm256_add_pd (
                _mm256_set1_pd (runs[i].phase),
                _mm256_mul_pd (_mm256_set_pd (m + 3.0, m + 2.0, m + 1.0, m), _mm256_set1_pd (s))));
        }
    }
    // Whole registers stored, the last ones past the stretch (a row has room up to the next
    // multiple of four); the phase after the stretch is the lane after its last sample.
    int n = 0;
    for (;;)
    {
        for (int i = 0; i < slots; ++i)
            if constexpr (chains == 2)
                _mm256_storeu_ps (phases[i] + n,
                                  _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (p[i][0])),
                                                        _mm256_cvtpd_ps (p[i][1]), 1));
            else
                _mm_storeu_ps (phases[i] + n, _mm256_cvtpd_ps (p[i][0]));
        if (n + lanes >= count)
            break;
        for (int i = 0; i < slots; ++i)
            for (int c = 0; c < chains; ++c)
                p[i][c] = wrapOnce (_mm256_add_pd (p[i][c], step[i]));
        n += lanes;
    }
    const int rest = count - n;
    for (int i = 0; i < slots; ++i)
    {
        alignas (32) double after[8];
        for (int c = 0; c < chains; ++c)
            _mm256_store_pd (after + 4 * c, p[i][c]);
        runs[i].phase =
            rest < lanes ? after[rest] : _mm256_cvtsd_f64 (wrapOnce (_mm256_add_pd (p[i][0], step[i])));
    }
}

// Larger steps on the grid: a phase is its 52 fraction bits q = p x 2^52 (the mantissa of 1 + p),
// and the serial chain's sums with their wraps are integer sums modulo 2^52, whatever the step
// below 1. Eight samples of a slot step with two integer adds; the fraction under the exponent
// of 1, less 1, is the phase (exact). Slower per step than the float lanes, so taken where they
// would need one register a slot or the serial chain.
VANTOREL_WIDE inline __attribute__ ((always_inline)) std::int64_t gridBits (double x) noexcept
{
    std::int64_t bits;
    const double y = x + 1.0;
    std::memcpy (&bits, &y, sizeof bits);
    return bits & ((std::int64_t{1} << 52) - 1);
}

VANTOREL_WIDE inline __attribute__ ((always_inline)) __m256d phasesOfBits (__m256i q) noexcept
{
    const __m256i fraction = _mm256_set1_epi64x ((std::int64_t{1} << 52) - 1);
    const __m256d one = _mm256_set1_pd (1.0);
    return _mm256_sub_pd (_mm256_or_pd (_mm256_castsi256_pd (_mm256_and_si256 (q, fraction)), one), one);
}

template <int slots>
VANTOREL_WIDE void slotPhasesInGridLanes (PlainSlotRun* runs, float (*phases)[maxSlotStretch]) noexcept
{
    const int count = runs[0].count;
    const float glide = runs[0].glide[0];
    __m256i q[4][2], step[4];
    std::int64_t start[4], size[4];
    for (int i = 0; i < slots; ++i)
    {
        start[i] = gridBits (runs[i].phase);
        size[i] = gridBits ((double)(glide * runs[i].increment));
        step[i] = _mm256_set1_epi64x (8 * size[i]);
        for (int c = 0; c < 2; ++c)
        {
            const std::int64_t m = 4 * c;
            q[i][c] = _mm256_add_epi64 (_mm256_set1_epi64x (start[i]),
                                        _mm256_set_epi64x ((m + 3) * size[i], (m + 2) * size[i],
                                                           (m + 1) * size[i], m * size[i]));
        }
    }
    for (int n = 0;; n += 8)
    {
        for (int i = 0; i < slots; ++i)
            _mm256_storeu_ps (phases[i] + n,
                              _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm256_cvtpd_ps (phasesOfBits (q[i][0]))),
                                                    _mm256_cvtpd_ps (phasesOfBits (q[i][1])), 1));
        if (n + 8 >= count)
            break;
        for (int i = 0; i < slots; ++i)
            for (int c = 0; c < 2; ++c)
                q[i][c] = _mm256_add_epi64 (q[i][c], step[i]);
    }
    for (int i = 0; i < slots; ++i)
        runs[i].phase =
            _mm256_cvtsd_f64 (phasesOfBits (_mm256_set1_epi64x (start[i] + (std::int64_t)count * size[i])));
}

using LaneKernel = void (*) (PlainSlotRun*, float (*)[maxSlotStretch]) noexcept;
constexpr LaneKernel laneKernels[2][4] = {
    {slotPhasesInGridLanes<1>, slotPhasesInGridLanes<2>, slotPhasesInGridLanes<3>, slotPhasesInGridLanes<4>},
    {slotPhasesInLanes<1, 2>, slotPhasesInLanes<2, 2>, slotPhasesInLanes<3, 2>, slotPhasesInLanes<4, 2>},
};

#endif
} // namespace

namespace slotphases
{
#if VANTOREL_WIDE_BUILD
// The phase chains of up to twelve slots: in sample lanes where laneChains allows, four slots
// at a time, else side by side.
VANTOREL_WIDE void wideSlotChains (PlainSlotRun* runs, int used, float (*phases)[maxSlotStretch]) noexcept
{
    const int chains = laneChains (runs, used);
    if (chains == 0)
    {
        chainKernels[(used - 1) / 4](runs, used, phases);
        return;
    }
    for (int i = 0; i < used; i += 4)
        laneKernels[chains - 1][std::min (4, used - i) - 1](runs + i, phases + i);
}

// Whether run b adds into the sums run a adds into, over the same levels and with the same gain:
// slots of one oscillator.
bool sharesSums (const PlainSlotRun& a, const PlainSlotRun& b) noexcept
{
    return !b.overwrite && b.left == a.left && b.right == a.right && b.level == a.level && b.gain == a.gain &&
           b.count == a.count;
}

// The unison sums of slots that share them, in slot order: per sample each slot's term is added
// as slotSums adds it, with the sums loaded and stored once for up to four slots.
template <int slots, bool overwrite>
VANTOREL_WIDE void sumSlotsWide (const PlainSlotRun* runs, const float (*values)[maxSlotStretch]) noexcept
{
    const PlainSlotRun& s = runs[0];
    const float* __restrict level = s.level;
    float* __restrict left = s.left;
    float* __restrict right = s.right;
    const int count = s.count;
    const __m256 g = _mm256_set1_ps (s.gain);
    __m256 gl[4], gr[4];
    for (int j = 0; j < slots; ++j)
    {
        gl[j] = _mm256_set1_ps (runs[j].gainLeft);
        gr[j] = _mm256_set1_ps (runs[j].gainRight);
    }
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        __m256 l = overwrite ? _mm256_setzero_ps() : _mm256_loadu_ps (left + n);
        __m256 r = overwrite ? _mm256_setzero_ps() : _mm256_loadu_ps (right + n);
        const __m256 scaled = _mm256_mul_ps (g, _mm256_loadu_ps (level + n));
        for (int j = 0; j < slots; ++j)
        {
            const __m256 t = _mm256_mul_ps (scaled, _mm256_loadu_ps (values[j] + n));
            l = _mm256_add_ps (l, _mm256_mul_ps (t, gl[j]));
            r = _mm256_add_ps (r, _mm256_mul_ps (t, gr[j]));
        }
        _mm256_storeu_ps (left + n, l);
        _mm256_storeu_ps (right + n, r);
    }
    for (; n < count; ++n)
    {
        float l = overwrite ? 0.0f : left[n];
        float r = overwrite ? 0.0f : right[n];
        const float scaled = s.gain * level[n];
        for (int j = 0; j < slots; ++j)
        {
            const float t = scaled * values[j][n];
            l += t * runs[j].gainLeft;
            r += t * runs[j].gainRight;
        }
        left[n] = l;
        right[n] = r;
    }
}

using SumKernel = void (*) (const PlainSlotRun*, const float (*)[maxSlotStretch]) noexcept;
constexpr SumKernel sumKernels[2][3] = {
    {sumSlotsWide<2, false>, sumSlotsWide<3, false>, sumSlotsWide<4, false>},
    {sumSlotsWide<2, true>, sumSlotsWide<3, true>, sumSlotsWide<4, true>},
};

// Sums of two or more slots that share them, four slots at a time.
VANTOREL_WIDE void sumSharedSlots (const PlainSlotRun* runs, int slots, const float (*values)[maxSlotStretch]) noexcept
{
    bool overwrite = runs[0].overwrite;
    for (int j = 0; j < slots; j += 4)
    {
        const int part = std::min (4, slots - j);
        if (part == 1)
            sumSlotsWide<1, false> (runs + j, values + j);
        else
            sumKernels[overwrite ? 1 : 0][part - 2](runs + j, values + j);
        overwrite = false;
    }
}

#endif
} // namespace slotphases

namespace
{
#if VANTOREL_WIDE_BUILD
using slotphases::wideSlotChains;
const bool wideAvailable = wideSimdAvailable();
#endif
} // namespace

void runSlotPhases (double& phase, const float* glide, float increment, bool steadyGlide, int count,
                    float* phases) noexcept
{
    PlainSlotRun run;
    run.glide = glide;
    run.steadyGlide = steadyGlide;
    run.count = count;
    run.phase = phase;
    run.increment = increment;
    slotPhases (run, phases);
    phase = run.phase;
}

void runSlotChains (PlainSlotRun* runs, int count, float (*phases)[maxVoiceStretch]) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (count > 1 && runs[0].wide && wideAvailable)
    {
        wideSlotChains (runs, count, phases);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
        slotPhases (runs[i], phases[i]);
}
} // namespace vantorel
