#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// How a block effect reads its slot's parameters: the slot's 160 bound pointers (the on
// switch, then the 159 type parameters in catalogue order) plus the block's global modulation.
// Every value is normalised 0..1; an unbound pointer reads as 0 and missing modulation as 0.

namespace vantorel
{
struct FxSlotParams
{
    const std::atomic<float>* const* table = nullptr;         // 160 entries, entry 0 the on switch
    const std::atomic<float>* modulationOffsets = nullptr;    // one per destination (1367)
    const juce::AudioBuffer<float>* modulationBuffers = nullptr; // one channel per destination
    int slot = 0;

    // The on switch is above 0.5; unbound reads as off.
    bool isOn() const noexcept;

    // The raw value of parameter `index` of `type`, 0 when unbound.
    float value (int type, int index) const noexcept;

    // value + the block's modulation offset of its destination, clamped to 0..1.
    float modulated (int type, int index) const noexcept;

    // modulated() for the first `count` parameters of `type`, computing the offset once.
    void readModulated (int type, float* out, int count) const noexcept;

    // The modulation destination of parameter `index` of `type` in this slot.
    int destination (int type, int index) const noexcept;

    float offsetOf (int destination) const noexcept;

    // The per-sample modulation row of a destination, or null (length 0) when the buffer has
    // no channel for it.
    const float* modulationRow (int destination, int& length) const noexcept;
};

// The sub-sample count 1, 2 or 4 of the global "oversampling" choice ("Off", "2x", "4x").
int oversamplingFactorFromValue (float value) noexcept;
} // namespace vantorel
