/*
 * Filters a block of samples for several members at once, in place in the shared buffer.
 * loadFormantLanes first copies a member's bank into the lane arrays, runVowels then picks a
 * kernel by register count, oversampling factor and drive, and the kernel works on locals that it
 * loads on entry and writes back on exit. The two store functions copy ramps and filter states
 * back to the nodes, which hold older values until then. Without the wide build runVowels filters
 * nothing and returns its start index.
 */
#include "engine/voice/FilterLanes.h"
#include "engine/voice/FilterLanesKernel.h"
#include "engine/voice/SaturatorPairs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The vowel bank in the lanes: each lane a channel of a member, its four formants' band-pass
// stages and ramps side by side across the lanes, the weighted outputs summed in the bank's
// order; the pre drive, which has a history per voice, is a step per member on its node.

namespace vantorel
{
namespace
{
#if VANTOREL_WIDE_BUILD
using namespace filterlanes;

// The load, store and scan loops further down write this 4 as a literal, so a change here has to
// reach them too.
constexpr std::size_t formants = 4;

// One step of formant f's ramps on the lanes that have steps left, as SvfRamp::step and the
// bank's step take it, with the weight its root of k gives.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void stepFormant (FilterLanes::FormantLanes& fl, std::size_t f, std::size_t o,
                                                       F8& g, F8& a1, F8& gk, F8& weight) noexcept
{
    const I8 none = I8::zero();
    I8 steps = I8::loadu (fl.steps[f] + o);
    // The compare sets all bits in a true lane, which reads as -1 when added as an integer: steps
    // of 3 and 0 become 2 and 0, so a finished lane never goes negative.
    const I8 moving = steps > none;
    steps = steps + moving; // minus one where moving
    const F8 active = moving.asFloats();
    // A lane that finished earlier also has steps equal to zero; the mask with active leaves just
    // the lanes that went from 1 to 0 in this call.
    const F8 last = active & (steps == none).asFloats();
    F8 k = F8::load (fl.k[f] + o);
    // The last step takes the target itself instead of adding once more, so rounding from the
    // repeated additions doesn't stay in the settled value.
    const F8 gNext = blend (g + F8::load (fl.gStep[f] + o), F8::load (fl.gTarget[f] + o), last);
    const F8 kNext = blend (k + F8::load (fl.kStep[f] + o), F8::load (fl.kTarget[f] + o), last);
    g = blend (g, gNext, active);
    k = blend (k, kNext, active);
    const F8 one = F8::splat (1.0f);
    // With g 0.5 and k 1 this is 1 / (1 + 0.5 + 0.25), about 0.571. The division runs on all
    // lanes, and the blend keeps the old a1 where no ramp is moving.
    a1 = blend (a1, one / ((one + g * k) + g * g), active);
    gk = g + k;
    // The floor at zero keeps a slightly negative k from turning the root, and with it the output,
    // into NaN.
    const F8 root = blend (F8::load (fl.root[f] + o), sqrt (max (F8::zero(), k)), active);
    weight = root * F8::load (fl.gain[f] + o);
    // g and a1 return through the references and stay in the caller's locals, while root, k and
    // steps have no local there and must be stored on each step.
    root.store (fl.root[f] + o);
    k.store (fl.k[f] + o);
    steps.storeu (fl.steps[f] + o);
}

// Returns the index of the first sample it did not filter, which is to after a full run. Factor
// and Drives are template arguments so that the sample loop carries no test for them.
template <int Registers, int Factor, bool Drives>
VANTOREL_WIDE int runVowelLanes (FilterLanes::Lanes& st, FilterLanes::FormantLanes& fl,
                                 float (*buffer)[FilterLanes::numLanes], int from, int to, unsigned gateLanes,
                                 unsigned pairFirst, int ramping, int formantRamping, ModelRun& run) noexcept
{
    constexpr std::size_t width = FilterLanes::registerLanes, regs = static_cast<std::size_t> (Registers);
    F8 s1[regs][formants], s2[regs][formants], g[regs][formants], a1[regs][formants], gk[regs][formants];
    F8 weight[regs][formants];
    F8 peak[regs], peakDecay[regs], lastIn[regs], lastOut[regs];
    F8 mainG[regs], mainA1[regs], mainGk[regs], mainQ[regs];
    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        for (std::size_t f = 0; f < formants; ++f)
        {
            s1[r][f] = F8::load (fl.s1[f] + o);
            s2[r][f] = F8::load (fl.s2[f] + o);
            g[r][f] = F8::load (fl.g[f] + o);
            a1[r][f] = F8::load (fl.a1[f] + o);
            // gk and weight are derived from stored values, so they are rebuilt on entry and need
            // no write-back.
            gk[r][f] = g[r][f] + F8::load (fl.k[f] + o);
            weight[r][f] = F8::load (fl.root[f] + o) * F8::load (fl.gain[f] + o);
        }
        peak[r] = F8::load (st.peak + o);
        peakDecay[r] = F8::load (st.peakDecay + o);
        lastIn[r] = F8::load (st.lastIn + o);
        lastOut[r] = F8::load (st.lastOut + o);
        mainG[r] = F8::load (st.g + o);
        mainA1[r] = F8::load (st.a1 + o);
        mainGk[r] = F8::load (st.gk + o);
        mainQ[r] = F8::load (st.qGain + o);
    }
    // Negative zero has the sign bit alone set, so clearing these bits from a value gives its
    // magnitude.
    const F8 two = F8::splat (2.0f), signBits = F8::splat (-0.0f);

    int n = from;
    for (; n < to; ++n)
    {
        // The main ramps step as the node's own span steps them, though no stage reads them.
        F8 x[regs];
        // A false return leaves the loop with n still on this sample and its stages not yet run;
        // the write-back after the loop still happens.
        if (!beginLaneSample<true> (st, buffer[n], x, peak, gateLanes, pairFirst, ramping, mainG, mainA1, mainGk,
                                    mainQ))
            break;
        // Taken ahead of the pre drive, so lastIn holds the undriven input.
        for (std::size_t r = 0; r < regs; ++r)
            lastIn[r] = x[r];
        // Counts down the longest ramp of the active members. Shorter ramps end earlier through
        // the mask in stepFormant, and at zero the whole step is skipped.
        if (formantRamping > 0)
        {
            --formantRamping;
            for (std::size_t r = 0; r < regs; ++r)
                for (std::size_t f = 0; f < formants; ++f)
                    stepFormant (fl, f, r * width, g[r][f], a1[r][f], gk[r][f], weight[r][f]);
        }
        if constexpr (Drives)
        {
            // The saturator takes a member's two channels as plain floats, so the registers go out
            // to st.x and are read back once the active members are done.
            spill (x, st.x);
            for (int m = 0; m < run.count; ++m)
                if ((run.active >> m) & 1u)
                {
                    auto& node = *run.nodes[m];
                    runSaturatorPair<Factor> (node.preDrive[0], node.preDrive[1], st.x[run.lane[m][0]],
                                              st.x[run.lane[m][1]], node.voicing.pre);
                }
            fill (x, st.x);
        }
        for (std::size_t r = 0; r < regs; ++r)
        {
            // Float addition depends on its order, so summing the formants differently could
            // change the last bits of the result.
            F8 sum = F8::zero();
            for (std::size_t f = 0; f < formants; ++f)
                sum = sum
                      + weight[r][f]
                            * laneStage<filterBandPass> (x[r], s1[r][f], s2[r][f], g[r][f], gk[r][f], a1[r][f]);
            const F8 out = two * sum;
            // The peak falls by its decay factor unless the new magnitude is higher: 0.8 with a
            // decay of 0.5 and an output of -0.6 gives max(0.4, 0.6) = 0.6.
            peak[r] = max (peak[r] * peakDecay[r], andNot (signBits, out));
            lastOut[r] = out;
            out.store (buffer[n] + r * width);
        }
    }

    for (std::size_t r = 0; r < regs; ++r)
    {
        const std::size_t o = r * width;
        for (std::size_t f = 0; f < formants; ++f)
        {
            s1[r][f].store (fl.s1[f] + o);
            s2[r][f].store (fl.s2[f] + o);
            g[r][f].store (fl.g[f] + o);
            a1[r][f].store (fl.a1[f] + o);
        }
        peak[r].store (st.peak + o);
        lastIn[r].store (st.lastIn + o);
        lastOut[r].store (st.lastOut + o);
        mainG[r].store (st.g + o);
        mainA1[r].store (st.a1 + o);
        mainGk[r].store (st.gk + o);
        mainQ[r].store (st.qGain + o);
    }
    return n;
}

using VowelKernel = int (*) (FilterLanes::Lanes&, FilterLanes::FormantLanes&, float (*)[FilterLanes::numLanes], int,
                             int, unsigned, unsigned, int, int, ModelRun&);

template <int Registers> constexpr std::array<std::array<VowelKernel, 2>, 3> vowelFactors()
{
    return {std::array<VowelKernel, 2>{&runVowelLanes<Registers, 1, false>, &runVowelLanes<Registers, 1, true>},
            std::array<VowelKernel, 2>{&runVowelLanes<Registers, 2, false>, &runVowelLanes<Registers, 2, true>},
            std::array<VowelKernel, 2>{&runVowelLanes<Registers, 4, false>, &runVowelLanes<Registers, 4, true>}};
}

// [registers - 1][factor 1, 2, 4][drives]
constexpr std::array<std::array<std::array<VowelKernel, 2>, 3>, 2> vowelKernels = {vowelFactors<1>(),
                                                                                   vowelFactors<2>()};
#endif
} // namespace

// With states false the filter memories in the lanes stay as they are and only ramps and gains are
// refreshed. Both lanes of a member receive the same ramp.
void FilterLanes::loadFormantLanes (int m, bool states) noexcept
{
    const auto& bank = nodes[m]->formant;
    for (int c = 0; c < 2; ++c)
    {
        const int l = lane[m][c];
        for (int f = 0; f < 4; ++f)
        {
            if (states)
            {
                // A stage keeps its two channels interleaved: channel 0 uses state 0 and 1,
                // channel 1 uses state 2 and 3.
                formantLanes.s1[f][l] = bank.stage[f].state[2 * c];
                formantLanes.s2[f][l] = bank.stage[f].state[2 * c + 1];
            }
            const auto& ramp = bank.ramp[f];
            formantLanes.g[f][l] = ramp.g;
            formantLanes.k[f][l] = ramp.k;
            formantLanes.a1[f][l] = ramp.a1;
            formantLanes.gTarget[f][l] = ramp.gTarget;
            formantLanes.kTarget[f][l] = ramp.kTarget;
            formantLanes.gStep[f][l] = ramp.gStep;
            formantLanes.kStep[f][l] = ramp.kStep;
            formantLanes.steps[f][l] = ramp.steps;
            formantLanes.root[f][l] = bank.rootK[f];
            formantLanes.gain[f][l] = bank.gain[f];
        }
    }
}

// Targets, step sizes and gains are not copied back, because the kernel only reads them.
void FilterLanes::storeFormantRamps (int m) noexcept
{
    // Both lanes of a member step their ramps alike.
    auto& bank = nodes[m]->formant;
    const int l = lane[m][0];
    for (int f = 0; f < 4; ++f)
    {
        auto& ramp = bank.ramp[f];
        ramp.g = formantLanes.g[f][l];
        ramp.k = formantLanes.k[f][l];
        ramp.a1 = formantLanes.a1[f][l];
        ramp.steps = formantLanes.steps[f][l];
        bank.rootK[f] = formantLanes.root[f][l];
    }
}

// Unlike the ramps, the states follow each channel's own signal, so both lanes are copied back, in
// the layout loadFormantLanes reads.
void FilterLanes::storeFormantStates (int m) noexcept
{
    auto& bank = nodes[m]->formant;
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 4; ++f)
        {
            bank.stage[f].state[2 * c] = formantLanes.s1[f][lane[m][c]];
            bank.stage[f].state[2 * c + 1] = formantLanes.s2[f][lane[m][c]];
        }
}

int FilterLanes::runVowels (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping) noexcept
{
#if VANTOREL_WIDE_BUILD
    ModelRun run;
    fillMembers (run);
    // Finds the longest ramp left among the active members. Channel 0's lane is enough, as both
    // lanes hold equal counts.
    int formantRamping = 0;
    for (int m = 0; m < count; ++m)
        if (isActive (m))
            for (int f = 0; f < 4; ++f)
                formantRamping = std::max (formantRamping, (int)formantLanes.steps[f][lane[m][0]]);
    // With 16 steps left and 10 samples to run, 10 are taken here and the other 6 stay in the lane
    // counts.
    formantRamping = std::min (formantRamping, to - from);
    const int f = shape.factor >= 4 ? 2 : (shape.factor >= 2 ? 1 : 0);
    // The table has entries for one and two registers, so registers() must return 1 or 2.
    return vowelKernels[(std::size_t)(registers() - 1)][(std::size_t)f][shape.drives ? 1 : 0](
        lanes, formantLanes, buffer, from, to, gateLanes, pairFirst, ramping, formantRamping, run);
#else
    (void)to, (void)gateLanes, (void)pairFirst, (void)ramping;
    return from;
#endif
}
} // namespace vantorel
