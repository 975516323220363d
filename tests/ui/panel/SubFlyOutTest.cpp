#include "ui/panel/SubFlyOut.h"

#include "PanelTestSupport.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/panel/Section.h"
#include "ui/toolkit/StyleKeys.h"

namespace vantorel
{
namespace
{
class SubFlyOutTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        param ("sub-on").setValueNotifyingHost (1.0f);
        parent.setSize (1016, 736);
        parent.addAndMakeVisible (anchor);
        anchor.setBounds (0, 100, 1016, 300);
        section = std::make_unique<Section> (state(), buildVoiceStripSpec(), 18);
        anchor.addAndMakeVisible (*section);
        section->setBounds (0, 200, 1016, 48);

        flyOut = std::make_unique<SubFlyOut> (state());
        flyOut->stopTimer();
        parent.addChildComponent (*flyOut);
        flyOut->anchor = &anchor;
        flyOut->framePeriodMs = 10;
        flyOut->showingTest = [] (const juce::Component&) { return true; };
        flyOut->pointerOnScreen = [this] { return parent.localPointToGlobal (pointer.toFloat()); };
        flyOut->buttonDown = [this] { return button; };
        block = flyOut->anchorBlock();
        ASSERT_FALSE (block.isEmpty());
    }

    void TearDown() override
    {
        flyOut.reset();
        section.reset();
        PanelTest::TearDown();
    }

    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            flyOut->onFrame();
    }

    bool dimmed (const juce::Component& c) const { return styleFlag (c, styleKeys::moduleOff); }

    juce::Component parent, anchor;
    std::unique_ptr<Section> section;
    std::unique_ptr<SubFlyOut> flyOut;
    juce::Rectangle<int> block;
    juce::Point<int> pointer { 0, 0 };
    bool button = false;
};

TEST_F (SubFlyOutTest, LayoutOfTheTwoGroups)
{
    EXPECT_EQ (flyOut->ownedParameterIds().size(), 11);
    EXPECT_EQ (flyOut->ownedParameterIds()[0], "sub-unison");
    EXPECT_EQ (flyOut->ownedParameterIds()[10], "sub-vel");
    EXPECT_EQ (flyOut->panelHeight(), 123);
    flyOut->setSize (240, 123);
    const auto& main = flyOut->getMainControls();
    const auto& route = flyOut->getRouteControls();
    EXPECT_EQ (main[0]->getBounds(), juce::Rectangle<int> (6, 6, 76, 28));
    EXPECT_EQ (main[5]->getBounds(), juce::Rectangle<int> (158, 34, 76, 28));
    EXPECT_EQ (main[6]->getBounds(), juce::Rectangle<int> (6, 62, 76, 28));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (route[(size_t) i]->getBounds(), juce::Rectangle<int> (6 + 57 * i, 95, 57, 28));
}

TEST_F (SubFlyOutTest, OpensAfterTheDwellAndFoldsAfterTheGrace)
{
    EXPECT_EQ (block, parent.getLocalArea (section.get(), section->chevronBlockBounds()));
    pointer = block.getCentre();
    frames (34); // 340 ms
    EXPECT_FALSE (flyOut->isOpen());
    EXPECT_FALSE (flyOut->isVisible());
    frames (1); // 350 ms: begins to unfold
    EXPECT_TRUE (flyOut->isOpen());
    EXPECT_TRUE (flyOut->isVisible());
    EXPECT_NEAR (flyOut->getLevel(), 10.0f / 160.0f, 1e-6f);
    EXPECT_EQ (flyOut->getBounds(), juce::Rectangle<int> (block.getX(), block.getBottom() - juce::roundToInt (6.0f * (1.0f - 1.0f / 16.0f)),
                                                        block.getWidth(), 123));
    frames (15);
    EXPECT_FLOAT_EQ (flyOut->getLevel(), 1.0f);
    EXPECT_EQ (flyOut->getBounds(), juce::Rectangle<int> (block.getX(), block.getBottom(), block.getWidth(), 123));
    EXPECT_FLOAT_EQ (flyOut->getAlpha(), 1.0f);

    // Down into the open panel it stays; elsewhere it waits 200 ms, then folds in 160 ms.
    pointer = { block.getCentreX(), block.getBottom() + 100 };
    frames (30);
    EXPECT_TRUE (flyOut->isOpen());
    pointer = { block.getCentreX(), block.getBottom() + 200 };
    frames (19);
    EXPECT_TRUE (flyOut->isOpen());
    EXPECT_FLOAT_EQ (flyOut->getLevel(), 1.0f);
    frames (1);
    EXPECT_FALSE (flyOut->isOpen());
    frames (14);
    EXPECT_TRUE (flyOut->isVisible());
    frames (1);
    EXPECT_FALSE (flyOut->isVisible());
}

// Its frames stop once it is folded away with the pointer off the block (the pointer's next move
// over the anchor starts them), and never while it dwells, stays open or folds.
TEST_F (SubFlyOutTest, ItsFramesRestOnlyWhileFoldedWithThePointerAway)
{
    flyOut->startAtFrameRate();
    pointer = block.getCentre();
    frames (5);
    EXPECT_TRUE (flyOut->isTimerRunning());
    pointer = { block.getCentreX(), block.getBottom() + 300 };
    frames (1);
    EXPECT_FALSE (flyOut->isTimerRunning());

    flyOut->startAtFrameRate();
    pointer = block.getCentre();
    frames (50);
    ASSERT_TRUE (flyOut->isOpen());
    pointer = { block.getCentreX(), block.getBottom() + 300 };
    frames (20 + 14);
    EXPECT_TRUE (flyOut->isVisible());
    EXPECT_TRUE (flyOut->isTimerRunning());
    frames (1);
    EXPECT_FALSE (flyOut->isVisible());
    EXPECT_FALSE (flyOut->isTimerRunning());
}

TEST_F (SubFlyOutTest, ButtonsKeepItClosedOrOpen)
{
    pointer = block.getCentre();
    button = true;
    frames (60);
    EXPECT_FALSE (flyOut->isOpen());
    button = false;
    frames (35);
    ASSERT_TRUE (flyOut->isOpen());
    button = true;
    pointer = { 5, 700 };
    frames (60);
    EXPECT_TRUE (flyOut->isOpen());

    // Without a block (or an anchor) it hides and starts over.
    flyOut->anchor = nullptr;
    frames (1);
    EXPECT_FALSE (flyOut->isOpen());
    EXPECT_FALSE (flyOut->isVisible());
    EXPECT_EQ (flyOut->getLevel(), 0.0f);
}

// The pointer's screen position is already in the desktop's logical coordinates: a global scale
// must not move it again.
TEST_F (SubFlyOutTest, ScaledDesktopStillFindsThePointerOnTheBlock)
{
    juce::Desktop::getInstance().setGlobalScaleFactor (2.0f);
    pointer = { block.getRight() - 2, block.getBottom() - 2 };
    frames (36);
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    EXPECT_TRUE (flyOut->isOpen());
}

// The switched-off sub and the dimming links both decide: a control is dimmed while either says
// so, whichever changed last.
TEST_F (SubFlyOutTest, DimmingCombinesTheSwitchAndTheLinks)
{
    param ("sub-unison").setValueNotifyingHost (0.0f); // one voice
    param ("sub-start").setValueNotifyingHost (1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    flyOut->onFrame();
    const auto& main = flyOut->getMainControls();
    EXPECT_TRUE (dimmed (*main[1]));  // Spread
    EXPECT_TRUE (dimmed (*main[2]));  // Width
    EXPECT_FALSE (dimmed (*main[5])); // Phase
    EXPECT_FALSE (dimmed (*main[0]));

    param ("sub-on").setValueNotifyingHost (0.0f);
    flyOut->onFrame();
    for (auto* list : { &flyOut->getMainControls(), &flyOut->getRouteControls() })
        for (auto& c : *list)
            EXPECT_TRUE (dimmed (*c)) << c->getCaption();

    // More voices while the sub is off: Spread stays dimmed.
    param ("sub-unison").setValueNotifyingHost (0.5f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (dimmed (*main[1]));

    param ("sub-on").setValueNotifyingHost (1.0f);
    flyOut->onFrame();
    EXPECT_FALSE (dimmed (*main[1]));
    EXPECT_FALSE (dimmed (*main[4]));
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
struct SubFlyOutInEditorTest : test::EditorFixture
{
};

// The editor keeps one fly-out over its rack, under the pop-ups its controls open.
TEST_F (SubFlyOutInEditorTest, TheEditorAnchorsItToTheRack)
{
    open();
    auto* flyOut = dynamic_cast<SubFlyOut*> (region ("subFlyOut"));
    ASSERT_NE (flyOut, nullptr);
    EXPECT_EQ (flyOut->anchor, region ("rack"));
    EXPECT_FALSE (flyOut->isVisible());
    const auto& children = canvas().getChildren();
    const auto at = [&children] (juce::Component* c) { return children.indexOf (c); };
    EXPECT_GT (at (flyOut), at (region ("rack")));
    EXPECT_LT (at (flyOut), at (region ("selectionPanel")));

    // The rack's voice strip has the block it unfolds under.
    flyOut->showingTest = [] (const juce::Component&) { return true; };
    EXPECT_FALSE (flyOut->anchorBlock().isEmpty());
}
} // namespace
} // namespace vantorel
