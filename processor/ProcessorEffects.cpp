/*
 * Turns the normalised slot parameters into a per-block configuration and uses it to process the
 * main buffer in place, each slot feeding the next. runSeriesSlots reads the configuration, lets
 * trackSlotTypes reset what a changed slot leaves behind, and only then processes. lastRackType
 * carries the previous block's types between calls.
 */
#include "processor/VantorelProcessor.h"

// The effect slots as the mix sees them: each block reads the six slots' type, lane and per-note
// switch, resets a slot whose type changed, and runs the serial lane's block effects in slot order.

namespace
{
int indexFromValue (vantorel::ParamPtr p, int count) noexcept
{
    const float x = vantorel::paramOr (p, 0.0f);
    // The negated test sends NaN to index 0 along with negative values. With a count of 3, 0.5
    // gives index 1, and 1.0 would give 3 but is held at 2.
    if (! (x >= 0.0f))
        return 0;
    return juce::jmin (count - 1, (int) (juce::jmin (x, 1.0f) * (float) count));
}
} // namespace

void VantorelProcessor::readFxSlotConfig (FxSlotConfig& config) const noexcept
{
    for (int s = 0; s < vantorel::numFxSlots; ++s)
    {
        config.type[s] = indexFromValue (globals.fxSlotType[s], vantorel::numFxTypes);
        config.lane[s] = indexFromValue (globals.fxSlotLane[s], 3);
        config.perNote[s] = vantorel::paramOr (globals.fxSlotNote[s], 0.0f) > 0.5f ? 1 : 0;
    }
}

void VantorelProcessor::readRackSlotConfig (FxSlotConfig& config) const noexcept
{
    readFxSlotConfig (config);
    for (int s = 0; s < vantorel::numFxSlots; ++s)
    {
        // A slot that runs per note looks empty here, so its effect is not applied to the mix a
        // second time.
        if (vantorel::runsPerNote (config.type[s], config.perNote[s] != 0))
        {
            config.type[s] = 0;
            config.perNote[s] = 0;
        }
    }
}

void VantorelProcessor::trackSlotTypes (const FxSlotConfig& rackConfig) noexcept
{
    for (int s = 0; s < vantorel::numFxSlots; ++s)
    {
        if (rackConfig.type[s] == lastRackType[s])
            continue;
        const int previous = lastRackType[s];
        lastRackType[s] = rackConfig.type[s];
        // The outgoing type is the one reset, so its old tail is not heard if the slot later
        // returns to it. Moving a slot to per-note counts as a change to type 0.
        resetEffectState (s, previous);
    }
}

void VantorelProcessor::runSeriesSlots (juce::AudioBuffer<float>& main, int numSamples) noexcept
{
    FxSlotConfig rackConfig;
    readRackSlotConfig (rackConfig);
    trackSlotTypes (rackConfig);

    for (int s = 0; s < vantorel::numFxSlots; ++s)
    {
        const int type = rackConfig.type[s];
        // Types with a nonzero rack entry and slots in other lanes are passed over here, though
        // their type changes were tracked above.
        if (type != 0 && vantorel::fxTypes[type].rack == 0 && rackConfig.lane[s] == 0)
            processFxSlot (s, type, main, numSamples);
    }
}

void VantorelProcessor::processFxSlot (int slot, int type, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const vantorel::FxSlotParams params { rack.slots[slot], modMatrix.modulationOffsets(), &modRouter.getModulationBuffers(),
                                          slot };
    const int oversampling =
        vantorel::oversamplingFactorFromValue (vantorel::paramOr (globals.oversampling, 0.0f));
    vantorel::processBlockEffect (type, blockEffects[slot], buffer, numSamples, params, oversampling);
}

void VantorelProcessor::resetEffectState (int slot, int type) noexcept
{
    if (slot < 0 || slot >= vantorel::numFxSlots)
        return;
    blockEffects[slot].reset (type);
    effectRack.resetSlot (slot, type);
}
