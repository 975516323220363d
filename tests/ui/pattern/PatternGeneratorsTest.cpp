/*
 * Checks the note generators by running them through generateNotes() and reading the result back
 * from the processor. The kind number picks the generator: 1 to 4 are Euclidean rhythms, 5 is
 * random, 6 and 7 are even fills and 8 clears. Generated notes replace the old ones while the
 * lanes stay, and the pattern length set beforehand decides how many notes fit.
 */
#include "PatternTestSupport.h"

namespace
{
using namespace vantorel;
using namespace vantorel::test;

using PatternGenerators = PatternPageTest;

struct EuclidCase
{
    int kind;
    int signature;
    double bars;
    std::vector<int> steps;
    std::vector<int> accents; // steps whose level is 1.0
};

TEST_F (PatternGenerators, EuclidWritesTheExactNotesToTheProcessor)
{
    // Each step is i * 16 / hits rounded up. With 6 hits that gives 0, 2.67, 5.33, 8, 10.67 and
    // 13.33, hence 0, 3, 6, 8, 11, 14. The accents are the steps where the division is exact, here
    // 0 and 8.
    const std::vector<EuclidCase> cases {
        { 1, 1, 1.0, { 0, 3, 6, 8, 11, 14 }, { 0, 8 } },
        { 2, 1, 1.0, { 0, 2, 4, 5, 7, 8, 10, 12, 13, 15 }, { 0, 8 } },
        { 3, 1, 1.0, { 0, 4, 7, 10, 13 }, { 0 } },
        // 6/8: one bar is 12 sixteenths, so the 16-step cycle stops after step 11.
        { 4, 4, 1.0, { 0, 3, 5, 7, 10 }, { 0 } },
    };

    for (const auto& c : cases)
    {
        page->setChoiceParameter ("seq-signature", c.signature, 5);
        setBars (c.bars);
        page->pattern.lanes[1] = { { 0, 0.5f, 0, 0.0f } };
        page->generateNotes (c.kind);

        const auto stored = processor->getSequence();
        // An assert, because the loop below indexes the stored notes by the expected count.
        ASSERT_EQ (stored.notes.size(), c.steps.size()) << "kind " << c.kind;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& n = stored.notes[i];
            EXPECT_EQ (n.start, c.steps[i] * 1260) << "kind " << c.kind;
            EXPECT_EQ (n.length, 1260);
            EXPECT_EQ (n.pitch, page->generatorBasePitch());
            const bool accent = std::find (c.accents.begin(), c.accents.end(), c.steps[i]) != c.accents.end();
            EXPECT_FLOAT_EQ (n.level, accent ? 1.0f : 0.8f) << "kind " << c.kind << " step " << c.steps[i];
        }
        EXPECT_EQ (stored.lanes[1].size(), 1u) << "generators leave the lanes";
    }
}

TEST_F (PatternGenerators, FillsRandomAndClear)
{
    setBars (2.0);
    page->generateNotes (6);
    auto stored = processor->getSequence();
    // Two bars are 40320 ticks: 16 notes of 2520 for kind 6, or 32 notes of 1260 for kind 7.
    ASSERT_EQ (stored.notes.size(), 16u);
    EXPECT_EQ (stored.notes[15].start, 15 * 2520);
    EXPECT_EQ (stored.notes[15].length, 2520);

    page->generateNotes (7);
    EXPECT_EQ (processor->getSequence().notes.size(), 32u);

    const int base = page->generatorBasePitch();
    // The output is random, so the rules are checked over several runs instead of comparing exact
    // notes.
    for (int round = 0; round < 20; ++round)
    {
        page->generateNotes (5);
        int end = 0;
        for (const auto& n : processor->getSequence().notes)
        {
            EXPECT_EQ (n.start % 1260, 0);
            EXPECT_GE (n.start, end) << "a two-sixteenth note takes the following step with it";
            EXPECT_TRUE (n.length == 1260 || n.length == 2520);
            const int interval = (n.pitch - base) % 12;
            // The allowed intervals form a minor pentatonic scale. Over two octaves its highest
            // note is 12 + 10 = 22 above the base, which is the upper limit below.
            EXPECT_TRUE (interval == 0 || interval == 3 || interval == 5 || interval == 7 || interval == 10);
            EXPECT_GE (n.pitch, base);
            EXPECT_LE (n.pitch, base + 22);
            EXPECT_GE (n.level, 0.5f);
            EXPECT_LE (n.level, 1.0f);
            end = n.start + n.length;
        }
    }

    page->pattern.lanes[0] = { { 0, 1.0f, 0, 0.0f } };
    page->generateNotes (8);
    stored = processor->getSequence();
    EXPECT_TRUE (stored.notes.empty());
    EXPECT_EQ (stored.lanes[0].size(), 1u);
}

TEST_F (PatternGenerators, BasePitchIsTheCNearestTheMiddleOfTheVisibleRows)
{
    // The notes view at 1000 x 400 has a grid of 304 px: 38 rows of 8 px.
    page->topPitch = 60;
    EXPECT_EQ (page->generatorBasePitch(), 36); // 60 - 19 = 41 -> 36
    page->topPitch = 84;
    EXPECT_EQ (page->generatorBasePitch(), 60); // 84 - 19 = 65 -> 60 (never above 60)
    // 30 - 19 = 11 lies under the allowed range, so the result is raised to 24.
    page->topPitch = 30;
    EXPECT_EQ (page->generatorBasePitch(), 24) << "never below 24";
}

TEST_F (PatternGenerators, APatternShorterThanASixteenthGivesNoEuclidButOneFillNote)
{
    // 630 ticks are half a sixteenth: no whole Euclidean step fits, yet the fill still writes its
    // first note.
    page->setParameterValue ("seq-length", 0.0f); // at least 630 ticks
    page->generateNotes (2);
    EXPECT_TRUE (processor->getSequence().notes.empty());
    page->generateNotes (7);
    EXPECT_EQ (processor->getSequence().notes.size(), 1u);
}
} // namespace
