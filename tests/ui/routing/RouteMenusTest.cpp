/*
 * Checks the popup menus built for a parameter's routes and for a modulation source's routes, and
 * a single route row on its own. The menus are never opened: a test builds one, reads its items
 * through entriesOf, then calls the returned handler with an item id as if the user had picked it.
 * Results are read back from the processor, the saved state or counting callbacks. The row tests
 * send mouse events straight to a ModRouteRowItem, with positions worked out in design units and
 * scaled by 1.2 to pixels.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/RouteMenus.h"
#include "ui/routing/RoutingContext.h"

namespace vantorel
{
namespace
{
using test::RoutingTest;

// A flat copy of the item fields the tests compare. The sub menu is not owned: it points into the
// menu that was read, so it may be followed only while that menu lives.
struct MenuEntry
{
    int id;
    juce::String text;
    bool custom, separator, enabled;
    const juce::PopupMenu* subMenu;
};

// Reads one level only, as the iterator does not descend by default; a sub menu needs a call of
// its own. Separators become entries too, so indices count them.
std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back ({ item.itemID, item.text, item.customComponent != nullptr, item.isSeparator,
                             item.isEnabled, item.subMenu.get() });
    }
    return entries;
}

// Returns the first match or null. The result points into the vector, which must outlive it.
// Custom rows are passed over, so a route row that happens to carry the same text as a command is
// not taken for it.
const MenuEntry* entryNamed (const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& e : entries)
        if (e.text == text && ! e.custom)
            return &e;
    return nullptr;
}

// Keeps the menu's order and includes separators, so comparing the list also proves how many
// entries there are.
std::vector<int> idsOf (const juce::PopupMenu& menu)
{
    std::vector<int> ids;
    for (const auto& e : entriesOf (menu))
        ids.push_back (e.id);
    return ids;
}

TEST_F (RoutingTest, OneRouteMenuHasInvertButNoRemoveAll)
{
    processor->setRouteAmount ("lfo1", "osc1-level", 0.4f);
    auto built = buildParameterRouteMenu (processor.get(), "osc1-level");
    ASSERT_TRUE (built.shown);

    const auto entries = entriesOf (built.menu);
    // Fatal, because the indexed reads below need the heading, the route row, the separator and at
    // least one command.
    ASSERT_GE (entries.size(), 4u);
    EXPECT_TRUE (entries[0].custom);
    EXPECT_EQ (entries[0].text, "SOURCE");
    EXPECT_TRUE (entries[1].custom);
    EXPECT_EQ (entries[1].text, "LFO1");
    EXPECT_TRUE (entries[2].separator);
    ASSERT_NE (entryNamed (entries, "Invert"), nullptr);
    // With a single route the command carries the first invert id itself; with two routes the ids
    // sit in a sub menu, as the next test shows.
    EXPECT_EQ (entryNamed (entries, "Invert")->id, 300);
    EXPECT_EQ (entryNamed (entries, "Remove all"), nullptr);
    EXPECT_EQ (entryNamed (entries, "Go to source"), nullptr); // no editor filled the hook

    built.handler (300);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", "osc1-level"), -0.4f);
    // A JUCE menu returns 0 when it is dismissed, so this id must change nothing: the amount stays
    // at -0.4.
    built.handler (0);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", "osc1-level"), -0.4f);

    EXPECT_FALSE (buildParameterRouteMenu (processor.get(), "osc2-level").shown);
    EXPECT_FALSE (buildParameterRouteMenu (nullptr, "osc1-level").shown);
}

TEST_F (RoutingTest, TwoRouteMenuInvertsRemovesAndGoesToTheSource)
{
    RoutingContext context (*processor);
    juce::StringArray revealed;
    // The hook has to be set before the menu is built, since "Go to source" is offered only when
    // there is a hook to call.
    context.setRevealHook ([&revealed] (const juce::String& id) { revealed.add (id); });

    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    // Rows follow depth without sign: 0.7 beats 0.3, so lfo2 is row 0 (ids 100 and 300) and lfo1
    // is row 1 (ids 101 and 301).
    processor->setRouteAmount ("lfo2", "osc1-level", -0.7f);
    auto built = buildParameterRouteMenu (processor.get(), "osc1-level");
    const auto entries = entriesOf (built.menu);

    const auto* invert = entryNamed (entries, "Invert");
    ASSERT_NE (invert, nullptr);
    ASSERT_NE (invert->subMenu, nullptr);
    EXPECT_EQ (idsOf (*invert->subMenu), (std::vector<int> { 300, 301 }));
    ASSERT_NE (entryNamed (entries, "Remove all"), nullptr);
    EXPECT_EQ (entryNamed (entries, "Remove all")->id, 1);
    const auto* goTo = entryNamed (entries, "Go to source");
    ASSERT_NE (goTo, nullptr);
    EXPECT_EQ (idsOf (*goTo->subMenu), (std::vector<int> { 100, 101 }));
    EXPECT_EQ (entriesOf (*goTo->subMenu)[0].text, "LFO2"); // deepest first

    built.handler (101);
    EXPECT_EQ (revealed, juce::StringArray ("lfo1"));
    built.handler (300);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo2", "osc1-level"), 0.7f);
    built.handler (1);
    // A removed route reads as exactly 0, hence no tolerance here, and it must be gone from the
    // saved state as well.
    EXPECT_EQ (processor->getRouteAmount ("lfo1", "osc1-level"), 0.0f);
    EXPECT_EQ (processor->getRouteAmount ("lfo2", "osc1-level"), 0.0f);

    auto state = test::savedState (*processor);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (test::findRoute (*state, "lfo1", "osc1-level"), nullptr);
}

TEST_F (RoutingTest, GoToSourceNeverCallsAClosedEditor)
{
    // createPluginFilter returns a raw pointer that the caller owns. This instance is declared
    // before the context that refers to it, so it is destroyed after that context.
    std::unique_ptr<VantorelProcessor> other { static_cast<VantorelProcessor*> (createPluginFilter()) };
    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    int firstCalls = 0, secondCalls = 0;

    // Held by pointer so that the test can end this context early, while the handler of a menu
    // built during its life is still in use.
    auto first = std::make_unique<RoutingContext> (*processor);
    first->setRevealHook ([&firstCalls] (const juce::String&) { ++firstCalls; });
    RoutingContext second (*other);
    second.setRevealHook ([&secondCalls] (const juce::String&) { ++secondCalls; });

    auto built = buildParameterRouteMenu (processor.get(), "osc1-level");
    // The temporary vector lives until the comparison is done, which is enough for a null check;
    // the pointer must not be kept.
    ASSERT_NE (entryNamed (entriesOf (built.menu), "Go to source"), nullptr);
    built.handler (100);
    EXPECT_EQ (firstCalls, 1); // its own editor, not the latest
    EXPECT_EQ (secondCalls, 0);

    // The first editor goes while its menu is open: the pick now reaches a living editor only.
    first.reset();
    built.handler (100);
    EXPECT_EQ (firstCalls, 1);
    EXPECT_EQ (secondCalls, 1);

    // The context itself stays alive here, only its hook is taken away. The old handler then finds
    // no hook and the count stays at 1.
    clearRouteRevealHook (&second);
    EXPECT_FALSE (routeRevealHook());
    built.handler (100);
    EXPECT_EQ (secondCalls, 1);
    EXPECT_EQ (entryNamed (entriesOf (buildParameterRouteMenu (processor.get(), "osc1-level").menu), "Go to source"),
               nullptr);
}

// The vector is captured by reference, so it must outlive each menu built from this. The separator
// is there to take up a place: the item added with id 9 is the third entry.
ModRouteMenuExtra copyToExtra (std::vector<int>& picks)
{
    ModRouteMenuExtra extra;
    extra.title = "Copy to";
    extra.items.addItem (7, "LFO 2");
    extra.items.addSeparator();
    extra.items.addItem (9, "LFO 3");
    extra.onResult = [&picks] (int r) { picks.push_back (r); };
    return extra;
}

TEST_F (RoutingTest, SourceMenuListsDestinationsOrSaysThereAreNone)
{
    auto none = buildModSourceRouteMenu (processor.get(), "lfo3", {});
    ASSERT_TRUE (none.shown);
    const auto noneEntries = entriesOf (none.menu);
    // With neither routes nor extra items the menu is still shown, holding one disabled line.
    // Extra items alone replace that line, as the next case checks.
    ASSERT_EQ (noneEntries.size(), 1u);
    EXPECT_EQ (noneEntries[0].text, "LFO3: no destinations");
    EXPECT_FALSE (noneEntries[0].enabled);

    std::vector<int> picks;
    auto onlyExtra = buildModSourceRouteMenu (processor.get(), "lfo3", copyToExtra (picks));
    const auto extraEntries = entriesOf (onlyExtra.menu);
    ASSERT_EQ (extraEntries.size(), 1u);
    EXPECT_EQ (extraEntries[0].text, "Copy to");
    // Extra items are renumbered by place from 1001, the separator included, so their own ids 7
    // and 9 do not appear. Picking 1003 gives onResult 1003 - 1000 = 3.
    EXPECT_EQ (idsOf (*extraEntries[0].subMenu), (std::vector<int> { 1001, 1002, 1003 }));
    onlyExtra.handler (1003);
    EXPECT_EQ (picks, (std::vector<int> { 3 }));

    processor->setRouteAmount ("lfo3", "osc1-level", 0.000001f); // listed here, though no control shows it
    // The far deeper route is expected last, which shows that this menu is not sorted by amount.
    processor->setRouteAmount ("lfo3", "filter1-cutoff", 0.5f);
    auto routed = buildModSourceRouteMenu (processor.get(), "lfo3", {});
    const auto entries = entriesOf (routed.menu);
    EXPECT_EQ (entries[0].text, "LFO3 TO");
    std::vector<juce::String> rows;
    // The heading is a custom entry like the route rows, so it leads the collected texts.
    for (const auto& e : entries)
        if (e.custom)
            rows.push_back (e.text);
    // Destination order.
    EXPECT_EQ (rows, (std::vector<juce::String> { "LFO3 TO", "OSC 1 LEVEL", "FILTER 1 CUTOFF" }));
    EXPECT_EQ (entryNamed (entries, "Go to source"), nullptr);
}

TEST_F (RoutingTest, ExtraItemsStayApartFromInvertIdsInLongSourceMenus)
{
    // 800 destinations of one source: the invert ids reach 1099.
    int routed = 0;
    // Counts accepted routes only, so a refused destination is skipped and the loop goes on until
    // 800 are set.
    for (int d = 0; d < numModDestinations && routed < 800; ++d)
        if (processor->setRouteAmount ("macro2", modDestinationIds()[d], 0.25f))
            ++routed;
    ASSERT_EQ (routed, 800);

    std::vector<int> picks;
    auto built = buildModSourceRouteMenu (processor.get(), "macro2", copyToExtra (picks));
    const auto entries = entriesOf (built.menu);
    const auto* invert = entryNamed (entries, "Invert");
    const auto* copyTo = entryNamed (entries, "Copy to");
    ASSERT_NE (invert, nullptr);
    ASSERT_NE (copyTo, nullptr);

    const auto invertIds = idsOf (*invert->subMenu);
    const auto extraIds = idsOf (*copyTo->subMenu);
    ASSERT_EQ (invertIds.size(), 800u);
    EXPECT_EQ (invertIds.back(), 1099);
    // In a short menu the extra ids begin at 1001, which here is already an invert id (300 + 701).
    // They have to begin above 1099 instead.
    EXPECT_GT (extraIds.front(), invertIds.back());

    // Row 701 inverts; it is not taken for an extra item.
    built.handler (1001);
    EXPECT_TRUE (picks.empty());
    int negative = 0;
    // Each amount was set to 0.25, so a single negative cell means that one route was inverted and
    // the others were left alone.
    for (int d = 0; d < numModDestinations; ++d)
        negative += processor->getModulationMatrix().cell (modSourceIndex ("macro2"), d).amount.load() < 0.0f;
    EXPECT_EQ (negative, 1);

    // The third place still reports 3, although its id has moved.
    built.handler (extraIds[2]);
    EXPECT_EQ (picks, (std::vector<int> { 3 }));
}

//==============================================================================
struct RowFixture : RoutingTest
{
    // The base SetUp comes first, as the route and the row both use its processor. The row's 396
    // by 24 pixels are 330 by 20 design units.
    void SetUp() override
    {
        RoutingTest::SetUp();
        processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
        row = std::make_unique<ModRouteRowItem> (processor.get(), ModRouteMenuRow { "lfo1", "osc1-level", "LFO1" });
        row->setSize (396, 24);
    }

    // A drag in design units from u0 to u1 (the row is scaled by 1.2).
    void dragDepth (float u0, float u1, juce::ModifierKeys extra = {})
    {
        // y = 12 is the middle of the row. The drag and release events also carry the press
        // position, from which a drag distance can be measured.
        const juce::Point<float> down (u0 * 1.2f, 12.0f), to (u1 * 1.2f, 12.0f);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
        row->mouseDown (test::mouseEventAt (*row, down, mods));
        row->mouseDrag (test::mouseEventAt (*row, to, mods, down));
        row->mouseUp (test::mouseEventAt (*row, to, {}, down));
    }

    float amount() const { return processor->getRouteAmount ("lfo1", "osc1-level"); }

    std::unique_ptr<ModRouteRowItem> row;
};

TEST_F (RowFixture, DepthDragNeverRemovesTheRoute)
{
    // 39 design units move the amount by 1.
    dragDepth (151.0f, 151.0f - 0.25f * 39.0f);
    // 0.25 * 39 = 9.75 units to the left take 0.25 off 0.3, leaving 0.05.
    EXPECT_NEAR (amount(), 0.05f, 0.02f);

    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    dragDepth (151.0f, 151.0f - 0.3f * 39.0f); // lands inside +-0.01
    // The plain sum is 0, and an amount of 0 would mean no route. The drag is held at 0.01 so the
    // route survives it.
    EXPECT_FLOAT_EQ (amount(), 0.01f);

    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    dragDepth (151.0f, 151.0f - 0.5f * 39.0f);
    // Zero is no barrier to a longer drag: 0.3 - 0.5 = -0.2.
    EXPECT_NEAR (amount(), -0.2f, 0.02f);

    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    dragDepth (151.0f, 151.0f - 0.4f * 39.0f, juce::ModifierKeys::shiftModifier); // a quarter as far
    // With shift, 0.4 counts as 0.1, and 0.3 - 0.1 = 0.2.
    EXPECT_NEAR (amount(), 0.2f, 0.02f);
}

TEST_F (RowFixture, RangePressMovesTheNearerEndAndDoubleClickResets)
{
    // Equal distance from both ends of 0..1 (u = 255): the minimum moves.
    row->mouseDown (test::mouseEventAt (*row, { 255.0f * 1.2f, 12.0f }));
    // The range track spans 50 units from u = 230: 255 gives 0.5, 240 gives 0.2 and 278 gives
    // 0.96.
    auto shape = processor->getRouteShape ("lfo1", "osc1-level");
    EXPECT_NEAR (shape.min, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ (shape.max, 1.0f);

    row->mouseDrag (test::mouseEventAt (*row, { 240.0f * 1.2f, 12.0f }, juce::ModifierKeys::leftButtonModifier,
                                        { 255.0f * 1.2f, 12.0f }));
    EXPECT_NEAR (processor->getRouteShape ("lfo1", "osc1-level").min, 0.2f, 0.01f);
    row->mouseUp (test::mouseEventAt (*row, { 240.0f * 1.2f, 12.0f }, {}));

    row->mouseDown (test::mouseEventAt (*row, { 278.0f * 1.2f, 12.0f }));
    // At 0.96 the maximum of 1 is nearer than the minimum of 0.2, so this press moves the maximum.
    EXPECT_NEAR (processor->getRouteShape ("lfo1", "osc1-level").max, 0.96f, 0.01f);

    auto state = test::savedState (*processor);
    const auto* route = test::findRoute (*state, "lfo1", "osc1-level");
    ASSERT_NE (route, nullptr);
    EXPECT_NEAR (route->getDoubleAttribute ("min"), 0.2, 0.01);

    row->mouseDoubleClick (test::mouseEventAt (*row, { 260.0f * 1.2f, 12.0f }));
    shape = processor->getRouteShape ("lfo1", "osc1-level");
    EXPECT_EQ (shape.min, 0.0f);
    EXPECT_EQ (shape.max, 1.0f);
}

TEST_F (RowFixture, BypassAndRemoveActOnTheMatrixAndTheSavedState)
{
    // Bypass and remove act on the press; no release is sent for either.
    row->mouseDown (test::mouseEventAt (*row, { 298.0f * 1.2f, 10.0f * 1.2f }));
    EXPECT_TRUE (processor->isRouteBypassed ("lfo1", "osc1-level"));
    row->mouseDown (test::mouseEventAt (*row, { 298.0f * 1.2f, 10.0f * 1.2f }));
    EXPECT_FALSE (processor->isRouteBypassed ("lfo1", "osc1-level"));

    dragDepth (151.0f, 151.0f + 0.4f * 39.0f);
    auto state = test::savedState (*processor);
    ASSERT_NE (test::findRoute (*state, "lfo1", "osc1-level"), nullptr);
    EXPECT_NEAR (test::findRoute (*state, "lfo1", "osc1-level")->getDoubleAttribute ("amount"), 0.7, 0.02);

    row->mouseDown (test::mouseEventAt (*row, { 320.0f * 1.2f, 10.0f * 1.2f }));
    EXPECT_EQ (amount(), 0.0f);
    state = test::savedState (*processor);
    EXPECT_EQ (test::findRoute (*state, "lfo1", "osc1-level"), nullptr);

    // A removed row is inert.
    dragDepth (151.0f, 180.0f);
    // The drag must not bring the removed route back.
    EXPECT_EQ (amount(), 0.0f);

    juce::Image image (juce::Image::ARGB, 396, 24, true);
    juce::Graphics g (image);
    row->paint (g); // struck through, no crash
}
} // namespace
} // namespace vantorel
