#pragma once

#include "engine/core/AlwaysInline.h"
#include "engine/voice/FilterModelTable.h"

#include <algorithm>

// What a filter-model row means for the signal: the amount and character laws, the resonance
// law, the per-stage output mix and the coefficient rules every user of a model shares (the
// voice filter nodes, the master filter and the FILTER effect). "Amount" and "character" are
// normalised 0..1; model indexes are clamped to the table.

namespace vantorel
{
constexpr int maxFilterStages = 4;
constexpr float filterMinHz = 20.0f;
constexpr float filterMaxHz = 18000.0f;
constexpr int filterRefreshInterval = 16;        // samples between coefficient refreshes, and ramp length
constexpr float filterRetuneThreshold = 5.0e-4f; // relative frequency move that recomputes a tangent

// 0, 0.5, 1 map to 0, 1, 3: twice the amount below 0.5, then 4 per unit above it.
float amountScale (float amount) noexcept;

// The character as the amount pushes it: clamp01(character + (amountScale(amount) - 1) / 2).
float characterBlend (float character, float amount) noexcept;

// The resonance with the model's cutoff coupling applied: clamp01(res) when the row's
// resonanceTrack is 0, else moved by resonanceTrack x amountScale(amount) x (cutoff - 0.5) x 2.
// cutoffPosition is the normalised cutoff 0..1.
float filterCharacterAmount (int model, float resonance, float cutoffPosition, float amount) noexcept;

// The Q of each cascaded stage for a resonance 0..1 and a character (resonance law).
float filterQ (float resonance, float character, int model, int stages) noexcept;

float preDriveAmount (int model, float drive, float amount) noexcept;
float stageShapeAmount (int model, float amount) noexcept;
float sideLevel (int model, float amount) noexcept;
bool sidePairActive (int model) noexcept;
bool combActive (int model) noexcept;
float combFeedbackFor (int model, float amount) noexcept;

// Stereo detune of the side pair and comb: channel 0 goes down by half, channel 1 up by half.
float detuneRatio (int model, int channel, float amount) noexcept;

// 1 unless the row loses level toward low cutoffs: -8 dB at 50 Hz rising to 0 dB at 20 kHz.
float lowCutoffLossGain (int model, float cutoffHz) noexcept;

// Bit depth of the sample-and-hold rows, 24 bits (no change) at amount 0 down to 3 at 1.
float reduceBits (int model, float x, float amount) noexcept;

// Latency in samples of a filter unit's oversampled saturators at that factor, for callers
// that delay a dry signal to stay aligned with the filtered one.
int oversamplingTaps (int model, int stages, int factor) noexcept;

// The weights one cascaded stage mixes its input and its filtered signal with. They depend on
// the amount and character only, so owners compute them when those move, not per sample.
struct StageMix
{
    float dry = 0.0f;
    float wet = 1.0f;
    bool divideByQ = false; // normalised band-pass: the filtered signal is divided by Q first
};

StageMix stageMixFor (int model, float character, int stages, float amount) noexcept;

// wet x filtered' + dry x input, where filtered' is filtered divided by max(q, 1e-4) for the
// normalised rows; k is the stage's 1/Q.
VANTOREL_ALWAYS_INLINE float applyStageMix (const StageMix& mix, float input, float filtered,
                                            float k) noexcept
{
    if (mix.divideByQ)
        filtered *= (k < 1.0e4f ? k : 1.0e4f);

    return mix.wet * filtered + mix.dry * input;
}

float mixStageOutput (int model, float input, float filtered, float q, float character, int stages,
                      float amount) noexcept;

// Coefficient rules.

// Cascaded stages: the row's own count (at most 4), else slope index 0..3 plus one.
int resolveFilterStages (int model, int slope) noexcept;

// 20 x 900^position Hz, shifted by octaves, clamped to 20..18000 Hz.
float filterCutoffFromPosition (float position, float octaves = 0.0f) noexcept;

// The inverse: ln(max(cutoffHz, 20) / 20) / ln(900), not clamped above.
float filterPositionFromCutoff (float cutoffHz) noexcept;

// Highest cutoff a stage is tuned to: 18 kHz, or 0.45 x sampleRate when that is lower, so the
// tangent of the coefficient stays far below Nyquist at 22.05 to 32 kHz.
// Inline: the filter nodes limit their swept side frequencies every sample.
inline float filterTopHz (double sampleRate) noexcept
{
    return std::max (filterMinHz, std::min (filterMaxHz, (float)(0.45 * sampleRate)));
}

// cutoffHz clamped to 20 .. filterTopHz(sampleRate).
inline float limitFilterCutoff (float cutoffHz, double sampleRate) noexcept
{
    return std::clamp (cutoffHz, filterMinHz, filterTopHz (sampleRate));
}

// tan(pi x cutoffHz / max(sampleRate, 1)), the stage coefficient g for an already limited cutoff.
float filterTangent (float cutoffHz, double sampleRate) noexcept;
} // namespace vantorel
