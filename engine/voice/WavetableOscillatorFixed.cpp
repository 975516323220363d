#include "engine/voice/WavetableOscillator.h"
#include "engine/voice/WavetableOscillatorReads.h"

#include "engine/core/DspMath.h"
#include "engine/core/SimdLayer.h"
#include "engine/voice/FixedSlotLoops.h"
#include "engine/voice/PitchedSlotReads.h"
#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

// The oscillator's fixed-read paths: a stretch whose slots keep their mip level and frames reads
// them through the plain slot reads (several oscillators' slots side by side), the rest of the
// fixed stretches slot by slot; each gives the per-sample path's values.

namespace vantorel
{
using namespace oscillatorreads;
using namespace fixedslots;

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

void WavetableOscillator::renderSkipped (WavetableOscillator* oscillators, const OscillatorRenderInputs* inputs,
                                         OscillatorRenderOutputs* outputs, int count, int length, unsigned skipped,
                                         VoiceRandom& voice) noexcept
{
    // Skipped oscillators only run their phases on: their chains run side by side, ahead of
    // their renders (which touch nothing the chains read). Oscillators past the twelve slots of
    // a pass, or with another glide or kind of chain than the first, run their own.
    alignas (PlainSlotRun) std::byte storage[maxSlotChains * sizeof (PlainSlotRun)];
    auto* runs = reinterpret_cast<PlainSlotRun*> (storage);
    float ran[maxSlotChains][maxFixedStretch];
    const float* pitch[maxSlotChains];
    int ranFrom[32];
    int chained = 0;
    const OscillatorRenderInputs* lead = nullptr;
    for (int i = 0; i < count && i < 32; ++i)
    {
        ranFrom[i] = -1;
        auto& osc = oscillators[i];
        const auto& in = inputs[i];
        if ((skipped & (1u << i)) == 0 || chained + osc.activeCount > maxSlotChains)
            continue;
        if (lead == nullptr)
            lead = &in;
        else if (in.glide != lead->glide || in.steadyGlide != lead->steadyGlide || in.wide != lead->wide ||
                 (in.pitchFactor == nullptr) != (lead->pitchFactor == nullptr))
            continue;
        ranFrom[i] = chained;
        for (int j = 0; j < osc.activeCount; ++j, ++chained)
        {
            osc.chainRun (j, in, 0, length, *new (runs + chained) PlainSlotRun);
            pitch[chained] = in.pitchFactor;
        }
    }
    if (chained > 0 && lead->pitchFactor != nullptr)
        runPitchedChains (runs, pitch, chained, ran);
    else if (chained > 0)
        runSlotChains (runs, chained, ran);

    for (int i = 0; i < count && i < 32; ++i)
    {
        if ((skipped & (1u << i)) == 0)
            continue;
        auto& osc = oscillators[i];
        for (int j = 0; ranFrom[i] >= 0 && j < osc.activeCount; ++j)
            osc.finishChain (j, inputs[i], 0, length, runs[ranFrom[i] + j]);
        // A skipped oscillator reads nothing: its reads are never looked at.
        FixedRead none[1];
        osc.prepareFixedReads (inputs[i], 0, length, none);
        osc.renderPrepared (inputs[i], 0, length, outputs[i], voice, none, ranFrom[i] >= 0 ? ran + ranFrom[i] : nullptr);
    }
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

    unsigned skipped = 0; // oscillators whose chains run together after the others
    for (int i = 0; i < count; ++i)
    {
        auto& osc = oscillators[i];
        const auto& in = inputs[i];
        outputs[i].channelsAlike = false;
        if (in.skipped && i < 32 && osc.chainsRunAhead (in, length))
        {
            skipped |= 1u << i;
            continue;
        }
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

    if (skipped != 0)
        renderSkipped (oscillators, inputs, outputs, count, length, skipped, voice);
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
                                          OscillatorRenderOutputs& out, VoiceRandom& voice, const FixedRead* reads,
                                          const float (*ran)[maxFixedStretch]) noexcept
{
    // The general paths move the slots' frame state: the kept reads no longer hold.
    keptKey.valid = keptKey.valid && reads != nullptr;
    if (reads != nullptr)
        renderFixed (in, begin, end, out, reads, ran);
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

bool WavetableOscillator::chainsRunAhead (const OscillatorRenderInputs& in, int length) const noexcept
{
    return in.skipped && length <= maxFixedStretch && phaseRamp.stepsLeft == 0 && phaseRamp.current == lastRampValue &&
           in.recordSync == nullptr && in.applySync == nullptr;
}

void WavetableOscillator::chainRun (int i, const OscillatorRenderInputs& in, int begin, int count,
                                    PlainSlotRun& run) const noexcept
{
    const int k = activeSlots[i];
    run.glide = in.glide + begin;
    run.steadyGlide = in.steadyGlide;
    run.count = count;
    run.phase = phase[k];
    run.increment = in.pitchFactor != nullptr ? slotState[k].baseIncrement : slotState[k].increment;
    run.wide = in.wide;
}

void WavetableOscillator::finishChain (int i, const OscillatorRenderInputs& in, int begin, int count,
                                       const PlainSlotRun& run) noexcept
{
    const int k = activeSlots[i];
    phase[k] = run.phase;
    // As the per-sample chain leaves it: the increment of the last sample's pitch.
    if (in.pitchFactor != nullptr)
        slotState[k].increment = in.pitchFactor[begin + count - 1] * slotState[k].baseIncrement;
}

int WavetableOscillator::runFixedChains (const OscillatorRenderInputs& in, int begin, int count, int from,
                                         bool plainPhases, float (*rows)[maxFixedStretch]) noexcept
{
    alignas (PlainSlotRun) std::byte storage[maxSlotChains * sizeof (PlainSlotRun)];
    auto* runs = reinterpret_cast<PlainSlotRun*> (storage);
    const float* pitch[maxSlotChains];
    int slots[maxSlotChains];
    int used = 0;
    for (int i = from; i < activeCount && used < maxSlotChains; ++i)
    {
        // Slots that take the plain path run their own chains.
        const int k = activeSlots[i];
        if (plainPhases && !in.skipped && slotState[k].riseFlag == 0 && slotState[k].declickOffset == 0.0f)
            continue;
        chainRun (i, in, begin, count, *new (runs + used) PlainSlotRun);
        pitch[used] = in.pitchFactor != nullptr ? in.pitchFactor + begin : nullptr;
        slots[used++] = i;
    }
    if (in.pitchFactor != nullptr)
        runPitchedChains (runs, pitch, used, rows);
    else
        runSlotChains (runs, used, rows);
    for (int j = 0; j < used; ++j)
        finishChain (slots[j], in, begin, count, runs[j]);
    return used;
}

bool WavetableOscillator::addsOnlyZeros (const OscillatorRenderInputs& in, const float* level, int count) const noexcept
{
    // Each slot would add g x level x 0 x its gain (and g x 0 to the mono sum): +0 or -0 into sums
    // that hold +0, so +0, wherever those products are finite. A slot that rises or de-clicks
    // adds its own values.
    const float g = norm * in.polarity;
    const float most = std::numeric_limits<float>::max();
    bool finite = std::abs (g) <= most;
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        if (slotState[k].riseFlag != 0 || slotState[k].declickOffset != 0.0f)
            return false;
        finite = finite && std::abs (gainLeft[k]) <= most && std::abs (gainRight[k]) <= most;
    }
    return finite && zeroProducts (level, g, count, in.wide);
}

void WavetableOscillator::renderFixed (const OscillatorRenderInputs& in, int begin, int end,
                                       OscillatorRenderOutputs& out, const FixedRead* reads,
                                       const float (*ran)[maxFixedStretch]) noexcept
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

    // Slots whose phases need no step of their own (no shift or sync) run their chains up to
    // twelve at a time, side by side, in the order their reads take them.
    const bool chained = !shifting && in.recordSync == nullptr && in.applySync == nullptr;
    float rows[maxSlotChains][maxFixedStretch];
    int rowAt = 0, rowsRun = 0;
    const bool silent = in.skipped && addsOnlyZeros (in, level, count);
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

        const float* phases = before;
        if (ran != nullptr)
            phases = ran[i];
        else if (chained)
        {
            if (rowAt == rowsRun)
            {
                rowsRun = runFixedChains (in, begin, count, i, plainPhases, rows);
                rowAt = 0;
            }
            phases = rows[rowAt++];
        }
        else
            fixedSlotPhases (in, begin, count, k, shifting ? shift : nullptr, before);

        if (silent)
            continue;
        if (in.skipped)
            std::fill (value, value + count, 0.0f);
        else if (fixedFramesMove)
            readMovingFrames (in, begin, count, k, reads[i], phases, value);
        else
        {
            const PlainRead read = reads[i];
            for (int n = 0; n < count; ++n)
                value[n] = read.read (phases[n], kernel);
        }

        addFixedSlot (in, k, count, level, value, phases, left, right, monoLast);
    }

    previousOutput = monoLast;
}
} // namespace vantorel
