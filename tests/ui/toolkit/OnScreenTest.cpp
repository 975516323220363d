#include "VirtualDisplay.h"
#include "ui/toolkit/OnScreen.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace vantorel
{
namespace
{
// A window with a small tree: panel > row > cell, panel > other, and a hidden group holding a
// control. Answers inside a pass must equal the plain ones for every node, and a pass must not
// carry an answer past its end.
class OnScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display";
        window = std::make_unique<juce::Component>();
        window->setBounds (0, 0, 200, 200);
        for (auto* c : {&panel, &row, &cell, &other, &group, &control})
            c->setBounds (0, 0, 50, 50);
        window->addAndMakeVisible (panel);
        panel.addAndMakeVisible (row);
        row.addAndMakeVisible (cell);
        panel.addAndMakeVisible (other);
        window->addChildComponent (group);
        group.addAndMakeVisible (control);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    void TearDown() override { window.reset(); }

    std::array<const juce::Component*, 6> nodes() const { return {&panel, &row, &cell, &other, &group, &control}; }

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::Component panel, row, cell, other, group, control;
    std::unique_ptr<juce::Component> window;
};

TEST_F (OnScreenTest, APassAnswersAsThePlainCheckAndForgetsAtItsEnd)
{
    const std::array<bool, 6> expected{true, true, true, true, false, false};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (isShownOnScreen (*nodes()[i]), expected[i]) << i;

    {
        const ShownOnScreenPass pass;
        // Leaves first, so the parents' answers are taken from the pass on the way back up.
        for (const size_t i : {2u, 1u, 0u, 3u, 5u, 4u, 2u, 5u})
            EXPECT_EQ (isShownOnScreen (*nodes()[i]), expected[i]) << i;
    }

    // Between passes the tree changes: the next answers follow it.
    row.setVisible (false);
    group.setVisible (true);
    const std::array<bool, 6> changed{true, false, false, true, true, true};
    {
        const ShownOnScreenPass pass;
        for (const size_t i : {2u, 5u, 3u, 1u, 4u, 0u})
            EXPECT_EQ (isShownOnScreen (*nodes()[i]), changed[i]) << i;
    }
    for (size_t i = 0; i < changed.size(); ++i)
        EXPECT_EQ (isShownOnScreen (*nodes()[i]), changed[i]) << i;

    window->removeFromDesktop();
    const ShownOnScreenPass pass;
    for (const auto* node : nodes())
        EXPECT_FALSE (isShownOnScreen (*node));
}
// More parents than the pass's table first holds, so it grows during the pass: every third parent
// is hidden, and the answers must still equal the plain ones, asked twice each.
TEST_F (OnScreenTest, APassOverManyParentsAnswersAsThePlainCheck)
{
    std::vector<std::unique_ptr<juce::Component>> parents, leaves;
    for (int i = 0; i < 700; ++i)
    {
        parents.push_back (std::make_unique<juce::Component>());
        leaves.push_back (std::make_unique<juce::Component>());
        parents.back()->addAndMakeVisible (*leaves.back());
        panel.addChildComponent (*parents.back());
        parents.back()->setVisible (i % 3 != 0);
    }

    std::vector<bool> plain;
    for (const auto& leaf : leaves)
        plain.push_back (isShownOnScreen (*leaf));
    {
        const ShownOnScreenPass pass;
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < leaves.size(); ++i)
                ASSERT_EQ (isShownOnScreen (*leaves[i]), plain[i]) << i;
    }
    for (size_t i = 0; i < leaves.size(); ++i)
        EXPECT_EQ (plain[i], i % 3 != 0) << i;
}
} // namespace
} // namespace vantorel
