#include "engine/voice/WavetableOscillator.h"

#include "engine/core/DspMath.h"
#include "engine/voice/OscillatorMorphs.h"
#include "engine/voice/PitchedSlotReads.h"
#include "engine/voice/PlainSlotReads.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace vantorel
{
namespace
{
// cycle points past the leading guard samples.
inline float readCycle (const float* cycle, int size, float phase) noexcept
{
    const auto at = cyclePoint (size, phase);
    return dotTwelve (cycle + at.first, interpolationKernel()[at.row]);
}

inline const float* cycleOf (const Wavetable& table, int frame, int level) noexcept
{
    const int size = levelSizes[level];
    return table.samples + table.levelOffset[level] +
           (std::int64_t)frame * (size + 2 * wavetableGuardSamples) + wavetableGuardSamples;
}

// Wavetable::read, inline.
inline float readTable (const Wavetable& table, float framePosition, float phase, int level) noexcept
{
    if (table.frames <= 0 || table.samples == nullptr)
        return 0.0f;

    const int size = levelSizes[level];
    const float lastFrame = (float)(table.frames - 1);
    const float position = framePosition >= 0.0f ? std::min (framePosition, lastFrame) : 0.0f;

    if (!table.interpolateFrames)
        return readCycle (cycleOf (table, std::min ((int)(position + 0.5f), table.frames - 1), level), size,
                          phase);

    const int f = (int)position;
    const float amount = position - (float)f;
    const float below = readCycle (cycleOf (table, f, level), size, phase);
    if (amount == 0.0f)
        return below;

    const int g = f + 1 < table.frames ? f + 1 : f;
    return readCycle (cycleOf (table, g, level), size, phase) * amount + below * (1.0f - amount);
}

// Sub-sample weight of each morph type: how much the morph sharpens the waveform.
constexpr float morphSharpness[numOscillatorMorphTypes] = {1.0f,  0.3f, 0.3f, 0.3f,  0.9f,  0.45f, 0.45f,
                                                           0.55f, 0.5f, 0.4f, 0.75f, 0.75f, 0.35f, 0.85f,
                                                           0.65f, 0.4f, 0.7f, 0.0f,  0.7f};
} // namespace

//==============================================================================
void WavetableOscillator::refreshMip (int s) const noexcept
{
    const auto choice = chooseMipLevel ((double)increment[s]);
    mip[s].level = (std::int8_t)choice.level;
    mip[s].blend = choice.blend;
    mip[s].increment = increment[s];
}

float WavetableOscillator::readMip (int s, float framePosition, float p, int multiple) const noexcept
{
    int level;
    float blend;
    if (multiple == 1)
    {
        if (mip[s].increment != increment[s])
            refreshMip (s);
        level = mip[s].level;
        blend = mip[s].blend;
    }
    else
    {
        const auto choice = chooseMipLevel ((double)multiple * (double)increment[s]);
        level = choice.level;
        blend = choice.blend;
    }

    const float v = readTable (*table, framePosition, p, level);
    if (blend < 0.001f)
        return v;
    return v + (readTable (*table, framePosition, p, level + 1) - v) * blend;
}

template <int type>
float WavetableOscillator::readHarmonicFrame (int s, float framePosition, float q, float a) const noexcept
{
    if (type != morphHarmonics || !(a > 0.0f))
        return readMip (s, framePosition, q, 1);

    const float inc = increment[s];
    const float d = std::min (1.0f, a);
    const float w2 = 0.5f * clamp01 (2.0f * d) * clamp01 (4.0f * (0.5f - 2.0f * inc));
    const float w3 = 0.333f * clamp01 (2.0f * (d - 0.25f)) * clamp01 (4.0f * (0.5f - 3.0f * inc));
    const float w4 = 0.25f * clamp01 (2.0f * (d - 0.5f)) * clamp01 (4.0f * (0.5f - 4.0f * inc));

    float out = readMip (s, framePosition, q, 1);
    if (w2 > 0.0f)
        out += w2 * readMip (s, framePosition, fractionalPart (2.0f * q), 2);
    if (w3 > 0.0f)
        out += w3 * readMip (s, framePosition, fractionalPart (3.0f * q), 3);
    if (w4 > 0.0f)
        out += w4 * readMip (s, framePosition, fractionalPart (4.0f * q), 4);
    return out / (1.0f + 0.5f * (w2 + w3 + w4));
}

template <int type>
float WavetableOscillator::applySampleMorph (int s, float amount, float x, bool second, float p, float rate,
                                             float width, VoiceRandom& voice) noexcept
{
    if (!(amount > 0.0f))
        return x;

    switch (type)
    {
    case morphFormant:
    {
        const float w = 0.5f - 0.5f * std::cos (twoPiF * p);
        return x * (w * w * amount + 1.0f - amount);
    }
    case morphClip:
    case morphFold:
    case morphSaturate:
    case morphCrush:
    {
        if (width > 0.0f)
        {
            const float drive =
                clamp01 (second ? amount * (1.0f - 0.2f * width) : amount * (1.0f + 0.2f * width));
            const float o = (second ? -0.15f : 0.15f) * width * amount;
            return morphSample (type, drive, std::clamp (x + o, -1.0f, 1.0f)) - morphSample (type, drive, o);
        }
        return morphSample (type, amount, x);
    }
    case morphNoise:
    {
        if (!second)
        {
            noiseLeft[s] += (voice.nextBipolar() - noiseLeft[s]) * 0.35f;
            if (width > 0.0f)
                noiseRight[s] += (voice.nextBipolar() - noiseRight[s]) * 0.35f;
        }
        float v = noiseLeft[s];
        if (second && width > 0.0f)
            v = noiseLeft[s] + (noiseRight[s] - noiseLeft[s]) * width;
        const float g = clamp01 ((0.5f * v + 0.5f) * amount * 0.75f);
        return (1.0f - g) * x;
    }
    case morphAm:
    case morphRing:
    {
        if (!second)
            modPhase[s] = fractionalPart (modPhase[s] + rate);
        const float phi = second && width > 0.0f ? fractionalPart (modPhase[s] + 0.25f * width) : modPhase[s];
        float m = std::sin (twoPiF * phi);
        if (type == morphAm)
            m = 0.5f * m + 0.5f;
        return x + (m * x - x) * amount;
    }
    default:
        return x;
    }
}

template <int type>
float WavetableOscillator::oscillatorSample (int s, float position, float amount, float rate, float width,
                                             VoiceRandom& voice) noexcept
{
    const float p = (float)phase[s];
    float q = morphPhase (type, amount, p);
    if (type == morphFm && amount > 0.0f)
        q = fractionalPart (q + (lastOut[s] + previousOut[s]) * 0.5f * amount * 0.3f);

    if (table == nullptr)
    {
        lastLeft = lastRight = 0.0f;
        lastOut[s] = previousOut[s] = 0.0f;
        return 0.0f;
    }

    const float lastFrame = (float)(table->frames - 1);
    const float framePos = std::clamp (lastFrame * position + lastFrame * positionOffset[s], 0.0f, lastFrame);
    if (lastFramePos[s] >= 0.0f && std::abs (framePos - lastFramePos[s]) > 1.0f)
    {
        fromFramePos[s] = lastFramePos[s];
        frameFade[s] = 1.0f;
    }
    lastFramePos[s] = framePos;

    float v = readHarmonicFrame<type> (s, framePos, q, amount);
    if (frameFade[s] > 0.0f)
        v = v + (readHarmonicFrame<type> (s, fromFramePos[s], q, amount) - v) * frameFade[s];

    const float left = applySampleMorph<type> (s, amount, v, false, p, rate, width, voice);
    float right = left, result = left;
    if (width > 0.0f)
    {
        right = applySampleMorph<type> (s, amount, v, true, p, rate, width, voice);
        result = (left + right) * 0.5f;
    }

    lastLeft = left;
    lastRight = right;
    previousOut[s] = lastOut[s];
    lastOut[s] = result;
    return result;
}

template <int type>
float WavetableOscillator::renderOscillatorSlot (int s, float position, float amount, int subSamples, float rate,
                                                 float width, VoiceRandom& voice) noexcept
{
    float result;
    if (subSamples < 2)
        result = oscillatorSample<type> (s, position, amount, rate, width, voice);
    else
    {
        const double p = phase[s];
        const double step = (double)increment[s] / (double)subSamples;
        float sum = 0.0f, sumLeft = 0.0f, sumRight = 0.0f;
        for (int i = 0; i < subSamples; ++i)
        {
            phase[s] = wrapPhase (p + (double)i * step);
            sum += oscillatorSample<type> (s, position, amount, rate, width, voice);
            sumLeft += lastLeft;
            sumRight += lastRight;
        }
        phase[s] = p;

        const float scale = 1.0f / (float)subSamples;
        lastLeft = sumLeft * scale;
        lastRight = sumRight * scale;
        previousOut[s] = lastOut[s];
        result = sum * scale;
        lastOut[s] = result;
    }

    if (frameFade[s] > 0.0f)
        frameFade[s] = std::max (0.0f, frameFade[s] - frameFadeStep);
    return result;
}

// A "Rise" slot at a phase: silent (true) until its first wrap, which starts its de-click.
inline bool WavetableOscillator::riseHolds (int k, float current, float value) noexcept
{
    const bool didWrap = current < lastPhase[k];
    lastPhase[k] = current;
    if (didWrap)
    {
        riseFlag[k] = 0;
        declickOffset[k] = -3.0f * heldValue[k];
        declickSlope[k] = 0.0f;
        return false;
    }
    if (current < 0.98f)
        heldValue[k] = value;
    return true;
}

// One sample of a slot's start de-click: what it adds, and its next offset and slope.
inline float WavetableOscillator::declickStep (int k, const OscillatorRenderInputs& in) noexcept
{
    const float e = declickOffset[k];
    const float add = e - declickSlope[k];
    const float nextOffset = in.declickDecay * e;
    const float nextSlope = (e * in.declickRate + declickSlope[k]) * in.declickDecay;
    declickOffset[k] = std::abs (nextOffset) < 1.0e-6f ? 0.0f : nextOffset;
    declickSlope[k] = std::abs (nextSlope) < 1.0e-6f ? 0.0f : nextSlope;
    return add;
}

bool WavetableOscillator::prepareFixedReads (const OscillatorRenderInputs& in, int begin, int end,
                                             FixedRead* reads) noexcept
{
    // A skipped oscillator reads nothing: only its phases run on.
    fixedFramesMove = false;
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
    }
    else
        for (int n = begin; n < end; ++n)
        {
            if (in.morphAmount[n] > 0.0f)
                return false;
            moves = moves || in.position[n] != position;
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
            if (frameFade[k] > 0.0f)
                return false;
            float last = lastFramePos[k];
            for (int n = begin; n < end; ++n)
            {
                const float framePos =
                    std::clamp (lastFrame * in.position[n] + lastFrame * positionOffset[k], 0.0f, lastFrame);
                if (last >= 0.0f && std::abs (framePos - last) > 1.0f)
                    return false;
                last = framePos;
            }
        }
        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];
            if (mip[k].increment != increment[k])
                refreshMip (k);
            auto& r = reads[i];
            r.size = levelSizes[mip[k].level];
            r.blend = mip[k].blend < 0.001f ? 0.0f : mip[k].blend;
            r.sizeNext = r.blend != 0.0f ? levelSizes[mip[k].level + 1] : 0;
        }
        fixedFramesMove = true;
        return true;
    }
    float framePositions[numUnisonSlots];
    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        if (frameFade[k] > 0.0f)
            return false;
        const float framePos =
            std::clamp (lastFrame * position + lastFrame * positionOffset[k], 0.0f, lastFrame);
        if (lastFramePos[k] >= 0.0f && std::abs (framePos - lastFramePos[k]) > 1.0f)
            return false; // a jump starts a crossfade: the general path handles it
        framePositions[i] = framePos;
    }

    for (int i = 0; i < activeCount; ++i)
    {
        const int k = activeSlots[i];
        const float framePos = framePositions[i];
        lastFramePos[k] = framePos;

        if (mip[k].increment != increment[k])
            refreshMip (k);
        const int level = mip[k].level;
        auto& r = reads[i];
        r.size = levelSizes[level];
        r.blend = mip[k].blend < 0.001f ? 0.0f : mip[k].blend;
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
        if (riseFlag[k] != 0 || declickOffset[k] != 0.0f)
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
    run.increment = increment[k];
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
    previousOut[k] = run.count >= 2 ? run.beforeLast : lastOut[k];
    lastOut[k] = run.last;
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
    const float offset = lastFrame * positionOffset[k];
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
    lastFramePos[k] = std::clamp (lastFrame * in.position[begin + count - 1] + offset, 0.0f, lastFrame);

    const int level = mip[k].level;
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
    const auto plainSlot = [&] (int k) { return plainPhases && !in.skipped && riseFlag[k] == 0 && declickOffset[k] == 0.0f; };
    const bool firstWrites = plainSlot (activeSlots[0]);
    if (!firstWrites)
    {
        std::fill (left, left + count, 0.0f);
        std::fill (right, right + count, 0.0f);
    }
    if (in.recordSync != nullptr)
        for (int n = begin; n < end; ++n)
            in.recordSync[n].groups = 0;

    const float g = norm * in.polarity;
    const bool singleSlot = activeCount == 1;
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
        const int layer = k / maxUnisonVoices;
        const auto layerBit = (std::uint8_t) (1u << layer);

        if (plainSlot (k))
        {
            PlainSlotRun run;
            plainRun (i, in, begin, count, out, run);
            renderPlainSlot (run, reads[i]);
            finishPlainRun (i, run, monoLast);
            continue;
        }

        double ph = phase[k];
        const bool plainChain =
            !shifting && in.pitchFactor == nullptr && in.recordSync == nullptr && in.applySync == nullptr;
        if (plainChain) // a moving frame position alone: the plain path's phase chain
            runSlotPhases (ph, glide, increment[k], in.steadyGlide, count, before);
        for (int n = 0; !plainChain && n < count; ++n)
        {
            if (shifting && shift[n] != 0.0)
                ph = wrapPhase (ph + shift[n]);
            before[n] = (float)ph;
            if (in.pitchFactor != nullptr)
                increment[k] = in.pitchFactor[begin + n] * baseIncrement[k];

            const double stepSize = (double)(glide[n] * increment[k]);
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
                    wrapPhase ((double)(increment[k] * in.applySync[begin + n].fraction[layer] * glide[n]));
            ph = next;
        }
        phase[k] = ph;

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

        const float gl = singleSlot ? 1.0f : gainLeft[k];
        const float gr = singleSlot ? 1.0f : gainRight[k];
        if (riseFlag[k] == 0 && declickOffset[k] == 0.0f)
        {
            // Nothing to hold or de-click: the sums in a loop of their own.
            const float* __restrict v = value;
            for (int n = 0; n < count; ++n)
            {
                left[n] += g * level[n] * v[n] * gl;
                right[n] += g * level[n] * v[n] * gr;
            }
            monoLast += g * value[count - 1];
        }
        else
        {
            for (int n = 0; n < count; ++n)
            {
                float m = value[n];

                if (riseFlag[k] != 0 && riseHolds (k, before[n], m))
                    m = 0.0f;
                if (riseFlag[k] == 0 && declickOffset[k] != 0.0f)
                    m += declickStep (k, in);

                if (n == count - 1)
                    monoLast += g * m;
                left[n] += g * level[n] * m * gl;
                right[n] += g * level[n] * m * gr;
            }
        }

        if (!in.skipped)
        {
            previousOut[k] = count >= 2 ? value[count - 2] : lastOut[k];
            lastOut[k] = value[count - 1];
            lastLeft = lastRight = value[count - 1];
        }
    }

    previousOutput = monoLast;
}

void WavetableOscillator::renderStretch (const OscillatorRenderInputs& in, int begin, int end,
                                         OscillatorRenderOutputs& out, VoiceRandom& voice) noexcept
{
    switch (in.morphType)
    {
    case morphSync:
        return renderStretchOf<morphSync> (in, begin, end, out, voice);
    case morphBendUp:
        return renderStretchOf<morphBendUp> (in, begin, end, out, voice);
    case morphBendDown:
        return renderStretchOf<morphBendDown> (in, begin, end, out, voice);
    case morphBendBoth:
        return renderStretchOf<morphBendBoth> (in, begin, end, out, voice);
    case morphPwm:
        return renderStretchOf<morphPwm> (in, begin, end, out, voice);
    case morphAsymUp:
        return renderStretchOf<morphAsymUp> (in, begin, end, out, voice);
    case morphAsymDown:
        return renderStretchOf<morphAsymDown> (in, begin, end, out, voice);
    case morphFlip:
        return renderStretchOf<morphFlip> (in, begin, end, out, voice);
    case morphMirror:
        return renderStretchOf<morphMirror> (in, begin, end, out, voice);
    case morphFormant:
        return renderStretchOf<morphFormant> (in, begin, end, out, voice);
    case morphClip:
        return renderStretchOf<morphClip> (in, begin, end, out, voice);
    case morphFold:
        return renderStretchOf<morphFold> (in, begin, end, out, voice);
    case morphSaturate:
        return renderStretchOf<morphSaturate> (in, begin, end, out, voice);
    case morphCrush:
        return renderStretchOf<morphCrush> (in, begin, end, out, voice);
    case morphFm:
        return renderStretchOf<morphFm> (in, begin, end, out, voice);
    case morphAm:
        return renderStretchOf<morphAm> (in, begin, end, out, voice);
    case morphRing:
        return renderStretchOf<morphRing> (in, begin, end, out, voice);
    case morphNoise:
        return renderStretchOf<morphNoise> (in, begin, end, out, voice);
    case morphHarmonics:
        return renderStretchOf<morphHarmonics> (in, begin, end, out, voice);
    default: // out of range: no morph, as every per-sample function reads it
        return renderStretchOf<-1> (in, begin, end, out, voice);
    }
}

template <int type>
void WavetableOscillator::renderStretchOf (const OscillatorRenderInputs& in, int begin, int end,
                                           OscillatorRenderOutputs& out, VoiceRandom& voice) noexcept
{
    const bool amplitudeMorph = morphTypeIsAmplitudeMorph (type);
    const bool singleSlot = activeCount == 1;
    constexpr bool known = type >= 0 && type < numOscillatorMorphTypes;
    const float sharpness = known ? morphSharpness[known ? type : 0] : 0.0f;

    for (int n = begin; n < end; ++n)
    {
        // Start-phase ramp: a change of the start phase shifts every active slot.
        const float rampValue = phaseRamp.next();
        if (std::abs (rampValue - lastRampValue) > 1.0e-9f)
        {
            const double shift = (double)rampValue - (double)lastRampValue;
            for (int i = 0; i < activeCount; ++i)
            {
                const int k = activeSlots[i];
                phase[k] = wrapPhase (phase[k] + shift);
            }
        }
        lastRampValue = rampValue;

        if (in.pitchFactor != nullptr)
        {
            const float f = in.pitchFactor[n];
            for (int i = 0; i < activeCount; ++i)
            {
                const int k = activeSlots[i];
                increment[k] = f * baseIncrement[k];
            }
        }

        const float x = in.level[n];

        // Cross-modulation from the other oscillator's previous mono output.
        float t = 0.0f, src = 0.0f;
        bool phaseMod = false, ampMod = false;
        if (in.xmodFrom != nullptr && in.xmodDepth != nullptr && in.xmodDepth[n] > 0.0f)
        {
            t = in.xmodDepth[n];
            src = std::clamp (in.xmodFrom->previousOutput, -1.0f, 1.0f);
            ampMod = in.amplitudeXmod;
            phaseMod = !ampMod;
        }

        // Slot parameters, and enough sub-samples for a sharp morph at this rate.
        const float position = in.position[n];
        const float amount = in.morphAmount[n];
        const float rateStep = in.morphRateStep[n];
        const float width = in.morphWidth[n];
        int subSamples = 1;
        if (amount > 0.0f && in.subSampleLimit >= 2)
        {
            const float a = ((amount * sharpness * 120.0f + 8.0f) * increment[0] + rateStep) * 2.0f;
            while ((float)subSamples < a && subSamples < in.subSampleLimit)
                subSamples *= 2;
        }
        const float slotRate = rateStep / (float)subSamples;

        const float g = norm * in.polarity;
        float mono = 0.0f, left = 0.0f, right = 0.0f;
        const float glide = in.glide[n];

        std::uint8_t wrapped = 0;
        float wrapFraction[maxUnisonLayers];

        for (int i = 0; i < activeCount; ++i)
        {
            const int k = activeSlots[i];

            // Keep the phase; phase modulation reads at a shifted phase.
            const double kept = phase[k];
            if (phaseMod)
                phase[k] = wrapPhase (kept + (double)(t * 0.5f * src));

            // The slot's sample.
            float m = 0.0f, l = 0.0f, r = 0.0f;
            if (!in.skipped)
            {
                m = renderOscillatorSlot<type> (k, position, amount, subSamples, slotRate, width, voice);
                if (width > 0.0f && amplitudeMorph)
                {
                    l = lastLeft;
                    r = lastRight;
                }
                else
                    l = r = m;
            }

            // Back to the kept phase: the shift only moved the read.
            phase[k] = kept;

            // A "Rise" slot is silent until its first wrap.
            if (riseFlag[k] != 0 && riseHolds (k, (float)phase[k], m))
                m = l = r = 0.0f;

            // Start de-click.
            if (riseFlag[k] == 0 && declickOffset[k] != 0.0f)
            {
                const float add = declickStep (k, in);
                m += add;
                l += add;
                r += add;
            }

            // Amplitude cross-modulation.
            if (ampMod)
            {
                const float a = src * t + 1.0f - t;
                m *= a;
                l *= a;
                r *= a;
            }

            // Unison sum.
            mono += g * m;
            if (singleSlot)
            {
                left += g * x * l;
                right += g * x * r;
            }
            else
            {
                left += g * x * l * gainLeft[k];
                right += g * x * r * gainRight[k];
            }

            // Phase advance; oscillator 1 records its wraps per unison layer.
            const double stepSize = (double)(glide * increment[k]);
            double next = phase[k] + stepSize;
            if (next >= 1.0)
            {
                next -= std::floor (next);
                if (in.recordSync != nullptr)
                {
                    const int layer = k / maxUnisonVoices;
                    if ((wrapped & (1u << layer)) == 0)
                    {
                        wrapped |= (std::uint8_t) (1u << layer);
                        wrapFraction[layer] = 0.0f;
                    }
                    wrapFraction[layer] = std::clamp ((float)(next / stepSize), 0.0f, 1.0f);
                }
            }
            phase[k] = next;
        }

        if (in.recordSync != nullptr)
        {
            auto& record = in.recordSync[n];
            record.groups = wrapped;
            for (int layer = 0; layer < maxUnisonLayers; ++layer)
                if ((wrapped & (1u << layer)) != 0)
                    record.fraction[layer] = wrapFraction[layer];
        }

        // Hard sync: oscillator 2 restarts the layers whose oscillator-1 slots wrapped.
        if (in.applySync != nullptr && in.applySync[n].groups != 0)
        {
            const auto& record = in.applySync[n];
            for (int i = 0; i < activeCount; ++i)
            {
                const int k = activeSlots[i];
                const int layer = k / maxUnisonVoices;
                if ((record.groups & (1u << layer)) != 0)
                    phase[k] = wrapPhase ((double)(increment[k] * record.fraction[layer] * glide));
            }
        }

        // The mono sum feeds the other oscillator's cross-modulation next sample.
        previousOutput = mono;
        out.left[n] = left;
        out.right[n] = right;
    }
}
} // namespace vantorel
