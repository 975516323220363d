#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

// Stepped-sine measurement of a linear filter: a sine runs until the filter has settled, then
// the output is projected onto the sine and cosine over a whole number of periods, which gives
// the complex gain at that frequency.

namespace vantorel::test
{
// Processes a block of one channel in place.
using BlockProcess = std::function<void (float* samples, int numSamples)>;

inline constexpr double pi = 3.14159265358979323846;

inline std::complex<double> measureGain (const BlockProcess& process, double hz, double sampleRate,
                                         double settleSeconds = 0.3, double amplitude = 0.25)
{
    constexpr int blockSize = 256;
    const auto settle = (long)(settleSeconds * sampleRate);
    const auto cycles = std::ceil (8192.0 * hz / sampleRate);
    const auto measured = (long)std::lround (cycles * sampleRate / hz);
    const double w = 2.0 * pi * hz / sampleRate;

    std::vector<float> block (blockSize);
    double sumSin = 0.0, sumCos = 0.0;

    for (long start = 0; start < settle + measured; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
            block[(size_t)i] = (float)(amplitude * std::sin (w * (double)(start + i)));

        process (block.data(), blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = start + i;
            if (t < settle || t >= settle + measured)
                continue;
            sumSin += block[(size_t)i] * std::sin (w * (double)t);
            sumCos += block[(size_t)i] * std::cos (w * (double)t);
        }
    }

    const double scale = 2.0 / (amplitude * (double)measured);
    return {sumSin * scale, sumCos * scale};
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1.0e-12));
}

inline double measureGainDb (const BlockProcess& process, double hz, double sampleRate,
                             double settleSeconds = 0.3)
{
    return toDb (std::abs (measureGain (process, hz, sampleRate, settleSeconds)));
}

// The frequency of the largest measured gain in [lowHz, highHz]: a logarithmic grid, then a
// golden-section search around its best point. `fresh` makes a new filter for each measurement.
inline double findPeakHz (const std::function<BlockProcess()>& fresh, double lowHz, double highHz,
                          double sampleRate, double& peakDb, double settleSeconds = 0.5)
{
    const auto gainAt = [&] (double hz) { return measureGainDb (fresh(), hz, sampleRate, settleSeconds); };

    constexpr int points = 24;
    double bestHz = lowHz, bestDb = -1.0e9;
    const double step = std::pow (highHz / lowHz, 1.0 / (points - 1));
    for (int i = 0; i < points; ++i)
    {
        const auto hz = lowHz * std::pow (step, i);
        const auto db = gainAt (hz);
        if (db > bestDb)
        {
            bestDb = db;
            bestHz = hz;
        }
    }

    double a = bestHz / step, b = bestHz * step;
    const double ratio = 0.6180339887498949;
    double c = b - (b - a) * ratio, d = a + (b - a) * ratio;
    double gc = gainAt (c), gd = gainAt (d);
    for (int i = 0; i < 18; ++i)
    {
        if (gc > gd)
        {
            b = d;
            d = c;
            gd = gc;
            c = b - (b - a) * ratio;
            gc = gainAt (c);
        }
        else
        {
            a = c;
            c = d;
            gc = gd;
            d = a + (b - a) * ratio;
            gd = gainAt (d);
        }
    }

    peakDb = std::max (gc, gd);
    return gc > gd ? c : d;
}
} // namespace vantorel::test
