#include "engine/voice/NoiseLanes.h"

#include "engine/voice/NoisePhasedRecipes.h"
#include "engine/voice/NoiseRecipes.h"
#include "engine/voice/TransposeEight.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
using namespace noiserecipes;

namespace
{
#if VANTOREL_WIDE_BUILD
using simd::F8;
using simd::I8;

constexpr int lanes = 8;

// The generator's integer source one step on, in every lane, and its uniform value 0..1.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE I8 nextSeed (I8 seed) noexcept
{
    return multiplyLow (seed, I8::splat ((int)1664525u)) + I8::splat ((int)1013904223u);
}

VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 uniformOf (I8 seed) noexcept
{
    return toFloats (simd::shiftRightLogical<8> (seed)) * F8::splat (1.0f / 16777215.0f);
}

// Lanes::tanh on eight lanes.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 tanhLanes (F8 x) noexcept
{
    const F8 shift = F8::splat (12582912.0f), one = F8::splat (1.0f);
    const F8 t = F8::splat (2.0f) * min (max (x, F8::splat (-9.0f)), F8::splat (9.0f));
    const F8 n = t * F8::splat (1.44269504f) + shift - shift;
    const F8 r = t - n * F8::splat (0.693145752f) - n * F8::splat (1.42860677e-6f);
    F8 p = F8::splat (1.0f / 5040.0f);
    for (const float c : {1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f})
        p = F8::splat (c) + r * p;
    const F8 e = p * simd::shiftLeft<23> (truncateToInts (n) + I8::splat (127)).asFloats();
    return (e - one) / (e + one);
}

// clampTo (x x gain, -limit, limit).
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 clampedLanes (F8 x, float gain, float limit) noexcept
{
    return min (max (x * F8::splat (gain), F8::splat (-limit)), F8::splat (limit));
}

// clampTo (clip (x) x gain, -limit, limit).
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 limitedLanes (F8 x, float gain, float limit) noexcept
{
    return clampedLanes (min (max (x, F8::splat (-1.0f)), F8::splat (1.0f)), gain, limit);
}

// The jobs' white values, sample n of the eight lanes in row n; lanes without a job read zero.
struct LaneRows
{
    alignas (32) float rows[phased::stretch][lanes];
};

VANTOREL_WIDE void transposeIn (const float (*columns)[phased::stretch], int n, LaneRows& in) noexcept
{
    for (int i = 0; i < n; i += lanes)
    {
        F8 block[lanes];
        for (int c = 0; c < lanes; ++c)
            block[c] = F8::load (columns[c] + i);
        transposeEight (block);
        for (int k = 0; k < lanes; ++k)
            block[k].store (in.rows[i + k]);
    }
}

VANTOREL_WIDE void gatherWhite (const NoiseLaneJob* jobs, int jobCount, int done, int n, LaneRows& in) noexcept
{
    alignas (32) float columns[lanes][phased::stretch];
    for (int c = 0; c < lanes; ++c)
    {
        if (c < jobCount)
            std::copy (jobs[c].white + done, jobs[c].white + done + n, columns[c]);
        std::fill (columns[c] + (c < jobCount ? n : 0), columns[c] + phased::stretch, 0.0f);
    }
    transposeIn (columns, n, in);
}

// The jobs' hits as 1 (a hit) or 0 in the same rows.
VANTOREL_WIDE void gatherHits (const NoiseLaneJob* jobs, int jobCount, int done, int n, LaneRows& in) noexcept
{
    alignas (32) float columns[lanes][phased::stretch]{};
    for (int c = 0; c < jobCount; ++c)
        for (int i = 0; i < n; ++i)
            columns[c][i] = jobs[c].hits[done + i] != 0 ? 1.0f : 0.0f;
    transposeIn (columns, n, in);
}

VANTOREL_WIDE void scatterOut (const LaneRows& out, const NoiseLaneJob* jobs, int jobCount, int done, int n) noexcept
{
    alignas (32) float columns[lanes][phased::stretch];
    for (int i = 0; i < n; i += lanes)
    {
        F8 block[lanes];
        for (int k = 0; k < lanes; ++k)
            block[k] = F8::load (out.rows[i + k]);
        transposeEight (block);
        for (int c = 0; c < lanes; ++c)
            block[c].store (columns[c] + i);
    }
    for (int c = 0; c < jobCount; ++c)
        std::copy (columns[c], columns[c] + n, jobs[c].out + done);
}

// The per-lane values of a lane group, filled from its generators (neutral where no job is).
struct LaneValues
{
    alignas (32) float v[lanes]{};

    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 get() const noexcept { return F8::load (v); }
};

// Pink (1), Brown (2) and Grey (5): one recurrence each, as their recipes run it.
template <int T>
VANTOREL_WIDE void colouredLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    LaneValues state, coefficient, previous;
    for (int c = 0; c < jobCount; ++c)
    {
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        if constexpr (T == 1)
        {
            state.v[c] = b.g.lowpassA;
            coefficient.v[c] = clampTo (0.08f * b.g.pitch, 2.0e-4f, 0.9f);
        }
        else if constexpr (T == 2)
        {
            state.v[c] = b.g.rumble;
            coefficient.v[c] = 1.0f - b.c.rumble;
        }
        else
        {
            state.v[c] = b.g.lowpassB;
            coefficient.v[c] = b.coef (b.c.lowpassB, 140.0f);
            previous.v[c] = b.g.previousInput;
        }
    }
    F8 st = state.get(), prev = previous.get();
    const F8 co = coefficient.get();

    LaneRows in, out;
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        gatherWhite (jobs, jobCount, done, n, in);
        for (int i = 0; i < n; ++i)
        {
            const F8 x = F8::load (in.rows[i]);
            if constexpr (T == 1)
            {
                st += (x - st) * co;
                clampedLanes (F8::splat (2.7f) * st, gain, limit).store (out.rows[i]);
            }
            else if constexpr (T == 2)
            {
                st = st * co + F8::splat (0.025f) * x;
                clampedLanes (tanhLanes (F8::splat (2.6f) * st), gain, limit).store (out.rows[i]);
            }
            else
            {
                st += (x - st) * co;
                const F8 v = F8::splat (1.75f) * st + F8::splat (0.25f) * x + F8::splat (0.4f) * (x - prev);
                prev = x;
                limitedLanes (v, gain, limit).store (out.rows[i]);
            }
        }
        scatterOut (out, jobs, jobCount, done, n);
    }

    st.store (state.v);
    prev.store (previous.v);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        if constexpr (T == 1)
            g.lowpassA = state.v[c];
        else if constexpr (T == 2)
            g.rumble = state.v[c];
        else
        {
            g.lowpassB = state.v[c];
            g.previousInput = previous.v[c];
        }
    }
}

// Wind Low (21) and Cave Rumble (33), as phased::rumbleBand runs each channel: the rumble, the
// smoothed hold with its draws, the tanh, the band's tangent and gain, the band and the output,
// one sample of every lane at a time.
template <int T>
VANTOREL_WIDE void rumbleBandLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sr) noexcept
{
    constexpr float rate = T == 21 ? 0.35f : 0.22f, scale = T == 21 ? 500.0f : 46.0f;
    constexpr float offset = T == 21 ? 200.0f : 30.0f, q = T == 21 ? 2.4f : 3.4f, drive = T == 21 ? 3.2f : 3.6f;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    const float k = 1.0f / std::fmax (q, 0.05f), top = 0.45f * sr;

    LaneValues keep, state, chance, coefficient, value, smooth, pitch, s1, s2;
    alignas (32) std::uint32_t seeds[lanes];
    for (int c = 0; c < lanes; ++c)
    {
        seeds[c] = 1u;
        pitch.v[c] = 1.0f;
        if (c >= jobCount)
            continue;
        Blocks<FastMaths> b (*jobs[c].generator, sr);
        keep.v[c] = 1.0f - b.c.rumble;
        state.v[c] = b.g.rumble;
        chance.v[c] = rate / b.sr;
        coefficient.v[c] = b.holdCoefficient (rate);
        value.v[c] = b.g.held;
        smooth.v[c] = b.g.heldSmooth;
        seeds[c] = b.g.seed;
        pitch.v[c] = b.g.pitch;
        s1.v[c] = b.g.filterState[0];
        s2.v[c] = b.g.filterState[1];
    }
    F8 st = state.get(), val = value.get(), sm = smooth.get(), a1 = s1.get(), a2 = s2.get();
    const F8 kp = keep.get(), ch = chance.get(), co = coefficient.get(), pt = pitch.get();
    I8 seed = I8::loadu (seeds);
    const int active = (1 << jobCount) - 1;
    F8 lastHeld = F8::zero(), lastTangent = F8::zero(), lastGain = F8::zero();

    LaneRows in, out;
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        gatherWhite (jobs, jobCount, done, n, in);
        for (int i = 0; i < n; ++i)
        {
            st = st * kp + F8::splat (0.025f) * F8::load (in.rows[i]);
            const F8 r = F8::splat (2.6f) * st;
            seed = nextSeed (seed);
            const F8 take = ch > uniformOf (seed);
            const I8 again = nextSeed (seed);
            seed = blend (seed.asFloats(), again.asFloats(), take).asInts();
            val = blend (val, uniformOf (again), take);
            sm += (val - sm) * co;

            const F8 f = F8::splat (scale) * sm + F8::splat (offset);
            const F8 w = F8::splat (pi) * min (max (f * pt, F8::splat (10.0f)), F8::splat (top)) / F8::splat (sr);
            const F8 z = w * w;
            F8 p = F8::splat (929569.0f / 638512875.0f);
            for (const float c : {21844.0f / 6081075.0f, 1382.0f / 155925.0f, 62.0f / 2835.0f, 17.0f / 315.0f,
                                  2.0f / 15.0f, 1.0f / 3.0f})
                p = F8::splat (c) + z * p;
            F8 tg = w + w * z * p;
            F8 h = F8::splat (1.0f) / ((F8::splat (k) + tg) * tg + F8::splat (1.0f));
            if (const int wideLanes = movemask (w <= F8::splat (0.5f)) ^ 0xff; (wideLanes & active) != 0)
            {
                // An angle past the series' range (or NaN) takes the library's tangent.
                alignas (32) float wl[lanes], tl[lanes], hl[lanes];
                w.store (wl);
                tg.store (tl);
                h.store (hl);
                for (int c = 0; c < jobCount; ++c)
                    if ((wideLanes >> c) & 1)
                    {
                        tl[c] = std::tan (wl[c]);
                        hl[c] = 1.0f / ((k + tl[c]) * tl[c] + 1.0f);
                    }
                tg = F8::load (tl);
                h = F8::load (hl);
            }

            const F8 y = h * (tg * (tanhLanes (r) - a2) + a1);
            a1 = F8::splat (2.0f) * y - a1;
            a2 = a2 + F8::splat (2.0f) * tg * y;
            limitedLanes (y * F8::splat (drive), gain, limit).store (out.rows[i]);
            lastHeld = sm;
            lastTangent = tg;
            lastGain = h;
        }
        scatterOut (out, jobs, jobCount, done, n);
    }

    st.store (state.v);
    val.store (value.v);
    sm.store (smooth.v);
    a1.store (s1.v);
    a2.store (s2.v);
    seed.storeu (seeds);
    alignas (32) float held[lanes], tangent[lanes], gains[lanes];
    lastHeld.store (held);
    lastTangent.store (tangent);
    lastGain.store (gains);
    for (int c = 0; c < jobCount; ++c)
    {
        auto& g = *jobs[c].generator;
        g.rumble = state.v[c];
        g.held = value.v[c];
        g.heldSmooth = smooth.v[c];
        g.seed = seeds[c];
        g.filterState[0] = s1.v[c];
        g.filterState[1] = s2.v[c];
        if (count > 0)
        {
            auto& band = g.coefficients.bands[0];
            band.frequency = scale * held[c] + offset;
            band.q = q;
            band.g = tangent[c];
            band.k = k;
            band.h = gains[c];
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

    LaneRows in, out;
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        gatherWhite (jobs, jobCount, done, n, in);
        for (int i = 0; i < n; ++i)
        {
            // wrapPhase: at or past 1, less its whole part (the truncation, as it is positive).
            const F8 p = cl + steps;
            cl = blend (p, p - toFloats (truncateToInts (p)), p >= one);
            const F8 square = blend (F8::splat (-1.0f), one, cl < F8::splat (0.5f));
            seed = nextSeed (seed);
            const F8 x = one & (uniformOf (seed) < F8::splat (0.004f));
            lc += (x - lc) * co;
            const F8 v = (F8::splat (0.3f) * square + F8::splat (0.7f) * F8::load (in.rows[i])) *
                         (F8::splat (3.4f) * lc + F8::splat (0.5f));
            limitedLanes (v, gain, limit).store (out.rows[i]);
        }
        scatterOut (out, jobs, jobCount, done, n);
    }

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

// The band-pass of one state pair with its coefficients per lane, as Blocks::runBand runs it.
struct LaneBand
{
    F8 g, h, s1, s2;

    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 run (F8 x) noexcept
    {
        const F8 v = h * (g * (x - s2) + s1);
        s1 = F8::splat (2.0f) * v - s1;
        s2 = s2 + F8::splat (2.0f) * g * v;
        return v;
    }
};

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

    LaneRows in, hits, out;
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        gatherWhite (jobs, jobCount, done, n, in);
        gatherHits (jobs, jobCount, done, n, hits);
        for (int i = 0; i < n; ++i)
        {
            const F8 restart = F8::load (hits.rows[i]) != F8::zero();
            anyHit |= restart;
            hl = blend (hl * hf, one, restart);
            bl = blend (bl * bf, one, restart);
            tl = blend (tl * tf, one, restart);
            hf = blend (hf, newHitF, restart);
            bf = blend (bf, newBodyF, restart);
            tf = blend (tf, newTailF, restart);
            tm = blend (tm, newMix, restart);

            const F8 a = F8::load (in.rows[i]) * hl;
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
            limitedLanes (v, gain, limit).store (out.rows[i]);
        }
        scatterOut (out, jobs, jobCount, done, n);
    }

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

const bool wideLanes = wideSimdAvailable();
#endif
} // namespace

bool noiseTypeHasLanes (int type) noexcept
{
#if VANTOREL_WIDE_BUILD
    return wideLanes && (type == 1 || type == 2 || type == 5 || type == 10 || type == 21 || type == 22 || type == 33);
#else
    (void)type;
    return false;
#endif
}

void runNoiseLanes (int type, const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    for (int first = 0; first < jobCount; first += 8)
    {
        const int n = std::min (8, jobCount - first);
#if VANTOREL_WIDE_BUILD
        if (n > 1 && noiseTypeHasLanes (type))
        {
            if (type == 1)
                colouredLanes<1> (jobs + first, n, count, sr);
            else if (type == 2)
                colouredLanes<2> (jobs + first, n, count, sr);
            else if (type == 5)
                colouredLanes<5> (jobs + first, n, count, sr);
            else if (type == 10)
                snareWireLanes (jobs + first, n, count, sampleRate);
            else if (type == 21)
                rumbleBandLanes<21> (jobs + first, n, count, sr);
            else if (type == 33)
                rumbleBandLanes<33> (jobs + first, n, count, sr);
            else
                staticAmLanes (jobs + first, n, count, sr);
            continue;
        }
#endif
        const auto kernel = noiseSpanKernel (type);
        const auto hitKernel = noiseHitKernel (type);
        for (int j = first; j < first + n; ++j)
        {
            if (jobs[j].hits != nullptr)
                hitKernel (jobs[j].white, jobs[j].hits, jobs[j].out, count, *jobs[j].generator, sampleRate);
            else
                kernel (jobs[j].white, jobs[j].out, count, *jobs[j].generator, sampleRate);
        }
    }
}

void NoiseLaneQueue::add (NoiseLayer& layer, const float* whiteLeft, const float* whiteRight, float* outLeft,
                          float* outRight, int count, float sampleRate) noexcept
{
    if (spanCount == maxSpans || !noiseTypeHasLanes (layer.getType()))
    {
        if (whiteRight != nullptr)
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
    if (outRight == nullptr)
    {
        layer.runHitLevels (1, hits, count, sampleRate);
        whiteRight = nullptr;
    }
    spans[spanCount++] = {&layer, {whiteLeft, whiteRight}, {outLeft, outRight}, hits, count, sampleRate};
}

void NoiseLaneQueue::run() noexcept
{
    // Spans of one type, length and rate side by side; each span is taken once.
    bool taken[maxSpans]{};
    NoiseLaneJob jobs[2 * maxSpans];
    for (int s = 0; s < spanCount; ++s)
    {
        if (taken[s])
            continue;
        const Span& first = spans[s];
        const int type = first.layer->getType();
        int jobCount = 0;
        for (int t = s; t < spanCount; ++t)
        {
            const Span& span = spans[t];
            if (taken[t] || span.layer->getType() != type || span.count != first.count ||
                span.sampleRate != first.sampleRate || (span.hits == nullptr) != (first.hits == nullptr))
                continue;
            taken[t] = true;
            for (int c = 0; c < 2; ++c)
                if (span.white[c] != nullptr)
                    jobs[jobCount++] = {span.white[c], span.out[c], &span.layer->generators[c], span.hits};
        }
        runNoiseLanes (type, jobs, jobCount, first.count, first.sampleRate);
    }
    spanCount = 0;
}
} // namespace vantorel
