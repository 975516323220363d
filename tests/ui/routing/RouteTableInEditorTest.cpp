/*
 * Checks how the route table and the assignment panel are wired into a whole editor. Routes are
 * set on the processor before open(), then the tests call the callbacks that the drawer, the table
 * and a modulator panel expose, as a click would. What counts is the effect elsewhere: the current
 * page, the filter, and the panel's visibility and source.
 */
#include "ui/editor/EditorTestSupport.h"

#include "engine/modulation/ModIds.h"
#include "ui/editor/DrawerTabs.h"
#include "ui/modulators/ModulatorPanel.h"
#include "ui/routing/ModRoutesBridge.h"
#include "ui/routing/ModRoutingPage.h"
#include "ui/routing/ModulationAssignmentPanel.h"

namespace vantorel::test
{
namespace
{
struct RouteTableInEditor : public EditorFixture
{
    DrawerTabs& drawer() { return *dynamic_cast<DrawerTabs*> (region ("drawerTabs")); }
    // The page lies behind a bridge component, so it is reached in two steps: the region by name,
    // then the bridge's page.
    ModRoutingPage& table()
    {
        auto* bridge = dynamic_cast<ModRoutesBridge*> (region ("modRoutesPage"));
        EXPECT_NE (bridge, nullptr);
        return *bridge->routesPage();
    }
};

TEST_F (RouteTableInEditor, ShowingASourceFiltersTheTableAndItsSourceCellOpensTheSourcesPage)
{
    processor->setRouteAmount ("lfo3", "osc2-level", 0.5f);
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    open();
    ASSERT_EQ (table().getRows().size(), 2u);
    EXPECT_GT (table().getWidth(), 900);

    ASSERT_TRUE (drawer().onShowSourceRoutes);
    // One call has to do two things: switch the drawer to page 1 and filter the table, which
    // leaves one of the two rows.
    drawer().onShowSourceRoutes (modSourceIndex ("lfo3"));
    EXPECT_EQ (drawer().getCurrentPage(), 1);
    EXPECT_TRUE (region ("modRoutesPage")->isVisible());
    EXPECT_EQ (table().getFilter(), modSourceIndex ("lfo3"));
    ASSERT_EQ (table().getRows().size(), 1u);
    EXPECT_EQ (table().getRows()[0].destination, "osc2-level");

    ASSERT_TRUE (table().onSourceClicked);
    // The way back: a click on a source cell returns the drawer to page 0.
    table().onSourceClicked ("lfo3");
    EXPECT_EQ (drawer().getCurrentPage(), 0);
    EXPECT_TRUE (table().onSourceDrag != nullptr);
}

TEST_F (RouteTableInEditor, TheDrawerOpensTheAssignmentPanelOverTheWholeCanvas)
{
    processor->setRouteAmount ("lfo2", "osc1-level", 0.5f);
    open();
    // The panel exists from the start, hidden but already as large as the canvas, so showing it
    // needs no layout.
    auto* panel = dynamic_cast<ModulationAssignmentPanel*> (region ("assignmentPanel"));
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), canvas().getLocalBounds());

    ASSERT_TRUE (drawer().onShowAssignments);
    drawer().onShowAssignments (modSourceIndex ("lfo2"));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getSourceIndex(), modSourceIndex ("lfo2"));
    EXPECT_EQ (panel->getRows().size(), 1u);
    // JUCE paints children in order, so the last child is the one in front.
    EXPECT_EQ (canvas().getChildren().getLast(), panel) << "it lies over everything";

    // A modulator panel's tab asks for its source's assignments the same way.
    auto* lfos = dynamic_cast<ModulatorPanel*> (region ("lfoPanel"));
    ASSERT_NE (lfos, nullptr);
    ASSERT_TRUE (lfos->onTabDoubleClick);
    lfos->onTabDoubleClick (modSourceIndex ("lfo4"));
    // The panel that is already open changes from lfo2 to lfo4; no second panel is involved.
    EXPECT_EQ (panel->getSourceIndex(), modSourceIndex ("lfo4"));
}
} // namespace
} // namespace vantorel::test
