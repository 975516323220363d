/*
 * Scales a clamped knob position to 1/10000 st steps, then truncates to whole semitones.
 */
#include "processor/FineTune.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
int percentFromNormalised (float x) noexcept
{
    // NaN fails the first comparison and becomes 0.
    const float c = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    const int t = (int) std::round (c * 2019800.0f) - 1009900;
    return std::clamp (t / 10000, -100, 100);
}
} // namespace vantorel
