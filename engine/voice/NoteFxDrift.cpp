/*
 * Plays notes through a delay line whose delay, and optionally tone, wanders at random, either one
 * note at a time or up to eight notes side by side in SIMD lanes. Both routes work in chunks of at
 * most 64 samples: glide the drift values, turn them into delays, write the input to the line and
 * read it back, filter, then mix over the input. State is copied into locals or lanes at the start
 * and stored back after the last chunk. The lane route falls back to the single-note runner when
 * it cannot be used, so the two must keep the same arithmetic and the same order of random draws.
 */
#include "engine/voice/NoteFxKernels.h"
#include "engine/voice/NoteFxLaneKernels.h"

#include "engine/core/SimdLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vantorel::notefx
{
namespace
{
// The block's coefficients in locals: the line and output stores could otherwise alias them.
struct DriftConstants
{
    // toneMix is min(4 * driftTone, 1): a driftTone of 0.1 gives 0.4, and from 0.25 up the
    // filtered signal fully replaces the read. maxDelay is lineLength - 3, the longest delay
    // readWithinLine accepts.
    float delaySwing, baseDelay, driftTone, toneHz, sampleRate, toneMix, maxDelay;
    int lineLength;
};

// Drift::step's tone for one channel on the read h; smooth is the channel's tone state.
VANTOREL_ALWAYS_INLINE float driftTone (const DriftConstants& k, float h, float drift, float& smooth) noexcept
{
    // One-pole coefficient, the share of the old state that is kept. The drift moves the cutoff in
    // octaves: with driftTone 1, a drift of 1 doubles toneHz and a drift of -1 halves it.
    const float a = std::exp (-6.28318531f * k.toneHz * std::exp2 (k.driftTone * drift) / k.sampleRate);
    smooth += (1.0f - a) * (h - smooth);
    return h + k.toneMix * (smooth - h);
}

// Drift::step's delay for a drift value.
VANTOREL_ALWAYS_INLINE float driftDelay (const DriftConstants& k, float drift) noexcept
{
    const float d = drift * k.delaySwing + k.baseDelay;
    // With a delay of at least 1, both points of the interpolated read lie at or behind the sample
    // just written. Example: a line of 1000 has maxDelay 997, so drift 1, swing 300 and base 800
    // give 1100, which is cut to 997.
    return d < 1.0f ? 1.0f : std::min (k.maxDelay, d);
}

// Drift::advance's draws at a segment's start: two new targets and the steps that glide to them.
VANTOREL_ALWAYS_INLINE void drawSegment (std::uint32_t& rng, float* target, float now0, float now1, float segment,
                                         float& step0, float& step1) noexcept
{
    // Both targets come from one generator, so the order of the draws is part of the result. A
    // state of zero would stay zero through the shifts and give -1 every time, so the seed must be
    // non-zero.
    for (int j = 0; j < 2; ++j)
    {
        rng ^= rng << 13;
        rng ^= rng >> 17;
        rng ^= rng << 5;
        // The top 24 bits run from 0 to 16777215; dividing by 8388607.5 gives 0 to 2, so targets
        // span -1 to 1 with both ends included.
        target[j] = (float)((double)(rng >> 8) / 8388607.5 - 1.0);
    }
    // The glide starts from the current value, so there is no jump between segments. From 0.2 to
    // 1.0 over 4 samples the step is 0.2.
    step0 = (target[0] - now0) / segment;
    step1 = (target[1] - now1) / segment;
}

// Sizes the stack arrays of a chunk. It also enters the test for writing ahead: a longer chunk
// would let fewer delays pass it.
constexpr int driftChunk = 64;

#if VANTOREL_SSE2_BUILD
using simd::F4;
using simd::I4;

// driftDelay on four drift values; the longest of them into longest.
VANTOREL_ALWAYS_INLINE F4 driftDelays (const DriftConstants& k, F4 drift, F4& longest) noexcept
{
    const F4 d = drift * F4::splat (k.delaySwing) + F4::splat (k.baseDelay);
    const F4 below = d < F4::splat (1.0f);
    // The comparison mask is all ones in lanes under 1, which take 1; the others take the capped
    // delay. Since longest accumulates over calls, the caller starts it at zero.
    const F4 delay = (below & F4::splat (1.0f)) | andNot (below, min (d, F4::splat (k.maxDelay)));
    longest = max (longest, delay);
    return delay;
}
#endif
} // namespace

template <>
void runBlock<Drift> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept
{
    const MixRamp ramp{k.mix, k.mix, numSamples};
    const bool hasLine = st.hasLine();
    const int lineLength = st.lineLength;
    float* const line0 = st.line;
    // Both channels share one buffer, the right line starting lineLength floats after the left.
    float* const line1 = hasLine ? st.line + lineLength : nullptr;
    const DriftConstants c{k.delaySwing, k.baseDelay, k.driftTone, k.toneHz, k.sampleRate,
                           std::min (4.0f * k.driftTone, 1.0f), (float)(lineLength - 3), lineLength};
    const float width = k.driftWidth;
    const int segmentSamples = k.segmentSamples;
    // Only the divisor is raised to 1; the counter keeps the raw value. With segmentSamples 0 the
    // counter is never positive, so each sample draws afresh and reaches its target in a single
    // step.
    const float segment = (float)std::max (1, k.segmentSamples);

    int writeIndex = st.writeIndex, segmentLeft = st.segmentLeft;
    std::uint32_t rng = st.rng;
    float now0 = st.driftNow[0], now1 = st.driftNow[1];
    float step0 = st.driftStep[0], step1 = st.driftStep[1];
    float smooth0 = st.smooth[0], smooth1 = st.smooth[1];

    // Drift::advance: each segment draws two new targets and glides to them in equal steps.
    const auto advance = [&]() noexcept
    {
        if (segmentLeft <= 0)
        {
            segmentLeft = segmentSamples;
            drawSegment (rng, st.driftTarget, now0, now1, segment, step0, step1);
        }
        --segmentLeft;
        now0 += step0;
        now1 += step1;
    };

    for (int done = 0; done < numSamples;)
    {
        const int m = std::min (driftChunk, numSamples - done);
        // Without a line the audio stays dry, but the glide still runs, so the generator and
        // segment counter move exactly as in Drift::advance. The write index stays put, also as
        // there.
        if (!hasLine)
        {
            for (int i = 0; i < m; ++i)
                advance();
            done += m;
            continue;
        }

        // The drift of each sample, and its delay per channel.
        float drift0[driftChunk], drift1[driftChunk], d0[driftChunk], d1[driftChunk];
        float h0[driftChunk], h1[driftChunk];
        for (int i = 0; i < m; ++i)
        {
            // Stored before advancing, because a sample uses the drift that the previous advance
            // left. A width of 0 gives both channels the same drift; a width of 1 gives the right
            // channel now1 alone.
            drift0[i] = now0;
            drift1[i] = now0 + (now1 - now0) * width;
            advance();
        }
        float longest = 0.0f;
        int q = 0;
#if VANTOREL_SSE2_BUILD
        F4 longestLanes = F4::zero();
        for (; q + 4 <= m; q += 4)
        {
            driftDelays (c, F4::loadu (drift0 + q), longestLanes).storeu (d0 + q);
            driftDelays (c, F4::loadu (drift1 + q), longestLanes).storeu (d1 + q);
        }
        float lanes[4];
        longestLanes.storeu (lanes);
        longest = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif
        // Takes the samples left over from groups of four, or the whole chunk in a build without
        // SSE2.
        for (; q < m; ++q)
        {
            d0[q] = driftDelay (c, drift0[q]);
            d1[q] = driftDelay (c, drift1[q]);
            longest = std::max (longest, std::max (d0[q], d1[q]));
        }

        float* const x0 = left + done;
        float* const x1 = right + done;
        int w = writeIndex;
        // A delay close to the line length reaches round to slots just ahead of the write index.
        // For a line of 1000 and a full chunk of 64, the longest delay must be under 934 for the
        // writes to go first.
        if (longest + (float)m + 2.0f < (float)lineLength)
        {
            // No read reaches back to a position this chunk writes later: the writes first,
            // then the reads, which no longer wait on them.
            for (int i = 0; i < m; ++i)
            {
                line0[w] = x0[i];
                line1[w] = x1[i];
                w = w + 1 < lineLength ? w + 1 : 0;
            }
            // The reads go over the same positions again, so the index returns to the chunk's
            // start.
            w = writeIndex;
            int j = 0;
#if VANTOREL_SSE2_BUILD
            for (; j + 4 <= m; j += 4)
            {
                readFourWithinLine (line0, lineLength, w, F4::loadu (d0 + j)).storeu (h0 + j);
                readFourWithinLine (line1, lineLength, w, F4::loadu (d1 + j)).storeu (h1 + j);
                // One subtraction is enough: the test above only passes with a line longer than
                // the chunk.
                w = w + 4 < lineLength ? w + 4 : w + 4 - lineLength;
            }
#endif
            for (int i = j; i < m; ++i)
            {
                h0[i] = readWithinLine (line0, lineLength, w, d0[i]);
                h1[i] = readWithinLine (line1, lineLength, w, d1[i]);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        }
        else
            for (int i = 0; i < m; ++i)
            {
                // Here a read may need an old sample from a slot that this chunk overwrites later,
                // so each sample is written and read before the next one is written.
                line0[w] = x0[i];
                h0[i] = readWithinLine (line0, lineLength, w, d0[i]);
                line1[w] = x1[i];
                h1[i] = readWithinLine (line1, lineLength, w, d1[i]);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        writeIndex = w;

        // The filter is recursive, so samples run in order. With driftTone at zero or below, the
        // smooth state is left untouched.
        if (c.driftTone > 0.0f)
            for (int i = 0; i < m; ++i)
            {
                h0[i] = driftTone (c, h0[i], drift0[i], smooth0);
                h1[i] = driftTone (c, h1[i], drift1[i], smooth1);
            }
        for (int i = 0; i < m; ++i)
        {
            // The ramp is indexed by position in the block, not in the chunk. Until this loop x0
            // and x1 still hold the dry input, which the line writes needed.
            const float mix = ramp.at (done + i);
            x0[i] = mixWith (mix, x0[i], h0[i]);
            x1[i] = mixWith (mix, x1[i], h1[i]);
        }
        done += m;
    }

    // driftTarget is missing here because drawSegment wrote it in place.
    st.writeIndex = writeIndex;
    st.segmentLeft = segmentLeft;
    st.rng = rng;
    st.driftNow[0] = now0;
    st.driftNow[1] = now1;
    st.driftStep[0] = step0;
    st.driftStep[1] = step1;
    st.smooth[0] = smooth0;
    st.smooth[1] = smooth1;
}

#if VANTOREL_WIDE_BUILD
namespace
{
using simd::F8;
using simd::I8;

// The jobs of runDriftLanes in the lanes' layout (NoteFxLaneKernels.h).
struct DriftLanes
{
    // Arrays of eight hold one value per lane and are aligned for 32-byte loads. The random state,
    // targets and tone state are only touched by scalar code, lane by lane.
    LaneLines lines;
    alignas (32) float now0[8], now1[8], step0[8], step1[8];
    alignas (32) float swing[8], base[8], maxDelay[8], width[8], mix[8], segment[8];
    alignas (32) int segmentLeft[8], segmentSamples[8], writeIndex[8];
    std::uint32_t rng[8];
    float target[8][2];
    float smooth[8][2];
    DriftConstants constants[8];
    bool tone[8];
};

// The glide of a chunk: each sample's drift per channel, then Drift::advance, as runBlock<Drift>
// takes them. A segment's draws are rare: the lanes go to memory for them and come back.
VANTOREL_WIDE void glideInLanes (DriftLanes& s, int m, float (*drift0)[8], float (*drift1)[8]) noexcept
{
    const I8 one = I8::splat (1);
    const F8 width = F8::load (s.width);
    F8 now0 = F8::load (s.now0), now1 = F8::load (s.now1);
    F8 step0 = F8::load (s.step0), step1 = F8::load (s.step1);
    I8 left = I8::loadu (s.segmentLeft);
    for (int i = 0; i < m; ++i)
    {
        now0.store (drift0[i]);
        (now0 + (now1 - now0) * width).store (drift1[i]);
        // True when any lane's counter is at zero or below, the same test as segmentLeft <= 0 in
        // the scalar code.
        if (movemaskBytes (one > left) != 0)
        {
            // All lanes are stored, not just those due, so the reload below gives the others their
            // own steps and counters back. now0 and now1 are not reloaded, as a draw reads them
            // without changing them.
            now0.store (s.now0);
            now1.store (s.now1);
            step0.store (s.step0);
            step1.store (s.step1);
            left.storeu (s.segmentLeft);
            for (int l = 0; l < 8; ++l)
                if (s.segmentLeft[l] <= 0)
                {
                    s.segmentLeft[l] = s.segmentSamples[l];
                    drawSegment (s.rng[l], s.target[l], s.now0[l], s.now1[l], s.segment[l], s.step0[l], s.step1[l]);
                }
            step0 = F8::load (s.step0);
            step1 = F8::load (s.step1);
            left = I8::loadu (s.segmentLeft);
        }
        left = left - one;
        now0 = now0 + step0;
        now1 = now1 + step1;
    }
    now0.store (s.now0);
    now1.store (s.now1);
    step0.store (s.step0);
    step1.store (s.step1);
    left.storeu (s.segmentLeft);
}

// driftDelay in the lanes, operation for operation (driftDelays' form).
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 delaysInLanes (const DriftLanes& s, F8 drift) noexcept
{
    const F8 d = drift * F8::load (s.swing) + F8::load (s.base);
    const F8 below = d < F8::splat (1.0f);
    return (below & F8::splat (1.0f)) | andNot (below, min (d, F8::load (s.maxDelay)));
}

// A chunk's writes and reads on both lines: the writes first where no lane's read reaches a
// position the chunk writes later, else each sample's writes just before its reads.
VANTOREL_WIDE void readChunk (DriftLanes& s, const NoteFxLaneJob* jobs, int count, int done, int m,
                              const float (*drift0)[8], const float (*drift1)[8], float (*h0)[8],
                              float (*h1)[8]) noexcept
{
    const auto& lines = s.lines;
    const I8 size = I8::loadu (lines.length);
    const F8 sizeF = F8::load (lines.size);
    const I8 offset0 = I8::loadu (lines.offset0), offset1 = I8::loadu (lines.offset1);
    alignas (32) float delay0[driftChunk][8], delay1[driftChunk][8];
    F8 longest = F8::zero();
    for (int i = 0; i < m; ++i)
    {
        const F8 d0 = delaysInLanes (s, F8::load (drift0[i])), d1 = delaysInLanes (s, F8::load (drift1[i]));
        d0.store (delay0[i]);
        d1.store (delay1[i]);
        longest = max (longest, max (d0, d1));
    }
    // Each lane is held against its own line length. The mask must be 0xff, so one lane with too
    // long a delay puts all eight on the per-sample order.
    const bool ahead = movemask ((longest + F8::splat ((float)m)) + F8::splat (2.0f) < sizeF) == 0xff;
    if (ahead)
        for (int l = 0; l < count; ++l)
        {
            const int length = lines.length[l], w = s.writeIndex[l];
            // The number of samples that fit before the line's end. With length 1000, w 980 and m
            // 64, 20 go to the end and the other 44 to the start; without a wrap the second copy
            // is empty.
            const int first = std::min (m, length - w);
            float* const line = jobs[l].st->line;
            for (int c = 0; c < 2; ++c)
            {
                const float* x = (c == 0 ? jobs[l].left : jobs[l].right) + done;
                std::copy (x, x + first, line + c * length + w);
                std::copy (x + first, x + m, line + c * length);
            }
        }
    // s.writeIndex is still the chunk's start here, since neither way of writing changes it; it is
    // stored only after the last read.
    I8 at = I8::loadu (s.writeIndex);
    for (int i = 0; i < m; ++i)
    {
        if (!ahead)
        {
            alignas (32) int w[8];
            at.storeu (w);
            // Only lanes with a job write. Both channels are written before either is read, which
            // matches the single-note order because their lines do not overlap.
            for (int l = 0; l < count; ++l)
            {
                float* const line = jobs[l].st->line;
                line[w[l]] = jobs[l].left[done + i];
                line[lines.length[l] + w[l]] = jobs[l].right[done + i];
            }
        }
        readInLanes (lines.base, offset0, size, sizeF, at, F8::load (delay0[i])).store (h0[i]);
        readInLanes (lines.base, offset1, size, sizeF, at, F8::load (delay1[i])).store (h1[i]);
        at = nextInLine (at, size);
    }
    at.storeu (s.writeIndex);
}

VANTOREL_WIDE void driftInLanes (DriftLanes& s, const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int m = std::min (driftChunk, numSamples - done);
        // One row per sample and one column per lane.
        alignas (32) float drift0[driftChunk][8], drift1[driftChunk][8], h0[driftChunk][8], h1[driftChunk][8];
        glideInLanes (s, m, drift0, drift1);
        readChunk (s, jobs, count, done, m, drift0, drift1, h0, h1);
        // The tone runs lane by lane through the same scalar function as the single-note runner,
        // and lanes without tone keep their read and their state unchanged.
        for (int l = 0; l < count; ++l)
            if (s.tone[l])
                for (int i = 0; i < m; ++i)
                {
                    h0[i][l] = driftTone (s.constants[l], h0[i][l], drift0[i][l], s.smooth[l][0]);
                    h1[i][l] = driftTone (s.constants[l], h1[i][l], drift1[i][l], s.smooth[l][1]);
                }
        float* x0[8];
        float* x1[8];
        for (int l = 0; l < count; ++l)
        {
            x0[l] = jobs[l].left + done;
            x1[l] = jobs[l].right + done;
        }
        mixFromLanes (s.mix, x0, count, m, h0);
        mixFromLanes (s.mix, x1, count, m, h1);
        done += m;
    }
}

// The lanes' layout of the jobs; false where the lanes cannot reach every line.
bool fillDriftLanes (DriftLanes& s, const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
    // Nothing in the jobs has been changed at this point, so the caller can still run them one at
    // a time.
    if (!fillLaneLines (s.lines, jobs, count))
        return false;
    for (int lane = 0; lane < 8; ++lane)
    {
        // Spare lanes repeat job 0, so that they compute on valid values; with 5 jobs, lanes 5 to
        // 7 are copies. Their results are not stored back.
        const int l = lane < count ? lane : 0;
        const auto& k = *jobs[l].k;
        const auto& st = *jobs[l].st;
        const int length = st.lineLength;
        s.maxDelay[lane] = (float)(length - 3);
        s.swing[lane] = k.delaySwing;
        s.base[lane] = k.baseDelay;
        s.width[lane] = k.driftWidth;
        s.mix[lane] = MixRamp{k.mix, k.mix, numSamples}.at (0); // the same at every sample
        s.segment[lane] = (float)std::max (1, k.segmentSamples);
        s.segmentSamples[lane] = k.segmentSamples;
        s.constants[lane] = {k.delaySwing, k.baseDelay, k.driftTone, k.toneHz, k.sampleRate,
                             std::min (4.0f * k.driftTone, 1.0f), (float)(length - 3), length};
        s.tone[lane] = k.driftTone > 0.0f;
        s.now0[lane] = st.driftNow[0];
        s.now1[lane] = st.driftNow[1];
        s.step0[lane] = st.driftStep[0];
        s.step1[lane] = st.driftStep[1];
        s.segmentLeft[lane] = st.segmentLeft;
        s.writeIndex[lane] = st.writeIndex;
        s.rng[lane] = st.rng;
        for (int j = 0; j < 2; ++j)
        {
            s.target[lane][j] = st.driftTarget[j];
            s.smooth[lane][j] = st.smooth[j];
        }
    }
    return true;
}
} // namespace
#endif
} // namespace vantorel::notefx

namespace vantorel
{
void runDriftLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
#if VANTOREL_WIDE_BUILD
    using namespace notefx;
    DriftLanes s;
    // The order matters: count is checked before fillDriftLanes reads jobs[0] and fills s. States
    // are loaded together and stored together, so each job needs a state record and line of its
    // own.
    if (count > 0 && count <= 8 && wideSimdAvailable() && fillDriftLanes (s, jobs, count, numSamples))
    {
        driftInLanes (s, jobs, count, numSamples);
        for (int l = 0; l < count; ++l)
        {
            auto& st = *jobs[l].st;
            st.writeIndex = s.writeIndex[l];
            st.segmentLeft = s.segmentLeft[l];
            st.rng = s.rng[l];
            st.driftNow[0] = s.now0[l];
            st.driftNow[1] = s.now1[l];
            st.driftStep[0] = s.step0[l];
            st.driftStep[1] = s.step1[l];
            for (int j = 0; j < 2; ++j)
            {
                st.driftTarget[j] = s.target[l][j];
                st.smooth[j] = s.smooth[l][j];
            }
        }
        return;
    }
#endif
    // Also handles more than eight jobs, and does nothing when count is zero.
    for (int l = 0; l < count; ++l)
        notefx::runBlock<notefx::Drift> (*jobs[l].k, *jobs[l].st, jobs[l].left, jobs[l].right, numSamples);
}
} // namespace vantorel
