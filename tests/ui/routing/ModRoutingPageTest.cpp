/*
 * Exercises the table of modulation routes from both sides: routes set on the processor must show
 * up as rows, and clicks, drags and menu results on the page must reach the processor. Changes
 * made on the processor appear at the page's next timer tick, while the page's own actions, such
 * as removing a route or choosing a source, rebuild the rows at once. Rows are sorted, so a row
 * index can mean another route after a tick. Edits that span a tick therefore have to stay tied to
 * source and destination.
 */
#include "RoutingTestSupport.h"

#include "engine/modulation/ModIds.h"
#include "ui/routing/ModRoutesBridge.h"
#include "ui/routing/ModRoutingPage.h"
#include "ui/routing/RoutingContext.h"

namespace vantorel
{
namespace
{
// Row r has its cells at ids 400 + r (remove), 500, 520, 540 and 560 + r (amount, min, max,
// curve), then 600 (via), 620 (polarity), 640 (bypass) and 660 (source). Id 299 is ALL SOURCES and
// 300 + s is the source with index s. The layout test sees no more than 20 rows even on a tall
// page, which matches the gap between these blocks: row 19 has its amount at 519, just short of
// the min cells.
struct RouteTable : test::RoutingTest
{
    void SetUp() override
    {
        RoutingTest::SetUp();
        page = std::make_unique<ModRoutingPage> (*processor);
        // The size decides how many rows get items, so it is set before any test looks one up.
        page->setSize (1012, 228);
    }

    void tick() { page->timerCallback(); }

    juce::Rectangle<float> boundsOf (int id)
    {
        const auto* item = page->itemWithId (id);
        // An ASSERT cannot be used in a function that returns a value. A missing item is recorded
        // as a failure and an empty rectangle is returned, so the test goes on without touching a
        // null pointer.
        EXPECT_NE (item, nullptr) << "item " << id;
        return item != nullptr ? item->bounds : juce::Rectangle<float>();
    }

    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                int clicks = 1)
    {
        page->mouseDown (test::mouseEventAt (*page, at, mods, { -1, -1 }, clicks));
        // The release names its own position as the point of the press, so it counts as a click
        // with no movement.
        page->mouseUp (test::mouseEventAt (*page, at, mods, at, clicks));
    }
    void clickItem (int id) { click (boundsOf (id).getCentre()); }

    // Presses a value cell at a fraction of its track and releases there.
    void clickValue (int id, float fraction)
    {
        // The fraction is measured along the track inside the cell, not along the whole cell. For
        // a route amount, which runs from -1 to 1, 0 gives -1, 0.5 gives 0 and 1 gives 1.
        const auto track = routingValueTrack (*page->itemWithId (id));
        click ({ track.getX() + fraction * track.getWidth(), track.getCentreY() });
    }

    float amount (const char* source, const char* destination)
    {
        return processor->getRouteAmount (source, destination);
    }

    std::unique_ptr<ModRoutingPage> page;
};

TEST_F (RouteTable, RoutesMadeElsewhereAppearInSourceThenDestinationOrder)
{
    EXPECT_TRUE (page->getRows().empty());
    ASSERT_EQ (page->getSourceList().size(), 0u);
    EXPECT_NE (page->itemWithId (299), nullptr);

    // The routes are added out of order on purpose: modenv1 has source index 0 and lfo2 has 5, so
    // the one added second must come first.
    processor->setRouteAmount ("lfo2", "osc1-level", 0.25f);
    processor->setRouteAmount ("modenv1", "filter1-cutoff", -0.5f);
    processor->setRouteAmount ("lfo2", "osc1-pitch", 0.5f);
    // Nothing is listed until the tick, because the page does not react inside setRouteAmount.
    EXPECT_TRUE (page->getRows().empty());
    tick();

    const auto& rows = page->getRows();
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0].source, 0);
    EXPECT_EQ (rows[0].destination, "filter1-cutoff");
    EXPECT_EQ (rows[1].source, 5);
    EXPECT_EQ (rows[2].source, 5);
    // The order of the two destinations is looked up rather than written down, so the test holds
    // if the destination list is rearranged.
    const bool pitchFirst = modDestinationIndex ("osc1-pitch") < modDestinationIndex ("osc1-level");
    EXPECT_EQ (rows[1].destination, pitchFirst ? "osc1-pitch" : "osc1-level");
    // A source with several routes is listed once; lfo2 has two here.
    EXPECT_EQ (page->getSourceList(), (std::vector<int> { 0, 5 }));
    EXPECT_EQ (page->routeCountFor (5), 2);
    EXPECT_EQ (page->routeCountFor (52), 0);

    // Cells show the route: amount mapped to 0..1, styles by destination, the negative amount in cyan.
    const auto* first = page->itemWithId (500);
    ASSERT_NE (first, nullptr);
    // The cell holds (amount + 1) / 2, so -0.5 becomes 0.25.
    EXPECT_FLOAT_EQ (first->value, 0.25f);
    EXPECT_EQ (first->style, RoutingPage::bipolarPercent);
    EXPECT_EQ (juce::Colour (first->colour), palette.modAccent);
    EXPECT_EQ (page->itemWithId (pitchFirst ? 501 : 502)->style, RoutingPage::wideSemitones);
    EXPECT_EQ (page->itemWithId (600)->label, "VIA");
    EXPECT_NE (page->itemWithId (660), nullptr); // source column shown for ALL SOURCES
    EXPECT_NE (page->itemWithId (300), nullptr);
    EXPECT_NE (page->itemWithId (305), nullptr);
}

TEST_F (RouteTable, AmountEditsReachTheMatrixAndZeroedRoutesStayUntilTheFilterChanges)
{
    processor->setRouteAmount ("lfo1", "osc1-level", 0.4f);
    tick();
    ASSERT_EQ (page->getRows().size(), 1u);

    clickValue (500, 0.5f);
    EXPECT_NEAR (amount ("lfo1", "osc1-level"), 0.0f, 1e-6f);
    tick();
    // Dropping the row at zero would take the cell away from under the user's hand while the value
    // is still being edited.
    ASSERT_EQ (page->getRows().size(), 1u) << "a route dragged to zero stays listed";

    clickValue (500, 0.0f);
    EXPECT_FLOAT_EQ (amount ("lfo1", "osc1-level"), -1.0f);
    tick();
    clickValue (500, 1.0f);
    EXPECT_FLOAT_EQ (amount ("lfo1", "osc1-level"), 1.0f);

    // Double-click resets: amount 0 (kept), min 0, max 1, curve 0.5.
    processor->setRouteShape ("lfo1", "osc1-level", { 0.3f, 0.6f, 0.9f, -1 });
    tick();
    // These are the amount, min, max and curve cells of row 0. The shape set above differs from
    // the default in each of its three values, so a reset that did nothing would be noticed.
    for (int id : { 500, 520, 540, 560 })
        page->mouseDoubleClick (test::mouseEventAt (*page, boundsOf (id).getCentre()));
    EXPECT_NEAR (amount ("lfo1", "osc1-level"), 0.0f, 1e-6f);
    const auto shape = processor->getRouteShape ("lfo1", "osc1-level");
    EXPECT_FLOAT_EQ (shape.min, 0.0f);
    EXPECT_FLOAT_EQ (shape.max, 1.0f);
    EXPECT_FLOAT_EQ (shape.curve, 0.5f);
    tick();
    EXPECT_EQ (page->getRows().size(), 1u);

    clickItem (299);
    EXPECT_TRUE (page->getRows().empty()) << "choosing ALL SOURCES drops the kept routes";
}

TEST_F (RouteTable, RemoveKeepsTheShapeAndRoutingAgainBringsItBack)
{
    processor->setRouteAmount ("lfo3", "filter1-cutoff", 0.6f);
    // The last value of a shape is the index of its via source, or -1 for none. Index 11 is
    // velocity, which is why the via cell reads VELOCITY.
    processor->setRouteShape ("lfo3", "filter1-cutoff", { 0.2f, 0.7f, 0.8f, 11 });
    processor->setRouteBypassed ("lfo3", "filter1-cutoff", true);
    tick();
    ASSERT_EQ (page->getRows().size(), 1u);
    EXPECT_EQ (page->itemWithId (600)->label, "VELOCITY");
    EXPECT_TRUE (page->itemWithId (600)->on);

    // Removing sets the amount to 0 like dragging to zero does, but here the row goes at once,
    // with no tick.
    clickItem (400);
    EXPECT_EQ (amount ("lfo3", "filter1-cutoff"), 0.0f);
    EXPECT_TRUE (page->getRows().empty());
    EXPECT_EQ (page->itemWithId (400), nullptr);

    // The processor keeps the shape and the bypass flag of a route whose amount is 0, so any new
    // amount brings them back. A caller that wants a fresh route has to set them itself.
    processor->setRouteAmount ("lfo3", "filter1-cutoff", 0.1f);
    EXPECT_EQ (processor->getRouteShape ("lfo3", "filter1-cutoff"), (RouteShape { 0.2f, 0.7f, 0.8f, 11 }));
    EXPECT_TRUE (processor->isRouteBypassed ("lfo3", "filter1-cutoff"));
}

TEST_F (RouteTable, BypassAndPolarityCells)
{
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    processor->setRouteAmount ("macro2", "osc1-level", 0.5f);
    processor->setRouteAmount ("velocity", "osc1-level", 0.5f);
    tick();
    const auto& rows = page->getRows();
    ASSERT_EQ (rows.size(), 3u); // lfo1 (4), velocity (11), macro2 (16)

    clickItem (640);
    EXPECT_TRUE (processor->isRouteBypassed ("lfo1", "osc1-level"));
    clickItem (640);
    EXPECT_FALSE (processor->isRouteBypassed ("lfo1", "osc1-level"));

    auto& unipolar = *processor->getParameterState().getParameter ("lfo1-unipolar");
    // Copied before the click, because the click changes the row's state.
    const bool lfoWasBipolar = rows[0].bipolar;
    clickItem (620);
    // The parameter has the opposite sense to the row's flag: a bipolar row must end with
    // lfo1-unipolar on.
    EXPECT_EQ (unipolar.getValue() > 0.5f, lfoWasBipolar);
    EXPECT_EQ (page->getRows()[0].bipolar, ! lfoWasBipolar);

    // A macro's parameter is named for bipolar, not unipolar, so the cell has to handle both
    // senses. Row 2 is macro2.
    auto& macroBipolar = *processor->getParameterState().getParameter ("macro2-bipolar");
    const float macroBefore = macroBipolar.getValue();
    clickItem (622);
    EXPECT_NE (macroBipolar.getValue() > 0.5f, macroBefore > 0.5f);

    // Velocity has a fixed polarity: its cell can be clicked, but the row must stay as it was.
    const bool velocityBipolar = page->getRows()[1].bipolar;
    EXPECT_FALSE (page->getRows()[1].polaritySwitchable);
    clickItem (621);
    EXPECT_EQ (page->getRows()[1].bipolar, velocityBipolar);
}

TEST_F (RouteTable, FilterFollowsTheArmedSourceOnlyWhileOneSourceIsShown)
{
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    processor->setRouteAmount ("lfo2", "osc2-level", 0.5f);
    tick();

    // Arming lfo2 while all sources are shown must leave the filter at -1, which means no filter.
    processor->armedModSource.store (5);
    tick();
    EXPECT_EQ (page->getFilter(), -1);

    // Id 304 selects lfo1, index 4. With one source shown the source column says nothing new and
    // is dropped, along with its 660 cells.
    clickItem (304);
    EXPECT_EQ (page->getFilter(), 4);
    EXPECT_FALSE (page->isSourceColumnShown());
    EXPECT_EQ (page->itemWithId (660), nullptr);
    ASSERT_EQ (page->getRows().size(), 1u);
    EXPECT_EQ (page->getColumnEdges().size(), 11u);

    // From here the filter follows the armed source, even to lfo3, which has no routes. It still
    // needs an entry in the list, or the user could not see what is selected.
    processor->armedModSource.store (6);
    tick();
    EXPECT_EQ (page->getFilter(), 6);
    EXPECT_TRUE (page->getRows().empty());
    EXPECT_EQ (page->getSourceList(), (std::vector<int> { 4, 5, 6 })) << "the filter stays listed";

    // Source 6 was listed only because it was the filter, so it disappears once all sources are
    // shown.
    clickItem (299);
    EXPECT_EQ (page->getSourceList(), (std::vector<int> { 4, 5 }));
}

TEST_F (RouteTable, ViaMenuOffersOtherSourcesAndActsOnTheRouteItWasOpenedFor)
{
    processor->setRouteAmount ("lfo2", "osc1-level", 0.5f);
    tick();
    const auto menu = page->buildViaMenu (0);
    int items = 0;
    bool ownOffered = false, noneTicked = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Entries with id 0, such as separators and headings, cannot be chosen and are not
        // counted.
        if (item.itemID == 0)
            continue;
        ++items;
        ownOffered = ownOffered || item.text == "LFO2";
        noneTicked = noneTicked || (item.itemID == 1 && item.isTicked);
    }
    // One entry for no via source, plus 51 sources: the route's own source is left out of the 52.
    EXPECT_EQ (items, 52);
    EXPECT_FALSE (ownOffered);
    EXPECT_TRUE (noneTicked);

    // A route added ahead of it moves the row; the result still lands on lfo2 -> osc1-level.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    tick();
    // A menu result is the via index plus 2, so 15 means source 13 and 1 means -1, no via. 0 is
    // left for a dismissed menu and must change nothing. Source and destination are passed instead
    // of a row because the row may have moved while the menu was open.
    page->applyViaResult (5, "osc1-level", 13 + 2);
    EXPECT_EQ (processor->getRouteShape ("lfo2", "osc1-level").via, 13);
    EXPECT_EQ (processor->getRouteShape ("lfo1", "osc1-level").via, -1);

    page->applyViaResult (5, "osc1-level", 0); // dismissed
    EXPECT_EQ (processor->getRouteShape ("lfo2", "osc1-level").via, 13);
    page->applyViaResult (5, "osc1-level", 1);
    EXPECT_EQ (processor->getRouteShape ("lfo2", "osc1-level").via, -1);
}

TEST_F (RouteTable, ADragKeepsEditingItsRouteWhenRowsMoveUnderIt)
{
    processor->setRouteAmount ("lfo2", "osc1-level", 0.5f);
    tick();
    // The track is copied as a rectangle, so it stays usable after the tick rebuilds the items.
    const auto track = routingValueTrack (*page->itemWithId (500));
    const juce::Point<float> start { track.getCentreX(), track.getCentreY() };
    page->mouseDown (test::mouseEventAt (*page, start));
    EXPECT_NEAR (amount ("lfo2", "osc1-level"), 0.0f, 0.02f);

    // Another route lands in the first slot while the drag runs.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    // lfo1 sorts ahead of lfo2, so id 500 now belongs to another route than the one being dragged.
    tick();
    ASSERT_EQ (page->getRows().size(), 2u);
    // A quarter of the track is a quarter of the range from -1 to 1, so the amount should move
    // from 0 to about 0.5.
    const juce::Point<float> moved { start.x + track.getWidth() * 0.25f, start.y };
    page->mouseDrag (test::mouseEventAt (*page, moved, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                         start));
    page->mouseUp (test::mouseEventAt (*page, moved, {}, start));

    EXPECT_FLOAT_EQ (amount ("lfo1", "osc1-level"), 0.3f) << "the route that took the slot is untouched";
    EXPECT_GT (amount ("lfo2", "osc1-level"), 0.3f);
}

TEST_F (RouteTable, HoverPublishesThePreviewAndLeavingOrHidingClearsIt)
{
    // The context reads the preview back through the same processor, so it sees what the page has
    // published there.
    RoutingContext context (*processor);
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    tick();
    const auto band = page->rowBand (0);
    // Taken before the hover, to show that publishing a preview also raises the display revision.
    const auto display = processor->getDisplayRevision();
    page->mouseMove (test::mouseEventAt (*page, band.getCentre(), {}));
    EXPECT_EQ (context.previewedRouteSource(), "lfo1");
    EXPECT_EQ (context.previewedRouteDestination(), "osc1-level");
    EXPECT_GT (processor->getDisplayRevision(), display);

    page->mouseExit (test::mouseEventAt (*page, { -5, -5 }, {}));
    EXPECT_TRUE (context.previewedRouteSource().isEmpty());

    page->mouseMove (test::mouseEventAt (*page, band.getCentre(), {}));
    // A JUCE component starts hidden, and setVisible does nothing when the state stays the same.
    // The page is shown first so that hiding it is a real change.
    page->setVisible (true);
    page->setVisible (false);
    EXPECT_TRUE (context.previewedRouteDestination().isEmpty());
}

TEST_F (RouteTable, LayoutLimitsAndScrolling)
{
    for (int d = 0; d < 30; ++d)
        processor->setRouteAmount ("lfo1", modDestinationIds()[d + 200], 0.2f);
    tick();
    // The count depends on the height alone: 30 routes exist, and 228 px has room for 9 of them.
    EXPECT_EQ (page->getRowsVisible(), 9);

    page->setSize (1012, 1000);
    EXPECT_EQ (page->getRowsVisible(), 20);
    page->setSize (1012, 60);
    EXPECT_EQ (page->getRowsVisible(), 1);
    EXPECT_NE (page->itemWithId (500), nullptr);
    // Only visible rows get items, so with one row shown there is no id 501 although 30 routes are
    // listed.
    EXPECT_EQ (page->itemWithId (501), nullptr);

    page->setSize (1012, 228);
    // A negative vertical delta is a turn of the wheel towards later rows.
    const juce::MouseWheelDetails down { 0.0f, -0.5f, false, false, false };
    page->mouseWheelMove (test::mouseEventAt (*page, page->rowBand (0).getCentre(), {}), down);
    EXPECT_EQ (page->getRowScroll(), 1);
    // A wheel over the left panel's title scrolls the (short) source list, never the table.
    page->mouseWheelMove (test::mouseEventAt (*page, { 20, 8 }, {}), down);
    EXPECT_EQ (page->getRowScroll(), 1);

    // Dragging the table's scroll bar to its bottom shows the last rows.
    const auto bar = page->rowScrollBarBounds();
    // The bottom edge of a rectangle lies just outside it, so the press goes one pixel higher. It
    // is enough to jump to the end: 30 rows less the 9 visible give a scroll of 21.
    page->mouseDown (test::mouseEventAt (*page, { bar.getCentreX(), bar.getBottom() - 1 }));
    page->mouseUp (test::mouseEventAt (*page, { bar.getCentreX(), bar.getBottom() - 1 }));
    EXPECT_EQ (page->getRowScroll(), (int) page->getRows().size() - 9);

    page->setSize (200, 228); // table under 120 px: no columns, no row cells
    EXPECT_TRUE (page->getColumnEdges().empty());
    EXPECT_TRUE (page->cellBounds (5, 0, 16).isEmpty());
}

TEST_F (RouteTable, GripDragsTheSourceOutOncePerPress)
{
    processor->setRouteAmount ("modwheel", "osc1-level", 0.5f);
    tick();
    std::vector<juce::String> dragged;
    juce::Image image;
    // Both handlers capture locals by reference, while the page belongs to the fixture and
    // outlives this function. They must not fire after the test body ends.
    page->onSourceDrag = [&] (const juce::String& id, juce::Component&, const juce::Image& i) {
        dragged.push_back (id);
        image = i;
    };
    juce::StringArray clicked;
    page->onSourceClicked = [&] (const juce::String& id) { clicked.add (id); };

    const auto grip = page->cellBounds (2, page->rowBand (0).getY() + 1, 16).getCentre();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    page->mouseDown (test::mouseEventAt (*page, grip));
    // A move of (2, 2) is about 2.8 px and starts nothing, while (3, 3) is about 4.2 px and does.
    // The further move to (9, 3) belongs to the same press and must not start a second drag.
    page->mouseDrag (test::mouseEventAt (*page, grip.translated (2, 2), mods, grip));
    EXPECT_TRUE (dragged.empty());
    page->mouseDrag (test::mouseEventAt (*page, grip.translated (3, 3), mods, grip));
    page->mouseDrag (test::mouseEventAt (*page, grip.translated (9, 3), mods, grip));
    page->mouseUp (test::mouseEventAt (*page, grip.translated (9, 3), {}, grip));
    ASSERT_EQ (dragged.size(), 1u);
    EXPECT_EQ (dragged[0], "modwheel");
    EXPECT_EQ (image.getWidth(), 56);
    EXPECT_EQ (image.getHeight(), 18);
    // The drag image has a transparent corner around its drawn shape.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (10, 4).getAlpha(), 0);

    clickItem (660);
    // A single entry also shows that the drag above was not reported as a click when the button
    // was released.
    EXPECT_EQ (clicked, juce::StringArray ("modwheel"));
}

TEST_F (RouteTable, GlobalCellsWriteTheirParametersAndThePageAcceptsNoDrop)
{
    auto& global = *processor->getParameterState().getParameter ("mod-global-amount");
    clickValue (250, 0.75f);
    // This amount runs from 0 to 1, so the fraction is stored as it is, unlike a route's amount.
    EXPECT_NEAR (global.getValue(), 0.75f, 0.02f);

    juce::DragAndDropTarget::SourceDetails details ("lfo1", nullptr, boundsOf (250).getCentre().toInt());
    EXPECT_FALSE (page->isInterestedInDragSource (details));
}

TEST_F (RouteTable, PaintsBypassedRowsAndTheActiveGlobalRow)
{
    // lfo1 comes before lfo2 in source order, so the bypassed route is row 0 and the other is row
    // 1.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    processor->setRouteBypassed ("lfo1", "osc1-level", true);
    processor->setRouteAmount ("lfo2", "filter1-cutoff", -0.3f);
    processor->setRouteShape ("lfo2", "filter1-cutoff", { 0.1f, 0.9f, 0.5f, 13 });
    processor->getParameterState().getParameter ("mod-global-amount")->setValueNotifyingHost (0.7f);
    tick();

    // The snapshot paints the page into an image, so no window has to be open.
    const auto picture = page->createComponentSnapshot (page->getLocalBounds());
    if (const auto* path = std::getenv ("VANTOREL_ROUTES_SHOT"))
        juce::PNGImageFormat().writeImageToStream (picture, *juce::File (path).createOutputStream());

    // The bypassed route's BYP box is filled in the warm colour, the other is only outlined.
    const auto byp0 = page->cellBounds (0, page->rowBand (0).getY() + 1, 16);
    // The sample point lies a few pixels inside the box, clear of its outline, so a box that is
    // only outlined shows its background there.
    const auto fill = picture.getPixelAt ((int) byp0.getX() + 5, (int) byp0.getY() + 3);
    EXPECT_GT (fill.getRed(), 180);
    EXPECT_LT (fill.getBlue(), 150);
    const auto byp1 = page->cellBounds (0, page->rowBand (1).getY() + 1, 16);
    const auto hollow = picture.getPixelAt ((int) byp1.getX() + 5, (int) byp1.getY() + 3);
    EXPECT_LT (hollow.getRed(), 120);
}

TEST_F (RouteTable, TheBridgeHoldsTheTableAsItsOnlyPage)
{
    ModRoutesBridge bridge (*processor);
    bridge.setSize (700, 200);
    ASSERT_NE (bridge.routesPage(), nullptr);
    // With a single page there is nothing to switch between, so the rail has no width and the page
    // fills the bridge.
    EXPECT_EQ (bridge.railWidth(), 0);
    EXPECT_EQ (bridge.routesPage()->getBounds(), juce::Rectangle<int> (0, 0, 700, 200));
    EXPECT_TRUE (bridge.routesPage()->isVisible());

    // The editor's way of showing one source.
    processor->setRouteAmount ("lfo4", "osc1-level", 0.5f);
    // Id 307 is source 7, lfo4. This page has not been ticked since the route was added, so the
    // click itself must rebuild the rows for the route to be found.
    bridge.routesPage()->itemClicked (300 + 7);
    EXPECT_EQ (bridge.routesPage()->getFilter(), 7);
    EXPECT_EQ (bridge.routesPage()->getRows().size(), 1u);
}
} // namespace
} // namespace vantorel
