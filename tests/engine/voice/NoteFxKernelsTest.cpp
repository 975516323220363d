/*
 * Feeds repeatable noise through a one-entry NoteFxBank at two block sizes and compares the
 * results exactly. Each run builds its own bank, lines and parameter values, so no state passes
 * between runs.
 */
#include "engine/voice/NoteFxBank.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

// The per-note kernels run whole blocks: with steady parameters, one long block must give what
// several short ones give, for every per-note type.

namespace
{
using namespace vantorel;

constexpr double sampleRate = 48000.0;
// A multiple of the short block size: 1536 / 128 is 12 whole blocks. The loop in runNoteBank hands
// over a full blockSize each time, so a remainder would run past the buffers.
constexpr int total = 1536;

std::vector<float> noise (int channel)
{
    // The seed depends on the channel alone, so a later call gives the same samples again for the
    // dry comparison.
    std::mt19937 rng ((unsigned) (7 + channel));
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> x ((size_t) total);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

std::vector<float> runNoteBank (int type, int blockSize)
{
    std::vector<std::atomic<float>> values ((size_t) fxParamsPerSlot);
    const std::atomic<float>* table[fxParamsPerSlot] {};
    for (int k = 0; k < fxParamCount (type); ++k)
    {
        values[(size_t) k].store (0.3f + 0.05f * (float) k);
        table[fxParamOffset (type) + k] = &values[(size_t) k];
    }
    // All six slots share one table; just the entries at this type's offsets are set, and read
    // gives 0 for a null one.
    const std::atomic<float>* const* tables[numFxSlots] { table, table, table, table, table, table };
    NoteFxList list;
    list.count = 1;
    list.slot[0] = 1; // a slot with a line, for STRING and DRIFT
    list.type[0] = type;

    const int lineLength = noteFxLineLength (sampleRate);
    std::vector<float> lines ((size_t) (4 * lineLength), 0.0f);
    auto bank = std::make_unique<NoteFxBank>();
    bank->attachLines (lines.data(), lineLength);
    bank->seedSlots (0xBEEFu);
    const auto read = [] (int, const std::atomic<float>* p) { return p != nullptr ? p->load() : 0.0f; };

    auto left = noise (0), right = noise (1);
    for (int start = 0; start < total; start += blockSize)
    {
        bank->update (&list, 196.0f, sampleRate, tables, read);
        bank->process (left.data() + start, right.data() + start, blockSize);
    }
    left.insert (left.end(), right.begin(), right.end());
    return left;
}
} // namespace

TEST (NoteFxKernels, OneLongBlockEqualsSeveralShortOnes)
{
    for (int type : { fxDrive, fxCrush, fxRuin, fxRing, fxReson, fxShift, fxString, fxVowel, fxSub, fxPunch, fxDrift })
    {
        const auto whole = runNoteBank (type, total);
        const auto pieces = runNoteBank (type, 128);
        EXPECT_EQ (whole, pieces) << fxTypes[type].name;

        // Without this check, a kernel that passes the audio through would satisfy the equality
        // above.
        auto dry = noise (0);
        const auto right = noise (1);
        dry.insert (dry.end(), right.begin(), right.end());
        EXPECT_NE (whole, dry) << fxTypes[type].name << " left the audio as it was";
    }
}
