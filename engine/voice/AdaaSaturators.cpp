/*
 * Derives the constants of the pre and post drive curves from a drive setting, and wraps the
 * saturators as plain functions of one sample. Each wrapper builds its curve anew and carries only
 * the last input between calls, so F(previous) is recomputed every time.
 */
#include "engine/voice/AdaaSaturators.h"

#include <algorithm>

namespace vantorel
{
AdaaTanhCurve::AdaaTanhCurve (float drive) noexcept
{
    const double c = std::clamp ((double)drive, 0.0, 1.0);
    bypassed = c <= 1.0e-4;
    key = c;
    d = 15.0 * c * c + 1.0;
    const double tanhD = std::tanh (d);
    invTanhD = 1.0 / tanhD;
    antiScale = 1.0 / (d * tanhD);
}

PostDriveCurve::PostDriveCurve (float drive) noexcept
{
    c = std::clamp ((double)drive, 0.0, 1.0);
    bypassed = c <= 0.0;
    key = c;
    e = 3.0 * c + 1.0;
    b = 0.35 * c;
    t = std::tanh (b);
    // The slope of tanh(e u + b) at 0 is (1 - t * t) * e, so dividing by it gives unit slope; at
    // full drive it is about 3.55.
    invM = 1.0 / std::max ((1.0 - t * t) * e, 1.0e-4);
}

float adaaTanh (float x, float& previous, float drive) noexcept
{
    AdaaState s;
    s.previous = previous;
    const auto y = AdaaTanhCurve (drive) (x, s);
    previous = s.previous;
    return y;
}

float postDriveShape (float x, float& previous, float drive) noexcept
{
    AdaaState s;
    s.previous = previous;
    const auto y = PostDriveCurve (drive) (x, s);
    previous = s.previous;
    return y;
}

float stageShape (float x, int type, float depth, float& previous) noexcept
{
    AdaaState s;
    s.previous = previous;
    float y;

    switch (type)
    {
    case 0:
        y = StageShapeCurve<0> (depth) (x, s);
        break;
    case 1:
        y = StageShapeCurve<1> (depth) (x, s);
        break;
    case 2:
        y = StageShapeCurve<2> (depth) (x, s);
        break;
    case 3:
        y = StageShapeCurve<3> (depth) (x, s);
        break;
    case 4:
        y = StageShapeCurve<4> (depth) (x, s);
        break;
    // Unless the depth is 0 or less, the identity still averages the input with the last one: 1
    // after 0 gives 0.5.
    default:
        y = StageShapeCurve<5> (depth) (x, s);
        break; // identity shape
    }

    previous = s.previous;
    return y;
}
} // namespace vantorel
