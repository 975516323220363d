/*
 * Runs a voice's filters over a chunk and adds their outputs into the lanes, the serial sum or
 * other filters' inputs. beginFilters chooses between no pass, a stretchwise pass and a per-sample
 * pass, and brings inputs to a fifth or marks them to be scaled later. In the stretchwise pass
 * renderFilter runs the first filter in place in filterOut, and finishFiltersAndLanes then
 * finishes that stage and runs the later ones through the same buffer. filterPrevious carries the
 * last output of a filter across samples and chunks for feedback, and the bits of unscaledInputs
 * tell which inputs are still at full scale.
 */
#include "engine/voice/VantorelVoice.h"

#include "engine/core/DspMath.h"
#include "engine/voice/VoiceStageHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/SimdLayer.h"

// The voice's filter pass: the filter nodes in the plan's order over a stretch, sample by
// sample where feedback reaches a filter within the sample, else each node over the whole
// stretch, and the sums their outputs add into.

namespace vantorel
{
using voicestages::isFilterModule;
using voicestages::mixInDry;

namespace
{

// The lane a filter's route to a module adds into, or -1 (the serial lane and other filters
// are summed apart).
inline int laneOfModule (int m) noexcept
{
    switch (m)
    {
        case moduleFxBusA: return voiceLaneBusA;
        case moduleFxBusB: return voiceLaneBusB;
        case moduleMasterFilter: return voiceLaneMaster;
        case moduleOut: return voiceLaneDirect;
        default: return -1;
    }
}

// The tanh keeps what is fed back within -1 to 1 however large the amount or the output grows. An
// amount of 0.5 on a sample of 1 gives tanh(0.8), about 0.66.
inline float feedbackShape (float amount, float x) noexcept
{
    return std::tanh (amount * x * 1.6f);
}

#if VANTOREL_WIDE_BUILD
// Handles whole groups of eight and returns the first index it left alone: a length of 20 returns
// 16, and the caller's scalar loop does 16 to 19.
VANTOREL_WIDE int scaleFilterInputWide (float* in, float* out, int length) noexcept
{
    using simd::F8;
    const F8 fifth = F8::splat (0.2f);
    int n = 0;
    if (out != nullptr)
        for (; n + 8 <= length; n += 8)
        {
            const F8 x = F8::loadu (in + n) * fifth;
            x.storeu (in + n);
            x.storeu (out + n);
        }
    else
        for (; n + 8 <= length; n += 8)
            (F8::loadu (in + n) * fifth).storeu (in + n);
    return n;
}
#endif

// A filter's input scaled by 0.2 in place, and copied to out when given (a filter's stretch
// starts as its input).
inline void scaleFilterInput (float* in, float* out, int length, bool wide) noexcept
{
    int n = 0;
#if VANTOREL_WIDE_BUILD
    if (wide)
        n = scaleFilterInputWide (in, out, length);
#else
    (void)wide;
#endif
    // The input is scaled even when there is a copy, because a dry share is later mixed from the
    // input itself and has to match the level the node heard.
    if (out != nullptr)
        for (; n < length; ++n)
            out[n] = in[n] *= 0.2f;
    else
        for (; n < length; ++n)
            in[n] *= 0.2f;
}

#if VANTOREL_WIDE_BUILD
// Eight samples to a register with the scalar loops' operations (a product, then a sum: no
// fused multiply-add); each returns where the scalar tail starts.
VANTOREL_WIDE int addRowsTimesWide (float* sumL, float* sumR, const float* xL, const float* xR, float gl, float gr,
                                    int length) noexcept
{
    using simd::F8;
    const F8 glv = F8::splat (gl), grv = F8::splat (gr);
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        (F8::loadu (sumL + n) + F8::loadu (xL + n) * glv).storeu (sumL + n);
        (F8::loadu (sumR + n) + F8::loadu (xR + n) * grv).storeu (sumR + n);
    }
    return n;
}

VANTOREL_WIDE int addRowsWide (float* sumL, float* sumR, const float* xL, const float* xR, int length) noexcept
{
    using simd::F8;
    int n = 0;
    for (; n + 8 <= length; n += 8)
    {
        (F8::loadu (sumL + n) + F8::loadu (xL + n)).storeu (sumL + n);
        (F8::loadu (sumR + n) + F8::loadu (xR + n)).storeu (sumR + n);
    }
    return n;
}
#endif

// sum += x * gain per channel: the product rounded, then the sum, as a scaled row added later.
inline void addRowsTimes (float* sumL, float* sumR, const float* xL, const float* xR, float gl, float gr,
                          int length, bool wide) noexcept
{
    int n = 0;
#if VANTOREL_WIDE_BUILD
    if (wide)
        n = addRowsTimesWide (sumL, sumR, xL, xR, gl, gr, length);
#else
    (void)wide;
#endif
    for (; n < length; ++n)
    {
        sumL[n] += xL[n] * gl;
        sumR[n] += xR[n] * gr;
    }
}

inline void addRows (float* sumL, float* sumR, const float* xL, const float* xR, int length, bool wide) noexcept
{
    int n = 0;
#if VANTOREL_WIDE_BUILD
    if (wide)
        n = addRowsWide (sumL, sumR, xL, xR, length);
#else
    (void)wide;
#endif
    for (; n < length; ++n)
    {
        sumL[n] += xL[n];
        sumR[n] += xR[n];
    }
}
} // namespace

//==============================================================================
// What the node reads of its parameters for one sample.
struct VantorelVoice::NodeValues
{
    // Points at the five streams prepareFilterNodeValues set up for one filter, so the indices
    // below must follow its order. n counts from the start of the chunk, not of the render call.
    const StretchValue* stream;
    int n;
    float characterValue, driveValue;

    float character() const noexcept { return characterValue; }
    float drive() const noexcept { return driveValue; }
    float amount() const noexcept { return stream[0].at (n); }
    float cutoff() const noexcept { return stream[1].at (n); }
    float envAmount() const noexcept { return stream[2].at (n); }
    float velocityAmount() const noexcept { return stream[3].at (n); }
    float resonance() const noexcept { return stream[4].at (n); }
};

// Works from sampleIndex, so the caller must set that first. It also writes the sample's envelope
// level into the filter's block, which the node functions read beside the returned values; calling
// it is therefore part of preparing a sample, not a pure read.
VantorelVoice::NodeValues VantorelVoice::nodeValuesAt (int filter) noexcept
{
    const int n = sampleIndex - area->start;
    // The envelope row is read one entry ahead of the sample's index, so the chunk's first sample
    // takes entry 1.
    filterBlocks[filter].envelopeLevel = area->envelope[firstFilterEnvelopeSlot + filter][n + 1];
    return {nodeStream[filter], n, nodeCharacter[filter], nodeDrive[filter]};
}

void VantorelVoice::processFilterNode (int filter, float* left, float* right) noexcept
{
    auto values = nodeValuesAt (filter);
    vantorel::processFilterNode (filterNodes[filter], filterBlocks[filter], values, *left, *right, combPool);
}

// First half of a sample split in two: it moves sampleIndex to sample n, refreshes the node and
// hands the result out in frame. finishNodeSample is the other half. The return value says whether
// plainSampleFollows accepts the sample with drive and amount clamped to 0 to 1.
bool VantorelVoice::refreshNodeForLanes (int filter, int n, FilterNodeFrame& frame, FilterRefreshShare* share) noexcept
{
    sampleIndex = area->start + n;
    auto values = nodeValuesAt (filter);
    auto& node = filterNodes[filter];
    const auto& block = filterBlocks[filter];
    frame = refreshFilterNodeSample (node, block, values, share);
    return plainSampleFollows (node, block, frame, clamp01 (values.drive()), clamp01 (values.amount()));
}

// Runs the node with a frame refreshNodeForLanes made. It does not set sampleIndex itself, so it
// must be called while that still points at the frame's sample.
void VantorelVoice::finishNodeSample (int filter, const FilterNodeFrame& frame, float* left, float* right) noexcept
{
    auto values = nodeValuesAt (filter);
    runFilterNode (filterNodes[filter], filterBlocks[filter], frame, clamp01 (values.drive()),
                   clamp01 (values.amount()), *left, *right, combPool);
}

// Works in place: left and right hold the input on entry and the output on return. Samples before
// from are left as they are.
void VantorelVoice::runFilterNodeStretch (int filter, float* left, float* right, int length, int from) noexcept
{
    auto& node = filterNodes[filter];
    const auto& amount = nodeStream[filter][0];
    for (int n = from; n < length;)
    {
        // A sample is skipped when both channels are zero and the node's peak has fallen to 1.0e-5
        // or below. The zeros already in the buffer then stand as the output; a node still ringing
        // keeps running on zero input.
        if (!(left[n] != 0.0f || right[n] != 0.0f || node.peak > 1.0e-5f))
        {
            ++n;
            continue;
        }

        // Tries to take many samples in one call and reports how many it did. Zero means the
        // sample at n needs the full single-sample path below, after which the span is tried
        // again. If it returns 0 at n = 0 and then 31 at n = 1, the loop goes on at 32. Both paths
        // advance n, so the loop ends.
        const int run = runFilterNodeSpan (node, filterBlocks[filter], nodeCharacter[filter], nodeDrive[filter],
                                           amount.values + n * amount.step, amount.step, left + n, right + n,
                                           length - n, combPool);
        if (run > 0)
        {
            n += run;
            continue;
        }

        sampleIndex = area->start + n;
        processFilterNode (filter, left + n, right + n);
        ++n;
    }
}

// Whole stretches are possible only if no filter input depends on an output from the same stretch.
// Back edges, return routes and a positive self-feedback on a filter that is on all rule it out.
bool VantorelVoice::filtersRunStretchwise (int length) const noexcept
{
    if (area->routing.backEdgeCount > 0 || area->routing.returnRouteCount > 0)
        return false;

    // One unclaimed comb is fine, since nothing competes with it. With two, running one filter
    // over the whole stretch before the other could change which of them claims first.
    int combsToClaim = 0;
    for (int o = 0; o < area->routing.filterOrderCount; ++o)
    {
        const int f = area->routing.filterOrder[o];
        const auto& r = area->routing.filterRouting[f];
        if (!r.on)
            continue;
        // Two note combs still to claim from the pool claim in sample order per sample.
        const int model = std::clamp (filterBlocks[f].model, 0, numFilterModels - 1);
        if (filterModel (model).kind == FilterModelKind::NoteComb && filterNodes[f].noteComb.buffer == nullptr
            && ++combsToClaim > 1)
            return false;
        // A constant needs one look; a per-sample row must be searched, because a single positive
        // value is enough to need the sample walk.
        if (r.feedback.step == 0)
        {
            if (r.feedback.at (0) > 0.0f)
                return false;
        }
        else
        {
            for (int n = 0; n < length; ++n)
                if (r.feedback.at (n) > 0.0f)
                    return false;
        }
    }
    return true;
}

// True when the serial lane would be nothing but the first filter's output times one gain per
// channel, so that the output can stand in for the lane. The gains are written only on true. Every
// other contributor has to be ruled out: direct sources, note effects, a dry share, bus sends and
// the later filters.
bool VantorelVoice::serialIsFirstFilter (float& gainLeft, float& gainRight) const noexcept
{
    const auto& chunk = *area;
    if (filterPass != FilterPass::stretchwise || stretchFilter < 0 || chunk.routing.filterOrderCount < 1
        || chunk.routing.filterOrder[0] != stretchFilter || chunk.serialDirectTouched || noteFx.entryCount() > 0)
        return false;
    const int first = stretchFilter;
    const auto& r = chunk.routing.filterRouting[first];
    // A per-sample row does not count as idle even if its values are all zero, since only the
    // constant case is checked. The threshold is the one finishFilterStage uses for its sends.
    const auto idle = [] (const StretchValue& v) { return v.step == 0 && !(v.at (0) > 1.0e-4f); };
    if (!r.on || r.mix.step != 0 || r.mix.at (0) < 0.9999f || r.targetCount != 1 || r.targets[0] != moduleFxSerial
        || !idle (r.busA) || !idle (r.busB))
        return false;
    // An off filter passes its input on, so a later filter must be off and also have an input
    // nothing wrote.
    for (int o = 1; o < chunk.routing.filterOrderCount; ++o)
    {
        const int f = chunk.routing.filterOrder[o];
        if (chunk.routing.filterRouting[f].on || chunk.filterInTouched[f])
            return false;
    }
    // After two entries per signal source come three left gains, then three right gains, one per
    // filter. Without a table the gain is 1.
    const float* gains = engine->sourceMixGains;
    gainLeft = gains != nullptr ? gains[2 * numSignalSources + first] : 1.0f;
    gainRight = gains != nullptr ? gains[2 * numSignalSources + 3 + first] : 1.0f;
    return true;
}

// Takes the filters from position from in the order. A stage is prepared, run if it has a node to
// run, then finished, and it must be finished before the next is prepared: all stages share
// filterOut, and finishing also adds to the inputs of later filters.
void VantorelVoice::runFiltersStretchwise (int length, int from) noexcept
{
    // The first filter in the order has already run over its stretch (renderFilter), in place.
    beginStretchwise (from);
    for (int o = from; o < area->routing.filterOrderCount; ++o)
    {
        const int f = prepareFilterStage (o, length);
        if (f >= 0)
        {
            // prepareFilterStage may have put off scaling the input; the node is about to read
            // filterOut, so it has to be filled now. Without a pending input this does nothing.
            settleFirstInput (length, true);
            runFilterNodeStretch (f, area->filterOut[0], area->filterOut[1], length);
        }
        finishFilterStage (o, length);
    }
    endStretchwise (length);
}

void VantorelVoice::beginStretchwise (int from) noexcept
{
    // Each filter's input for the stretch: its sources' share, then what the filters before it
    // in the order route into it, added in place in the order the per-sample walk adds them
    // (what the stretch adds is cleared with it). An input nothing wrote holds zeros, and an
    // off filter with such an input gives zeros: adding them would change no sum (up to the
    // sign of a zero), so only the marks they would set are set.
    auto& chunk = *area;
    auto& marks = stretchwiseMarks;
    for (int f = 0; f < 3; ++f)
    {
        marks.done[f] = false;
        marks.silent[f] = !chunk.filterInTouched[f];
    }
    // Filters before from count as run, so a route back into one of them adds nothing.
    for (int o = 0; o < from && o < chunk.routing.filterOrderCount; ++o)
        marks.done[chunk.routing.filterOrder[o]] = true;
}

void VantorelVoice::settleUnscaledInput (int g, int length) noexcept
{
    // An input beginFilters left at full scale takes its fifth before anything adds to it or
    // reads it whole; an off filter's sums take it on the way. Input copies are made first.
    settleInputCopies();
    if (((unscaledInputs >> g) & 1u) == 0)
        return;
    // Clearing the bit makes a second call harmless; scaling twice would leave the input at 0.04
    // instead of 0.2.
    unscaledInputs = (std::uint8_t)(unscaledInputs & ~(1u << g));
    const bool wide = wideOn();
    scaleFilterInput (area->filterIn[g][0], nullptr, length, wide);
    scaleFilterInput (area->filterIn[g][1], nullptr, length, wide);
}

// Returns the filter whose node still has to run over filterOut, or -1 when there is none: the
// filter is off, or it is the first in the order, which renderFilter has run. A returned filter's
// input is in filterOut, unless it was left pending for settleFirstInput.
int VantorelVoice::prepareFilterStage (int o, int length) noexcept
{
    auto& chunk = *area;
    const int f = chunk.routing.filterOrder[o];
    const auto& r = chunk.routing.filterRouting[f];
    if (!r.on)
        return -1;
    if (o == 0)
    {
        // With a mix below full, finishing the stage blends in the input as the dry share, so it
        // must be at a fifth by then. At full mix the input is not needed again.
        if (r.mix.step != 0 || r.mix.at (0) < 0.9999f)
            settleUnscaledInput (f, length);
        return -1;
    }
    // A later filter's stretch runs in filterOut, which the filters before it are done with; an
    // input still at full scale takes its fifth on the way there. A group's lanes take it at a
    // fifth themselves where nothing reads it but the node (full mix): it stays unscaled.
    const bool wide = wideOn();
    if (((unscaledInputs >> f) & 1u) != 0)
    {
        // The bit in unscaledInputs stays set here; settleFirstInput clears it if the input does
        // go into filterOut.
        if (deferFirstInput && r.mix.step == 0 && r.mix.at (0) >= 0.9999f)
        {
            firstInputPending = true;
            pendingInput = (std::int8_t)f;
            return f;
        }
        unscaledInputs = (std::uint8_t)(unscaledInputs & ~(1u << f));
        // Copies of the input must be made before the scaling below, which changes the input in
        // place as well as filling filterOut.
        settleInputCopies();
        scaleFilterInput (chunk.filterIn[f][0], chunk.filterOut[0], length, wide);
        scaleFilterInput (chunk.filterIn[f][1], chunk.filterOut[1], length, wide);
        return f;
    }
    // With its bit clear, the input is already at a fifth or was filled by filter outputs alone,
    // so it is copied without scaling.
    std::memcpy (chunk.filterOut[0], filterInput (f, 0), sizeof (float) * (std::size_t)length);
    std::memcpy (chunk.filterOut[1], filterInput (f, 1), sizeof (float) * (std::size_t)length);
    return f;
}

// Finds the single sum a stage goes into, with its gains, so that a caller can add the output
// there directly. False means the stage needs the full finishFilterStage: it has a dry share, a
// bus send, no gains, or other than one target with a sum. The sum and gain arguments are then
// left unset.
bool VantorelVoice::stageSumFromLanes (int o, int length, float*& sumLeft, float*& sumRight, float& gainLeft,
                                       float& gainRight) noexcept
{
    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    const int f = chunk.routing.filterOrder[o];
    const auto& r = chunk.routing.filterRouting[f];
    const auto idle = [] (const StretchValue& v) { return v.step == 0 && !(v.at (0) > 1.0e-4f); };
    if (!r.on || gains == nullptr || r.mix.step != 0 || r.mix.at (0) < 0.9999f || r.targetCount != 1
        || !idle (r.busA) || !idle (r.busB))
        return false;
    const int to = r.targets[0];
    const int lane = laneOfModule (to);
    if (lane >= 0)
    {
        sumLeft = chunk.lanes[lane][0];
        sumRight = chunk.lanes[lane][1];
    }
    else if (to == moduleFxSerial)
    {
        sumLeft = chunk.serialFromFilters[0];
        sumRight = chunk.serialFromFilters[1];
    }
    else if (isFilterModule (to) && !stretchwiseMarks.done[to - moduleFilter1])
    {
        // What finishFilterStage does to the input before it adds.
        const int g = to - moduleFilter1;
        // The sum must be at a fifth before anything is added. An input of 1 with 0.5 routed into
        // it should become 0.2 + 0.5 = 0.7; scaling after the add would give 0.3.
        settleUnscaledInput (g, length);
        sumLeft = chunk.filterIn[g][0];
        sumRight = chunk.filterIn[g][1];
    }
    else
        return false;
    gainLeft = gains[2 * numSignalSources + f];
    gainRight = gains[2 * numSignalSources + 3 + f];
    return true;
}

// Turns a stage's output into its contributions: dry share, filter gain, bus sends, then targets.
// An off filter passes its input through without gain. With lanesLast the output has already been
// added to its sum, so the target loop sets marks but adds no samples, and lanesLast supplies the
// last left and right output.
void VantorelVoice::finishFilterStage (int o, int length, const float* lanesLast) noexcept
{
    auto& chunk = *area;
    auto& marks = stretchwiseMarks;
    const int f = chunk.routing.filterOrder[o];
    const auto& r = chunk.routing.filterRouting[f];
    // An off filter whose input nothing wrote. Filters routed into it earlier in the pass clear
    // the silent mark, so this is known only once its turn comes.
    const bool zeros = !r.on && marks.silent[f];
    // Sends that vary per sample take the long way, because whether the lane is marked depends on
    // finding a value above the threshold.
    if (zeros && r.busA.step == 0 && r.busB.step == 0)
    {
        // Zeros add nothing to any sum: only the lanes they reach are marked.
        filterPrevious[f][0] = filterPrevious[f][1] = 0.0f;
        marks.done[f] = true;
        if (r.busA.at (0) > 1.0e-4f)
            chunk.laneTouched[voiceLaneBusA] = true;
        if (r.busB.at (0) > 1.0e-4f)
            chunk.laneTouched[voiceLaneBusB] = true;
        for (int t = 0; t < r.targetCount; ++t)
        {
            const int lane = laneOfModule (r.targets[t]);
            if (lane >= 0)
                chunk.laneTouched[lane] = true;
        }
        return;
    }
    if (lanesLast == nullptr)
        settleInputCopies(); // this may read the input or add to a filter's
    const bool wide = wideOn();
    const float* gains = engine->sourceMixGains;
    const float* inL = chunk.filterIn[f][0];
    const float* inR = chunk.filterIn[f][1];
    const float* outL = inL;
    const float* outR = inR;
    // A stretch that goes into one sum only takes its gain on the way there.
    const auto idle = [] (const StretchValue& v) { return v.step == 0 && !(v.at (0) > 1.0e-4f); };
    const bool gainOnTheWay = r.on && gains != nullptr && r.targetCount == 1 && idle (r.busA) && idle (r.busB);
    const float gl = gains != nullptr ? gains[2 * numSignalSources + f] : 1.0f;
    const float gr = gains != nullptr ? gains[2 * numSignalSources + 3 + f] : 1.0f;

    if (r.on)
    {
        float* wetL = chunk.filterOut[0];
        float* wetR = chunk.filterOut[1];
        // Taken before the dry share and the gain, as in the per-sample walk, so feedback hears
        // the bare node output whichever pass ran the chunk before.
        filterPrevious[f][0] = lanesLast != nullptr ? lanesLast[0] : wetL[length - 1];
        filterPrevious[f][1] = lanesLast != nullptr ? lanesLast[1] : wetR[length - 1];

        mixInDry (r.mix, inL, inR, wetL, wetR, length);
        if (gains != nullptr && !gainOnTheWay)
            for (int n = 0; n < length; ++n)
            {
                wetL[n] *= gl;
                wetR[n] *= gr;
            }
        outL = wetL;
        outR = wetR;
    }
    else
    {
        filterPrevious[f][0] = filterPrevious[f][1] = 0.0f;
    }
    // Set before the targets are walked, so a route from the filter to itself adds nothing either.
    marks.done[f] = true;

    // Adds the stage's output to a bus lane at the send's amount. Amounts of 1.0e-4 or less add
    // nothing and leave the lane unmarked.
    const auto send = [&] (const StretchValue& amount, int lane)
    {
        float* sumL = chunk.lanes[lane][0];
        float* sumR = chunk.lanes[lane][1];
        if (amount.step == 0)
        {
            const float a = amount.at (0);
            if (!(a > 1.0e-4f))
                return;
            chunk.laneTouched[lane] = true;
            if (zeros)
                return;
            // outL and outR point into the input when the filter is off, so scaling it in place
            // brings what is sent to a fifth. That also clears the bit, and the target loop below
            // then adds the input as it stands instead of scaling it again.
            if (!r.on)
                settleUnscaledInput (f, length);
            for (int n = 0; n < length; ++n)
            {
                sumL[n] += outL[n] * a;
                sumR[n] += outR[n] * a;
            }
            return;
        }
        for (int n = 0; n < length; ++n)
        {
            const float a = amount.at (n);
            if (a > 1.0e-4f)
            {
                // The lane is marked at the first sample loud enough to count; for a silent filter
                // that mark is all there is to do.
                chunk.laneTouched[lane] = true;
                if (zeros)
                    return;
                if (!r.on)
                    settleUnscaledInput (f, length);
                sumL[n] += outL[n] * a;
                sumR[n] += outR[n] * a;
            }
        }
    };
    send (r.busA, voiceLaneBusA);
    send (r.busB, voiceLaneBusB);

    for (int t = 0; t < r.targetCount; ++t)
    {
        const int to = r.targets[t];
        float* sumL = nullptr;
        float* sumR = nullptr;
        const int lane = laneOfModule (to);
        if (to == moduleFxSerial)
        {
            sumL = chunk.serialFromFilters[0];
            sumR = chunk.serialFromFilters[1];
            chunk.serialFromFiltersTouched = chunk.serialFromFiltersTouched || !zeros;
        }
        else if (isFilterModule (to) && !marks.done[to - moduleFilter1])
        {
            // A filter already run this sample never hears it.
            const int g = to - moduleFilter1;
            sumL = chunk.filterIn[g][0];
            sumR = chunk.filterIn[g][1];
            if (!zeros)
            {
                // The target's input may still be at full scale, while the output added to it
                // derives from a scaled input, so the two must be brought to one level first.
                settleUnscaledInput (g, length);
                // The target now has something to pass on, so its own stage must not take the
                // shortcut for silent filters.
                marks.silent[g] = false, chunk.filterInTouched[g] = true;
            }
        }
        if (lane >= 0)
        {
            sumL = chunk.lanes[lane][0];
            sumR = chunk.lanes[lane][1];
            chunk.laneTouched[lane] = true;
        }
        if (sumL == nullptr || zeros || lanesLast != nullptr)
            continue;
        // The level still missing is applied here: the filter's gain if it was put off, a fifth
        // for an off filter's input still at full scale, or nothing. An off filter does not reach
        // the first case, because gainOnTheWay needs r.on.
        if (gainOnTheWay)
            addRowsTimes (sumL, sumR, outL, outR, gl, gr, length, wide);
        else if (!r.on && ((unscaledInputs >> f) & 1u) != 0)
            addRowsTimes (sumL, sumR, outL, outR, 0.2f, 0.2f, length, wide);
        else
            addRows (sumL, sumR, outL, outR, length, wide);
    }
}

void VantorelVoice::endStretchwise (int length) noexcept
{
    // Leaves sampleIndex on the chunk's last sample, where the per-sample walk would have left it.
    sampleIndex = area->start + length - 1;
}

// Must run before renderFilter and finishFiltersAndLanes, since it sets the filterPass,
// stretchFilter and scaling state they go by.
void VantorelVoice::beginFilters (int length) noexcept
{
    auto& chunk = *area;
    // Silent inputs alone do not allow the pass to be skipped: a node may still ring, a previous
    // output may still feed back, and back edges or return routes can bring signal in.
    bool anyFilterWork = chunk.routing.backEdgeCount > 0 || chunk.routing.returnRouteCount > 0;
    for (int f = 0; f < 3; ++f)
        anyFilterWork = anyFilterWork || chunk.filterInTouched[f] || filterNodes[f].peak > 1.0e-5f
                        || filterPrevious[f][0] != 0.0f || filterPrevious[f][1] != 0.0f;

    filterPass = !anyFilterWork ? FilterPass::none
                                : (filtersRunStretchwise (length) ? FilterPass::stretchwise : FilterPass::perSample);
    stretchFilter = -1;
    const int first = filterPass == FilterPass::stretchwise && chunk.routing.filterOrderCount > 0 ? chunk.routing.filterOrder[0] : -1;

    // The inputs at a fifth; an input nothing wrote stays zeros. The first filter's stretch
    // starts as a copy of its input.
    firstInputPending = false;
    unscaledInputs = 0;
    for (int f = 0; f < 3; ++f)
    {
        if (!chunk.filterInTouched[f])
            continue;
        // The first input can wait for settleFirstInput when scaling is deferred and the filter is
        // on. Neither its copy in filterOut nor its bit in unscaledInputs is set until then.
        if (f == first && deferFirstInput && chunk.routing.filterRouting[first].on)
        {
            firstInputPending = true;
            pendingInput = (std::int8_t)first;
            continue;
        }
        // The stretchwise pass takes a later filter's input at a fifth on its way into the
        // filter's stretch, or into the sums an off filter passes it on to.
        if (filterPass == FilterPass::stretchwise && f != first)
        {
            unscaledInputs |= (std::uint8_t)(1u << f);
            continue;
        }
        settleInputCopies();
        const bool wide = wideOn();
        // In the per-sample pass first is -1, so inputs are scaled in place with no copy.
        for (int c = 0; c < 2; ++c)
            scaleFilterInput (chunk.filterIn[f][c], f == first ? chunk.filterOut[c] : nullptr, length, wide);
    }
    if (first < 0)
        return;
    // filterOut is shared by all stages and may hold old output. A node that still rings with no
    // input must start from zeros.
    if (!chunk.filterInTouched[first])
    {
        std::memset (chunk.filterOut[0], 0, sizeof (float) * (std::size_t)length);
        std::memset (chunk.filterOut[1], 0, sizeof (float) * (std::size_t)length);
    }
    if (chunk.routing.filterRouting[first].on)
        stretchFilter = first;
}

// Ends a deferral in one of two ways. With intoFilterOut the input is scaled and copied for the
// node to run over. Without it the input is only noted as unscaled, so a later reader scales it on
// demand.
void VantorelVoice::settleFirstInput (int length, bool intoFilterOut) noexcept
{
    if (!firstInputPending)
        return;
    firstInputPending = false;
    const int f = pendingInput;
    if (!intoFilterOut)
    {
        // The stretchwise pass reads it only for a dry share.
        unscaledInputs |= (std::uint8_t)(1u << f);
        return;
    }
    unscaledInputs = (std::uint8_t)(unscaledInputs & ~(1u << f));
    settleInputCopies();
    auto& chunk = *area;
    const bool wide = wideOn();
    for (int c = 0; c < 2; ++c)
        scaleFilterInput (chunk.filterIn[f][c], chunk.filterOut[c], length, wide);
}

// Runs the first filter in the order, if it is on and the pass is stretchwise. filterOut must
// already hold its scaled input, from beginFilters or, after a deferral, from settleFirstInput.
void VantorelVoice::renderFilter (int length) noexcept
{
    if (stretchFilter >= 0)
        runFilterNodeStretch (stretchFilter, area->filterOut[0], area->filterOut[1], length);
}

// Walks all filters for one sample before going to the next, so that feedback can reach a filter
// one sample later. It expects the inputs already scaled by beginFilters.
void VantorelVoice::runFiltersPerSample (int length) noexcept
{
    settleInputCopies();
    auto& chunk = *area;
    const float* gains = engine->sourceMixGains;
    // The returned blocks, read at the sample's index from the start of this render call.
    const float* returnLeft[3]{};
    const float* returnRight[3]{};
    int returnLength[3]{};
    for (int k = 0; k < 3; ++k)
    {
        const auto* buffer = engine->laneBuffers[k];
        // A missing buffer leaves its pointer null, which skips its routes below. A mono buffer
        // serves both channels from channel 0.
        if (buffer == nullptr || buffer->getNumChannels() == 0)
            continue;
        returnLeft[k] = buffer->getReadPointer (0);
        returnRight[k] = buffer->getReadPointer (buffer->getNumChannels() > 1 ? 1 : 0);
        returnLength[k] = buffer->getNumSamples();
    }
    // Turns a chunk index into one from the start of the render call: with chunk.start at 96 and
    // renderStart at 64 the offset is 32, so sample 5 reads index 37.
    const int offset = chunk.start - renderStart;

    for (int n = 0; n < length; ++n)
    {
        sampleIndex = chunk.start + n;
        // Feedback and routes add to this local copy, so filterIn keeps just the scaled sources.
        float in[3][2];
        for (int f = 0; f < 3; ++f)
        {
            in[f][0] = chunk.filterIn[f][0][n];
            in[f][1] = chunk.filterIn[f][1][n];
        }

        for (int k = 0; k < chunk.routing.backEdgeCount; ++k)
        {
            const auto& e = chunk.routing.backEdges[k];
            // At this point filterPrevious still holds outputs of the previous sample, or of the
            // last chunk at n = 0; it is overwritten only in the order loop below.
            in[e.to][0] += feedbackShape (e.amount, filterPrevious[e.from][0]);
            in[e.to][1] += feedbackShape (e.amount, filterPrevious[e.from][1]);
        }

        const int index = offset + n;
        for (int k = 0; k < chunk.routing.returnRouteCount; ++k)
        {
            const auto& e = chunk.routing.returnRoutes[k];
            // Samples past the end of the returned block count as silence.
            if (returnLeft[e.from] == nullptr || index >= returnLength[e.from])
                continue;
            in[e.to][0] += feedbackShape (e.amount, returnLeft[e.from][index]);
            in[e.to][1] += feedbackShape (e.amount, returnRight[e.from][index]);
        }

        for (int o = 0; o < chunk.routing.filterOrderCount; ++o)
        {
            const int f = chunk.routing.filterOrder[o];
            const auto& r = chunk.routing.filterRouting[f];
            float outL = in[f][0], outR = in[f][1];

            if (r.on)
            {
                const float k = r.feedback.at (n);
                if (k > 0.0f)
                {
                    outL += feedbackShape (k, filterPrevious[f][0]);
                    outR += feedbackShape (k, filterPrevious[f][1]);
                }
                // The dry share includes the feedback, because it is taken after the feedback is
                // added.
                const float dryL = outL, dryR = outR;
                if (outL != 0.0f || outR != 0.0f || filterNodes[f].peak > 1.0e-5f)
                    processFilterNode (f, &outL, &outR);
                // Stored before mix and gain, so neither changes how strongly the filter feeds
                // back.
                filterPrevious[f][0] = outL;
                filterPrevious[f][1] = outR;

                const float m = r.mix.at (n);
                if (m < 0.9999f)
                {
                    // A dry sample of 0.2 and a filtered one of 0.6 at a mix of 0.25 give 0.3.
                    outL = dryL + (outL - dryL) * m;
                    outR = dryR + (outR - dryR) * m;
                }
                if (gains != nullptr)
                {
                    outL *= gains[2 * numSignalSources + f];
                    outR *= gains[2 * numSignalSources + 3 + f];
                }
            }
            else
            {
                filterPrevious[f][0] = filterPrevious[f][1] = 0.0f;
            }

            const float a = r.busA.at (n);
            if (a > 1.0e-4f)
            {
                chunk.lanes[voiceLaneBusA][0][n] += outL * a;
                chunk.lanes[voiceLaneBusA][1][n] += outR * a;
                chunk.laneTouched[voiceLaneBusA] = true;
            }
            const float b = r.busB.at (n);
            if (b > 1.0e-4f)
            {
                chunk.lanes[voiceLaneBusB][0][n] += outL * b;
                chunk.lanes[voiceLaneBusB][1][n] += outR * b;
                chunk.laneTouched[voiceLaneBusB] = true;
            }

            for (int t = 0; t < r.targetCount; ++t)
            {
                const int to = r.targets[t];
                float* pair[2] = {nullptr, nullptr};
                const int lane = laneOfModule (to);
                if (to == moduleFxSerial)
                {
                    pair[0] = chunk.serialFromFilters[0];
                    pair[1] = chunk.serialFromFilters[1];
                    chunk.serialFromFiltersTouched = true;
                }
                else if (isFilterModule (to))
                {
                    // Filters later in the order hear this in the same sample. One that has
                    // already run does not hear it at all, since the copy is loaded afresh for the
                    // next sample.
                    in[to - moduleFilter1][0] += outL;
                    in[to - moduleFilter1][1] += outR;
                }
                if (lane >= 0)
                {
                    pair[0] = chunk.lanes[lane][0];
                    pair[1] = chunk.lanes[lane][1];
                    chunk.laneTouched[lane] = true;
                }
                if (pair[0] != nullptr)
                {
                    pair[0][n] += outL;
                    pair[1][n] += outR;
                }
            }
        }
    }
}

// Finishes the pass beginFilters chose, then forms the serial lane. True means the serial lane is
// serialFromFilters as it stands and laneLeft and laneRight were not written; false means the sum
// is in those two.
bool VantorelVoice::finishFiltersAndLanes (int length, NoteFxLaneQueue& queue) noexcept
{
    auto& chunk = *area;
    // Read and cleared at once, so a chunk whose later filters ran ahead of time does not make the
    // next chunk skip its own.
    const bool ranAlready = laterFiltersRun;
    laterFiltersRun = false;
    if (filterPass == FilterPass::stretchwise)
    {
        if (!ranAlready)
            runFiltersStretchwise (length);
    }
    else if (filterPass == FilterPass::perSample)
        runFiltersPerSample (length);

    // Serial lane: the filters' share plus a fifth of the sources sent straight to it. With
    // nothing sent straight (zeros) that adds zeros to sums that are never a negative zero.
    if (!chunk.serialDirectTouched && noteFx.entryCount() == 0)
        return true;
    // The filters' share already comes from scaled inputs, so the fifth goes on the direct part
    // alone: 0.3 from the filters and 0.5 direct give 0.3 + 0.1 = 0.4.
    for (int n = 0; n < length; ++n)
    {
        chunk.laneLeft[n] = chunk.serialFromFilters[0][n] + 0.2f * chunk.serialDirect[0][n];
        chunk.laneRight[n] = chunk.serialFromFilters[1][n] + 0.2f * chunk.serialDirect[1][n];
    }

    // Queued after the loop, since the queue is given the two lane rows the loop has just filled.
    if (noteFx.entryCount() > 0)
        queue.add (noteFx, chunk.laneLeft, chunk.laneRight, length);
    return false;
}
} // namespace vantorel
