/*
 * Runs the noise generators up to eight at a time, one SIMD lane to a generator, and collects
 * layers' spans so that like ones can share a pass. The queue's add and addHits either render a
 * span at once or keep its pointers; run() then groups the kept spans into jobs, and runNoiseLanes
 * cuts those into eights and picks the kernel for the type. A kernel copies the generators' state
 * into lanes, steps it through runSamples and writes it back, so a generator is out of date while
 * its kernel runs. The white, hit and output buffers given to the queue must stay valid until
 * run() returns.
 */
#include "engine/voice/NoiseLanes.h"

#include "engine/voice/NoiseLaneKernels.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
using namespace noiserecipes;

namespace
{
#if VANTOREL_WIDE_BUILD
using namespace noiselanes;

// The colours (Pink 1, Brown 2, Blue 3, Violet 4, Grey 5), Tape Hiss (17) and Room Tone (18):
// a recurrence or two and a difference, as their recipes run them.
template <int T>
VANTOREL_WIDE void colouredLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    // These start at zero, so lanes past jobCount compute on neutral values; the write-back loop
    // stops at jobCount and drops them.
    LaneValues state, coefficient, previous, low, lowCoefficient;
    for (int c = 0; c < jobCount; ++c)
    {
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        const auto& g = b.g;
        if constexpr (T == 1 || T == 3)
        {
            state.v[c] = g.lowpassA;
            // The smoothing follows the pitch: 0.08 at pitch 1, reaching the 0.9 ceiling at pitch
            // 11.25. Keeping it between 0 and 1 keeps the one-pole below stable.
            coefficient.v[c] = clampTo (0.08f * g.pitch, 2.0e-4f, 0.9f);
            // Blue differences against this value. Pink loads it too, but neither reads it in the
            // loop nor writes it back.
            previous.v[c] = g.previousOutput;
        }
        else if constexpr (T == 2 || T == 18)
        {
            state.v[c] = g.rumble;
            // Turned here into the share of the state kept per sample, so that the loop needs one
            // multiply for the leak.
            coefficient.v[c] = 1.0f - b.c.rumble;
            if constexpr (T == 18)
            {
                low.v[c] = g.lowpassB;
                lowCoefficient.v[c] = b.coef (b.c.lowpassB, 260.0f);
            }
        }
        else if constexpr (T == 4)
            previous.v[c] = g.previousInput;
        else
        {
            state.v[c] = g.lowpassB;
            // Tape Hiss and Grey share this branch and the same state field, and differ in the
            // value given to coef: 11000 for 17, 140 for 5.
            coefficient.v[c] = b.coef (b.c.lowpassB, T == 17 ? 11000.0f : 140.0f);
            previous.v[c] = g.previousInput;
        }
    }
    // The lambda below captures these by reference, so the recurrences carry on across runSamples'
    // stretches without a trip through memory or the generators.
    F8 st = state.get(), prev = previous.get(), lw = low.get();
    const F8 co = coefficient.get(), lco = lowCoefficient.get();

    runSamples<false> (jobs, jobCount, count, [&] (F8 x, F8) VANTOREL_WIDE_LAMBDA {
        if constexpr (T == 1)
        {
            st += (x - st) * co;
            // clampedLanes has no clip to -1..1 before the gain, unlike limitedLanes: a state of
            // 0.5 goes on as 1.35 and meets just the type's own limit.
            return clampedLanes (F8::splat (2.7f) * st, gain, limit);
        }
        else if constexpr (T == 2)
        {
            st = st * co + F8::splat (0.025f) * x;
            return clampedLanes (phased::tanhWide (F8::splat (2.6f) * st), gain, limit);
        }
        else if constexpr (T == 3)
        {
            st += (x - st) * co;
            const F8 p = F8::splat (2.7f) * st;
            // prev holds the output already scaled by 2.7, which is also the scale previousOutput
            // is stored at. It must be read here before p replaces it.
            const F8 v = F8::splat (4.0f) * (p - prev);
            prev = p;
            return limitedLanes (v, gain, limit);
        }
        else if constexpr (T == 4)
        {
            // Half the difference keeps white within -1..1 in the same range: a jump from -1 to 1
            // gives 0.5 x 2 = 1.
            const F8 v = F8::splat (0.5f) * (x - prev);
            prev = x;
            return clampedLanes (v, gain, limit);
        }
        else if constexpr (T == 17)
        {
            st += (x - st) * co;
            return clampedLanes (F8::splat (0.55f) * st, gain, limit);
        }
        else if constexpr (T == 18)
        {
            st = st * co + F8::splat (0.025f) * x;
            // Reads the rumble state just updated above, so the low-pass follows this sample's
            // tanh and not the last one's.
            lw += (phased::tanhWide (F8::splat (2.6f) * st) - lw) * lco;
            return limitedLanes (F8::splat (0.03f) * x + F8::splat (0.7f) * lw, gain, limit);
        }
        else
        {
            st += (x - st) * co;
            const F8 v = F8::splat (1.75f) * st + F8::splat (0.25f) * x + F8::splat (0.4f) * (x - prev);
            prev = x;
            return limitedLanes (v, gain, limit);
        }
    });

    st.store (state.v);
    prev.store (previous.v);
    lw.store (low.v);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        // Each branch writes back just the fields its type moves. A field that was loaded but not
        // advanced, such as previousInput for Tape Hiss, stays as the generator had it.
        if constexpr (T == 1 || T == 3)
        {
            g.lowpassA = state.v[c];
            if constexpr (T == 3)
                g.previousOutput = previous.v[c];
        }
        else if constexpr (T == 2 || T == 18)
        {
            g.rumble = state.v[c];
            if constexpr (T == 18)
                g.lowpassB = low.v[c];
        }
        else if constexpr (T == 4)
            g.previousInput = previous.v[c];
        else
        {
            g.lowpassB = state.v[c];
            if constexpr (T == 5)
                g.previousInput = previous.v[c];
        }
    }
}

// Bass Drone (34), as phased::bassDrone runs each channel: the two phases and the low-pass
// sample by sample, the sines and the mix.
VANTOREL_WIDE void bassDroneLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    const float gain = noiseTypeInfo[34].gain, limit = noiseTypeInfo[34].limit;
    LaneValues stepA, stepB, phaseA, phaseB, coefficient, state;
    for (int c = 0; c < jobCount; ++c)
    {
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        // The steps are worked out once per generator and held for the span, so lanes may run at
        // different steps but a change takes hold at the next span.
        stepA.v[c] = bassDroneStepA (b);
        stepB.v[c] = bassDroneStepB (b);
        phaseA.v[c] = b.g.phaseA;
        phaseB.v[c] = b.g.phaseB;
        coefficient.v[c] = b.coef (b.c.lowpassB, 320.0f);
        state.v[c] = b.g.lowpassB;
    }
    F8 pa = phaseA.get(), pb = phaseB.get(), st = state.get();
    const F8 sa = stepA.get(), sb = stepB.get(), co = coefficient.get(), one = F8::splat (1.0f);
    // wrapPhase: at or past 1, less its whole part (the truncation, as it is positive).
    const auto wrap = [one] (F8 p) VANTOREL_WIDE_LAMBDA
    { return blend (p, p - toFloats (truncateToInts (p)), p >= one); };

    runSamples<false> (jobs, jobCount, count, [&] (F8 x, F8) VANTOREL_WIDE_LAMBDA {
        // Both phases advance before the sines read them, so a span's first sample sounds one step
        // past the stored phase. A phase of 0.98 with a step of 0.03 reaches 1.01 and wraps to
        // 0.01.
        pb = wrap (pb + sb);
        pa = wrap (pa + sa);
        st += (x - st) * co;
        const F8 sines = phased::sinTurnsWide (pa) + F8::splat (0.34f) * phased::sinTurnsWide (pb);
        // With the low-pass within -1..1 the mix peaks near 0.52 x 1.34 + 0.14 = 0.84, so the clip
        // to -1..1 has room to spare.
        return limitedLanes (F8::splat (0.52f) * sines + F8::splat (0.14f) * st, gain, limit);
    });

    pa.store (phaseA.v);
    pb.store (phaseB.v);
    st.store (state.v);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.phaseA = phaseA.v[c];
        g.phaseB = phaseB.v[c];
        g.lowpassB = state.v[c];
    }
}

// The impulse types (Vinyl Crackle, the rains, the dusts, the crackles, Popcorn), as
// phased::impulseType runs them: the draws and decays, the band and the low-pass, the mix.
template <int T>
VANTOREL_WIDE void impulseLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    // Mean hits per second, divided by the sample rate below to give a chance per sample: 55 at
    // 48000 Hz is about 0.00115. The last value in each of these chains serves Popcorn (28).
    constexpr float rate = T == 16 ? 55.0f : (T == 19 || T == 20) ? 1400.0f : T == 23 ? 14.0f : T == 24 ? 620.0f
                         : T == 25 ? 300.0f : T == 26 ? 45.0f : 18.0f;
    // Seconds for the impulse to fall to 1/e: 0.004 at 48000 Hz is 192 samples, a factor of
    // exp(-1/192), about 0.9948, per sample.
    constexpr float decay = T == 16 ? 0.004f : (T == 19 || T == 20) ? 0.0022f : (T == 23 || T == 24) ? 0.0008f
                          : T == 25 ? 0.0012f : T == 26 ? 0.006f : 0.012f;
    constexpr float f = T == 16 ? 2500.0f : (T == 19 || T == 20) ? 4000.0f : T == 25 ? 5200.0f : T == 26 ? 1300.0f : 700.0f;
    constexpr float q = T == 16 ? 1.2f : (T == 19 || T == 20) ? 0.9f : T == 25 ? 1.4f : T == 26 ? 1.8f : 3.2f;
    // Types 23 and 24 send the impulse-shaped white straight to the output, so f and q above have
    // no part in their sound.
    constexpr bool banded = !(T == 23 || T == 24), lowPass = T == 16 || T == 20;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;

    LaneValues chance, value, factor, struck, tangent, bandGain, s1, s2, low, lowCoefficient;
    alignas (32) std::uint32_t seeds[lanes];
    for (int c = 0; c < lanes; ++c)
    {
        // Lanes without a job still step a seed, but their chance stays zero and no uniform value
        // is below zero, so they do not strike.
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        chance.v[c] = rate / b.sr;
        value.v[c] = b.g.impulse;
        factor.v[c] = b.g.impulseFactor;
        seeds[c] = b.g.seed;
        // Worked out before the loop for every job, hit or not, because the lanes cannot stop to
        // compute an exponential. It reaches the generator's cache after the loop, where a hit
        // fell.
        struck.v[c] = hitFactorOf (b, decay);
        if constexpr (banded)
        {
            // The centre and q are fixed for the type, so one set of coefficients serves the whole
            // span; rumbleBandLanes, whose centre moves, must redo them per sample.
            const auto& band = b.band (0, f, q);
            tangent.v[c] = band.g;
            bandGain.v[c] = band.h;
            s1.v[c] = b.g.filterState[0];
            s2.v[c] = b.g.filterState[1];
        }
        if constexpr (lowPass)
        {
            lowCoefficient.v[c] = b.coef (b.c.lowpassB, T == 16 ? 6000.0f : 1200.0f);
            low.v[c] = b.g.lowpassB;
        }
    }
    F8 val = value.get(), fac = factor.get(), lp = low.get(), anyHit = F8::zero();
    LaneBand band{tangent.get(), bandGain.get(), s1.get(), s2.get()};
    const F8 ch = chance.get(), hitFactor = struck.get();
    const F8 lco = lowCoefficient.get(), one = F8::splat (1.0f);
    I8 seed = I8::loadu (seeds);

    runSamples<false> (jobs, jobCount, count, [&] (F8 w, F8) VANTOREL_WIDE_LAMBDA {
        // The seed steps before it is read, once per sample whether or not a hit follows, so the
        // stored seed is the one last drawn from.
        seed = nextSeed (seed);
        const F8 hit = ch > uniformOf (seed);
        anyHit |= hit;
        // A hit sets the level to 1 whatever the old factor was; the hit's own factor first acts
        // on the next sample.
        val = blend (val * fac, one, hit);
        fac = blend (fac, hitFactor, hit);
        F8 v;
        if constexpr (!banded)
            v = F8::splat (T == 23 ? 3.0f : 1.35f) * val * w;
        else
        {
            // The band runs on every sample, not just at hits, so it goes on ringing after the
            // impulse has faded.
            const F8 y = band.run (val * w);
            if constexpr (T == 16)
            {
                // Vinyl Crackle low-passes the raw white, which gives a steady bed under the
                // crackle even between hits. Type 20 below low-passes the band's output instead,
                // so lp means something different there.
                lp += (w - lp) * lco;
                v = F8::splat (3.0f) * y + F8::splat (0.18f) * lp;
            }
            else if constexpr (T == 19)
                v = F8::splat (1.6f) * y + F8::splat (0.09f) * w;
            else if constexpr (T == 20)
            {
                lp += (y - lp) * lco;
                v = F8::splat (5.0f) * lp;
            }
            else
                v = F8::splat (T == 25 ? 2.0f : T == 26 ? 3.2f : 3.4f) * y;
        }
        return limitedLanes (v, gain, limit);
    });

    val.store (value.v);
    fac.store (factor.v);
    band.s1.store (s1.v);
    band.s2.store (s2.v);
    lp.store (low.v);
    seed.storeu (seeds);
    const int hitLanes = movemask (anyHit);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.impulse = value.v[c];
        g.impulseFactor = factor.v[c];
        g.seed = seeds[c];
        // Bit c of the mask is lane c: 5 means lanes 0 and 2 struck. The other generators keep
        // their cached decay, since their recipe would not have computed a new one.
        if ((hitLanes >> c) & 1)
            cacheHitFactor (g, decay, struck.v[c]);
        if constexpr (banded)
        {
            g.filterState[0] = s1.v[c];
            g.filterState[1] = s2.v[c];
        }
        if constexpr (lowPass)
            g.lowpassB = low.v[c];
    }
}

// Geiger (27), as its recipe runs sample by sample: a burst counts down, or a draw may start one;
// then the impulse draw at the burst's rate or the quiet one, its sign from the white value.
VANTOREL_WIDE void geigerLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    constexpr int T = 27;
    constexpr float decay = 0.0015f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    LaneValues burst, length, value, factor, struck;
    alignas (32) std::uint32_t seeds[lanes];
    alignas (32) int start[lanes]{}, fast[lanes]{}, slow[lanes]{};
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        burst.v[c] = b.g.burst;
        // The chance becomes an integer bound so that the loop's test is a shift and a compare. At
        // 48000 Hz, 0.6 / 48000 is 1.25e-5, which is above the uniform values of draws 0 to 209,
        // so the bound is 210.
        start[c] = drawBound (0.6f / b.sr);
        // The burst's length in samples, kept as a float: 0.35 s at 48000 Hz is 16800.
        length.v[c] = 0.35f * b.sr;
        // Inside a burst the impulses come at a mean of 40 per second, outside it at 3.
        fast[c] = drawBound (40.0f / b.sr);
        slow[c] = drawBound (3.0f / b.sr);
        value.v[c] = b.g.impulse;
        factor.v[c] = b.g.impulseFactor;
        seeds[c] = b.g.seed;
        struck.v[c] = hitFactorOf (b, decay);
    }
    F8 bu = burst.get(), val = value.get(), fac = factor.get(), anyHit = F8::zero();
    const I8 startBound = I8::loadu (start), fastBound = I8::loadu (fast), slowBound = I8::loadu (slow);
    const F8 burstLength = length.get(), hitFactor = struck.get(), one = F8::splat (1.0f), zero = F8::zero();
    const F8 up = F8::splat (4.0f), down = F8::splat (-4.0f);
    I8 seed = I8::loadu (seeds);

    runSamples<false> (jobs, jobCount, count, [&] (F8 w, F8) VANTOREL_WIDE_LAMBDA {
        // A lane that counts its burst down draws nothing for a start: its impulse takes the
        // next draw, the others the one after. Both come from the seed at once.
        const F8 counting = bu > zero;
        const I8 drawn = nextSeed (seed), after = nextTwoSeeds (seed);
        // The start test is masked off where a burst is already counting, so a burst cannot be
        // restarted or extended by a new draw.
        const F8 starts = blend (drawnBelow (drawn, startBound), zero, counting);
        // A counting lane loses one; another takes the full length if its draw started a burst,
        // else keeps its value. From a start at 16800, that sample and the next 16799 have bu
        // above zero, so the burst lasts 16800 samples.
        bu = blend (blend (bu, burstLength, starts), bu - one, counting);

        // The seed moves one step in a counting lane and two in the others, matching the draws
        // used. Moving every lane by the same number would change the sequence of later hits. The
        // casts to float and back carry the bits unchanged.
        seed = blend (after.asFloats(), drawn.asFloats(), counting).asInts();
        // Tests bu after its update, so the sample that starts a burst already draws at the fast
        // rate and the one that brings it to zero draws at the slow one.
        const I8 bound = blend (slowBound.asFloats(), fastBound.asFloats(), bu > zero).asInts();
        const F8 hit = drawnBelow (seed, bound);
        anyHit |= hit;
        val = blend (val * fac, one, hit);
        fac = blend (fac, hitFactor, hit);
        // The factor of 4 drives the clip: the output holds at full level until val falls below
        // 0.25, about 100 samples after a hit at 48000 Hz. A white value of exactly zero takes the
        // positive sign.
        return limitedLanes (val * blend (up, down, w < zero), gain, limit);
    });

    bu.store (burst.v);
    val.store (value.v);
    fac.store (factor.v);
    seed.storeu (seeds);
    const int hitLanes = movemask (anyHit);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.burst = burst.v[c];
        g.impulse = value.v[c];
        g.impulseFactor = factor.v[c];
        g.seed = seeds[c];
        if ((hitLanes >> c) & 1)
            cacheHitFactor (g, decay, struck.v[c]);
    }
}

// Wind Low (21) and Cave Rumble (33), as phased::rumbleBand runs each channel: the rumble, the
// smoothed hold with its draws, the tanh, the band's tangent and gain, the band and the output,
// one sample of every lane at a time. Brush Sweep (15) takes the same band and hold after a
// one-pole in place of the rumble and its tanh, as its recipe runs them.
template <int T>
VANTOREL_WIDE void rumbleBandLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    constexpr bool brush = T == 15;
    // rate is the mean number of new held values per second. scale and offset map the smoothed
    // value to the band's centre: over 0..1 that is 900 to 2400 for Brush Sweep, 200 to 700 for
    // Wind Low and 30 to 76 for Cave Rumble.
    constexpr float rate = brush ? 0.6f : T == 21 ? 0.35f : 0.22f, scale = brush ? 1500.0f : T == 21 ? 500.0f : 46.0f;
    constexpr float offset = brush ? 900.0f : T == 21 ? 200.0f : 30.0f, q = brush ? 1.0f : T == 21 ? 2.4f : 3.4f;
    constexpr float drive = brush ? 2.0f : T == 21 ? 3.2f : 3.6f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    // top holds the centre below half the sample rate, so the angle stays at or under 0.45 x pi,
    // about 1.41, short of the tangent's pole at pi / 2.
    const float k = 1.0f / std::fmax (q, 0.05f), top = 0.45f * sr;

    LaneValues keep, state, coefficient, value, smooth, pitch, s1, s2;
    alignas (32) std::uint32_t seeds[lanes];
    alignas (32) int chance[lanes]{};
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        pitch.v[c] = 1.0f;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        // Has two meanings: for the brush, the one-pole's step towards the input, and for the
        // others, the share of the rumble kept per sample. The first lines of the loop use it
        // accordingly.
        keep.v[c] = brush ? clampTo (0.08f * b.g.pitch, 2.0e-4f, 0.9f) : 1.0f - b.c.rumble;
        state.v[c] = brush ? b.g.lowpassA : b.g.rumble;
        chance[c] = drawBound (rate / b.sr);
        coefficient.v[c] = b.holdCoefficient (rate);
        value.v[c] = b.g.held;
        smooth.v[c] = b.g.heldSmooth;
        seeds[c] = b.g.seed;
        pitch.v[c] = b.g.pitch;
        s1.v[c] = b.g.filterState[0];
        s2.v[c] = b.g.filterState[1];
    }
    F8 st = state.get(), val = value.get(), sm = smooth.get();
    LaneBand band{F8::zero(), F8::zero(), s1.get(), s2.get()};
    const F8 kp = keep.get(), co = coefficient.get(), pt = pitch.get();
    const I8 ch = I8::loadu (chance);
    I8 seed = I8::loadu (seeds);
    // One bit per lane with a job, so three jobs give 7. It keeps idle lanes from triggering the
    // slow tangent path.
    const int active = (1 << jobCount) - 1;
    F8 lastHeld = F8::zero(), lastTangent = F8::zero(), lastGain = F8::zero();

    runSamples<false> (jobs, jobCount, count, [&] (F8 x, F8) VANTOREL_WIDE_LAMBDA {
        if constexpr (brush)
            st += (x - st) * kp;
        else
            st = st * kp + F8::splat (0.025f) * x;
        // The draw, and the one after for a take, both from the seed at once.
        const I8 drawn = nextSeed (seed), again = nextTwoSeeds (seed);
        const F8 take = drawnBelow (drawn, ch);
        // The first draw decides whether to take a new held value and the second supplies it, so a
        // lane that takes moves its seed two steps and the others one.
        seed = blend (drawn.asFloats(), again.asFloats(), take).asInts();
        val = blend (val, uniformOf (again), take);
        // The band follows this smoothed value and not the held one, so a new draw glides the
        // centre instead of jumping it.
        sm += (val - sm) * co;

        const F8 f = F8::splat (scale) * sm + F8::splat (offset);
        // The pitch scales the centre before the limits of 10 and top apply. Wind Low at 700 with
        // pitch 1 and 48000 Hz gives an angle of about 0.046.
        const F8 w = F8::splat (pi) * min (max (f * pt, F8::splat (10.0f)), F8::splat (top)) / F8::splat (sr);
        F8 tg = phased::tanSeriesWide (w);
        F8 h = F8::splat (1.0f) / ((F8::splat (k) + tg) * tg + F8::splat (1.0f));
        // The compare is inverted so that a NaN angle counts as past the range too. At 48000 Hz
        // the 0.5 bound is a centre of about 7639 Hz, which Wind Low at 700 reaches near pitch
        // 10.9.
        if (const int past = movemask (w <= F8::splat (0.5f)) ^ 0xff; (past & active) != 0)
        {
            // An angle past the series' range (or NaN) takes the library's tangent.
            alignas (32) float wl[lanes], tl[lanes], hl[lanes];
            w.store (wl);
            tg.store (tl);
            h.store (hl);
            for (int c = 0; c < jobCount; ++c)
                if ((past >> c) & 1)
                {
                    // The gain depends on the tangent, so both are replaced together; a series
                    // gain with a library tangent would not describe one filter.
                    tl[c] = std::tan (wl[c]);
                    hl[c] = 1.0f / ((k + tl[c]) * tl[c] + 1.0f);
                }
            tg = F8::load (tl);
            h = F8::load (hl);
        }

        band.g = tg;
        band.h = h;
        const F8 y = band.run (brush ? F8::splat (2.7f) * st : phased::tanhWide (F8::splat (2.6f) * st));
        const F8 result = limitedLanes (y * F8::splat (drive), gain, limit);
        // The cache below needs the last sample's values, and the lambda's own are gone once
        // runSamples returns.
        lastHeld = sm;
        lastTangent = tg;
        lastGain = h;
        return result;
    });

    st.store (state.v);
    val.store (value.v);
    sm.store (smooth.v);
    band.s1.store (s1.v);
    band.s2.store (s2.v);
    seed.storeu (seeds);
    alignas (32) float held[lanes], tangent[lanes], gains[lanes];
    lastHeld.store (held);
    lastTangent.store (tangent);
    lastGain.store (gains);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        (brush ? g.lowpassA : g.rumble) = state.v[c];
        g.held = value.v[c];
        g.heldSmooth = smooth.v[c];
        g.seed = seeds[c];
        g.filterState[0] = s1.v[c];
        g.filterState[1] = s2.v[c];
        // Without a sample the last values are still zero and would overwrite a valid cache entry.
        if (count > 0)
        {
            auto& cache = g.coefficients.bands[0];
            // held is the local array with the last smoothed values, not the generator's field of
            // that name. The cached frequency is the centre before the pitch and the limits, while
            // g and h include them.
            cache.frequency = scale * held[c] + offset;
            cache.q = q;
            cache.g = tangent[c];
            cache.k = k;
            cache.h = gains[c];
        }
    }
}

// Static AM (22), as its recipe runs sample by sample: the 420 Hz square, the rare bursts through
// the low-pass, the white amplitude-modulated.
VANTOREL_WIDE void staticAmLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    const float gain = noiseTypeInfo[22].gain, limit = noiseTypeInfo[22].limit;
    LaneValues clock, low, coefficient;
    alignas (32) std::uint32_t seeds[lanes];
    // One step serves every lane because the rate is shared and the pitch plays no part: 420 /
    // 48000 = 0.00875, a cycle of about 114 samples.
    float step = 0.0f;
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        clock.v[c] = b.g.clock;
        low.v[c] = b.g.lowpassC;
        coefficient.v[c] = b.coef (b.c.lowpassC, 900.0f);
        seeds[c] = b.g.seed;
        step = 420.0f / b.sr;
    }
    F8 cl = clock.get(), lc = low.get();
    const F8 co = coefficient.get(), steps = F8::splat (step), one = F8::splat (1.0f);
    I8 seed = I8::loadu (seeds);

    runSamples<false> (jobs, jobCount, count, [&] (F8 a, F8) VANTOREL_WIDE_LAMBDA {
        // wrapPhase: at or past 1, less its whole part (the truncation, as it is positive).
        const F8 p = cl + steps;
        cl = blend (p, p - toFloats (truncateToInts (p)), p >= one);
        const F8 square = blend (F8::splat (-1.0f), one, cl < F8::splat (0.5f));
        seed = nextSeed (seed);
        // The mask keeps the bits of 1 where the draw is below 0.004, else zero. That chance is
        // per sample and not scaled by the rate, so bursts come at about 192 per second at 48000
        // Hz and half that at 24000.
        const F8 x = one & (uniformOf (seed) < F8::splat (0.004f));
        lc += (x - lc) * co;
        // The 0.5 keeps the sound going when no burst has fallen. With the low-pass at 0 the
        // product is at most 0.5 for white within -1..1; at 1 the factor is 3.9 and the clip takes
        // over.
        const F8 v = (F8::splat (0.3f) * square + F8::splat (0.7f) * a) *
                     (F8::splat (3.4f) * lc + F8::splat (0.5f));
        return limitedLanes (v, gain, limit);
    });

    cl.store (clock.v);
    lc.store (low.v);
    seed.storeu (seeds);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.clock = clock.v[c];
        g.lowpassC = low.v[c];
        g.seed = seeds[c];
    }
}

// The processor is asked once, at start-up. Before this initialiser has run the value reads false,
// which sends spans to the span kernels.
const bool wideLanes = wideSimdAvailable();
#endif
} // namespace

// Tells whether runNoiseLanes has a lane kernel for the type on this machine. The queue asks it
// before keeping a span; type 0 and types out of range give false.
bool noiseTypeHasLanes (int type) noexcept
{
#if VANTOREL_WIDE_BUILD
    // White keeps its span kernel: with no recurrence, the kernel's loop already runs its samples
    // side by side along the span.
    return type > 0 && type < numNoiseTypes && wideLanes;
#else
    (void)type;
    return false;
#endif
}

// Advances every job's generator by count samples, in groups of up to eight: 17 jobs make groups
// of 8, 8 and 1, the last by span kernel. No two jobs may share a generator, as both lanes would
// start from the same state and the later write-back would replace the other.
void runNoiseLanes (int type, const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    // A rate below 1, or NaN, becomes 1, so the divisions by it stay finite. The hit lane kernels
    // and the span kernels get the caller's rate unchanged.
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    for (int first = 0; first < jobCount; first += 8)
    {
        const int n = std::min (8, jobCount - first);
#if VANTOREL_WIDE_BUILD
        // A single channel, or an empty span, keeps its span kernel.
        if (n > 1 && count > 0 && noiseTypeHasLanes (type))
        {
            // clang-format off
            switch (type)
            {
                case 1: colouredLanes<1> (jobs + first, n, count, sr); break;
                case 2: colouredLanes<2> (jobs + first, n, count, sr); break;
                case 3: colouredLanes<3> (jobs + first, n, count, sr); break;
                case 4: colouredLanes<4> (jobs + first, n, count, sr); break;
                case 5: colouredLanes<5> (jobs + first, n, count, sr); break;
                // The bank, band, sub and snare kernels are for jobs that all carry hits, so a
                // caller must not mix in jobs without them for these types.
                case 6: bankHitLanes<6> (jobs + first, n, count, sampleRate); break;
                case 7: bankHitLanes<7> (jobs + first, n, count, sampleRate); break;
                case 8: bankHitLanes<8> (jobs + first, n, count, sampleRate); break;
                case 9: bandHitLanes<9> (jobs + first, n, count, sampleRate); break;
                case 10: snareWireLanes (jobs + first, n, count, sampleRate); break;
                case 11: bankHitLanes<11> (jobs + first, n, count, sampleRate); break;
                case 12: bandHitLanes<12> (jobs + first, n, count, sampleRate); break;
                case 13: bandHitLanes<13> (jobs + first, n, count, sampleRate); break;
                case 14: bankHitLanes<14> (jobs + first, n, count, sampleRate); break;
                case 15: rumbleBandLanes<15> (jobs + first, n, count, sr); break;
                case 16: impulseLanes<16> (jobs + first, n, count, sr); break;
                case 17: colouredLanes<17> (jobs + first, n, count, sr); break;
                case 18: colouredLanes<18> (jobs + first, n, count, sr); break;
                case 19: impulseLanes<19> (jobs + first, n, count, sr); break;
                case 20: impulseLanes<20> (jobs + first, n, count, sr); break;
                case 21: rumbleBandLanes<21> (jobs + first, n, count, sr); break;
                case 22: staticAmLanes (jobs + first, n, count, sr); break;
                case 23: impulseLanes<23> (jobs + first, n, count, sr); break;
                case 24: impulseLanes<24> (jobs + first, n, count, sr); break;
                case 25: impulseLanes<25> (jobs + first, n, count, sr); break;
                case 26: impulseLanes<26> (jobs + first, n, count, sr); break;
                case 27: geigerLanes (jobs + first, n, count, sr); break;
                case 28: impulseLanes<28> (jobs + first, n, count, sr); break;
                case 29: subHitLanes<29> (jobs + first, n, count, sampleRate); break;
                case 30: subHitLanes<30> (jobs + first, n, count, sampleRate); break;
                case 31: bandHitLanes<31> (jobs + first, n, count, sampleRate); break;
                case 32: bankHitLanes<32> (jobs + first, n, count, sampleRate); break;
                case 33: rumbleBandLanes<33> (jobs + first, n, count, sr); break;
                // Bass Drone (34) has no case of its own, so a new type that passes
                // noiseTypeHasLanes would run as Bass Drone until it gets a case above.
                default: bassDroneLanes (jobs + first, n, count, sr); break;
            }
            // clang-format on
            continue;
        }
#endif
        const auto kernel = noiseSpanKernel (type);
        const auto hitKernel = noiseHitKernel (type);
        for (int j = first; j < first + n; ++j)
        {
            // Chosen per job, so on this path jobs with and without hits may stand in one group.
            if (jobs[j].hits != nullptr)
                hitKernel (jobs[j].white, jobs[j].hits, jobs[j].out, count, *jobs[j].generator, sampleRate);
            else
                kernel (jobs[j].white, jobs[j].out, count, *jobs[j].generator, sampleRate);
        }
    }
}

// The output may be written now or not until run(), so the caller must not read it before then. A
// null outRight means one channel. Queue a layer once between runs: its generators advance in
// run(), so a second span would start from the same state as the first.
void NoiseLaneQueue::add (NoiseLayer& layer, const float* whiteLeft, const float* whiteRight, float* outLeft,
                          float* outRight, int count, float sampleRate) noexcept
{
    if (spanCount == maxSpans || !noiseTypeHasLanes (layer.getType()))
    {
        if (outRight != nullptr)
            layer.renderBoth (whiteLeft, whiteRight, outLeft, outRight, count, sampleRate);
        else
            layer.render (0, whiteLeft, outLeft, count, sampleRate);
        return;
    }
    spans[spanCount++] = {&layer, {whiteLeft, whiteRight}, {outLeft, outRight}, nullptr, count, sampleRate};
}

void NoiseLaneQueue::addHits (NoiseLayer& layer, const float* whiteLeft, const float* whiteRight,
                              const std::uint8_t* hits, float* outLeft, float* outRight, int count,
                              float sampleRate) noexcept
{
    if (spanCount == maxSpans || !noiseTypeHasLanes (layer.getType()))
    {
        layer.renderHits (whiteLeft, whiteRight, hits, outLeft, outRight, count, sampleRate);
        return;
    }
    // With no right output run() makes no job for the second generator, so its hit levels are
    // dealt with here, while the hits are at hand.
    if (outRight == nullptr)
        layer.runHitLevels (1, hits, count, sampleRate);
    spans[spanCount++] = {&layer, {whiteLeft, whiteRight}, {outLeft, outRight}, hits, count, sampleRate};
}

// Renders every kept span and empties the queue. Outputs are complete when it returns.
void NoiseLaneQueue::run() noexcept
{
    // Spans of one type, length and rate side by side; each span is taken once.
    bool taken[maxSpans]{};
    // A span gives at most two jobs, one per channel, so this holds the worst case of a full queue
    // in a single group.
    NoiseLaneJob jobs[2 * maxSpans];
    for (int s = 0; s < spanCount; ++s)
    {
        if (taken[s])
            continue;
        const Span& first = spans[s];
        const int type = first.layer->getType();
        int jobCount = 0;
        // Starts at s because every earlier span has been taken by now, and takes span s itself
        // along with its matches.
        for (int t = s; t < spanCount; ++t)
        {
            const Span& span = spans[t];
            // Lanes of one group share a kernel, a length and a rate, so all must agree, and so
            // must the presence of hits, since a group is run either with them or without.
            if (taken[t] || span.layer->getType() != type || span.count != first.count ||
                span.sampleRate != first.sampleRate || (span.hits == nullptr) != (first.hits == nullptr))
                continue;
            taken[t] = true;
            // Left and right become separate jobs with their own generators. Three stereo spans of
            // one type make six jobs and one lane group, while a lone mono span makes one job and
            // goes to its span kernel.
            for (int c = 0; c < 2; ++c)
                if (span.out[c] != nullptr)
                    jobs[jobCount++] = {span.white[c], span.out[c], &span.layer->generators[c], span.hits};
        }
        runNoiseLanes (type, jobs, jobCount, first.count, first.sampleRate);
    }
    spanCount = 0;
}
} // namespace vantorel
