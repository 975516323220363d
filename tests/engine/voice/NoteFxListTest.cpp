/*
 * Checks which effect slots end up in the list of effects run per note. Each test fills a set of
 * atomics with normalised values, hands pointers to them to buildNoteFxList through the binding,
 * and compares the count, slot numbers and types that come back. The cases cover the choice by
 * type and note switch, the threshold and null handling of the switches, and the order and
 * decoding of a mixed set of slots.
 */
#include "engine/voice/NoteFxList.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vantorel
{
namespace
{
// Six slots of plain atomics standing in for the bound parameters.
struct SlotParameters
{
    // Every slot starts switched on with type value 0, which is not listed, so a test sees only
    // the slots it sets. The binding points into this same object, which must therefore outlive
    // its use.
    SlotParameters()
    {
        for (int s = 0; s < numFxSlots; ++s)
        {
            type[s].store (0.0f);
            note[s].store (0.0f);
            on[s].store (1.0f);
            binding.type[s] = &type[s];
            binding.note[s] = &note[s];
            binding.on[s] = &on[s];
        }
    }

    // Aims at the middle of the type's 1/26 step so that rounding cannot tip it into a neighbour:
    // type 21 stores 21.5 / 26, about 0.827.
    void setType (int slot, int fxType) { type[slot].store (((float)fxType + 0.5f) / 26.0f); }

    std::atomic<float> type[numFxSlots], note[numFxSlots], on[numFxSlots];
    NoteFxListBinding binding;
};

TEST (NoteFxList, ListsTheSlotsThatRunPerNote)
{
    const struct
    {
        int type;
        bool noteSwitch;
        bool listed;
    } cases[] = {
        {fxString, false, true}, {fxVowel, false, true},  {fxSub, false, true},     {fxPunch, false, true},
        {fxDrift, true, true},   {fxDrive, true, true},   {fxCrush, true, true},    {fxRuin, true, true},
        {fxRing, true, true},    {fxReson, true, true},   {fxShift, true, true},    {fxDrive, false, false},
        {fxCrush, false, false}, {fxShift, false, false}, {fxEmpty, true, false},   {fxDelay, true, false},
        {fxFilter, true, false}, {fxReverb, true, false}, {fxChorus, false, false}, {fxEq, true, false},
    };
    for (const auto& c : cases)
    {
        for (int slot : {0, 3, 5})
        {
            SlotParameters p;
            p.setType (slot, c.type);
            p.note[slot].store (c.noteSwitch ? 1.0f : 0.0f);
            const auto list = buildNoteFxList (p.binding);
            // Stops the test on a wrong count, before entry 0 is read.
            ASSERT_EQ (list.count, c.listed ? 1 : 0) << fxTypes[c.type].name << " in slot " << slot;
            if (c.listed)
            {
                EXPECT_EQ (list.slot[0], slot);
                EXPECT_EQ (list.type[0], c.type);
            }
            EXPECT_EQ (isPerNoteSlot (c.type, c.noteSwitch), c.listed) << fxTypes[c.type].name;
        }
    }
}

TEST (NoteFxList, SwitchesMustBeBoundAndAboveHalf)
{
    const struct
    {
        const char* name;
        float on, note;
        bool bindOn, bindNote, bindType;
        int type;
        bool listed;
    } cases[] = {
        {"on", 1.0f, 1.0f, true, true, true, fxDrive, true},
        {"off", 0.0f, 1.0f, true, true, true, fxDrive, false},
        {"on at exactly half", 0.5f, 1.0f, true, true, true, fxString, false},
        {"on just above half", 0.51f, 0.0f, true, true, true, fxString, true},
        {"on unbound", 1.0f, 1.0f, false, true, true, fxString, false},
        {"note at exactly half", 1.0f, 0.5f, true, true, true, fxRing, false},
        {"note unbound reads off", 1.0f, 1.0f, true, false, true, fxRing, false},
        {"note unbound, always per note", 1.0f, 1.0f, true, false, true, fxPunch, true},
        {"type unbound reads Empty", 1.0f, 1.0f, true, true, false, fxString, false},
    };
    for (const auto& c : cases)
    {
        SlotParameters p;
        p.setType (2, c.type);
        p.on[2].store (c.on);
        p.note[2].store (c.note);
        // The atomic keeps its stored value, 1 in the unbound rows, so only the null pointer can
        // change the result.
        if (!c.bindOn)
            p.binding.on[2] = nullptr;
        if (!c.bindNote)
            p.binding.note[2] = nullptr;
        if (!c.bindType)
            p.binding.type[2] = nullptr;
        EXPECT_EQ (buildNoteFxList (p.binding).count, c.listed ? 1 : 0) << c.name;
    }
}

TEST (NoteFxList, KeepsSlotOrderAndReadsTheTypeLikeTheChoice)
{
    SlotParameters p;
    p.type[0].store (1.0f);    // the top of the range is the last type, DRIFT
    p.type[1].store (0.0385f); // DRIVE
    p.note[1].store (1.0f);
    // DELAY is switched on but is not a per-note type, and SUB in slot 3 is one but is switched
    // off, so the list skips from slot 1 to slot 4.
    p.setType (2, fxDelay);
    p.setType (3, fxSub);
    p.on[3].store (0.0f);
    p.setType (4, fxVowel);
    p.type[5].store (21.99f / 26.0f); // STRING, up to the edge of VOWEL
    const auto list = buildNoteFxList (p.binding);
    ASSERT_EQ (list.count, 4);
    const int slots[] = {0, 1, 4, 5};
    // DRIFT is listed although its note switch is still 0; DRIVE needed its switch set.
    const int types[] = {fxDrift, fxDrive, fxVowel, fxString};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (list.slot[i], slots[i]) << i;
        EXPECT_EQ (list.type[i], types[i]) << i;
    }

    // Every slot per note fills the list.
    SlotParameters all;
    // PUNCH needs no note switch, so setting the type is enough.
    for (int s = 0; s < numFxSlots; ++s)
        all.setType (s, fxPunch);
    EXPECT_EQ (buildNoteFxList (all.binding).count, 6);
}
} // namespace
} // namespace vantorel
