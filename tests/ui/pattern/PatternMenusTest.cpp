/*
 * Opens the page's context menus with synthetic right-button events and looks for the resulting
 * window on the desktop. The fixture first secures a display, then starts JUCE, then creates the
 * processor and the page that refers to it; teardown runs the other way round. Without a usable
 * display the tests are skipped.
 */
#include "processor/VantorelProcessor.h"
#include "ui/pattern/PatternPage.h"
#include "ui/toolkit/Theme.h"

#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{
using namespace vantorel;

// The page's pop-up menus need a window peer, so these run on a (virtual) display with the page
// in a window of its own.
class PatternMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before JUCE starts, because JUCE connects to the display during its
        // initialisation.
        if (! test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display and no Xvfb";

        juceInit.emplace();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "the framework opened no display in this process";

        applyTheme ("dark");
        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
        page = std::make_unique<PatternPage> (*processor);
        page->setBounds (50, 50, 1000, 400);
        // Gives the page a native window of its own, the peer that the menus need.
        page->addToDesktop (0);
        page->setVisible (true);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Lets the dismissed menus finish closing while the page still exists. GoogleTest also
        // calls TearDown after a skip in SetUp, so juceInit may be empty here.
        if (juceInit)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        // The page holds a reference to the processor, and both need JUCE running while they are
        // destroyed.
        page.reset();
        processor.reset();
        juceInit.reset();
    }

    juce::MouseEvent mouseAt (juce::Point<float> p, juce::ModifierKeys mods)
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, page.get(),
                                 page.get(), time, p, time, 1, false);
    }

    // The open menu's window: a showing desktop window other than the page.
    juce::Component* openMenuWindow() const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c != page.get() && c->isShowing())
                return c;
        return nullptr;
    }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VantorelProcessor> processor;
    std::unique_ptr<PatternPage> page;
};

TEST_F (PatternMenus, ARightPressOnALaneTabOpensItsRouteMenuWithoutChangingTheView)
{
    // y is 4 + 52 + 13 = 69, the middle of the third 26-pixel row below a 4-pixel margin.
    const juce::Point<float> tab { 30.0f, 4.0f + 26.0f * 2.0f + 13.0f };
    page->mouseDown (mouseAt (tab, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (page->view, 0);
    EXPECT_NE (openMenuWindow(), nullptr);
}

TEST_F (PatternMenus, ARightPressHeldOnTheGridOpensTheNoteMenu)
{
    const juce::Point<float> at { page->tickX (2000.0), (float) page->noteGridArea.getCentreY() };
    page->mouseDown (mouseAt (at, juce::ModifierKeys::rightButtonModifier));
    // Backdates the press so that the next frame sees it as held long enough, without the test
    // having to wait.
    page->gesture.pressTime -= 400.0;
    page->onFrame();
    // Opening the menu ends the gesture, so the release that follows has no drag left to complete.
    EXPECT_EQ (page->gesture.dragMode, PatternPage::DragMode::none);
    EXPECT_NE (openMenuWindow(), nullptr);
    page->mouseUp (mouseAt (at, {}));
    EXPECT_TRUE (processor->getSequence().notes.empty()) << "a held right press deletes nothing";
}
} // namespace
