#pragma once

#include <cmath>
#include <complex>
#include <vector>

// Independent single-bin DFTs for the wavetable tests, so that spectra are not checked with the
// transform under test.
namespace vantorel::test
{
// Complex coefficient of harmonic h of one cycle of n samples, scaled so that a cycle
// A sin (2 pi h k / n + phi) gives magnitude A.
inline std::complex<double> harmonicOf (const float* cycle, int n, int h)
{
    const double w = -6.283185307179586 * h / n;
    std::complex<double> sum;
    for (int k = 0; k < n; ++k)
        sum += (double) cycle[k] * std::polar (1.0, w * k);
    return sum * (2.0 / n);
}

inline double amplitudeOf (const float* cycle, int n, int h)
{
    return std::abs (harmonicOf (cycle, n, h));
}

inline double rmsOf (const float* samples, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / n);
}

inline double peakOf (const float* samples, int n)
{
    double peak = 0.0;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));
    return peak;
}

// Largest amplitude among harmonics from..to (inclusive) of a cycle.
inline double largestAmplitude (const float* cycle, int n, int from, int to)
{
    double largest = 0.0;
    for (int h = from; h <= to; ++h)
        largest = std::max (largest, amplitudeOf (cycle, n, h));
    return largest;
}
} // namespace vantorel::test
