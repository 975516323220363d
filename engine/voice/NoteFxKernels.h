/*
 * Binds each effect's per-sample arithmetic to the slot's coefficients and state through small
 * entry types, which sampleOf, advanceOf and runBlock use in the same way. For each sample, step
 * runs for channel 0, then channel 1, and advance follows once, because write indices, counters
 * and envelopes can be shared by both channels. Effects that need a delay line pass the input
 * through when the slot has none. Specialised block runners replace the generic loop for three
 * effects and must match what step and advance give.
 */
#pragma once

#include "engine/core/CrushKernel.h"
#include "engine/core/ResonKernel.h"
#include "engine/core/RingKernel.h"
#include "engine/core/RuinKernel.h"
#include "engine/core/Saturate.h"
#include "engine/core/ShiftKernel.h"
#include "engine/voice/NoteFx.h"

#include "engine/core/SimdLayer.h"

// The per-note kernels. Each entry adapts a kernel to the slot's coefficient block and state
// record: `settings` and `state` are taken once per block, then the kernel's per-sample step
// runs both channels and its advance follows. CRUSH, RUIN, RING, RESON (and VOWEL) and SHIFT
// run the kernels the rack runs; DRIVE, STRING, SUB, PUNCH and DRIFT exist only per note and
// read the coefficient block directly.

namespace vantorel::notefx
{
inline float mixWith (float mix, float dry, float wet) noexcept
{
    // The two weights add up to 1: mix 0.25 with dry 0.8 and wet 0.4 gives 0.6 + 0.1 = 0.7.
    return (1.0f - mix) * dry + mix * wet;
}

VANTOREL_ALWAYS_INLINE float dcBlock (float x, float& in, float& out, float pole) noexcept
{
    // Passes changes and lets a constant die away: a steady input of 1 with pole 0.995 gives 1,
    // 0.995, 0.990 and so on. The pole must be below 1 for that decay.
    const float z = x - in + out * pole;
    out = z;
    in = x;
    return z;
}

// Linear read `delay` samples behind writeIndex; delay is at most length - 1.
VANTOREL_ALWAYS_INLINE float readInterpolated (const float* line, int length, int writeIndex, float delay) noexcept
{
    // With length 100, writeIndex 2 and delay 5.25, c goes from -3.25 to 96.75, so the result lies
    // three quarters of the way from line[96] to line[97].
    float c = (float) writeIndex - delay;
    while (c < 0.0f)
        c += (float) length;
    int i = (int) c;
    const float frac = c - (float) i;
    // Adding length to a tiny negative c can round to exactly length, which must become slot 0.
    i %= length;
    const int j = i + 1 < length ? i + 1 : 0;
    return line[i] + (line[j] - line[i]) * frac;
}

// readInterpolated for a delay of 1..length - 3: the position lands in [0, length], so the
// wrap takes a compare instead of a division.
VANTOREL_ALWAYS_INLINE float readWithinLine (const float* line, int length, int writeIndex, float delay) noexcept
{
    float c = (float) writeIndex - delay;
    while (c < 0.0f)
        c += (float) length;
    int i = (int) c;
    const float frac = c - (float) i;
    // Rounding can bring c to exactly length: -0.0000005 + 1000 is 1000 in float. The index then
    // becomes 0, and frac is already 0.
    if (i >= length)
        i -= length;
    const int j = i + 1 < length ? i + 1 : 0;
    return line[i] + (line[j] - line[i]) * frac;
}

#if VANTOREL_SSE2_BUILD
// readWithinLine for the four samples from write index w (the last may wrap past the end), each
// at its own delay, operation for operation.
VANTOREL_ALWAYS_INLINE simd::F4 readFourWithinLine (const float* line, int length, int w, simd::F4 delay) noexcept
{
    using simd::F4;
    using simd::I4;
    const I4 size = I4::splat (length), last = I4::splat (length - 1);
    I4 at = I4::splat (w) + I4::setr (0, 1, 2, 3);
    // The mask keeps size only in lanes past the end: length 100 and w 98 give 98, 99, 0, 1.
    at = at - (size & (at > last));
    F4 c = toFloats (at) - delay;
    c = c + (F4::splat ((float) length) & (c < F4::zero())); // one turn: the delay is under length
    I4 i = truncateToInts (c);
    // The fraction is taken before the index wraps; afterwards it would be off by a whole line
    // length.
    const F4 frac = c - toFloats (i);
    i = i - (size & (i > last));
    // The mask clears i + 1 where it equals the length, so the neighbour of the last slot is slot
    // 0.
    const I4 j = (i + I4::splat (1)) & (size > i + I4::splat (1));
    // SSE2 has no gather instruction, so the indices pass through memory.
    int ia[4], ja[4];
    i.storeu (ia);
    j.storeu (ja);
    const F4 a = F4::setr (line[ia[0]], line[ia[1]], line[ia[2]], line[ia[3]]);
    const F4 b = F4::setr (line[ja[0]], line[ja[1]], line[ja[2]], line[ja[3]]);
    return a + (b - a) * frac;
}
#endif

// A per-note-only kernel reads the coefficient block and the state record as they are.
template <typename Self>
struct Direct
{
    using Kernel = Self;
    using Settings = NoteFxCoefficients;
    using State = NoteFxState*;

    static const NoteFxCoefficients& settings (const NoteFxCoefficients& k) noexcept { return k; }
    // A pointer, so that what step and advance write lands in the slot's own record.
    static NoteFxState* state (NoteFxState& st) noexcept { return &st; }
};

//==============================================================================
// Shared kernels.

struct Crush
{
    using Kernel = CrushKernel;
    static Kernel::Settings settings (const NoteFxCoefficients& k) noexcept { return { k.bits, k.holdSamples, k.tone }; }
    // The counter goes by address because it must keep its value in the slot after this temporary
    // record is gone.
    static Kernel::State state (NoteFxState& st) noexcept { return { st.held, st.smooth, &st.holdCounter }; }
};

// The mode is fixed at compile time by the dispatcher's switch, so the kernel need not branch on
// it for every sample.
template <int Mode>
struct Ruin
{
    using Kernel = RuinKernel::As<Mode>;
    static RuinKernel::Settings settings (const NoteFxCoefficients& k) noexcept
    {
        return { k.gain, k.bias, k.curve, k.tilt };
    }
    static RuinKernel::State state (NoteFxState& st) noexcept { return { st.dcOut, st.dcIn, st.smooth }; }
};

struct Ring
{
    using Kernel = RingKernel<LibrarySine>;
    static Kernel::Settings settings (const NoteFxCoefficients& k) noexcept
    {
        return { k.rate, k.shape, k.spread, k.feedback };
    }
    static Kernel::State state (NoteFxState& st) noexcept { return { &st.phase, st.fb }; }
};

struct Reson
{
    using Kernel = ResonKernel;
    static Kernel::Settings settings (const NoteFxCoefficients& k) noexcept
    {
        return { { k.bandF[0], k.bandF[1], k.bandF[2] }, { k.bandGain[0], k.bandGain[1], k.bandGain[2] }, k.damping };
    }
    static Kernel::State state (NoteFxState& st) noexcept { return { st.bandLow, st.bandBand }; }
};

// The slot's oscillator pair is stored as (oscCos, oscSin) = (sin, cos) of its angle.
struct Shift
{
    using Kernel = ShiftKernel;
    static Kernel::Settings settings (const NoteFxCoefficients& k) noexcept
    {
        // The two comparisons are evaluated with the settings. A negative rate counts as non-zero,
        // while a spread must be above zero.
        return { k.stepCos, k.stepSin, k.spreadCos, k.spreadSin, k.spread > 0.0f, k.rate != 0.0f, k.feedback };
    }
    static Kernel::State state (NoteFxState& st) noexcept
    {
        // Crossed on purpose: at angle 0 the slot holds oscCos 0 and oscSin 1, so passing oscSin
        // first hands the kernel the cosine and then the sine.
        return { &st.oscSin, &st.oscCos, st.allpassA, st.allpassB, st.allpassDelay, st.fb };
    }
};

//==============================================================================
// Per-note-only kernels.

template <int Curve>
struct Drive : Direct<Drive<Curve>>
{
    VANTOREL_ALWAYS_INLINE static float step (const NoteFxCoefficients& k, NoteFxState* st, int c, float x,
                                              float mix) noexcept
    {
        float y = x;
        // High-pass made by subtracting a one-pole low-pass from the input. At zero it is skipped
        // and lowCut keeps its value.
        if (k.preHighPass > 0.0f)
        {
            st->lowCut[c] += (x - st->lowCut[c]) * k.preHighPass;
            y = x - st->lowCut[c];
        }
        // stereo lowers the right channel's drive towards 1: gain 5 with stereo 1 gives 0.5 * 4 +
        // 1 = 3. A gain of 1 stays 1 at any stereo.
        const float g = c == 0 ? k.gain : (1.0f - k.stereo * 0.5f) * (k.gain - 1.0f) + 1.0f;
        float s = saturateAs<Curve> (g, k.bias + y);
        // The bias pushes the signal off centre before the curve, which leaves a constant offset
        // to remove. Without bias the blocker is not run.
        if (k.bias != 0.0f)
            s = dcBlock (s, st->dcIn[c], st->dcOut[c], 0.9995f);
        s *= k.outputGain;
        // The filter is updated even when its output is not used, so a later, lower tone continues
        // from the current signal.
        st->smooth[c] += (s - st->smooth[c]) * k.tone;
        return mixWith (mix, x, k.tone >= 1.0f ? s : st->smooth[c]);
    }

    VANTOREL_ALWAYS_INLINE static void advance (const NoteFxCoefficients&, NoteFxState*) noexcept {}
};

struct String : Direct<String>
{
    VANTOREL_ALWAYS_INLINE static float step (const NoteFxCoefficients& k, NoteFxState* st, int c, float x,
                                              float mix) noexcept
    {
        if (! st->hasLine())
            return x;
        float* line = st->line + c * st->lineLength;
        // The cap keeps the delay inside the line, as readInterpolated requires.
        const float d = std::min ((float) (st->lineLength - 3), k.stringDelay);
        const float h = readInterpolated (line, st->lineLength, st->writeIndex, d);
        // Damping and DC removal sit inside the feedback loop: each pass round the line loses more
        // highs, and an offset cannot build up.
        st->loop[c] += (h - st->loop[c]) * k.stringDamp;
        const float z = dcBlock (st->loop[c], st->loopDcIn[c], st->loopDcOut[c], 0.995f);
        // The input enters at full level for the first burstSamples samples, then at exciteLevel.
        const float e = st->sampleCount < k.burstSamples ? 1.0f : k.exciteLevel;
        // Written after the read, so the read above still sees the slot's previous content. The
        // clamp bounds the loop whatever the feedback.
        line[st->writeIndex] = std::clamp (z * k.feedback + e * x, -4.0f, 4.0f);
        // One peak for both channels, so it decays twice per stereo sample.
        st->stringPeak = std::max (st->stringPeak * 0.9999f, std::abs (h));
        return mixWith (mix, x, h);
    }

    VANTOREL_ALWAYS_INLINE static void advance (const NoteFxCoefficients&, NoteFxState* st) noexcept
    {
        if (st->hasLine())
        {
            // Moves only after both channels have used the index. The count stops at 2^30, well
            // before int overflow, having long passed any shorter burst.
            st->writeIndex = st->writeIndex + 1 < st->lineLength ? st->writeIndex + 1 : 0;
            if (st->sampleCount < (1 << 30))
                ++st->sampleCount;
        }
    }
};

struct Sub : Direct<Sub>
{
    VANTOREL_ALWAYS_INLINE static float step (const NoteFxCoefficients& k, NoteFxState* st, int c, float x,
                                              float mix) noexcept
    {
        // A two-pole filter: subBand is updated from the subLow just computed, so these two lines
        // must keep their order.
        st->subLow[c] += k.trackF * st->subBand[c];
        st->subBand[c] += k.trackF * (x - st->subLow[c] - 1.4f * st->subBand[c]);
        const float low = st->subLow[c];
        st->subEnvelope[c] += (std::abs (low) - st->subEnvelope[c]) * k.followCoef;
        // The threshold is a tenth of the follower's level, and the small constant keeps
        // near-silence from triggering it.
        const float threshold = st->subEnvelope[c] * 0.1f + 1.0e-5f;
        // square1 flips once per cycle, on the rise, and low must drop below -threshold before the
        // next flip. square2 flips on every second of those. A 200 Hz input thus gives 100 Hz and
        // 50 Hz. Flipping only changes the sign, so both squares must start non-zero.
        if (st->schmitt[c] == 0)
        {
            if (low > threshold)
            {
                st->schmitt[c] = 1;
                st->square1[c] = -st->square1[c];
                if (st->square1[c] > 0.0f)
                    st->square2[c] = -st->square2[c];
            }
        }
        else if (low < -threshold)
        {
            st->schmitt[c] = 0;
        }
        st->smooth1[c] += (st->square1[c] - st->smooth1[c]) * k.oct1Smooth;
        st->smooth2[c] += (st->square2[c] - st->smooth2[c]) * k.oct2Smooth;
        // shape 0 takes the raw square, shape 1 the smoothed one.
        const float d1 = st->square1[c] + (st->smooth1[c] - st->square1[c]) * k.shape;
        const float d2 = st->square2[c] + (st->smooth2[c] - st->square2[c]) * k.shape;
        st->inputEnvelope[c] += (std::abs (x) - st->inputEnvelope[c]) * k.followCoef;
        // levelTrack 0 fixes the level at 0.5, and 1 follows the input: an envelope of 0.5 gives
        // 0.7.
        const float level = (st->inputEnvelope[c] * 1.4f - 0.5f) * k.levelTrack + 0.5f;
        // The dry signal stays at full level; mix scales only the added octaves.
        return x + (d1 * k.oct1Level + d2 * k.oct2Level) * level * mix;
    }

    VANTOREL_ALWAYS_INLINE static void advance (const NoteFxCoefficients&, NoteFxState*) noexcept {}
};

struct Punch : Direct<Punch>
{
    // The envelope follows the left channel; both channels take its gain.
    VANTOREL_ALWAYS_INLINE static float step (const NoteFxCoefficients& k, NoteFxState* st, int c, float x,
                                              float mix) noexcept
    {
        // Channel 0 must run first, or the right channel would use the previous sample's gain.
        if (c == 0)
        {
            const float a = std::abs (x);
            st->fast += (a - st->fast) * (a > st->fast ? k.fastCoef : k.releaseCoef);
            st->slow += (a - st->slow) * (a > st->slow ? k.slowCoef : k.releaseCoef);
            // Glides towards the slow envelope but never falls below the current input level.
            st->hold = std::max (st->hold + (st->slow - st->hold) * k.holdCoef, a);
            // The share of the fast envelope that stands above the slow one: fast 0.8 and slow 0.2
            // give about 0.75. The small constant avoids division by zero in silence.
            const float t = std::max (st->fast - st->slow, 0.0f) / (st->fast + 1.0e-6f);
            // With t 0.75, attackAmount 0.5 and no sustain, the target is 0.75 * 0.5 * 3 + 1 =
            // 2.125. In a steady tone t nears 0 and the sustain term takes over.
            const float g = (1.0f - t) * st->slow / (st->hold + 1.0e-6f) * k.sustainAmount
                            + t * k.attackAmount * 3.0f + 1.0f;
            // The gain covers 2% of the remaining distance per sample, so it does not jump with
            // the target.
            st->punchGain += (std::clamp (g, 0.25118864f, 3.98107171f) - st->punchGain) * 0.02f;
        }
        return (1.0f - mix) * x + mix * x * st->punchGain;
    }

    VANTOREL_ALWAYS_INLINE static void advance (const NoteFxCoefficients&, NoteFxState*) noexcept {}
};

struct Drift : Direct<Drift>
{
    VANTOREL_ALWAYS_INLINE static float step (const NoteFxCoefficients& k, NoteFxState* st, int c, float x,
                                              float mix) noexcept
    {
        if (! st->hasLine())
            return x;
        float* line = st->line + c * st->lineLength;
        // Written before the read, so a delay of 1 can interpolate up to the newest slot.
        line[st->writeIndex] = x;
        const float drift =
            c == 0 ? st->driftNow[0] : st->driftNow[0] + (st->driftNow[1] - st->driftNow[0]) * k.driftWidth;
        float d = drift * k.delaySwing + k.baseDelay;
        d = d < 1.0f ? 1.0f : std::min ((float) (st->lineLength - 3), d);
        float h = readInterpolated (line, st->lineLength, st->writeIndex, d);
        if (k.driftTone > 0.0f)
        {
            const float a = std::exp (-6.28318531f * k.toneHz * std::exp2 (k.driftTone * drift) / k.sampleRate);
            st->smooth[c] += (1.0f - a) * (h - st->smooth[c]);
            h += std::min (4.0f * k.driftTone, 1.0f) * (st->smooth[c] - h);
        }
        return mixWith (mix, x, h);
    }

    // Each segment draws two new targets and glides to them in equal steps.
    VANTOREL_ALWAYS_INLINE static void advance (const NoteFxCoefficients& k, NoteFxState* st) noexcept
    {
        // Only the write index depends on having a line; the segment and glide below move on
        // regardless.
        if (st->hasLine())
            st->writeIndex = st->writeIndex + 1 < st->lineLength ? st->writeIndex + 1 : 0;
        if (st->segmentLeft <= 0)
        {
            st->segmentLeft = k.segmentSamples;
            const float segment = (float) std::max (1, k.segmentSamples);
            for (int j = 0; j < 2; ++j)
            {
                std::uint32_t r = st->rng;
                r ^= r << 13;
                r ^= r >> 17;
                r ^= r << 5;
                st->rng = r;
                st->driftTarget[j] = (float) ((double) (r >> 8) / 8388607.5 - 1.0);
                // Each step uses driftNow before this sample's move, so the full segment of
                // additions ends at the target, apart from rounding.
                st->driftStep[j] = (st->driftTarget[j] - st->driftNow[j]) / segment;
            }
        }
        --st->segmentLeft;
        st->driftNow[0] += st->driftStep[0];
        st->driftNow[1] += st->driftStep[1];
    }
};

//==============================================================================
template <typename Entry>
VANTOREL_ALWAYS_INLINE float sampleOf (const NoteFxCoefficients& k, NoteFxState& st, int c, float x) noexcept
{
    // Settings and state are rebuilt on each call, which keeps single samples independent of any
    // block. The caller still has to advance.
    return Entry::Kernel::step (Entry::settings (k), Entry::state (st), c, x, k.mix);
}

template <typename Entry>
VANTOREL_ALWAYS_INLINE void advanceOf (const NoteFxCoefficients& k, NoteFxState& st) noexcept
{
    Entry::Kernel::advance (Entry::settings (k), Entry::state (st));
}

template <typename Entry>
void runBlock (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right, int numSamples) noexcept
{
    float* const channels[2] = { left, right };
    // Taken by value, so for a Direct entry this copies the whole coefficient block.
    const auto settings = Entry::settings (k);
    const auto state = Entry::state (st);
    // The ramp has equal ends, so the mix is constant over the block.
    runKernel<typename Entry::Kernel, AdvanceOrder::afterChannels> (settings, state, channels, 2, numSamples,
                                                                    { k.mix, k.mix, numSamples });
}

// DRIFT over a block with its state in locals (NoteFxDrift.cpp): what the per-sample step and
// advance give, without reloading the state after every write to the line.
template <>
void runBlock<Drift> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept;

// STRING and PUNCH over a block with their state in locals (NoteFxString.cpp, NoteFxPunch.cpp),
// the same bits as their step and advance.
template <>
void runBlock<String> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                       int numSamples) noexcept;
// These declarations must be visible wherever runBlock is used with these types; otherwise the
// generic template would be instantiated instead.
template <>
void runBlock<Punch> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept;
} // namespace vantorel::notefx
