#pragma once

#include "engine/core/ProcessorBindings.h"
#include "engine/effects/BlockEffects.h"
#include "engine/effects/CombReverb.h"
#include "engine/effects/FxSlotConfig.h"
#include "engine/effects/FxSlotDelayLines.h"
#include "engine/effects/RackSettings.h"
#include "engine/effects/RackSlotState.h"
#include "engine/effects/SilenceTracker.h"
#include "engine/modulation/RoutePlan.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The effect bus stage: the rack effects run on the serial lane and both buses, each entry's
// kernel over the whole block of its lane, then the bus block effects, REVERB and CONV run on
// their lanes, and the lanes are mixed back with sends, duck, width, pan and dry level. Owns
// its work buffers (allocated in prepare) and the per-slot rack state; the processor lends it
// the slots' delay lines, block-effect states, reverbs and convolution engines. Audio-thread
// code never allocates.

namespace vantorel
{
// What the processor lends the rack; each array has numFxSlots entries.
struct RackResources
{
    FxSlotDelayLines* lines = nullptr;
    BlockEffectSlot* blockEffects = nullptr;
    CombReverb* reverbs = nullptr;
    juce::dsp::Convolution* convolutions[numFxSlots] {}; // entries may be null

    // Called on the audio thread when a CONV slot wants a new response; it must only store the
    // values atomically and trigger the asynchronous update.
    void (*requestConvolution) (void* context, int slot, float size, float damp) noexcept = nullptr;
    void* requestContext = nullptr;
};

// The block's inputs beyond the main buffer.
struct RackBlock
{
    const RoutePlan* plan = nullptr;                  // null: no routes
    const juce::AudioBuffer<float>* busAInput = nullptr; // the voices' "fxa"
    const juce::AudioBuffer<float>* busBInput = nullptr; // the voices' "fxb"
    double tempo = 120.0;
    int oversampling = 1; // the global sub-sample count 1, 2 or 4
};

class EffectRack
{
public:
    void bind (const GlobalBindings* globals, const FxRackBindings* rack, const std::atomic<float>* modulationOffsets,
               const juce::AudioBuffer<float>* modulationBuffers, const RackResources& resources) noexcept;

    // Message thread: allocates the work buffers for the block size and resets every slot's
    // rack state and sleep flags. The lent delay lines must already be sized.
    void prepare (double sampleRate, int maximumBlockSize);

    // Returns one type's rack state of a slot to its initial values and clears its delay memory.
    void resetSlot (int slot, int type) noexcept;

    // The stage's entry, after the serial block slots; rack is the rack's reading of the slots.
    void processFxBus (juce::AudioBuffer<float>& main, int numSamples, const FxSlotConfig& rack,
                       const RackBlock& block) noexcept;

    RackSettings prepareRackSlots (const FxSlotConfig& rack, const RackBlock& block) noexcept;
    void processRackSamples (juce::AudioBuffer<float>& main, int numSamples, RackSettings& settings,
                             const FxSlotConfig& rack, const RackBlock& block) noexcept;
    void processRackLanes (juce::AudioBuffer<float>& main, int numSamples, const RackSettings& settings,
                           const FxSlotConfig& rack, const RackBlock& block) noexcept;

    // The sleep path: clears both bus sends and zeroes the bus meters.
    void clearForSleep() noexcept;

    // The outputs the silence tracker tests and the extra output buses carry.
    SilenceSignals silenceSignals() const noexcept;
    const juce::AudioBuffer<float>& dryOut() const noexcept { return dryOutBuffer; }
    const juce::AudioBuffer<float>& laneAOut() const noexcept { return laneAOutBuffer; }
    const juce::AudioBuffer<float>& laneBOut() const noexcept { return laneBOutBuffer; }
    const juce::AudioBuffer<float>& busASend() const noexcept { return busASendBuffer; }
    const juce::AudioBuffer<float>& busBSend() const noexcept { return busBSendBuffer; }
    float busMeter (int bus) const noexcept { return busMeters[bus & 1].load (std::memory_order_relaxed); }

    const RackSlotState& slotState (int slot) const noexcept { return states[slot]; }

    struct Entry
    {
        int type = 0, slot = 0, bus = 2; // bus 0 Bus A, 1 Bus B, 2 Series
    };
    // Up to six entries; returns the count and sets chainIndex.
    static int collectRackEntries (const FxSlotConfig& rack, bool chainAB, Entry (&entries)[numFxSlots],
                                   int& chainIndex) noexcept;

private:
    FxSlotParams slotParams (int slot) const noexcept;
    float offsetOf (int destination) const noexcept;
    float slotMixValue (int slot, int type, int index) const noexcept;
    void processLaneBlock (int slot, int type, juce::AudioBuffer<float>& lane, int numSamples,
                           const RackSlotSettings& settings) noexcept;
    void clearBuffer (juce::AudioBuffer<float>& buffer) noexcept;

    const GlobalBindings* globals = nullptr;
    const FxRackBindings* rackBindings = nullptr;
    const std::atomic<float>* offsets = nullptr;
    const juce::AudioBuffer<float>* modulationRows = nullptr;
    RackResources resources;
    double sampleRate = 44100.0;

    RackSlotState states[numFxSlots];
    juce::AudioBuffer<float> busA, busB, serialLane, scratch, busASendBuffer, busBSendBuffer, dryOutBuffer,
        laneAOutBuffer, laneBOutBuffer;
    std::atomic<float> busMeters[2] {};
};
} // namespace vantorel
