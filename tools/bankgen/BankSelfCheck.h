#pragma once

#include "BankAudition.h"
#include "BankMeasures.h"

// The measured check every factory sound must pass before the generator writes the bank: its
// loudness, how it sums to mono, whether its spectrum agrees with the words of its name and tags,
// and whether its macros, velocity and mod wheel each change what is heard (pressure, where the
// sound routes it, is measured too).

namespace vantorel::bankaudition
{
struct ControlFigures
{
    juce::String name;   // the macro's name, "velocity", "mod wheel" or "pressure"
    float levelDb = 0;   // loudness at 1 (or velocity 120) minus at 0 (velocity 40)
    float changeDb = 0;  // frame-by-frame spectral distance of the two takes
    float colourDb = 0;  // long-term spectral distance with the level taken out
    float brighter = 1;  // centroid ratio, 1 = unchanged
};

struct SelfCheck
{
    float loudness = 0, band = 0;
    float monoLossDb = 0, lowCorrelation = 1, sideToMidDb = -100;
    SpectrumShares shares;
    float tail = 0;
    float heldDriftDb = 0;
    float makeUpDb = 0;
    float peakBelowCeilingDb = 0;
    float nearCeiling = 0; // share of samples within 0.5 dB of the limiter's ceiling
    std::vector<float> kitPieces; // a kit's hit on each of its keys, loudness in LUFS
    std::vector<ControlFigures> controls;
    juce::StringArray failures;
};

// Whether a control moves the level by a dB or changes the spectrum frame by frame by 1.5 dB.
bool audible (const ControlFigures&);

// The most the generator may add to a recipe's own level to reach the bank's loudness.
constexpr float maximumMakeUpDb = 18.0f;

// Checks the sound in patchText (already levelled; makeUpDb is the gain the leveller added) from
// the category's phrase and probes of its controls, each rendered on a fresh processor. A kit
// passes its pieces' keys (kitKeys()): the phrase and probes strike each of them, and every
// piece must sound, none far louder than the rest.
SelfCheck selfCheck (const juce::String& patchText, const juce::String& name, const juce::StringArray& tags,
                     Category, float makeUpDb, const std::vector<int>& keys = {});
} // namespace vantorel::bankaudition
