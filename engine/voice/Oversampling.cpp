#include "engine/voice/Oversampling.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Modified Bessel function of the first kind, order 0, as its power series to k = 29.
double besselI0 (double y) noexcept
{
    double sum = 0.0, term = 1.0; // (y/2)^k / k!
    for (int k = 0; k < 30; ++k)
    {
        if (k > 0)
            term *= (y * 0.5) / (double)k;
        sum += term * term;
    }
    return sum;
}

OversamplingKernel buildKernel (int factor) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double beta = 7.0;

    OversamplingKernel kernel;
    kernel.factor = factor;
    kernel.taps = 8 * factor;

    const double centre = (kernel.taps - 1) * 0.5;
    const double n = factor;
    double taps[32] = {};
    double total = 0.0;

    for (int i = 0; i < kernel.taps; ++i)
    {
        const double x = i - centre;
        const double arg = pi * x / n;
        const double sinc = x == 0.0 ? 1.0 : std::sin (arg) / arg;
        const double r = x / centre;
        const double window = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / besselI0 (beta);
        taps[i] = sinc * window / n;
        total += taps[i];
    }

    for (int i = 0; i < kernel.taps; ++i)
        kernel.h[i] = (float)(taps[i] / total);

    // Scaling by the factor (a power of two) is exact, so the pre-scaled phases give the same
    // sums as scaling afterwards.
    for (int j = 0; j < factor; ++j)
        for (int k = 0; k < 8; ++k)
        {
            kernel.phase[j][k] = (float)factor * kernel.h[k * factor + j];
            kernel.byInput[k][j] = kernel.phase[j][k];
        }

    // The decimator reads high-rate output i, which is sub-sample factor - 1 - (i mod factor) of
    // the input floor(i / factor) back; that sub-sample reads input k further back.
    double linear[15] = {};
    for (int i = 0; i < kernel.taps; ++i)
        for (int k = 0; k < 8; ++k)
            linear[i / factor + k] += (double)kernel.h[i] * (double)kernel.phase[factor - 1 - i % factor][k];
    for (int d = 0; d < 15; ++d)
        kernel.linear[d] = (float)linear[d];

    return kernel;
}
} // namespace

const OversamplingKernel* oversamplingKernel (int factor) noexcept
{
    if (factor > 3)
    {
        static const OversamplingKernel fourTimes = buildKernel (4);
        return &fourTimes;
    }

    static const OversamplingKernel twice = buildKernel (2);
    return &twice;
}
} // namespace vantorel
