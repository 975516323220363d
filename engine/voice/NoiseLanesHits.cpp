#include "engine/voice/NoiseLaneKernels.h"

#include <cmath>

namespace vantorel::noiselanes
{
#if VANTOREL_WIDE_BUILD
// Snare Wire (10) with its hits, as hitKernel runs its recipe sample by sample: the hit levels,
// the rattle's clocked hold through the low-pass, the two wire bands and the body.
VANTOREL_WIDE void snareWireLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    constexpr int T = 10;
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    const NoiseShape shape = noiseTypeInfo[T].shape;
    NoiseGenerator struck;
    struck.startHit (shape, sampleRate); // the levels and factors every hit sets

    constexpr int pairs[3] = {0, 1, 6};
    constexpr float bandF[3] = {2100.0f, 6200.0f, 165.0f}, bandQ[3] = {1.6f, 0.9f, 1.8f};
    LaneValues hit, hitF, body, bodyF, tail, tailF, mix, clock, held, low, lowCoefficient;
    LaneValues bandG[3], bandH[3], bandS1[3], bandS2[3];
    alignas (32) std::uint32_t seeds[lanes];
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        const auto& g = b.g;
        hit.v[c] = g.hitLevel;
        hitF.v[c] = g.hitFactor;
        body.v[c] = g.bodyLevel;
        bodyF.v[c] = g.bodyFactor;
        tail.v[c] = g.tailLevel;
        tailF.v[c] = g.tailFactor;
        mix.v[c] = g.tailMix;
        clock.v[c] = g.clock;
        held.v[c] = g.held;
        low.v[c] = g.lowpassC;
        lowCoefficient.v[c] = b.coef (b.c.lowpassC, 1900.0f);
        seeds[c] = g.seed;
        for (int k = 0; k < 3; ++k)
        {
            const auto& band = b.band (pairs[k], bandF[k], bandQ[k]);
            bandG[k].v[c] = band.g;
            bandH[k].v[c] = band.h;
            bandS1[k].v[c] = g.filterState[2 * pairs[k]];
            bandS2[k].v[c] = g.filterState[2 * pairs[k] + 1];
        }
    }
    F8 hl = hit.get(), hf = hitF.get(), bl = body.get(), bf = bodyF.get(), tl = tail.get(), tf = tailF.get();
    F8 tm = mix.get(), cl = clock.get(), hd = held.get(), lc = low.get(), anyHit = F8::zero();
    const F8 lco = lowCoefficient.get(), one = F8::splat (1.0f), step = F8::splat (2600.0f / sr);
    const F8 newHitF = F8::splat (struck.hitFactor), newBodyF = F8::splat (struck.bodyFactor);
    const F8 newTailF = F8::splat (struck.tailFactor), newMix = F8::splat (struck.tailMix);
    LaneBand bands[3];
    for (int k = 0; k < 3; ++k)
        bands[k] = {bandG[k].get(), bandH[k].get(), bandS1[k].get(), bandS2[k].get()};
    I8 seed = I8::loadu (seeds);

    runSamples<true> (jobs, jobCount, count, [&] (F8 x, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        const F8 restart = hitRow != F8::zero();
        anyHit |= restart;
        hl = blend (hl * hf, one, restart);
        bl = blend (bl * bf, one, restart);
        tl = blend (tl * tf, one, restart);
        hf = blend (hf, newHitF, restart);
        bf = blend (bf, newBodyF, restart);
        tf = blend (tf, newTailF, restart);
        tm = blend (tm, newMix, restart);

        const F8 a = x * hl;
        const F8 d = tm * tl + (one - tm) * bl;
        cl = cl + step;
        const F8 wrap = cl >= one;
        const I8 next = nextSeed (seed);
        seed = blend (seed.asFloats(), next.asFloats(), wrap).asInts();
        hd = blend (hd, F8::splat (0.08f) + F8::splat (0.92f) * uniformOf (next), wrap);
        cl = blend (cl, cl - toFloats (truncateToInts (cl)), wrap);
        lc += (hd - lc) * lco;
        const F8 wires = F8::splat (0.6f) * bands[0].run (a) + F8::splat (1.25f) * bands[1].run (a);
        const F8 v = F8::splat (1.05f) * d * lc * wires + F8::splat (1.7f) * bl * bands[2].run (a);
        return limitedLanes (v, gain, limit);
    });

    hl.store (hit.v);
    hf.store (hitF.v);
    bl.store (body.v);
    bf.store (bodyF.v);
    tl.store (tail.v);
    tf.store (tailF.v);
    tm.store (mix.v);
    cl.store (clock.v);
    hd.store (held.v);
    lc.store (low.v);
    seed.storeu (seeds);
    for (int k = 0; k < 3; ++k)
    {
        bands[k].s1.store (bandS1[k].v);
        bands[k].s2.store (bandS2[k].v);
    }
    const int restarted = movemask (anyHit);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.hitLevel = hit.v[c];
        g.hitFactor = hitF.v[c];
        g.bodyLevel = body.v[c];
        g.bodyFactor = bodyF.v[c];
        g.tailLevel = tail.v[c];
        g.tailFactor = tailF.v[c];
        g.tailMix = mix.v[c];
        g.clock = clock.v[c];
        g.held = held.v[c];
        g.lowpassC = low.v[c];
        g.seed = seeds[c];
        for (int k = 0; k < 3; ++k)
        {
            g.filterState[2 * pairs[k]] = bandS1[k].v[c];
            g.filterState[2 * pairs[k] + 1] = bandS2[k].v[c];
        }
        if ((restarted >> c) & 1)
            g.phaseA = 0.0f; // startHit's restart
    }
}

// Sub Boom (29) and Sub Drop (30) with their hits, as subHits runs each channel: the hit levels,
// the body's pitch, the phase restarted at a hit and wrapped, the sine and the mix.
template <int T>
VANTOREL_WIDE void subHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    NoiseGenerator struck;
    struck.startHit (noiseTypeInfo[T].shape, sampleRate); // the levels and factors every hit sets

    LaneValues hit, hitF, body, bodyF, tail, tailF, mix, phase, pitch;
    for (int c = 0; c < jobCount; ++c)
    {
        Blocks<FastMaths> b (*jobs[c].generator, sr); // the coefficient check of the channel's kernel
        const auto& g = b.g;
        hit.v[c] = g.hitLevel;
        hitF.v[c] = g.hitFactor;
        body.v[c] = g.bodyLevel;
        bodyF.v[c] = g.bodyFactor;
        tail.v[c] = g.tailLevel;
        tailF.v[c] = g.tailFactor;
        mix.v[c] = g.tailMix;
        phase.v[c] = g.phaseA;
        pitch.v[c] = g.pitch;
    }
    F8 hl = hit.get(), hf = hitF.get(), bl = body.get(), bf = bodyF.get(), tl = tail.get(), tf = tailF.get();
    F8 tm = mix.get(), at = phase.get();
    const F8 pt = pitch.get(), rate = F8::splat (sr), one = F8::splat (1.0f), zero = F8::zero();
    const F8 newHitF = F8::splat (struck.hitFactor), newBodyF = F8::splat (struck.bodyFactor);
    const F8 newTailF = F8::splat (struck.tailFactor), newMix = F8::splat (struck.tailMix);

    runSamples<true> (jobs, jobCount, count, [&] (F8 w, F8 hitRow) VANTOREL_WIDE_LAMBDA {
        const F8 restart = hitRow != zero;
        hl = blend (hl * hf, one, restart);
        bl = blend (bl * bf, one, restart);
        tl = blend (tl * tf, one, restart);
        hf = blend (hf, newHitF, restart);
        bf = blend (bf, newBodyF, restart);
        tf = blend (tf, newTailF, restart);
        tm = blend (tm, newMix, restart);

        const F8 d = tm * tl + (one - tm) * bl;
        const F8 body3 = bl * bl * bl;
        const F8 hz = T == 29 ? F8::splat (24.0f) * body3 + F8::splat (48.0f)
                              : F8::splat (170.0f) * body3 + F8::splat (38.0f);
        // A hit restarts the phase; wrapPhase takes the whole part off at or past 1.
        const F8 p = blend (at, zero, restart) + hz * pt / rate;
        at = blend (p, p - toFloats (truncateToInts (p)), p >= one);
        const F8 tone = F8::splat (0.9f) * d * phased::sinTurnsWide (at);
        return limitedLanes (tone + F8::splat (0.4f) * hl * (w * hl), gain, limit);
    });

    hl.store (hit.v);
    hf.store (hitF.v);
    bl.store (body.v);
    bf.store (bodyF.v);
    tl.store (tail.v);
    tf.store (tailF.v);
    tm.store (mix.v);
    at.store (phase.v);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.hitLevel = hit.v[c];
        g.hitFactor = hitF.v[c];
        g.bodyLevel = body.v[c];
        g.bodyFactor = bodyF.v[c];
        g.tailLevel = tail.v[c];
        g.tailFactor = tailF.v[c];
        g.tailMix = mix.v[c];
        g.phaseA = phase.v[c];
    }
}

template void subHitLanes<29> (const NoiseLaneJob*, int, int, float) noexcept;
template void subHitLanes<30> (const NoiseLaneJob*, int, int, float) noexcept;
#endif
} // namespace vantorel::noiselanes
