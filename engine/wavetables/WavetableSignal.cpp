/*
 * Provides the signal steps behind the wavetables: an in-place Fourier transform, additive
 * synthesis of a frame from partials, and loudness normalisation. renderPartials fills a spectrum
 * and runs the inverse transform on it, while the normalisers measure peak and RMS and scale
 * through one shared gain rule.
 */
#include "engine/wavetables/WavetableSignal.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr std::size_t twiddleTableSize = 16384; // the largest transform the generators use

// exp (-2 pi i k / 16384) for k < 8192, built on first use. It is never destroyed: a builder
// thread of a processor the host never deleted may still be transforming while the process
// exits and runs the static destructors.
const std::vector<std::complex<double>>& twiddleTable()
{
    static const auto* const table = []
    {
        auto* t = new std::vector<std::complex<double>> (twiddleTableSize / 2);
        const double step = -6.283185307179586476925286766559 / (double) twiddleTableSize;
        for (std::size_t k = 0; k < t->size(); ++k)
            (*t)[k] = std::complex<double> (std::cos (step * (double) k), std::sin (step * (double) k));
        return t;
    }();
    return *table;
}
} // namespace

// Radix-2, so the length must be a power of two. Sign -1 is the forward transform and 1 the
// inverse; neither divides by the length, so callers scale where needed.
void fft (std::vector<std::complex<double>>& data, int sign)
{
    const auto n = data.size();
    if (n < 2)
        return;

    // Bit-reversal reordering: j counts upwards with its bits mirrored, and the i < j test swaps
    // each pair once instead of swapping it back.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j |= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    const auto& table = twiddleTable();
    const bool tabled = n <= twiddleTableSize;

    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const auto half = len / 2;
        // Steps through the shared table for shorter lengths: at len 8 the stride is 2048, so k =
        // 1 reads entry 2048, which is exp (-2 pi i / 8).
        const auto stride = tabled ? twiddleTableSize / len : 0;
        const double theta = (double) sign * twoPi / (double) len;

        // Twiddles from a table of exact values rather than a running product, so long
        // transforms keep full precision.
        for (std::size_t k = 0; k < half; ++k)
        {
            std::complex<double> w;
            if (tabled)
                w = sign < 0 ? table[k * stride] : std::conj (table[k * stride]);
            else
                w = std::complex<double> (std::cos (theta * (double) k), std::sin (theta * (double) k));

            for (std::size_t g = 0; g < n; g += len)
            {
                auto& a = data[g + k];
                auto& b = data[g + k + half];
                const auto t = w * b;
                b = a - t;
                a += t;
            }
        }
    }
}

std::vector<float> renderPartials (const std::vector<Partial>& partials)
{
    std::vector<std::complex<double>> spectrum ((std::size_t) wavetableFrameSize);

    for (const auto& p : partials)
    {
        // Fractional harmonics go to the nearest bin. The negated range test below also rejects
        // NaN.
        const double rounded = std::round (p.harmonic);
        if (! (rounded >= 1.0 && rounded <= (double) maxFrameHarmonic) || p.amplitude == 0.0)
            continue;

        const auto n = (std::size_t) rounded;
        // The conjugate pair of bins sums to amplitude * sin (2 pi n i / size + phase) after the
        // unscaled inverse transform, hence the halves.
        const double re = 0.5 * p.amplitude * std::sin (p.phase);
        const double im = 0.5 * p.amplitude * std::cos (p.phase);
        spectrum[n] += std::complex<double> (re, -im);
        spectrum[(std::size_t) wavetableFrameSize - n] += std::complex<double> (re, im);
    }

    fft (spectrum, 1);

    std::vector<float> frame ((std::size_t) wavetableFrameSize);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = (float) spectrum[i].real();

    return frame;
}

double wavetableGain (double rms, double peak) noexcept
{
    if (peak < 1.0e-9 || rms < 1.0e-9)
        return 0.0;

    return std::min (1.5 / peak, 0.5 / rms);
}

namespace
{
double peakOf (const float* samples, std::size_t count) noexcept
{
    double peak = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max (peak, (double) std::abs (samples[i]));
    return peak;
}

double rmsOf (const float* samples, std::size_t count) noexcept
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return std::sqrt (sum / (double) count);
}

void applyGain (std::vector<float>& samples, double gain) noexcept
{
    if (gain > 0.0)
        for (auto& s : samples)
            s = (float) ((double) s * gain);
}
} // namespace

void normaliseFrame (std::vector<float>& frame)
{
    if (frame.empty())
        return;

    applyGain (frame, wavetableGain (rmsOf (frame.data(), frame.size()), peakOf (frame.data(), frame.size())));
}

// Applies one gain to the whole table, from the loudest frame's RMS and the overall peak, so level
// differences between frames survive.
void normaliseTable (std::vector<float>& frames)
{
    if (frames.empty())
        return;

    const auto frameSize = (std::size_t) wavetableFrameSize;
    // At least 1, so a table shorter than one frame is still measured.
    const auto frameCount = std::max<std::size_t> (1, frames.size() / frameSize);

    double rms = 0.0;
    for (std::size_t f = 0; f < frameCount; ++f)
    {
        const auto start = f * frameSize;
        const auto count = std::min (frameSize, frames.size() - std::min (start, frames.size()));
        if (count > 0)
            rms = std::max (rms, rmsOf (frames.data() + start, count));
    }

    applyGain (frames, wavetableGain (rms, peakOf (frames.data(), frames.size())));
}

double framePosition (int frameIndex, int frameCount) noexcept
{
    // Runs from 0 at the first frame to 1 at the last; a single frame divides by 1 and gives 0.
    return (double) frameIndex / (double) std::max (1, frameCount - 1);
}
} // namespace vantorel
