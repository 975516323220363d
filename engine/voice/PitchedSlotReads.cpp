#include "engine/voice/PitchedSlotReads.h"

#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel
{
namespace
{
const float* cycleAt (const Wavetable& table, int frame, int level) noexcept
{
    const int size = levelSizes[level];
    return table.samples + table.levelOffset[level] +
           (std::int64_t)frame * (size + 2 * wavetableGuardSamples) + wavetableGuardSamples;
}

// The general path's frame position of a slot: clamped, then taken as readTable takes it.
float slotFramePosition (const WavetableOscillator& osc, int k, float position, float lastFrame) noexcept
{
    return std::clamp (lastFrame * position + lastFrame * osc.slotState[k].positionOffset, 0.0f, lastFrame);
}

// Whether the stretch fits: what the general path would do with it reduces to plain reads.
bool fits (const WavetableOscillator& osc, const OscillatorRenderInputs& in, int begin, int end,
           float& position) noexcept
{
    const Wavetable* table = osc.table;
    if (in.pitchFactor == nullptr || in.skipped || in.xmodFrom != nullptr || in.recordSync != nullptr ||
        in.applySync != nullptr || table == nullptr || table->frames <= 0 || table->samples == nullptr ||
        end - begin < 1 || end - begin > maxVoiceStretch || osc.activeCount < 1)
        return false;
    if (osc.phaseRamp.stepsLeft > 0 || osc.phaseRamp.current != osc.lastRampValue)
        return false;

    // No morph amount, and one frame position for the whole stretch.
    position = in.position[in.held ? 0 : begin];
    if (in.held)
    {
        if (in.morphAmount[0] > 0.0f)
            return false;
    }
    else
        for (int n = begin; n < end; ++n)
            if (in.morphAmount[n] > 0.0f || in.position[n] != position)
                return false;

    const float lastFrame = (float)(table->frames - 1);
    for (int i = 0; i < osc.activeCount; ++i)
    {
        const int k = osc.activeSlots[i];
        const auto& slot = osc.slotState[k];
        if (slot.riseFlag != 0 || slot.declickOffset != 0.0f || slot.frameFade > 0.0f)
            return false;
        // A jump of more than a frame starts a crossfade.
        const float framePos = slotFramePosition (osc, k, position, lastFrame);
        if (slot.lastFramePos >= 0.0f && std::abs (framePos - slot.lastFramePos) > 1.0f)
            return false;
    }
    return true;
}

// The rows of frames f and g at a mip choice, as readMip reads them. Apart: a choice mostly keeps
// its rows.
[[gnu::noinline]] void setRows (const Wavetable& table, int f, int g, float amount, int level, float blend,
                                PlainRead& read) noexcept
{
    read.size = levelSizes[level];
    read.blend = blend;
    read.sizeNext = read.blend != 0.0f ? levelSizes[level + 1] : 0;
    read.amount = amount;
    read.below = cycleAt (table, f, level);
    read.above = cycleAt (table, g, level);
    read.belowNext = read.aboveNext = nullptr;
    if (read.blend != 0.0f)
    {
        read.belowNext = cycleAt (table, f, level + 1);
        read.aboveNext = cycleAt (table, g, level + 1);
    }
}

// The rows at the mip choice of an increment; level: the level of the rows read holds (-1: none).
inline void chooseRows (const Wavetable& table, int f, int g, float amount, float increment, PlainRead& read,
                        int& level) noexcept
{
    const auto choice = chooseMipLevel ((double)increment);
    const float blend = choice.blend < 0.001f ? 0.0f : choice.blend;
    // The same level, blending or not as before: the rows hold, only the blend moves.
    if (choice.level == level && (blend != 0.0f) == (read.blend != 0.0f))
    {
        read.blend = blend;
        return;
    }
    level = choice.level;
    setRows (table, f, g, amount, level, blend, read);
}

// The frames of a slot's clamped position, as readTable picks them.
void slotFrames (const Wavetable& table, float framePos, int& f, int& h, float& amount) noexcept
{
    const float lastFrame = (float)(table.frames - 1);
    const float at = framePos >= 0.0f ? std::min (framePos, lastFrame) : 0.0f;
    amount = 0.0f;
    if (!table.interpolateFrames)
        f = h = std::min ((int)(at + 0.5f), table.frames - 1);
    else
    {
        f = (int)at;
        h = f + 1 < table.frames ? f + 1 : f;
        amount = at - (float)f;
    }
}

void renderSteadyPitch (WavetableOscillator& osc, const OscillatorRenderInputs& in, int begin, int count,
                        float position, OscillatorRenderOutputs& out) noexcept
{
    const Wavetable& table = *osc.table;
    const float lastFrame = (float)(table.frames - 1);
    const float factor = in.pitchFactor[begin];
    PlainSlotRun runs[numUnisonSlots];
    PlainRead reads[numUnisonSlots];
    for (int i = 0; i < osc.activeCount; ++i)
    {
        const int k = osc.activeSlots[i];
        const float framePos = slotFramePosition (osc, k, position, lastFrame);
        osc.slotState[k].lastFramePos = framePos;
        osc.slotState[k].increment = factor * osc.slotState[k].baseIncrement;
        int f, h, level = -1;
        float amount;
        slotFrames (table, framePos, f, h, amount);
        chooseRows (table, f, h, amount, osc.slotState[k].increment, reads[i], level);
        osc.plainRun (i, in, begin, count, out, runs[i]);
    }
    renderPlainSlots (runs, reads, osc.activeCount);

    float monoLast = 0.0f;
    for (int i = 0; i < osc.activeCount; ++i)
        osc.finishPlainRun (i, runs[i], monoLast);
    osc.previousOutput = monoLast;
}
} // namespace

bool renderPitchedSlots (WavetableOscillator& osc, const OscillatorRenderInputs& in, int begin, int end,
                         OscillatorRenderOutputs& out) noexcept
{
    float position = 0.0f;
    if (!in.pitchedSlots || !fits (osc, in, begin, end, position))
        return false;

    const Wavetable& table = *osc.table;
    const auto& kernel = interpolationKernel();
    const int count = end - begin;
    const float lastFrame = (float)(table.frames - 1);
    const float g = osc.norm * in.polarity;
    const bool singleSlot = osc.activeCount == 1;
    const float* __restrict pitch = in.pitchFactor + begin;
    const float* __restrict glide = in.glide + begin;
    const float* __restrict level = in.level + begin;
    float* __restrict left = out.left + begin;
    float* __restrict right = out.right + begin;

    // A factor that holds over the stretch (an envelope at rest) leaves each slot one increment:
    // the plain reads, which give the general path's values too.
    bool steadyPitch = true;
    for (int n = 1; n < count && steadyPitch && !in.pitchOnes; ++n)
        steadyPitch = pitch[n] == pitch[0];
    if (steadyPitch)
    {
        renderSteadyPitch (osc, in, begin, count, position, out);
        return true;
    }

    float increment[maxVoiceStretch], before[maxVoiceStretch], value[maxVoiceStretch];
    float monoLast = 0.0f;
    for (int i = 0; i < osc.activeCount; ++i)
    {
        const int k = osc.activeSlots[i];

        // The phase chain, every step at that sample's increment.
        const float base = osc.slotState[k].baseIncrement;
        double ph = osc.phase[k];
        for (int n = 0; n < count; ++n)
        {
            const float inc = pitch[n] * base;
            increment[n] = inc;
            before[n] = (float)ph;
            double next = ph + (double)(glide[n] * inc);
            if (next >= 1.0)
                next -= std::floor (next);
            ph = next;
        }
        osc.phase[k] = ph;
        osc.slotState[k].increment = increment[count - 1];

        // The frames, as readTable picks them from the clamped position.
        const float framePos = slotFramePosition (osc, k, position, lastFrame);
        osc.slotState[k].lastFramePos = framePos;
        int f, h, mipLevel = -1;
        float amount;
        slotFrames (table, framePos, f, h, amount);

        PlainRead read;
        chooseRows (table, f, h, amount, increment[0], read, mipLevel);
        for (int n = 0; n < count; ++n)
        {
            if (n > 0 && increment[n] != increment[n - 1])
                chooseRows (table, f, h, amount, increment[n], read, mipLevel);
            value[n] = read.read (before[n], kernel);
        }

        const float gl = singleSlot ? 1.0f : osc.gainLeft[k];
        const float gr = singleSlot ? 1.0f : osc.gainRight[k];
        const float* __restrict v = value;
        if (i == 0)
            for (int n = 0; n < count; ++n)
            {
                left[n] = 0.0f + g * level[n] * v[n] * gl;
                right[n] = 0.0f + g * level[n] * v[n] * gr;
            }
        else
            for (int n = 0; n < count; ++n)
            {
                left[n] += g * level[n] * v[n] * gl;
                right[n] += g * level[n] * v[n] * gr;
            }
        monoLast += g * value[count - 1];

        osc.slotState[k].previousOut = count >= 2 ? value[count - 2] : osc.slotState[k].lastOut;
        osc.slotState[k].lastOut = value[count - 1];
        osc.lastLeft = osc.lastRight = value[count - 1];
    }
    osc.previousOutput = monoLast;
    return true;
}
} // namespace vantorel
