#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Rates, lengths and smoothing of the global LFOs, shared by the engine, the modulator editor
// and the state snapshot. Pure functions, callable from any thread.

namespace vantorel
{
struct LengthDivision
{
    const char* name;
    double beats;
};

constexpr int numLengthDivisions = 12;

// Tempo-synced rise lengths, shortest first.
extern const LengthDivision lengthDivisions[numLengthDivisions];

// 0.01 .. 60 Hz free (0 Hz at 0), or one cycle per sync division at the tempo.
double lfoRateHz (float x, bool synced, double bpm) noexcept;

double riseSecondsFromValue (float x, bool synced, double bpm) noexcept;
float delaySecondsFromValue (float x) noexcept;
float lfoSmoothingCoefficient (float smooth, float secondsPerSample) noexcept;

int syncDivisionIndex (float x) noexcept;
juce::String syncDivisionName (int index);
double syncDivisionBeats (int index) noexcept;

constexpr int lfoRandomShape = 31;
constexpr int numLfoStepCounts = 8;
extern const int lfoStepCounts[numLfoStepCounts];

enum LfoTrigger
{
    lfoTriggerFree = 0,
    lfoTriggerPhrase = 1,
    lfoTriggerNote = 2,
    lfoTriggerOneShot = 3,
    lfoTriggerHost = 4
};

enum LfoDirection
{
    lfoForward = 0,
    lfoReverse = 1,
    lfoPingPong = 2
};

struct LfoSettings
{
    float rateHz = 0.0f;
    float startPhase = 0.0f;
    float delaySeconds = 0.001f;
    float riseSeconds = 0.001f;
    float smooth = 0.0f;
    float smoothCoef = 1.0f;
    float amount = 1.0f;
    std::int32_t shape = 0;
    std::int32_t trigger = lfoTriggerFree;
    std::int32_t steps = 1;
    std::int32_t direction = lfoForward;
    std::uint8_t unipolar = 0;
    float rateValue = 0.0f;
    std::uint8_t synced = 0;
};
} // namespace vantorel
