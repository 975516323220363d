#include "engine/voice/EnvelopeTimes.h"

#include <cmath>

namespace vantorel
{
namespace
{
// NaN goes to 0 so that nothing downstream sees it.
float clampUnit (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}
} // namespace

float freeRateFromValue (float v) noexcept
{
    v = clampUnit (v);

    if (v <= 0.0f)
        return 0.0f;

    // 199999.98 is 100 / 0.0005 in single precision.
    return 0.0005f * std::pow (199999.98f, v);
}

float curveFromValue (float v) noexcept
{
    v = clampUnit (v);
    return v >= 0.5f ? 2.0f * v - 1.0f : (v - 0.5f) / 0.49f;
}

float envelopeCurveFromValue (float v) noexcept
{
    v = clampUnit (v);
    return v < 0.01f ? -100.0f : curveFromValue (v);
}
} // namespace vantorel
