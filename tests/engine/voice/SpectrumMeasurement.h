#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

// Averaged power spectrum of a long signal (Welch: Hann-windowed, half-overlapping segments),
// and the band sums the noise tests read from it.

namespace vantorel::test
{
class PowerSpectrum
{
public:
    PowerSpectrum (const std::vector<float>& signal, double sampleRate, int order = 15)
        : size (1 << order), rate (sampleRate), power ((size_t)(size / 2 + 1), 0.0)
    {
        juce::dsp::FFT fft (order);
        std::vector<float> frame ((size_t)(2 * size));
        std::vector<float> window ((size_t)size);
        for (int i = 0; i < size; ++i)
            window[(size_t)i] =
                0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float)i / (float)size);

        int frames = 0;
        for (size_t start = 0; start + (size_t)size <= signal.size(); start += (size_t)size / 2)
        {
            std::fill (frame.begin(), frame.end(), 0.0f);
            for (int i = 0; i < size; ++i)
                frame[(size_t)i] = signal[start + (size_t)i] * window[(size_t)i];
            fft.performRealOnlyForwardTransform (frame.data(), true);
            for (int k = 0; k <= size / 2; ++k)
            {
                const double re = frame[(size_t)(2 * k)], im = frame[(size_t)(2 * k + 1)];
                power[(size_t)k] += re * re + im * im;
            }
            ++frames;
        }

        for (auto& p : power)
            p /= (double)std::max (1, frames);
    }

    double binHz() const { return rate / size; }

    // Sum of the bins whose centre lies in [lo, hi) Hz.
    double band (double lo, double hi) const
    {
        double sum = 0.0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const double f = (double)k * binHz();
            if (f >= lo && f < hi)
                sum += power[k];
        }
        return sum;
    }

    // Mean power per bin in [lo, hi) Hz, so bands of different widths compare as densities.
    double density (double lo, double hi) const
    {
        double sum = 0.0;
        int bins = 0;
        for (size_t k = 1; k < power.size(); ++k)
        {
            const double f = (double)k * binHz();
            if (f >= lo && f < hi)
            {
                sum += power[k];
                ++bins;
            }
        }
        return bins > 0 ? sum / bins : 0.0;
    }

    double total() const { return band (0.0, rate); }

    // Centre of the third-octave band (1 kHz x 2^(k/3)) holding the most power, from 20 Hz up.
    double loudestThirdOctave() const
    {
        double best = 0.0, bestCentre = 0.0;
        for (int k = -17; k <= 13; ++k)
        {
            const double centre = 1000.0 * std::pow (2.0, k / 3.0);
            const double p = band (centre * std::pow (2.0, -1.0 / 6.0), centre * std::pow (2.0, 1.0 / 6.0));
            if (p > best)
            {
                best = p;
                bestCentre = centre;
            }
        }
        return bestCentre;
    }

private:
    int size;
    double rate;
    std::vector<double> power;
};

inline double decibels (double powerRatio)
{
    return 10.0 * std::log10 (std::max (powerRatio, 1.0e-30));
}
} // namespace vantorel::test
