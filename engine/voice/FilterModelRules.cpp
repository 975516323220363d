/*
 * Turns a row of the model table and the normalised controls into the numbers a filter runs on: Q,
 * drive and shaping depths, mix weights, cutoffs and latency. The functions keep no state and look
 * their row up by index, so they can be called in any order. Most amount-dependent laws go through
 * amountScale, and mixStageOutput applies the weights stageMixFor works out.
 */
#include "engine/voice/FilterModelRules.h"

#include "engine/core/DspMath.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr double pi = 3.14159265358979323846;
} // namespace

float amountScale (float amount) noexcept
{
    const auto a = clamp01 (amount);
    // Both slopes meet at 1 for amount 0.5, so a row's depths apply as written at the midpoint;
    // 0.75 doubles them.
    return a < 0.5f ? 2.0f * a : 4.0f * (a - 0.5f) + 1.0f;
}

float characterBlend (float character, float amount) noexcept
{
    // Amount 0.5 leaves the character alone, and 0.75 moves 0.3 to 0.8.
    return clamp01 (clamp01 (character) + (amountScale (amount) - 1.0f) * 0.5f);
}

float filterCharacterAmount (int model, float resonance, float cutoffPosition, float amount) noexcept
{
    const auto r = clamp01 (resonance);
    const auto track = filterModel (model).resonanceTrack;

    if (track == 0.0f)
        return r;

    // The shift is zero at cutoff position 0.5. Resonance 0.5 with track 0.45, amount 0.5 and
    // position 0.75 gives 0.725.
    return clamp01 (r + track * amountScale (amount) * (clamp01 (cutoffPosition) - 0.5f) * 2.0f);
}

float filterQ (float resonance, float character, int model, int stages) noexcept
{
    const auto& row = filterModel (model);
    const double r = clamp01 (resonance);

    double q;
    if (row.linearResonance)
        q = 8.0 * r + 0.5;
    else if (row.ladder)
        q = 17.2 * r * r + 0.5;
    else
        q = 17.0 * r * r + 0.7;

    // A negative character skips this lift, while a full one raises 17.7 to about 25.7.
    if (row.postDrive && character >= 0.0f)
        q *= 1.0 + 0.45 * std::min ((double)character, 1.0);

    const double butterworth = 1.0 / std::sqrt (2.0);

    // A cascade shares the single stage's peak: the per-stage peaks multiply up to it.
    if (stages > 1 && !row.linearResonance && q > butterworth)
    {
        // The peak of a resonant second-order low-pass is q / sqrt(1 - 1 / (4 q^2)). Its root by
        // stage count is one stage's share, and the return below solves the same formula back for
        // Q. A q of 8 over two stages peaks at about 8.02, so 2.83 per stage, which needs a Q near
        // 2.79.
        const double g = std::max (1.0 - 1.0 / (4.0 * q * q), 1.0e-6);
        const double m = std::pow (q / std::sqrt (g), 1.0 / (double)stages);

        // A peak of 1 corresponds to exactly this Q, so the result has no jump here.
        if (m <= 1.0)
            return (float)butterworth;

        return (float)std::sqrt ((m * m + m * std::sqrt (std::max (m * m - 1.0, 0.0))) * 0.5);
    }

    return (float)q;
}

float preDriveAmount (int model, float drive, float amount) noexcept
{
    return clamp01 (amountScale (amount) * filterModel (model).preDrive + clamp01 (drive));
}

float stageShapeAmount (int model, float amount) noexcept
{
    const auto& row = filterModel (model);
    if (row.stageShape == stageShapeNone)
        return 0.0f;

    return clamp01 (amountScale (amount) * row.stageShapeDepth);
}

// Not clamped: a gain of 0.85 reaches 2.55 at full amount, and a negative gain keeps its sign.
float sideLevel (int model, float amount) noexcept
{
    return filterModel (model).sideGain * amountScale (amount);
}

bool sidePairActive (int model) noexcept
{
    const auto& row = filterModel (model);
    return row.sideRatio > 0.0f && row.sideGain != 0.0f;
}

bool combActive (int model) noexcept
{
    const auto& row = filterModel (model);
    return row.combRatio > 0.0f && row.combFeedback != 0.0f;
}

float combFeedbackFor (int model, float amount) noexcept
{
    const auto& row = filterModel (model);
    if (row.combRatio <= 0.0f)
        return 0.0f;

    // Keeping the magnitude below 1 lets the feedback die away; a row value of 0.8 meets the limit
    // near amount 0.55.
    return std::clamp (amountScale (amount) * row.combFeedback, -0.95f, 0.95f);
}

float detuneRatio (int model, int channel, float amount) noexcept
{
    const auto d = amountScale (amount) * filterModel (model).detuneCents;
    if (d == 0.0f)
        return 1.0f;

    const auto half = channel > 0 ? 0.5f : -0.5f;
    return std::exp2 (d * half / 1200.0f);
}

float lowCutoffLossGain (int model, float cutoffHz) noexcept
{
    if (!filterModel (model).lowCutoffLoss)
        return 1.0f;

    // The scale is logarithmic: 1 kHz lies halfway between 50 Hz and 20 kHz and loses 4 dB.
    const auto b = clamp01 (std::log2 (std::max (cutoffHz, 50.0f) / 50.0f) / std::log2 (400.0f));
    return std::pow (10.0f, -8.0f * (1.0f - b) / 20.0f);
}

float reduceBits (int model, float x, float amount) noexcept
{
    if (filterModel (model).sampleHold <= 0.0f)
        return x;

    const auto bits = 24.0f - clamp01 (amount) * 21.0f;
    if (bits >= 23.5f)
        return x;

    // One bit goes to the sign, so 3 bits give 4 steps per unit and 0.3 becomes 0.25.
    const auto steps = std::exp2 (bits - 1.0f);
    return std::round (x * steps) / steps;
}

int oversamplingTaps (int model, int stages, int factor) noexcept
{
    const auto& row = filterModel (model);
    if (factor <= 1 || row.kind == FilterModelKind::Formant)
        return 0;

    // 7 samples for each oversampled saturator in the path: pre, post and any between stages.
    const int between = row.stageShape != stageShapeNone ? std::max (stages - 1, 0) : 0;
    // Four shaped stages give 7 x (2 + 3) = 35 samples, four unshaped ones 14.
    return 7 * (2 + between);
}

StageMix stageMixFor (int model, float character, int stages, float amount) noexcept
{
    const auto& row = filterModel (model);
    StageMix mix;
    mix.divideByQ = row.linearResonance;

    // Unless fixed, the dry weight holds up to amount 0.5 and then fades to zero at 1.
    auto dry =
        row.fixedDry ? row.dryGain : row.dryGain * (1.0f - 2.0f * std::max (clamp01 (amount) - 0.5f, 0.0f));

    // Each stage of a cascade takes its root of the overall dry and wet weights.
    const auto root = 1.0f / (float)std::max (stages, 1);
    if (row.dryGain != 0.0f && stages > 1)
        dry = row.dryGain * std::pow (std::max (dry / row.dryGain, 0.0f), root);

    auto wet = row.wetGain + (row.wetGainFull - row.wetGain) * clamp01 (character);
    // The root is taken of wet plus dry, the gain where the filtered signal equals the input. Wet
    // 3 and dry 1 over two stages give sqrt(4) - 1 = 1, so each stage doubles. A sum of zero or
    // less has no usable root and keeps its wet weight.
    if (stages > 1 && row.dryGain != 0.0f && wet + row.dryGain > 0.0f)
        wet = std::pow (wet + row.dryGain, root) - row.dryGain;

    mix.dry = dry;
    mix.wet = wet;
    return mix;
}

float mixStageOutput (int model, float input, float filtered, float q, float character, int stages,
                      float amount) noexcept
{
    const auto mix = stageMixFor (model, character, stages, amount);
    if (mix.divideByQ)
        filtered /= std::max (q, 1.0e-4f);

    return mix.wet * filtered + mix.dry * input;
}

int resolveFilterStages (int model, int slope) noexcept
{
    const auto fixed = filterModel (model).stages;
    if (fixed > 0)
        return std::min (fixed, maxFilterStages);

    return std::clamp (slope + 1, 1, maxFilterStages);
}

float filterCutoffFromPosition (float position, float octaves) noexcept
{
    const auto hz = filterMinHz * std::pow (900.0f, position) * std::exp2 (octaves);
    return std::clamp (hz, filterMinHz, filterMaxHz);
}

float filterPositionFromCutoff (float cutoffHz) noexcept
{
    // The floor maps cutoffs under 20 Hz to position 0 and keeps the logarithm defined.
    return std::log (std::max (cutoffHz, filterMinHz) / filterMinHz) / std::log (900.0f);
}

float filterTangent (float cutoffHz, double sampleRate) noexcept
{
    return (float)std::tan (pi * (double)cutoffHz / std::max (sampleRate, 1.0));
}
} // namespace vantorel
