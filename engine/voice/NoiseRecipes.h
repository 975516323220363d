#pragma once

#include "engine/voice/NoiseLayer.h"

#include "engine/core/AlwaysInline.h"
#include "engine/core/DspMath.h"
#include "engine/core/SimdLayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// The noise types' recipes, sample by sample: their gains and hit shapes, the building blocks
// (filters, oscillators, impulse draws) and each type's recipe over them.

namespace vantorel::noiserecipes
{
constexpr float pi = 3.14159265358979323846f;

struct NoiseTypeInfo
{
    float gain;
    float limit;
    NoiseShape shape;
};

// Output gain, output limit and hit shape of every type, in type order.
constexpr NoiseTypeInfo noiseTypeInfo[numNoiseTypes] = {
    {1.0f, 1.0f, {}},                              // White
    {1.2f, 1.0f, {}},                              // Pink
    {1.45f, 1.0f, {}},                             // Brown
    {1.0f, 1.0f, {}},                              // Blue
    {1.7f, 1.0f, {}},                              // Violet
    {1.0f, 1.0f, {}},                              // Grey
    {1.6f, 1.0f, {0.0018f, 0.07f, 0.55f, 0.34f}},  // Hi-Hat Closed
    {1.4f, 1.0f, {0.006f, 0.26f, 6.0f, 0.68f}},    // Hi-Hat Open
    {1.9f, 1.0f, {0.0014f, 0.055f, 0.3f, 0.26f}},  // Hi-Hat Pedal
    {1.3f, 1.0f, {0.003f, 0.07f, 0.3f, 0.26f}},    // Snare Fizz
    {1.9f, 1.0f, {0.006f, 0.13f, 1.7f, 0.55f}},    // Snare Wire
    {1.25f, 1.0f, {0.052f, 0.7f, 14.0f, 0.78f}},   // Cymbal Wash
    {10.0f, 1.0f, {0.0022f, 0.1f, 9.0f, 0.7f}},    // Ride Bell
    {1.45f, 1.0f, {0.028f, 0.05f, 0.13f, 0.26f}},  // Shaker
    {1.25f, 1.0f, {0.003f, 0.11f, 1.3f, 0.46f}},   // Tambourine
    {1.0f, 1.0f, {}},                              // Brush Sweep
    {1.0f, 1.0f, {}},                              // Vinyl Crackle
    {1.8f, 1.0f, {}},                              // Tape Hiss
    {3.2f, 1.0f, {}},                              // Room Tone
    {1.0f, 1.0f, {}},                              // Rain Close
    {1.0f, 1.0f, {}},                              // Rain Far
    {1.0f, 1.0f, {}},                              // Wind Low
    {1.2f, 1.0f, {}},                              // Static AM
    {1.0f, 1.0f, {}},                              // Dust Sparse
    {1.0f, 1.0f, {}},                              // Dust Dense
    {1.0f, 1.0f, {}},                              // Crackle Fine
    {1.0f, 1.0f, {}},                              // Crackle Coarse
    {1.45f, 1.0f, {}},                             // Geiger
    {1.0f, 1.0f, {}},                              // Popcorn
    {15.5f, 16.0f, {0.0012f, 0.18f, 1.4f, 0.55f}}, // Sub Boom
    {15.5f, 16.0f, {0.0016f, 0.26f, 2.2f, 0.62f}}, // Sub Drop
    {16.0f, 3.2f, {0.0022f, 0.15f, 0.85f, 0.42f}}, // Floor Tom
    {8.0f, 3.2f, {0.09f, 1.6f, 22.0f, 0.82f}},     // Gong Low
    {1.9f, 1.0f, {}},                              // Cave Rumble
    {1.7f, 1.0f, {}},                              // Bass Drone
};

constexpr float bankRatios[6] = {1.0f, 1.347f, 1.711f, 2.049f, 2.459f, 2.853f};
constexpr float bankGains[6] = {1.0f, 0.92f, 0.83f, 0.74f, 0.62f, 0.48f};

inline float clampTo (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline float clip (float x) noexcept
{
    return clampTo (x, -1.0f, 1.0f);
}

inline float wrapPhase (float p) noexcept
{
    return p >= 1.0f ? p - std::floor (p) : p;
}

// The per-sample transcendentals of the recipes: the rumble's tanh, the tangent of a band-pass
// whose frequency moves every sample, the sines of the tonal types. LibraryMaths is the
// reference; FastMaths gives the same within a few units in the last place (the recipes'
// renders stay within -100 dB of the reference) at a fraction of the cost.
struct LibraryMaths
{
    // tanh through one exponential: the library's tanhf costs several times as much.
    static float tanh (float x) noexcept
    {
        const float e = std::exp (2.0f * clampTo (x, -9.0f, 9.0f));
        return (e - 1.0f) / (e + 1.0f);
    }

    static float tan (float x) noexcept { return std::tan (x); }

    // sin (2 pi turns), turns in 0..1.
    static float sinTurns (float turns) noexcept { return std::sin (twoPiF * turns); }
};

struct FastMaths
{
    // The nearest whole number of |v| < 2^22, without a library call on plain SSE2.
    static float nearest (float v) noexcept
    {
        constexpr float shift = 12582912.0f; // 1.5 x 2^23
        return (v + shift) - shift;
    }

    // exp (x) for |x| <= 18: 2^n by the exponent bits times a degree-7 series of the remainder.
    static float exp (float x) noexcept
    {
        const float n = nearest (x * 1.44269504f);
        const float r = (x - n * 0.693145752f) - n * 1.42860677e-6f; // ln 2 in two parts
        const float p =
            1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f +
                                                                                     r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
        const auto bits = (std::uint32_t)((int)n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof scale);
        return p * scale;
    }

    static float tanh (float x) noexcept
    {
        const float e = exp (2.0f * clampTo (x, -9.0f, 9.0f));
        return (e - 1.0f) / (e + 1.0f);
    }

    // Below 0.5 (a band up to 0.16 of the rate) the series to x^15; above, the library's.
    static float tan (float x) noexcept
    {
        if (!(x <= 0.5f))
            return std::tan (x);
        return tanSeries (x);
    }

    static float tanSeries (float x) noexcept
    {
        const float z = x * x;
        return x + x * z * (1.0f / 3.0f + z * (2.0f / 15.0f + z * (17.0f / 315.0f + z * (62.0f / 2835.0f +
                           z * (1382.0f / 155925.0f + z * (21844.0f / 6081075.0f + z * (929569.0f / 638512875.0f)))))));
    }

    // The turn folded onto -1/4..1/4 (sin is symmetric about 1/4 and 3/4), then the series to y^15.
    static float sinTurns (float turns) noexcept
    {
        float q = turns - nearest (turns); // -1/2..1/2
        if (q > 0.25f)
            q = 0.5f - q;
        else if (q < -0.25f)
            q = -0.5f - q;
        const float y = twoPiF * q, z = y * y;
        return y + y * z * (-1.0f / 6.0f + z * (1.0f / 120.0f + z * (-1.0f / 5040.0f + z * (1.0f / 362880.0f +
                           z * (-1.0f / 39916800.0f + z * (1.0f / 6227020800.0f + z * (-1.0f / 1307674368000.0f)))))));
    }
};

inline int clampType (int type) noexcept
{
    return type < 0 ? 0 : (type >= numNoiseTypes ? numNoiseTypes - 1 : type);
}

// The building blocks of the recipes. The generator carries its coefficient cache, so a block
// whose frequency is a constant of the recipe pays its exponential or tangent only when the
// pitch or the sample rate changes.
template <typename Maths> class Blocks
{
public:
    Blocks (NoiseGenerator& generator, float sampleRate) noexcept
        : g (generator), c (generator.coefficients), sr (sampleRate)
    {
        if (c.forPitch != g.pitch || c.forRate != sr)
            invalidate();
    }

    float coef (NoiseCoefficients::OnePole& cache, float f) noexcept
    {
        if (cache.frequency != f)
        {
            cache.frequency = f;
            const float hz = std::fmax (1.0f, f * g.pitch);
            cache.c = clampTo (1.0f - std::exp (-twoPiF * hz / sr), 1.0e-4f, 1.0f);
        }
        return cache.c;
    }

    static float lowpass (float& state, float x, float coefficient) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }

    float lpa (float x) noexcept { return lowpass (g.lowpassA, x, clampTo (0.08f * g.pitch, 2.0e-4f, 0.9f)); }
    float lpb (float x, float f) noexcept { return lowpass (g.lowpassB, x, coef (c.lowpassB, f)); }
    float lpc (float x, float f) noexcept { return lowpass (g.lowpassC, x, coef (c.lowpassC, f)); }

    // The coefficients of band-pass pair `pair` at f and q, through the cache.
    const NoiseCoefficients::Band& band (int pair, float f, float q) noexcept
    {
        auto& b = c.bands[pair];
        if (b.frequency != f || b.q != q)
        {
            b.frequency = f;
            b.q = q;
            setBand (b.g, b.k, b.h, f * g.pitch, q);
        }
        return b;
    }

    // Band-pass output of a topology-preserving state-variable filter on state pair `pair`.
    float bandPass (int pair, float x, float f, float q) noexcept
    {
        const auto& b = band (pair, f, q);
        return runBand (pair, x, b.g, b.k, b.h);
    }

    float bp1 (float x, float f, float q) noexcept { return bandPass (0, x, f, q); }
    float bp2 (float x, float f, float q) noexcept { return bandPass (1, x, f, q); }
    float bp3 (float x, float f, float q) noexcept { return bandPass (2, x, f, q); }
    float body (float x, float f, float q) noexcept { return bandPass (6, x, f, q); }

    // Six inharmonic partials, detuned and tilted in opposite directions for the two sides.
    float bank (float x, float f, float q) noexcept
    {
        const auto& b = bankCoefficients (f, q);
        float sum = 0.0f;
        for (int i = 0; i < b.count; ++i)
            sum += runBand (i, x, b.g[i], b.k[i], b.h[i]) * b.gain[i];
        return 0.58f * sum;
    }

    // out[i] = bank (x[i], f, q) over a span: the partials' recurrences side by side in lanes,
    // each lane the arithmetic of runBand, the products summed in partial order.
    void bankSpan (const float* x, float* out, int count, float f, float q) noexcept
    {
        const auto& b = bankCoefficients (f, q);
#if VANTOREL_SSE2_BUILD
        using simd::F4;
        alignas (16) float tg[8]{}, th[8]{}, gains[8]{}, s1[8]{}, s2[8]{}, product[8];
        for (int i = 0; i < b.count; ++i)
        {
            tg[i] = b.g[i];
            th[i] = b.h[i];
            gains[i] = b.gain[i];
            s1[i] = g.filterState[2 * i];
            s2[i] = g.filterState[2 * i + 1];
        }
        const F4 two = F4::splat (2.0f);
        const F4 g0 = F4::load (tg), g1 = F4::load (tg + 4), h0 = F4::load (th), h1 = F4::load (th + 4);
        const F4 twoG0 = two * g0, twoG1 = two * g1;
        const F4 k0 = F4::load (gains), k1 = F4::load (gains + 4);
        F4 a0 = F4::load (s1), a1 = F4::load (s1 + 4), b0 = F4::load (s2), b1 = F4::load (s2 + 4);
        for (int n = 0; n < count; ++n)
        {
            const F4 in = F4::splat (x[n]);
            const F4 v0 = h0 * (g0 * (in - b0) + a0);
            const F4 v1 = h1 * (g1 * (in - b1) + a1);
            a0 = two * v0 - a0;
            a1 = two * v1 - a1;
            b0 += twoG0 * v0;
            b1 += twoG1 * v1;
            (v0 * k0).store (product);
            (v1 * k1).store (product + 4);
            float sum = 0.0f;
            for (int i = 0; i < b.count; ++i)
                sum += product[i];
            out[n] = 0.58f * sum;
        }
        a0.store (s1);
        a1.store (s1 + 4);
        b0.store (s2);
        b1.store (s2 + 4);
        for (int i = 0; i < b.count; ++i)
        {
            g.filterState[2 * i] = s1[i];
            g.filterState[2 * i + 1] = s2[i];
        }
#else
        for (int n = 0; n < count; ++n)
            out[n] = bank (x[n], f, q);
#endif
    }

    // The bank's coefficients at f and q, through the cache.
    const NoiseCoefficients::Bank& bankCoefficients (float f, float q) noexcept
    {
        auto& b = c.bank;
        if (b.frequency != f || b.q != q)
        {
            b.frequency = f;
            b.q = q;
            b.count = 0;
            for (int i = 0; i < 6; ++i)
            {
                const float fi = f * bankRatios[i] * (1.0f + 0.006f * g.side) * g.pitch;
                if (!(fi < 0.45f * sr))
                    break;
                const float weight =
                    std::fmax (0.15f, 1.0f + 0.85f * g.side * (2.0f * (float)i / 5.0f - 1.0f));
                setBand (b.g[i], b.k[i], b.h[i], fi, q);
                b.gain[i] = bankGains[i] * weight;
                b.count = i + 1;
            }
        }
        return b;
    }

    float rumble (float x) noexcept
    {
        g.rumble = g.rumble * (1.0f - c.rumble) + 0.025f * x;
        return Maths::tanh (2.6f * g.rumble);
    }

    float impulse (float rate, float decay) noexcept
    {
        const float u = g.nextUniform();
        if (rate / sr > u)
        {
            if (c.impulse.frequency != decay)
            {
                c.impulse.frequency = decay;
                c.impulse.c = std::exp (-1.0f / std::fmax (1.0f, sr * decay));
            }
            g.impulse = 1.0f;
            g.impulseFactor = c.impulse.c;
            return 1.0f;
        }
        g.impulse *= g.impulseFactor;
        return g.impulse;
    }

    float sampleHold (float rate) noexcept
    {
        const float u = g.nextUniform();
        if (rate / sr > u)
            g.held = g.nextUniform();

        g.heldSmooth += (g.held - g.heldSmooth) * holdCoefficient (rate);
        return g.heldSmooth;
    }

    // The smoothing coefficient of sampleHold at `rate`, through the cache.
    float holdCoefficient (float rate) noexcept
    {
        if (c.hold.frequency != rate)
        {
            c.hold.frequency = rate;
            c.hold.c = clampTo (1.0f - std::exp (-twoPiF * std::fmax (1.0f, 2.0f * rate) / sr), 1.0e-4f, 1.0f);
        }
        return c.hold.c;
    }

    NoiseGenerator& g;
    NoiseCoefficients& c;
    const float sr;

private:
    void invalidate() noexcept
    {
        const float pitch = g.pitch;
        c = NoiseCoefficients{};
        c.forPitch = pitch;
        c.forRate = sr;
        c.rumble = clampTo (1.0f - std::exp (-twoPiF * 12.0f / sr), 1.0e-4f, 1.0f);
    }

    void setBand (float& bg, float& bk, float& bh, float hz, float q) const noexcept
    {
        const float fc = clampTo (hz, 10.0f, 0.45f * sr);
        bg = Maths::tan (pi * fc / sr);
        bk = 1.0f / std::fmax (q, 0.05f);
        bh = 1.0f / ((bk + bg) * bg + 1.0f);
    }

    float runBand (int pair, float x, float bg, float, float bh) noexcept
    {
        float& s1 = g.filterState[2 * pair];
        float& s2 = g.filterState[2 * pair + 1];
        const float v = bh * (bg * (x - s2) + s1);
        s1 = 2.0f * v - s1;
        s2 = s2 + 2.0f * bg * v;
        return v;
    }
};

// Bass Drone: two sines on phase accumulators, whose steps hold while the pitch does.
template <typename Maths>
VANTOREL_ALWAYS_INLINE float bassDrone (float a, Blocks<Maths>& b, float stepA, float stepB) noexcept
{
    NoiseGenerator& g = b.g;
    g.phaseB = wrapPhase (g.phaseB + stepB);
    g.phaseA = wrapPhase (g.phaseA + stepA);
    return clip (0.52f * (Maths::sinTurns (g.phaseA) + 0.34f * Maths::sinTurns (g.phaseB)) +
                 0.14f * b.lpb (a, 320.0f));
}

template <typename Maths> float bassDroneStepA (const Blocks<Maths>& b) noexcept
{
    return 55.0f * b.g.pitch / b.sr;
}

template <typename Maths> float bassDroneStepB (const Blocks<Maths>& b) noexcept
{
    return 1.5023f * 55.0f * b.g.pitch / b.sr;
}

// The percussive types: the input follows the hit envelope, d blends body and tail.
template <int T, typename Maths> VANTOREL_ALWAYS_INLINE float percussiveRecipe (float a, Blocks<Maths>& b) noexcept
{
    NoiseGenerator& g = b.g;
    const float sr = b.sr;

    a *= g.hitLevel;
    const float h = g.hitLevel;
    const float d = g.tailMix * g.tailLevel + (1.0f - g.tailMix) * g.bodyLevel;
    const float hha = h * h * a;

    if constexpr (T == 6) // Hi-Hat Closed
    {
        return clip (0.3f * d * b.bank (a, 5200.0f, 13.0f) + 0.22f * hha);
    }
    else if constexpr (T == 7) // Hi-Hat Open
    {
        return clip (d * (0.42f * b.bank (a, 5200.0f, 3.2f) + 0.07f * a) + 0.16f * hha);
    }
    else if constexpr (T == 8) // Hi-Hat Pedal
    {
        const float l = b.lpb (a, 7200.0f);
        const float o = b.lpc (hha, 3000.0f);
        return clip (0.44f * d * b.bank (l, 3900.0f, 7.0f) + 0.5f * o);
    }
    else if constexpr (T == 9) // Snare Fizz
    {
        return clip (d * (1.15f * b.bp1 (a, 4600.0f, 0.75f) + 0.22f * a) +
                     3.0f * g.bodyLevel * b.body (a, 260.0f, 3.2f) + 0.45f * hha);
    }
    else if constexpr (T == 10) // Snare Wire
    {
        g.clock += 2600.0f / sr;
        if (g.clock >= 1.0f)
        {
            g.clock -= std::floor (g.clock);
            g.held = 0.08f + 0.92f * g.nextUniform();
        }
        const float tone = b.lpc (g.held, 1900.0f);
        const float wires = 0.6f * b.bp1 (a, 2100.0f, 1.6f) + 1.25f * b.bp2 (a, 6200.0f, 0.9f);
        return clip (1.05f * d * tone * wires + 1.7f * g.bodyLevel * b.body (a, 165.0f, 1.8f));
    }
    else if constexpr (T == 11) // Cymbal Wash
    {
        return clip (d * (1.15f * b.bank (a, 4100.0f, 3.4f) + 0.3f * b.lpb (a, 9000.0f)));
    }
    else if constexpr (T == 12) // Ride Bell
    {
        const float l = b.lpb (a, 4200.0f);
        const float v = b.bp1 (l, 1180.0f, 150.0f) + 0.8f * b.bp2 (l, 2360.0f, 150.0f) +
                        0.6f * b.bp3 (l, 3300.0f, 150.0f);
        return clip (0.055f * d * v + 0.24f * hha);
    }
    else if constexpr (T == 13) // Shaker
    {
        const float i = b.impulse (2400.0f, 0.0016f);
        return clip (1.1f * d * b.bp1 (i * a, 6200.0f, 1.6f));
    }
    else if constexpr (T == 14) // Tambourine
    {
        const float i = b.impulse (5200.0f * h + 400.0f, 0.0022f);
        return clip (0.85f * d * b.bank (i * a, 8200.0f, 20.0f) +
                     1.6f * g.bodyLevel * b.body (h * a, 340.0f, 2.2f));
    }
    else if constexpr (T == 29 || T == 30) // Sub Boom, Sub Drop
    {
        const float body3 = g.bodyLevel * g.bodyLevel * g.bodyLevel;
        const float hz = T == 29 ? 24.0f * body3 + 48.0f : 170.0f * body3 + 38.0f;
        g.phaseA = wrapPhase (g.phaseA + hz * g.pitch / sr);
        return clip (0.9f * d * Maths::sinTurns (g.phaseA) + 0.4f * h * a);
    }
    else if constexpr (T == 31) // Floor Tom
    {
        return clip (d * (1.6f * b.bp1 (a, 90.0f, 7.0f) + 0.45f * b.body (a, 320.0f, 3.0f)) +
                     0.38f * hha);
    }
    else if constexpr (T == 32) // Gong Low
    {
        return clip (0.95f * d * b.bank (b.lpb (a, 800.0f), 110.0f, 18.0f));
    }
    else
    {
        static_assert (T >= 0 && T < numNoiseTypes, "no such noise type");
        return 0.0f;
    }
}

// Inlined into the span loops, so a type's constants and cache checks can leave the loop.
template <int T, typename Maths> VANTOREL_ALWAYS_INLINE float recipe (float a, Blocks<Maths>& b) noexcept
{
    NoiseGenerator& g = b.g;
    const float sr = b.sr;

    if constexpr (T == 0) // White
    {
        return a;
    }
    else if constexpr (T == 1) // Pink
    {
        return 2.7f * b.lpa (a);
    }
    else if constexpr (T == 2) // Brown
    {
        return b.rumble (a);
    }
    else if constexpr (T == 3) // Blue
    {
        const float p = 2.7f * b.lpa (a);
        const float out = clip (4.0f * (p - g.previousOutput));
        g.previousOutput = p;
        return out;
    }
    else if constexpr (T == 4) // Violet
    {
        const float out = 0.5f * (a - g.previousInput);
        g.previousInput = a;
        return out;
    }
    else if constexpr (T == 5) // Grey
    {
        const float l = b.lpb (a, 140.0f);
        const float out = clip (1.75f * l + 0.25f * a + 0.4f * (a - g.previousInput));
        g.previousInput = a;
        return out;
    }
    else if constexpr (T == 15) // Brush Sweep
    {
        const float p = b.lpa (a);
        const float s = b.sampleHold (0.6f);
        return clip (2.0f * b.bp1 (2.7f * p, 1500.0f * s + 900.0f, 1.0f));
    }
    else if constexpr (T == 16) // Vinyl Crackle
    {
        const float i = b.impulse (55.0f, 0.004f);
        return clip (3.0f * b.bp1 (i * a, 2500.0f, 1.2f) + 0.18f * b.lpb (a, 6000.0f));
    }
    else if constexpr (T == 17) // Tape Hiss
    {
        return 0.55f * b.lpb (a, 11000.0f);
    }
    else if constexpr (T == 18) // Room Tone
    {
        return clip (0.03f * a + 0.7f * b.lpb (b.rumble (a), 260.0f));
    }
    else if constexpr (T == 19) // Rain Close
    {
        const float i = b.impulse (1400.0f, 0.0022f);
        return clip (1.6f * b.bp1 (i * a, 4000.0f, 0.9f) + 0.09f * a);
    }
    else if constexpr (T == 20) // Rain Far
    {
        const float i = b.impulse (1400.0f, 0.0022f);
        return clip (5.0f * b.lpb (b.bp1 (i * a, 4000.0f, 0.9f), 1200.0f));
    }
    else if constexpr (T == 21) // Wind Low
    {
        const float r = b.rumble (a);
        return clip (3.2f * b.bp1 (r, 500.0f * b.sampleHold (0.35f) + 200.0f, 2.4f));
    }
    else if constexpr (T == 22) // Static AM
    {
        g.clock = wrapPhase (g.clock + 420.0f / sr);
        const float square = g.clock < 0.5f ? 1.0f : -1.0f;
        const float burst = b.lpc (g.nextUniform() < 0.004f ? 1.0f : 0.0f, 900.0f);
        return clip ((0.3f * square + 0.7f * a) * (3.4f * burst + 0.5f));
    }
    else if constexpr (T == 23) // Dust Sparse
    {
        return clip (3.0f * b.impulse (14.0f, 0.0008f) * a);
    }
    else if constexpr (T == 24) // Dust Dense
    {
        return clip (1.35f * b.impulse (620.0f, 0.0008f) * a);
    }
    else if constexpr (T == 25) // Crackle Fine
    {
        const float i = b.impulse (300.0f, 0.0012f);
        return clip (2.0f * b.bp1 (i * a, 5200.0f, 1.4f));
    }
    else if constexpr (T == 26) // Crackle Coarse
    {
        const float i = b.impulse (45.0f, 0.006f);
        return clip (3.2f * b.bp1 (i * a, 1300.0f, 1.8f));
    }
    else if constexpr (T == 27) // Geiger
    {
        if (g.burst > 0.0f)
            g.burst -= 1.0f;
        else if (0.6f / sr > g.nextUniform())
            g.burst = 0.35f * sr;
        return clip (b.impulse (g.burst > 0.0f ? 40.0f : 3.0f, 0.0015f) * (a < 0.0f ? -4.0f : 4.0f));
    }
    else if constexpr (T == 28) // Popcorn
    {
        const float i = b.impulse (18.0f, 0.012f);
        return clip (3.4f * b.bp1 (i * a, 700.0f, 3.2f));
    }
    else if constexpr (T == 33) // Cave Rumble
    {
        const float r = b.rumble (a);
        return clip (3.6f * b.bp1 (r, 46.0f * b.sampleHold (0.22f) + 30.0f, 3.4f));
    }
    else if constexpr (T == 34) // Bass Drone
    {
        return bassDrone (a, b, bassDroneStepA (b), bassDroneStepB (b));
    }
    else
    {
        return percussiveRecipe<T> (a, b);
    }
}
} // namespace vantorel::noiserecipes
