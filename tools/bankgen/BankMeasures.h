#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// What the bank's self-check reads from a rendered take: where its energy lies in frequency,
// how it survives a mono sum, how wide it is, and how far two takes of one sound differ.

namespace vantorel::bankaudition
{
struct SpectrumShares
{
    float centroidHz = 0;
    float below200 = 0;  // share of the energy below 200 Hz, 0..1
    float above1k = 0;
    float above5k = 0;
    float above10k = 0;
    float loudestBandHz = 0; // centre of the loudest third-octave band
};

// Long-term power spectrum of both channels together.
SpectrumShares spectrumShares (const juce::AudioBuffer<float>&);

// Gated loudness of the mono sum (L+R)/2 below the stereo take's, in dB (positive: the sum loses).
float monoLoss (const juce::AudioBuffer<float>&);
// Correlation of left and right below 150 Hz, -1..1; +1 when that band is silent.
float lowCorrelation (const juce::AudioBuffer<float>&);
// Energy of the side signal against the mid, in dB (-100 for a mono take).
float sideToMid (const juce::AudioBuffer<float>&);

// How far two takes of one sound lie apart: the RMS over successive frames and mel bands of the
// level differences (dB), counting only cells within 40 dB of either take's loudest.
float frameDistance (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&);
// The same on the long-term mel spectra with the overall level difference taken out: a change of
// colour rather than of level.
float colourDistance (const juce::AudioBuffer<float>&, const juce::AudioBuffer<float>&);

// Share of samples within `withinDb` of `ceiling` (a gain), 0..1.
float shareNearCeiling (const juce::AudioBuffer<float>&, float ceiling, float withinDb);

// The largest swing of the short-term level (400 ms windows, dB) between `fromSeconds` and
// `toSeconds` against its level at `fromSeconds`: negative when the sound fades, positive when it
// swells; the one with the larger magnitude.
float heldDrift (const juce::AudioBuffer<float>&, double fromSeconds, double toSeconds);
} // namespace vantorel::bankaudition
