/*
 * Renders spans of certain noise types for C generators at once, passing stack buffers between
 * passes. run cuts the span into stretches and picks the recipe from T at compile time. A recipe
 * copies generator states into locals, steps the channels together sample by sample, writes the
 * states back and finishes with loops that shape, scale and limit. State carries over between
 * stretches only through the NoiseGenerators, so stretches must run in time order. The eight-lane,
 * four-lane and scalar forms of a formula must match operation for operation, or a sample's bits
 * would depend on its place in the span.
 */
#pragma once

#include "engine/core/SimdLayer.h"
#include "engine/voice/NoiseRecipes.h"

namespace vantorel::noiserecipes
{
// The rumble types over a span in passes: the recurrences (the rumble's one-pole, the smoothed
// sample-and-hold with its draws, the band's integrators) run sample by sample, and what lies
// between them (the tanh, the band's tangent and gain, the output clip) runs in loops the
// compiler vectorises. Each value takes the per-sample recipe's operations in its order, so
// the samples are the recipe's bits.
namespace phased
{
using namespace simd;

// The size of the stack buffers and the most samples a recipe may be given: the recipes index up
// to count without a check, and run keeps to this bound. As a multiple of 8, a full stretch leaves
// nothing for the scalar tails.
constexpr int stretch = 64;

#if VANTOREL_SSE2_BUILD
// FastMaths' tanh and tangent series on four lanes, operation for operation. The clamps take
// min and max: max (v, lo) keeps v only when v > lo, as clampTo does, NaN included.
struct Lanes
{
    // Splits x into n ln 2 + r with n whole, takes e^r from a series and multiplies by 2^n. For x
    // = 2, n is 3, r is about -0.079, the series gives 0.924, and 0.924 x 8 is 7.389. There is no
    // range check: n + 127 must stay a valid float exponent, which tanh ensures by passing
    // -18..18, so n lies within -26..26.
    static F4 exp (F4 x) noexcept
    {
        // 1.5 x 2^23: a float of this size has no fraction bits, so adding it rounds to the
        // nearest whole number and subtracting it gives that number back. Compiler options that
        // reorder float arithmetic would cancel the pair and lose the rounding.
        const F4 shift = F4::splat (12582912.0f);
        const F4 n = x * F4::splat (1.44269504f) + shift - shift;
        // ln 2 is subtracted in two parts, a short high part and a small correction, so that r
        // loses little to rounding.
        const F4 r = x - n * F4::splat (0.693145752f) - n * F4::splat (1.42860677e-6f);
        F4 p = F4::splat (1.0f / 5040.0f);
        for (const float c : {1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f})
            p = F4::splat (c) + r * p;
        // Builds 2^n straight from its bits: the biased exponent goes into bits 23 and up. For n =
        // 3 that is 130 << 23, which reads as 8.0.
        const I4 bits = simd::shiftLeft<23> (truncateToInts (n) + I4::splat (127));
        return p * bits.asFloats();
    }

    // Uses tanh x = (e^2x - 1) / (e^2x + 1). At the clamp of 9 the result is within about 3e-8 of
    // 1, so larger inputs lose nothing audible and exp stays in range. A NaN lane becomes -9 in
    // the clamp and comes out near -1 instead of spreading.
    static F4 tanh (F4 x) noexcept
    {
        const F4 clamped = min (max (x, F4::splat (-9.0f)), F4::splat (9.0f));
        const F4 e = exp (F4::splat (2.0f) * clamped);
        const F4 one = F4::splat (1.0f);
        return (e - one) / (e + one);
    }

    // The sine of an angle given in turns, so 1.0 is a full circle. The angle is folded into a
    // quarter turn either side of zero, where the odd series up to the 15th power is accurate.
    static F4 sinTurns (F4 turns) noexcept
    {
        const F4 shift = F4::splat (12582912.0f);
        // Takes away the nearest whole turn, which leaves q in -0.5..0.5.
        F4 q = turns - (turns + shift - shift);
        const F4 above = q > F4::splat (0.25f), below = q < F4::splat (-0.25f);
        // Mirrors the outer quarters, since sin (pi - a) = sin a: 0.4 turns becomes 0.5 - 0.4 =
        // 0.1, and both have the sine 0.588.
        const F4 folded = (above & (F4::splat (0.5f) - q)) | (below & (F4::splat (-0.5f) - q));
        // The two masks cannot both be set in a lane. A lane in neither mask is zero in folded and
        // takes its q unchanged.
        q = folded | andNot (above | below, q);
        const F4 y = F4::splat (twoPiF) * q, z = y * y;
        F4 p = F4::splat (-1.0f / 1307674368000.0f);
        for (const float c : {1.0f / 6227020800.0f, -1.0f / 39916800.0f, 1.0f / 362880.0f, -1.0f / 5040.0f,
                              1.0f / 120.0f, -1.0f / 6.0f})
            p = F4::splat (c) + z * p;
        return y + y * z * p;
    }

    // The odd Taylor series of tan up to the 15th power, for small angles. At 0.5 the first
    // dropped term is about 5e-9, below a float's resolution there, but the error grows quickly
    // beyond; bandCoefficients therefore replaces the values for larger angles.
    static F4 tanSeries (F4 x) noexcept
    {
        const F4 z = x * x;
        F4 p = F4::splat (929569.0f / 638512875.0f);
        for (const float c : {21844.0f / 6081075.0f, 1382.0f / 155925.0f, 62.0f / 2835.0f, 17.0f / 315.0f,
                              2.0f / 15.0f, 1.0f / 3.0f})
            p = F4::splat (c) + z * p;
        return x + x * z * p;
    }
};
#endif

using Block = Blocks<FastMaths>;

template <int C> constexpr std::size_t slots = static_cast<std::size_t> (C);

// The C generators' stretches side by side: the recurrences of one sample of every channel
// in one loop body, so their dependency chains overlap.
template <int C> struct Channels
{
    // Borrowed pointers. The blocks must refer to different generators: recipes work on local
    // copies of the states and write them back per channel, so a shared generator would keep only
    // the last channel's result.
    Block* b[slots<C>];
    const float* white[slots<C>];
    float* out[slots<C>];
};

#if VANTOREL_WIDE_BUILD
// Lanes::tanh and Lanes::tanSeries on eight lanes, operation for operation.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 tanhWide (F8 x) noexcept
{
    const F8 shift = F8::splat (12582912.0f), one = F8::splat (1.0f);
    // The doubling of the clamped value is the exponent that Lanes::tanh hands to exp; the lines
    // below are that exp written out.
    const F8 t = F8::splat (2.0f) * min (max (x, F8::splat (-9.0f)), F8::splat (9.0f));
    const F8 n = t * F8::splat (1.44269504f) + shift - shift;
    const F8 r = t - n * F8::splat (0.693145752f) - n * F8::splat (1.42860677e-6f);
    F8 p = F8::splat (1.0f / 5040.0f);
    for (const float c : {1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f})
        p = F8::splat (c) + r * p;
    const F8 e = p * simd::shiftLeft<23> (truncateToInts (n) + I8::splat (127)).asFloats();
    return (e - one) / (e + one);
}

VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 tanSeriesWide (F8 w) noexcept
{
    const F8 z = w * w;
    F8 p = F8::splat (929569.0f / 638512875.0f);
    for (const float c : {21844.0f / 6081075.0f, 1382.0f / 155925.0f, 62.0f / 2835.0f, 17.0f / 315.0f,
                          2.0f / 15.0f, 1.0f / 3.0f})
        p = F8::splat (c) + z * p;
    return w + w * z * p;
}

// Lanes::sinTurns on eight lanes, operation for operation.
VANTOREL_WIDE VANTOREL_ALWAYS_INLINE F8 sinTurnsWide (F8 turns) noexcept
{
    const F8 shift = F8::splat (12582912.0f);
    F8 q = turns - (turns + shift - shift);
    const F8 above = q > F8::splat (0.25f), below = q < F8::splat (-0.25f);
    // Both mirrored values are computed from the old q, because the assignment comes after both
    // blends.
    q = blend (blend (q, F8::splat (0.5f) - q, above), F8::splat (-0.5f) - q, below);
    const F8 y = F8::splat (twoPiF) * q, z = y * y;
    F8 p = F8::splat (-1.0f / 1307674368000.0f);
    for (const float c : {1.0f / 6227020800.0f, -1.0f / 39916800.0f, 1.0f / 362880.0f, -1.0f / 5040.0f,
                          1.0f / 120.0f, -1.0f / 6.0f})
        p = F8::splat (c) + z * p;
    return y + y * z * p;
}

// tanhWide over the whole registers of x; returns how many it took.
VANTOREL_WIDE inline int tanhInPlaceWide (float* x, int count) noexcept
{
    // Fewer than 8 samples can remain after this loop, and the caller must finish them from the
    // returned index.
    int i = 0;
    for (; i + 8 <= count; i += 8)
        tanhWide (F8::loadu (x + i)).storeu (x + i);
    return i;
}

// Asked once, when the program's statics are initialised. The wide functions may run only where
// this is true; until it is set it reads false, which selects the narrower path with the same
// results.
inline const bool wideTanh = wideSimdAvailable();
#endif

VANTOREL_ALWAYS_INLINE void tanhInPlace (float* x, int count) noexcept
{
    // One index runs through all three loops, each taking over where the last stopped: of 13
    // samples the wide loop takes 8, the four-lane loop 4 and the scalar loop 1.
    int i = 0;
#if VANTOREL_WIDE_BUILD
    if (wideTanh)
        i = tanhInPlaceWide (x, count);
#endif
#if VANTOREL_SSE2_BUILD
    for (; i + 4 <= count; i += 4)
        Lanes::tanh (F4::loadu (x + i)).storeu (x + i);
#endif
    for (; i < count; ++i)
        x[i] = FastMaths::tanh (x[i]);
}

// out = clampTo (clip (x) x gain, -limit, limit), or without the clip, four at a time.
template <bool Clip>
VANTOREL_ALWAYS_INLINE void limitedOut (const float* x, float* out, int count, float gain, float limit) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    const F4 one = F4::splat (1.0f), minusOne = F4::splat (-1.0f);
    const F4 gains = F4::splat (gain), high = F4::splat (limit), lowest = F4::splat (-limit);
    for (; i + 4 <= count; i += 4)
    {
        // The clip to -1..1 comes before the gain and the limit after it, so the order matters:
        // with x = 1.5, gain 0.8 and limit 0.9 the result is 0.8 with the clip and 0.9 without.
        F4 v = F4::loadu (x + i);
        if constexpr (Clip)
            v = min (max (v, minusOne), one);
        min (max (v * gains, lowest), high).storeu (out + i);
    }
#endif
    for (; i < count; ++i)
        out[i] = clampTo ((Clip ? clip (x[i]) : x[i]) * gain, -limit, limit);
}

// The rumble's one-pole state times 2.6 (the tanh's argument) into r; with a hold rate, also
// sampleHold (rate) of each sample into held: the draws and the smoothing.
template <int C, bool Hold>
VANTOREL_ALWAYS_INLINE void rumbleAndHold (const Channels<C>& ch, float rate, float (*r)[stretch],
                                           float (*held)[stretch], int count) noexcept
{
    // Local copies let the compiler keep the states in registers; through the generators'
    // references it would have to allow for the buffers overlapping them.
    float keep[slots<C>], state[slots<C>], chance[slots<C>], coefficient[slots<C>], value[slots<C>], smooth[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        auto& b = *ch.b[c];
        // c.rumble is read as it stands and not computed here, so it must already fit the
        // generator's pitch and the sample rate.
        keep[c] = 1.0f - b.c.rumble;
        state[c] = b.g.rumble;
        if constexpr (Hold)
        {
            // The chance of a new held value per sample. A rate of 0.35 at 48000 Hz gives about
            // 7.3e-6, one new value every 2.9 seconds on average.
            chance[c] = rate / b.sr;
            coefficient[c] = b.holdCoefficient (rate);
            value[c] = b.g.held;
            smooth[c] = b.g.heldSmooth;
        }
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            state[c] = state[c] * keep[c] + 0.025f * ch.white[c][i];
            r[c][i] = 2.6f * state[c];
            if constexpr (Hold)
            {
                auto& g = ch.b[c]->g;
                // One draw decides and a second is taken only on a hit, so the seed moves by one
                // or two steps per sample. Extra, missing or reordered draws would change
                // everything the generator produces afterwards. The seed is advanced in the
                // generator itself and so needs no write-back below.
                if (chance[c] > g.nextUniform())
                    value[c] = g.nextUniform();
                smooth[c] += (value[c] - smooth[c]) * coefficient[c];
                held[c][i] = smooth[c];
            }
        }
    // Without this write-back the next stretch would start from stale states and the signal would
    // jump.
    for (int c = 0; c < C; ++c)
    {
        ch.b[c]->g.rumble = state[c];
        if constexpr (Hold)
        {
            ch.b[c]->g.held = value[c];
            ch.b[c]->g.heldSmooth = smooth[c];
        }
    }
}

#if VANTOREL_WIDE_BUILD
// bandCoefficients' four-lane loop on eight lanes over the whole registers of held: the tangent
// series and the gain, operation for operation; returns how many it took, and sets wide when an
// angle passed 0.5 (or was NaN).
VANTOREL_WIDE inline int bandCoefficientsWide (const float* held, float scale, float offset, float pitch, float top,
                                               float sr, float k, float* tg, float* gain, int count, bool& wide) noexcept
{
    const F8 scaleLanes = F8::splat (scale), offsetLanes = F8::splat (offset), pitchLanes = F8::splat (pitch);
    const F8 low = F8::splat (10.0f), high = F8::splat (top), piLanes = F8::splat (pi);
    const F8 rate = F8::splat (sr), half = F8::splat (0.5f), one = F8::splat (1.0f), kLanes = F8::splat (k);
    // Starts with all bits set and is narrowed by AND. A NaN angle fails the comparison and clears
    // its lane, so it counts as too large for the series.
    F8 allNarrow = F8::zero() == F8::zero(); // every lane set
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const F8 f = scaleLanes * F8::loadu (held + i) + offsetLanes;
        const F8 w = piLanes * min (max (f * pitchLanes, low), high) / rate;
        allNarrow &= w <= half;
        const F8 t = tanSeriesWide (w);
        t.storeu (tg + i);
        (one / ((kLanes + t) * t + one)).storeu (gain + i);
    }
    // Eight lanes give eight mask bits; any bit missing means some angle needs the library
    // tangent. With fewer than 8 samples the loop does not run and wide is false.
    wide = movemask (allNarrow) != 0xff;
    return i;
}

inline const bool wideBands = wideSimdAvailable();
#endif

// The tangent and gain of the band-pass of pair 0 at frequency scale x held + offset and
// quality q, per sample; the cache ends as the last sample left it.
VANTOREL_ALWAYS_INLINE void bandCoefficients (Block& b, const float* held, float scale, float offset, float q,
                                              float* tg, float* gain, int count) noexcept
{
    // The ceiling of 0.45 x the sample rate holds the angle at or below 0.45 pi, about 1.41, short
    // of pi/2 where the tangent runs to infinity.
    const float pitch = b.g.pitch, sr = b.sr, top = 0.45f * b.sr;
    // k is the damping, 1 / q; the floor under q keeps it at 20 or less. For q = 2.4 it is about
    // 0.417. With a held value of 0.5 in Wind Low, pitch 1 and 48000 Hz, the frequency is 450 Hz,
    // the angle 0.0295, the tangent nearly the same and the gain 0.987.
    const float k = 1.0f / std::fmax (q, 0.05f);
    // Here wide speaks of an angle over 0.5, not of register width. At 48000 Hz that is a band
    // above roughly 7640 Hz after the pitch.
    bool wide = false;
    int first = 0;
#if VANTOREL_WIDE_BUILD
    if (wideBands)
        first = bandCoefficientsWide (held, scale, offset, pitch, top, sr, k, tg, gain, count, wide);
#endif
#if VANTOREL_SSE2_BUILD
    {
        const F4 scaleLanes = F4::splat (scale), offsetLanes = F4::splat (offset),
                 pitchLanes = F4::splat (pitch);
        const F4 low = F4::splat (10.0f), high = F4::splat (top), piLanes = F4::splat (pi);
        const F4 rate = F4::splat (sr), half = F4::splat (0.5f), one = F4::splat (1.0f),
                 kLanes = F4::splat (k);
        F4 anyWide = F4::zero();
        for (; first + 4 <= count; first += 4)
        {
            const F4 f = scaleLanes * F4::loadu (held + first) + offsetLanes;
            const F4 hz = min (max (f * pitchLanes, low), high);
            const F4 w = piLanes * hz / rate;
            // The negated comparison is also true for NaN, as !(w <= 0.5f) is in the scalar code.
            anyWide |= notLessEqual (w, half);
            const F4 t = Lanes::tanSeries (w);
            t.storeu (tg + first);
            (one / ((kLanes + t) * t + one)).storeu (gain + first);
        }
        wide = wide || movemask (anyWide) != 0;
    }
#endif
    // The operations stand in the same order as in the lanes, so the second pass below makes the
    // same choice for a sample as the first.
    const auto angle = [&] (int i) noexcept { return pi * clampTo ((scale * held[i] + offset) * pitch, 10.0f, top) / sr; };
    for (int i = first; i < count; ++i)
    {
        const float w = angle (i);
        wide = wide || !(w <= 0.5f);
        tg[i] = FastMaths::tanSeries (w);
        gain[i] = 1.0f / ((k + tg[i]) * tg[i] + 1.0f);
    }
    // A separate pass, so that the library call does not sit in the loops above. It overwrites the
    // series' values only where the angle passed 0.5 and leaves the others untouched.
    if (wide)
        for (int i = 0; i < count; ++i)
        {
            const float w = angle (i);
            if (!(w <= 0.5f))
            {
                tg[i] = std::tan (w);
                gain[i] = 1.0f / ((k + tg[i]) * tg[i] + 1.0f);
            }
        }

    // An empty span has no last sample, and count - 1 would index before the arrays.
    if (count > 0)
    {
        auto& band = b.c.bands[0];
        // The frequency is stored before the pitch is applied: the pitch is tracked for the whole
        // cache by forPitch.
        band.frequency = scale * held[count - 1] + offset;
        band.q = q;
        band.g = tg[count - 1];
        band.k = k;
        band.h = gain[count - 1];
    }
}

// Wind Low (21) and Cave Rumble (33): the rumble through a band moved by a smoothed hold.
template <int T, int C>
VANTOREL_ALWAYS_INLINE void rumbleBand (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    // With a held value of 0..1 the band moves over 200..700 Hz for type 21 and 30..76 Hz for type
    // 33, before the pitch is applied. Any T other than 21 gets the values of type 33.
    constexpr float rate = T == 21 ? 0.35f : 0.22f, scale = T == 21 ? 500.0f : 46.0f;
    constexpr float offset = T == 21 ? 200.0f : 30.0f, q = T == 21 ? 2.4f : 3.4f, drive = T == 21 ? 3.2f : 3.6f;
    float r[slots<C>][stretch], held[slots<C>][stretch], tg[slots<C>][stretch], h[slots<C>][stretch];
    // This must come first: it fills r for the tanh and held for the band's coefficients, and does
    // all the random draws.
    rumbleAndHold<C, true> (ch, rate, r, held, count);
    for (int c = 0; c < C; ++c)
    {
        tanhInPlace (r[c], count);
        bandCoefficients (*ch.b[c], held[c], scale, offset, q, tg[c], h[c], count);
    }

    float s1[slots<C>], s2[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        s1[c] = ch.b[c]->g.filterState[0];
        s2[c] = ch.b[c]->g.filterState[1];
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            // A state-variable filter in trapezoidal form, with its feedback solved in advance
            // through h. y is the band-pass output, whose gain at the centre is 1 / k, so q. Both
            // states must be updated from this y, and y must be computed from both old states.
            const float y = h[c][i] * (tg[c][i] * (r[c][i] - s2[c]) + s1[c]);
            s1[c] = 2.0f * y - s1[c];
            s2[c] = s2[c] + 2.0f * tg[c][i] * y;
            r[c][i] = y;
        }
    for (int c = 0; c < C; ++c)
    {
        ch.b[c]->g.filterState[0] = s1[c];
        ch.b[c]->g.filterState[1] = s2[c];
        for (int i = 0; i < count; ++i)
            r[c][i] *= drive;
        limitedOut<true> (r[c], ch.out[c], count, gain, limit);
    }
}

// Brown (2): the rumble alone.
template <int C> VANTOREL_ALWAYS_INLINE void brown (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    float r[slots<C>][stretch];
    // With Hold false the rate and the null held are not touched and no random number is drawn.
    // The limiter then runs without the clip, because tanh already stays within -1..1.
    rumbleAndHold<C, false> (ch, 0.0f, r, nullptr, count);
    for (int c = 0; c < C; ++c)
    {
        tanhInPlace (r[c], count);
        limitedOut<false> (r[c], ch.out[c], count, gain, limit);
    }
}

// Room Tone (18): the rumble through lpb at 260 Hz, with a trace of the white.
template <int C> VANTOREL_ALWAYS_INLINE void roomTone (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    float r[slots<C>][stretch], coefficient[slots<C>], state[slots<C>];
    rumbleAndHold<C, false> (ch, 0.0f, r, nullptr, count);
    for (int c = 0; c < C; ++c)
    {
        tanhInPlace (r[c], count);
        // The cutoff is constant, so one lookup per stretch is enough; the pitch is held over the
        // span.
        coefficient[c] = ch.b[c]->coef (ch.b[c]->c.lowpassB, 260.0f);
        state[c] = ch.b[c]->g.lowpassB;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            state[c] += (r[c][i] - state[c]) * coefficient[c];
            r[c][i] = state[c];
        }
    for (int c = 0; c < C; ++c)
    {
        ch.b[c]->g.lowpassB = state[c];
        // The dry white is added after the low-pass, so it keeps its high frequencies.
        for (int i = 0; i < count; ++i)
            r[c][i] = 0.03f * ch.white[c][i] + 0.7f * r[c][i];
        limitedOut<true> (r[c], ch.out[c], count, gain, limit);
    }
}

// Bass Drone (34): the phases and lpb sample by sample, the sines and the mix four at a time.
template <int C> VANTOREL_ALWAYS_INLINE void bassDrone (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    float pa[slots<C>][stretch], pb[slots<C>][stretch], low[slots<C>][stretch];
    float stepA[slots<C>], stepB[slots<C>], phaseA[slots<C>], phaseB[slots<C>], coefficient[slots<C>], state[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        auto& b = *ch.b[c];
        stepA[c] = bassDroneStepA (b);
        stepB[c] = bassDroneStepB (b);
        phaseA[c] = b.g.phaseA;
        phaseB[c] = b.g.phaseB;
        coefficient[c] = b.coef (b.c.lowpassB, 320.0f);
        state[c] = b.g.lowpassB;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            // The phases advance before they are stored, so the first sample is already one step
            // past the saved state. Wrapping keeps them small; a growing phase would lose the
            // fraction that sinTurns depends on.
            phaseB[c] = wrapPhase (phaseB[c] + stepB[c]);
            phaseA[c] = wrapPhase (phaseA[c] + stepA[c]);
            pa[c][i] = phaseA[c];
            pb[c][i] = phaseB[c];
            state[c] += (ch.white[c][i] - state[c]) * coefficient[c];
            low[c][i] = state[c];
        }
    for (int c = 0; c < C; ++c)
    {
        auto& g = ch.b[c]->g;
        // The states can be saved before the mix, which reads only the buffers.
        g.phaseA = phaseA[c];
        g.phaseB = phaseB[c];
        g.lowpassB = state[c];
        int i = 0;
#if VANTOREL_SSE2_BUILD
        const F4 one = F4::splat (1.0f), minusOne = F4::splat (-1.0f);
        const F4 gains = F4::splat (gain), high = F4::splat (limit), lowest = F4::splat (-limit);
        for (; i + 4 <= count; i += 4)
        {
            const F4 sines = Lanes::sinTurns (F4::loadu (pa[c] + i)) +
                             F4::splat (0.34f) * Lanes::sinTurns (F4::loadu (pb[c] + i));
            // The sines reach at most 0.52 x 1.34 = 0.70 and the low-passed white adds at most
            // 0.14 while it stays within -1..1. The factors are applied in the order of the scalar
            // tail below.
            const F4 x = F4::splat (0.52f) * sines + F4::splat (0.14f) * F4::loadu (low[c] + i);
            const F4 y = min (max (x, minusOne), one) * gains;
            min (max (y, lowest), high).storeu (ch.out[c] + i);
        }
#endif
        for (; i < count; ++i)
            ch.out[c][i] = clampTo (clip (0.52f * (FastMaths::sinTurns (pa[c][i]) + 0.34f * FastMaths::sinTurns (pb[c][i]))
                                          + 0.14f * low[c][i]) * gain,
                                    -limit, limit);
    }
}

// The impulse of each sample (Blocks::impulse at rate and decay) into level; the decay's factor
// is looked up on a hit, as there.
template <int C>
VANTOREL_ALWAYS_INLINE void impulses (const Channels<C>& ch, float rate, float decay, float (*level)[stretch],
                                      int count) noexcept
{
    float chance[slots<C>], value[slots<C>], factor[slots<C>];
    std::uint32_t seed[slots<C>]; // the generators' seeds, drawn from as nextUniform draws
    for (int c = 0; c < C; ++c)
    {
        // The chance of a hit per sample: 55 hits a second at 48000 Hz gives 0.00115, one in about
        // 873 samples.
        chance[c] = rate / ch.b[c]->sr;
        value[c] = ch.b[c]->g.impulse;
        factor[c] = ch.b[c]->g.impulseFactor;
        seed[c] = ch.b[c]->g.seed;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            // The step of NoiseGenerator::nextUniform on a local seed. Its constants and scaling
            // must change together with that method's, and nothing in this loop may draw from the
            // generator itself, since the write-back would undo it.
            seed[c] = seed[c] * 1664525u + 1013904223u;
            if (chance[c] > (float)(seed[c] >> 8) * (1.0f / 16777215.0f))
            {
                auto& b = *ch.b[c];
                auto& cache = b.c.impulse;
                // Here frequency holds the decay in seconds. A decay of 0.004 at 48000 Hz is 192
                // samples and gives a factor of about 0.9948; the floor of one sample keeps the
                // factor from falling below 1/e.
                if (cache.frequency != decay)
                {
                    cache.frequency = decay;
                    cache.c = std::exp (-1.0f / std::fmax (1.0f, b.sr * decay));
                }
                // The hit's own sample is at full level and the decay starts with the next one. A
                // hit during a decay restarts the level at 1 and does not add to it.
                value[c] = 1.0f;
                factor[c] = cache.c;
                level[c][i] = 1.0f;
            }
            else
            {
                value[c] *= factor[c];
                level[c][i] = value[c];
            }
        }
    for (int c = 0; c < C; ++c)
    {
        ch.b[c]->g.impulse = value[c];
        ch.b[c]->g.impulseFactor = factor[c];
        ch.b[c]->g.seed = seed[c];
    }
}

// bp1 at a constant f and q over x, in place.
template <int C>
VANTOREL_ALWAYS_INLINE void constantBand (const Channels<C>& ch, float f, float q, float (*x)[stretch], int count) noexcept
{
    float tg[slots<C>], h[slots<C>], s1[slots<C>], s2[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        // Uses pair 0 with states 0 and 1, the same as rumbleBand, and leaves its coefficients in
        // the cache. The loop below is that function's filter step with fixed coefficients.
        const auto& band = ch.b[c]->band (0, f, q);
        tg[c] = band.g;
        h[c] = band.h;
        s1[c] = ch.b[c]->g.filterState[0];
        s2[c] = ch.b[c]->g.filterState[1];
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            const float v = h[c] * (tg[c] * (x[c][i] - s2[c]) + s1[c]);
            s1[c] = 2.0f * v - s1[c];
            s2[c] = s2[c] + 2.0f * tg[c] * v;
            x[c][i] = v;
        }
    for (int c = 0; c < C; ++c)
    {
        ch.b[c]->g.filterState[0] = s1[c];
        ch.b[c]->g.filterState[1] = s2[c];
    }
}

// lpb at a constant f over x (or the white when x is null) into y.
template <int C>
VANTOREL_ALWAYS_INLINE void constantLowpassB (const Channels<C>& ch, float f, const float (*x)[stretch], float (*y)[stretch],
                                              int count) noexcept
{
    float coefficient[slots<C>], state[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        coefficient[c] = ch.b[c]->coef (ch.b[c]->c.lowpassB, f);
        state[c] = ch.b[c]->g.lowpassB;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            // The input is read before y is written, and the state is advanced once per sample, so
            // one call per stretch is the rule for a generator.
            state[c] += ((x != nullptr ? x[c][i] : ch.white[c][i]) - state[c]) * coefficient[c];
            y[c][i] = state[c];
        }
    for (int c = 0; c < C; ++c)
        ch.b[c]->g.lowpassB = state[c];
}

// The impulse types: the draws and decays, the band or low-pass recurrences, then the mix.
template <int T, int C>
VANTOREL_ALWAYS_INLINE void impulseType (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    // Hits per second, chosen by type. The last value of this and the other chains belongs to type
    // 28, so a type added to isImpulse without its own entries would silently sound with those.
    constexpr float rate = T == 16 ? 55.0f : (T == 19 || T == 20) ? 1400.0f : T == 23 ? 14.0f : T == 24 ? 620.0f
                         : T == 25 ? 300.0f : T == 26 ? 45.0f : 18.0f;
    constexpr float decay = T == 16 ? 0.004f : (T == 19 || T == 20) ? 0.0022f : (T == 23 || T == 24) ? 0.0008f
                          : T == 25 ? 0.0012f : T == 26 ? 0.006f : 0.012f;
    float x[slots<C>][stretch], y[slots<C>][stretch];
    impulses (ch, rate, decay, x, count);
    if constexpr (T == 23 || T == 24)
    {
        // These two types have no filter: the white under the decaying level goes straight to the
        // output, and the filter states stay as they were.
        constexpr float drive = T == 23 ? 3.0f : 1.35f;
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < count; ++i)
                ch.out[c][i] = clampTo (clip (drive * x[c][i] * ch.white[c][i]) * gain, -limit, limit);
        return;
    }
    else
    {
        constexpr float f = T == 16 ? 2500.0f : (T == 19 || T == 20) ? 4000.0f : T == 25 ? 5200.0f : T == 26 ? 1300.0f : 700.0f;
        constexpr float q = T == 16 ? 1.2f : (T == 19 || T == 20) ? 0.9f : T == 25 ? 1.4f : T == 26 ? 1.8f : 3.2f;
        // The white is shaped by the impulse level before the band, so the band rings on after a
        // short burst.
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < count; ++i)
                x[c][i] *= ch.white[c][i];
        constantBand (ch, f, q, x, count);
        // Type 16 low-passes the raw white as a bed beside the band, while type 20 low-passes the
        // band's output and therefore needs constantBand to have run. The other types leave y
        // unfilled and do not read it.
        if constexpr (T == 16)
            constantLowpassB<C> (ch, 6000.0f, nullptr, y, count);
        else if constexpr (T == 20)
            constantLowpassB<C> (ch, 1200.0f, x, y, count);
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < count; ++i)
            {
                float v;
                if constexpr (T == 16)
                    v = clip (3.0f * x[c][i] + 0.18f * y[c][i]);
                else if constexpr (T == 19)
                    v = clip (1.6f * x[c][i] + 0.09f * ch.white[c][i]);
                else if constexpr (T == 20)
                    v = clip (5.0f * y[c][i]);
                else
                    v = clip ((T == 25 ? 2.0f : T == 26 ? 3.2f : 3.4f) * x[c][i]);
                ch.out[c][i] = clampTo (v * gain, -limit, limit);
            }
    }
}

template <int T> constexpr bool isImpulse = T == 16 || T == 19 || T == 20 || (T >= 23 && T <= 26) || T == 28;

// The condition for using run: its last branch is rumbleBand, so a type outside this list would
// still compile and be rendered as a rumble with the values of type 33.
template <int T>
constexpr bool isPhased = T == 2 || T == 18 || T == 21 || T == 33 || T == 34 || isImpulse<T>;

// ch is taken by value, so moving its pointers does not disturb the caller's copy.
template <int T, int C> void run (Channels<C> ch, int count) noexcept
{
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    // A span of 150 samples runs as 64, 64 and 22; a count of zero or less does nothing.
    for (int done = 0; done < count; done += stretch)
    {
        const int n = std::min (stretch, count - done);
        if constexpr (T == 2)
            brown (ch, n, gain, limit);
        else if constexpr (T == 18)
            roomTone (ch, n, gain, limit);
        else if constexpr (T == 34)
            bassDrone (ch, n, gain, limit);
        else if constexpr (isImpulse<T>)
            impulseType<T> (ch, n, gain, limit);
        else
            rumbleBand<T> (ch, n, gain, limit);
        for (int c = 0; c < C; ++c)
        {
            // The blocks are not advanced: their generators already hold the states for the next
            // stretch.
            ch.white[c] += n;
            ch.out[c] += n;
        }
    }
}
} // namespace phased
} // namespace vantorel::noiserecipes
