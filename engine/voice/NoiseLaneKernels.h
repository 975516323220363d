#pragma once

#include "engine/voice/NoiseLanes.h"
#include "engine/voice/NoisePhasedRecipes.h"
#include "engine/voice/NoiseRecipes.h"
#include "engine/voice/TransposeEight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// What the noise lane kernels share: the generators' draws in lanes, the output limits, the
// jobs' samples gathered eight lanes to a row and scattered back, the per-lane values.

namespace vantorel::noiselanes
{
#if VANTOREL_WIDE_BUILD
using namespace noiserecipes;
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

// nextSeed twice, in one step: the source's two steps folded into one multiply and add.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE I8 nextTwoSeeds (I8 seed) noexcept
{
    constexpr std::uint32_t a = 1664525u, c = 1013904223u;
    return multiplyLow (seed, I8::splat ((int)(a * a))) + I8::splat ((int)(a * c + c));
}

// A chance as a bound on a draw's top 24 bits: chance > the draw's uniform value exactly where
// those bits are below the bound. The bits convert exactly and the product rounds monotonically,
// so the draws below a chance are the first ones; a NaN chance takes none.
inline int drawBound (float chance) noexcept
{
    std::uint32_t low = 0, high = 1u << 24;
    while (low < high)
    {
        const std::uint32_t mid = (low + high) / 2;
        if (chance > (float)mid * (1.0f / 16777215.0f))
            low = mid + 1;
        else
            high = mid;
    }
    return (int)low;
}

// chance > uniformOf (seed) in every lane, from the lanes' drawBound: a shift and a compare.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 drawnBelow (I8 seed, I8 bound) noexcept
{
    return (bound > simd::shiftRightLogical<8> (seed)).asFloats();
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

VANTOREL_WIDE inline void transposeIn (const float (*columns)[phased::stretch], int n, LaneRows& in) noexcept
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

VANTOREL_WIDE inline void gatherWhite (const NoiseLaneJob* jobs, int jobCount, int done, int n, LaneRows& in) noexcept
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
VANTOREL_WIDE inline void gatherHits (const NoiseLaneJob* jobs, int jobCount, int done, int n, LaneRows& in) noexcept
{
    // Most stretches of a held note strike nowhere: their rows are zeros without a transpose.
    int struck = 0;
    for (int c = 0; c < jobCount; ++c)
    {
        std::uint8_t any = 0;
        for (int i = 0; i < n; ++i)
            any |= jobs[c].hits[done + i];
        struck |= (any != 0 ? 1 : 0) << c;
    }
    if (struck == 0)
    {
        for (int i = 0; i < n; ++i)
            F8::zero().store (in.rows[i]);
        return;
    }
    alignas (32) float columns[lanes][phased::stretch]{};
    for (int c = 0; c < jobCount; ++c)
        if ((struck >> c) & 1)
            for (int i = 0; i < n; ++i)
                columns[c][i] = jobs[c].hits[done + i] != 0 ? 1.0f : 0.0f;
    transposeIn (columns, n, in);
}

VANTOREL_WIDE inline void scatterOut (const LaneRows& out, const NoiseLaneJob* jobs, int jobCount, int done, int n) noexcept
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

// Every sample of the jobs' spans in turn, in stretches: sample (white, hit) gives the lanes'
// outputs from the sample's white values and, with Hits, its hit flags (1 or 0; else zero).
template <bool Hits, typename Sample>
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE void runSamples (const NoiseLaneJob* jobs, int jobCount, int count,
                                                     Sample&& sample) noexcept
{
    LaneRows in, hits, out;
    for (int done = 0; done < count; done += phased::stretch)
    {
        const int n = std::min (phased::stretch, count - done);
        gatherWhite (jobs, jobCount, done, n, in);
        if constexpr (Hits)
            gatherHits (jobs, jobCount, done, n, hits);
        for (int i = 0; i < n; ++i)
            sample (F8::load (in.rows[i]), Hits ? F8::load (hits.rows[i]) : F8::zero()).store (out.rows[i]);
        scatterOut (out, jobs, jobCount, done, n);
    }
}

// The per-lane values of a lane group, filled from its generators (neutral where no job is).
struct LaneValues
{
    alignas (32) float v[lanes]{};

    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 get() const noexcept { return F8::load (v); }
};

// The factor a hit of this decay takes: the generator's cached one, or what its recipe's draw
// would compute into the cache.
template <typename RecipeBlocks>
inline float hitFactorOf (const RecipeBlocks& b, float decay) noexcept
{
    return b.c.impulse.frequency == decay ? b.c.impulse.c : std::exp (-1.0f / std::fmax (1.0f, b.sr * decay));
}

// A lane that struck leaves its generator's cache as the recipe's draw leaves it.
inline void cacheHitFactor (NoiseGenerator& g, float decay, float factor) noexcept
{
    g.coefficients.impulse.frequency = decay;
    g.coefficients.impulse.c = factor;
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

// A lane group's hit levels, factors and mix in registers across a span, as the generators'
// startHit and decayHit move them: a hit restarts them to the type's own, other samples decay.
struct HitLevelLanes
{
    F8 hit, hitFactor, body, bodyFactor, tail, tailFactor, mix, struck;
    F8 newHitFactor, newBodyFactor, newTailFactor, newMix;

    VANTOREL_WIDE HitLevelLanes (int type, const NoiseLaneJob* jobs, int jobCount, float sampleRate) noexcept
    {
        NoiseGenerator started;
        started.startHit (noiseTypeInfo[type].shape, sampleRate); // the levels and factors every hit sets
        LaneValues h, hf, b, bf, t, tf, m;
        for (int c = 0; c < jobCount; ++c)
        {
            const auto& g = *jobs[c].generator;
            h.v[c] = g.hitLevel;
            hf.v[c] = g.hitFactor;
            b.v[c] = g.bodyLevel;
            bf.v[c] = g.bodyFactor;
            t.v[c] = g.tailLevel;
            tf.v[c] = g.tailFactor;
            m.v[c] = g.tailMix;
        }
        hit = h.get();
        hitFactor = hf.get();
        body = b.get();
        bodyFactor = bf.get();
        tail = t.get();
        tailFactor = tf.get();
        mix = m.get();
        struck = F8::zero();
        newHitFactor = F8::splat (started.hitFactor);
        newBodyFactor = F8::splat (started.bodyFactor);
        newTailFactor = F8::splat (started.tailFactor);
        newMix = F8::splat (started.tailMix);
    }

    // One sample, its hit flags in the row (1 or 0); returns the lanes it restarted.
    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 step (F8 hitRow) noexcept
    {
        const F8 restart = hitRow != F8::zero(), one = F8::splat (1.0f);
        struck |= restart;
        hit = blend (hit * hitFactor, one, restart);
        body = blend (body * bodyFactor, one, restart);
        tail = blend (tail * tailFactor, one, restart);
        hitFactor = blend (hitFactor, newHitFactor, restart);
        bodyFactor = blend (bodyFactor, newBodyFactor, restart);
        tailFactor = blend (tailFactor, newTailFactor, restart);
        mix = blend (mix, newMix, restart);
        return restart;
    }

    // The recipes' blend of the body and tail levels.
    VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 bodyAndTail() const noexcept
    {
        return mix * tail + (F8::splat (1.0f) - mix) * body;
    }

    // Back into the generators, with startHit's restart of the phase where a hit fell.
    VANTOREL_WIDE void store (const NoiseLaneJob* jobs, int jobCount) const noexcept
    {
        LaneValues h, hf, b, bf, t, tf, m;
        hit.store (h.v);
        hitFactor.store (hf.v);
        body.store (b.v);
        bodyFactor.store (bf.v);
        tail.store (t.v);
        tailFactor.store (tf.v);
        mix.store (m.v);
        const int restarted = movemask (struck);
        for (int c = 0; c < jobCount; ++c)
        {
            auto& g = *jobs[c].generator;
            g.hitLevel = h.v[c];
            g.hitFactor = hf.v[c];
            g.bodyLevel = b.v[c];
            g.bodyFactor = bf.v[c];
            g.tailLevel = t.v[c];
            g.tailFactor = tf.v[c];
            g.tailMix = m.v[c];
            if ((restarted >> c) & 1)
                g.phaseA = 0.0f;
        }
    }
};

// The percussive types with their hits (every job has hits), in NoiseLanesHits.cpp.
VANTOREL_WIDE void snareWireLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept;
template <int T>
VANTOREL_WIDE void subHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept;
template <int T>
VANTOREL_WIDE void bankHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept;
template <int T>
VANTOREL_WIDE void bandHitLanes (const NoiseLaneJob* jobs, int jobCount, int count, float sampleRate) noexcept;
#endif
} // namespace vantorel::noiselanes
