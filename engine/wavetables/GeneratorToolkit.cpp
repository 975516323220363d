/*
 * Turns a wave shape into a band-limited frame by moving the low bins of a large spectrum into a
 * small one, and supplies a windowed sine burst.
 */
#include "engine/wavetables/GeneratorToolkit.h"

#include "engine/core/DspMath.h"
#include "engine/wavetables/WavetableSignal.h"

#include <complex>

namespace vantorel
{
std::vector<float> renderOversampledCycle (const WaveShape& shape)
{
    const auto bigSize = (std::size_t) oversampledCycleSize;
    const auto frameSize = (std::size_t) wavetableFrameSize;

    std::vector<std::complex<double>> big (bigSize);
    for (std::size_t a = 0; a < bigSize; ++a)
        big[a] = std::complex<double> (shape ((double) a * (1.0 / (double) bigSize)), 0.0);

    fft (big, -1);

    std::vector<std::complex<double>> small (frameSize);
    for (std::size_t h = 1; h <= (std::size_t) maxFrameHarmonic; ++h)
    {
        // Each harmonic is copied with its mirror bin, which keeps the result real. Bins 0 and
        // 1024 stay zero.
        small[h] = big[h];
        small[frameSize - h] = big[bigSize - h];
    }
    big = {};

    fft (small, 1);

    std::vector<float> frame (frameSize);
    for (std::size_t n = 0; n < frameSize; ++n)
        frame[n] = (float) (small[n].real() * (1.0 / (double) bigSize));

    normaliseFrame (frame);
    return frame;
}

double formantGrain (double phase, double offset, double width, double cycles) noexcept
{
    const double p = frac (phase - offset);
    // A width of 0 also returns here, before the division.
    if (p >= width)
        return 0.0;

    const double u = p / width;
    return (0.5 - 0.5 * std::cos (twoPi * u)) * std::sin (twoPi * cycles * u);
}
} // namespace vantorel
