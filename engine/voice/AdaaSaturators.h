#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/core/SameBits.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// The three saturators of the filter models, each first-order antiderivative anti-aliased:
// the output is (F(x) - F(previous)) / (x - previous), or the curve at the midpoint when the two
// inputs are closer than 1e-6. Curves and antiderivatives run in double; samples are float.
//
// A prepared curve object holds the constants of one drive setting, so a sample loop never
// recomputes them. The state also remembers F(previous), which halves the transcendental work;
// the cached value is tagged with the curve's key, so a drive change never reuses it.

namespace vantorel
{
// abs(u) + log1p(exp(-2 abs(u))) - ln 2: log(cosh(u)) without overflow.
VANTOREL_ALWAYS_INLINE double logCosh (double u) noexcept
{
    constexpr double ln2 = 0.69314718055994530942;
    const auto a = std::abs (u);
    // Beyond 19 the correction term is below the last bit of a.
    if (a > 19.0)
        return a - ln2;
    // exp(-2a) is in (0, 1], so log(1 + e) loses nothing log1p would keep at this result's
    // scale, and it is several times cheaper.
    return a + std::log (1.0 + std::exp (-2.0 * a)) - ln2;
}

struct AdaaState
{
    float previous = 0.0f;     // the saturator's last input
    double previousAnti = 0.0; // F(previous), valid for the curve whose key is antiKey
    double antiKey = 0.0;
    bool antiValid = false;

    void forget() noexcept { antiValid = false; }
};

namespace adaa
{
constexpr double minimumStep = 1.0e-6;

// One anti-aliased sample of the curve `c`, which provides curve (u), anti (u) and a key that
// differs between any two settings of the curves sharing a state.
template <typename Curve> VANTOREL_ALWAYS_INLINE float run (const Curve& c, float x, AdaaState& s) noexcept
{
    const double xd = x;
    const double pd = s.previous;
    const double diff = xd - pd;
    double y;

    if (std::abs (diff) >= minimumStep)
    {
        const double fx = c.anti (xd);
        const double fp = (s.antiValid && s.antiKey == c.key) ? s.previousAnti : c.anti (pd);
        y = (fx - fp) / diff;
        s.previousAnti = fx;
        s.antiKey = c.key;
        s.antiValid = true;
    }
    else
    {
        y = c.curve (0.5 * (xd + pd));
        s.antiValid = false;
    }

    s.previous = x;
    return (float)y;
}

VANTOREL_ALWAYS_INLINE float bypass (float x, AdaaState& s) noexcept
{
    s.previous = x;
    s.antiValid = false;
    return x;
}


// Both channels of a saturator. A mono signal gives the right channel the left's input and last
// input, bit for bit; run is then a pure function of them, so the right takes the left's sample
// and the state run would leave, with no second curve evaluation.
template <typename Curve>
VANTOREL_ALWAYS_INLINE void runPair (const Curve& c, float& left, float& right, AdaaState& l, AdaaState& r) noexcept
{
    if (sameBits (left, right) && sameBits (l.previous, r.previous))
    {
        const bool steep = std::abs ((double)left - (double)l.previous) >= minimumStep;
        left = right = run (c, left, l);
        r.previous = l.previous;
        r.antiValid = l.antiValid;
        if (steep)
        {
            r.previousAnti = l.previousAnti;
            r.antiKey = l.antiKey;
        }
        return;
    }
    left = run (c, left, l);
    right = run (c, right, r);
}

// The same for a curve that may be bypassed.
template <typename Curve>
VANTOREL_ALWAYS_INLINE void pair (const Curve& c, float& left, float& right, AdaaState& l, AdaaState& r) noexcept
{
    if (c.bypassed)
    {
        bypass (left, l);
        bypass (right, r);
    }
    else
        runPair (c, left, right, l, r);
}
} // namespace adaa

// Pre drive: tanh(d u) / tanh(d) with d = 15 c^2 + 1; bypassed at c <= 1e-4.
struct AdaaTanhCurve
{
    AdaaTanhCurve() noexcept = default;
    explicit AdaaTanhCurve (float drive) noexcept;

    bool bypassed = true;
    double key = 0.0; // the clamped drive
    double d = 1.0, invTanhD = 1.0, antiScale = 1.0;

    double curve (double u) const noexcept { return std::tanh (d * u) * invTanhD; }
    double anti (double u) const noexcept { return logCosh (d * u) * antiScale; }

    VANTOREL_ALWAYS_INLINE float operator() (float x, AdaaState& s) const noexcept
    {
        return bypassed ? adaa::bypass (x, s) : adaa::run (*this, x, s);
    }
};

// Post drive: (1 - c) u + c (tanh(e u + b) - tanh b) / m, asymmetric, offset-free, unit slope at
// 0; bypassed at c <= 0.
struct PostDriveCurve
{
    PostDriveCurve() noexcept = default;
    explicit PostDriveCurve (float drive) noexcept;

    bool bypassed = true;
    double key = 0.0; // the clamped drive
    double c = 0.0, e = 1.0, b = 0.0, t = 0.0, invM = 1.0;

    double curve (double u) const noexcept { return (1.0 - c) * u + c * (std::tanh (e * u + b) - t) * invM; }

    double anti (double u) const noexcept
    {
        return (1.0 - c) * u * u * 0.5 + c * (logCosh (e * u + b) / e - u * t) * invM;
    }

    VANTOREL_ALWAYS_INLINE float operator() (float x, AdaaState& s) const noexcept
    {
        return bypassed ? adaa::bypass (x, s) : adaa::run (*this, x, s);
    }
};

// The shapes s(v) between cascaded stages and their antiderivatives S(v): 1 soft, 2 fold,
// 3 wrap, 4 asymmetric, anything else the identity.
namespace stageShapes
{
// x mod period in [0, period), for the power-of-two periods of the shapes below. With such a
// period each step of x - period trunc(x / period) is exact, so it is fmod's remainder at a
// fraction of the cost; only the sign of a zero remainder can differ, which no shape sees.
inline double wrapInto (double x, double period) noexcept
{
    auto m = x - period * std::trunc (x / period);
    if (m < 0.0)
        m += period;
    return m >= period ? 0.0 : m;
}

template <int Type> VANTOREL_ALWAYS_INLINE double shape (double v) noexcept
{
    if constexpr (Type == 1)
        return std::tanh (v);
    else if constexpr (Type == 2)
    {
        const auto m = wrapInto (v + 1.0, 4.0);
        return m < 2.0 ? m - 1.0 : 3.0 - m;
    }
    else if constexpr (Type == 3)
        return wrapInto (v + 1.0, 2.0) - 1.0;
    else if constexpr (Type == 4)
        return v >= 0.0 ? std::tanh (v) : 0.55 * std::tanh (v);
    else
        return v;
}

template <int Type> VANTOREL_ALWAYS_INLINE double antiderivative (double v) noexcept
{
    if constexpr (Type == 1)
        return logCosh (v);
    else if constexpr (Type == 2)
    {
        const auto m = wrapInto (v + 1.0, 4.0);
        return m < 2.0 ? m * m * 0.5 - m : 3.0 * m - m * m * 0.5 - 4.0;
    }
    else if constexpr (Type == 3)
    {
        const auto w = wrapInto (v + 1.0, 2.0) - 1.0;
        return w * w * 0.5;
    }
    else if constexpr (Type == 4)
        return v >= 0.0 ? logCosh (v) : 0.55 * logCosh (v);
    else
        return v * v * 0.5;
}
} // namespace stageShapes

// Between stages: c s(f u) / f + (1 - c) u with f = 4c + 1; bypassed for type 0 or c <= 0.
// Type is a template argument so the sample loop carries no switch.
template <int Type> struct StageShapeCurve
{
    StageShapeCurve() noexcept = default;

    explicit StageShapeCurve (float depth) noexcept
    {
        const double depthClamped = depth < 0.0f ? 0.0 : (depth > 1.0f ? 1.0 : (double)depth);
        bypassed = Type == 0 || depthClamped <= 0.0;
        c = depthClamped;
        f = 4.0 * c + 1.0;
        key = 2.0 * Type + c; // types occupy disjoint ranges
    }

    bool bypassed = true;
    double key = 0.0;
    double c = 0.0, f = 1.0;

    double curve (double u) const noexcept
    {
        return c * stageShapes::shape<Type> (f * u) / f + (1.0 - c) * u;
    }

    double anti (double u) const noexcept
    {
        return c * stageShapes::antiderivative<Type> (f * u) / (f * f) + (1.0 - c) * u * u * 0.5;
    }

    VANTOREL_ALWAYS_INLINE float operator() (float x, AdaaState& s) const noexcept
    {
        return bypassed ? adaa::bypass (x, s) : adaa::run (*this, x, s);
    }
};

// The saturators as plain functions of a sample and the saturator's last input.
float adaaTanh (float x, float& previous, float drive) noexcept;
float postDriveShape (float x, float& previous, float drive) noexcept;
float stageShape (float x, int type, float depth, float& previous) noexcept;
} // namespace vantorel
