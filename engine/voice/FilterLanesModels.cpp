#include "engine/voice/FilterLanes.h"
#include "engine/voice/FilterLanesKernel.h"
#include "engine/voice/FilterNodeCascadeSpans.h"
#include "engine/voice/FilterNodeSteps.h"
#include "engine/voice/SaturatorPairs.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <array>
#include <cmath>

// The cascade rows beyond the plainest in the lanes: the lanes' loop with the model steps, the
// steps themselves (each the cascade kernel's own code on the member's node, in its order), and
// what a member's lanes hold for them.

namespace vantorel
{
namespace
{
#if VANTOREL_WIDE_BUILD
using namespace filterlanes;
using filtersteps::lossGainFor;
using filtersteps::updateSideCoefficients;

template <typename Each> VANTOREL_ALWAYS_INLINE void forActive (ModelRun& run, Each&& each) noexcept
{
    for (int m = 0; m < run.count; ++m)
        if ((run.active >> m) & 1u)
            each (*run.nodes[m], run.lane[m][0], run.lane[m][1], run.sampleRate[m]);
}

// A member's side sets into its lanes.
VANTOREL_ALWAYS_INLINE void copySideSets (const FilterNodeState& n, FilterLanes::Lanes& st, int l, int r) noexcept
{
    const int lanesOf[2] = {l, r};
    for (int c = 0; c < 2; ++c)
    {
        const auto& set = n.sideCoefficients[c];
        st.sideG[lanesOf[c]] = set.g;
        st.sideGk[lanesOf[c]] = set.g + set.k;
        st.sideA1[lanesOf[c]] = set.a1;
    }
}

// The side pair's coefficients for one member, as the kernel rebuilds them each sample. While a
// sweep has moved the side frequencies by less than the room they had below the retune
// threshold (measureSideRoom, as the single-voice side span keeps it) no tangent can retune,
// so only a moved main k rebuilds the sets and the swept ratio need not be computed.
VANTOREL_ALWAYS_INLINE float updateSideLanes (FilterNodeState& n, FilterLanes::Lanes& st, int l, int r, float sweep,
                                              double sampleRate) noexcept
{
    auto& v = n.voicing;
    const float k = st.k[l];
    const bool sweeping = v.sweeps && sweep > 0.0f;
    const float at = std::min (sweep, 1.0f);
    if (sweeping && !v.comb
        && st.sideScale[l] * (0.75f * std::abs (v.sweepOctaves) * std::abs (st.sideExactSweep[l] - at) + 4.0e-6f)
               < st.sideRoom[l])
    {
        if (k != st.sideSeenK[l])
        {
            st.sideSeenK[l] = k;
            st.sideSeenRatio[l] = -1.0f;
            filtersteps::setSideCoefficients (n.sideCoefficients[0], n.sideCoefficients[0].g, k);
            filtersteps::setSideCoefficients (n.sideCoefficients[1], n.sideCoefficients[1].g, k);
            copySideSets (n, st, l, r);
        }
        return 1.0f; // not needed: no comb hears it
    }
    const float sweepRatio = sweeping ? std::exp2 (v.sweepOctaves * at) : 1.0f;
    if (sweepRatio != st.sideSeenRatio[l] || k != st.sideSeenK[l] || n.cutoffHz != st.sideSeenHz[l])
    {
        st.sideSeenRatio[l] = sweepRatio;
        st.sideSeenK[l] = k;
        st.sideSeenHz[l] = n.cutoffHz;
        updateSideCoefficients (n, 0, sweepRatio, k, sampleRate);
        updateSideCoefficients (n, 1, sweepRatio, k, sampleRate);
        copySideSets (n, st, l, r);
    }
    if (sweeping)
    {
        filtercascade::measureSideRoom (n, sweepRatio, sampleRate, st.sideScale[l], st.sideRoom[l]);
        st.sideExactSweep[l] = at;
    }
    return sweepRatio;
}

// Before the stages, as the cascade kernel takes them: the side pair's coefficients for the
// sweep and the main k, the pre drive, the loss, the hold with its bit reduction and the comb.
template <int Factor, bool Drives>
void preSteps (ModelRun& run, FilterLanes::Lanes& st) noexcept
{
    forActive (run, [&] (FilterNodeState& n, int l, int r, double sampleRate) noexcept {
        auto& v = n.voicing;
        const float sweep = st.sweep[l];
        float sweepRatio = 1.0f;
        if (run.side && run.sideDue == nullptr)
            sweepRatio = updateSideLanes (n, st, l, r, sweep, sampleRate);
        else if (v.sweeps && sweep > 0.0f)
            sweepRatio = std::exp2 (v.sweepOctaves * std::min (sweep, 1.0f));

        float x[2] = {st.x[l], st.x[r]};
        if constexpr (Drives)
            runSaturatorPair<Factor> (n.preDrive[0], n.preDrive[1], x[0], x[1], v.pre);
        if (v.loss)
        {
            const auto gain = lossGainFor (v, n.cutoffHz);
            x[0] *= gain;
            x[1] *= gain;
        }
        if (v.sampleHold)
            for (int c = 0; c < 2; ++c)
            {
                x[c] = sampleAndHold (n.hold, c, x[c], n.cutoffHz, v.holdFactor, sampleRate);
                if (v.bitSteps > 0.0f)
                    x[c] = std::round (x[c] * v.bitSteps) / v.bitSteps;
            }
        if (v.comb)
            for (int c = 0; c < 2; ++c)
                x[c] = combTick (n.comb, c, x[c], n.cutoffHz, v.combRatio[c] * sweepRatio, v.combFeedback, sampleRate);
        st.x[l] = x[0];
        st.x[r] = x[1];
    });
}

// The side update of the members whose sets are due, before a run's first sample where no lane
// sweeps; followSideK keeps them from there (both lanes of a member see one k).
void sideDueStep (ModelRun& run, FilterLanes::Lanes& st) noexcept
{
    for (int m = 0; m < run.count; ++m)
        if ((run.due >> m) & 1u)
        {
            const int l = run.lane[m][0], r = run.lane[m][1];
            updateSideLanes (*run.nodes[m], st, l, r, st.sweep[l], run.sampleRate[m]);
            st.sideSeenK[r] = st.sideSeenK[l];
        }
}

// The shape in front of stage s >= 1.
template <int Factor, int Shape>
void betweenStep (ModelRun& run, FilterLanes::Lanes& st, int s) noexcept
{
    forActive (run, [&] (FilterNodeState& n, int l, int r, double) noexcept {
        const StageShapeCurve<Shape> curve (n.voicing.betweenDepth);
        runSaturatorPair<Factor> (n.between[s - 1][0], n.between[s - 1][1], st.x[l], st.x[r], curve);
    });
}

template <int Factor>
void postStep (ModelRun& run, FilterLanes::Lanes& st) noexcept
{
    forActive (run, [&] (FilterNodeState& n, int l, int r, double) noexcept {
        runSaturatorPair<Factor> (n.postDrive[0], n.postDrive[1], st.x[l], st.x[r], n.voicing.post);
    });
}

template <int Factor> constexpr std::array<ModelRun::BetweenStep, 5> betweenRow()
{
    return {nullptr, &betweenStep<Factor, 1>, &betweenStep<Factor, 2>, &betweenStep<Factor, 3>,
            &betweenStep<Factor, 4>};
}

// [factor 1, 2, 4]
constexpr std::array<std::array<ModelRun::Step, 2>, 3> preStepKernels = {
    std::array<ModelRun::Step, 2>{&preSteps<1, false>, &preSteps<1, true>},
    std::array<ModelRun::Step, 2>{&preSteps<2, false>, &preSteps<2, true>},
    std::array<ModelRun::Step, 2>{&preSteps<4, false>, &preSteps<4, true>}};
constexpr std::array<std::array<ModelRun::BetweenStep, 5>, 3> betweenKernels = {betweenRow<1>(), betweenRow<2>(),
                                                                                betweenRow<4>()};
constexpr std::array<ModelRun::Step, 3> postKernels = {&postStep<1>, &postStep<2>, &postStep<4>};

template <int Registers, int Stages, int Mix, bool Sweeps> constexpr std::array<LanesKernel, 3> modelResponses()
{
    return {&runLanes<Registers, Stages, Mix, filterLowPass, Sweeps, true, true>,
            &runLanes<Registers, Stages, Mix, filterBandPass, Sweeps, true, true>,
            &runLanes<Registers, Stages, Mix, filterHighPass, Sweeps, true, true>};
}

template <int Registers, int Stages, bool Sweeps> constexpr std::array<std::array<LanesKernel, 3>, 3> modelMixes()
{
    return {modelResponses<Registers, Stages, mixWithQ, Sweeps>(), modelResponses<Registers, Stages, mixPureWet, Sweeps>(),
            modelResponses<Registers, Stages, mixWithoutQ, Sweeps>()};
}

using ModelStageRows = std::array<std::array<std::array<LanesKernel, 3>, 3>, maxFilterStages>;

template <int Registers, bool Sweeps> constexpr ModelStageRows modelStages()
{
    return {modelMixes<Registers, 1, Sweeps>(), modelMixes<Registers, 2, Sweeps>(), modelMixes<Registers, 3, Sweeps>(),
            modelMixes<Registers, 4, Sweeps>()};
}

// [registers - 1][sweeps][stages - 1][mix][response]; whether the gates are looked at is the
// run's (ModelRun::gated), a branch the samples all take alike.
constexpr std::array<std::array<ModelStageRows, 2>, 2> modelKernels = {
    std::array<ModelStageRows, 2>{modelStages<1, false>(), modelStages<1, true>()},
    std::array<ModelStageRows, 2>{modelStages<2, false>(), modelStages<2, true>()}};

int factorIndex (int factor) noexcept
{
    return factor >= 4 ? 2 : (factor >= 2 ? 1 : 0);
}
#endif

// One response for the stages (and one for the side stages where the row has them).
bool oneResponse (const SvfStageState* stages, int count, int& response) noexcept
{
    response = stages[0].response;
    bool one = response >= filterLowPass && response <= filterHighPass;
    for (int s = 1; s < count; ++s)
        one = one && stages[s].response == response;
    return one;
}
} // namespace

int laneCascadeBudget (const FilterNodeState& node, const FilterNodeBlock& block, float character, float drive,
                       float amount, PlainCascadeShape& shape) noexcept
{
    const int plain = plainCascadeBudget (node, block, character, drive, amount, shape);
    if (plain >= 0)
        return plain;
    const auto& v = node.voicing;
    // The note comb and the vowel bank: one stage's worth of fields, the kind saying what runs.
    const auto kind = filterModel (v.model).kind;
    if (v.prepared && !block.noteless && kind != FilterModelKind::Cascade)
    {
        NoteCombRun run;
        if (!filterNodeSpanSteady (node, block, clamp01 (character), clamp01 (drive), clamp01 (amount))
            || (kind == FilterModelKind::NoteComb && !noteCombRunOf (node, block.sampleRate, run)))
            return -1;
        PlainCascadeShape s;
        s.stages = 1;
        s.kind = kind;
        if (kind == FilterModelKind::Formant)
        {
            s.factor = v.factor;
            s.drives = v.factor > 1 || !v.pre.bypassed;
        }
        shape = s;
        return std::max (node.refreshCountdown - 1, 0);
    }
    if (!v.prepared || v.stages < 1 || v.stages > maxFilterStages || block.noteless
        || filterModel (v.model).kind != FilterModelKind::Cascade
        || !filterNodeSpanSteady (node, block, clamp01 (character), clamp01 (drive), clamp01 (amount)))
        return -1;
    PlainCascadeShape s;
    int sideResponse = 0;
    if (!oneResponse (node.stage, v.stages, s.response) || (v.side && !oneResponse (node.side, 2, sideResponse)))
        return -1;
    s.stages = v.stages;
    s.pureWet = v.mix.wet == 1.0f && v.mix.dry == 0.0f && !v.mix.divideByQ;
    s.factor = v.factor;
    s.between = v.stages > 1 ? std::clamp ((int)filterModel (v.model).stageShape, 0, 4) : 0;
    s.drives = v.factor > 1 || !v.pre.bypassed || !v.post.bypassed;
    s.side = v.side;
    s.sideResponse = v.side ? sideResponse : 0;
    s.loss = v.loss;
    s.hold = v.sampleHold;
    s.comb = v.comb;
    shape = s;
    return std::max (node.refreshCountdown - 1, 0);
}

void FilterLanes::loadModelLanes (int m, bool states) noexcept
{
    const auto& n = *nodes[m];
    if (shape.kind == FilterModelKind::NoteComb)
    {
        // What the comb holds to until the next refresh, which loads it again.
        NoteCombRun run{};
        combPasses[m] = !noteCombRunOf (n, sampleRate[m], run);
        for (int c = 0; c < 2; ++c)
        {
            const int l = lane[m][c];
            if (states)
                lanes.damp[l] = n.noteComb.damp[c];
            lanes.dampRoot[l] = run.dampingRoot;
            lanes.combFeedback[l] = run.feedback;
            lanes.combGain[l] = run.gain;
            lanes.combWhole[l] = run.delay[c].whole;
            lanes.combFraction[l] = run.delay[c].fraction;
        }
        return;
    }
    if (shape.kind == FilterModelKind::Formant)
    {
        loadFormantLanes (m, states);
        return;
    }
    sideDue |= 1u << m;
    for (int c = 0; c < 2; ++c)
    {
        const int l = lane[m][c];
        if (states)
        {
            lanes.side1[l] = n.side[c].state[2 * c];
            lanes.side2[l] = n.side[c].state[2 * c + 1];
        }
        const auto& set = n.sideCoefficients[c];
        lanes.sideG[l] = set.g;
        lanes.sideGk[l] = set.g + set.k;
        lanes.sideA1[l] = set.a1;
        lanes.sideLevel[l] = n.voicing.side ? n.voicing.sideLevel : 0.0f;
        // Nothing seen and no room: the first sample updates the side coefficients.
        lanes.sideSeenRatio[l] = lanes.sideSeenK[l] = lanes.sideSeenHz[l] = -1.0f;
        lanes.sideRoom[l] = -1.0f;
    }
}

void FilterLanes::storeModelCoefficients (int m) noexcept
{
    if (shape.kind == FilterModelKind::Formant)
        storeFormantRamps (m);
    if (!shape.side)
        return;
    // The sets as the side update would have left them for the last k the lanes followed.
    auto& n = *nodes[m];
    const float k = lanes.sideSeenK[lane[m][0]];
    for (auto& set : n.sideCoefficients)
        filtersteps::setSideCoefficients (set, set.g, k);
}

void FilterLanes::storeModelLanes (int m) noexcept
{
    auto& n = *nodes[m];
    if (shape.kind == FilterModelKind::NoteComb)
    {
        for (int c = 0; c < 2; ++c)
            n.noteComb.damp[c] = lanes.damp[lane[m][c]];
        return;
    }
    if (shape.kind == FilterModelKind::Formant)
    {
        storeFormantStates (m);
        storeFormantRamps (m);
        return;
    }
    for (int c = 0; c < 2; ++c)
    {
        const int l = lane[m][c];
        n.side[c].state[2 * c] = lanes.side1[l];
        n.side[c].state[2 * c + 1] = lanes.side2[l];
    }
}

int FilterLanes::runModels (int from, int to, unsigned gateLanes, unsigned pairFirst, int ramping, bool sweeps,
                            int mix, int response, bool gated) noexcept
{
#if VANTOREL_WIDE_BUILD
    ModelRun run;
    run.gated = gated;
    const auto f = (std::size_t)factorIndex (shape.factor);
    const bool sideInLanes = shape.side && !sweeps;
    run.pre = (shape.side && !sideInLanes) || shape.loss || shape.hold || shape.comb || shape.drives
                  ? preStepKernels[f][shape.drives ? 1 : 0]
                  : nullptr;
    run.between = betweenKernels[f][(std::size_t)std::clamp (shape.between, 0, 4)];
    run.post = shape.drives ? postKernels[f] : nullptr;
    run.side = shape.side;
    run.sideResponse = shape.sideResponse;
    fillMembers (run);
    if (sideInLanes)
    {
        run.sideDue = &sideDueStep;
        run.due = sideDue & activeMembers;
    }
    const int stop = modelKernels[(std::size_t)(registers() - 1)][sweeps ? 1 : 0][(std::size_t)(shape.stages - 1)]
                                 [(std::size_t)mix][(std::size_t)response](lanes, buffer, from, to, gateLanes,
                                                                           pairFirst, ramping, &run);
    // A run that took its first sample left the sets it followed current, and one that swept
    // them member by member leaves them to be rebuilt for a run without sweeps.
    if (shape.side && stop > from)
        sideDue = sideInLanes ? sideDue & ~activeMembers : sideDue | activeMembers;
    return stop;
#else
    (void)to;
    (void)gateLanes;
    (void)pairFirst;
    (void)ramping;
    (void)sweeps;
    (void)mix;
    (void)response;
    (void)gated;
    return from;
#endif
}
} // namespace vantorel
