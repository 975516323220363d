#include "engine/voice/NoteFxBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace vantorel
{
namespace
{
NoteFxList listOf (std::initializer_list<std::pair<int, int>> entries)
{
    NoteFxList list;
    for (const auto& e : entries)
    {
        list.slot[list.count] = e.first;
        list.type[list.count] = e.second;
        ++list.count;
    }
    return list;
}

// Every parameter at one value, no modulation.
struct ConstantReader
{
    float value;
    float operator() (int, const std::atomic<float>*) const { return value; }
};

void play (NoteFxBank& bank, int samples, float level = 0.5f)
{
    for (int i = 0; i < samples; ++i)
    {
        float l = (i % 7 == 0 ? level : -0.3f * level), r = l;
        bank.process (l, r);
    }
}

// The outputs of a block through the bank, left and right interleaved.
std::vector<float> record (NoteFxBank& bank, int samples)
{
    std::vector<float> out;
    for (int i = 0; i < samples; ++i)
    {
        float l = (i % 7 == 0 ? 0.5f : -0.15f), r = (i % 5 == 0 ? 0.4f : -0.1f);
        bank.process (l, r);
        out.push_back (l);
        out.push_back (r);
    }
    return out;
}

TEST (NoteFxBank, ANoteStartClearsEverySlotThatRan)
{
    // Slot 1 has a line (STRING rings through it), slot 4 none; whatever ran before a note
    // start, the note must sound as from a fresh bank.
    const int length = noteFxLineLength (48000.0);
    const auto list = listOf ({{1, fxString}, {4, fxReson}});
    const auto none = listOf ({});
    auto take = [&] (NoteFxBank& bank, const NoteFxList& l) { bank.update (&l, 110.0f, 48000.0, nullptr, ConstantReader{0.7f}); };

    struct Scenario
    {
        const char* name;
        std::function<void (NoteFxBank&)> before;
    };
    const Scenario scenarios[] = {
        {"listed and played", [&] (NoteFxBank& b) { take (b, list); record (b, 400); }},
        {"played again after a note start, with no new list",
         [&] (NoteFxBank& b) { take (b, list); record (b, 400); b.resetAll(); record (b, 400); }},
        {"left the list, came back and played",
         [&] (NoteFxBank& b) { take (b, list); record (b, 400); take (b, none); take (b, list); record (b, 300); }},
        {"two note starts in a row", [&] (NoteFxBank& b) { take (b, list); record (b, 400); b.resetAll(); }},
        {"written through state()",
         [&] (NoteFxBank& b)
         {
             take (b, none);
             auto& st = b.state (1);
             std::fill (st.line, st.line + 2 * st.lineLength, 0.7f);
         }},
    };
    for (const auto& scenario : scenarios)
    {
        std::vector<float> lines ((size_t) length * 4, 0.0f), freshLines = lines;
        NoteFxBank bank, fresh;
        bank.attachLines (lines.data(), length);
        fresh.attachLines (freshLines.data(), length);
        scenario.before (bank);

        for (auto* b : {&bank, &fresh})
        {
            b->resetAll();
            b->seedSlots (1234u);
            take (*b, list);
        }
        const auto a = record (bank, 600), b = record (fresh, 600);
        EXPECT_EQ (0, std::memcmp (a.data(), b.data(), sizeof (float) * a.size())) << scenario.name;
    }
}

TEST (NoteFxBank, ATypeChangeResetsOnlyThatSlot)
{
    NoteFxBank bank;
    const auto first = listOf ({{0, fxReson}, {3, fxRing}});
    bank.update (&first, 220.0f, 48000.0, nullptr, ConstantReader{0.8f});
    play (bank, 500);
    const float resonBefore = bank.state (0).bandBand[0][0];
    ASSERT_NE (resonBefore, 0.0f);
    ASSERT_NE (bank.state (3).fb[0], 0.0f);

    // Slot 3 changes type: only it starts over.
    const auto second = listOf ({{0, fxReson}, {3, fxShift}});
    bank.update (&second, 220.0f, 48000.0, nullptr, ConstantReader{0.8f});
    EXPECT_EQ (bank.state (0).bandBand[0][0], resonBefore);
    EXPECT_EQ (bank.state (3).fb[0], 0.0f);

    // The same slots listed in another order keep their states: they follow the slot index.
    play (bank, 100);
    const float resonNow = bank.state (0).bandBand[0][0];
    const float shiftNow = bank.state (3).fb[0];
    const auto reordered = listOf ({{3, fxShift}, {0, fxReson}});
    bank.update (&reordered, 220.0f, 48000.0, nullptr, ConstantReader{0.8f});
    EXPECT_EQ (bank.state (0).bandBand[0][0], resonNow);
    EXPECT_EQ (bank.state (3).fb[0], shiftNow);
    EXPECT_EQ (bank.entrySlot (0), 3);
    EXPECT_EQ (bank.entryCoefficients (0).type, fxShift);

    // A slot that leaves the list is reset, and again when it comes back.
    const auto without = listOf ({{3, fxShift}});
    bank.update (&without, 220.0f, 48000.0, nullptr, ConstantReader{0.8f});
    EXPECT_EQ (bank.state (0).bandBand[0][0], 0.0f);
    EXPECT_EQ (bank.state (3).fb[0], shiftNow);
}

TEST (NoteFxBank, ReadsEachEntrysParametersFromItsSlotAndClampsThem)
{
    std::atomic<float> storage[numFxSlots][fxParamsPerSlot];
    const std::atomic<float>* tables[numFxSlots][fxParamsPerSlot];
    const std::atomic<float>* const* slotTables[numFxSlots];
    for (int s = 0; s < numFxSlots; ++s)
    {
        for (int i = 0; i < fxParamsPerSlot; ++i)
        {
            storage[s][i].store (0.0f);
            tables[s][i] = &storage[s][i];
        }
        slotTables[s] = tables[s];
    }

    std::vector<std::pair<int, const std::atomic<float>*>> reads;
    const auto reader = [&reads] (int destination, const std::atomic<float>* p)
    {
        reads.emplace_back (destination, p);
        return destination % 2 == 0 ? 1.7f : -0.3f; // modulation beyond the range
    };
    NoteFxBank bank;
    const auto list = listOf ({{1, fxCrush}, {4, fxPunch}});
    bank.update (&list, 440.0f, 48000.0, slotTables, reader);

    // CRUSH has 4 parameters at offset 47, PUNCH 4 at offset 150.
    ASSERT_EQ (reads.size(), 8u);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (reads[(size_t)k].first, 327 + 159 + 47 + k);
        EXPECT_EQ (reads[(size_t)k].second, &storage[1][47 + k]);
        EXPECT_EQ (reads[(size_t)(4 + k)].first, 327 + 4 * 159 + 150 + k);
        EXPECT_EQ (reads[(size_t)(4 + k)].second, &storage[4][150 + k]);
    }
    // Destination 533 (bits) reads -0.3 -> 0 (1 bit); 534 (rate) 1.7 -> 1 (1-sample hold).
    EXPECT_EQ (bank.entryCoefficients (0).bits, 1);
    EXPECT_EQ (bank.entryCoefficients (0).holdSamples, 1);
    EXPECT_EQ (noteFxParamDestination (1, fxCrush, 0), 533);

    // Without slot tables every read gets a null pointer.
    reads.clear();
    bank.update (&list, 440.0f, 48000.0, nullptr, reader);
    for (const auto& r : reads)
        EXPECT_EQ (r.second, nullptr);
}

TEST (NoteFxBank, RunsTheEntriesInListOrder)
{
    // RING then DRIVE differs from the other way round: the bank must match the kernels called
    // in the listed order, each on its own slot's state.
    NoteFxBank bank;
    const auto list = listOf ({{2, fxRing}, {0, fxDrive}});
    bank.update (&list, 330.0f, 48000.0, nullptr, ConstantReader{0.6f});

    NoteFxState ring, drive;
    const auto ringK = bank.entryCoefficients (0);
    const auto driveK = bank.entryCoefficients (1);
    ASSERT_EQ (ringK.type, fxRing);
    ASSERT_EQ (driveK.type, fxDrive);
    for (int i = 0; i < 300; ++i)
    {
        const float x = 0.4f * std::sin (0.05f * (float)i), y = 0.3f * std::cos (0.07f * (float)i);
        float l = x, r = y;
        bank.process (l, r);

        float el = processNoteFx (ringK, ring, 0, x), er = processNoteFx (ringK, ring, 1, y);
        advanceNoteFx (ringK, ring);
        el = processNoteFx (driveK, drive, 0, el);
        er = processNoteFx (driveK, drive, 1, er);
        advanceNoteFx (driveK, drive);
        ASSERT_EQ (l, el) << i;
        ASSERT_EQ (r, er) << i;
    }
}

TEST (NoteFxBank, RingsOnlyForListedSlotsAndIgnoresBadEntries)
{
    NoteFxBank bank;
    EXPECT_FALSE (bank.rings());

    const auto list = listOf ({{1, fxReson}});
    bank.update (&list, 440.0f, 48000.0, nullptr, ConstantReader{0.5f});
    play (bank, 200);
    EXPECT_TRUE (bank.rings());

    // An empty list resets the slot and nothing rings; so does a missing list.
    const NoteFxList none;
    EXPECT_EQ (bank.beginBlock (&none), 0);
    EXPECT_FALSE (bank.rings());
    EXPECT_EQ (bank.beginBlock (nullptr), 0);

    // Out-of-range slot indexes and counts are ignored rather than read.
    NoteFxList bad;
    bad.count = 9;
    for (int i = 0; i < numFxSlots; ++i)
    {
        bad.slot[i] = i == 2 ? 2 : 7 + i;
        bad.type[i] = fxPunch;
    }
    EXPECT_EQ (bank.beginBlock (&bad), 1);
    EXPECT_EQ (bank.entrySlot (0), 2);
}
} // namespace
} // namespace vantorel
