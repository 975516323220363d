#pragma once

#include "engine/voice/FilterLanes.h"

#include "engine/core/AlwaysInline.h"
#include "engine/core/SimdLayer.h"

#include <cstddef>
#include <cstdint>

// The lanes' sample loop, for FilterLanes.cpp (the plainest cascades) and FilterLanesModels.cpp
// (the rows with model steps: drives, oversampling, shapes between the stages, side pair, loss,
// hold and comb). One loop: the stages, ramps, mix, sweep, side stage and peak run across the
// lanes; what has state of its own per voice (a saturator's history, a comb line, a hold) is a
// per-member step called from inside it, on the member's node.

#if VANTOREL_WIDE_BUILD
namespace vantorel::filterlanes
{
using simd::F8;
using simd::I8;

// How a stage's output mixes with its input: wet x (y x qGain) + dry x input; the same without
// the product by a qGain of exactly 1; or y alone (a pure wet mix).
enum LaneMix
{
    mixWithQ = 0,
    mixPureWet = 1,
    mixWithoutQ = 2
};

// The members' model steps for one run: the steps the group's shape needs (null: not needed),
// and the members they run for (the active ones; a paused member's node is on its own path).
struct ModelRun
{
    using Step = void (*) (ModelRun&, FilterLanes::Lanes&);
    using BetweenStep = void (*) (ModelRun&, FilterLanes::Lanes&, int stage);

    Step pre = nullptr; // side coefficients, pre drive, loss, hold, comb, in the kernel's order
    BetweenStep between = nullptr;
    Step post = nullptr;
    bool side = false;
    int sideResponse = 0;
    // Where no lane sweeps, the side sets follow the main k in the lanes (followSideK) rather
    // than in pre: sideDue updates the members' sets that a load or a sweep left to be
    // rebuilt (due), member by member, before the run's first sample.
    Step sideDue = nullptr;
    unsigned due = 0;
    // Some active member's gate may close within the run; without, none is looked at.
    bool gated = true;
    int count = 0;
    unsigned active = 0;
    FilterNodeState* nodes[FilterLanes::maxMembers]{};
    const int (*lane)[2] = nullptr;
    const double* sampleRate = nullptr;
};

// The main ramps' step of a sample on the lanes whose ramp has steps left, as SvfRamp::step
// takes it, with the coefficients the span derives from it (rampLanes). WithQ: the Q gain too;
// a kernel whose mix never reads it leaves it (the next load sets it again).
template <bool WithQ = true>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void stepRamps (FilterLanes::Lanes& st, std::size_t o, F8& g, F8& a1, F8& gk,
                                                     F8& qGain) noexcept
{
    const I8 zero = I8::zero();
    I8 steps = I8::loadu (st.steps + o);
    const I8 moving = steps > zero;
    steps = steps + moving; // minus one where moving
    const F8 active = moving.asFloats();
    const F8 last = active & (steps == zero).asFloats();
    F8 k = F8::load (st.k + o);
    const F8 gNext = blend (g + F8::load (st.gStep + o), F8::load (st.gTarget + o), last);
    const F8 kNext = blend (k + F8::load (st.kStep + o), F8::load (st.kTarget + o), last);
    g = blend (g, gNext, active);
    k = blend (k, kNext, active);
    const F8 one = F8::splat (1.0f);
    const F8 a1Next = one / ((one + g * k) + g * g);
    a1 = blend (a1, a1Next, active);
    gk = blend (gk, g + k, active);
    if constexpr (WithQ)
    {
        const F8 q = blend (one, min (k, F8::splat (1.0e4f)), F8::load (st.divideQ + o));
        qGain = blend (qGain, q, active);
    }
    else
        (void)qGain;
    k.store (st.k + o);
    steps.storeu (st.steps + o);
}

// One state-variable stage across the lanes, the stage tick's arithmetic (no FMA: the products
// round as there).
template <int Response>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 laneStage (F8 x, F8& s1, F8& s2, F8 g, F8 gk, F8 a1) noexcept
{
    const F8 hp = ((x - gk * s1) - s2) * a1;
    const F8 v1 = g * hp;
    const F8 bp = v1 + s1;
    s1 = bp + v1;
    const F8 v2 = g * bp;
    const F8 lp = v2 + s2;
    s2 = lp + v2;
    if constexpr (Response == filterBandPass)
        return bp;
    else if constexpr (Response == filterHighPass)
        return hp;
    else
        return lp;
}

// Whether some active member's gate is closed before a sample: no nonzero input on its lanes
// and its peak at or below the floor. A member's gate looks at its first lane (gateLanes) and,
// for one of two lanes (pairFirst), at the next one too.
template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE bool someGateClosed (const F8 (&x)[Regs], const F8 (&peak)[Regs], unsigned gateLanes,
                                                          unsigned pairFirst) noexcept
{
    const F8 zero = F8::zero(), ringing = F8::splat (1.0e-5f);
    unsigned bits = 0;
    for (std::size_t r = 0; r < Regs; ++r)
        bits |= (unsigned)movemask ((x[r] != zero) | (peak[r] > ringing)) << (r * FilterLanes::registerLanes);
    return ((bits | ((bits >> 1) & pairFirst)) & gateLanes) != gateLanes;
}

// The start of a sample of a lanes loop: its inputs from the buffer's row, then, unless a gate
// closed before it (looked at where Gated; false), the main ramps' step while some lane has
// steps left (ramping: for this many samples more).
template <bool Gated, std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE bool beginLaneSample (FilterLanes::Lanes& st, const float* row, F8 (&x)[Regs],
                                                           const F8 (&peak)[Regs], unsigned gateLanes,
                                                           unsigned pairFirst, int& ramping, F8 (&g)[Regs],
                                                           F8 (&a1)[Regs], F8 (&gk)[Regs], F8 (&qGain)[Regs]) noexcept
{
    (void)gateLanes, (void)pairFirst;
    for (std::size_t r = 0; r < Regs; ++r)
        x[r] = F8::load (row + r * FilterLanes::registerLanes);
    if constexpr (Gated)
        if (someGateClosed (x, peak, gateLanes, pairFirst))
            return false;
    if (ramping > 0)
    {
        --ramping;
        for (std::size_t r = 0; r < Regs; ++r)
            stepRamps (st, r * FilterLanes::registerLanes, g[r], a1[r], gk[r], qGain[r]);
    }
    return true;
}

// The registers through memory, for a per-member step.
template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void spill (const F8 (&x)[Regs], float* to) noexcept
{
    for (std::size_t r = 0; r < Regs; ++r)
        x[r].store (to + r * FilterLanes::registerLanes);
}

template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void fill (F8 (&x)[Regs], const float* from) noexcept
{
    for (std::size_t r = 0; r < Regs; ++r)
        x[r] = F8::load (from + r * FilterLanes::registerLanes);
}

// The members' steps before the stages, through memory (with the sweeps they read, where
// they move), and what the side pair hears after them.
template <bool Sweeps, std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void runPreSteps (ModelRun& model, FilterLanes::Lanes& st, F8 (&x)[Regs],
                                                       const F8 (&sweep)[Regs], F8 (&sideIn)[Regs]) noexcept
{
    if (model.pre != nullptr)
    {
        spill (x, st.x);
        if constexpr (Sweeps)
            spill (sweep, st.sweep);
        model.pre (model, st);
        fill (x, st.x);
    }
    for (std::size_t r = 0; r < Regs; ++r)
        sideIn[r] = x[r];
}

// The side sets of the active lanes whose main k moved since their sets were built, as the side
// update rebuilds them where neither the sweep nor the cutoff moved: the tangent stands, and
// gk and a1 follow k (setSideCoefficients' arithmetic).
template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void followSideK (FilterLanes::Lanes& st, const F8 (&activeLanes)[Regs]) noexcept
{
    const F8 one = F8::splat (1.0f);
    for (std::size_t r = 0; r < Regs; ++r)
    {
        const std::size_t o = r * FilterLanes::registerLanes;
        const F8 k = F8::load (st.k + o);
        const F8 moved = (k != F8::load (st.sideSeenK + o)) & activeLanes[r];
        if (movemask (moved) == 0)
            continue;
        const F8 g = F8::load (st.sideG + o);
        const F8 a1 = one / ((one + g * k) + g * g);
        blend (F8::load (st.sideA1 + o), a1, moved).store (st.sideA1 + o);
        blend (F8::load (st.sideGk + o), g + k, moved).store (st.sideGk + o);
        blend (F8::load (st.sideSeenK + o), k, moved).store (st.sideSeenK + o);
    }
}

// The side pair across the lanes: each lane's side stage on the signal after the model's
// steps before the stages (sideIn), with its own coefficients, added at its level.
template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void addSideStage (const FilterLanes::Lanes& st, int response, const F8 (&sideIn)[Regs],
                                                        F8 (&side1)[Regs], F8 (&side2)[Regs],
                                                        const F8 (&level)[Regs], F8 (&x)[Regs]) noexcept
{
    for (std::size_t r = 0; r < Regs; ++r)
    {
        const std::size_t o = r * FilterLanes::registerLanes;
        const F8 g = F8::load (st.sideG + o), gk = F8::load (st.sideGk + o), a1 = F8::load (st.sideA1 + o);
        F8 y;
        if (response == filterBandPass)
            y = laneStage<filterBandPass> (sideIn[r], side1[r], side2[r], g, gk, a1);
        else if (response == filterHighPass)
            y = laneStage<filterHighPass> (sideIn[r], side1[r], side2[r], g, gk, a1);
        else
            y = laneStage<filterLowPass> (sideIn[r], side1[r], side2[r], g, gk, a1);
        x[r] = x[r] + level[r] * y;
    }
}

// The per-note sweep: above 0 it decays (to 0 without a positive decay), cut below 1e-4.
template <std::size_t Regs>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void decaySweeps (F8 (&sweep)[Regs], const F8 (&decay)[Regs],
                                                       const F8 (&decayPositive)[Regs]) noexcept
{
    const F8 zero = F8::zero(), floor = F8::splat (1.0e-4f);
    for (std::size_t r = 0; r < Regs; ++r)
    {
        const F8 sweeping = sweep[r] > zero;
        F8 decayed = (sweep[r] * decay[r]) & decayPositive[r];
        decayed = andNot (decayed < floor, decayed);
        sweep[r] = blend (sweep[r], decayed, sweeping);
    }
}

// All bits set on the active lanes of each register: a member with model steps takes two lanes
// side by side.
template <std::size_t Registers>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void activeLanes (unsigned gateLanes, unsigned pairFirst,
                                                       F8* active) noexcept
{
    const unsigned activeBits = gateLanes | (pairFirst << 1);
    const I8 laneBits = I8::setr (1, 2, 4, 8, 16, 32, 64, 128);
    for (std::size_t r = 0; r < Registers; ++r)
    {
        const I8 bits = I8::splat ((int)(activeBits >> (r * FilterLanes::registerLanes)));
        active[r] = ((bits & laneBits) == laneBits).asFloats();
    }
}

// The single-voice span's samples, lane for lane, in one or two registers. Sweeps: some lane's
// sweep is above 0; without, every sweep stays 0 and is left alone. Gated: some active member's
// gate may close within [from, to); without, every gate is known to stay open there and none is
// looked at (someGateClosed). Steps: the members' model steps (model) run in the kernel's
// places.
template <int Registers, int Stages, int Mix, int Response, bool Sweeps, bool Gated, bool Steps>
VANTOREL_WIDE int runLanes (FilterLanes::Lanes& st, float (*buffer)[FilterLanes::numLanes], int from, int to,
                            unsigned gateLanes, unsigned pairFirst, int ramping, ModelRun* model) noexcept
{
    (void)gateLanes, (void)pairFirst, (void)model;
    constexpr std::size_t width = FilterLanes::registerLanes;
    constexpr auto stages = static_cast<std::size_t> (Stages), regs = static_cast<std::size_t> (Registers);
    F8 s1[regs][stages], s2[regs][stages];
    F8 g[regs], a1[regs], gk[regs], qGain[regs], wet[regs], dry[regs];
    F8 peakDecay[regs], sweepDecay[regs], decayPositive[regs];
    F8 peak[regs], sweep[regs], lastIn[regs], lastOut[regs];
    F8 side1[regs], side2[regs], sideLevel[regs];
    const F8 zero = F8::zero(), signBits = F8::splat (-0.0f);
    const bool side = Steps && model->side;
    F8 sideActive[regs];
    if constexpr (Steps && !Sweeps)
        activeLanes<regs> (gateLanes, pairFirst, sideActive);
    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        for (std::size_t s = 0; s < stages; ++s)
        {
            s1[r][s] = F8::load (st.s1[s] + o);
            s2[r][s] = F8::load (st.s2[s] + o);
        }
        g[r] = F8::load (st.g + o);
        a1[r] = F8::load (st.a1 + o);
        gk[r] = F8::load (st.gk + o);
        qGain[r] = F8::load (st.qGain + o);
        wet[r] = F8::load (st.wet + o);
        dry[r] = F8::load (st.dry + o);
        peakDecay[r] = F8::load (st.peakDecay + o);
        sweepDecay[r] = F8::load (st.sweepDecay + o);
        decayPositive[r] = sweepDecay[r] > zero;
        peak[r] = F8::load (st.peak + o);
        sweep[r] = F8::load (st.sweep + o);
        lastIn[r] = F8::load (st.lastIn + o);
        lastOut[r] = F8::load (st.lastOut + o);
        if constexpr (Steps)
        {
            side1[r] = F8::load (st.side1 + o);
            side2[r] = F8::load (st.side2 + o);
            sideLevel[r] = F8::load (st.sideLevel + o);
        }
    }

    int n = from;
    for (; n < to; ++n)
    {
        // beginLaneSample's steps, written out: through it the plainest cascades compile a few
        // per cent slower.
        F8 x[regs];
        for (std::size_t r = 0; r < regs; ++r)
            x[r] = F8::load (buffer[n] + r * width);
        if constexpr (Gated)
            if ((!Steps || model->gated) && someGateClosed (x, peak, gateLanes, pairFirst))
                break;
        for (std::size_t r = 0; r < regs; ++r)
            lastIn[r] = x[r];
        // Some lane's ramp has steps left for this many samples more.
        const bool stepped = ramping > 0;
        if (stepped)
        {
            --ramping;
            for (std::size_t r = 0; r < regs; ++r)
                stepRamps<Mix == mixWithQ> (st, r * width, g[r], a1[r], gk[r], qGain[r]);
        }

        F8 sideIn[regs];
        if constexpr (Steps)
        {
            if constexpr (!Sweeps)
                if (model->sideDue != nullptr)
                {
                    if (n == from && model->due != 0)
                        model->sideDue (*model, st);
                    if (stepped)
                        followSideK (st, sideActive);
                }
            runPreSteps<Sweeps> (*model, st, x, sweep, sideIn);
        }

        for (std::size_t s = 0; s < stages; ++s)
        {
            if constexpr (Steps)
                if (s >= 1 && model->between != nullptr)
                {
                    spill (x, st.x);
                    model->between (*model, st, (int)s);
                    fill (x, st.x);
                }
            for (std::size_t r = 0; r < regs; ++r)
            {
                F8 y = laneStage<Response> (x[r], s1[r][s], s2[r][s], g[r], gk[r], a1[r]);
                if constexpr (Mix == mixPureWet)
                    x[r] = y;
                else if constexpr (Mix == mixWithoutQ)
                    x[r] = wet[r] * y + dry[r] * x[r];
                else
                    x[r] = wet[r] * (y * qGain[r]) + dry[r] * x[r];
            }
        }

        if constexpr (Steps)
            if (side)
                addSideStage (st, model->sideResponse, sideIn, side1, side2, sideLevel, x);

        if constexpr (Sweeps)
            decaySweeps (sweep, sweepDecay, decayPositive);

        if constexpr (Steps)
            if (model->post != nullptr)
            {
                spill (x, st.x);
                model->post (*model, st);
                fill (x, st.x);
            }

        for (std::size_t r = 0; r < regs; ++r)
        {
            peak[r] = max (peak[r] * peakDecay[r], andNot (signBits, x[r]));
            lastOut[r] = x[r];
            x[r].store (buffer[n] + r * width);
        }
    }

    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        for (std::size_t s = 0; s < stages; ++s)
        {
            s1[r][s].store (st.s1[s] + o);
            s2[r][s].store (st.s2[s] + o);
        }
        peak[r].store (st.peak + o);
        sweep[r].store (st.sweep + o);
        lastIn[r].store (st.lastIn + o);
        lastOut[r].store (st.lastOut + o);
        g[r].store (st.g + o);
        a1[r].store (st.a1 + o);
        gk[r].store (st.gk + o);
        if constexpr (Mix == mixWithQ)
            qGain[r].store (st.qGain + o);
        if constexpr (Steps)
        {
            side1[r].store (st.side1 + o);
            side2[r].store (st.side2 + o);
        }
    }
    return n;
}

using LanesKernel = int (*) (FilterLanes::Lanes&, float (*)[FilterLanes::numLanes], int, int, unsigned, unsigned, int,
                             ModelRun*);
} // namespace vantorel::filterlanes
#endif
