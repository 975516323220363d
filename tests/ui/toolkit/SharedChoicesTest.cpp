#include "ui/toolkit/SharedChoices.h"

#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel
{
namespace
{
void expectSameChoices (const ChoiceList& actual, const ChoiceList& expected, const juce::String& id)
{
    EXPECT_EQ (actual.names, expected.names) << id;
    EXPECT_EQ (actual.values, expected.values) << id;
}

TEST (SharedChoices, KeptListsEqualFreshDerivationsForEveryParameterOfEveryInstance)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto first = std::make_unique<VantorelProcessor>();
    const auto candidates = choiceCandidates (*first);
    ASSERT_FALSE (candidates.empty());

    // A prefetch dropped at once stops early and leaves nothing half-made behind.
    std::make_unique<ChoicePrefetch> (candidates).reset();

    ChoicePrefetch (candidates).finish();
    int withChoices = 0;
    for (const auto* parameter : candidates)
    {
        const auto fresh = deriveChoices (*parameter);
        expectSameChoices (sharedChoices (*parameter), fresh, parameter->paramID);
        withChoices += fresh.names.size() >= 2 ? 1 : 0;
    }
    EXPECT_GT (withChoices, 0);

    // A second instance's parameters are other objects with the same texts: they get the same lists.
    first.reset();
    const VantorelProcessor second;
    for (const auto* parameter : choiceCandidates (second))
        expectSameChoices (sharedChoices (*parameter), deriveChoices (*parameter), parameter->paramID);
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
        const juce::AudioParameterChoice parameter ("shared-choices-test-mode", c.name, c.choices, 0);
        const auto listed = sharedChoices (parameter);
        EXPECT_EQ (listed.names, c.choices) << c.name << " " << c.choices.joinIntoString (",");
        expectSameChoices (listed, deriveChoices (parameter), parameter.paramID);
    }
}
} // namespace
} // namespace vantorel
