/*
 * Checks how renderBankFrames turns a bank id and a frame count into one flat buffer of
 * 2048-sample frames. Frames rendered directly by the family functions serve as references, so a
 * wrong renderer, position or offset shows up as a sample mismatch. The partial-series bank is
 * judged by level as well, because its frames share one gain instead of being normalised singly.
 */
#include "engine/wavetables/BankFrames.h"

#include "SpectrumTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vantorel;

TEST (BankFrames, SineBankHoldsTheGeneratorAtEveryPosition)
{
    const auto frames = renderBankFrames ("sine", 256);
    ASSERT_EQ (frames.size(), 524288u);

    const auto first = basicGenerators[0].render (0.0);
    const auto last = basicGenerators[0].render (1.0);
    // Frame k of n sits at position k / (n - 1), so frame 100 of 256 is at 100 / 255 and frame 255
    // lands exactly on 1.
    const auto middle = basicGenerators[0].render (100.0 / 255.0);
    EXPECT_TRUE (std::equal (first.begin(), first.end(), frames.begin()));
    EXPECT_TRUE (std::equal (last.begin(), last.end(), frames.begin() + 255 * 2048));
    EXPECT_TRUE (std::equal (middle.begin(), middle.end(), frames.begin() + 100 * 2048));
}

TEST (BankFrames, IdsMatchExactly)
{
    // Near misses in case, trailing space and prefix must yield an empty buffer, not a fallback
    // bank.
    for (const char* id : { "Sine", "sine ", "", "formant" })
        EXPECT_TRUE (renderBankFrames (id, 4).empty()) << '"' << id << '"';
    EXPECT_TRUE (renderBankFrames (nullptr, 4).empty());
    EXPECT_TRUE (renderBankFrames ("sine", 0).empty());
}

TEST (BankFrames, SingleFrameBankRendersPositionZero)
{
    // With one frame, k / (n - 1) would be 0 / 0, so position 0 has to be chosen explicitly.
    const auto frames = renderBankFrames ("saw-to-square", 1);
    const auto expected = renderBellFrame (7, 0.0);
    ASSERT_EQ (frames.size(), 2048u);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), frames.begin()));
}

TEST (BankFrames, KindRowsUseTheirFamilyRenderer)
{
    const auto frames = renderBankFrames ("pm-ratio", 8);
    ASSERT_EQ (frames.size(), 8u * 2048u);
    // Frame 3 of 8 is at 3 / 7, and this row is expected to use kind 4 of the shape family.
    const auto expected = renderShapeFrame (4, 3.0 / 7.0);
    EXPECT_TRUE (std::equal (expected.begin(), expected.end(), frames.begin() + 3 * 2048));
}

TEST (BankFrames, PartialSeriesBanksShareOneGain)
{
    const int count = 64;
    const auto frames = renderBankFrames ("tidal", count);
    ASSERT_EQ (frames.size(), (std::size_t) count * 2048u);

    double loudest = 0.0, quietest = 1e9, peak = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const double rms = test::rmsOf (frames.data() + k * 2048, 2048);
        loudest = std::max (loudest, rms);
        quietest = std::min (quietest, rms);
        peak = std::max (peak, test::peakOf (frames.data() + k * 2048, 2048));
    }

    // The bank gain stops at whichever limit is met first, rms 0.5 or peak 1.5, taken over the
    // whole bank.
    EXPECT_NEAR (std::max (loudest / 0.5, peak / 1.5), 1.0, 1e-5);
    EXPECT_LT (quietest, 0.6 * loudest); // the swell and ebb survive as level differences

    // Unnormalised frames scaled by one common gain.
    const auto raw = renderPartialFrame (2, 10, count);
    // Dividing at the largest raw sample gives a non-zero divisor and the least relative rounding
    // error in the gain.
    const auto largest = (std::size_t) (std::max_element (raw.begin(), raw.end()) - raw.begin());
    const double gain = frames[10 * 2048 + largest] / raw[largest];
    for (int n = 0; n < 2048; n += 97)
        EXPECT_NEAR (frames[(std::size_t) (10 * 2048 + n)], raw[(std::size_t) n] * gain, 1e-5);
}

TEST (BankFrames, FormantBanksAreTheFourFormantIds)
{
    for (const char* id : { "formant-voice", "formant-width", "formant-pair", "formant-buzz" })
        EXPECT_TRUE (isFormantBank (id)) << id;
    // These contain or resemble a formant id, so a prefix or substring test would wrongly accept
    // some of them.
    for (const char* id : { "formant", "pm-formant", "Formant-voice", "" })
        EXPECT_FALSE (isFormantBank (id)) << id;
    EXPECT_FALSE (isFormantBank (nullptr));
}
