/*
 * Checks the editor's drawer: its seven page tabs, the strip of modulation source chips above
 * them, the macro handles and the way a browser sound reaches the processor. Most tests open a
 * real editor and send mouse events directly to its components, then read the page from the drawer
 * and from the stored state. The armed source and the loaded-sound record live on the processor,
 * so they outlast an editor. Timer callbacks are called by hand where a component would otherwise
 * notice a change later. References taken from the drawer hold only until editor.reset().
 */
#include "EditorTestSupport.h"

#include "ui/editor/DrawerTabs.h"
#include "ui/editor/ModulationSourceStrip.h"
#include "ui/editor/SourceHandle.h"
#include "ui/editor/UiState.h"
#include "ui/routing/RoutingContext.h"
#include "ui/routing/RoutingTestSupport.h"
#include "ui/toolkit/ParameterControlPainting.h"

namespace vantorel::test
{
namespace
{
// Lets posted messages arrive, which a test needs after an action that is carried out
// asynchronously.
void runLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Starts from a zeroed struct, so the smooth and inertial flags stay off unless a test sets them.
juce::MouseWheelDetails wheelOf (float dx, float dy, bool reversed = false)
{
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = dx;
    wheel.deltaY = dy;
    wheel.isReversed = reversed;
    return wheel;
}

// Adds shortcuts to the drawer and its strip. They look the components up anew on each call, so
// they stay right after an editor is closed and reopened, but they need an open editor.
struct DrawerTabsTest : public EditorFixture
{
    DrawerTabs& drawer() { return *dynamic_cast<DrawerTabs*> (region ("drawerTabs")); }
    DrawerTabs::ModulationSourceStrip& strip() { return *drawer().getStrip(); }

    // Returns the position of the source among the strip's rows, or -1 if it has none. Rows and
    // chips share one order, so the same number also indexes getChips().
    int chipOf (const char* id)
    {
        const auto& rows = strip().getRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (juce::String (rows[i].id) == id)
                return (int)i;
        return -1;
    }

    // The id must have a chip: the -1 of an unknown one would turn into a huge index here.
    juce::Point<float> chipCentre (const char* id)
    {
        const auto& chip = strip().getChips()[(size_t)chipOf (id)];
        return {chip.centreX, chip.centreY};
    }
};

TEST_F (DrawerTabsTest, LaysOutSevenTabsUnderTheChipStrip)
{
    open();
    auto& d = drawer();
    ASSERT_EQ (d.getNumTabs(), 7);
    const char* captions[] = {"MOD SOURCES", "MOD ROUTES", "FX", "PATTERN", "ROUTING", "MAPPING", "MIX"};
    // The row is 1016 - 4 = 1012 pixels wide and 1012 / 7 is about 144.57. Rounding each tab's
    // edge instead of its width spreads the remainder: edges at 145, 289, 434 and so on give 145,
    // 144, 145. The last tab then ends exactly at 2 + 1012 = 1014.
    const int widths[] = {145, 144, 145, 144, 145, 144, 145};
    int x = 2;
    for (int i = 0; i < 7; ++i)
    {
        auto* tab = d.getTab (i);
        EXPECT_EQ (tab->getButtonText(), captions[i]);
        EXPECT_EQ (tab->getTitle(), juce::String (captions[i]) + " page");
        EXPECT_EQ (tab->getBounds(), juce::Rectangle<int> (x, 25, widths[i], 25)) << i;
        EXPECT_EQ (tab->getRadioGroupId(), 1);
        x += widths[i];
    }
    EXPECT_EQ (strip().getBounds(), juce::Rectangle<int> (0, 0, 1016, 24));

    // 41 chips by tab position: sources page, FX, pattern, controllers, trackers.
    const auto& chips = strip().getChips();
    // The first centre is at 20 and the last at 1016 - 20 = 996, so 40 gaps share 976 pixels, 24.4
    // each. A chip is hit up to half a gap, 12.2, from its centre, which leaves no dead space
    // between neighbours.
    ASSERT_EQ (chips.size(), 41u);
    EXPECT_FLOAT_EQ (chipCentre ("lfo1").x, 20.0f);
    EXPECT_FLOAT_EQ (chipCentre ("external").x, 20.0f + 21 * 24.4f);
    EXPECT_NEAR (chipCentre ("track4").x, 996.0f, 1.0e-3f);
    EXPECT_FLOAT_EQ (chips[(size_t)chipOf ("lfo1")].right - chipCentre ("lfo1").x, 12.2f);
    for (const auto& chip : chips)
        EXPECT_TRUE (chip.visible);

    // Small drawers: bands shrink, a drawer at most 4 pixels wide gives its tabs no width.
    d.setSize (4, 30);
    EXPECT_EQ (d.bands().rowWidth, 0);
    EXPECT_EQ (d.getTab (3)->getWidth(), 0);
    d.setSize (300, 20);
    // The strip is served first: it takes all 20 pixels of height and nothing is left for the
    // tabs.
    EXPECT_EQ (d.bands().stripHeight, 20);
    EXPECT_EQ (d.bands().rowHeight, 0);

    // A strip 40 pixels wide or less puts every chip at x 20 with hits of +-9.
    strip().setSize (40, 24);
    // chips refers to the strip's own list, so it shows the new layout without being fetched
    // again.
    EXPECT_FLOAT_EQ (chips[5].centreX, 20.0f);
    EXPECT_FLOAT_EQ (chips[5].left, 11.0f);
}

TEST_F (DrawerTabsTest, TheStoredPageIsSelectedAndEveryTabClickShowsAndSavesItsPage)
{
    // A missing value opens page 0, and numbers out of range are pulled to the nearest page: 9
    // becomes 6 and -3 becomes 0.
    const std::pair<juce::var, int> stored[] = {{{}, 0}, {9, 6}, {-3, 0}, {3, 3}};
    for (const auto& [value, page] : stored)
    {
        state().setProperty (uikeys::drawerPage, value, nullptr);
        open();
        EXPECT_EQ (drawer().getCurrentPage(), page) << value.toString();
        EXPECT_TRUE (drawer().getTab (page)->getToggleState());
        // The stored page is read when an editor opens, so each value needs a new one.
        editor.reset();
    }

    open();
    int reports = 0;
    auto& d = drawer();
    // The drawer's own callback is kept and called from the counting one, because it does the work
    // of showing and storing the page.
    auto shown = d.onPageChanged;
    d.onPageChanged = [&] (int page)
    {
        ++reports;
        shown (page);
    };
    for (const int tab : {2, 2, 5})
    {
        reports = 0;
        d.getTab (tab)->triggerClick();
        // triggerClick only posts the click, so the message loop has to run before the result can
        // be checked.
        runLoop (20);
        EXPECT_EQ (reports, 1) << tab; // the tab turned off reports nothing, a second click reports again
        EXPECT_EQ (d.getCurrentPage(), tab);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ (d.getTab (i)->getToggleState(), i == tab);
        EXPECT_EQ ((int)state().getProperty (uikeys::drawerPage), tab);
    }
    EXPECT_TRUE (region ("trackerPanel")->isVisible());

    // Saved with the sound, through the host's state.
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    // Overwrites the page with 0, so that the 5 read afterwards can only come from the saved
    // block.
    state().setProperty (uikeys::drawerPage, 0, nullptr);
    processor->setStateInformation (block.getData(), (int)block.getSize());
    EXPECT_EQ (readDrawerPage (processor->getParameterState().state), 5);

    d.selectPage (-4);
    EXPECT_EQ (d.getCurrentPage(), 0);
    d.selectPage (12);
    EXPECT_EQ (d.getCurrentPage(), 6);
}

TEST_F (DrawerTabsTest, TheWheelStepsOnlyOverTheTabRowAndNeverWraps)
{
    open();
    auto& d = drawer();
    d.selectPage (3);
    int selections = 0;
    // Replaces the editor's callback, so this test counts selections without pages being shown or
    // stored.
    d.onPageChanged = [&] (int) { ++selections; };
    const auto at = [&] (float x, float y) { return mouseEventAt (d, {x, y}, {}); };

    // Small movements add up: two of 0.04 make 0.08 and do not step yet, while the third brings
    // 0.12 and does.
    for (int i = 0; i < 2; ++i)
        d.mouseWheelMove (at (500, 30), wheelOf (0, 0.04f));
    EXPECT_EQ (d.getCurrentPage(), 3);
    d.mouseWheelMove (at (500, 30), wheelOf (0, 0.04f));
    EXPECT_EQ (d.getCurrentPage(), 2); // up goes left
    d.mouseWheelMove (at (500, 30), wheelOf (0, 0.2f, true));
    EXPECT_EQ (d.getCurrentPage(), 3); // reversed
    // The larger of the two axes decides, here 0.3 sideways against 0.1 upwards. A large movement
    // still goes one page at a time.
    d.mouseWheelMove (at (500, 30), wheelOf (0.3f, 0.1f));
    EXPECT_EQ (d.getCurrentPage(), 4); // sideways to the right, negated: the next tab
    EXPECT_EQ (selections, 3);

    // Three points just off the tab row: on the chip strip, left of the first tab at x 2, and at
    // 1014, the first pixel after the last tab.
    for (const auto where : {juce::Point<float> (500, 10), {1, 30}, {1014, 30}})
        d.mouseWheelMove (at (where.x, where.y), wheelOf (0, 0.5f));
    EXPECT_EQ (d.getCurrentPage(), 4);

    d.selectPage (6);
    selections = 0;
    // Downwards would go right, but page 6 is the last, so neither the page changes nor the
    // callback runs.
    d.mouseWheelMove (at (500, 30), wheelOf (0, -0.5f));
    EXPECT_EQ (d.getCurrentPage(), 6);
    EXPECT_EQ (selections, 0);
}

TEST_F (DrawerTabsTest, AChipPressArmsItsSourceAndAClickShowsItsPage)
{
    open();
    auto& s = strip();
    auto* context = RoutingContext::find (processor.get());
    ASSERT_NE (context, nullptr);

    // Hover publishes the source to this editor's controls; a press clears it and arms.
    const auto lfo = chipCentre ("lfo3");
    s.mouseMove (mouseEventAt (s, lfo, {}));
    EXPECT_EQ (context->hoveredSourceId(), "lfo3");
    EXPECT_EQ (s.getTitle(), "LFO 3 modulation source");
    s.mouseDown (mouseEventAt (s, lfo));
    EXPECT_EQ (context->hoveredSourceId(), "");
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo3"));
    EXPECT_EQ (s.getArmedChip(), chipOf ("lfo3"));

    // Released on another chip: the pressed one counts; its page is chosen and stored.
    drawer().selectPage (4);
    // Replaces the reveal callback to record which source is asked for, while the page choice
    // still comes from the drawer.
    juce::StringArray revealed;
    drawer().onRevealSource = [&] (const juce::String& id) { revealed.add (id); };
    // The release lands on velocity, but the event carries the press position on lfo3. Going by
    // the release would report the wrong source.
    s.mouseUp (mouseEventAt (s, chipCentre ("velocity"), juce::ModifierKeys(), lfo));
    EXPECT_EQ (drawer().getCurrentPage(), 0);
    EXPECT_EQ (readDrawerPage (state()), 0);
    EXPECT_EQ (revealed, juce::StringArray ("lfo3"));

    // A controller chip shows its own tab; a double-click opens its assignments.
    int assignments = -1;
    drawer().onShowAssignments = [&] (int index) { assignments = index; };
    const auto wheel = chipCentre ("modwheel");
    s.mouseDown (mouseEventAt (s, wheel));
    s.mouseUp (mouseEventAt (s, wheel, {}, wheel));
    EXPECT_EQ (drawer().getCurrentPage(), 4);
    s.mouseDoubleClick (mouseEventAt (s, wheel, {}, wheel, 2));
    EXPECT_EQ (assignments, modSourceIndex ("modwheel"));

    // Arming elsewhere is followed on the next look; a macro marks no chip.
    processor->armedModSource = modSourceIndex ("track2");
    // The strip learns of arming done elsewhere from its timer; calling it directly spares the
    // test a wait.
    s.timerCallback();
    EXPECT_EQ (s.getArmedChip(), chipOf ("track2"));
    processor->armedModSource = modSourceIndex ("macro1");
    s.timerCallback();
    // A source without a chip has to clear the mark, or track2 would go on looking armed.
    EXPECT_EQ (s.getArmedChip(), -1);

    s.mouseExit (mouseEventAt (s, {2000, 5}, {}));
    EXPECT_EQ (context->hoveredSourceId(), "");
    EXPECT_EQ (s.getTitle(), "Modulation sources");
}

TEST_F (DrawerTabsTest, ADragOfMoreThanThreePixelsDragsTheSourceAndNeverLeavesItMarked)
{
    open();
    auto& s = strip();
    const auto env = chipCentre ("modenv2");
    juce::String dragged;
    int imageWidth = 0;
    // A strip of its own with a recording drag callback, since the drawer's strip cannot start a
    // real drag without a pointer. It has the same bounds, so its first chip is again centred at x
    // 20.
    DrawerTabs::ModulationSourceStrip probe (
        *processor, stripSourceRows(), nullptr,
        [&] (const juce::String& id, juce::Component&, const juce::Image& image)
        {
            dragged = id;
            imageWidth = image.getWidth();
        });
    probe.setBounds (s.getBounds());
    // One group for page 0; its last four numbers are the bounds of the first tab.
    probe.setPageGroups ({{0, 2, 25, 145, 25}});
    probe.mouseDown (mouseEventAt (probe, {20, 12}));
    // From 20 to 23 is exactly 3 pixels and still counts as a click; 24 is the first position that
    // starts a drag.
    probe.mouseDrag (mouseEventAt (probe, {23, 12}, juce::ModifierKeys::leftButtonModifier, {20, 12}));
    EXPECT_FALSE (probe.isDragging());
    probe.mouseDrag (mouseEventAt (probe, {24, 12}, juce::ModifierKeys::leftButtonModifier, {20, 12}));
    EXPECT_TRUE (probe.isDragging());
    EXPECT_EQ (dragged, stripSourceRows()[0].id);
    EXPECT_EQ (imageWidth, 22);

    // Without a real pointer press no drag starts, and the dragged id does not stay behind.
    s.mouseDown (mouseEventAt (s, env));
    s.mouseDrag (mouseEventAt (s, env + juce::Point<float> (6, 0), juce::ModifierKeys::leftButtonModifier, env));
    // The strip counts the gesture as a drag by distance alone, even though the drag container did
    // not start one.
    EXPECT_TRUE (s.isDragging());
    EXPECT_TRUE (draggedSourceId.isEmpty());
    EXPECT_FALSE (drawer().isDragAndDropActive());

    // A drag ends without a click: the page stays.
    drawer().selectPage (6);
    // The strip remembers that it was dragging, so this release on the pressed chip is not taken
    // as a click.
    s.mouseUp (mouseEventAt (s, env, {}, env));
    EXPECT_EQ (drawer().getCurrentPage(), 6);
}

TEST_F (DrawerTabsTest, AMacroHandleDragsArmsAndShowsRoutesOnlyWithRoutes)
{
    open();
    // The search yields a pointer into modSourceInfo, and the handle is given that table row
    // itself.
    const auto* macro = std::find_if (std::begin (modSourceInfo), std::end (modSourceInfo),
                                      [] (const ModSourceInfo& row) { return juce::String (row.id) == "macro2"; });
    DrawerTabs::SourceHandle handle (*processor, &drawer(), macro);
    handle.setSize (16, 12);
    EXPECT_EQ (handle.getTitle(), "Macro 2 modulation source");
    auto* context = RoutingContext::find (processor.get());

    handle.mouseEnter (mouseEventAt (handle, {8, 6}, {}));
    EXPECT_EQ (context->hoveredSourceId(), "macro2");
    handle.mouseDown (mouseEventAt (handle, {8, 6}));
    EXPECT_EQ (context->hoveredSourceId(), "");
    // This differs from a chip, which arms on the press. A handle waits to see whether a drag or a
    // click follows.
    EXPECT_EQ (processor->armedModSource.load(), -1); // a press does not arm

    int shown = -1;
    // Takes the place of the editor's action, so the request is seen without the page changing.
    drawer().onShowSourceRoutes = [&] (int index) { shown = index; };
    handle.mouseUp (mouseEventAt (handle, {8, 6}, {}, {8, 6}));
    EXPECT_EQ (shown, -1); // no routes yet

    // With one route from macro2 there is something to show, and the same click now reports the
    // source.
    processor->setRouteAmount ("macro2", "level", 0.5f);
    handle.mouseDown (mouseEventAt (handle, {8, 6}));
    handle.mouseUp (mouseEventAt (handle, {8, 6}, {}, {8, 6}));
    EXPECT_EQ (shown, modSourceIndex ("macro2"));

    shown = -1;
    handle.mouseDown (mouseEventAt (handle, {8, 6}));
    // Six pixels are enough for a drag, and that arms the source. The release comes back to the
    // starting point, yet it still must not count as a click.
    handle.mouseDrag (mouseEventAt (handle, {14, 6}, juce::ModifierKeys::leftButtonModifier, {8, 6}));
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("macro2"));
    handle.mouseUp (mouseEventAt (handle, {8, 6}, {}, {8, 6}));
    EXPECT_EQ (shown, -1); // a drag is no click
    // The handle takes over the armed state from the processor in its timer.
    handle.timerCallback();
    EXPECT_TRUE (handle.isArmed());

    // The editor's routes action arms the source and opens MOD ROUTES.
    editor.reset();
    // A new editor brings back the real routes action that this test replaced. The route set above
    // is still there, because it belongs to the processor.
    open();
    // Cleared so that the armed macro2 checked below can only come from the click.
    processor->armedModSource = -1;
    DrawerTabs::SourceHandle second (*processor, &drawer(), macro);
    second.setSize (16, 12);
    second.mouseDown (mouseEventAt (second, {8, 6}));
    second.mouseUp (mouseEventAt (second, {8, 6}, {}, {8, 6}));
    EXPECT_EQ (drawer().getCurrentPage(), 1);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("macro2"));
}

TEST_F (DrawerTabsTest, ASoundLoadedThroughTheBrowserReachesTheProcessor)
{
    auto& e = open();
    auto& browser = *dynamic_cast<PatchBrowser*> (region ("patchBrowser"));
    auto* level = processor->getParameterState().getParameter ("level");
    ASSERT_NE (level, nullptr);

    // What the browser stores is the processor's sound; what it loads becomes the processor's.
    level->setValueNotifyingHost (0.25f);
    const auto stored = browser.captureState();
    EXPECT_EQ (stored, processor->capturePatchXml());
    // Moves the parameter away from the stored 0.25, or loading could do nothing and still pass.
    level->setValueNotifyingHost (0.8f);
    // The editor has to have connected this callback; calling an empty one would throw.
    ASSERT_TRUE (browser.onLoadPatch);
    browser.onLoadPatch (stored);
    EXPECT_NEAR (level->getValue(), 0.25f, 1.0e-4f);

    // The loaded-sound record follows the browser and outlives the editor.
    browser.setLoadedSound ("User", "Bass", "Deep One");
    // These fields sit on the processor, which is how a later editor can still learn which sound
    // is loaded.
    EXPECT_TRUE (processor->loadedSoundKnown);
    EXPECT_EQ (processor->loadedSoundName, "Deep One");
    EXPECT_EQ (processor->loadedSoundFolder, "Bass");
    // Announcing the name of a loaded sound marks it as unedited again.
    browser.onSoundName ("Deep One");
    EXPECT_FALSE (processor->loadedSoundEdited);

    // The full browser takes the place of rack and drawer; hiding it brings back the page.
    e.showDrawerPage (2, true);
    browser.showBrowser();
    // The FX page is checked as well, since page 2 was showing and must not stay visible behind
    // the browser.
    EXPECT_FALSE (region ("drawerTabs")->isVisible());
    EXPECT_FALSE (region ("rack")->isVisible());
    EXPECT_FALSE (region ("fxRackPage")->isVisible());
    browser.hideBrowser();
    EXPECT_TRUE (region ("drawerTabs")->isVisible());
    EXPECT_TRUE (region ("rack")->isVisible());
    // Opening and closing the full browser leaves the stored page alone, which is how the drawer
    // can return to it.
    EXPECT_EQ (readDrawerPage (state()), 2);

    // The route pop-ups' "Go to source" reaches the editor while it exists, and nothing after.
    auto hook = routeRevealHook();
    ASSERT_TRUE (hook);
    // Revealing lfo2 leaves the FX page for page 0, where the LFO chips belong.
    hook ("lfo2");
    EXPECT_EQ (drawer().getCurrentPage(), 0);
    editor.reset();
    // The hook is asked for afresh, because the copy taken above is a separate value and would not
    // show that the editor withdrew its own.
    EXPECT_FALSE (routeRevealHook());
}
} // namespace
} // namespace vantorel::test
