/*
 * Checks how an effect slot's parameters are read through FxSlotParams: a base value comes through
 * the slot's pointer table, a modulation offset is added, and the sum is clamped to 0..1.
 * FxTestSlot supplies the values, offsets and pointers, and params() gives the view under test,
 * which follows later changes to the slot. Other tests cover missing pointers, the on switch, the
 * modulation rows of a buffer and the oversampling choice.
 */
#include "engine/effects/FxSlotParams.h"

#include "BlockEffectTestHelpers.h"

#include <gtest/gtest.h>

using namespace vantorel;
using namespace vantorel::test;

TEST (FxSlotParamsTest, ReadsTheSlotsTableAndItsModulation)
{
    FxTestSlot slot (3);
    slot.set (fxPitch, 2, 0.25f);
    slot.setOffset (fxPitch, 2, 0.5f);
    slot.set (fxEq, 8, 0.9f);
    slot.setOffset (fxEq, 8, 0.5f);
    slot.set (fxSquash, 0, 0.2f);
    slot.setOffset (fxSquash, 0, -0.7f);
    const auto p = slot.params();

    // Destination 327 + slot x 159 + offset (type) + index.
    EXPECT_EQ (p.destination (fxDrive, 0), 327 + 3 * 159);
    EXPECT_EQ (p.destination (fxPitch, 2), 327 + 3 * 159 + 88 + 2);
    EXPECT_EQ (p.destination (fxSquash, 5), 327 + 3 * 159 + 108 + 5);

    EXPECT_FLOAT_EQ (p.value (fxPitch, 2), 0.25f);
    EXPECT_FLOAT_EQ (p.modulated (fxPitch, 2), 0.75f);
    EXPECT_FLOAT_EQ (p.modulated (fxEq, 8), 1.0f);    // clamped above
    EXPECT_FLOAT_EQ (p.modulated (fxSquash, 0), 0.0f); // clamped below
    EXPECT_FLOAT_EQ (p.value (fxPitch, 7), 0.0f);       // beyond the type's parameters

    float values[9];
    p.readModulated (fxEq, values, 9);
    EXPECT_FLOAT_EQ (values[8], 1.0f);
}

TEST (FxSlotParamsTest, UnboundPointersReadAsZeroAndOff)
{
    FxTestSlot slot;
    slot.set (fxDrive, 2, 0.6f);
    slot.setOn (true);
    // The view is taken before the pointers are nulled below, so the later checks pass only if it
    // reads the slot's table live. Entry 0 is the on switch; fxDrive's parameter i sits at 1 + i.
    auto p = slot.params();
    EXPECT_TRUE (p.isOn());

    slot.pointers[0] = nullptr;
    slot.pointers[1 + 2] = nullptr;
    EXPECT_FALSE (p.isOn());
    EXPECT_FLOAT_EQ (p.value (fxDrive, 2), 0.0f);

    // A missing base counts as 0 and the offset still applies: 0 + 0.3 = 0.3.
    slot.setOffset (fxDrive, 2, 0.3f);
    EXPECT_FLOAT_EQ (p.modulated (fxDrive, 2), 0.3f);

    FxSlotParams empty;
    EXPECT_FALSE (empty.isOn());
    EXPECT_FLOAT_EQ (empty.modulated (fxEq, 0), 0.0f);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int length = -1;
    EXPECT_EQ (empty.modulationRow (400, length), nullptr);
    EXPECT_EQ (length, 0);
}

TEST (FxSlotParamsTest, OnSwitchIsAboveOneHalf)
{
    FxTestSlot slot;
    const auto p = slot.params();
    const std::pair<float, bool> cases[] = { { 0.5f, false }, { 0.5001f, true }, { 0.0f, false }, { 1.0f, true } };
    for (const auto& [value, on] : cases)
    {
        slot.values[0].store (value);
        EXPECT_EQ (p.isOn(), on) << value;
    }
}

TEST (FxSlotParamsTest, ModulationRowsExistOnlyForTheBuffersChannels)
{
    juce::AudioBuffer<float> rows (1367, 64);
    rows.clear();
    FxTestSlot slot;
    const auto p = slot.params (&rows);
    int length = 0;
    // Channel 1366 is the last of 1367, and the length is the buffer's 64 samples; one index
    // further gives null and 0.
    EXPECT_EQ (p.modulationRow (1366, length), rows.getReadPointer (1366));
    EXPECT_EQ (length, 64);
    EXPECT_EQ (p.modulationRow (1367, length), nullptr);
    EXPECT_EQ (length, 0);
}

TEST (FxSlotParamsTest, OversamplingChoiceGivesOneTwoOrFourSubSamples)
{
    // The cases fit a 0..1 range cut in thirds: 0.3334 is just past the first cut, 0.6667 just
    // past the second. Values outside take the nearest end.
    const std::pair<float, int> cases[] = { { 0.0f, 1 }, { 0.1667f, 1 }, { 0.3334f, 2 }, { 0.5f, 2 },
                                            { 0.6667f, 4 }, { 1.0f, 4 }, { -1.0f, 1 }, { 7.0f, 4 } };
    for (const auto& [value, factor] : cases)
        EXPECT_EQ (oversamplingFactorFromValue (value), factor) << value;
}
