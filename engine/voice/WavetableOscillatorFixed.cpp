#include "engine/voice/WavetableOscillator.h"
#include "engine/voice/WavetableOscillatorReads.h"

#include "engine/core/DspMath.h"
#include "engine/core/SimdLayer.h"
#include "engine/voice/PitchedSlotReads.h"
#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

// The oscillator's fixed-read paths: a stretch whose slots keep their mip level and frames reads
// them through the plain slot reads (several oscillators' slots side by side), the rest of the
// fixed stretches slot by slot; each gives the per-sample path's values.

namespace vantorel
{
using namespace oscillatorreads;

namespace
{
#if VANTOREL_WIDE_BUILD
const bool wideKernels = wideSimdAvailable();
#endif

// A slot's values into the unison sums: left[n] += g x level[n] x value[n] x gl, and right with
// gr, each product in that order, so both forms give the same bits.
void addSlotSumsPlain (const float* level, const float* __restrict value, float g, float gl, float gr,
                       int count, float* left, float* right) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        left[n] += g * level[n] * value[n] * gl;
        right[n] += g * level[n] * value[n] * gr;
    }
}

#if VANTOREL_WIDE_BUILD
VANTOREL_WIDE void addSlotSumsWide (const float* level, const float* value, float g, float gl, float gr,
                                    int count, float* left, float* right) noexcept
{
    using simd::F8;
    const F8 gain = F8::splat (g), gainLeft = F8::splat (gl), gainRight = F8::splat (gr);
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const F8 x = gain * F8::loadu (level + n) * F8::loadu (value + n);
        (F8::loadu (left + n) + x * gainLeft).storeu (left + n);
        (F8::loadu (right + n) + x * gainRight).storeu (right + n);
    }
    addSlotSumsPlain (level + n, value + n, g, gl, gr, count - n, left + n, right + n);
}
#endif

// wide: the inputs' choice (OscillatorRenderInputs::wide); the plain loops are the reference.
void addSlotSums (const float* level, const float* value, float g, float gl, float gr, int count, float* left,
                  float* right, bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
    {
        addSlotSumsWide (level, value, g, gl, gr, count, left, right);
        return;
    }
#else
    (void)wide;
#endif
    addSlotSumsPlain (level, value, g, gl, gr, count, left, right);
}

// A slot's frame position, clamped to the table.
float framePosAt (float position, float lastFrame, float offset) noexcept
{
    return std::clamp (lastFrame * position + lastFrame * offset, 0.0f, lastFrame);
}

// Whether a slot's frame position moves by a frame or less at each sample, from last (below 0:
// none yet) on. The wide form takes the same products and clamps, so both decide alike.
bool frameStepsPlain (const float* position, int count, float lastFrame, float offset, float last) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const float framePos = framePosAt (position[n], lastFrame, offset);
        if (last >= 0.0f && std::abs (framePos - last) > 1.0f)
            return false;
        last = framePos;
    }
    return true;
}

// -1 where a morph amount from `from` on is above 0, else whether a position there differs
// from the first (1) or not (0).
int morphOrMovesPlain (const float* morph, const float* position, int from, int count) noexcept
{
    bool moves = false;
    for (int n = from; n < count; ++n)
    {
        if (morph[n] > 0.0f)
            return -1;
        moves = moves || position[n] != position[0];
    }
    return moves ? 1 : 0;
}

#if VANTOREL_WIDE_BUILD
VANTOREL_WIDE bool frameStepsWide (const float* position, int count, float lastFrame, float offset,
                                   float last) noexcept
{
    using simd::F8;
    if (count < 9)
        return frameStepsPlain (position, count, lastFrame, offset, last);
    if (!frameStepsPlain (position, 1, lastFrame, offset, last))
        return false;
    const F8 top = F8::splat (lastFrame), shift = F8::splat (lastFrame * offset), zero = F8::zero();
    const F8 one = F8::splat (1.0f), sign = F8::splat (-0.0f);
    // std::clamp as max then min, each a compare and a pick.
    const auto at = [&] (const float* p) VANTOREL_WIDE_LAMBDA
    {
        const F8 v = top * F8::loadu (p) + shift;
        const F8 m = simd::blend (v, zero, v < zero);
        return simd::blend (m, top, top < m);
    };
    F8 jumps = F8::zero();
    int n = 1;
    for (; n + 8 <= count; n += 8)
    {
        // Each sample against the one before it, both from the positions.
        const F8 before = at (position + n - 1), now = at (position + n);
        jumps |= (before >= zero) & (andNot (sign, now - before) > one);
    }
    if (simd::movemask (jumps) != 0)
        return false;
    return frameStepsPlain (position + n, count - n, lastFrame, offset,
                            framePosAt (position[n - 1], lastFrame, offset));
}

VANTOREL_WIDE int morphOrMovesWide (const float* morph, const float* position, int count) noexcept
{
    using simd::F8;
    const F8 zero = F8::zero(), first = F8::splat (position[0]);
    F8 morphs = F8::zero(), moves = F8::zero();
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        morphs |= F8::loadu (morph + n) > zero;
        moves |= F8::loadu (position + n) != first;
    }
    const int rest = morphOrMovesPlain (morph, position, n, count);
    if (simd::movemask (morphs) != 0 || rest < 0)
        return -1;
    return rest > 0 || simd::movemask (moves) != 0 ? 1 : 0;
}
#endif

bool frameSteps (const float* position, int count, float lastFrame, float offset, float last,
                 bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
        return frameStepsWide (position, count, lastFrame, offset, last);
#else
    (void)wide;
#endif
    return frameStepsPlain (position, count, lastFrame, offset, last);
}

int morphOrMoves (const float* morph, const float* position, int count, bool wide) noexcept
{
#if VANTOREL_WIDE_BUILD
    if (wide && wideKernels)
        return morphOrMovesWide (morph, position, count);
#else
    (void)wide;
#endif
    return morphOrMovesPlain (morph, position, 0, count);
}
} // namespace

bool WavetableOscillator::prepareFixedReads (const OscillatorRenderInputs& in, int begin, int end,
                                             FixedRead* reads) noexcept
{
    // A skipped oscillator reads nothing: only its phases run on.
    fixedFramesMove = false;
    const bool keptHold = keptKey.valid && in.reuseReads;
    keptKey.valid = false;
    if (in.skipped)
        return true;
    if (table == nullptr || in.pitchFactor != nullptr || in.xmodFrom != nullptr)
        return false;

    const int first = in.held ? 0 : begin;
    const float position = in.position[first];
    bool moves = false;
    if (in.steady)
    {
        if (in.morphAmount[first] > 0.0f)
            return false;
        if (keptHold && takeKeptReads (position, reads))
            return true;
    }
    else
    {
        const int how = morphOrMoves (in.morphAmount + begin, in.position + begin, end - begin, in.wide);
        if (how < 0)
            return false;
        moves = how > 0;
    }

    const float lastFrame = (float)(table->frames - 1);
    if (moves)
    {
        // The frames move sample by sample: each slot reads its rows per sample, and its mip
        // level and sizes hold. A move of more than a frame starts a crossfade: the general path
        // handles it.
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            if (slotState[k].frameFade > 0.0f ||
                !frameSteps (in.position + begin, end - begin, lastFrame, slotState[k].positionOffset,
                             slotState[k].lastFramePos, in.wide))
                return false;
        }
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            if (slotState[k].mip.increment != slotState[k].increment)
                refreshMip (k);
            auto& r = reads[i];
            r.size = levelSizes[slotState[k].mip.level];
            r.blend = slotState[k].mip.blend < 0.001f ? 0.0f : slotState[k].mip.blend;
            r.sizeNext = r.blend != 0.0f ? levelSizes[slotState[k].mip.level + 1] : 0;
        }
        fixedFramesMove = true;
        return true;
    }
    float framePositions[numUnisonSlots];
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        if (slotState[k].frameFade > 0.0f)
            return false;
        const float framePos =
            std::clamp (lastFrame * position + lastFrame * slotState[k].positionOffset, 0.0f, lastFrame);
        if (slotState[k].lastFramePos >= 0.0f && std::abs (framePos - slotState[k].lastFramePos) > 1.0f)
            return false; // a jump starts a crossfade: the general path handles it
        framePositions[i] = framePos;
    }

    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        const float framePos = framePositions[i];
        slotState[k].lastFramePos = framePos;

        if (slotState[k].mip.increment != slotState[k].increment)
            refreshMip (k);
        const int level = slotState[k].mip.level;
        auto& r = reads[i];
        r.size = levelSizes[level];
        r.blend = slotState[k].mip.blend < 0.001f ? 0.0f : slotState[k].mip.blend;
        r.sizeNext = r.blend != 0.0f ? levelSizes[level + 1] : 0;
        r.belowNext = r.aboveNext = nullptr;

        int f, g;
        if (!table->interpolateFrames)
        {
            f = g = std::min ((int)(framePos + 0.5f), table->frames - 1);
            r.amount = 0.0f;
        }
        else
        {
            f = (int)framePos;
            g = f + 1 < table->frames ? f + 1 : f;
            r.amount = framePos - (float)f;
        }
        r.below = cycleOf (*table, f, level);
        r.above = cycleOf (*table, g, level);
        if (r.blend != 0.0f)
        {
            r.belowNext = cycleOf (*table, f, level + 1);
            r.aboveNext = cycleOf (*table, g, level + 1);
        }
    }
    keepReads (reads, position);
    return true;
}

void WavetableOscillator::keepReads (const FixedRead* reads, float position) noexcept
{
    if (activeCount < 1 || activeCount > maxKeptReads)
        return;
    std::copy (reads, reads + activeCount, keptReads);
    keptKey.table = table;
    keptKey.samples = table->samples;
    keptKey.position = position;
    keptKey.valid = true;
}

bool WavetableOscillator::takeKeptReads (float position, FixedRead* reads) noexcept
{
    // A table rebuilt in its record has new samples.
    if (keptKey.table != table || keptKey.samples != table->samples ||
        std::memcmp (&keptKey.position, &position, sizeof (float)) != 0)
        return false;
    // One slot is the common case: a copy in place, not a call.
    reads[0] = keptReads[0];
    for (int i = 1; i < activeCount; ++i)
        reads[i] = keptReads[i];
    keptKey.valid = true;
    return true;
}

void WavetableOscillator::render (const OscillatorRenderInputs& in, int begin, int end,
                                  OscillatorRenderOutputs& out, VoiceRandom& voice) noexcept
{
    FixedRead reads[numUnisonSlots];
    const bool fixed = end - begin <= maxFixedStretch && prepareFixedReads (in, begin, end, reads);
    renderPrepared (in, begin, end, out, voice, fixed ? reads : nullptr);
}

bool WavetableOscillator::plainSlots (const OscillatorRenderInputs& in) const noexcept
{
    const bool rampMoves = phaseRamp.stepsLeft > 0 || phaseRamp.current != lastRampValue;
    if (fixedFramesMove || rampMoves || in.skipped || in.pitchFactor != nullptr || in.recordSync != nullptr ||
        in.applySync != nullptr)
        return false;
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        if (slotState[k].riseFlag != 0 || slotState[k].declickOffset != 0.0f)
            return false;
    }
    return true;
}

void WavetableOscillator::plainRun (int i, const OscillatorRenderInputs& in, int begin, int count,
                                    const OscillatorRenderOutputs& out, PlainSlotRun& run) const noexcept
{
    const int k = activeSlots[i];
    const bool singleSlot = activeCount == 1;
    run.overwrite = i == 0;
    run.glide = in.glide + begin;
    run.steadyGlide = in.steadyGlide;
    run.level = in.level + begin;
    run.left = out.left + begin;
    run.right = out.right + begin;
    run.count = count;
    run.phase = phase[k];
    run.increment = slotState[k].increment;
    run.gain = norm * in.polarity;
    run.gainLeft = singleSlot ? 1.0f : gainLeft[k];
    run.gainRight = singleSlot ? 1.0f : gainRight[k];
    run.wide = in.wide;
}

void WavetableOscillator::finishPlainRun (int i, const PlainSlotRun& run, float& monoLast) noexcept
{
    const int k = activeSlots[i];
    phase[k] = run.phase;
    monoLast += run.gain * run.last;
    slotState[k].previousOut = run.count >= 2 ? run.beforeLast : slotState[k].lastOut;
    slotState[k].lastOut = run.last;
    lastLeft = lastRight = run.last;
}

void WavetableOscillator::renderTogether (WavetableOscillator* oscillators, const OscillatorRenderInputs* inputs,
                                          OscillatorRenderOutputs* outputs, int count, int length,
                                          VoiceRandom& voice) noexcept
{
    // Oscillators whose slots all take the plain path leave them to one pass over all of them,
    // their phase chains side by side; the others render as render() would, in order. Neither
    // kind reads what another oscillator of the stretch writes (cross-modulation and sync render
    // sample by sample or in order: they never take the plain path).
    constexpr int maxRuns = 16;
    constexpr int maxTogether = 4;
    // Runs are made only for the slots that take part: building all of them every stretch costs
    // more than the pass saves.
    alignas (PlainSlotRun) std::byte storage[maxRuns * sizeof (PlainSlotRun)];
    auto* runs = reinterpret_cast<PlainSlotRun*> (storage);
    PlainRead plain[maxRuns];
    int owner[maxTogether];
    int together = 0, used = 0;
    for (int i = 0; i < count; ++i)
    {
        auto& osc = oscillators[i];
        const auto& in = inputs[i];
        outputs[i].channelsAlike = false;
        // Reads that fit the pass are prepared in their place in it.
        FixedRead reads[numUnisonSlots];
        const bool fits = together < maxTogether && used + osc.activeCount <= maxRuns;
        FixedRead* const prepared = fits ? plain + used : reads;
        const bool fixed = length <= maxFixedStretch && osc.prepareFixedReads (in, 0, length, prepared);
        if (fixed && fits && osc.plainSlots (in))
        {
            for (int j = 0; j < osc.activeCount; ++j)
                osc.plainRun (j, in, 0, length, outputs[i], *new (runs + used + j) PlainSlotRun);
            used += osc.activeCount;
            owner[together++] = i;
            continue;
        }
        osc.renderPrepared (in, 0, length, outputs[i], voice, fixed ? prepared : nullptr);
    }

    renderPlainSlots (runs, plain, used);
    for (int j = 0, first = 0; j < together; ++j)
    {
        auto& osc = oscillators[owner[j]];
        float monoLast = 0.0f;
        for (int i = 0; i < osc.activeCount; ++i)
            osc.finishPlainRun (i, runs[first + i], monoLast);
        // A slot alone that wrote one product to both sums: the routing need not compare them.
        outputs[owner[j]].channelsAlike = osc.activeCount == 1 && runs[first].sumsAlike;
        first += osc.activeCount;
        osc.previousOutput = monoLast;
    }
}

void WavetableOscillator::renderPrepared (const OscillatorRenderInputs& in, int begin, int end,
                                          OscillatorRenderOutputs& out, VoiceRandom& voice,
                                          const FixedRead* reads) noexcept
{
    // The general paths move the slots' frame state: the kept reads no longer hold.
    keptKey.valid = keptKey.valid && reads != nullptr;
    if (reads != nullptr)
        renderFixed (in, begin, end, out, reads);
    else if (in.pitchFactor != nullptr && renderPitchedSlots (*this, in, begin, end, out))
        return;
    else if (in.held)
    {
        // The general path reads these per sample: spread the held values over the stretch.
        float position[maxFixedStretch], amount[maxFixedStretch], rate[maxFixedStretch], width[maxFixedStretch];
        std::fill (position + begin, position + end, in.position[0]);
        std::fill (amount + begin, amount + end, in.morphAmount[0]);
        std::fill (rate + begin, rate + end, in.morphRateStep[0]);
        std::fill (width + begin, width + end, in.morphWidth[0]);
        OscillatorRenderInputs spread = in;
        spread.held = false;
        spread.position = position;
        spread.morphAmount = amount;
        spread.morphRateStep = rate;
        spread.morphWidth = width;
        renderStretch (spread, begin, end, out, voice);
    }
    else
        renderStretch (in, begin, end, out, voice);
}

// The plain-read path slot by slot: first the slot's phases over the stretch, then its reads
// (independent of one another, so they overlap in the pipeline), then its per-sample start
// de-click and the unison sums. Every value is what the sample-by-sample order gives.
// A slot's reads over a stretch whose frame position moves: the rows of each sample as
// readTable picks them, at the slot's mip level and the next.
void WavetableOscillator::readMovingFrames (const OscillatorRenderInputs& in, int begin, int count, int k,
                                            const FixedRead& levels, const float* phases, float* values) noexcept
{
    const float lastFrame = (float)(table->frames - 1);
    const int frames = table->frames;
    const float offset = lastFrame * slotState[k].positionOffset;
    int below[maxFixedStretch], above[maxFixedStretch];
    float amount[maxFixedStretch];
    for (int n = 0; n < count; ++n)
    {
        // readTable's frame of the clamped position (a NaN reads frame 0).
        const float x = lastFrame * in.position[begin + n] + offset;
        const float position = x >= 0.0f ? std::min (x, lastFrame) : 0.0f;
        if (!table->interpolateFrames)
        {
            below[n] = above[n] = std::min ((int)(position + 0.5f), frames - 1);
            amount[n] = 0.0f;
        }
        else
        {
            const int f = (int)position;
            below[n] = f;
            above[n] = f + 1 < frames ? f + 1 : f;
            amount[n] = position - (float)f;
        }
    }
    slotState[k].lastFramePos = std::clamp (lastFrame * in.position[begin + count - 1] + offset, 0.0f, lastFrame);

    const int level = slotState[k].mip.level;
    MovingRead read;
    read.cycles = cycleOf (*table, 0, level);
    read.rowLength = levels.size + 2 * wavetableGuardSamples;
    read.size = levels.size;
    read.blend = levels.blend;
    if (levels.blend != 0.0f)
    {
        read.cyclesNext = cycleOf (*table, 0, level + 1);
        read.rowLengthNext = levels.sizeNext + 2 * wavetableGuardSamples;
        read.sizeNext = levels.sizeNext;
    }
    read.below = below;
    read.above = above;
    read.amount = amount;
    read.wide = in.wide;
    vantorel::readMovingFrames (read, phases, count, values);
}

// A slot's phases sample by sample (a ramp that shifts them, per-sample pitch or sync; shift
// null when nothing shifts): before[n] the phase before each step, oscillator 1's wraps recorded
// and oscillator 2's applied.
void WavetableOscillator::fixedSlotPhases (const OscillatorRenderInputs& in, int begin, int count, int k,
                                           const double* shift, float* before) noexcept
{
    const int layer = k / maxUnisonVoices;
    const auto layerBit = (std::uint8_t) (1u << layer);
    const float* glide = in.glide + begin;
    double ph = phase[k];
    for (int n = 0; n < count; ++n)
    {
        if (shift != nullptr && shift[n] != 0.0)
            ph = wrapPhase (ph + shift[n]);
        before[n] = (float)ph;
        if (in.pitchFactor != nullptr)
            slotState[k].increment = in.pitchFactor[begin + n] * slotState[k].baseIncrement;

        const double stepSize = (double)(glide[n] * slotState[k].increment);
        double next = ph + stepSize;
        if (next >= 1.0)
        {
            next -= std::floor (next);
            if (in.recordSync != nullptr)
            {
                auto& record = in.recordSync[begin + n];
                record.groups |= layerBit;
                record.fraction[layer] = std::clamp ((float)(next / stepSize), 0.0f, 1.0f);
            }
        }
        if (in.applySync != nullptr && (in.applySync[begin + n].groups & layerBit) != 0)
            next =
                wrapPhase ((double)(slotState[k].increment * in.applySync[begin + n].fraction[layer] * glide[n]));
        ph = next;
    }
    phase[k] = ph;
}

// A slot's values into the unison sums, held while it rises and de-clicked at its start, with the
// last sample's share of the mono sum; its last values kept for the next stretch.
void WavetableOscillator::addFixedSlot (const OscillatorRenderInputs& in, int k, int count, const float* level,
                                        const float* value, const float* before, float* left, float* right,
                                        float& monoLast) noexcept
{
    const float g = norm * in.polarity;
    const bool singleSlot = activeCount == 1;
    const float gl = singleSlot ? 1.0f : gainLeft[k];
    const float gr = singleSlot ? 1.0f : gainRight[k];
    if (slotState[k].riseFlag == 0 && slotState[k].declickOffset == 0.0f)
    {
        // Nothing to hold or de-click: the sums in a loop of their own.
        addSlotSums (level, value, g, gl, gr, count, left, right, in.wide);
        monoLast += g * value[count - 1];
    }
    else
    {
        for (int n = 0; n < count; ++n)
        {
            float m = value[n];

            if (slotState[k].riseFlag != 0 && riseHolds (k, before[n], m))
                m = 0.0f;
            if (slotState[k].riseFlag == 0 && slotState[k].declickOffset != 0.0f)
                m += declickStep (k, in);

            if (n == count - 1)
                monoLast += g * m;
            left[n] += g * level[n] * m * gl;
            right[n] += g * level[n] * m * gr;
        }
    }

    if (!in.skipped)
    {
        slotState[k].previousOut = count >= 2 ? value[count - 2] : slotState[k].lastOut;
        slotState[k].lastOut = value[count - 1];
        lastLeft = lastRight = value[count - 1];
    }
}

void WavetableOscillator::renderFixed (const OscillatorRenderInputs& in, int begin, int end,
                                       OscillatorRenderOutputs& out, const FixedRead* reads) noexcept
{
    const int count = end - begin;
    const auto& kernel = interpolationKernel();

    double shift[maxFixedStretch];
    bool shifting = false;
    // A ramp at rest whose value was taken shifts nothing.
    const bool rampMoves = phaseRamp.stepsLeft > 0 || phaseRamp.current != lastRampValue;
    for (int n = 0; rampMoves && n < count; ++n)
    {
        const float rampValue = phaseRamp.next();
        shift[n] =
            std::abs (rampValue - lastRampValue) > 1.0e-9f ? (double)rampValue - (double)lastRampValue : 0.0;
        shifting = shifting || shift[n] != 0.0;
        lastRampValue = rampValue;
    }

    // Sums straight into the outputs; of the mono sum only the last sample is kept. A first
    // slot on the plain path writes the sums instead of adding to cleared ones.
    float monoLast = 0.0f;
    float* left = out.left + begin;
    float* right = out.right + begin;
    const bool plainPhases = !shifting && !fixedFramesMove && in.pitchFactor == nullptr &&
                             in.recordSync == nullptr && in.applySync == nullptr;
    const auto plainSlot = [&] (int k) {
        return plainPhases && !in.skipped && slotState[k].riseFlag == 0 && slotState[k].declickOffset == 0.0f;
    };
    const bool firstWrites = plainSlot (activeSlots[0]);
    if (!firstWrites)
    {
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);
    }
    if (in.recordSync != nullptr)
        for (int n = begin; n < end; ++n)
            in.recordSync[n].groups = 0;

    const float* level = in.level + begin;
    const float* glide = in.glide + begin;

    // Unison slots all on the plain path run four at a time, their phase chains side by side.
    bool allPlain = activeCount > 1;
    for (int i = 0; allPlain && i < activeCount; ++i)
        allPlain = plainSlot (activeSlots[i]);
    if (allPlain)
    {
        for (int i = 0; i < activeCount; i += 4)
        {
            PlainSlotRun runs[4];
            const int used = std::min (4, activeCount - i);
            for (int j = 0; j < used; ++j)
                plainRun (i + j, in, begin, count, out, runs[j]);
            renderPlainSlots (runs, reads + i, used);
            for (int j = 0; j < used; ++j)
                finishPlainRun (i + j, runs[j], monoLast);
        }
        previousOutput = monoLast;
        return;
    }

    float before[maxFixedStretch], value[maxFixedStretch];
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        if (plainSlot (k))
        {
            PlainSlotRun run;
            plainRun (i, in, begin, count, out, run);
            renderPlainSlot (run, reads[i]);
            finishPlainRun (i, run, monoLast);
            continue;
        }

        const bool plainChain =
            !shifting && in.pitchFactor == nullptr && in.recordSync == nullptr && in.applySync == nullptr;
        if (plainChain) // a moving frame position alone: the plain path's phase chain
            runSlotPhases (phase[k], glide, slotState[k].increment, in.steadyGlide, count, before);
        else
            fixedSlotPhases (in, begin, count, k, shifting ? shift : nullptr, before);

        if (in.skipped)
            std::fill (value, value + count, 0.0f);
        else if (fixedFramesMove)
            readMovingFrames (in, begin, count, k, reads[i], before, value);
        else
        {
            const PlainRead read = reads[i];
            for (int n = 0; n < count; ++n)
                value[n] = read.read (before[n], kernel);
        }

        addFixedSlot (in, k, count, level, value, before, left, right, monoLast);
    }

    previousOutput = monoLast;
}
} // namespace vantorel
