#pragma once

#include <complex>
#include <vector>

// Signal functions shared by the wavetable build and the frame generators: the FFT, the
// synthesis of one frame from sine partials, and the normalisers.

namespace vantorel
{
constexpr int wavetableFrameSize = 2048; // samples of one frame, one cycle
constexpr int maxFrameHarmonic = 1023;   // highest harmonic a frame may hold

// One sine component: contributes amplitude * sin (2 pi harmonic n / 2048 + phase) to sample n.
struct Partial
{
    double harmonic = 1.0;
    double amplitude = 0.0;
    double phase = 0.0; // radians
};

// In-place radix-2 transform of a power-of-two length; sign -1 is the forward transform
// (negative exponent), +1 the inverse. Neither direction scales.
void fft (std::vector<std::complex<double>>& data, int sign);

// One 2048-sample frame from a list of partials. Harmonics are rounded to the nearest integer
// (halves away from zero); those outside 1..1023 and zero amplitudes are skipped.
std::vector<float> renderPartials (const std::vector<Partial>& partials);

// Gain that brings a signal to peak 1.5 or RMS 0.5, whichever is reached first; 0 for silence.
double wavetableGain (double rms, double peak) noexcept;

void normaliseFrame (std::vector<float>& frame);

// One gain for a whole set of 2048-sample frames, so level differences between frames remain.
void normaliseTable (std::vector<float>& frames);

// Morph position of frame k in a bank of the given frame count: k / max(1, frames - 1).
double framePosition (int frameIndex, int frameCount) noexcept;
} // namespace vantorel
