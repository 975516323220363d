/*
 * Runs one stereo filter unit through a kernel picked by model, stage count and oversampling
 * factor. Two caches feed that kernel: the voicing, which follows the model, character and amount,
 * and the coefficients, which follow cutoff, Q and sample rate. prepareVoicing rebuilds the whole
 * voicing and setVoicingAmounts just its amounts; the entry points call whichever is due before
 * the kernel runs. Per-sample callers refresh and step the coefficients themselves, while
 * processBlock leaves that to the block kernel.
 */
#include "engine/voice/ModelFilter.h"
#include "engine/voice/ModelFilterCascade.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
using namespace modelcascade;

// [stages - 1][factor 1, 2, 4]: the cascade kernels of each stage count and factor.
constexpr const ShapeRow* cascadeTable[maxFilterStages][3] = {{&kernels1At1, &kernels1At2, &kernels1At4},
                                                              {&kernels2At1, &kernels2At2, &kernels2At4},
                                                              {&kernels3At1, &kernels3At2, &kernels3At4},
                                                              {&kernels4At1, &kernels4At2, &kernels4At4}};

// One sample of the vowel bank. Both channels share its ramps, so channel 0 tunes and steps them
// and channel 1 only filters; running channel 1 first would use the previous sample's
// coefficients.
VANTOREL_ALWAYS_INLINE float formantTick (ModelFilter& f, int c, float x, float cutoffHz, double sampleRate)
{
    auto& v = f.voicing;

    if (c == 0)
    {
        // Read before clear, and passed on so that a fresh bank jumps to its tuning instead of
        // ramping over 64 samples.
        const bool force = !f.formant.initialised();
        if (force)
            f.formant.clear();

        // The position is converted again only when the cutoff differs, so a steady cutoff costs
        // one comparison per sample.
        if (cutoffHz != v.formantHz)
        {
            v.formantHz = cutoffHz;
            v.formantPosition = filterPositionFromCutoff (cutoffHz);
        }

        // refreshCoefficients stores damping as 1 / Q, so inverting the current k recovers Q,
        // including its ramp. The floor prevents a division by zero.
        const auto q = 1.0f / std::max (f.main.k, 1.0e-6f);
        f.formant.update (v.formantPosition, q, 0.0f, v.amount, sampleRate, 64, force);
        f.formant.step();
    }

    return f.formant.process (c, x);
}

// The row's response as a table column; a value outside the three runs as low pass, as the
// stage's own tick does.
size_t responseIndex (std::int32_t response) noexcept
{
    return response == filterBandPass ? 1 : (response == filterHighPass ? 2 : 0);
}

// One pair serves every stage count and factor, since the vowel path uses neither.
constexpr Kernels formantKernels = {&formantTick, &runBlock<&formantTick>};

// Maps factors 1, 2 and 4 to table columns 0, 1 and 2.
int factorIndex (int factor) noexcept
{
    return factor >= 4 ? 2 : (factor >= 2 ? 1 : 0);
}
} // namespace

// The fresh object has an unprepared voicing and a cached model of -1, so the next use voices the
// unit again and sets its coefficients without a ramp. Clearing the bank afterwards gives its
// stages their band-pass response.
void ModelFilter::reset() noexcept
{
    *this = ModelFilter{};
    formant.clear();
}

// Expects a clamped model and stage count: stages - 1 indexes the kernel table unchecked. The
// callers in this file clamp both first.
void ModelFilter::prepareVoicing (int model, int stages, int factor, float character, float amount) noexcept
{
    const auto& row = filterModel (model);
    auto& v = voicing;

    if (!v.prepared || v.model != model || v.stages != stages || v.factor != factor)
    {
        v.prepared = true;
        v.model = model;
        v.stages = stages;
        v.factor = factor;

        if (row.kind == FilterModelKind::Formant)
        {
            v.tick = formantKernels.tick;
            v.block = formantKernels.block;
            v.formantHz = -1.0f;
        }
        else
        {
            // A comb tuned to a note has no note here: that row runs as its plain cascade.
            const int shape = stages > 1 ? std::clamp ((int)row.stageShape, 0, 4) : 0;
            // For example, three stages at factor 2 with shape 2 and a band-pass response select
            // kernels3At2[2][1].
            const auto& kernels = (*cascadeTable[(size_t)(stages - 1)][(size_t)factorIndex (factor)])
                [(size_t)shape][responseIndex (row.response)];
            v.tick = kernels.tick;
            v.block = kernels.block;

            v.sampleHold = row.sampleHold > 0.0f;
            v.holdFactor = row.sampleHold;
            v.comb = combActive (model);
            v.side = sidePairActive (model);
            v.loss = row.lowCutoffLoss;
            // The cached loss gain also depends on the model but is keyed by cutoff alone, so a
            // new model at the same cutoff would otherwise keep the old gain.
            v.lossHz = -1.0f;

            // Saturators this path runs start clean when their factor changes.
            for (int c = 0; c < 2; ++c)
            {
                preDrive[c].prepareFactor (factor);
                postDrive[c].prepareFactor (factor);
                // Shape 0 kernels never run these saturators. Otherwise entry s - 1 sits in front
                // of stage s, so four stages use entries 0 to 2.
                if (shape != 0)
                    for (int s = 1; s < stages; ++s)
                        between[s - 1][c].prepareFactor (factor);
            }
        }
    }

    // Comes last because it reads the model, stage count and flags stored above.
    setVoicingAmounts (character, amount);
}

void ModelFilter::setVoicingAmounts (float character, float amount) noexcept
{
    auto& v = voicing;
    const auto model = v.model;
    const auto& row = filterModel (model);
    v.character = character;
    v.amount = amount;

    // The vowel kernel takes only the amount from these values, so the cascade constants can stay
    // stale; changing to a cascade model goes through prepareVoicing, which fills them.
    if (row.kind == FilterModelKind::Formant)
        return;

    // Only what the row uses, so a modulated amount costs little on the simple rows.
    if (v.sampleHold)
    {
        // Amount 0 gives 24 bits, which turns reduction off; 0.5 gives 13.5 bits; 1 gives 3 bits
        // and 2^2 = 4 steps per unit, so samples round to quarters.
        const auto bits = 24.0f - clamp01 (amount) * 21.0f;
        v.bitSteps = bits >= 23.5f ? 0.0f : std::exp2 (bits - 1.0f);
    }

    if (v.comb)
    {
        for (int c = 0; c < 2; ++c)
            v.combRatio[c] = row.combRatio * detuneRatio (model, c, amount);
        v.combFeedback = combFeedbackFor (model, amount);
    }

    v.pre = row.preDrive != 0.0f ? AdaaTanhCurve (preDriveAmount (model, 0.0f, amount)) : AdaaTanhCurve();
    v.post = row.postDrive ? PostDriveCurve (clamp01 (character)) : PostDriveCurve();
    v.betweenDepth = stageShapeAmount (model, amount);
    v.mix = stageMixFor (model, character, v.stages, amount);
    v.sideLevel = v.side ? sideLevel (model, amount) : 0.0f;
}

bool ModelFilter::coefficientsDue (int model, int stages, double sampleRate) noexcept
{
    const auto m = std::clamp (model, 0, numFilterModels - 1);
    const bool changed =
        coefficients.model != m || coefficients.stages != stages || coefficients.sampleRate != sampleRate;
    // The decrement stands first so that it happens on every call, changed or not. Only
    // refreshCoefficients reloads the countdown, so without that call the result stays true.
    return --coefficients.countdown < 1 || changed;
}

void ModelFilter::refreshCoefficients (int model, int stages, float cutoffHz, float q, float amount,
                                       double sampleRate, int rampSteps, bool force) noexcept
{
    const auto m = std::clamp (model, 0, numFilterModels - 1);
    const auto& row = filterModel (m);
    auto& cache = coefficients;

    if (cache.model != m || cache.stages != stages)
    {
        for (auto& s : stage)
            s.response = row.response;
        for (auto& s : side)
            s.response = row.sideResponse;
        force = true;
    }

    // Has to compare before the cache takes the new rate below.
    force = force || cache.sampleRate != sampleRate;
    cache.model = m;
    cache.stages = stages;
    cache.sampleRate = sampleRate;
    cache.countdown = filterRefreshInterval;

    // The threshold is relative: at 1000 Hz a move must exceed 0.5 Hz. lastHz changes only on a
    // retune, so small moves accumulate rather than get lost.
    const auto retuned = [force] (float hz, float& lastHz)
    {
        if (force || std::abs (hz - lastHz) > filterRetuneThreshold * lastHz)
        {
            lastHz = hz;
            return true;
        }
        return false;
    };

    const auto fc = limitFilterCutoff (cutoffHz, sampleRate);
    // Without a retune the previous target is passed again, which saves the tangent while k can
    // still change.
    const auto g = retuned (fc, cache.tangentHz) ? filterTangent (fc, sampleRate) : main.gTarget;
    const auto k = 1.0f / std::max (q, 0.05f);
    main.setTargets (g, k, rampSteps, force);

    if (row.sideRatio > 0.0f && row.sideGain != 0.0f)
    {
        for (int c = 0; c < 2; ++c)
        {
            // The limit applies after ratio and detune, so the side frequency itself stays in
            // range.
            const auto hz =
                limitFilterCutoff (cutoffHz * row.sideRatio * detuneRatio (m, c, amount), sampleRate);
            const auto gs =
                retuned (hz, cache.sideTangentHz[c]) ? filterTangent (hz, sampleRate) : sideRamp[c].gTarget;
            sideRamp[c].setTargets (gs, k, rampSteps, force);
        }
    }
}

// The kernel reads its constants from the unit's voicing, so a caller must ask again after
// changing a setting, not just keep the pointer.
ModelFilter::SampleKernel ModelFilter::sampleKernel (int model, int stages, float character, float amount,
                                                     int oversampling) noexcept
{
    const auto m = std::clamp (model, 0, numFilterModels - 1);
    const auto n = std::clamp (stages, 1, maxFilterStages);
    const auto factor = oversamplingFactor (oversampling);
    auto& v = voicing;

    if (!v.prepared || v.model != m || v.stages != n || v.factor != factor)
        prepareVoicing (m, n, factor, character, amount);
    else if (v.character != character || v.amount != amount)
        setVoicingAmounts (character, amount);

    return v.tick;
}

float ModelFilter::process (int model, int stages, int channel, float x, float cutoffHz, float character,
                            float amount, double sampleRate, int oversampling) noexcept
{
    return sampleKernel (model, stages, character, amount, oversampling) (*this, channel < 1 ? 0 : 1, x,
                                                                          cutoffHz, sampleRate);
}

void ModelFilter::processBlock (const ModelFilterSettings& settings, float* left, float* right,
                                int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    const auto m = std::clamp (settings.model, 0, numFilterModels - 1);
    const auto n = std::clamp (settings.stages, 1, maxFilterStages);
    const auto factor = oversamplingFactor (settings.oversampling);
    // Blended here because the settings hold the raw character, whereas process and sampleKernel
    // expect it already blended.
    const auto character = characterBlend (settings.character, settings.amount);
    const auto amount = clamp01 (settings.amount);

    BlockContext ctx;
    ctx.model = m;
    ctx.stages = n;
    ctx.cutoffHz = filterCutoffFromPosition (settings.cutoffPosition);
    ctx.q = filterQ (filterCharacterAmount (m, settings.resonance, settings.cutoffPosition, amount),
                     character, m, n);
    ctx.amount = amount;
    ctx.sampleRate = settings.sampleRate;

    auto& v = voicing;
    if (!v.prepared || v.model != m || v.stages != n || v.factor != factor)
        prepareVoicing (m, n, factor, character, amount);
    else if (v.character != character || v.amount != amount)
        setVoicingAmounts (character, amount);

    v.block (*this, left, right, numSamples, ctx);
    // Keeps decaying filter tails from lingering as ever smaller numbers, which can become slow
    // denormals.
    snapStatesToZero();
}

void ModelFilter::snapStatesToZero() noexcept
{
    for (auto& s : stage)
        snapStateToZero (s.state);
    for (auto& s : side)
        snapStateToZero (s.state);
    for (auto& s : formant.stage)
        snapStateToZero (s.state);
}
} // namespace vantorel
