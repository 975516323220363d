/*
 * Runs a feedback delay loop on each channel: a delayed sample is low-passed, freed of DC, scaled,
 * joined by the input and written back to the line, while the delayed sample itself is mixed into
 * the output. runBlock does one job in chunks of 32. runStringLanes does up to eight jobs at once
 * through fillStringLanes and stringInLanes, then copies the state back, or calls runBlock for
 * each job where that cannot run. The lane path makes all of a chunk's reads before its writes, so
 * its callers must first ask stringRunsInLanes. Both paths share the order of operations and have
 * to change together.
 */
#include "engine/voice/NoteFxKernels.h"
#include "engine/voice/NoteFxLaneKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::notefx
{
namespace
{
// One channel's loop state in locals: the loop filter and its DC blocker.
struct StringLoop
{
    // loop is the low-pass filter's last output; dcIn and dcOut are the DC blocker's previous
    // input and output.
    float loop, dcIn, dcOut;
};

// String::step after the read h, writing the loop's next input at w.
VANTOREL_ALWAYS_INLINE void feedLoop (StringLoop& s, float* line, int w, float h, float x, float damp,
                                      float feedback, float excite) noexcept
{
    // From a cleared state with h 1 and damp 0.5 the filter gives 0.5, which the blocker passes
    // unchanged. Feedback 0.9, excite 1 and x 0.2 then write 0.65.
    s.loop += (h - s.loop) * damp;
    const float z = dcBlock (s.loop, s.dcIn, s.dcOut, 0.995f);
    // The clamp bounds what enters the line, so a high feedback cannot make the stored values grow
    // without limit.
    line[w] = std::clamp (z * feedback + excite * x, -4.0f, 4.0f);
}

// The chunk length also sets the shortest loop the lanes accept, so raising it sends more short
// loops to the runner.
constexpr int stringChunk = 32;
} // namespace

template <>
void runBlock<String> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                       int numSamples) noexcept
{
    if (!st.hasLine())
        return; // the audio passes and nothing advances

    const MixRamp ramp{k.mix, k.mix, numSamples};
    const int lineLength = st.lineLength;
    float* const line0 = st.line;
    float* const line1 = st.line + lineLength;
    // The cap keeps the read within one turn of the line: with length 100 and write index 0, a
    // delay of 97 lands at -97 and wraps once to 3.
    const float delay = std::min ((float)(lineLength - 3), k.stringDelay);
    const float damp = k.stringDamp, feedback = k.feedback, exciteLevel = k.exciteLevel;
    const int burstSamples = k.burstSamples;

    int writeIndex = st.writeIndex, sampleCount = st.sampleCount;
    StringLoop s0{st.loop[0], st.loopDcIn[0], st.loopDcOut[0]};
    StringLoop s1{st.loop[1], st.loopDcIn[1], st.loopDcOut[1]};
    float peak = st.stringPeak;

    // A loop longer than a chunk reads only what earlier chunks wrote, so a chunk's reads go
    // first and no longer wait on its writes.
    const bool readsFirst = delay > (float)(stringChunk + 1);

    for (int done = 0; done < numSamples; done += stringChunk)
    {
        const int m = std::min (stringChunk, numSamples - done);
        float h0[stringChunk], h1[stringChunk];
        // With a delay of 33.5 the chunk's last sample, 31 on, reads at 2.5 before the chunk's
        // start, so both interpolation points are old. At 31.5 it would need the sample at the
        // start, which this chunk has yet to write.
        if (readsFirst)
        {
            // w runs ahead for the reads while writeIndex stays at the chunk's start for the
            // writes below.
            int i = 0, w = writeIndex;
#if VANTOREL_SSE2_BUILD
            for (; i + 4 <= m; i += 4)
            {
                readFourWithinLine (line0, lineLength, w, simd::F4::splat (delay)).storeu (h0 + i);
                readFourWithinLine (line1, lineLength, w, simd::F4::splat (delay)).storeu (h1 + i);
                // In a line of 100, index 98 moves to 2.
                w = w + 4 < lineLength ? w + 4 : w + 4 - lineLength;
            }
#endif
            for (; i < m; ++i)
            {
                h0[i] = readWithinLine (line0, lineLength, w, delay);
                h1[i] = readWithinLine (line1, lineLength, w, delay);
                w = w + 1 < lineLength ? w + 1 : 0;
            }
        }

        float* const x0 = left + done;
        float* const x1 = right + done;
        for (int i = 0; i < m; ++i)
        {
            // The count is tested before it advances, so a burst of 3 covers counts 0, 1 and 2 at
            // full excitation.
            const float e = sampleCount < burstSamples ? 1.0f : exciteLevel;
            if (!readsFirst)
            {
                // A short loop may need a sample written earlier in this same chunk, so each read
                // waits for the writes of the samples before it.
                h0[i] = readWithinLine (line0, lineLength, writeIndex, delay);
                h1[i] = readWithinLine (line1, lineLength, writeIndex, delay);
            }
            const float a = h0[i], b = h1[i];
            feedLoop (s0, line0, writeIndex, a, x0[i], damp, feedback, e);
            feedLoop (s1, line1, writeIndex, b, x1[i], damp, feedback, e);
            // max (max (p d, |a|) d, |b|) as max (p d d, |a| d, |b|): a rounded product keeps the
            // order of non-negative values, so the bits are the same and the peak's own chain
            // is shorter.
            peak = std::max (peak * 0.9999f * 0.9999f, std::max (std::abs (a) * 0.9999f, std::abs (b)));

            writeIndex = writeIndex + 1 < lineLength ? writeIndex + 1 : 0;
            // Stops at 2^30 instead of overflowing; a count that wrapped to negative would set off
            // the burst again.
            if (sampleCount < (1 << 30))
                ++sampleCount;
        }

        // The outputs once the loop has taken the inputs, in a pass of their own.
        for (int i = 0; i < m; ++i)
        {
            // x0 and x1 are input and output at once, so they may be overwritten only after
            // feedLoop has read them.
            const float mix = ramp.at (done + i);
            x0[i] = mixWith (mix, x0[i], h0[i]);
            x1[i] = mixWith (mix, x1[i], h1[i]);
        }
    }

    // Carries both loops, the write position and the peak into the next block.
    st.writeIndex = writeIndex;
    st.sampleCount = sampleCount;
    st.loop[0] = s0.loop;
    st.loopDcIn[0] = s0.dcIn;
    st.loopDcOut[0] = s0.dcOut;
    st.loop[1] = s1.loop;
    st.loopDcIn[1] = s1.dcIn;
    st.loopDcOut[1] = s1.dcOut;
    st.stringPeak = peak;
}

#if VANTOREL_WIDE_BUILD
namespace
{
using simd::F8;
using simd::I8;

// The jobs of runStringLanes in the lanes' layout (NoteFxLaneKernels.h).
struct StringLanes
{
    // Two-dimensional arrays are indexed by channel, then lane. The last members of each row, from
    // peak and loop on to the counters, hold running state, except burst, which is only read.
    LaneLines lines;
    alignas (32) float delay[8], damp[8], feedback[8], excite[8], mix[8], peak[8];
    alignas (32) float loop[2][8], dcIn[2][8], dcOut[2][8];
    alignas (32) int burst[8], writeIndex[8], sampleCount[8];
};

// std::max and std::clamp as the runner takes them: the first operand unless the test holds.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 largerOf (F8 a, F8 b) noexcept
{
    return blend (a, b, a < b);
}

VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 clampTo (F8 v, F8 low, F8 high) noexcept
{
    // A NaN fails both tests and passes through unchanged.
    return blend (blend (v, high, high < v), low, v < low);
}

// One channel's loop over its reads h and inputs x (rows[n][l]), into fed: feedLoop's values.
struct LoopLanes
{
    F8 loop, dcIn, dcOut;
};

VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 feedInLanes (LoopLanes& s, F8 h, F8 x, F8 damp, F8 feedback, F8 excite) noexcept
{
    s.loop = s.loop + (h - s.loop) * damp;
    // The blocker written out: z needs the previous dcIn and dcOut, so both are replaced only
    // after it is formed.
    const F8 z = s.loop - s.dcIn + s.dcOut * F8::splat (0.995f);
    s.dcOut = z;
    s.dcIn = s.loop;
    return clampTo (z * feedback + excite * x, F8::splat (-4.0f), F8::splat (4.0f));
}

// rows[n][l] (m samples) into lane l's line from its write index w[l], wrapping.
VANTOREL_WIDE void rowsIntoLines (const float (*rows)[8], int m, int count, const int* w, const int* length,
                                  float* const* line) noexcept
{
    // The transpose fills all eight rows, but only the first count of them are copied to lines.
    alignas (32) float samples[8][stringChunk];
    float* out[8];
    for (int l = 0; l < 8; ++l)
        out[l] = samples[l];
    lanesIntoSamples (rows, m, out);
    for (int l = 0; l < count; ++l)
    {
        // With length 100, w 90 and m 32, 10 samples go to 90..99 and 22 to 0..21. One wrap is
        // enough because a line whose loop exceeds a chunk is itself longer than a chunk.
        const int first = std::min (m, length[l] - w[l]);
        std::copy (samples[l], samples[l] + first, line[l] + w[l]);
        std::copy (samples[l] + first, samples[l] + m, line[l]);
    }
}

// Each chunk goes through reads, feeding, line writes and mixing in that order. The fed values
// wait in an array until the whole chunk is computed, and the audio is untouched until the mix.
VANTOREL_WIDE void stringInLanes (StringLanes& s, const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
    const auto& lines = s.lines;
    const I8 size = I8::loadu (lines.length), burst = I8::loadu (s.burst);
    const F8 sizeF = F8::load (lines.size), delay = F8::load (s.delay);
    const I8 offset0 = I8::loadu (lines.offset0), offset1 = I8::loadu (lines.offset1);
    const F8 damp = F8::load (s.damp), feedback = F8::load (s.feedback), excite = F8::load (s.excite);
    const F8 one = F8::splat (1.0f), decay = F8::splat (0.9999f), sign = F8::splat (-0.0f);
    LoopLanes loop[2];
    for (int c = 0; c < 2; ++c)
        loop[c] = {F8::load (s.loop[c]), F8::load (s.dcIn[c]), F8::load (s.dcOut[c])};
    F8 peak = F8::load (s.peak);
    I8 w = I8::loadu (s.writeIndex), samples = I8::loadu (s.sampleCount);
    float* line0[8];
    float* line1[8];
    for (int l = 0; l < count; ++l)
    {
        // Reads reach the lines by offsets from one base, writes by these pointers. Only real jobs
        // have them set, so rowsIntoLines must stay within count.
        line0[l] = jobs[l].st->line;
        line1[l] = jobs[l].st->line + lines.length[l];
    }

    for (int done = 0; done < numSamples; done += stringChunk)
    {
        const int m = std::min (stringChunk, numSamples - done);
        // Every lane's loop is longer than a chunk: the reads first.
        alignas (32) float h[2][stringChunk][8], x[2][stringChunk][8], fed[2][stringChunk][8];
        // at moves with the reads; w keeps the chunk's start until both channels are written.
        I8 at = w;
        for (int i = 0; i < m; ++i)
        {
            readInLanes (lines.base, offset0, size, sizeF, at, delay).store (h[0][i]);
            readInLanes (lines.base, offset1, size, sizeF, at, delay).store (h[1][i]);
            at = nextInLine (at, size);
        }
        float* in[2][8];
        for (int l = 0; l < 8; ++l)
        {
            // Spare lanes need readable input too, so they point at job 0's audio.
            const auto& job = jobs[l < count ? l : 0];
            in[0][l] = job.left + done;
            in[1][l] = job.right + done;
        }
        samplesIntoLanes (in[0], m, x[0]);
        samplesIntoLanes (in[1], m, x[1]);
        for (int i = 0; i < m; ++i)
        {
            // The mask picks 1 for the lanes still in their burst and the excite level for the
            // others.
            const F8 e = blend (excite, one, (burst > samples).asFloats());
            const F8 a = F8::load (h[0][i]), b = F8::load (h[1][i]);
            feedInLanes (loop[0], a, F8::load (x[0][i]), damp, feedback, e).store (fed[0][i]);
            feedInLanes (loop[1], b, F8::load (x[1][i]), damp, feedback, e).store (fed[1][i]);
            peak = largerOf (peak * decay * decay, largerOf (andNot (sign, a) * decay, andNot (sign, b)));
            // The mask is all ones or zero, so the AND adds 1 below 2^30 and 0 once the count is
            // there.
            samples = samples + (I8::splat (1) & (I8::splat (1 << 30) > samples));
        }
        alignas (32) int from[8];
        w.storeu (from);
        // Both channels start from the same saved positions, and w may move only after them.
        rowsIntoLines (fed[0], m, count, from, lines.length, line0);
        rowsIntoLines (fed[1], m, count, from, lines.length, line1);
        w = at;
        // h still holds the delayed samples, so the mix uses what was read and not what was fed
        // back.
        mixFromLanes (s.mix, in[0], count, m, h[0]);
        mixFromLanes (s.mix, in[1], count, m, h[1]);
    }

    for (int c = 0; c < 2; ++c)
    {
        loop[c].loop.store (s.loop[c]);
        loop[c].dcIn.store (s.dcIn[c]);
        loop[c].dcOut.store (s.dcOut[c]);
    }
    peak.store (s.peak);
    w.storeu (s.writeIndex);
    samples.storeu (s.sampleCount);
}

// The lanes' layout of the jobs; false where the lanes cannot reach every line.
bool fillStringLanes (StringLanes& s, const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
    // A refusal comes before any state or audio is touched, so the caller can still run the jobs
    // one by one.
    if (!fillLaneLines (s.lines, jobs, count))
        return false;
    for (int lane = 0; lane < 8; ++lane)
    {
        const auto& k = *jobs[lane < count ? lane : 0].k;
        const auto& st = *jobs[lane < count ? lane : 0].st;
        // The same cap as in runBlock and stringRunsInLanes; a different one would shift the reads
        // or void the chunk test.
        s.delay[lane] = std::min ((float)(st.lineLength - 3), k.stringDelay);
        s.damp[lane] = k.stringDamp;
        s.feedback[lane] = k.feedback;
        s.excite[lane] = k.exciteLevel;
        s.burst[lane] = k.burstSamples;
        s.mix[lane] = MixRamp{k.mix, k.mix, numSamples}.at (0); // the same at every sample
        s.peak[lane] = st.stringPeak;
        s.writeIndex[lane] = st.writeIndex;
        s.sampleCount[lane] = st.sampleCount;
        for (int c = 0; c < 2; ++c)
        {
            s.loop[c][lane] = st.loop[c];
            s.dcIn[c][lane] = st.loopDcIn[c];
            s.dcOut[c][lane] = st.loopDcOut[c];
        }
    }
    return true;
}
} // namespace
#endif
} // namespace vantorel::notefx

namespace vantorel
{
bool stringRunsInLanes (const NoteFxCoefficients& k, const NoteFxState& st) noexcept
{
    // A long stringDelay on a line of 36 is capped to 33 and refused, on a line of 37 to 34 and
    // accepted.
    return st.hasLine() && std::min ((float)(st.lineLength - 3), k.stringDelay) > (float)(notefx::stringChunk + 1);
}

void runStringLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
#if VANTOREL_WIDE_BUILD
    using namespace notefx;
    StringLanes s;
    // The tests run left to right: the count is checked before fillStringLanes reads jobs[0], and
    // the lanes are filled only where the wide code can run.
    if (count > 0 && count <= 8 && wideSimdAvailable() && fillStringLanes (s, jobs, count, numSamples))
    {
        stringInLanes (s, jobs, count, numSamples);
        // The line contents are already in place; only the scalar state has to be copied back, for
        // the real jobs alone.
        for (int l = 0; l < count; ++l)
        {
            auto& st = *jobs[l].st;
            st.writeIndex = s.writeIndex[l];
            st.sampleCount = s.sampleCount[l];
            st.stringPeak = s.peak[l];
            for (int c = 0; c < 2; ++c)
            {
                st.loop[c] = s.loop[c][l];
                st.loopDcIn[c] = s.dcIn[c][l];
                st.loopDcOut[c] = s.dcOut[c][l];
            }
        }
        return;
    }
#endif
    // runBlock also handles short loops and states without a line, so this path needs no check of
    // its own.
    for (int l = 0; l < count; ++l)
        notefx::runBlock<notefx::String> (*jobs[l].k, *jobs[l].st, jobs[l].left, jobs[l].right, numSamples);
}
} // namespace vantorel
