/*
 * Checks that initRackSlotSettings brings an array of numFxSlots blocks to fixed reset values. One
 * test compares the raw 32-bit words of each block with a table built by position, so it depends
 * on field order and size as well as on values. The other reads fields by name, which ties the
 * names to those values.
 */
#include "engine/effects/RackSlotSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vantorel
{
namespace
{
std::uint32_t floatWord (float v)
{
    // Comparing bit patterns is stricter than comparing floats: 0.0f and -0.0f are equal as floats
    // but differ as words. The copy through memcpy avoids the undefined behaviour of a pointer
    // cast.
    std::uint32_t w;
    std::memcpy (&w, &v, 4);
    return w;
}

TEST (RackSlotSettings, ResetWritesEveryFieldOfEverySlot)
{
    // The reset value of each field by its 1-based position; every other field is 0.
    std::uint32_t expected[numRackSlotSettingsFields] {};
    // Positions start at 1, so set (8, ...) writes expected[7]; position 0 would write before the
    // array.
    const auto set = [&expected] (int position, std::uint32_t word) { expected[position - 1] = word; };
    set (8, floatWord (0.25f));
    set (9, floatWord (1.0f));
    set (10, floatWord (1.0f));
    set (11, 4u);
    set (12, floatWord (0.15f));
    set (18, 4u);
    set (19, 1u);
    set (20, 1u);
    set (21, floatWord (1.0f));
    set (22, floatWord (1.0f));
    set (24, 0u); // a one-byte flag, false, with its padding
    set (36, floatWord (1.0f));
    set (41, 1u);
    set (42, floatWord (0.5f));
    set (50, floatWord (1.0f));
    set (65, floatWord (1.0f));

    RackSlotSettings blocks[numFxSlots];
    // A word the reset skips stays 0xA5A5A5A5, which matches no expected value.
    std::memset (static_cast<void*> (blocks), 0xA5, sizeof (blocks)); // a used state, down to the padding

    initRackSlotSettings (blocks);

    for (int slot = 0; slot < numFxSlots; ++slot)
    {
        std::uint32_t words[numRackSlotSettingsFields];
        std::memcpy (words, &blocks[slot], sizeof (words));
        for (int field = 0; field < numRackSlotSettingsFields; ++field)
            EXPECT_EQ (words[field], expected[field]) << "slot " << slot << " field " << field + 1;
    }
}

TEST (RackSlotSettings, NamedFieldsCarryTheirResetValues)
{
    RackSlotSettings blocks[numFxSlots];
    // These values differ from the reset values, so the checks below can't pass on leftovers.
    blocks[3].mix = 0.8f;
    blocks[3].pingPong = true;
    blocks[5].cutoff = 0.1f;
    initRackSlotSettings (blocks);

    const RackSlotSettings& s = blocks[3];
    EXPECT_EQ (s.mix, 0.0f);
    EXPECT_EQ (s.mixTarget, 0.0f);
    EXPECT_EQ (s.phaseOffset, 0.25f);
    EXPECT_EQ (s.toneCoefficient, 1.0f);
    EXPECT_EQ (s.polaritySign, 1.0f);
    EXPECT_EQ (s.stages, 4);
    EXPECT_EQ (s.centre, 0.15f);
    EXPECT_EQ (s.bits, 4);
    EXPECT_EQ (s.holdSamples, 1);
    EXPECT_EQ (s.delaySamples, 1);
    EXPECT_EQ (s.delayLeft, 1.0f);
    EXPECT_EQ (s.delayRight, 1.0f);
    EXPECT_FALSE (s.pingPong);
    EXPECT_EQ (s.hiCutCoefficient, 1.0f);
    EXPECT_EQ (s.model, 0);
    EXPECT_EQ (s.stageCount, 1);
    EXPECT_EQ (s.cutoff, 0.5f);
    EXPECT_EQ (s.resonance, 0.0f);
    EXPECT_EQ (s.width, 1.0f);
    EXPECT_EQ (s.damping, 1.0f);
    EXPECT_EQ (blocks[5].cutoff, 0.5f);
}
} // namespace
} // namespace vantorel
