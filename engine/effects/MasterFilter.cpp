/*
 * Runs the first two channels sample by sample through one shared filter unit and blends the
 * result with a delayed copy of the input. Settings are the bound parameter plus a modulation
 * offset, limited to 0..1; some are fixed for the block and others are rebuilt for each sample.
 * The dry rings and their write index persist between blocks, so the delay runs on across block
 * borders. bind() supplies the pointers, and without globals processing returns at once.
 */
#include "engine/effects/MasterFilter.h"

#include "engine/core/ModDestinations.h"
#include "engine/effects/FxSlotParams.h"

namespace vantorel
{
namespace
{
constexpr int destCutoff = destMasterFilterCutoff, destResonance = destMasterFilterResonance, destMix = destMasterFilterMix,
              destCharacter = destMasterFilterCharacter, destAmount = destMasterFilterAmount;

// Maps a 0..1 value to one of count equal steps. With count 4, 0.5 gives 2, while 1.0 gives 4 and
// is pulled back to 3.
int choiceIndex (ParamPtr p, float fallback, int count) noexcept
{
    const float x = paramOr (p, fallback);
    // Written as a negated comparison so that a NaN also lands here, before the cast to int, which
    // is undefined for NaN.
    if (! (x >= 0.0f))
        return 0;
    return juce::jmin (count - 1, (int) (juce::jmin (x, 1.0f) * (float) count));
}
} // namespace

void MasterFilter::bind (const GlobalBindings* g, const std::atomic<float>* modulationOffsets,
                         const juce::AudioBuffer<float>* modulationBuffers) noexcept
{
    globals = g;
    offsets = modulationOffsets;
    rows = modulationBuffers;
}

void MasterFilter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    unit.reset();
    lastModel = -1;
    lastStages = 0;
    lastDryDelay = 0;
    for (auto& ring : dryRing)
        std::fill (std::begin (ring), std::end (ring), 0.0f);
    dryWrite = 0;
}

float MasterFilter::offsetOf (int destination) const noexcept
{
    return offsets != nullptr ? offsets[destination].load (std::memory_order_relaxed) : 0.0f;
}

// Returns the per-sample modulation for a destination, or null when there is no such row or it is
// shorter than the block. The caller then uses the single offset for the whole block.
const float* MasterFilter::rowOf (int destination, int numSamples) const noexcept
{
    if (rows == nullptr || destination >= rows->getNumChannels() || rows->getNumSamples() < numSamples)
        return nullptr;
    return rows->getReadPointer (destination);
}

void MasterFilter::processMasterFilter (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    if (globals == nullptr || paramOr (globals->masterFilterOn, 0.0f) <= 0.5f)
        return;

    const int n = juce::jmin (numSamples, main.getNumSamples());
    const int channels = juce::jmin (2, main.getNumChannels());
    if (n <= 0 || channels == 0)
        return;

    const int model = choiceIndex (globals->masterFilterType, 0.19767442f, numFilterModels);
    const int slope = choiceIndex (globals->masterFilterSlope, 0.0f, 4);
    const int stages = resolveFilterStages (model, slope);
    const int factor = oversamplingFactorFromValue (paramOr (globals->oversampling, 0.0f));
    // The longest delay is one less than the ring length, because a delay of 64 would wrap round
    // to the sample just written.
    const int dryDelay = juce::jlimit (0, dryRingLength - 1, oversamplingTaps (model, stages, factor));
    const float mix = juce::jlimit (0.0f, 1.0f, paramOr (globals->masterFilterMix, 1.0f) + offsetOf (destMix));
    const float characterBase =
        juce::jlimit (0.0f, 1.0f, paramOr (globals->masterFilterCharacter, 0.0f) + offsetOf (destCharacter));

    const float cutoffValue = paramOr (globals->masterFilterCutoff, 1.0f);
    const float resValue = paramOr (globals->masterFilterRes, 0.0f);
    const float amountValue = paramOr (globals->masterFilterAmount, 0.5f);

    const float* cutoffRow = rowOf (destCutoff, n);
    const float* resRow = rowOf (destResonance, n);
    const float* amountRow = rowOf (destAmount, n);
    const float cutoffOffset = offsetOf (destCutoff), resOffset = offsetOf (destResonance),
                amountOffset = offsetOf (destAmount);

    lastModel = model;
    lastStages = stages;
    lastDryDelay = dryDelay;

    // The unit sets its coefficients at once on a model or stage change rather than ramp.
    FilterUnitSettings settings;
    settings.model = model;
    settings.slope = slope;
    settings.character = characterBase;
    settings.sampleRate = sampleRate;
    settings.oversampling = factor;

    // A buffer the voices left cleared still has a filter tail to ring out.
    float* out[2] = { main.getWritePointer (0), channels > 1 ? main.getWritePointer (1) : nullptr };

    for (int i = 0; i < n; ++i)
    {
        // A row replaces the block offset rather than adding to it. The sum is limited afterwards:
        // a value of 0.9 with modulation of 0.3 gives 1.0.
        settings.cutoff = juce::jlimit (0.0f, 1.0f, cutoffValue + (cutoffRow != nullptr ? cutoffRow[i] : cutoffOffset));
        settings.resonance = juce::jlimit (0.0f, 1.0f, resValue + (resRow != nullptr ? resRow[i] : resOffset));
        settings.amount = juce::jlimit (0.0f, 1.0f, amountValue + (amountRow != nullptr ? amountRow[i] : amountOffset));

        const float x[2] = { out[0][i], channels > 1 ? out[1][i] : 0.0f };
        // The unit gets its own copy to overwrite, since x is still needed as the dry signal. For
        // a mono buffer the second input is 0.
        float y[2] = { x[0], x[1] };
        unit.process (settings, y[0], y[1]);

        for (int ch = 0; ch < channels; ++ch)
        {
            dryRing[ch][dryWrite] = x[ch];
            // Adding the ring length keeps the left side of % from going negative: with the write
            // index at 2 and a delay of 5, the read index is 61.
            const float dry = dryDelay == 0 ? x[ch] : dryRing[ch][(dryWrite - dryDelay + dryRingLength) % dryRingLength];
            out[ch][i] = dry + mix * (y[ch] - dry);
        }
        // Moves once per sample, after the channel loop, so both rings share the same index.
        dryWrite = (dryWrite + 1) % dryRingLength;
    }

    unit.snapStates();
}
} // namespace vantorel
