/*
 * Checks the texts the filter and noise sections show for their controls: the vowel at a cutoff,
 * the caption of the amount control, a noise frequency in hertz and a synced rate. A test writes
 * normalised values with set(), then calls a text function with a filter or noise number and the
 * same parameter state. The hook variants take just the number and return a function of the state,
 * which must agree with the direct call. Values stay in the processor between the steps of a test,
 * so later expectations can depend on what was set last.
 */
#include "engine/voice/FilterModelTable.h"
#include "engine/voice/NoiseTypes.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/SectionTextHooks.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
// The texts are read from a real processor's parameters, set as the host would set them.
struct SectionTextHooks : public ::testing::Test
{
    // Declared before the processor so that it is built first and destroyed last; JUCE's message
    // manager then exists for the processor's whole life.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<juce::AudioProcessor> processor { createPluginFilter() };

    juce::AudioProcessorValueTreeState& state()
    {
        return static_cast<VantorelProcessor&> (*processor).getParameterState();
    }

    void set (const juce::String& id, float normalised)
    {
        auto* parameter = state().getParameter (id);
        // ASSERT leaves this helper but not the calling test, so after an unknown id the test runs
        // on with the old value.
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }

    // The middle of choice `index` of `count`.
    static float choice (int index, int count) { return ((float) index + 0.5f) / (float) count; }

    static int modelIndex (const char* name)
    {
        for (int i = 0; i < numFilterModels; ++i)
            if (juce::String (filterModels[i].name) == name)
                return i;
        // The fatal gtest macros need a void function, so the miss is recorded here and 0 goes
        // back, an index the later steps can still use.
        ADD_FAILURE() << "no model " << name;
        return 0;
    }

    static int noiseTypeIndex (const char* name)
    {
        for (int i = 0; i < numNoiseTypes; ++i)
            if (juce::String (noiseTypeNames[i]) == name)
                return i;
        ADD_FAILURE() << "no noise type " << name;
        return 0;
    }
};

// The separator holds bytes above 127, which juce::String's plain char constructor does not
// accept, so they are passed as UTF-8.
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

TEST_F (SectionTextHooks, VowelFilterCutoffReadsTheNearestVowelOrThePairBetween)
{
    struct Case
    {
        float cutoff;
        juce::String text;
    };
    const Case cases[] = {
        { 0.0f, "U" },
        { 0.5f, "A" },
        { 1.0f, "I" },
        { 0.2f, "U" + dot + "O" }, // exactly between U and O
        { 0.62f, "A" + dot + "E" }, // 0.4 short of E
        { 0.125f, "U" },            // 0.125 from U: within its window
        { 0.14f, "U" + dot + "O" }, // 0.2 from U: outside it
        { 0.69f, "E" },
        { 0.95f, "I" },
    };
    const int vowel = modelIndex ("Vowel");
    for (int n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE (n);
        // The first filter's ids carry no number and its cutoff is plain "cutoff"; the second
        // filter uses "filter2-type" and "filter2-cutoff".
        const juce::String prefix = n == 1 ? juce::String ("filter") : "filter" + juce::String (n);
        set (prefix + "-type", choice (vowel, numFilterModels));
        // Confirms that the model took effect, since the vowel texts below mean nothing for
        // another model.
        ASSERT_EQ (filterTypeIndex (n, state()), vowel);
        for (const auto& c : cases)
        {
            set (n == 1 ? juce::String ("cutoff") : prefix + "-cutoff", c.cutoff);
            EXPECT_EQ (filterCutoffVowelText (n, state()), c.text) << "cutoff " << c.cutoff;
        }
        // Compared at the last case, cutoff 0.95, so both sides read "I" here.
        EXPECT_EQ (filterCutoffVowelHook (n) (state()), filterCutoffVowelText (n, state()));
    }
    // The master filter is number 4, which the loop's last round left on the vowel model.
    EXPECT_EQ (masterFilterCutoffText (state()), filterCutoffVowelText (4, state()));
}

TEST_F (SectionTextHooks, OtherFilterModelsLeaveTheCutoffTextAlone)
{
    for (const char* model : { "LP", "Velvet", "Oracle" })
    {
        set ("filter2-type", choice (modelIndex (model), numFilterModels));
        set ("filter2-cutoff", 0.5f);
        EXPECT_EQ (filterCutoffVowelText (2, state()), "") << model;
    }
    // There are four filters, so 5 tests a number past the end.
    EXPECT_EQ (filterCutoffVowelText (5, state()), "");
}

TEST_F (SectionTextHooks, AmountCaptionIsTheModelsWord)
{
    const std::pair<const char*, const char*> cases[] = {
        { "LP", "Amount" }, { "Hi Shelf", "Amount" }, { "Velvet", "Warmth" }, { "Frost", "Sing" }, { "Vowel", "Ring" },
    };
    for (const auto& [model, caption] : cases)
    {
        // The caption follows the model alone; the amount's value is not touched between cases.
        set ("filter3-type", choice (modelIndex (model), numFilterModels));
        EXPECT_EQ (filterAmountCaption (3, state()), caption) << model;
        EXPECT_EQ (filterAmountCaptionHook (3) (state()), caption) << model;
    }
    set ("filter4-type", choice (modelIndex ("Frost"), numFilterModels));
    EXPECT_EQ (masterFilterAmountCaption (state()), "Sing");
}

TEST_F (SectionTextHooks, FilterTypeIndexCoversTheRangeEnds)
{
    set ("filter-type", 0.0f);
    EXPECT_EQ (filterTypeIndex (1, state()), 0);
    set ("filter-type", 1.0f);
    // The top of the range must give the last index and not the count, which would read past the
    // table.
    EXPECT_EQ (filterTypeIndex (1, state()), numFilterModels - 1);
    // Numbers other than 2 to 4 read the first filter.
    EXPECT_EQ (filterTypeIndex (7, state()), numFilterModels - 1);
    // The first filter is still at 1.0 from above, so a fallback to it shows as the last index.
    EXPECT_EQ (filterTypeIndex (0, state()), numFilterModels - 1);
}

TEST_F (SectionTextHooks, TypeControlOffersOnlyCharacterModels)
{
    // The split depends on table order: rows 0 to 7 are not character models, rows from 8 on are.
    // A model inserted before row 8 shifts it.
    for (int i = 0; i < numFilterModels; ++i)
        EXPECT_EQ (filterTypeIsCharacter (i), i >= 8) << filterModels[i].name;
    EXPECT_FALSE (filterTypeIsCharacter (-1));
    EXPECT_TRUE (filterTypeIsCharacter (400)); // clamped to the last model
}

TEST_F (SectionTextHooks, NoiseFrequencyReadsHertzAroundTheTypesCentre)
{
    struct Case
    {
        const char* type;
        float frequency;
        const char* text;
    };
    // The control spans 64 semitones either way from the type's centre, 128 in all. At 0.59375 the
    // offset is 0.09375 x 128 = 12 semitones, so 48 Hz doubles to 96. The texts carry two decimals
    // at 96, one at 500 and none at 4000.
    const Case cases[] = {
        { "Pink", 0.5f, "500.0 HZ" },
        { "Blue", 0.5f, "4000 HZ" },
        { "Sub Boom", 0.5f, "48.00 HZ" },
        { "Grey", 0.5f, "140.0 HZ" },
        { "Tape Hiss", 0.5f, "11000 HZ" },
        { "Pink", 1.0f, "20159 HZ" },   // 500 x 2^(64/12)
        { "Pink", 0.0f, "12.40 HZ" },   // 500 / 2^(64/12)
        { "Sub Boom", 0.59375f, "96.00 HZ" }, // an octave up
    };
    for (int n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE (n);
        const auto prefix = n == 1 ? juce::String ("noise") : "noise" + juce::String (n);
        for (const auto& c : cases)
        {
            set (prefix + "-type", choice (noiseTypeIndex (c.type), numNoiseTypes));
            set (prefix + "-freq", c.frequency);
            EXPECT_EQ (noiseFreqText (n, state()), c.text) << c.type << " at " << c.frequency;
        }
        // These types have no centre to shift, so the text must stay the same at both ends and in
        // the middle.
        for (auto* flat : { "White", "Brown", "Violet", "Dust Sparse", "Dust Dense", "Geiger" })
        {
            set (prefix + "-type", choice (noiseTypeIndex (flat), numNoiseTypes));
            for (float f : { 0.0f, 0.5f, 1.0f })
            {
                set (prefix + "-freq", f);
                EXPECT_EQ (noiseFreqText (n, state()), "FLAT") << flat;
            }
        }
        EXPECT_EQ (noiseFreqTextHook (n) (state()), noiseFreqText (n, state()));
    }
    EXPECT_EQ (noiseFreqText (4, state()), "");
}

TEST_F (SectionTextHooks, NoiseRateReadsTheDivisionOnlyWhileSynced)
{
    set ("noise2-sync", 0.0f);
    // The same rate of 0.5 names the division "1/8D" once sync is on, so the difference below
    // comes from the switch alone.
    set ("noise2-rate", 0.5f);
    EXPECT_EQ (noiseRateText (2, state()), "");

    set ("noise2-sync", 1.0f);
    // 0.04 and 0.042 lie on either side of the first step's edge; 0.999 and 1.0 must share the
    // last division, so the top never runs past the list.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "8 bar" }, { 1.0f, "1/64" }, { 0.5f, "1/8D" }, { 0.999f, "1/64" }, { 0.04f, "8 bar" }, { 0.042f, "6 bar" },
    };
    for (const auto& [rate, name] : cases)
    {
        set ("noise2-rate", rate);
        EXPECT_EQ (noiseRateText (2, state()), name) << rate;
        EXPECT_EQ (noiseRateTextHook (2) (state()), name) << rate;
    }
    EXPECT_EQ (noiseRateText (0, state()), "");
}
} // namespace
} // namespace vantorel
