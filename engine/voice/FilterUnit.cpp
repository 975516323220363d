/*
 * Runs a filter node on one stereo sample at a time from plain settings. Each call turns the
 * settings into a block and a frame, refreshes the coefficients when due, and then runs the node's
 * kernel on the pair. process does all of this itself, while refresh and run split it for an owner
 * that sets the ramp length. Both ways share the node and a cached cutoff, which start over when
 * the sample rate changes.
 */
#include "engine/voice/FilterUnit.h"

#include <cmath>

namespace vantorel
{
// The position of -1 can't equal a clamped cutoff, so the next blockFor computes the frequency
// again.
void FilterUnit::reset() noexcept
{
    clearFilterNode (node);
    preparedRate = 0.0;
    position = -1.0f;
}

void FilterUnit::followRate (double sampleRate) noexcept
{
    // A new rate starts the unit over, so the next refresh is forced.
    if (sampleRate != preparedRate)
    {
        clearFilterNode (node);
        preparedRate = sampleRate;
        position = -1.0f;
    }
}

FilterNodeBlock FilterUnit::blockFor (const FilterUnitSettings& settings) noexcept
{
    const auto p = clamp01 (settings.cutoff);
    // The frequency is computed only when the position moves. Its limit also depends on the sample
    // rate, which is why followRate has to clear the position first.
    if (p != position)
    {
        position = p;
        positionHz = limitFilterCutoff (filterCutoffFromPosition (p), settings.sampleRate);
    }

    FilterNodeBlock block;
    block.cutoffHz = positionHz;
    block.model = settings.model;
    block.slope = settings.slope;
    block.oversampling = settings.oversampling;
    block.sampleRate = settings.sampleRate;
    block.noteless = true;
    return block;
}

void FilterUnit::refreshWith (const FilterNodeBlock& block, const FilterNodeFrame& frame,
                              const FilterUnitSettings& settings, int rampSteps) noexcept
{
    FilterNodeTargets targets;
    targets.cutoff = clamp01 (settings.cutoff);
    targets.resonance = clamp01 (settings.resonance);
    const auto amount = clamp01 (settings.amount);
    refreshFilterNode (node, block, frame, amount, targets, rampSteps);

    // The side pair follows the sample's cutoff, with the main k and ramp.
    if (!sidePairActive (frame.model))
        return;
    const auto& row = filterModel (frame.model);
    for (int c = 0; c < 2; ++c)
    {
        auto& hz = node.sideHz[c];
        auto& set = node.sideCoefficients[c];
        const auto target = limitFilterCutoff (block.cutoffHz * row.sideRatio * detuneRatio (frame.model, c, amount),
                                               block.sampleRate);
        // Starts from the target of the running ramp, so a cutoff move within the threshold keeps
        // that target and only k is renewed.
        auto g = set.gTarget;
        if (frame.force || std::abs (target - hz) > filterRetuneThreshold * hz)
        {
            hz = target;
            g = filterTangent (target, block.sampleRate);
        }
        // Reads the k target that refreshFilterNode has just set, so this has to follow that call.
        // Equal step counts let the side pair and the main set arrive together.
        set.setTargets (g, node.main.kTarget, rampSteps, frame.force);
    }
}

void FilterUnit::refresh (const FilterUnitSettings& settings, int rampSteps) noexcept
{
    followRate (settings.sampleRate);

    const auto block = blockFor (settings);
    const auto frame = beginFilterNodeSample (node, block, clamp01 (settings.character), clamp01 (settings.amount));
    refreshWith (block, frame, settings, rampSteps);
}

// Neither follows the rate nor refreshes, so refresh has to come first after a reset or a rate
// change.
void FilterUnit::run (const FilterUnitSettings& settings, float& left, float& right) noexcept
{
    const auto block = blockFor (settings);
    const auto amount = clamp01 (settings.amount);
    const auto frame = beginFilterNodeSample (node, block, clamp01 (settings.character), amount);
    runFilterNode (node, block, frame, 0.0f, amount, left, right, noPool);
}

void FilterUnit::process (const FilterUnitSettings& settings, float& left, float& right) noexcept
{
    followRate (settings.sampleRate);

    const auto block = blockFor (settings);
    const auto amount = clamp01 (settings.amount);
    const auto frame = beginFilterNodeSample (node, block, clamp01 (settings.character), amount);
    // The countdown stands first in the test so that it drops on every sample, including forced
    // ones.
    if (--node.refreshCountdown < 1 || frame.force)
        refreshWith (block, frame, settings, filterRefreshInterval);
    runFilterNode (node, block, frame, 0.0f, amount, left, right, noPool);
}
} // namespace vantorel
