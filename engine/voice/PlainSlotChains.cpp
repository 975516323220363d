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
using simd::D4;
using simd::F4;
using simd::F8;
using simd::I4;
using simd::I8;

// The phase chains of up to twelve slots of one stretch side by side, one double lane each and
// four to a register: per lane the arithmetic of slotPhases (the float step widened, the wrap by
// floor where the sum reaches 1). The registers' chains are independent, so their latencies
// overlap. With every step and starting phase below 1 (unitWraps), a wrapped sum lies in [1, 2)
// where its floor is 1: subtracting 1 gives the same double with the floor off the chain.

template <int registers, bool unitWraps, bool steady>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void runPhases (D4* ph, const F4* inc, const float* glide,
                                                                     int count,
                                                                     float (*phases)[maxSlotStretch]) noexcept
{
    const D4 one = D4::splat (1.0);
    D4 steadyStep[maxChainRegisters];
    for (int r = 0; r < registers; ++r)
        steadyStep[r] = toDoubles (F4::splat (glide[0]) * inc[r]);
    const auto advance = [&] (int r, int n) VANTOREL_WIDE_LAMBDA {
        const D4 step = steady ? steadyStep[r] : toDoubles (F4::splat (glide[n]) * inc[r]);
        const D4 next = ph[r] + step;
        const D4 wraps = next >= one;
        const D4 wrapped = next - (unitWraps ? one : floor (next));
        ph[r] = blend (next, wrapped, wraps);
    };
    // Four samples of a register's slots turned into four samples of each slot: one store per
    // slot instead of one per slot and sample.
    int n = 0;
    for (; n + 4 <= count; n += 4)
        for (int r = 0; r < registers; ++r)
        {
            F4 at[4];
            for (int m = 0; m < 4; ++m)
            {
                at[m] = toFloats (ph[r]);
                advance (r, n + m);
            }
            simd::transpose (at[0], at[1], at[2], at[3]);
            for (int lane = 0; lane < 4; ++lane)
                at[lane].storeu (phases[4 * r + lane] + n);
        }
    for (; n < count; ++n)
        for (int r = 0; r < registers; ++r)
        {
            const F4 single = toFloats (ph[r]);
            single.storeFirst (phases[4 * r] + n);
            *reinterpret_cast<int*> (phases[4 * r + 1] + n) = simd::laneBits<1> (single);
            *reinterpret_cast<int*> (phases[4 * r + 2] + n) = simd::laneBits<2> (single);
            *reinterpret_cast<int*> (phases[4 * r + 3] + n) = simd::laneBits<3> (single);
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
    D4 ph[maxChainRegisters];
    F4 inc[maxChainRegisters];
    const F4 sign = F4::splat (-0.0f), limit = F4::splat (1.0f);
    F4 below = I4::splat (-1).asFloats();
    D4 startsBelow = I8::splat64 (-1).asDoubles();
    for (int r = 0; r < registers; ++r)
    {
        ph[r] = D4::load (start + 4 * r);
        inc[r] = F4::load (increments + 4 * r);
        const F4 increment = andNot (sign, inc[r]);
        const int checked = steady ? 1 : count;
        for (int n = 0; n < checked; ++n)
            below = below & (F4::splat (std::abs (glide[n])) * increment < limit);
        startsBelow = startsBelow & (ph[r] < D4::splat (1.0));
    }
    const bool unitWraps = movemask (below) == 0xf && movemask (startsBelow) == 0xf;

    if (unitWraps && steady)
        runPhases<registers, true, true> (ph, inc, glide, count, phases);
    else if (unitWraps)
        runPhases<registers, true, false> (ph, inc, glide, count, phases);
    else if (steady)
        runPhases<registers, false, true> (ph, inc, glide, count, phases);
    else
        runPhases<registers, false, false> (ph, inc, glide, count, phases);

    for (int r = 0; r < registers; ++r)
        ph[r].store (start + 4 * r);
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
VANTOREL_WIDE inline __attribute__ ((always_inline)) D4 wrapOnce (D4 x) noexcept
{
    const D4 below = x - D4::splat (1.0);
    return blend (below, x, below);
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
    D4 p[4][2], step[4];
    for (int i = 0; i < slots; ++i)
    {
        const double s = (double)(glide * runs[i].increment);
        step[i] = D4::splat ((double)lanes * s);
        for (int c = 0; c < chains; ++c)
        {
            const double m = 4.0 * (double)c;
            const D4 ahead = D4::setr (m, m + 1.0, m + 2.0, m + 3.0) * D4::splat (s);
            p[i][c] = wrapOnce (D4::splat (runs[i].phase) + ahead);
        }
    }
    // Whole registers stored, the last ones past the stretch (a row has room up to the next
    // multiple of four); the phase after the stretch is the lane after its last sample.
    int n = 0;
    for (;;)
    {
        for (int i = 0; i < slots; ++i)
            if constexpr (chains == 2)
                simd::combine (toFloats (p[i][0]), toFloats (p[i][1])).storeu (phases[i] + n);
            else
                toFloats (p[i][0]).storeu (phases[i] + n);
        if (n + lanes >= count)
            break;
        for (int i = 0; i < slots; ++i)
            for (int c = 0; c < chains; ++c)
                p[i][c] = wrapOnce (p[i][c] + step[i]);
        n += lanes;
    }
    const int rest = count - n;
    for (int i = 0; i < slots; ++i)
    {
        alignas (32) double after[8];
        for (int c = 0; c < chains; ++c)
            p[i][c].store (after + 4 * c);
        runs[i].phase = rest < lanes ? after[rest] : wrapOnce (p[i][0] + step[i]).first();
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

VANTOREL_WIDE inline __attribute__ ((always_inline)) D4 phasesOfBits (I8 q) noexcept
{
    const I8 fraction = I8::splat64 ((std::int64_t{1} << 52) - 1);
    const D4 one = D4::splat (1.0);
    return ((q & fraction).asDoubles() | one) - one;
}

template <int slots>
VANTOREL_WIDE void slotPhasesInGridLanes (PlainSlotRun* runs, float (*phases)[maxSlotStretch]) noexcept
{
    const int count = runs[0].count;
    const float glide = runs[0].glide[0];
    I8 q[4][2], step[4];
    std::int64_t start[4], size[4];
    for (int i = 0; i < slots; ++i)
    {
        start[i] = gridBits (runs[i].phase);
        size[i] = gridBits ((double)(glide * runs[i].increment));
        step[i] = I8::splat64 (8 * size[i]);
        for (int c = 0; c < 2; ++c)
        {
            const std::int64_t m = 4 * c;
            const I8 ahead = I8::setr64 (m * size[i], (m + 1) * size[i], (m + 2) * size[i], (m + 3) * size[i]);
            q[i][c] = add64 (I8::splat64 (start[i]), ahead);
        }
    }
    for (int n = 0;; n += 8)
    {
        for (int i = 0; i < slots; ++i)
            simd::combine (toFloats (phasesOfBits (q[i][0])), toFloats (phasesOfBits (q[i][1])))
                .storeu (phases[i] + n);
        if (n + 8 >= count)
            break;
        for (int i = 0; i < slots; ++i)
            for (int c = 0; c < 2; ++c)
                q[i][c] = add64 (q[i][c], step[i]);
    }
    for (int i = 0; i < slots; ++i)
        runs[i].phase = phasesOfBits (I8::splat64 (start[i] + (std::int64_t)count * size[i])).first();
}

// Chains whose step follows a per-sample pitch factor, side by side: each slot's float steps
// glide[n] x (pitch[n] x increment) are made in its row first, eight samples at a time, then the
// chains read them four samples of four slots at a time and leave their phases in their place.
// Per lane the arithmetic of the serial chain; with every step and start below 1 (unitWraps) a
// wrapped sum lies in [1, 2), where subtracting 1 is its floor's wrap. Lanes past used take the
// last slot's row: they compute and store the same bits as its own lane.
template <int registers, bool unitWraps>
VANTOREL_WIDE inline __attribute__ ((always_inline)) void pitchedPhases (D4* ph, float* const* rows, int count) noexcept
{
    const D4 one = D4::splat (1.0);
    const auto advance = [&] (int r, F4 step) VANTOREL_WIDE_LAMBDA {
        const D4 next = ph[r] + toDoubles (step);
        ph[r] = blend (next, next - (unitWraps ? one : floor (next)), next >= one);
    };
    int n = 0;
    for (; n + 4 <= count; n += 4)
        for (int r = 0; r < registers; ++r)
        {
            float* const* lanes = rows + 4 * r;
            F4 steps[4], at[4];
            for (int lane = 0; lane < 4; ++lane)
                steps[lane] = F4::loadu (lanes[lane] + n);
            simd::transpose (steps[0], steps[1], steps[2], steps[3]);
            for (int m = 0; m < 4; ++m)
            {
                at[m] = toFloats (ph[r]);
                advance (r, steps[m]);
            }
            simd::transpose (at[0], at[1], at[2], at[3]);
            for (int lane = 0; lane < 4; ++lane)
                at[lane].storeu (lanes[lane] + n);
        }
    for (; n < count; ++n)
        for (int r = 0; r < registers; ++r)
        {
            float* const* lanes = rows + 4 * r;
            const F4 step = F4::setr (lanes[0][n], lanes[1][n], lanes[2][n], lanes[3][n]);
            const F4 single = toFloats (ph[r]);
            single.storeFirst (lanes[0] + n);
            *reinterpret_cast<int*> (lanes[1] + n) = simd::laneBits<1> (single);
            *reinterpret_cast<int*> (lanes[2] + n) = simd::laneBits<2> (single);
            *reinterpret_cast<int*> (lanes[3] + n) = simd::laneBits<3> (single);
            advance (r, step);
        }
}

template <int registers>
VANTOREL_WIDE void pitchedSideBySide (PlainSlotRun* runs, const float* const* pitch, int used,
                                      float (*phases)[maxSlotStretch]) noexcept
{
    const float* __restrict glide = runs[0].glide;
    const int count = runs[0].count;
    alignas (32) double start[maxChainSlots];
    float* rows[maxChainSlots];
    for (int i = 0; i < 4 * registers; ++i)
    {
        const int from = std::min (i, used - 1);
        start[i] = runs[from].phase;
        rows[i] = phases[from];
    }
    const F8 limit = F8::splat (1.0f);
    F8 below = I8::splat (-1).asFloats();
    bool rest = true;
    for (int i = 0; i < used; ++i)
    {
        const float* __restrict factor = pitch[i];
        const float increment = runs[i].increment;
        const F8 base = F8::splat (increment);
        float* __restrict row = phases[i];
        int n = 0;
        for (; n + 8 <= count; n += 8)
        {
            const F8 step = F8::loadu (glide + n) * (F8::loadu (factor + n) * base);
            below = below & (step < limit);
            step.storeu (row + n);
        }
        for (; n < count; ++n)
        {
            row[n] = glide[n] * (factor[n] * increment);
            rest = rest && row[n] < 1.0f;
        }
        rest = rest && start[i] < 1.0;
    }
    const bool unitWraps = rest && movemask (below) == 0xff;

    D4 ph[maxChainRegisters];
    for (int r = 0; r < registers; ++r)
        ph[r] = D4::load (start + 4 * r);
    if (unitWraps)
        pitchedPhases<registers, true> (ph, rows, count);
    else
        pitchedPhases<registers, false> (ph, rows, count);
    for (int r = 0; r < registers; ++r)
        ph[r].store (start + 4 * r);
    for (int i = 0; i < used; ++i)
        runs[i].phase = start[i];
}

using PitchedKernel = void (*) (PlainSlotRun*, const float* const*, int, float (*)[maxSlotStretch]) noexcept;
constexpr PitchedKernel pitchedKernels[maxChainRegisters] = {
    pitchedSideBySide<1>,
    pitchedSideBySide<2>,
    pitchedSideBySide<3>,
};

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
    const F8 g = F8::splat (s.gain);
    F8 gl[4], gr[4];
    for (int j = 0; j < slots; ++j)
    {
        gl[j] = F8::splat (runs[j].gainLeft);
        gr[j] = F8::splat (runs[j].gainRight);
    }
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        F8 l = overwrite ? F8::zero() : F8::loadu (left + n);
        F8 r = overwrite ? F8::zero() : F8::loadu (right + n);
        const F8 scaled = g * F8::loadu (level + n);
        for (int j = 0; j < slots; ++j)
        {
            const F8 t = scaled * F8::loadu (values[j] + n);
            l = l + t * gl[j];
            r = r + t * gr[j];
        }
        l.storeu (left + n);
        r.storeu (right + n);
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

namespace
{
// The bits of gain x level[n] x 0 over samples from..count, or-ed together.
std::uint32_t zeroProductBits (const float* level, float gain, int from, int count) noexcept
{
    std::uint32_t all = 0;
    for (int n = from; n < count; ++n)
    {
        const float z = gain * level[n] * 0.0f;
        std::uint32_t b;
        std::memcpy (&b, &z, sizeof b);
        all |= b;
    }
    return all;
}

#if VANTOREL_WIDE_BUILD
VANTOREL_WIDE std::uint32_t zeroProductBitsWide (const float* level, float gain, int count) noexcept
{
    const F8 g = F8::splat (gain), zero = F8::zero();
    I8 bits = I8::zero();
    int n = 0;
    for (; n + 8 <= count; n += 8)
        bits = bits | (g * F8::loadu (level + n) * zero).asInts();
    alignas (32) std::uint32_t lanes[8];
    bits.storeu (lanes);
    std::uint32_t all = zeroProductBits (level, gain, n, count);
    for (const auto lane : lanes)
        all |= lane;
    return all;
}
#endif
} // namespace

bool zeroProducts (const float* level, float gain, int count, bool wide) noexcept
{
    // x x 0 keeps a sign bit alone where x is finite, NaN where it is not.
#if VANTOREL_WIDE_BUILD
    if (wide && wideAvailable)
        return (zeroProductBitsWide (level, gain, count) & 0x7fffffffu) == 0;
#endif
    return (zeroProductBits (level, gain, 0, count) & 0x7fffffffu) == 0;
}

void runPitchedChains (PlainSlotRun* runs, const float* const* pitch, int count,
                       float (*phases)[maxVoiceStretch]) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (count > 1 && runs[0].wide && wideAvailable)
    {
        pitchedKernels[(count - 1) / 4](runs, pitch, count, phases);
        return;
    }
#endif
    for (int i = 0; i < count; ++i)
    {
        auto& run = runs[i];
        const float* __restrict glide = run.glide;
        const float* __restrict factor = pitch[i];
        float* __restrict out = phases[i];
        double ph = run.phase;
        for (int n = 0; n < run.count; ++n)
        {
            out[n] = (float)ph;
            const float increment = factor[n] * run.increment;
            double next = ph + (double)(glide[n] * increment);
            if (next >= 1.0)
                next -= std::floor (next);
            ph = next;
        }
        run.phase = ph;
    }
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
