#pragma once

#include "engine/voice/NoteFx.h"
#include "engine/voice/NoteFxList.h"

// A voice's six per-note effect slots: one state per rack slot index (so a slot keeps its sound
// when the list order changes) and one coefficient block per entry of this block's list.

namespace vantorel
{
class NoteFxBank
{
public:
    static constexpr int numSlots = numFxSlots;

    // Lends the voice's span of 4 x lineLength floats (slots 0 and 1 get lines) and resets all.
    void attachLines (float* span, int lineLength) noexcept;

    // Every slot to its reset values (the lines and random states are kept). A slot that has
    // not run since its last reset already holds them and is left alone.
    void resetAll() noexcept;

    // The note start's seed: slot i gets (seed XOR its constant) OR 1.
    void seedSlots (std::uint32_t seed) noexcept;

    // Takes this block's list: resets each slot whose listed type (0 when not listed) changed
    // and returns the number of entries. The coefficients still have to be set for each entry.
    int beginBlock (const NoteFxList* list) noexcept;

    int entryCount() const noexcept { return entries; }
    int entrySlot (int entry) const noexcept { return slots[entry]; }
    int entryType (int entry) const noexcept { return types[entry]; }
    void setCoefficients (int entry, const NoteFxCoefficients& c) noexcept
    {
        coefficients[entry] = c;
        runners[entry] = noteFxRunnerFor (c);
    }

    // The whole block set-up: noteHz is the note's frequency times its glide ratio; slotTables
    // the six slots' bound-pointer blocks from their first type parameter; read as for
    // readNoteFxParams (base plus the voice's block-rate modulation of a destination).
    template <typename Read>
    void update (const NoteFxList* list, float noteHz, double sampleRate,
                 const std::atomic<float>* const* const* slotTables, Read&& read) noexcept
    {
        const int n = beginBlock (list);
        const float f = noteHz > 1.0f ? noteHz : 1.0f;
        for (int i = 0; i < n; ++i)
        {
            const int s = slots[i];
            const auto params =
                readNoteFxParams (slotTables != nullptr ? slotTables[s] : nullptr, s, types[i], read);
            setCoefficients (i, computeNoteFxCoefficients (types[i], params, f, sampleRate));
        }
    }

    // A block of the voice's lane through the listed slots in list order, in place: each slot
    // runs the whole block through the kernel its coefficients chose.
    void process (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < entries; ++i)
            runners[i] (coefficients[i], states[slots[i]], left, right, numSamples);
    }

    // One stereo sample through the listed slots in list order.
    void process (float& left, float& right) noexcept
    {
        for (int i = 0; i < entries; ++i)
        {
            const auto& k = coefficients[i];
            auto& st = states[slots[i]];
            left = processNoteFx (k, st, 0, left);
            right = processNoteFx (k, st, 1, right);
            advanceNoteFx (k, st);
        }
    }

    // A listed slot still rings (the voice keeps sounding for it).
    bool rings() const noexcept;

    NoteFxState& state (int slot) noexcept
    {
        untouched[slot] = false;
        return states[slot];
    }
    const NoteFxState& state (int slot) const noexcept { return states[slot]; }
    const NoteFxCoefficients& entryCoefficients (int entry) const noexcept { return coefficients[entry]; }
    NoteFxState& entryState (int entry) noexcept { return states[slots[entry]]; }

    // One entry's block through its runner, in place (the entries run in list order).
    void runEntry (int entry, float* left, float* right, int numSamples) noexcept
    {
        runners[entry] (coefficients[entry], states[slots[entry]], left, right, numSamples);
    }

private:
    NoteFxState states[numSlots];
    NoteFxCoefficients coefficients[numSlots];
    NoteFxRunner runners[numSlots]{};
    int slots[numSlots]{};
    int types[numSlots]{};
    int lastType[numSlots]{};
    int entries = 0;
    // Reset and not handed out since; an entry may have run all the same (resetAll sees to it).
    bool untouched[numSlots]{};
};
} // namespace vantorel
