#include "EditorTestSupport.h"

#include "ui/editor/EditorBackdrop.h"
#include "ui/editor/EditorCanvas.h"
#include "ui/editor/UiState.h"
#include "ui/editor/VoiceStripSpec.h"
#include "ui/panel/Rack.h"
#include "ui/pattern/PatternPage.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StepperBubble.h"
#include "ui/toolkit/ToolkitTestSupport.h"

namespace vantorel::test
{
namespace
{
using R = juce::Rectangle<int>;

struct VantorelEditorLayout : public EditorFixture
{
    // Every region's rectangle on the canvas, which no window size or zoom changes.
    void expectRegionsInPlace()
    {
        const std::pair<const char*, R> regions[] = {
            {"headerCard", R (2, 2, 1012, 32)},        {"rack", R (2, 34, 1012, 360)},
            {"drawerTabs", R (0, 394, 1016, 50)},      {"patchBrowser", R (2, 34, 1012, 640)},
            {"routingPage", R (2, 444, 1012, 228)},    {"modRoutesPage", R (2, 444, 1012, 228)},
            {"patternPage", R (2, 444, 1012, 230)},    {"fxRackPage", R (0, 444, 1016, 230)},
            {"mixPage", R (0, 444, 1016, 230)},        {"lfoPanel", R (2, 444, 450, 230)},
            {"envelopePanel", R (452, 444, 562, 230)}, {"trackerPanel", R (2, 444, 1012, 230)},
            {"stepperBubble", R (0, 0, 1016, 736)},    {"selectionPanel", R (0, 0, 1016, 736)},
        };
        for (const auto& [id, area] : regions)
        {
            ASSERT_NE (region (id), nullptr) << id;
            EXPECT_EQ (region (id)->getBounds(), area) << id;
        }
        const auto keys = region ("keyboard")->getBounds();
        EXPECT_EQ (keys.getPosition(), juce::Point<int> (66, 680));
        EXPECT_LE (keys.getRight(), 564);
        EXPECT_EQ (canvas().getBounds(), R (0, 0, 1016, 736));
    }

    // Where a canvas point lands in the editor's window.
    juce::Point<float> onWindow (float x, float y)
    {
        canvas().getTransform().transformPoint (x, y);
        return {x, y};
    }
};

TEST_F (VantorelEditorLayout, OpensOnTheDesignCanvasAtTheSoundsZoom)
{
    const std::pair<juce::var, juce::Point<int>> zooms[] = {
        {{}, {1016, 736}}, {100, {1016, 736}}, {125, {1270, 920}}, {150, {1016, 736}}};
    for (const auto& [stored, size] : zooms)
    {
        state().setProperty (uikeys::zoomPercent, stored, nullptr);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), size.x) << stored.toString();
        EXPECT_EQ (e.getHeight(), size.y) << stored.toString();
        expectRegionsInPlace();
        EXPECT_TRUE (processor->isEditorOpen());
        editor.reset();
        EXPECT_FALSE (processor->isEditorOpen());
    }
}

TEST_F (VantorelEditorLayout, EveryWindowSizeScalesTheCanvasAsAWhole)
{
    auto& e = open();
    const juce::Point<int> sizes[] = {{1270, 920}, {508, 368}, {2032, 1472}, {1200, 869}, {4064, 2944}};
    for (const auto size : sizes)
    {
        e.setSize (size.x, size.y);
        expectRegionsInPlace();
        const auto corner = onWindow (1016.0f, 736.0f);
        EXPECT_NEAR (corner.x, (float)size.x, 1.0e-3f);
        EXPECT_NEAR (corner.y, (float)size.y, 1.0e-3f);
    }

    e.setZoom (125, true);
    EXPECT_EQ (e.getBounds().getBottomRight(), juce::Point<int> (1270, 920));
    EXPECT_EQ (readZoomPercent (state()), 125);
    e.setZoom (150, false);
    EXPECT_EQ (e.getBounds().getBottomRight(), juce::Point<int> (1016, 736));
    EXPECT_EQ (readZoomPercent (state()), 125); // not persisted
}

TEST_F (VantorelEditorLayout, ResizingKeepsTheAspectAndTheLimits)
{
    auto& e = open();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1016.0 / 736.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 508);
    EXPECT_EQ (constrainer->getMinimumHeight(), 368);
    EXPECT_EQ (constrainer->getMaximumWidth(), 4064);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2944);
    EXPECT_TRUE (e.isResizable());

    const R requests[] = {R (0, 0, 5000, 800), R (0, 0, 100, 100), R (0, 0, 1400, 736), R (0, 0, 1016, 1200)};
    for (const auto request : requests)
    {
        e.setBoundsConstrained (request);
        EXPECT_GE (e.getWidth(), 508) << request.toString();
        EXPECT_LE (e.getWidth(), 4064) << request.toString();
        EXPECT_GE (e.getHeight(), 368) << request.toString();
        EXPECT_LE (e.getHeight(), 2944) << request.toString();
        EXPECT_NEAR ((double)e.getWidth() / e.getHeight(), 1016.0 / 736.0, 0.005) << request.toString();
        expectRegionsInPlace();
    }
}

TEST_F (VantorelEditorLayout, TheSoundsDrawerPageIsShownAndTheOthersHidden)
{
    const char* pages[] = {"routingPage", "modRoutesPage", "patternPage",   "fxRackPage",
                           "mixPage",     "lfoPanel",      "envelopePanel", "trackerPanel"};
    const std::pair<int, std::vector<const char*>> cases[] = {
        {0, {"lfoPanel", "envelopePanel"}},
        {1, {"modRoutesPage"}},
        {2, {"fxRackPage"}},
        {3, {"patternPage"}},
        {4, {"routingPage"}},
        {5, {"trackerPanel"}},
        {6, {"mixPage"}},
        {9, {"mixPage"}}, // the reader clamps
    };
    for (const auto& [stored, shown] : cases)
    {
        state().setProperty (uikeys::drawerPage, stored, nullptr);
        open();
        for (auto* id : pages)
        {
            const bool expected =
                std::find_if (shown.begin(), shown.end(),
                              [id] (const char* s) { return juce::String (s) == id; }) != shown.end();
            EXPECT_EQ (region (id)->isVisible(), expected) << stored << " " << id;
        }
        EXPECT_EQ (sourceRoutesHighlighted.load(), stored == 0);
        editor.reset();
    }

    auto& e = open();
    e.showDrawerPage (-1, false); // the browser sheet hides every page
    for (auto* id : pages)
        EXPECT_FALSE (region (id)->isVisible()) << id;
    e.showDrawerPage (2, true);
    EXPECT_TRUE (region ("fxRackPage")->isVisible());
    EXPECT_EQ (readDrawerPage (state()), 2);
}

TEST_F (VantorelEditorLayout, TheRackAndPatternRegionsHoldTheirPanels)
{
    open();
    auto* rack = dynamic_cast<Rack*> (region ("rack"));
    ASSERT_NE (rack, nullptr);
    EXPECT_EQ (rack->getSections().size(), buildStandingRackSpec().sections.size());
    EXPECT_EQ (rack->getBounds(), canvas::rackArea());
    EXPECT_NE (dynamic_cast<PatternPage*> (region ("patternPage")), nullptr);
}

TEST_F (VantorelEditorLayout, PaintsTheBackdropRegionsAndTheOutlineAtEveryScale)
{
    auto& e = open();
    region ("rack")->setVisible (false); // the backdrop the rack's sections stand on
    hideModulatorPanels();               // and the one the drawer's panels cover
    for (const int zoom : {100, 125})
    {
        e.setZoom (zoom, false);
        const auto image = snapshotOf (e);
        const auto at = [&] (float x, float y)
        {
            const auto p = onWindow (x, y);
            return image.getPixelAt ((int)p.x, (int)p.y);
        };
        EXPECT_TRUE (coloursNear (at (500.0f, 200.0f), palette.standingBack)) << zoom;
        EXPECT_TRUE (coloursNear (at (500.0f, 395.0f), palette.controlFill)) << zoom; // the chip strip
        EXPECT_TRUE (coloursNear (at (500.0f, 421.0f), palette.tabBand)) << zoom;     // the tab row
        EXPECT_TRUE (coloursNear (at (500.0f, 600.0f), lowerDrawerFill())) << zoom;
        EXPECT_TRUE (coloursNear (at (500.0f, 720.0f), lowerDrawerFill())) << zoom; // between keys and macros
        EXPECT_TRUE (coloursNear (at (500.0f, 18.0f), palette.headerCard)) << zoom;
        EXPECT_TRUE (coloursNear (image.getPixelAt (0, image.getHeight() / 2), palette.standingOutline))
            << zoom;
        EXPECT_TRUE (coloursNear (image.getPixelAt (image.getWidth() - 1, 300), palette.standingOutline))
            << zoom;
    }
}

TEST_F (VantorelEditorLayout, DrawerShadowsFollowTheThemesStrength)
{
    auto& e = open();
    hideModulatorPanels();
    const auto below = [&] { return snapshotOf (e).getPixelAt (500, 446); };
    const auto above = [&] { return snapshotOf (e).getPixelAt (500, 418); };

    const float saved = themeMetrics.shadowStrength;
    themeMetrics.shadowStrength = 0.01f;
    EXPECT_TRUE (coloursNear (below(), lowerDrawerFill()));
    EXPECT_TRUE (coloursNear (above(), palette.tabBand));
    EXPECT_TRUE (
        coloursNear (snapshotOf (e).getPixelAt (0, 446), palette.standingOutline)); // the outline stays

    themeMetrics.shadowStrength = 1.0f;
    const auto shaded = below();
    EXPECT_LT (shaded.getBrightness(), lowerDrawerFill().getBrightness());
    // Near the tab bar the shade is palette.background at 0.42 over the fill.
    const auto expected =
        lowerDrawerFill().overlaidWith (palette.background.withAlpha (0.42f * 10.5f / 12.0f));
    EXPECT_TRUE (coloursNear (snapshotOf (e).getPixelAt (500, 445), expected, 4));

    // The open patch browser keeps its area free of shadows.
    region ("patchBrowser")->setVisible (true);
    const auto browserWithShadows = below();
    themeMetrics.shadowStrength = 0.0f;
    EXPECT_TRUE (coloursNear (browserWithShadows, below()));
    themeMetrics.shadowStrength = saved;
}

juce::MouseEvent pressOn (juce::Component& component, juce::Point<float> local)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return {source,
            local,
            juce::ModifierKeys::leftButtonModifier,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            0.0f,
            &component,
            &component,
            juce::Time::getCurrentTime(),
            local,
            juce::Time::getCurrentTime(),
            1,
            false};
}

TEST_F (VantorelEditorLayout, ClicksBelowTheOpenBrowserOrInTheHeaderCloseIt)
{
    auto& e = open();
    auto& browser = *region ("patchBrowser");
    const std::tuple<const char*, juce::Point<float>, bool> clicks[] = {
        {"rack", {500.0f, 100.0f}, false},      // above the browser's bottom edge
        {"headerCard", {300.0f, 10.0f}, true},  // anywhere in the header
        {"keyboard", {40.0f, 20.0f}, true},     // the performance strip
        {"drawerTabs", {500.0f, 20.0f}, false}, // within the browser's extent
    };
    for (const auto& [id, at, closes] : clicks)
    {
        browser.setVisible (true);
        e.mouseDown (pressOn (*region (id), at));
        EXPECT_EQ (browser.isVisible(), !closes) << id;
    }
}

TEST (EditorBrowserDismissal, TheSoundChipKeepsItsOwnClick)
{
    const auto header = canvas::headerCardArea();
    const int bottom = canvas::expandedPageArea().getBottom();
    const std::tuple<juce::Point<int>, bool, bool> cases[] = {
        {{100, 10}, true, false},  {{100, 10}, false, true},  {{500, 673}, false, false},
        {{500, 674}, false, true}, {{500, 735}, false, true}, {{500, 40}, false, false},
    };
    for (const auto& [point, onChip, closes] : cases)
        EXPECT_EQ (canvas::clickClosesBrowser (point, header, onChip, bottom), closes) << point.toString();
}

TEST_F (VantorelEditorLayout, ThePluginLeavesEveryKeyToTheHost)
{
    auto& e = open();
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('k', juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z')));
    EXPECT_FALSE (e.keyStateChanged (true));
    EXPECT_FALSE (e.getWantsKeyboardFocus());
}
TEST_F (VantorelEditorLayout, TheEditedMarkReachesTheBrowserAndSavingClearsIt)
{
    auto& e = open();
    auto& browser = dynamic_cast<PatchBrowser&> (*region ("patchBrowser"));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (browser.edited);

    processor->getParameterState().getParameter ("level")->setValueNotifyingHost (0.3f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (browser.edited);
    EXPECT_TRUE (processor->loadedSoundEdited);

    e.markSaved();
    EXPECT_FALSE (browser.edited);
    EXPECT_FALSE (processor->loadedSoundEdited);

    // A reopened editor shows the loaded sound and its mark again.
    processor->loadedSoundKnown = true;
    processor->loadedSoundName = "Glass Pad";
    processor->loadedSoundEdited = true;
    editor.reset();
    open();
    auto& again = dynamic_cast<PatchBrowser&> (*region ("patchBrowser"));
    EXPECT_TRUE (again.edited);
    EXPECT_EQ (again.currentSoundName(), "Glass Pad");
}
TEST_F (VantorelEditorLayout, TheOverlaysLiveAndDieWithTheEditorAboveEverythingElse)
{
    EXPECT_EQ (SelectionPanel::instance, nullptr);
    EXPECT_EQ (StepperBubble::instance, nullptr);
    open();
    ASSERT_NE (SelectionPanel::instance, nullptr);
    ASSERT_NE (StepperBubble::instance, nullptr);
    EXPECT_EQ (SelectionPanel::instance, region ("selectionPanel"));
    EXPECT_EQ (StepperBubble::instance, region ("stepperBubble"));

    auto& children = canvas();
    const int n = children.getNumChildComponents();
    EXPECT_EQ (children.getChildComponent (n - 1), region ("selectionPanel"));
    EXPECT_EQ (children.getChildComponent (n - 2), region ("stepperBubble"));
    EXPECT_EQ (children.getChildComponent (n - 3), region ("subFlyOut"));
    EXPECT_EQ (children.getChildComponent (n - 4), region ("patchBrowser"));
    EXPECT_EQ (children.getChildComponent (n - 5), region ("assignmentPanel"));

    editor.reset();
    EXPECT_EQ (SelectionPanel::instance, nullptr);
    EXPECT_EQ (StepperBubble::instance, nullptr);
}
} // namespace
} // namespace vantorel::test
