#pragma once

#include "engine/voice/AdaaSaturators.h"
#include "engine/voice/FilterModelRules.h"
#include "engine/voice/FormantBank.h"
#include "engine/voice/Oversampling.h"
#include "engine/voice/SampleHold.h"
#include "engine/voice/ShortComb.h"
#include "engine/voice/StateSnap.h"
#include "engine/voice/SvfStage.h"

// One stereo filter unit running any of the 43 filter models: sample-and-hold and comb, pre
// drive, up to four cascaded state-variable stages with saturators between them, post drive and
// the side pair. The master filter and each FILTER effect slot own one; everything is audio-
// thread code that never allocates.
//
// Use, per block:
//   - processBlock() when the parameters are constant over the block: it refreshes the
//     coefficients every 16 samples, ramps them, runs both channels and snaps the states; or
//   - per sample: coefficientsDue() / refreshCoefficients(), stepCoefficients(), then process()
//     for channel 0 and channel 1, and snapStatesToZero() at block end. A user that ramps once
//     per block calls refreshCoefficients() once with rampSteps = the block length instead.
//
// The model, stage count and oversampling factor pick a sample kernel (a template instance for
// the stage count, factor and shape between stages); the amount and character give its derived
// constants. Each is recomputed only when its inputs change.

namespace vantorel
{
struct ModelFilterSettings
{
    int model = 0;
    int stages = 1;              // resolved with resolveFilterStages
    float cutoffPosition = 1.0f; // 0..1, 20 x 900^position Hz
    float resonance = 0.0f;
    float character = 0.0f; // before the amount's blend
    float amount = 0.5f;
    double sampleRate = 44100.0;
    int oversampling = 1; // setting 1, 2 or 4
};

struct ModelFilter
{
    // One sample of one channel with the unit's prepared voicing.
    using SampleKernel = float (*) (ModelFilter&, int channel, float x, float cutoffHz, double sampleRate);

    SvfStageState stage[maxFilterStages];
    SvfStageState side[2]; // channel c runs in the channel-c slots of side stage c
    SvfRamp main;          // the cascade's coefficients
    SvfRamp sideRamp[2];   // detuned down for channel 0, up for channel 1
    SampleHold hold;
    ShortComb comb;
    FormantBank formant;
    OversampledShaper preDrive[2];
    OversampledShaper postDrive[2];
    OversampledShaper between[maxFilterStages - 1][2]; // in front of stages 1..3

    // Zeroes the unit and marks its formant bank uninitialised, so the next Vowel sample sets
    // the bank at once.
    void reset() noexcept;

    // Counts down the refresh interval; true when this sample must refresh the coefficients,
    // also at once when the model, the stage count or the sample rate changed.
    bool coefficientsDue (int model, int stages, double sampleRate) noexcept;

    // New coefficient targets by the shared rules for a cutoff in Hz and a stage Q. The cutoff
    // is held at 20 .. min(18000, 0.45 x sampleRate); the tangents are recomputed only when
    // their frequency moved by more than 5e-4 of it. A model, stage-count or sample-rate change
    // (or force) sets the coefficients at once and gives the stages the row's responses;
    // otherwise they ramp over rampSteps samples.
    void refreshCoefficients (int model, int stages, float cutoffHz, float q, float amount, double sampleRate,
                              int rampSteps = filterRefreshInterval, bool force = false) noexcept;

    void stepCoefficients() noexcept
    {
        main.step();
        sideRamp[0].step();
        sideRamp[1].step();
    }

    // Voices the unit for these settings (as process does) and returns its sample kernel, for a
    // caller whose settings hold over a block: it then calls the kernel itself each sample,
    // stepCoefficients() first, channel 0 before channel 1.
    SampleKernel sampleKernel (int model, int stages, float character, float amount,
                               int oversampling) noexcept;

    // One output sample of one channel. stages is resolved; character is the blended character
    // (characterBlend); oversampling is the setting 1, 2 or 4. Channel 0 runs before channel 1
    // in each sample.
    float process (int model, int stages, int channel, float x, float cutoffHz, float character, float amount,
                   double sampleRate, int oversampling) noexcept;

    // A whole block in place with constant settings; right may be null for one channel.
    void processBlock (const ModelFilterSettings& settings, float* left, float* right,
                       int numSamples) noexcept;

    // Sets stage, side and formant states below 1e-15 in magnitude to 0.
    void snapStatesToZero() noexcept;

    // What the unit's current sample kernel was prepared for, and its derived constants.
    struct BlockContext;
    using BlockKernel = void (*) (ModelFilter&, float* left, float* right, int numSamples,
                                  const BlockContext&);

    struct Voicing
    {
        bool prepared = false;
        int model = 0, stages = 1, factor = 1;
        float character = 0.0f, amount = 0.0f;
        SampleKernel tick = nullptr;
        BlockKernel block = nullptr;

        bool sampleHold = false, comb = false, side = false, loss = false;
        float holdFactor = 0.0f;
        float bitSteps = 0.0f; // 2^(bits - 1), 0 for no bit reduction
        float combRatio[2] = {};
        float combFeedback = 0.0f;
        float sideLevel = 0.0f;
        float betweenDepth = 0.0f;
        StageMix mix;
        AdaaTanhCurve pre;
        PostDriveCurve post;
        float lossHz = -1.0f, lossGain = 1.0f;           // cached for the last cutoff
        float formantHz = -1.0f, formantPosition = 0.0f; // cached for the last cutoff
    };

    struct CoefficientCache
    {
        int model = -1, stages = -1;
        double sampleRate = 0.0;
        int countdown = 0;
        float tangentHz = 0.0f;      // the cutoff the main tangent was computed for
        float sideTangentHz[2] = {}; // the same for each side channel
    };

    Voicing voicing;
    CoefficientCache coefficients;

    void prepareVoicing (int model, int stages, int factor, float character, float amount) noexcept;
    void setVoicingAmounts (float character, float amount) noexcept;
};
} // namespace vantorel
