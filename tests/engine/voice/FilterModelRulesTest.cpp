#include "engine/voice/FilterModelRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vantorel
{
namespace
{
TEST (FilterModelRules, AmountScaleLeavesTableDepthsAtTheMiddleAndTriplesThemAtTheTop)
{
    struct Case
    {
        float amount, expected;
    };
    for (const auto& c : {Case{-1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.25f, 0.5f}, Case{0.5f, 1.0f},
                          Case{0.75f, 2.0f}, Case{1.0f, 3.0f}, Case{2.0f, 3.0f}})
        EXPECT_FLOAT_EQ (amountScale (c.amount), c.expected) << c.amount;

    // Amount-scaled depths: table value at 0.5, gone at 0, tripled (then clamped) at 1.
    EXPECT_FLOAT_EQ (stageShapeAmount (18, 0.5f), 0.45f);
    EXPECT_FLOAT_EQ (stageShapeAmount (18, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (stageShapeAmount (18, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (stageShapeAmount (0, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (preDriveAmount (10, 0.0f, 0.5f), 0.55f);
    EXPECT_FLOAT_EQ (preDriveAmount (10, 0.2f, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ (sideLevel (26, 1.0f), -0.85f * 3.0f);
    EXPECT_FLOAT_EQ (combFeedbackFor (28, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ (combFeedbackFor (28, 1.0f), 0.95f);
    EXPECT_FLOAT_EQ (combFeedbackFor (0, 1.0f), 0.0f);
    EXPECT_TRUE (combActive (28));
    EXPECT_FALSE (combActive (41));
    EXPECT_TRUE (sidePairActive (13));
    EXPECT_FALSE (sidePairActive (0));
}

TEST (FilterModelRules, CharacterBlendAndCutoffCoupledResonance)
{
    EXPECT_FLOAT_EQ (characterBlend (0.3f, 0.5f), 0.3f);
    EXPECT_FLOAT_EQ (characterBlend (0.3f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (characterBlend (0.3f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ (characterBlend (0.3f, 0.75f), 0.8f);

    // "Frost" couples by 0.45: at the top cutoff and amount 0.5, 0.2 + 0.45 x 1 x 0.5 x 2.
    EXPECT_FLOAT_EQ (filterCharacterAmount (9, 0.2f, 1.0f, 0.5f), 0.65f);
    EXPECT_FLOAT_EQ (filterCharacterAmount (9, 0.2f, 0.5f, 1.0f), 0.2f);
    EXPECT_FLOAT_EQ (filterCharacterAmount (9, 0.2f, 0.0f, 0.5f), 0.0f);
    // "Rust" couples negatively; model 0 not at all; an out-of-range model reads row 42 or 0.
    EXPECT_FLOAT_EQ (filterCharacterAmount (19, 0.5f, 1.0f, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ (filterCharacterAmount (0, 0.4f, 1.0f, 1.0f), 0.4f);
    EXPECT_FLOAT_EQ (filterCharacterAmount (-5, 1.5f, 1.0f, 1.0f), 1.0f);
    // A negative amount gives no coupling.
    EXPECT_FLOAT_EQ (filterCharacterAmount (9, 0.2f, 1.0f, -1.0f), 0.2f);
}

TEST (FilterModelRules, ResonanceLaw)
{
    struct Case
    {
        float resonance, character;
        int model, stages;
        double expected;
    };

    const auto shared = [] (double q, int n)
    {
        const double m = std::pow (q / std::sqrt (1.0 - 1.0 / (4.0 * q * q)), 1.0 / n);
        return std::sqrt ((m * m + m * std::sqrt (m * m - 1.0)) / 2.0);
    };

    const Case cases[] = {
        {0.0f, 0.0f, 0, 1, 0.7},         // plain 12 dB low-pass
        {1.0f, 0.0f, 0, 1, 17.7},        // 17 r^2 + 0.7
        {1.0f, 1.0f, 0, 1, 17.7 * 1.45}, // post-drive rows gain up to 45 % with the character
        {1.0f, 1.0f, 6, 1, 17.7},        // the shelf has no post drive
        {1.0f, 0.0f, 3, 1, 8.5},         // linear rows 8 r + 0.5
        {1.0f, 0.0f, 3, 4, 8.5},         // and they do not share a cascade's peak
        {1.0f, 0.0f, 39, 1, 17.7},       // ladder 17.2 r^2 + 0.5
        {0.5f, 0.0f, 39, 1, 17.2 * 0.25 + 0.5},
        {0.0f, 0.0f, 0, 4, 0.7}, // at or below 1/sqrt(2) each stage keeps it
        {0.5f, 0.0f, 0, 2, shared (4.95, 2)},
        {1.0f, 0.0f, 0, 4, shared (17.7, 4)},
        {2.0f, 0.0f, 0, 1, 17.7}, // resonance clamped
    };

    for (const auto& c : cases)
        EXPECT_NEAR (filterQ (c.resonance, c.character, c.model, c.stages), c.expected, 1.0e-4 * c.expected)
            << "model " << c.model << " res " << c.resonance << " stages " << c.stages;

    // Just above 1/sqrt(2) the shared per-stage Q stays above it too.
    EXPECT_NEAR (filterQ (0.05f, 0.0f, 0, 4), shared (17.0 * 0.0025 + 0.7, 4), 1.0e-4);
}

TEST (FilterModelRules, StageMixOfTheBasicAndCharacterRows)
{
    // "Notch" at amount 0.5 is input - k bp; above 0.5 the dry weight falls to 0 at 1.
    EXPECT_FLOAT_EQ (mixStageOutput (3, 1.0f, 0.5f, 2.0f, 0.0f, 1, 0.5f), 1.0f - 0.25f);
    EXPECT_FLOAT_EQ (mixStageOutput (3, 1.0f, 0.5f, 2.0f, 0.0f, 1, 1.0f), -0.25f);
    // "Phase" at character 1: wet -1.3.
    EXPECT_FLOAT_EQ (mixStageOutput (5, 1.0f, 0.5f, 2.0f, 1.0f, 1, 0.5f), 1.0f - 1.3f * 0.25f);
    // "S&H": fixed dry 1, no wet, whatever the amount.
    EXPECT_FLOAT_EQ (mixStageOutput (38, 0.7f, 5.0f, 1.0f, 1.0f, 1, 1.0f), 0.7f);
    // A cascade takes the stage root: "Velvet" (2 stages) dry 0.25 (its own weight is already
    // final at amount 0.5), wet (0.75 + 0.25)^(1/2) - 0.25.
    EXPECT_FLOAT_EQ (mixStageOutput (8, 1.0f, 1.0f, 1.0f, 0.0f, 2, 0.5f), 0.25f + 0.75f);
    // At amount 0.75 the dry weight halves, per stage sqrt(0.5).
    EXPECT_NEAR (mixStageOutput (8, 1.0f, 0.0f, 1.0f, 0.0f, 2, 0.75f), 0.25f * std::sqrt (0.5f), 1.0e-6f);
    // Linear rows divide by Q, no smaller than 1e-4.
    EXPECT_FLOAT_EQ (mixStageOutput (4, 0.0f, 1.0f, 0.0f, 0.0f, 1, 0.5f), 1.0e4f);
}

TEST (FilterModelRules, DetuneLossAndBitReduction)
{
    // "Weave" detunes by 18 cents at amount 0.5: 9 down on the left, 9 up on the right.
    EXPECT_FLOAT_EQ (detuneRatio (28, 0, 0.5f), std::pow (2.0f, -9.0f / 1200.0f));
    EXPECT_FLOAT_EQ (detuneRatio (28, 1, 0.5f), std::pow (2.0f, 9.0f / 1200.0f));
    EXPECT_FLOAT_EQ (detuneRatio (28, 1, 1.0f), std::pow (2.0f, 27.0f / 1200.0f));
    EXPECT_FLOAT_EQ (detuneRatio (28, 1, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (detuneRatio (0, 1, 1.0f), 1.0f);

    EXPECT_NEAR (lowCutoffLossGain (40, 50.0f), std::pow (10.0, -8.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (lowCutoffLossGain (40, 20.0f), std::pow (10.0, -8.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (lowCutoffLossGain (40, 1000.0f),
                 std::pow (10.0, -8.0 * (1.0 - std::log2 (20.0) / std::log2 (400.0)) / 20.0), 1.0e-6);
    EXPECT_FLOAT_EQ (lowCutoffLossGain (40, 20000.0f), 1.0f);
    EXPECT_FLOAT_EQ (lowCutoffLossGain (39, 50.0f), 1.0f);

    EXPECT_FLOAT_EQ (reduceBits (38, 0.3f, 0.0f), 0.3f);  // 24 bits: untouched
    EXPECT_FLOAT_EQ (reduceBits (38, 0.3f, 1.0f), 0.25f); // 3 bits: quarters
    EXPECT_FLOAT_EQ (reduceBits (38, 0.4f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (reduceBits (23, -0.3f, 1.0f), -0.25f);
    EXPECT_FLOAT_EQ (reduceBits (0, 0.3f, 1.0f), 0.3f); // no sample-and-hold on the row
}

TEST (FilterModelRules, OversamplingTaps)
{
    struct Case
    {
        int model, stages, factor, expected;
    };
    for (const auto& c : {Case{0, 4, 1, 0}, Case{0, 1, 2, 14}, Case{0, 4, 4, 14}, Case{18, 4, 2, 35},
                          Case{24, 2, 4, 21}, Case{33, 1, 2, 14}, Case{42, 1, 4, 0}, Case{9, 4, 2, 14}})
        EXPECT_EQ (oversamplingTaps (c.model, c.stages, c.factor), c.expected) << "model " << c.model;
}

TEST (FilterModelRules, StagesAndCutoff)
{
    EXPECT_EQ (resolveFilterStages (0, 0), 1);
    EXPECT_EQ (resolveFilterStages (0, 3), 4); // basic rows follow the slope
    EXPECT_EQ (resolveFilterStages (7, 2), 3);
    EXPECT_EQ (resolveFilterStages (9, 0), 4); // character rows fix their own
    EXPECT_EQ (resolveFilterStages (8, 3), 2);
    EXPECT_EQ (resolveFilterStages (99, 3), 1); // clamped to "Vowel"

    EXPECT_FLOAT_EQ (filterCutoffFromPosition (0.0f), 20.0f);
    EXPECT_NEAR (filterCutoffFromPosition (0.5f), 600.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (filterCutoffFromPosition (1.0f), 18000.0f);
    EXPECT_FLOAT_EQ (filterCutoffFromPosition (1.0f, 2.0f), 18000.0f);
    EXPECT_FLOAT_EQ (filterCutoffFromPosition (0.0f, -2.0f), 20.0f);
    EXPECT_NEAR (filterCutoffFromPosition (0.5f, 1.0f), 1200.0f, 2.0e-3f);
    EXPECT_NEAR (filterPositionFromCutoff (600.0f), 0.5f, 1.0e-6f);

    EXPECT_FLOAT_EQ (filterTopHz (48000.0), 18000.0f);
    EXPECT_FLOAT_EQ (filterTopHz (32000.0), 14400.0f);
    EXPECT_FLOAT_EQ (filterTopHz (22050.0), 9922.5f);
    EXPECT_FLOAT_EQ (limitFilterCutoff (18000.0f, 22050.0), 9922.5f);
    EXPECT_FLOAT_EQ (limitFilterCutoff (5.0f, 22050.0), 20.0f);
}
} // namespace
} // namespace vantorel
