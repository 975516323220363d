#include "ui/toolkit/VantorelLookAndFeel.h"

#include "ToolkitTestSupport.h"
#include "VirtualDisplay.h"
#include "ui/toolkit/Theme.h"

#include <memory>
#include <optional>

namespace vantorel
{
namespace
{
// A real pop-up menu needs a window peer, so this one runs on a (virtual) display.
class PopupMenuWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display and no Xvfb";

        juceInit.emplace();
        applyTheme ("dark");
        lookAndFeel = std::make_unique<VantorelLookAndFeel>();
        lookAndFeel->applyPaletteColours();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
        lookAndFeel.reset();
        juceInit.reset();
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (150); }

    // The desktop window of the open menu, if any.
    static juce::Component* openMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
                return c;

        return nullptr;
    }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VantorelLookAndFeel> lookAndFeel;
};

TEST_F (PopupMenuWindow, OpensInThePaletteWithItemsOf24Pixels)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "the framework opened no display in this process";

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel.get());
    menu.addSectionHeader ("Waves");
    menu.addItem (1, "Saw");
    menu.addItem (2, "Square");
    // The menu window opens at once; without a window manager to focus it, the framework may
    // close it again on a later timer tick, so it is looked at before any events run.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({200, 200, 20, 20}));

    auto* window = openMenuWindow();
    ASSERT_NE (window, nullptr);

    // Three rows of 24 pixels inside the menu's border.
    EXPECT_GE (window->getHeight(), 72);
    EXPECT_LE (window->getHeight(), 72 + 2 * 8);

    const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (test::coloursNear (image.getPixelAt (window->getWidth() - 6, window->getHeight() / 2),
                                    palette.controlFill));
    menu.setLookAndFeel (nullptr);
}
} // namespace
} // namespace vantorel
