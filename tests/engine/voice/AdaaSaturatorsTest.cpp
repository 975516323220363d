/*
 * Checks the antiderivative-based saturators against reference curves written in plain double
 * arithmetic. Each table case pairs a saturator call with its curve and that curve's
 * antiderivative, so one loop can test a held input against the curve and another can test a
 * moving input against the antiderivative's difference quotient. The caller owns the previous
 * input, and the saturator overwrites it on each call, so the order of calls matters. The
 * remaining tests cover bypassing, cached state, bit-exact folding and wrapping, and large
 * arguments to logCosh.
 */
#include "engine/voice/AdaaSaturators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace vantorel
{
namespace
{
// The saturators' curves and antiderivatives written out from their definitions.
double tanhCurve (double u, double drive)
{
    // The steepness grows with the square of the drive: 0.5 gives 4.75 and 1 gives 16. Dividing by
    // tanh (d) below pins the curve to -1 and 1 at u = -1 and 1.
    const double d = 15.0 * drive * drive + 1.0;
    return std::tanh (d * u) / std::tanh (d);
}

double tanhAnti (double u, double drive)
{
    const double d = 15.0 * drive * drive + 1.0;
    // Differentiating this gives tanh (d * u) / tanh (d). The integration constant is left out
    // because only differences of the antiderivative are used.
    return std::log (std::cosh (d * u)) / (d * std::tanh (d));
}

// A blend of the dry input and an offset tanh. Subtracting t makes the curve pass through zero,
// and dividing by m, the slope of the tanh at u = 0, gives the shaped part unit slope there. For
// drive 1, e is 4, t about 0.336 and m about 3.55.
struct Post
{
    // Members initialise in this order, and m is computed from e and t, so it has to stay after
    // them.
    double c, e, b, t, m;
    explicit Post (double drive)
        : c (drive), e (3.0 * drive + 1.0), b (0.35 * drive), t (std::tanh (0.35 * drive)),
          m (std::max ((1.0 - t * t) * e, 1.0e-4))
    {
    }
    double curve (double u) const { return (1.0 - c) * u + c * (std::tanh (e * u + b) - t) / m; }
    double anti (double u) const
    {
        return (1.0 - c) * u * u / 2.0 + c * (std::log (std::cosh (e * u + b)) / e - u * t) / m;
    }
};

double foldShape (double v)
{
    // A triangle wave of period 4 that equals v between -1 and 1. std::fmod keeps the sign of its
    // first argument, so negative remainders are moved up a period. For v = 2.5, m is 3.5 and the
    // result is -0.5.
    double m = std::fmod (v + 1.0, 4.0);
    if (m < 0.0)
        m += 4.0;
    return m < 2.0 ? m - 1.0 : 3.0 - m;
}

double foldAnti (double v)
{
    double m = std::fmod (v + 1.0, 4.0);
    if (m < 0.0)
        m += 4.0;
    // The -4 joins the two pieces: both give 0 at m = 2, and the second returns to 0 at m = 4,
    // where the first starts again. Without it, a step across a corner would pick up a false jump.
    return m < 2.0 ? m * m / 2.0 - m : 3.0 * m - m * m / 2.0 - 4.0;
}

double wrapShape (double v)
{
    // A sawtooth of period 2 that equals v from -1 up to, but not including, 1. For v = 2.5, m is
    // 1.5 and the result is 0.5.
    double m = std::fmod (v + 1.0, 2.0);
    if (m < 0.0)
        m += 2.0;
    return m - 1.0;
}

double shapeCurve (double u, double depth, const std::function<double (double)>& s)
{
    // Depth raises the input gain f from 1 to 5, and dividing by f undoes that gain for small
    // inputs, where the fold and wrap shapes equal their argument.
    const double f = 4.0 * depth + 1.0;
    return depth * s (f * u) / f + (1.0 - depth) * u;
}

double shapeAnti (double u, double depth, const std::function<double (double)>& antiS)
{
    const double f = 4.0 * depth + 1.0;
    // One factor of f comes from the curve itself and the other from integrating s (f * u) over u.
    return depth * antiS (f * u) / (f * f) + (1.0 - depth) * u * u / 2.0;
}

double logCoshExact (double v)
{
    return std::log (std::cosh (v));
}

double asymShape (double v)
{
    return v >= 0.0 ? std::tanh (v) : 0.55 * std::tanh (v);
}

double asymAnti (double v)
{
    // Both halves are 0 at v = 0, so the antiderivative stays continuous where the scale changes.
    return v >= 0.0 ? logCoshExact (v) : 0.55 * logCoshExact (v);
}

struct SaturatorCase
{
    const char* name;
    // Reads the last input from previous and leaves x there for the next call.
    std::function<float (float x, float& previous)> run;
    std::function<double (double)> curve;
    std::function<double (double)> anti;
};

std::vector<SaturatorCase> saturatorCases()
{
    // The returned table outlives these locals, so the lambdas that use them capture by value.
    const auto tanhShape = [] (double v) { return std::tanh (v); };
    const auto soft = [] (double v) { return logCoshExact (v); };
    // Half the square is continuous even where the wrap jumps from 1 to -1, since both ends give
    // 0.5.
    const auto wrapAnti = [] (double v) { return wrapShape (v) * wrapShape (v) / 2.0; };

    return {
        {"tanh drive 1", [] (float x, float& p) { return adaaTanh (x, p, 1.0f); },
         [] (double u) { return tanhCurve (u, 1.0); }, [] (double u) { return tanhAnti (u, 1.0); }},
        {"tanh drive 0.5", [] (float x, float& p) { return adaaTanh (x, p, 0.5f); },
         [] (double u) { return tanhCurve (u, 0.5); }, [] (double u) { return tanhAnti (u, 0.5); }},
        {"post drive 1", [] (float x, float& p) { return postDriveShape (x, p, 1.0f); },
         [] (double u) { return Post (1.0).curve (u); }, [] (double u) { return Post (1.0).anti (u); }},
        {"post drive 0.5", [] (float x, float& p) { return postDriveShape (x, p, 0.5f); },
         [] (double u) { return Post (0.5).curve (u); }, [] (double u) { return Post (0.5).anti (u); }},
        {"soft 0.5", [] (float x, float& p) { return stageShape (x, 1, 0.5f, p); },
         [=] (double u) { return shapeCurve (u, 0.5, tanhShape); },
         [=] (double u) { return shapeAnti (u, 0.5, soft); }},
        {"fold 1", [] (float x, float& p) { return stageShape (x, 2, 1.0f, p); },
         [] (double u) { return shapeCurve (u, 1.0, foldShape); },
         [] (double u) { return shapeAnti (u, 1.0, foldAnti); }},
        {"wrap 0.75", [] (float x, float& p) { return stageShape (x, 3, 0.75f, p); },
         [] (double u) { return shapeCurve (u, 0.75, wrapShape); },
         [=] (double u) { return shapeAnti (u, 0.75, wrapAnti); }},
        {"asymmetric 1", [] (float x, float& p) { return stageShape (x, 4, 1.0f, p); },
         [] (double u) { return shapeCurve (u, 1.0, asymShape); },
         [] (double u) { return shapeAnti (u, 1.0, asymAnti); }},
    };
}

TEST (AdaaSaturators, HeldInputGivesTheCurveItselfWithoutDividingByZero)
{
    for (const auto& c : saturatorCases())
    {
        for (const float x : {-1.3f, -0.5f, 0.0f, 0.3f, 0.5f, 2.0f})
        {
            // With previous equal to x the difference quotient would be 0 / 0, so the saturator
            // has to fall back to the curve.
            float previous = x;
            const auto y = c.run (x, previous);
            EXPECT_NEAR (y, c.curve (x), 1.0e-6) << c.name << " at " << x;
            EXPECT_EQ (previous, x);
        }
    }

    // Spot values: fold and wrap at u = 0.5 and depth 1 (f = 5, v = 2.5).
    float p = 0.5f;
    // The fold of 2.5 is -0.5, and dividing by f = 5 gives -0.1; the wrap below gives 0.5 / 5 =
    // 0.1.
    EXPECT_NEAR (stageShape (0.5f, 2, 1.0f, p), -0.1f, 1.0e-6f);
    p = 0.5f;
    EXPECT_NEAR (stageShape (0.5f, 3, 1.0f, p), 0.1f, 1.0e-6f);
}

TEST (AdaaSaturators, MovingInputGivesTheDifferenceOfTheAntiderivative)
{
    struct Step
    {
        float from, to;
    };

    for (const auto& c : saturatorCases())
    {
        // The longer steps cross fold corners and wrap jumps: at depth 1, moving from 1.5 to -0.3
        // takes the fold's argument from 7.5 to -1.5. The last step is short, so its two
        // antiderivatives nearly cancel.
        for (const auto& s : {Step{0.2f, 0.7f}, Step{-0.9f, 0.4f}, Step{1.5f, -0.3f}, Step{0.05f, 0.06f}})
        {
            float previous = s.from;
            const auto y = c.run (s.to, previous);
            // Both ends are widened before subtracting, so the reference divides by the exact
            // distance between the two float inputs.
            const double expected = (c.anti (s.to) - c.anti (s.from)) / ((double)s.to - (double)s.from);
            EXPECT_NEAR (y, expected, 2.0e-5) << c.name << " from " << s.from << " to " << s.to;
            EXPECT_EQ (previous, s.to);
        }
    }
}

TEST (AdaaSaturators, SwitchedOffSaturatorsPassTheInputAndKeepTheirPrevious)
{
    float p = 0.9f;
    EXPECT_EQ (adaaTanh (0.3f, p, 0.0f), 0.3f);
    // A bypassed call still stores its input, replacing 0.9 here, so a later active call measures
    // its step from the latest sample.
    EXPECT_EQ (p, 0.3f);
    EXPECT_EQ (adaaTanh (0.4f, p, 1.0e-4f), 0.4f); // at the threshold it is still off
    EXPECT_EQ (postDriveShape (-0.2f, p, 0.0f), -0.2f);
    // Either shape 0 or a depth of 0 is enough to bypass the stage.
    EXPECT_EQ (stageShape (0.6f, 0, 1.0f, p), 0.6f);
    EXPECT_EQ (stageShape (0.7f, 2, 0.0f, p), 0.7f);
    EXPECT_EQ (p, 0.7f);
}

TEST (AdaaSaturators, PreparedCurvesWithTheirCacheMatchThePlainFunctions)
{
    std::mt19937 rng (7u);
    std::uniform_real_distribution<float> dist (-2.0f, 2.0f);

    AdaaState state;
    float previous = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float drive = i < 1000 ? 0.6f : 0.9f; // the drive change must not reuse the cache
        // Every seventeenth sample repeats the last input, which sends the cached version through
        // its held-input case too. This must be read before adaaTanh overwrites previous.
        const float x = (i % 17 == 0) ? previous : dist (rng);
        const auto expected = adaaTanh (x, previous, drive);
        // The curve object is rebuilt for each sample, so anything cached between samples has to
        // live in state.
        ASSERT_EQ (AdaaTanhCurve (drive) (x, state), expected) << i;
    }

    AdaaState shapeState;
    float shapePrevious = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        const float x = dist (rng);
        // The change at sample 500 moves f from 2.2 to 4.2, so an antiderivative kept from the old
        // depth no longer fits the previous input.
        const float depth = i < 500 ? 0.3f : 0.8f;
        const auto expected = stageShape (x, 2, depth, shapePrevious);
        ASSERT_EQ (StageShapeCurve<2> (depth) (x, shapeState), expected) << i;
    }
}

TEST (AdaaSaturators, FoldAndWrapGiveTheBitsOfTheirFmodDefinitions)
{
    // Comparing bit patterns tells -0 from 0, which == treats as equal.
    const auto bits = [] (double v) {
        std::uint64_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };
    const auto wrapAnti = [] (double v) { return wrapShape (v) * wrapShape (v) / 2.0; };

    // Whole periods either side of zero (fmod gives -0 there), the fold's corners, just beside
    // them, large and tiny inputs, then random ones over many magnitudes.
    std::vector<double> inputs {0.0, -0.0, 1.0, -1.0, 3.0, -3.0, 5.0, -5.0, -9.0, 7.0, 2.0, -2.0,
                                std::nextafter (3.0, 0.0), std::nextafter (-5.0, 0.0), -1.0 + 1.0e-16,
                                1.0e15 + 1.0, -1.0e15 - 3.0, 9.0e15, -9.0e15, 1.0e300, -1.0e300, 1.0e-300};
    std::mt19937 rng (11u);
    std::uniform_real_distribution<double> mantissa (-1.0, 1.0);
    // Exponents up to 60 pass 2^53, beyond which doubles cannot hold every integer and adding 1
    // may round away.
    std::uniform_int_distribution<int> exponent (-40, 60);
    for (int i = 0; i < 20000; ++i)
        inputs.push_back (std::ldexp (mantissa (rng), exponent (rng)));

    for (const double v : inputs)
    {
        EXPECT_EQ (bits (stageShapes::shape<2> (v)), bits (foldShape (v))) << v;
        EXPECT_EQ (bits (stageShapes::antiderivative<2> (v)), bits (foldAnti (v))) << v;
        EXPECT_EQ (bits (stageShapes::shape<3> (v)), bits (wrapShape (v))) << v;
        EXPECT_EQ (bits (stageShapes::antiderivative<3> (v)), bits (wrapAnti (v))) << v;
    }
}

TEST (AdaaSaturators, LogCoshIsExactAndNeverOverflows)
{
    for (const double u : {-3.0, -0.5, 0.0, 0.5, 3.0, 20.0})
        EXPECT_NEAR (logCosh (u), std::log (std::cosh (u)), 1.0e-12) << u;

    // std::cosh overflows a double at this size. For large |u|, log (cosh (u)) approaches |u| -
    // log (2), here about 999.307.
    EXPECT_NEAR (logCosh (1000.0), 1000.0 - std::log (2.0), 1.0e-9);
    EXPECT_NEAR (logCosh (-1000.0), 1000.0 - std::log (2.0), 1.0e-9);
}
} // namespace
} // namespace vantorel
