/*
 * Reshapes the attack and sustain of a voice: three envelopes of the left channel's magnitude give
 * a target gain, which is smoothed and applied to both channels in place. runBlock does this for
 * one job in separate passes over short stretches. runPunchLanes copies up to eight jobs into
 * PunchLanes, lets punchInLanes advance them together and copies the state back, or hands each job
 * to runBlock where the wide path cannot run. The formulas stand in scalar, four-wide and
 * eight-wide form, so a change to one has to be made in all of them, operation by operation.
 */
#include "engine/voice/NoteFxKernels.h"
#include "engine/voice/NoteFxLaneKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel::notefx
{
namespace
{
using namespace simd;

// A multiple of both vector widths, so a scalar tail occurs only in a block's last stretch. It
// also keeps each row of rows[8][stretch] on a 32-byte boundary for the aligned loads.
constexpr int stretch = 64;
constexpr float lowestGain = 0.25118864f, highestGain = 3.98107171f;

// Punch::step's target gain from its three envelopes, as the sample loop computes it.
inline float targetGain (float fast, float slow, float hold, float sustainAmount, float attackAmount) noexcept
{
    // t is the share of the fast envelope that stands above the slow one: fast 0.5 and slow 0.1
    // give about 0.8, a steady level gives 0. The small constant keeps the division finite in
    // silence.
    const float t = std::max (fast - slow, 0.0f) / (fast + 1.0e-6f);
    // With t 0.8, slow 0.1, hold 0.5 and both amounts 0.5, the sustain part is 0.02 and the attack
    // part 1.2, so g is about 2.22. In silence both parts are 0 and the gain is 1.
    const float g = (1.0f - t) * slow / (hold + 1.0e-6f) * sustainAmount + t * attackAmount * 3.0f + 1.0f;
    return std::clamp (g, lowestGain, highestGain);
}

// targetGain over a stretch, four at a time with the same operations: std::max (x, 0) keeps x
// unless x < 0, std::clamp keeps g unless it lies beyond a bound (NaN included).
void targetGains (const float* fast, const float* slow, const float* hold, float* target, int n,
                  float sustainAmount, float attackAmount) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 zero = F4::zero(), one = F4::splat (1.0f), tiny = F4::splat (1.0e-6f), three = F4::splat (3.0f);
    const F4 sustain = F4::splat (sustainAmount), attack = F4::splat (attackAmount);
    const F4 low = F4::splat (lowestGain), high = F4::splat (highestGain);
    for (; i + 4 <= n; i += 4)
    {
        const F4 f = F4::loadu (fast + i), s = F4::loadu (slow + i), h = F4::loadu (hold + i);
        const F4 x = f - s;
        const F4 t = andNot (x < zero, x) / (f + tiny);
        // The products group from the left as in targetGain; folding attack * three into one
        // constant would round differently.
        const F4 g = (one - t) * s / (h + tiny) * sustain + t * attack * three + one;
        const F4 below = g < low, above = high < g;
        ((below & low) | andNot (below, (above & high) | andNot (above, g))).storeu (target + i);
    }
#endif
    for (; i < n; ++i)
        target[i] = targetGain (fast[i], slow[i], hold[i], sustainAmount, attackAmount);
}

// Both channels mixed with their punched copies, the ramp's mix at each sample.
void mixPunch (const MixRamp& ramp, int from, const float* gain, float* left, float* right, int n) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 start = F4::splat (ramp.start), span = F4::splat (ramp.target - ramp.start);
    const F4 length = F4::splat ((float)ramp.length), one = F4::splat (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        // Positions count from 1, so in a ramp of 64 the first sample has moved 1/64 of the span
        // and the last one the whole span. from carries the count across stretches.
        const int k = from + i + 1;
        const F4 mix = start + span * toFloats (I4::setr (k, k + 1, k + 2, k + 3)) / length;
        const F4 g = F4::loadu (gain + i), l = F4::loadu (left + i), r = F4::loadu (right + i);
        ((one - mix) * l + mix * l * g).storeu (left + i);
        ((one - mix) * r + mix * r * g).storeu (right + i);
    }
#endif
    for (; i < n; ++i)
    {
        const float mix = ramp.at (from + i);
        left[i] = (1.0f - mix) * left[i] + mix * left[i] * gain[i];
        right[i] = (1.0f - mix) * right[i] + mix * right[i] * gain[i];
    }
}
} // namespace

template <>
void runBlock<Punch> (const NoteFxCoefficients& k, NoteFxState& st, float* left, float* right,
                      int numSamples) noexcept
{
    // Punch::step in passes over each stretch: the envelopes on the left channel sample by
    // sample, their target gains four at a time, the smoothed gain sample by sample, then the
    // gain on both channels four at a time. Each value takes the step's operations in its order.
    const MixRamp ramp{k.mix, k.mix, numSamples};
    const float fastCoef = k.fastCoef, slowCoef = k.slowCoef, releaseCoef = k.releaseCoef, holdCoef = k.holdCoef;
    const float sustainAmount = k.sustainAmount, attackAmount = k.attackAmount;
    float fast = st.fast, slow = st.slow, hold = st.hold, punchGain = st.punchGain;

    for (int done = 0; done < numSamples; done += stretch)
    {
        const int n = std::min (stretch, numSamples - done);
        float fastAt[stretch], slowAt[stretch], holdAt[stretch], gain[stretch];
        // The detector hears the left channel only, and reads this stretch before mixPunch
        // overwrites it.
        const float* in = left + done;
        for (int i = 0; i < n; ++i)
        {
            const float a = std::abs (in[i]);
            // Both the step and the choice of coefficient use the envelope from before this
            // sample. A rising level takes the envelope's own coefficient, a falling one the
            // shared release.
            fast += (a - fast) * (a > fast ? fastCoef : releaseCoef);
            slow += (a - slow) * (a > slow ? slowCoef : releaseCoef);
            // Uses the slow value just updated. The hold jumps to a new peak at once and otherwise
            // glides towards slow, so it is not below the current magnitude.
            hold = std::max (hold + (slow - hold) * holdCoef, a);
            fastAt[i] = fast;
            slowAt[i] = slow;
            holdAt[i] = hold;
        }
        targetGains (fastAt, slowAt, holdAt, gain, n, sustainAmount, attackAmount);
        for (int i = 0; i < n; ++i)
        {
            // Closes 2% of the distance per sample: from 1 towards a target of 2 it goes 1.02,
            // then 1.0396. The array holds targets before this pass and smoothed gains after it.
            punchGain += (gain[i] - punchGain) * 0.02f;
            gain[i] = punchGain;
        }
        mixPunch (ramp, done, gain, left + done, right + done, n);
    }

    // The next block continues from these values, so splitting the audio into blocks does not
    // restart the envelopes.
    st.fast = fast;
    st.slow = slow;
    st.hold = hold;
    st.punchGain = punchGain;
}

#if VANTOREL_WIDE_BUILD
namespace
{
using simd::F8;

// The jobs of runPunchLanes in the lanes' layout (NoteFxLaneKernels.h).
struct PunchLanes
{
    // The coefficients and mixes are only read by punchInLanes; the second row is state, loaded at
    // its start and stored back at its end.
    alignas (32) float fastCoef[8], slowCoef[8], releaseCoef[8], holdCoef[8], sustain[8], attack[8], mix[8];
    alignas (32) float fast[8], slow[8], hold[8], gain[8];
};

// targetGains' operations on the lanes.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 targetInLanes (F8 f, F8 s, F8 h, F8 sustain, F8 attack) noexcept
{
    const F8 one = F8::splat (1.0f), tiny = F8::splat (1.0e-6f);
    const F8 low = F8::splat (lowestGain), high = F8::splat (highestGain);
    const F8 x = f - s;
    const F8 t = andNot (x < F8::zero(), x) / (f + tiny);
    const F8 g = (one - t) * s / (h + tiny) * sustain + t * attack * F8::splat (3.0f) + one;
    const F8 below = g < low, above = high < g;
    return (below & low) | andNot (below, (above & high) | andNot (above, g));
}

// Merges runBlock's envelope, target and smoothing passes into one loop, since the recurrences
// here run across time and the lanes across voices. The audio is copied into x first, and the
// channels are written only after the stretch's gains are complete.
VANTOREL_WIDE void punchInLanes (PunchLanes& p, const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
    const F8 fastCoef = F8::load (p.fastCoef), slowCoef = F8::load (p.slowCoef);
    const F8 releaseCoef = F8::load (p.releaseCoef), holdCoef = F8::load (p.holdCoef);
    // Negative zero has only the sign bit set, so andNot with it gives the absolute value.
    const F8 sustain = F8::load (p.sustain), attack = F8::load (p.attack), sign = F8::splat (-0.0f);
    F8 fast = F8::load (p.fast), slow = F8::load (p.slow), hold = F8::load (p.hold), gain = F8::load (p.gain);
    for (int done = 0; done < numSamples; done += stretch)
    {
        const int n = std::min (stretch, numSamples - done);
        alignas (32) float x[stretch][8], g[stretch][8];
        float* in[8];
        for (int l = 0; l < 8; ++l)
            in[l] = jobs[l < count ? l : 0].left + done;
        samplesIntoLanes (in, n, x);
        for (int i = 0; i < n; ++i)
        {
            const F8 a = andNot (sign, F8::load (x[i]));
            // blend takes its second value where the test holds, here the rising coefficient. Each
            // lane chooses for itself.
            fast = fast + (a - fast) * blend (releaseCoef, fastCoef, a > fast);
            slow = slow + (a - slow) * blend (releaseCoef, slowCoef, a > slow);
            const F8 held = hold + (slow - hold) * holdCoef;
            // Equals std::max (held, a): held stays unless it is less than a.
            hold = blend (held, a, held < a);
            gain = gain + (targetInLanes (fast, slow, hold, sustain, attack) - gain) * F8::splat (0.02f);
            gain.store (g[i]);
        }
        // The gain on both channels, each lane's gains a row of its own.
        alignas (32) float rows[8][stretch];
        float* out[8];
        for (int l = 0; l < 8; ++l)
            out[l] = rows[l];
        // Turns the gains from one row per sample into one row per lane, so each job's mix can
        // read eight consecutive samples.
        lanesIntoSamples (g, n, out);
        // mixPunch's operations, eight at a time: a ramp from the mix to itself gives the mix
        // at every sample.
        for (int l = 0; l < count; ++l)
        {
            // The loop stops at count because the spare lanes repeat job 0; writing them too would
            // apply the gain to its audio again.
            const MixRamp ramp{p.mix[l], p.mix[l], numSamples};
            const F8 mix = F8::splat (ramp.at (0)), dry = F8::splat (1.0f) - mix;
            float* const left = jobs[l].left + done;
            float* const right = jobs[l].right + done;
            int k = 0;
            for (; k + 8 <= n; k += 8)
            {
                const F8 gk = F8::load (rows[l] + k), a = F8::loadu (left + k), b = F8::loadu (right + k);
                (dry * a + mix * a * gk).storeu (left + k);
                (dry * b + mix * b * gk).storeu (right + k);
            }
            // Takes the up to seven samples left when the block does not end on a multiple of
            // eight.
            for (; k < n; ++k)
            {
                const float m = ramp.at (done + k);
                left[k] = (1.0f - m) * left[k] + m * left[k] * rows[l][k];
                right[k] = (1.0f - m) * right[k] + m * right[k] * rows[l][k];
            }
        }
    }
    fast.store (p.fast);
    slow.store (p.slow);
    hold.store (p.hold);
    gain.store (p.gain);
}
} // namespace
#endif
} // namespace vantorel::notefx

namespace vantorel
{
void runPunchLanes (const NoteFxLaneJob* jobs, int count, int numSamples) noexcept
{
#if VANTOREL_WIDE_BUILD
    using namespace notefx;
    // An empty list must not get past this test, as the spare lanes are filled from jobs[0].
    if (count > 0 && count <= 8 && wideSimdAvailable())
    {
        PunchLanes p;
        for (int lane = 0; lane < 8; ++lane)
        {
            const auto& k = *jobs[lane < count ? lane : 0].k;
            const auto& st = *jobs[lane < count ? lane : 0].st;
            p.fastCoef[lane] = k.fastCoef;
            p.slowCoef[lane] = k.slowCoef;
            p.releaseCoef[lane] = k.releaseCoef;
            p.holdCoef[lane] = k.holdCoef;
            p.sustain[lane] = k.sustainAmount;
            p.attack[lane] = k.attackAmount;
            p.mix[lane] = k.mix;
            p.fast[lane] = st.fast;
            p.slow[lane] = st.slow;
            p.hold[lane] = st.hold;
            p.gain[lane] = st.punchGain;
        }
        punchInLanes (p, jobs, count, numSamples);
        // Only real jobs get their state back; the spare lanes' results are dropped.
        for (int l = 0; l < count; ++l)
        {
            auto& st = *jobs[l].st;
            st.fast = p.fast[l];
            st.slow = p.slow[l];
            st.hold = p.hold[l];
            st.punchGain = p.gain[l];
        }
        return;
    }
#endif
    // Also serves a count above eight, and does nothing for a count of zero.
    for (int l = 0; l < count; ++l)
        notefx::runBlock<notefx::Punch> (*jobs[l].k, *jobs[l].st, jobs[l].left, jobs[l].right, numSamples);
}
} // namespace vantorel
