#include "engine/voice/FilterLanes.h"
#include "engine/voice/FilterLanesKernel.h"
#include "engine/voice/TransposeEight.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

// The note comb in the lanes. Each member's two lines are read and written per voice, a stretch
// at a time no longer than the group's shortest delay, so every read comes from before the
// stretch; the loop low-pass, the feedback and the output's scale run across the lanes in
// between, sample by sample, with the tick's arithmetic.

namespace vantorel
{
namespace
{
#if VANTOREL_WIDE_BUILD
using namespace filterlanes;

// Samples [from, to) of the lanes: line holds each lane's read of the loop on the way in and
// what it writes to the loop on the way out.
template <int Registers, bool Gated>
VANTOREL_WIDE int runCombLanes (FilterLanes::Lanes& st, float (*buffer)[FilterLanes::numLanes],
                                float (*line)[FilterLanes::numLanes], int from, int to, unsigned gateLanes,
                                unsigned pairFirst, int ramping) noexcept
{
    constexpr std::size_t width = FilterLanes::registerLanes, regs = static_cast<std::size_t> (Registers);
    F8 damp[regs], root[regs], feedback[regs], gain[regs], peak[regs], peakDecay[regs];
    F8 g[regs], a1[regs], gk[regs], qGain[regs];
    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        damp[r] = F8::load (st.damp + o);
        root[r] = F8::load (st.dampRoot + o);
        feedback[r] = F8::load (st.combFeedback + o);
        gain[r] = F8::load (st.combGain + o);
        peak[r] = F8::load (st.peak + o);
        peakDecay[r] = F8::load (st.peakDecay + o);
        g[r] = F8::load (st.g + o);
        a1[r] = F8::load (st.a1 + o);
        gk[r] = F8::load (st.gk + o);
        qGain[r] = F8::load (st.qGain + o);
    }
    const F8 loss = F8::splat (0.95f), signBits = F8::splat (-0.0f);

    int n = from;
    for (; n < to; ++n)
    {
        // The main ramps step as the node's own span steps them, though no stage reads them.
        F8 x[regs];
        if (!beginLaneSample<Gated> (st, buffer[n], x, peak, gateLanes, pairFirst, ramping, g, a1, gk, qGain))
            break;
        for (std::size_t r = 0; r < regs; ++r)
        {
            const std::size_t o = r * width;
            const F8 v = F8::load (line[n] + o);
            damp[r] = v + ((damp[r] - v) * loss) * root[r];
            const F8 y = damp[r] * feedback[r] + x[r];
            y.store (line[n] + o);
            const F8 out = gain[r] * y;
            peak[r] = max (peak[r] * peakDecay[r], andNot (signBits, out));
            out.store (buffer[n] + o);
        }
    }

    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        damp[r].store (st.damp + o);
        peak[r].store (st.peak + o);
        g[r].store (st.g + o);
        a1[r].store (st.a1 + o);
        gk[r].store (st.gk + o);
        qGain[r].store (st.qGain + o);
    }
    return n;
}

// Where a lane reads and writes its loop over a stretch (no line: a lane no member runs, which
// reads zeros and writes nothing).
struct CombTap
{
    float* line = nullptr;
    std::int32_t write = 0; // where the stretch's first sample goes
    std::int32_t whole = 0;
    float fraction = 0.0f;
};

constexpr std::int32_t lineMask = noteCombLength - 1;

// Each lane's reads of its loop for samples [n, end) into the columns of line, the tick's
// blend of the two samples a delay back: eight samples of eight lanes at a time, read along
// each lane's line and turned into columns.
VANTOREL_WIDE void readLoops (const CombTap* taps, int width, float (*line)[FilterLanes::numLanes], int n,
                              int end) noexcept
{
    for (int o = 0; o < width; o += 8)
        for (int kb = n; kb < end; kb += 8)
        {
            F8 r[8];
            for (int j = 0; j < 8; ++j)
            {
                const auto& t = taps[o + j];
                if (t.line == nullptr)
                {
                    r[j] = F8::zero();
                    continue;
                }
                const std::int32_t at = t.write - t.whole + (kb - n);
                const F8 fraction = F8::splat (t.fraction);
                if (at >= 1 && at + 8 <= noteCombLength)
                {
                    const F8 a = F8::loadu (t.line + at), b = F8::loadu (t.line + at - 1);
                    r[j] = a + (b - a) * fraction;
                    continue;
                }
                float a[8], b[8];
                for (int q = 0; q < 8; ++q)
                {
                    a[q] = t.line[(at + q) & lineMask];
                    b[q] = t.line[(at + q - 1) & lineMask];
                }
                const F8 av = F8::loadu (a), bv = F8::loadu (b);
                r[j] = av + (bv - av) * fraction;
            }
            transposeEight (r);
            const int rows = std::min (8, end - kb);
            for (int q = 0; q < rows; ++q)
                r[q].store (line[kb + q] + o);
        }
}

// The columns of line for samples [n, stop) into each lane's loop, turned back into rows.
VANTOREL_WIDE void writeLoops (const CombTap* taps, int width, const float (*line)[FilterLanes::numLanes], int n,
                               int stop) noexcept
{
    for (int o = 0; o < width; o += 8)
        for (int kb = n; kb < stop; kb += 8)
        {
            const int rows = std::min (8, stop - kb);
            F8 r[8];
            for (int q = 0; q < 8; ++q)
                r[q] = q < rows ? F8::load (line[kb + q] + o) : F8::zero();
            transposeEight (r);
            for (int j = 0; j < 8; ++j)
            {
                const auto& t = taps[o + j];
                if (t.line == nullptr)
                    continue;
                const std::int32_t w = (t.write + (kb - n)) & lineMask;
                if (rows == 8 && w + 8 <= noteCombLength)
                {
                    r[j].storeu (t.line + w);
                    continue;
                }
                float v[8];
                r[j].storeu (v);
                for (int q = 0; q < rows; ++q)
                    t.line[(w + q) & lineMask] = v[q];
            }
        }
}

using CombKernel = int (*) (FilterLanes::Lanes&, float (*)[FilterLanes::numLanes], float (*)[FilterLanes::numLanes],
                            int, int, unsigned, unsigned, int);

// [registers - 1][gated]
constexpr std::array<std::array<CombKernel, 2>, 2> combKernels = {
    std::array<CombKernel, 2>{&runCombLanes<1, false>, &runCombLanes<1, true>},
    std::array<CombKernel, 2>{&runCombLanes<2, false>, &runCombLanes<2, true>}};
#endif
} // namespace

int FilterLanes::runNoteCombs (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping,
                               bool gated) noexcept
{
#if VANTOREL_WIDE_BUILD
    int shortest = maxLength;
    for (int m = 0; m < count; ++m)
        if (isActive (m))
        {
            // A comb the tick passes through has no place here: nothing runs, so every member
            // goes its own way.
            if (combPasses[m])
                return from;
            for (const int l : lane[m])
                shortest = std::min (shortest, (int)lanes.combWhole[l]);
        }

    const int width = registers() * registerLanes;
    int n = from;
    while (n < to)
    {
        CombTap taps[numLanes];
        for (int m = 0; m < count; ++m)
            if (isActive (m))
                for (int c = 0; c < 2; ++c)
                {
                    auto& comb = nodes[m]->noteComb;
                    const int l = lane[m][c];
                    taps[l] = {comb.buffer + c * noteCombLength, comb.write[c], lanes.combWhole[l],
                               lanes.combFraction[l]};
                }
        const int end = std::min (to, n + shortest);
        readLoops (taps, width, combLine, n, end);
        const int stop = combKernels[(std::size_t)(registers() - 1)][gated ? 1 : 0](lanes, buffer, combLine, n, end,
                                                                                     gateLanes, pairFirst, ramping);
        ramping = std::max (0, ramping - (stop - n));
        writeLoops (taps, width, combLine, n, stop);
        for (int m = 0; m < count; ++m)
            if (isActive (m))
                for (int c = 0; c < 2; ++c)
                {
                    auto& comb = nodes[m]->noteComb;
                    comb.write[c] = (comb.write[c] + (stop - n)) & (noteCombLength - 1);
                }
        n = stop;
        if (stop < end)
            break;
    }
    return n;
#else
    (void)to, (void)gateLanes, (void)pairFirst, (void)ramping, (void)gated;
    return from;
#endif
}
} // namespace vantorel
