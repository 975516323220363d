#include "engine/voice/NoiseLayer.h"

#include "engine/core/AlwaysInline.h"
#include "engine/core/DspMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/SimdLayer.h"

namespace vantorel
{
namespace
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

float clampTo (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

float clip (float x) noexcept
{
    return clampTo (x, -1.0f, 1.0f);
}

float wrapPhase (float p) noexcept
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

int clampType (int type) noexcept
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
        alignas (16) float tg[8]{}, th[8]{}, gains[8]{}, s1[8]{}, s2[8]{}, product[8];
        for (int i = 0; i < b.count; ++i)
        {
            tg[i] = b.g[i];
            th[i] = b.h[i];
            gains[i] = b.gain[i];
            s1[i] = g.filterState[2 * i];
            s2[i] = g.filterState[2 * i + 1];
        }
        const __m128 two = _mm_set1_ps (2.0f);
        const __m128 g0 = _mm_load_ps (tg), g1 = _mm_load_ps (tg + 4), h0 = _mm_load_ps (th), h1 = _mm_load_ps (th + 4);
        const __m128 twoG0 = _mm_mul_ps (two, g0), twoG1 = _mm_mul_ps (two, g1);
        const __m128 k0 = _mm_load_ps (gains), k1 = _mm_load_ps (gains + 4);
        __m128 a0 = _mm_load_ps (s1), a1 = _mm_load_ps (s1 + 4), b0 = _mm_load_ps (s2), b1 = _mm_load_ps (s2 + 4);
        for (int n = 0; n < count; ++n)
        {
            const __m128 in = _mm_set1_ps (x[n]);
            const __m128 v0 = _mm_mul_ps (h0, _mm_add_ps (_mm_mul_ps (g0, _mm_sub_ps (in, b0)), a0));
            const __m128 v1 = _mm_mul_ps (h1, _mm_add_ps (_mm_mul_ps (g1, _mm_sub_ps (in, b1)), a1));
            a0 = _mm_sub_ps (_mm_mul_ps (two, v0), a0);
            a1 = _mm_sub_ps (_mm_mul_ps (two, v1), a1);
            b0 = _mm_add_ps (b0, _mm_mul_ps (twoG0, v0));
            b1 = _mm_add_ps (b1, _mm_mul_ps (twoG1, v1));
            _mm_store_ps (product, _mm_mul_ps (v0, k0));
            _mm_store_ps (product + 4, _mm_mul_ps (v1, k1));
            float sum = 0.0f;
            for (int i = 0; i < b.count; ++i)
                sum += product[i];
            out[n] = 0.58f * sum;
        }
        _mm_store_ps (s1, a0);
        _mm_store_ps (s1 + 4, a1);
        _mm_store_ps (s2, b0);
        _mm_store_ps (s2 + 4, b1);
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
        // The percussive types: the input follows the hit envelope, d blends body and tail.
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
}

// The rumble types over a span in passes: the recurrences (the rumble's one-pole, the smoothed
// sample-and-hold with its draws, the band's integrators) run sample by sample, and what lies
// between them (the tanh, the band's tangent and gain, the output clip) runs in loops the
// compiler vectorises. Each value takes the per-sample recipe's operations in its order, so
// the samples are the recipe's bits.
namespace phased
{
constexpr int stretch = 64;

#if VANTOREL_SSE2_BUILD
// FastMaths' tanh and tangent series on four lanes, operation for operation. The clamps take
// min and max: max (v, lo) keeps v only when v > lo, as clampTo does, NaN included.
struct Lanes
{
    static __m128 exp (__m128 x) noexcept
    {
        const __m128 shift = _mm_set1_ps (12582912.0f);
        const __m128 n = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504f)), shift), shift);
        const __m128 r = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693145752f))),
                                     _mm_mul_ps (n, _mm_set1_ps (1.42860677e-6f)));
        __m128 p = _mm_set1_ps (1.0f / 5040.0f);
        for (const float c : {1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f})
            p = _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (r, p));
        const __m128i bits = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
        return _mm_mul_ps (p, _mm_castsi128_ps (bits));
    }

    static __m128 tanh (__m128 x) noexcept
    {
        const __m128 clamped = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-9.0f)), _mm_set1_ps (9.0f));
        const __m128 e = exp (_mm_mul_ps (_mm_set1_ps (2.0f), clamped));
        const __m128 one = _mm_set1_ps (1.0f);
        return _mm_div_ps (_mm_sub_ps (e, one), _mm_add_ps (e, one));
    }

    static __m128 sinTurns (__m128 turns) noexcept
    {
        const __m128 shift = _mm_set1_ps (12582912.0f);
        __m128 q = _mm_sub_ps (turns, _mm_sub_ps (_mm_add_ps (turns, shift), shift));
        const __m128 above = _mm_cmpgt_ps (q, _mm_set1_ps (0.25f)), below = _mm_cmplt_ps (q, _mm_set1_ps (-0.25f));
        const __m128 folded = _mm_or_ps (_mm_and_ps (above, _mm_sub_ps (_mm_set1_ps (0.5f), q)),
                                         _mm_and_ps (below, _mm_sub_ps (_mm_set1_ps (-0.5f), q)));
        q = _mm_or_ps (folded, _mm_andnot_ps (_mm_or_ps (above, below), q));
        const __m128 y = _mm_mul_ps (_mm_set1_ps (twoPiF), q), z = _mm_mul_ps (y, y);
        __m128 p = _mm_set1_ps (-1.0f / 1307674368000.0f);
        for (const float c : {1.0f / 6227020800.0f, -1.0f / 39916800.0f, 1.0f / 362880.0f, -1.0f / 5040.0f,
                              1.0f / 120.0f, -1.0f / 6.0f})
            p = _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (z, p));
        return _mm_add_ps (y, _mm_mul_ps (_mm_mul_ps (y, z), p));
    }

    static __m128 tanSeries (__m128 x) noexcept
    {
        const __m128 z = _mm_mul_ps (x, x);
        __m128 p = _mm_set1_ps (929569.0f / 638512875.0f);
        for (const float c : {21844.0f / 6081075.0f, 1382.0f / 155925.0f, 62.0f / 2835.0f, 17.0f / 315.0f,
                              2.0f / 15.0f, 1.0f / 3.0f})
            p = _mm_add_ps (_mm_set1_ps (c), _mm_mul_ps (z, p));
        return _mm_add_ps (x, _mm_mul_ps (_mm_mul_ps (x, z), p));
    }
};
#endif

using Block = Blocks<FastMaths>;

template <int C> constexpr std::size_t slots = static_cast<std::size_t> (C);

// The C generators' stretches side by side: the recurrences of one sample of every channel
// in one loop body, so their dependency chains overlap.
template <int C> struct Channels
{
    Block* b[slots<C>];
    const float* white[slots<C>];
    float* out[slots<C>];
};

VANTOREL_ALWAYS_INLINE void tanhInPlace (float* x, int count) noexcept
{
    int i = 0;
#if VANTOREL_SSE2_BUILD
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (x + i, Lanes::tanh (_mm_loadu_ps (x + i)));
#endif
    for (; i < count; ++i)
        x[i] = FastMaths::tanh (x[i]);
}

// The rumble's one-pole state times 2.6 (the tanh's argument) into r; with a hold rate, also
// sampleHold (rate) of each sample into held: the draws and the smoothing.
template <int C, bool Hold>
VANTOREL_ALWAYS_INLINE void rumbleAndHold (const Channels<C>& ch, float rate, float (*r)[stretch],
                                           float (*held)[stretch], int count) noexcept
{
    float keep[slots<C>], state[slots<C>], chance[slots<C>], coefficient[slots<C>], value[slots<C>], smooth[slots<C>];
    for (int c = 0; c < C; ++c)
    {
        auto& b = *ch.b[c];
        keep[c] = 1.0f - b.c.rumble;
        state[c] = b.g.rumble;
        if constexpr (Hold)
        {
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
                if (chance[c] > g.nextUniform())
                    value[c] = g.nextUniform();
                smooth[c] += (value[c] - smooth[c]) * coefficient[c];
                held[c][i] = smooth[c];
            }
        }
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

// The tangent and gain of the band-pass of pair 0 at frequency scale x held + offset and
// quality q, per sample; the cache ends as the last sample left it.
VANTOREL_ALWAYS_INLINE void bandCoefficients (Block& b, const float* held, float scale, float offset, float q,
                                              float* tg, float* gain, int count) noexcept
{
    const float pitch = b.g.pitch, sr = b.sr, top = 0.45f * b.sr;
    const float k = 1.0f / std::fmax (q, 0.05f);
    bool wide = false;
    int first = 0;
#if VANTOREL_SSE2_BUILD
    {
        const __m128 scaleLanes = _mm_set1_ps (scale), offsetLanes = _mm_set1_ps (offset), pitchLanes = _mm_set1_ps (pitch);
        const __m128 low = _mm_set1_ps (10.0f), high = _mm_set1_ps (top), piLanes = _mm_set1_ps (pi);
        const __m128 rate = _mm_set1_ps (sr), half = _mm_set1_ps (0.5f), one = _mm_set1_ps (1.0f), kLanes = _mm_set1_ps (k);
        __m128 anyWide = _mm_setzero_ps();
        for (; first + 4 <= count; first += 4)
        {
            const __m128 f = _mm_add_ps (_mm_mul_ps (scaleLanes, _mm_loadu_ps (held + first)), offsetLanes);
            const __m128 hz = _mm_min_ps (_mm_max_ps (_mm_mul_ps (f, pitchLanes), low), high);
            const __m128 w = _mm_div_ps (_mm_mul_ps (piLanes, hz), rate);
            anyWide = _mm_or_ps (anyWide, _mm_cmpnle_ps (w, half));
            const __m128 t = Lanes::tanSeries (w);
            _mm_storeu_ps (tg + first, t);
            _mm_storeu_ps (gain + first, _mm_div_ps (one, _mm_add_ps (_mm_mul_ps (_mm_add_ps (kLanes, t), t), one)));
        }
        wide = _mm_movemask_ps (anyWide) != 0;
    }
#endif
    const auto angle = [&] (int i) noexcept { return pi * clampTo ((scale * held[i] + offset) * pitch, 10.0f, top) / sr; };
    for (int i = first; i < count; ++i)
    {
        const float w = angle (i);
        wide = wide || !(w <= 0.5f);
        tg[i] = FastMaths::tanSeries (w);
        gain[i] = 1.0f / ((k + tg[i]) * tg[i] + 1.0f);
    }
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

    if (count > 0)
    {
        auto& band = b.c.bands[0];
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
    constexpr float rate = T == 21 ? 0.35f : 0.22f, scale = T == 21 ? 500.0f : 46.0f;
    constexpr float offset = T == 21 ? 200.0f : 30.0f, q = T == 21 ? 2.4f : 3.4f, drive = T == 21 ? 3.2f : 3.6f;
    float r[slots<C>][stretch], held[slots<C>][stretch], tg[slots<C>][stretch], h[slots<C>][stretch];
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
            ch.out[c][i] = clampTo (clip (drive * r[c][i]) * gain, -limit, limit);
    }
}

// Brown (2): the rumble alone.
template <int C> VANTOREL_ALWAYS_INLINE void brown (const Channels<C>& ch, int count, float gain, float limit) noexcept
{
    float r[slots<C>][stretch];
    rumbleAndHold<C, false> (ch, 0.0f, r, nullptr, count);
    for (int c = 0; c < C; ++c)
    {
        tanhInPlace (r[c], count);
        for (int i = 0; i < count; ++i)
            ch.out[c][i] = clampTo (r[c][i] * gain, -limit, limit);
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
        for (int i = 0; i < count; ++i)
            ch.out[c][i] = clampTo (clip (0.03f * ch.white[c][i] + 0.7f * r[c][i]) * gain, -limit, limit);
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
        g.phaseA = phaseA[c];
        g.phaseB = phaseB[c];
        g.lowpassB = state[c];
        int i = 0;
#if VANTOREL_SSE2_BUILD
        const __m128 one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
        const __m128 gains = _mm_set1_ps (gain), high = _mm_set1_ps (limit), lowest = _mm_set1_ps (-limit);
        for (; i + 4 <= count; i += 4)
        {
            const __m128 sines = _mm_add_ps (Lanes::sinTurns (_mm_loadu_ps (pa[c] + i)),
                                             _mm_mul_ps (_mm_set1_ps (0.34f), Lanes::sinTurns (_mm_loadu_ps (pb[c] + i))));
            const __m128 x = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.52f), sines),
                                         _mm_mul_ps (_mm_set1_ps (0.14f), _mm_loadu_ps (low[c] + i)));
            const __m128 y = _mm_mul_ps (_mm_min_ps (_mm_max_ps (x, minusOne), one), gains);
            _mm_storeu_ps (ch.out[c] + i, _mm_min_ps (_mm_max_ps (y, lowest), high));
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
        chance[c] = rate / ch.b[c]->sr;
        value[c] = ch.b[c]->g.impulse;
        factor[c] = ch.b[c]->g.impulseFactor;
        seed[c] = ch.b[c]->g.seed;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < C; ++c)
        {
            seed[c] = seed[c] * 1664525u + 1013904223u;
            if (chance[c] > (float)(seed[c] >> 8) * (1.0f / 16777215.0f))
            {
                auto& b = *ch.b[c];
                auto& cache = b.c.impulse;
                if (cache.frequency != decay)
                {
                    cache.frequency = decay;
                    cache.c = std::exp (-1.0f / std::fmax (1.0f, b.sr * decay));
                }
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
    constexpr float rate = T == 16 ? 55.0f : (T == 19 || T == 20) ? 1400.0f : T == 23 ? 14.0f : T == 24 ? 620.0f
                         : T == 25 ? 300.0f : T == 26 ? 45.0f : 18.0f;
    constexpr float decay = T == 16 ? 0.004f : (T == 19 || T == 20) ? 0.0022f : (T == 23 || T == 24) ? 0.0008f
                          : T == 25 ? 0.0012f : T == 26 ? 0.006f : 0.012f;
    float x[slots<C>][stretch], y[slots<C>][stretch];
    impulses (ch, rate, decay, x, count);
    if constexpr (T == 23 || T == 24)
    {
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
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < count; ++i)
                x[c][i] *= ch.white[c][i];
        constantBand (ch, f, q, x, count);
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

template <int T>
constexpr bool isPhased = T == 2 || T == 18 || T == 21 || T == 33 || T == 34 || isImpulse<T>;

template <int T, int C> void run (Channels<C> ch, int count) noexcept
{
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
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
            ch.white[c] += n;
            ch.out[c] += n;
        }
    }
}
} // namespace phased

template <int T, typename Maths = FastMaths>
float kernel (float white, NoiseGenerator& generator, float sampleRate) noexcept
{
    // NaN and rates below 1 count as 1.
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    Blocks<Maths> blocks (generator, sr);
    const float out = recipe<T> (white, blocks) * noiseTypeInfo[T].gain;
    const float limit = noiseTypeInfo[T].limit;
    return clampTo (out, -limit, limit);
}

template <int T>
void spanKernel (const float* white, float* out, int count, NoiseGenerator& generator, float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    Blocks<FastMaths> blocks (generator, sr); // the pitch holds, so one cache check serves the span
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    if constexpr (phased::isPhased<T>)
    {
        phased::run<T, 1> ({{&blocks}, {white}, {out}}, count);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            out[i] = clampTo (recipe<T> (white[i], blocks) * gain, -limit, limit);
    }
}

template <int T>
void hitKernel (const float* white, const std::uint8_t* hits, float* out, int count, NoiseGenerator& generator,
                float sampleRate) noexcept
{
    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    Blocks<FastMaths> blocks (generator, sr); // the pitch holds and a hit leaves the coefficients
    const NoiseShape shape = noiseTypeInfo[T].shape;
    const float gain = noiseTypeInfo[T].gain, limit = noiseTypeInfo[T].limit;
    if constexpr (T == 29 || T == 30)
    {
        // Sub Boom and Sub Drop: the levels and the phase sample by sample, the sine and the
        // mix four lanes at a time.
        for (int done = 0; done < count; done += phased::stretch)
        {
            const int n = std::min (phased::stretch, count - done);
            float a[phased::stretch], h[phased::stretch], d[phased::stretch], phase[phased::stretch];
            auto& g = generator;
            for (int i = 0; i < n; ++i)
            {
                if (hits[done + i] != 0)
                    g.startHit (shape, sampleRate);
                else
                    g.decayHit();
                h[i] = g.hitLevel;
                a[i] = white[done + i] * g.hitLevel;
                d[i] = g.tailMix * g.tailLevel + (1.0f - g.tailMix) * g.bodyLevel;
                const float body3 = g.bodyLevel * g.bodyLevel * g.bodyLevel;
                const float hz = T == 29 ? 24.0f * body3 + 48.0f : 170.0f * body3 + 38.0f;
                g.phaseA = wrapPhase (g.phaseA + hz * g.pitch / sr);
                phase[i] = g.phaseA;
            }
            float* o = out + done;
            int i = 0;
#if VANTOREL_SSE2_BUILD
            const __m128 one = _mm_set1_ps (1.0f), minusOne = _mm_set1_ps (-1.0f);
            const __m128 gains = _mm_set1_ps (gain), high = _mm_set1_ps (limit), low = _mm_set1_ps (-limit);
            for (; i + 4 <= n; i += 4)
            {
                const __m128 tone = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.9f), _mm_loadu_ps (d + i)),
                                                phased::Lanes::sinTurns (_mm_loadu_ps (phase + i)));
                const __m128 hit = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.4f), _mm_loadu_ps (h + i)), _mm_loadu_ps (a + i));
                const __m128 y = _mm_mul_ps (_mm_min_ps (_mm_max_ps (_mm_add_ps (tone, hit), minusOne), one), gains);
                _mm_storeu_ps (o + i, _mm_min_ps (_mm_max_ps (y, low), high));
            }
#endif
            for (; i < n; ++i)
                o[i] = clampTo (clip (0.9f * d[i] * FastMaths::sinTurns (phase[i]) + 0.4f * h[i] * a[i]) * gain, -limit, limit);
        }
        return;
    }
    if constexpr (T == 6 || T == 7 || T == 11 || T == 32)
    {
        // The bank types (the hi-hats, Cymbal Wash, Gong Low): the hit levels and the one-pole
        // sample by sample, the bank's partials side by side, then the mix.
        constexpr float bankF = T == 32 ? 110.0f : T == 11 ? 4100.0f : 5200.0f;
        constexpr float bankQ = T == 6 ? 13.0f : T == 7 ? 3.2f : T == 11 ? 3.4f : 18.0f;
        constexpr float lowF = T == 32 ? 800.0f : 9000.0f; // Gong Low's input, Cymbal Wash's wash
        for (int done = 0; done < count; done += phased::stretch)
        {
            const int n = std::min (phased::stretch, count - done);
            float a[phased::stretch], d[phased::stretch], hha[phased::stretch], low[phased::stretch];
            float partials[phased::stretch];
            auto& g = generator;
            const bool lowPass = T == 11 || T == 32;
            const float coefficient = lowPass ? blocks.coef (blocks.c.lowpassB, lowF) : 0.0f;
            float state = g.lowpassB;
            for (int i = 0; i < n; ++i)
            {
                if (hits[done + i] != 0)
                    g.startHit (shape, sampleRate);
                else
                    g.decayHit();
                const float h = g.hitLevel;
                a[i] = white[done + i] * h;
                d[i] = g.tailMix * g.tailLevel + (1.0f - g.tailMix) * g.bodyLevel;
                hha[i] = h * h * a[i];
                if (lowPass)
                {
                    state += (a[i] - state) * coefficient;
                    low[i] = state;
                }
            }
            if (lowPass)
                g.lowpassB = state;
            blocks.bankSpan (T == 32 ? low : a, partials, n, bankF, bankQ);
            for (int i = 0; i < n; ++i)
            {
                float v;
                if constexpr (T == 6)
                    v = clip (0.3f * d[i] * partials[i] + 0.22f * hha[i]);
                else if constexpr (T == 7)
                    v = clip (d[i] * (0.42f * partials[i] + 0.07f * a[i]) + 0.16f * hha[i]);
                else if constexpr (T == 11)
                    v = clip (d[i] * (1.15f * partials[i] + 0.3f * low[i]));
                else
                    v = clip (0.95f * d[i] * partials[i]);
                out[done + i] = clampTo (v * gain, -limit, limit);
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        if (hits[i] != 0)
            generator.startHit (shape, sampleRate);
        else
            generator.decayHit();
        out[i] = clampTo (recipe<T> (white[i], blocks) * gain, -limit, limit);
    }
}

template <int... Types>
constexpr std::array<NoiseHitKernel, sizeof...(Types)>
makeHitKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&hitKernel<Types>...};
}

// Both generators of a layer over a span: the two channels' recurrences side by side for the
// types that run in passes, one channel after the other for the rest.
template <int T>
void pairKernel (const float* white0, const float* white1, float* out0, float* out1, int count,
                 NoiseGenerator* generators, float sampleRate) noexcept
{
    if constexpr (phased::isPhased<T>)
    {
        const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
        Blocks<FastMaths> left (generators[0], sr), right (generators[1], sr);
        phased::run<T, 2> ({{&left, &right}, {white0, white1}, {out0, out1}}, count);
    }
    else
    {
        spanKernel<T> (white0, out0, count, generators[0], sampleRate);
        spanKernel<T> (white1, out1, count, generators[1], sampleRate);
    }
}

template <int... Types>
constexpr std::array<NoisePairKernel, sizeof...(Types)>
makePairKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&pairKernel<Types>...};
}

template <int... Types>
constexpr std::array<NoiseKernel, sizeof...(Types)>
makeKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&kernel<Types>...};
}

template <int... Types>
constexpr std::array<NoiseKernel, sizeof...(Types)>
makeReferenceKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&kernel<Types, LibraryMaths>...};
}

template <int... Types>
constexpr std::array<NoiseSpanKernel, sizeof...(Types)>
makeSpanKernels (std::integer_sequence<int, Types...>) noexcept
{
    return {&spanKernel<Types>...};
}

constexpr auto kernels = makeKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto spanKernels = makeSpanKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto referenceKernels = makeReferenceKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto pairKernels = makePairKernels (std::make_integer_sequence<int, numNoiseTypes>());
constexpr auto hitKernels = makeHitKernels (std::make_integer_sequence<int, numNoiseTypes>());
} // namespace

int noiseTypeFromValue (float value) noexcept
{
    const float v = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    const int t = (int)(35.0f * v);
    return t < numNoiseTypes - 1 ? t : numNoiseTypes - 1;
}

float noisePitchFromValue (float value) noexcept
{
    const float m = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    return clampTo (std::exp2 ((2.0f * m - 1.0f) * 64.0f / 12.0f), 0.002f, 512.0f);
}

NoiseShape noiseShape (int type) noexcept
{
    return noiseTypeInfo[clampType (type)].shape;
}

NoiseKernel noiseKernel (int type) noexcept
{
    return kernels[(size_t)clampType (type)];
}

NoiseKernel noiseReferenceKernel (int type) noexcept
{
    return referenceKernels[(size_t)clampType (type)];
}

NoiseSpanKernel noiseSpanKernel (int type) noexcept
{
    return spanKernels[(size_t)clampType (type)];
}

NoisePairKernel noisePairKernel (int type) noexcept
{
    return pairKernels[(size_t)clampType (type)];
}

NoiseHitKernel noiseHitKernel (int type) noexcept
{
    return hitKernels[(size_t)clampType (type)];
}

float generateNoise (int type, float white, NoiseGenerator& generator, float sampleRate) noexcept
{
    return noiseKernel (type) (white, generator, sampleRate);
}

std::uint32_t noiseChannelSeed (int layer, int channel, std::uint32_t noteOnCounter, int note) noexcept
{
    const auto k = (std::uint32_t)layer;
    const auto l = (std::uint32_t)channel;
    const auto n = (std::uint32_t)note;
    return ((k * 0x85655C6Au - l * 0x3D4D51CBu) ^ (noteOnCounter * 0x9E3779B1u) ^ (n * 0x85EBCA6Bu) ^
            0x9E3779B9u) |
           1u;
}

void NoiseGenerator::reset (std::uint32_t newSeed, int channel) noexcept
{
    *this = NoiseGenerator{};
    seed = newSeed;
    side = channel == 0 ? -1.0f : 1.0f;
}

void NoiseGenerator::startHit (const NoiseShape& shape, float sampleRate) noexcept
{
    if (!shape.isPercussive())
        return;

    const float sr = sampleRate >= 1.0f ? sampleRate : 1.0f;
    auto factor = [sr] (float decay) noexcept { return std::exp (-1.0f / std::fmax (1.0f, decay * sr)); };

    hitLevel = bodyLevel = tailLevel = 1.0f;
    hitFactor = factor (shape.hitDecay);
    bodyFactor = factor (shape.bodyDecay);
    tailFactor = factor (shape.tailDecay);
    tailMix = shape.tailMix;
    phaseA = 0.0f;
}

void NoiseLayer::reset (std::uint32_t seedLeft, std::uint32_t seedRight) noexcept
{
    generators[0].reset (seedLeft, 0);
    generators[1].reset (seedRight, 1);
}

void NoiseLayer::setType (int newType) noexcept
{
    type = clampType (newType);
    shape = noiseTypeInfo[type].shape;
    kernel = kernels[(size_t)type];
    spanKernel = spanKernels[(size_t)type];
    pairKernel = pairKernels[(size_t)type];
    hitKernel = hitKernels[(size_t)type];
}

void NoiseLayer::renderHits (const float* whiteLeft, const float* whiteRight, const std::uint8_t* hits,
                             float* outLeft, float* outRight, int count, float sampleRate) noexcept
{
    hitKernel (whiteLeft, hits, outLeft, count, generators[0], sampleRate);
    if (outRight != nullptr)
    {
        hitKernel (whiteRight, hits, outRight, count, generators[1], sampleRate);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        if (hits[i] != 0)
            generators[1].startHit (shape, sampleRate);
        else
            generators[1].decayHit();
    }
}

void NoiseLayer::setPitchValue (float value) noexcept
{
    const float pitch = noisePitchFromValue (value);
    generators[0].pitch = pitch;
    generators[1].pitch = pitch;
}

void NoiseLayer::startHit (float sampleRate) noexcept
{
    generators[0].startHit (shape, sampleRate);
    generators[1].startHit (shape, sampleRate);
}
} // namespace vantorel
