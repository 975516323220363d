/*
 * Supplies inputs, parameters and measurements for testing effects that work on audio blocks. A
 * test fills a buffer with a sine or noise, sets values in an FxTestSlot, and passes the
 * FxSlotParams made by params() to the effect, often from inside processInBlocks. The result is
 * then measured as a tone, a spectrum or a peak, or compared with another buffer. FxSlotParams
 * refers to storage inside the FxTestSlot, so the slot has to outlive it.
 */
#pragma once

#include "engine/core/FxCatalogue.h"
#include "engine/effects/FxSlotParams.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// A slot's 160 parameter values and the modulation offsets, owned by the test, so an effect can
// be driven through the same accessor the dispatcher hands it.
namespace vantorel::test
{
constexpr double testSampleRate = 48000.0;
constexpr double pi = 3.141592653589793;

struct FxTestSlot
{
    // Every atomic gets an explicit value, since before C++20 a default-constructed one holds
    // none. The pointers refer to this object's own values; the atomic members make the struct
    // non-copyable, so they can't end up pointing into another slot.
    explicit FxTestSlot (int slotIndex = 0) : slot (slotIndex)
    {
        for (int i = 0; i < 160; ++i)
        {
            values[i].store (0.0f);
            pointers[i] = &values[i];
        }
        for (auto& o : offsets)
            o.store (0.0f);
    }

    void setOn (bool on) { values[0].store (on ? 1.0f : 0.0f); }
    // Value 0 is the on switch, so the types' parameters start at 1, each type at its own offset.
    // The index is not checked against fxParamCount; one too large reaches the next type's values.
    void set (int type, int index, float v) { values[1 + fxParamOffset (type) + index].store (v); }

    void setAll (int type, float v)
    {
        for (int i = 0; i < fxParamCount (type); ++i)
            set (type, i, v);
    }

    void setOffset (int type, int index, float m)
    {
        // Each slot takes 159 offsets, one fewer than its values because the on switch has none.
        // Slot 0 starts at 327 and slot 1 at 486; the array holds slots 0 to 5 whole, as 327 + 6 *
        // 159 = 1281 is within 1367.
        offsets[327 + slot * 159 + fxParamOffset (type) + index].store (m);
    }

    // Hands out references to the live arrays, not a snapshot, so values set afterwards are
    // visible through a view made earlier.
    FxSlotParams params (const juce::AudioBuffer<float>* modulationBuffers = nullptr) const
    {
        FxSlotParams p;
        p.table = pointers;
        p.modulationOffsets = offsets;
        p.modulationBuffers = modulationBuffers;
        p.slot = slot;
        return p;
    }

    int slot;
    std::atomic<float> values[160];
    const std::atomic<float>* pointers[160];
    std::atomic<float> offsets[1367];
};

// firstSample continues a tone across buffers: passing 512 for the second buffer of 512 samples
// joins it to the first without a jump. The phase is in radians.
inline void fillSine (juce::AudioBuffer<float>& buffer, int channel, double frequency, double amplitude,
                      double sampleRate = testSampleRate, int firstSample = 0, double phase = 0.0)
{
    auto* x = buffer.getWritePointer (channel);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        x[i] = (float) (amplitude * std::sin (2.0 * pi * frequency * (i + firstSample) / sampleRate + phase));
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, unsigned seed, float amplitude = 0.5f)
{
    // One generator runs through the channels in turn, so they differ from each other, yet the
    // same seed and buffer shape give the same noise again.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, dist (rng));
}

// Runs `process (block, numSamples)` over the buffer in blocks of blockSize, in place.
template <typename Process>
void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Process&& process)
{
    // The scratch block keeps its full size for a short last run: 5000 samples in blocks of 333
    // end with 5, and the rest of the block still holds older samples. The callback must therefore
    // go by its count argument. blockSize has to be positive or the loop would not advance.
    juce::AudioBuffer<float> block (buffer.getNumChannels(), blockSize);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            block.copyFrom (c, 0, buffer, c, start, n);
        process (block, n);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, start, block, c, 0, n);
    }
}

// Amplitude of the component at `frequency` in x[0..n), Hann-windowed so that neighbouring
// tones leak little; a sine of amplitude A reads A.
inline double toneAmplitude (const float* x, int n, double frequency, double sampleRate = testSampleRate)
{
    std::complex<double> sum;
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The window is zero at i = 0, so n = 1 would make windowSum zero and the result NaN; n
        // must be at least 2.
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
        sum += (double) x[i] * w * std::polar (1.0, -2.0 * pi * frequency * i / sampleRate);
        windowSum += w;
    }
    // A real sine splits into two halves at plus and minus its frequency and the sum catches one
    // of them, A / 2 times the window's sum, hence the factor 2. At frequency 0 there is no such
    // split and a constant reads double.
    return 2.0 * std::abs (sum) / windowSum;
}

inline double toDb (double gain)
{
    // The floor keeps silence finite: a gain of 0 reads -600 dB.
    return 20.0 * std::log10 (std::max (gain, 1.0e-30));
}

// Hann-windowed power spectrum of x[0..2^order), bins 0..N/2, scaled so a bin-centred sine of
// amplitude A reads A^2 at its bin.
inline std::vector<double> powerSpectrum (const float* x, int order)
{
    const int n = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the transform size;
    // the magnitudes come back at the front.
    std::vector<float> data ((size_t) (2 * n), 0.0f);
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / n);
        data[(size_t) i] = (float) (x[i] * w);
        windowSum += w;
    }
    fft.performFrequencyOnlyForwardTransform (data.data());

    std::vector<double> power ((size_t) (n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
    {
        // The same scaling is used for all bins, so a constant of level A reads 4 A^2 at bin 0.
        const double a = 2.0 * data[(size_t) k] / windowSum;
        power[(size_t) k] = a * a;
    }
    return power;
}

// The frequency of the strongest bin of a power spectrum, refined by a parabola through the
// log powers of its neighbours.
inline double peakFrequency (const std::vector<double>& power, int order, double sampleRate = testSampleRate)
{
    // The search leaves out the first and last bins so that best - 1 and best + 1 exist. The
    // spectrum needs at least three bins.
    size_t best = 1;
    for (size_t k = 1; k + 1 < power.size(); ++k)
        if (power[k] > power[best])
            best = k;

    const double a = std::log (power[best - 1] + 1e-30), b = std::log (power[best] + 1e-30),
                 c = std::log (power[best + 1] + 1e-30);
    const double denominator = a - 2.0 * b + c;
    // The parabola's peak lies towards the stronger neighbour: logs -2, 0, -1 give 0.5 * (-1) /
    // (-3), about 0.17 bins up. Three equal values make the denominator zero, and the bin itself
    // is used.
    const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return ((double) best + offset) * sampleRate / (double) (1 << order);
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}

// Compares bits, not values: +0 and -0 differ, while NaNs with the same bits match.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;
    return true;
}
} // namespace vantorel::test
