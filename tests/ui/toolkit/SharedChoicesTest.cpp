/*
 * Checks the derived and the kept choice lists of parameters against a deliberately simple second
 * implementation of the same rule. referenceChoices() samples a parameter's texts and builds the
 * expected list; deriveChoices() and sharedChoices() must both match it exactly. Real processor
 * parameters cover the prefetch and reuse across instances, made-up texts cover the limits of the
 * rule, and parameters sharing one ID show that a kept list is not handed out on the ID alone.
 */
#include "ui/toolkit/SharedChoices.h"

#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace vantorel
{
namespace
{
// The rule, read plainly: the texts at 513 evenly spaced values form runs of equal texts; 2 to 48
// runs of at least 4 samples each, and no empty text, make the choices, each at its run's middle.
ChoiceList referenceChoices (const juce::RangedAudioParameter& parameter)
{
    // Dividing by 512 is exact in float, so the samples carry no rounding error. Trimming turns a
    // text of blanks into an empty one, which rejects the whole parameter below.
    std::vector<juce::String> texts;
    for (int i = 0; i <= 512; ++i)
        texts.push_back (parameter.getText ((float) i / 512.0f, 32).trim());

    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i <= 512; ++i)
    {
        if (texts[(size_t) i].isEmpty())
            return {};
        // Only the neighbour is compared, so a text that returns later starts a new run: A, B, A
        // gives three choices, two of them with the same name.
        if (i > 0 && texts[(size_t) i] == texts[(size_t) i - 1])
            runs.back().second = i;
        else
            runs.emplace_back (i, i);
    }
    if (runs.size() < 2 || runs.size() > 48)
        return {};
    ChoiceList list;
    for (const auto& [first, last] : runs)
    {
        // Both ends are inclusive: a run from 510 to 512 has 3 samples and is refused, one from
        // 509 to 512 has 4 and passes.
        if (last - first + 1 < 4)
            return {};
        list.names.add (texts[(size_t) first]);
        // The middle may fall between two samples: the run 509 to 512 gives 510.5 / 512, about
        // 0.997.
        list.values.push_back ((float) ((first + last) * 0.5 / 512.0));
    }
    return list;
}

void expectSameChoices (const ChoiceList& actual, const ChoiceList& expected, const juce::String& id)
{
    EXPECT_EQ (actual.names, expected.names) << id;
    EXPECT_EQ (actual.values, expected.values) << id;
}

TEST (SharedChoices, KeptListsFollowTheRuleForEveryParameterOfEveryInstance)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto first = std::make_unique<VantorelProcessor>();
    const auto candidates = choiceCandidates (*first);
    ASSERT_FALSE (candidates.empty());

    // A prefetch dropped at once stops early and leaves nothing half-made behind.
    std::make_unique<ChoicePrefetch> (candidates).reset();

    ChoicePrefetch (candidates).finish();
    // Counts the parameters that have a list, since comparing nothing but empty lists would pass
    // without testing anything.
    int withChoices = 0;
    for (const auto* parameter : candidates)
    {
        const auto fresh = referenceChoices (*parameter);
        expectSameChoices (deriveChoices (*parameter), fresh, parameter->paramID);
        expectSameChoices (sharedChoices (*parameter), fresh, parameter->paramID);
        withChoices += fresh.names.size() >= 2 ? 1 : 0;
    }
    EXPECT_GT (withChoices, 0);

    // A second instance's parameters are other objects with the same texts: they get the same lists.
    first.reset();
    // The pointers in candidates ended with the first instance, so the loop gathers the second
    // one's parameters afresh.
    const VantorelProcessor second;
    for (const auto* parameter : choiceCandidates (second))
        expectSameChoices (sharedChoices (*parameter), referenceChoices (*parameter), parameter->paramID);
}

TEST (SharedChoices, TheRulesEdgesHoldForMadeUpTexts)
{
    using Text = juce::String (*) (float);
    struct Case
    {
        const char* name;
        Text text;
        int choices; // 0: no list
    };
    // The bands clamp their index because v = 1 would otherwise form a run of a single sample. At
    // 49 bands a run still has about 10 samples, so the count alone rules it out. The cases with a
    // run of 3 each fail on length at another place: the end, the start and the middle.
    const Case cases[] = {
        { "48 bands", [] (float v) { return juce::String (std::min (47, (int) (v * 48.0f))); }, 48 },
        { "49 bands", [] (float v) { return juce::String (std::min (48, (int) (v * 49.0f))); }, 0 },
        { "last run of 3", [] (float v) { return juce::String (v >= 510.0f / 512.0f ? "B" : "A"); }, 0 },
        { "last run of 4", [] (float v) { return juce::String (v >= 509.0f / 512.0f ? "B" : "A"); }, 2 },
        { "first run of 3", [] (float v) { return juce::String (v >= 3.0f / 512.0f ? "B" : "A"); }, 0 },
        { "inner run of 3", [] (float v) { return juce::String (v >= 0.5f && v < 0.5f + 3.0f / 512.0f ? "B" : "A"); }, 0 },
        { "an empty text late", [] (float v) { return juce::String (v > 0.9f ? " " : v > 0.5f ? "B" : "A"); }, 0 },
        { "a text that comes back", [] (float v) { return juce::String (v < 0.33f ? "A" : v < 0.66f ? "B" : "A"); }, 3 },
        { "one text", [] (float) { return juce::String ("A"); }, 0 },
        { "continuous", [] (float v) { return juce::String (v, 3); }, 0 },
    };
    for (const auto& c : cases)
    {
        const auto text = c.text;
        // The ID includes the case name, so the cases do not share one. With a range of 0 to 1 the
        // text function receives the sampled value unchanged.
        const juce::AudioParameterFloat parameter (
            juce::String ("shared-choices-test-") + c.name, c.name, juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
            juce::AudioParameterFloatAttributes().withStringFromValueFunction ([text] (float v, int) { return text (v); }));
        const auto expected = referenceChoices (parameter);
        // The count is written by hand in the table, which tests the reference itself before the
        // real functions are measured against it.
        EXPECT_EQ (expected.names.size(), c.choices) << c.name;
        expectSameChoices (deriveChoices (parameter), expected, c.name);
        expectSameChoices (sharedChoices (parameter), expected, c.name);
    }
}

TEST (SharedChoices, AParameterWithAKeptIdButOtherTextsGetsItsOwnList)
{
    struct Case
    {
        juce::StringArray choices;
        const char* name;
    };
    const Case cases[] = {
        { { "Alpha", "Beta" }, "Mode" },
        { { "Alpha", "Beta", "Gamma" }, "Mode" },           // other step count
        { { "Alpha", "Delta" }, "Mode" },                   // other last text
        { { "Alpha", "Beta" }, "Other mode" },              // other name
        { { "Alpha", "Beta" }, "Mode" },                    // the first again
    };
    for (const auto& c : cases)
    {
        // The ID stays the same throughout, so a list kept for an earlier row would show up here
        // as wrong names. The last row repeats the first to see that the lists in between have not
        // displaced the right answer.
        const juce::AudioParameterChoice parameter ("shared-choices-test-mode", c.name, c.choices, 0);
        const auto listed = sharedChoices (parameter);
        EXPECT_EQ (listed.names, c.choices) << c.name << " " << c.choices.joinIntoString (",");
        expectSameChoices (listed, referenceChoices (parameter), parameter.paramID);
    }
}
} // namespace
} // namespace vantorel
