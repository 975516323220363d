#include "processor/Proportions.h"

#include "engine/core/DspMath.h"

#include <cmath>

namespace vantorel
{
float logProportion (float v, float lo, float hi) noexcept
{
    if (! (lo > 0.0f) || ! (hi > 0.0f) || lo == hi)
        return 0.0f;

    // Written so that NaN lands on lo rather than passing through.
    if (! (v >= lo))
        v = lo;
    else if (v > hi)
        v = hi;

    return clampUnit (std::log (v / lo) / std::log (hi / lo));
}

float timeToProportion (float t) noexcept
{
    if (! (t > 0.0f))
        return 0.0f;

    t = t < 0.0005f ? 0.0005f : (t > 100.0f ? 100.0f : t);

    // The divisor stays in single precision (199999.98) so this inverts freeRateFromValue.
    const float span = 100.0f / 0.0005f;
    return clampUnit (std::log (t / 0.0005f) / std::log (span));
}
} // namespace vantorel
