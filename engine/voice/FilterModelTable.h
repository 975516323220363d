#pragma once

#include <cstdint>

// The one vocabulary of filter models shared by the voice filters, the master filter and
// the FILTER effect. The row index is the value of every filter-type choice, and the row's
// short name is its choice text, so the order is part of the stored patch format.

namespace vantorel
{
enum FilterResponse : std::int32_t
{
    filterLowPass = 0,
    filterBandPass = 1,
    filterHighPass = 2
};

// Saturator between cascaded stages.
enum FilterStageShape : std::int32_t
{
    stageShapeNone = 0,
    stageShapeSoft = 1,
    stageShapeFold = 2,
    stageShapeWrap = 3,
    stageShapeAsymmetric = 4
};

enum class FilterModelKind : std::int32_t
{
    Cascade = 0,
    NoteComb = 1,
    Formant = 2
};

struct FilterModel
{
    const char* name;         // short name, the choice text
    std::int32_t response;    // FilterResponse every cascaded stage takes
    float dryGain;            // weight of a stage's input in its output
    float wetGain;            // weight of the filtered signal at character 0
    bool linearResonance;     // linear resonance, filtered signal divided by Q (normalised band-pass)
    float wetGainFull;        // weight of the filtered signal at character 1
    bool postDrive;           // character drives the post saturator and raises Q by up to 45 %
    const char* description;  // e.g. "Frost \xB7 HP 48dB" (Latin-1 middle dot); null for rows 0..7
    std::int32_t stages;      // fixed stage count 1, 2 or 4; 0 = from the slope choice
    float preDrive;           // pre-saturator depth, scaled by the amount
    std::uint8_t isCharacter; // 1 for the character models, which the type picker marks
    std::int32_t sideResponse;
    float sideRatio;         // side cutoff = main cutoff x ratio; side pair runs when > 0 and sideGain != 0
    float sideGain;          // scaled by the amount; may be negative
    float resonanceTrack;    // how much resonance follows cutoff
    std::int32_t stageShape; // FilterStageShape
    float stageShapeDepth;   // scaled by the amount
    float sampleHold;        // > 0: sample-and-hold at sampleHold x cutoff plus bit reduction
    float combRatio;         // > 0 with combFeedback != 0: short comb at cutoff x ratio
    float combFeedback;      // at amount scale 1
    float detuneCents;       // stereo detune at amount scale 1, split half down left, half up right
    float sweepSemitones;    // per-note decaying sweep of side pair and comb (voice filter only)
    float sweepMs;           // time constant of that sweep
    bool ladder;             // ladder resonance law
    bool lowCutoffLoss;      // level falls toward low cutoffs
    FilterModelKind kind;
    const char* amountLabel; // caption of the Amount knob
    bool fixedDry;           // the amount does not lower the dry weight
};

constexpr int numFilterModels = 43;

extern const FilterModel filterModels[numFilterModels];

// The row of a model index, clamped to the table (negative gives row 0).
const FilterModel& filterModel (int model) noexcept;
} // namespace vantorel
