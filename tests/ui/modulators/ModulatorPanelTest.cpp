#include "engine/core/CurveEvaluation.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/core/ParameterIdTables.h"
#include "engine/modulation/ModIds.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/ModulatorPageSpecs.h"
#include "ui/modulators/CurveEdits.h"
#include "ui/modulators/CurvePainting.h"
#include "ui/modulators/CurveTools.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/modulators/KeyStrip.h"
#include "ui/modulators/NodeReadout.h"
#include "ui/modulators/PlayheadSmoother.h"
#include "ui/modulators/ModulatorPanel.h"
#include "ui/modulators/ModulatorValueTexts.h"
#include "ui/panel/PanelTestSupport.h"
#include "ui/panel/PickerCatalogues.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/routing/RouteMenus.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/ParentPaintLayer.h"
#include "ui/toolkit/SwitchStack.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace vantorel
{
namespace
{
using Mods = juce::ModifierKeys;

// Keeps the areas repaints ask for instead of passing them to the window.
struct Repaints : juce::CachedComponentImage
{
    juce::RectangleList<int> areas;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return false;
    }
    void releaseResources() override {}
};

// The drawer's three panels as the editor places them: the LFO panel at x 2 (450 wide), the
// envelope panel at x 452 (562 wide, tabs on the right, three tab columns), the tracker panel
// across the drawer.
class ModulatorPanelTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        parent.setBounds (0, 0, 1016, 300);
    }

    void TearDown() override
    {
        // The panels watch the processor's parameters: they go first.
        lfo.reset();
        envelopes.reset();
        trackers.reset();
        PanelTest::TearDown();
    }

    ModulatorPanel& lfoPanel()
    {
        if (lfo == nullptr)
        {
            lfo = std::make_unique<ModulatorPanel> (*processor, buildLfoEntries());
            parent.addAndMakeVisible (*lfo);
            lfo->setBounds (2, 0, 450, 230);
            lfo->setInsets (-2);
        }
        return *lfo;
    }

    ModulatorPanel& envelopePanel()
    {
        if (envelopes == nullptr)
        {
            envelopes = std::make_unique<ModulatorPanel> (*processor, buildEnvelopeEntries());
            envelopes->canvasColumns = 6;
            envelopes->tabsOnRight = true;
            envelopes->useThreeTabColumns();
            parent.addAndMakeVisible (*envelopes);
            envelopes->setBounds (452, 0, 562, 230);
            envelopes->setInsets (-1);
        }
        return *envelopes;
    }

    ModulatorPanel& trackerPanel()
    {
        if (trackers == nullptr)
        {
            trackers = std::make_unique<ModulatorPanel> (*processor, buildTrackerEntries());
            trackers->canvasColumns = 15;
            parent.addAndMakeVisible (*trackers);
            trackers->setBounds (2, 0, 1012, 230);
        }
        return *trackers;
    }

    static juce::MouseEvent event (ModulatorPanel& panel, juce::Point<int> at, Mods mods = Mods (Mods::leftButtonModifier),
                                   juce::Point<int> downAt = {-1, -1}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto down = downAt.x < 0 ? at : downAt;
        return {juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                &panel, &panel, now, down.toFloat(), now, clicks, downAt.x >= 0 && downAt != at};
    }

    // A press and release at one spot (a click of the given count).
    static void click (ModulatorPanel& panel, juce::Point<int> at, Mods mods = Mods (Mods::leftButtonModifier), int clicks = 1)
    {
        panel.mouseDown (event (panel, at, mods, {-1, -1}, clicks));
        panel.mouseUp (event (panel, at, mods.withoutMouseButtons(), at, clicks));
    }

    static void drag (ModulatorPanel& panel, juce::Point<int> from, juce::Point<int> to, Mods mods = Mods (Mods::leftButtonModifier))
    {
        panel.mouseDown (event (panel, from, mods));
        // Through a midway point, as a real pointer would move.
        panel.mouseDrag (event (panel, (from + to) / 2, mods, from));
        panel.mouseDrag (event (panel, to, mods, from));
        panel.mouseUp (event (panel, to, mods.withoutMouseButtons(), from));
    }

    // Panel position of a curve point (x in the shown view, y a level).
    static juce::Point<int> at (ModulatorPanel& panel, float x, float y)
    {
        const auto p = panel.pointToScreen (CurvePoint {x, y, 0.0f, -1});
        return {juce::roundToInt (p.x), juce::roundToInt (p.y)};
    }

    CurvePoints lfoShape (int lfoIndex) { return processor->getCurveShapes().getLfoShape (lfoIndex); }

    void setParameter (const char* id, float v) { param (id).setValueNotifyingHost (v); }

    // LFO 1 with a flat custom line at 0.5, no phase, snap off.
    void flatLfo()
    {
        setParameter ("lfo1-phase", 0.0f);
        setParameter ("lfo1-snap", 0.0f);
        processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.5f, 0.0f, -1}, {1.0f, 0.5f, 0.0f, -1}});
    }

    juce::Component parent;
    std::unique_ptr<ModulatorPanel> lfo, envelopes, trackers;
};

TEST_F (ModulatorPanelTest, LfoPanelSnapsToTheDesignGrid)
{
    auto& panel = lfoPanel();
    EXPECT_EQ (panel.tabColumnBounds(), juce::Rectangle<int> (0, 0, 56, 230));
    EXPECT_EQ (panel.contentBounds(), juce::Rectangle<int> (56, 0, 394, 230));
    EXPECT_EQ (panel.modeColumnBounds(), juce::Rectangle<int> (56, 0, 56, 230));

    const auto canvas = panel.canvasBounds();
    EXPECT_EQ (canvas.getX(), 112);
    EXPECT_EQ (canvas.getWidth(), 282);
    EXPECT_EQ (canvas.getY(), 22);
    EXPECT_EQ (panel.toolsBlockBounds().getX(), 394);
    EXPECT_EQ (panel.toolsBlockBounds().getWidth(), 56);
    EXPECT_EQ (panel.toolStripBounds(), juce::Rectangle<int> (112, 0, 338, 22));

    auto& page = panel.getPage (0);
    ASSERT_EQ (page.controls.size(), 6u);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (page.controls[(size_t) i]->getX(), 56 * (i + 2) + 2 * ((i + 2) / 6)) << i; // columns 2..7
        EXPECT_EQ (page.controls[(size_t) i]->getY(), canvas.getBottom());
    }
}

TEST_F (ModulatorPanelTest, EnvelopePanelPutsItsThreeTabColumnsRightOfTheTools)
{
    auto& panel = envelopePanel();
    EXPECT_EQ (panel.modeColumnBounds().getWidth(), 0);
    EXPECT_EQ (panel.canvasBounds().getX(), 0);
    EXPECT_EQ (panel.canvasBounds().getWidth(), 338);
    EXPECT_EQ (panel.toolsBlockBounds().getX(), 338);
    EXPECT_EQ (panel.tabColumnBounds().getX(), 394);
    EXPECT_EQ (panel.tabColumnBounds().getRight(), 562);
    EXPECT_EQ (panel.tabColumnsInUse(), 3);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ (panel.tabBounds (column * panel.tabRows()).getX(), 394 + 56 * column) << column;

    // MASTER, the last page, pins the grid's last cell.
    const int last = panel.getNumPages() - 1;
    EXPECT_EQ (panel.getPage (last).entry.title, "MASTER");
    const auto pinned = panel.tabBounds (last);
    EXPECT_EQ (pinned.getX(), 506);
    EXPECT_EQ (pinned.getY(), 26 * (panel.tabRows() - 1) - panel.tabScroll);
}

TEST_F (ModulatorPanelTest, ShowingAPageArmsItsSource)
{
    processor->armedModSource.store (12);
    auto& lfos = lfoPanel();
    auto& envs = envelopePanel();
    EXPECT_EQ (processor->armedModSource.load(), 12); // a new panel arms nothing

    lfos.showPage (3, true);
    EXPECT_EQ (processor->armedModSource.load(), 7);

    const std::pair<int, int> cases[] = {{4, 37}, {10, 0}, {14, 33}, {7, 40}, {0, 43}, {3, 46}};
    for (const auto& [page, source] : cases)
    {
        envs.showPage (page, true);
        EXPECT_EQ (processor->armedModSource.load(), source) << page;
        EXPECT_EQ (envs.getCurrentPage(), page);
    }

    processor->armedModSource.store (12);
    envs.showPage (envs.getNumPages() - 1, true); // MASTER
    EXPECT_EQ (processor->armedModSource.load(), 12);
    envs.showPage (99, true);
    envs.showPage (-1, true);
    EXPECT_EQ (envs.getCurrentPage(), envs.getNumPages() - 1);

    EXPECT_TRUE (lfos.showPageFor ("lfo3"));
    EXPECT_EQ (processor->armedModSource.load(), 6);
    processor->armedModSource.store (12);
    EXPECT_TRUE (lfos.showPageFor ("lfo3")); // already shown: not armed again
    EXPECT_EQ (processor->armedModSource.load(), 12);
    EXPECT_FALSE (lfos.showPageFor ("modenv1"));
    EXPECT_TRUE (envs.showPageFor ("env-noise2")); // the noise pages carry their ids
    EXPECT_EQ (processor->armedModSource.load(), 41);

    // Only the shown page's controls are visible.
    EXPECT_TRUE (lfos.getPage (2).controls[0]->isVisible());
    EXPECT_FALSE (lfos.getPage (0).controls[0]->isVisible());
}

TEST_F (ModulatorPanelTest, CopyToOffersPagesOfTheSameKindAndCopies)
{
    auto& lfos = lfoPanel();
    auto extra = lfos.copyToMenu (1);
    EXPECT_EQ (extra.title, "Copy to");
    juce::StringArray titles;
    for (juce::PopupMenu::MenuItemIterator it (extra.items); it.next();)
        titles.add (it.getItem().text + "=" + juce::String (it.getItem().itemID));
    EXPECT_EQ (titles.joinIntoString (","), "LFO 1=1,LFO 3=2,LFO 4=3,LFO 5=4,LFO 6=5");

    auto& envs = envelopePanel();
    auto envelopeExtra = envs.copyToMenu (10); // ENV 1
    int count = 0;
    bool master = false;
    for (juce::PopupMenu::MenuItemIterator it (envelopeExtra.items); it.next();)
    {
        ++count;
        master = master || it.getItem().text == "MASTER";
    }
    EXPECT_EQ (count, 17);
    EXPECT_FALSE (master);

    auto trackerExtra = trackerPanel().copyToMenu (0);
    EXPECT_EQ (trackerExtra.items.getNumItems(), 0);

    // LFO 2 to LFO 5: item 4.
    setParameter ("lfo2-rate", 0.31f);
    setParameter ("lfo5-rate", 0.77f);
    processor->getCurveShapes().setLfoShape (1, {{0.0f, 0.1f, 0.0f, 3}, {1.0f, 0.9f, 0.0f, -1}});
    extra.onResult (4);
    EXPECT_NEAR (param ("lfo5-rate").getValue(), 0.31f, 1e-4f);
    EXPECT_NEAR (param ("lfo2-rate").getValue(), 0.31f, 1e-4f);
    const auto copied = lfoShape (4);
    ASSERT_EQ (copied.size(), 2u);
    EXPECT_EQ (copied[0].slot, -1); // node slots are not copied
    extra.onResult (9);             // out of range: nothing
}

TEST_F (ModulatorPanelTest, ClickOnEmptyCanvasInsertsAtThePressAndAltInvertsSnap)
{
    flatLfo();
    auto& panel = lfoPanel();
    const auto inner = panel.canvasInnerArea();

    const juce::Point<int> press (inner.getX() + 70, inner.getY() + inner.getHeight() / 4);
    const auto expected = panel.screenToPoint (press, false);
    click (panel, press);
    auto shape = lfoShape (0);
    ASSERT_EQ (shape.size(), 3u);
    EXPECT_NEAR (shape[1].x, expected.x, 1e-5f);
    EXPECT_NEAR (shape[1].y, expected.y, 1e-5f);
    EXPECT_EQ (panel.selectedNode, 1);

    // Alt turns the grid on for this click: x and y land on grid lines.
    const juce::Point<int> second (inner.getX() + 200, inner.getY() + inner.getHeight() - 20);
    click (panel, second, Mods (Mods::leftButtonModifier | Mods::altModifier));
    shape = lfoShape (0);
    ASSERT_EQ (shape.size(), 4u);
    auto* model = panel.getPage (0).model.get();
    const float columns = (float) model->gridColumns();
    const float rows = (float) model->gridRows();
    EXPECT_NEAR (shape[2].x * columns, std::round (shape[2].x * columns), 1e-4f);
    EXPECT_NEAR (shape[2].y * rows, std::round (shape[2].y * rows), 1e-4f);

    // Next to a node, a click inserts nothing.
    const auto near = at (panel, shape[1].x, shape[1].y) + juce::Point<int> (5, 5);
    click (panel, near);
    EXPECT_EQ (lfoShape (0).size(), 4u);
}

TEST_F (ModulatorPanelTest, DoubleClicksLeaveEmptyCanvasAloneAndDeleteNodes)
{
    flatLfo();
    auto& panel = lfoPanel();
    const auto inner = panel.canvasInnerArea();
    const juce::Point<int> spot (inner.getX() + 120, inner.getY() + 30);

    // A double-click on empty canvas: the first click's node goes again.
    click (panel, spot, Mods (Mods::leftButtonModifier), 1);
    click (panel, spot, Mods (Mods::leftButtonModifier), 2);
    panel.mouseDoubleClick (event (panel, spot, Mods(), spot, 2));
    EXPECT_EQ (lfoShape (0).size(), 2u);

    // On a node it deletes the node.
    click (panel, spot);
    ASSERT_EQ (lfoShape (0).size(), 3u);
    const auto node = at (panel, lfoShape (0)[1].x, lfoShape (0)[1].y);
    click (panel, node, Mods (Mods::leftButtonModifier), 1);
    click (panel, node, Mods (Mods::leftButtonModifier), 2);
    panel.mouseDoubleClick (event (panel, node, Mods(), node, 2));
    EXPECT_EQ (lfoShape (0).size(), 2u);
}

TEST_F (ModulatorPanelTest, RightClickDeletesNodesAndStraightensSegments)
{
    setParameter ("lfo1-phase", 0.0f);
    processor->getCurveShapes().setLfoShape (
        0, {{0.0f, 0.2f, 0.0f, -1}, {0.5f, 0.8f, 1.5f, -1}, {1.0f, 0.2f, 0.0f, -1}});
    auto& panel = lfoPanel();

    // The bent segment 1, at its middle.
    const float mid = 0.2f + 0.6f * shapeCurve (0.5f, 1.5f);
    const auto onSegment = at (panel, 0.25f, mid);
    ASSERT_EQ (panel.segmentAt (onSegment), 1);
    click (panel, onSegment, Mods (Mods::rightButtonModifier | Mods::popupMenuClickModifier));
    EXPECT_EQ (lfoShape (0)[1].curve, 0.0f);

    // A straight segment stays as it is; a node goes.
    const auto straight = at (panel, 0.75f, 0.5f);
    click (panel, straight, Mods (Mods::rightButtonModifier | Mods::popupMenuClickModifier));
    EXPECT_EQ (lfoShape (0).size(), 3u);
    click (panel, at (panel, 0.5f, 0.8f), Mods (Mods::rightButtonModifier | Mods::popupMenuClickModifier));
    EXPECT_EQ (lfoShape (0).size(), 2u);
}

TEST_F (ModulatorPanelTest, DraggingMovesNodesAndBendsSegments)
{
    flatLfo();
    processor->getCurveShapes().setLfoShape (
        0, {{0.0f, 0.5f, 0.0f, -1}, {0.5f, 0.5f, 0.0f, -1}, {1.0f, 0.5f, 0.0f, -1}});
    auto& panel = lfoPanel();
    const auto inner = panel.canvasInnerArea();

    // A node follows from the first pixel.
    const auto node = at (panel, 0.5f, 0.5f);
    const auto target = node + juce::Point<int> (20, -30);
    drag (panel, node, target);
    auto shape = lfoShape (0);
    ASSERT_EQ (shape.size(), 3u);
    const auto expected = panel.screenToPoint (target, false);
    EXPECT_NEAR (shape[1].x, expected.x, 1e-4f);
    EXPECT_NEAR (shape[1].y, expected.y, 1e-4f);

    // Dragging a rising segment up bends it upwards (a negative curve); half the inner height
    // spans the whole range of 3, so this drag stops at the limit.
    ASSERT_GT (shape[1].y, 0.5f);
    const auto onSegment = at (panel, 0.5f * shape[1].x, 0.5f + 0.5f * (shape[1].y - 0.5f));
    ASSERT_EQ (panel.segmentAt (onSegment), 1);
    drag (panel, onSegment, onSegment + juce::Point<int> (0, -inner.getHeight()));
    EXPECT_EQ (lfoShape (0)[1].curve, -3.0f);
    EXPECT_EQ (lfoShape (0).size(), 3u); // a bend inserts nothing
}

TEST_F (ModulatorPanelTest, LassoSelectsInsideItsHalfOpenBoxAndMovesTheGroup)
{
    setParameter ("lfo1-phase", 0.0f);
    setParameter ("lfo1-snap", 0.0f);
    processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.1f, 0.0f, -1}, {0.3f, 0.9f, 0.0f, -1},
                                                 {0.6f, 0.9f, 0.0f, -1}, {1.0f, 0.1f, 0.0f, -1}});
    auto& panel = lfoPanel();
    const auto a = panel.pointToScreen (CurvePoint {0.3f, 0.9f, 0.0f, -1});
    const auto b = panel.pointToScreen (CurvePoint {0.6f, 0.9f, 0.0f, -1});

    // A box from above-left of node 1 that ends exactly on node 2's x: node 2 is outside.
    const juce::Point<int> from ((int) a.x - 15, (int) a.y - 15);
    drag (panel, from, {(int) b.x, (int) b.y + 10});
    EXPECT_EQ (panel.selectedNodes, std::vector<int> ({1}));
    drag (panel, from, {(int) b.x + 1, (int) b.y + 10});
    EXPECT_EQ (panel.selectedNodes, (std::vector<int> {1, 2}));
    EXPECT_FALSE (panel.lassoActive);

    // Moving the group moves both; the selection is gone afterwards.
    const auto start = lfoShape (0);
    drag (panel, {(int) a.x, (int) a.y}, {(int) a.x + 27, (int) a.y + 40});
    const auto moved = lfoShape (0);
    const float dx = 27.0f / panel.canvasInnerArea().getWidth();
    EXPECT_NEAR (moved[1].x, start[1].x + dx, 1e-4f);
    EXPECT_NEAR (moved[2].x, start[2].x + dx, 1e-4f);
    EXPECT_LT (moved[1].y, start[1].y);
    EXPECT_NEAR (moved[1].y, moved[2].y, 1e-5f);
    EXPECT_TRUE (panel.selectedNodes.empty());
}

TEST_F (ModulatorPanelTest, EnvelopeAnchorsRefusePressesAndDragsScrollTheView)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false); // ENV 1, mod envelope row 0
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (10).model.get());
    ASSERT_NE (model, nullptr);
    const auto before = model->points();

    // Beside the fixed start anchor: no insertion.
    const auto start = at (panel, before[0].x, before[0].y) + juce::Point<int> (4, -3);
    click (panel, start);
    EXPECT_EQ (model->points().size(), before.size());

    // The sustain node (the decay end) is found and may move.
    const int sustain = panel.sustainNodeIndex();
    ASSERT_GE (sustain, 0);
    EXPECT_EQ (model->anchorRole (sustain), 4);

    // Zoomed in around it, a drag beyond the right edge scrolls the view by at most 2.5 % of
    // its span per event.
    ASSERT_TRUE (model->zoomAt (0.5f, model->points()[(size_t) sustain].x));
    model->animateView (0.0, true);
    const float spanBefore = model->shownSpan();
    const float startBefore = model->shownStart();
    const auto from = at (panel, model->points()[(size_t) sustain].x, model->points()[(size_t) sustain].y);
    ASSERT_EQ (panel.nodeAt (from), sustain);
    const auto inner = panel.canvasInnerArea();
    const juce::Point<int> outside (inner.getRight() + 400, from.y);
    panel.mouseDown (event (panel, from));
    panel.mouseDrag (event (panel, outside, Mods (Mods::leftButtonModifier), from));
    panel.mouseUp (event (panel, outside, Mods(), from));
    model->animateView (0.0, true);
    EXPECT_GT (model->shownStart(), startBefore);
    EXPECT_LE (model->shownStart() - startBefore, 0.025f * spanBefore + 1e-4f);
}

TEST_F (ModulatorPanelTest, TabsSwitchPagesToggleBypassAndHandOutDrags)
{
    auto& panel = lfoPanel();
    juce::String dragged;
    panel.onSourceDrag = [&dragged] (const juce::String& id, juce::Component&, const juce::Image& image) {
        dragged = id;
        EXPECT_TRUE (image.isValid());
    };

    // Six tabs fit the 230 px column in one sub-column.
    EXPECT_EQ (panel.tabColumnsInUse(), 1);
    EXPECT_EQ (panel.tabRows(), 6);

    const auto body = panel.tabBounds (2).getCentre();
    click (panel, body);
    EXPECT_EQ (panel.getCurrentPage(), 2);
    EXPECT_EQ (processor->armedModSource.load(), 6);

    // Dragging by the body only chooses the page; by the grip it hands the source out.
    drag (panel, body, body + juce::Point<int> (30, 0));
    EXPECT_TRUE (dragged.isEmpty());
    const auto grip = panel.tabGripBounds (4).getCentre();
    drag (panel, grip, grip + juce::Point<int> (10, 0));
    EXPECT_EQ (dragged, "lfo5");

    // The bypass box toggles the source and neither shows the page nor drags.
    const auto bypass = panel.tabBypassBounds (1).getCentre();
    click (panel, bypass);
    EXPECT_TRUE (processor->getModulationMatrix().isSourceBypassed ("lfo2"));
    EXPECT_EQ (panel.getCurrentPage(), 4);
    click (panel, bypass);
    EXPECT_FALSE (processor->getModulationMatrix().isSourceBypassed ("lfo2"));

    // Route counts follow the matrix.
    EXPECT_EQ (panel.routeCounts()[0], 0);
    processor->getModulationMatrix().setRouteAmount ("lfo1", "filter1-cutoff", 0.5f);
    EXPECT_EQ (panel.routeCounts()[0], 1);
}

TEST_F (ModulatorPanelTest, CrowdedTabColumnsScrollWithAThumbOfAtLeast16Pixels)
{
    auto& panel = trackerPanel();
    panel.setBounds (2, 0, 1012, 60); // two rows of tabs for six pages
    EXPECT_EQ (panel.tabColumnsInUse(), 3);
    EXPECT_EQ (panel.tabRows(), 2);

    panel.setBounds (2, 0, 1012, 20);
    EXPECT_EQ (panel.tabColumnsInUse(), 3);
    EXPECT_EQ (panel.tabRows(), 2);
    ASSERT_FALSE (panel.tabScrollbarTrack().isEmpty());
    EXPECT_GE (panel.tabScrollbarThumb().getHeight(), 16);
    panel.scrollTabsBy (1000);
    EXPECT_EQ (panel.tabScroll, 2 * 26 - 20);
    panel.scrollTabsBy (-1000);
    EXPECT_EQ (panel.tabScroll, 0);

    // Showing a page brings its row into view.
    panel.showPage (1, false);
    EXPECT_EQ (panel.tabScroll, 2 * 26 - 20);
}

TEST_F (ModulatorPanelTest, PickingAShapeReplacesTheCurveButADismissedPickerOrAutomationDoesNot)
{
    SelectionPanel picker;
    parent.addAndMakeVisible (picker);
    picker.setBounds (parent.getLocalBounds());
    auto& panel = lfoPanel();
    auto& shape = *panel.getPage (0).modeControls[0];
    ASSERT_NE (shape.parameter, nullptr);
    ASSERT_EQ (shape.parameter->paramID, "lfo1-wave");
    const CurvePoints drawn {{0.0f, 0.3f, 0.0f, -1}, {0.4f, 0.9f, 0.0f, -1}, {1.0f, 0.3f, 0.0f, -1}};
    // Runs the animations well past their ends, on a clock that only moves forward.
    double clock = juce::Time::getMillisecondCounterHiRes();
    const auto settle = [&picker, &clock] {
        clock = std::max (clock, juce::Time::getMillisecondCounterHiRes()) + 5000.0;
        picker.advanceTo (clock);
    };

    // Opened and dismissed: nothing stays armed, so automation keeps the drawn curve.
    processor->getCurveShapes().setLfoShape (0, drawn);
    shape.openSelection ({100, 100, 60, 20});
    ASSERT_TRUE (picker.isOpen());
    settle();
    picker.dismiss();
    settle();
    setParameter ("lfo1-wave", (40.5f) / 72.0f);
    EXPECT_EQ (lfoShape (0).size(), drawn.size());

    // A pick of another item replaces it with that built-in shape.
    const float before = shape.parameter->getValue();
    shape.openSelection ({100, 100, 60, 20});
    settle();
    int item = 0;
    for (; item < picker.shownItemCount(); ++item)
    {
        const auto centre = picker.itemBounds (item).getCentre();
        picker.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.toFloat(),
                                            Mods (Mods::leftButtonModifier), 0, 0, 0, 0, 0, &picker, &picker,
                                            juce::Time::getCurrentTime(), centre.toFloat(), juce::Time::getCurrentTime(), 1,
                                            false));
        if (std::abs (shape.parameter->getValue() - before) > 1e-6f)
            break;
        settle();
        shape.openSelection ({100, 100, 60, 20});
        settle();
    }
    settle();
    const float v = shape.parameter->getValue();
    ASSERT_GT (std::abs (v - before), 1e-6f);
    const int k = std::min (71, (int) std::floor (v * 72.0f));
    const auto custom = lfoShape (0);
    const auto& builtIn = lfoshapes::shape (k);
    ASSERT_EQ (custom.size(), builtIn.size()) << k;
    for (size_t i = 0; i < custom.size(); ++i)
        EXPECT_NEAR (custom[i].y, builtIn[i].y, 1e-5f);

    // Later automation leaves the picked curve alone.
    processor->getCurveShapes().setLfoShape (0, drawn);
    setParameter ("lfo1-wave", 3.5f / 72.0f);
    EXPECT_EQ (lfoShape (0).size(), drawn.size());
}

TEST_F (ModulatorPanelTest, EveryShapeGroupCanBeOpenedAndShowsAllItsShapes)
{
    SelectionPanel picker;
    parent.addAndMakeVisible (picker);
    picker.setBounds (0, 0, 1016, 736);
    auto& shape = *lfoPanel().getPage (0).modeControls[0];
    const auto catalogue = shapePickerCatalogue();
    ASSERT_EQ (catalogue.entries.size(), 14u);

    // From the SHAPE control's own place low in the drawer, so the list opens upwards.
    shape.openSelection ({60, 480, 60, 20});
    ASSERT_TRUE (picker.isOpen());
    picker.advanceTo (juce::Time::getMillisecondCounterHiRes() + 5000.0);
    const auto panelArea = picker.panelBounds().toNearestInt();

    for (int g = 0; g < (int) catalogue.entries.size(); ++g)
    {
        const auto& entry = catalogue.entries[(size_t) g];
        const auto row = picker.groupRowBounds (g);
        ASSERT_TRUE (panelArea.contains (row)) << entry.label << " lies outside the list";
        ASSERT_TRUE (picker.getLocalBounds().contains (row)) << entry.label;
        test::click (picker, row.getCentre());
        ASSERT_TRUE (picker.isOpen()) << entry.label;
        EXPECT_EQ (picker.currentGroupIndex(), g) << entry.label;
        ASSERT_EQ (picker.shownItemCount(), entry.values.size()) << entry.label;
        for (int i = 0; i < picker.shownItemCount(); ++i)
            EXPECT_TRUE (panelArea.contains (picker.itemBounds (i))) << entry.label << " " << entry.values[i];
    }
}

TEST_F (ModulatorPanelTest, TriggerModeEnablesDelayAndRise)
{
    auto& panel = lfoPanel();
    auto& page = panel.getPage (0);
    const auto delayAndRise = [&page] {
        return page.controls[3]->isEnabled() && page.controls[4]->isEnabled();
    };
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
    for (const auto& [mode, enabled] : cases)
    {
        setParameter ("lfo1-trigger", (mode + 0.5f) / 5.0f);
        EXPECT_EQ (delayAndRise(), enabled) << mode;
        EXPECT_TRUE (page.controls[0]->isEnabled());
    }
}

TEST_F (ModulatorPanelTest, TimeCaptionsAndGridAndNodePainting)
{
    const std::tuple<float, bool, const char*> captions[] = {
        {1.5f, true, "3.0 bt"}, {4.0f, true, "2.00 bar"}, {0.005f, false, "5.0ms"}, {0.25f, false, "250ms"},
        {2.5f, false, "2.50s"}, {12.0f, false, "12.0s"}, {0.0f, false, "0"}, {30.0f, true, "15.0 bar"}};
    for (const auto& [seconds, synced, text] : captions)
        EXPECT_EQ (formatTimeCaption (seconds, synced, 120.0), text) << seconds;

    // Grid lines: 8 columns give 7 lines at the major alpha, 16 columns every 4th major, 1 none.
    const auto verticalLines = [] (int columns) {
        juce::Image image (juce::Image::ARGB, 161, 40, true);
        {
            juce::Graphics g (image);
            paintCanvasGrid (g, {0.0f, 0.0f, 160.0f, 40.0f}, false, columns, 1, 1.0f);
        }
        std::vector<juce::uint8> row;
        for (int x = 0; x < 160; ++x)
            row.push_back (image.getPixelAt (x, 20).getBrightness() > image.getPixelAt (3, 20).getBrightness() + 0.004f);
        int lines = 0;
        for (int x = 1; x < 160; ++x)
            lines += row[(size_t) x] && !row[(size_t) x - 1];
        return lines;
    };
    EXPECT_EQ (verticalLines (8), 7);
    EXPECT_EQ (verticalLines (16), 15);
    EXPECT_EQ (verticalLines (1), 0);

    // A node at fade 0.004 is not drawn; at 0.5 its colour is half strength.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (image);
        paintCurveNode (g, {10.0f, 10.0f}, juce::Colours::red, true, true, 0.004f);
    }
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);
    {
        juce::Graphics g (image);
        paintCurveNode (g, {10.0f, 10.0f}, juce::Colours::red, true, true, 0.5f);
    }
    EXPECT_NEAR (image.getPixelAt (10, 10).getAlpha(), 128, 1);
}

TEST_F (ModulatorPanelTest, EveryPageKindPaints)
{
    auto& lfos = lfoPanel();
    auto& envs = envelopePanel();
    auto& tracks = trackerPanel();
    for (auto* panel : {&lfos, &envs, &tracks})
        for (int i = 0; i < panel->getNumPages(); ++i)
        {
            panel->showPage (i, false);
            juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
            juce::Graphics g (image);
            panel->paintEntireComponent (g, false);
            // The canvas region is painted over the panel fill.
            const auto canvas = panel->canvasBounds();
            EXPECT_GT (image.getPixelAt (canvas.getX() + 1, canvas.getY() + 1).getAlpha(), 0) << i;
        }
}
// A panel that says it is opaque lets the editor skip the backdrop under it, so it must cover every
// pixel itself, on every page; with an inset strip it is not opaque.
TEST_F (ModulatorPanelTest, APanelIsOpaqueOnlyWhenItCoversItself)
{
    auto& lfos = lfoPanel();
    auto& envs = envelopePanel();
    auto& tracks = trackerPanel();
    for (auto* panel : {&lfos, &envs, &tracks})
    {
        ASSERT_TRUE (panel->isOpaque());
        for (int i = 0; i < panel->getNumPages(); ++i)
        {
            panel->showPage (i, false);
            juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
            {
                juce::Graphics g (image);
                panel->paintEntireComponent (g, false);
            }
            int uncovered = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    uncovered += image.getPixelAt (x, y).getAlpha() != 255;
            EXPECT_EQ (uncovered, 0) << i;
        }
    }
    envs.setInsets (12);
    EXPECT_FALSE (envs.isOpaque());
    envs.setInsets (-1);
    EXPECT_TRUE (envs.isOpaque());
}

// The canvases keep a picture of their grid and curve under the moving marks; a picture that
// missed a change would show the old curve. After each change the panel must paint exactly as a
// panel built fresh on the changed sound does, and differently from before the change.
TEST_F (ModulatorPanelTest, CanvasPicturesFollowEveryChangeOfTheCurve)
{
    // The canvas only: a changed parameter also shows its value beside its knob for a while.
    const auto picture = [] (ModulatorPanel& panel) {
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
        return image.getClippedImage (panel.canvasBounds()).createCopy();
    };
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b) {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;
        return true;
    };

    struct Change
    {
        bool envelope;
        int page;
        const char* parameter;
        float value;
    };
    for (const auto& change : {Change{false, 0, "lfo1-amount", 0.3f}, Change{false, 0, "lfo1-phase", 0.25f},
                               Change{false, 0, "lfo1-smooth", 0.6f}, Change{true, 10, "modenv1-curve-attack", 0.9f},
                               Change{true, 10, "modenv1-sustain", 0.2f}})
    {
        SCOPED_TRACE (change.parameter);
        auto& held = change.envelope ? envelopes : lfo;
        auto& panel = change.envelope ? envelopePanel() : lfoPanel();
        panel.showPage (change.page, false);
        const auto before = picture (panel);
        EXPECT_TRUE (samePixels (before, picture (panel))) << "an unchanged panel paints the same twice";

        setParameter (change.parameter, change.value);
        const auto after = picture (panel);
        EXPECT_FALSE (samePixels (before, after));

        held.reset();
        auto& fresh = change.envelope ? envelopePanel() : lfoPanel();
        fresh.showPage (change.page, false);
        EXPECT_TRUE (samePixels (after, picture (fresh)));
    }

    // A drawn shape replaces the built-in one.
    auto& panel = lfoPanel();
    panel.showPage (0, false);
    const auto before = picture (panel);
    flatLfo();
    const auto drawn = picture (panel);
    EXPECT_FALSE (samePixels (before, drawn));
    lfo.reset();
    lfoPanel().showPage (0, false);
    EXPECT_TRUE (samePixels (drawn, picture (*lfo)));
}

// A free-running LFO moves its phase line every frame. The canvas paints in an opaque layer, so
// such a frame asks to repaint only strips of the layer, and painting them paints nothing under
// the layer; the layer gives the panel's own pixels. While the nodes show (they may reach past
// the layer) the panel paints the canvas itself.
TEST_F (ModulatorPanelTest, ThePhaseLinePaintsOnlyTheCanvasLayerWhileTheNodesAreHidden)
{
    if (!test::ensureVirtualDisplay())
        GTEST_SKIP() << "no X display and no Xvfb";

    struct Backdrop : juce::Component
    {
        int paints = 0;
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::black);
        }
    } backdrop;
    auto* repaints = new Repaints();
    backdrop.setCachedComponentImage (repaints);
    backdrop.setBounds (0, 0, 460, 240);
    backdrop.addAndMakeVisible (parent);
    parent.setBounds (backdrop.getLocalBounds());
    auto& panel = lfoPanel();
    panel.setInsets (4); // a strip of the backdrop shows: the panel is not opaque
    ASSERT_FALSE (panel.isOpaque());
    panel.showPage (0, false);
    backdrop.addToDesktop (0);
    backdrop.setVisible (true);
    // Paints what the window would for the areas asked for since the last call.
    const auto paintAsked = [&] {
        juce::Image image (juce::Image::ARGB, backdrop.getWidth(), backdrop.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (repaints->areas);
        repaints->areas.clear();
        backdrop.paints = 0;
        backdrop.paintEntireComponent (g, true);
        return backdrop.paints;
    };

    ParentPaintLayer* layer = nullptr;
    for (auto* child : panel.getChildren())
        if (auto* l = dynamic_cast<ParentPaintLayer*> (child))
            layer = l;
    ASSERT_NE (layer, nullptr);
    EXPECT_TRUE (layer->isVisible() && layer->isOpaque());
    EXPECT_TRUE (layer->getBounds().contains (panel.canvasInnerArea()));
    EXPECT_TRUE (panel.canvasBounds().contains (layer->getBounds()));

    const auto image = [&] {
        juce::Image i (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        juce::Graphics g (i);
        panel.paintEntireComponent (g, false);
        return i;
    };
    const auto samePixels = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    const auto layered = image();
    layer->setVisible (false);
    EXPECT_TRUE (samePixels (layered, image())) << "the layer paints what the panel would";
    layer->setVisible (true);

    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto frames = [&] (int count) {
        for (int i = 0; i < count; ++i)
        {
            processor->processBlock (buffer, midi);
            panel.onFrame();
        }
    };
    frames (3);
    paintAsked();
    for (int frame = 0; frame < 20; ++frame)
    {
        frames (1);
        const auto asked = repaints->areas.getBounds();
        EXPECT_FALSE (asked.isEmpty()) << "the line moves, frame " << frame;
        EXPECT_TRUE (layer->getBoundsInParent().translated (panel.getX(), panel.getY()).contains (asked))
            << asked.toString();
        EXPECT_EQ (paintAsked(), 0) << "nothing under the layer painted, frame " << frame;
    }
    panel.repaint (panel.tabColumnBounds());
    EXPECT_EQ (paintAsked(), 1) << "a repaint outside the layer reaches the backdrop";

    const auto over = panel.canvasInnerArea().getCentre();
    panel.mouseMove (event (panel, over, {}));
    frames (12);
    EXPECT_FALSE (layer->isVisible()) << "nodes shown";
    panel.mouseExit (event (panel, panel.getLocalBounds().getBottomRight() + juce::Point<int> (5, 5), {}));
    frames (40);
    EXPECT_TRUE (layer->isVisible()) << "nodes faded out";
    processor->releaseResources();
}

// The frame looks at the curve again only when something it is built from moved: every way a
// curve changes (a parameter, a drawn shape, a load that changes only the drawing) repaints the
// canvas at the next frame, and a frame with none repaints nothing.
TEST_F (ModulatorPanelTest, EveryChangeOfTheShownCurveRepaintsItsCanvasAtTheNextFrame)
{
    if (!test::ensureVirtualDisplay())
        GTEST_SKIP() << "no X display and no Xvfb";
    auto* repaints = new Repaints();
    parent.setCachedComponentImage (repaints);
    parent.setBounds (0, 0, 1020, 240);
    parent.addToDesktop (0);
    parent.setVisible (true);
    const auto asked = [&] (ModulatorPanel& panel) {
        repaints->areas.clear();
        panel.onFrame();
        return repaints->areas.getBounds().translated (-panel.getX(), -panel.getY());
    };

    // The sound before the drawing: loading it takes only the drawing away.
    juce::MemoryBlock plain;
    struct Case
    {
        const char* what;
        bool envelope;
        int page;
        std::function<void()> prepare, change;
    };
    const Case cases[] = {
        {"a built-in shape picked", false, 0, [] {}, [this] { setParameter ("lfo1-wave", 0.3f); }},
        {"a drawn shape", false, 0,
         [&] {
             setParameter ("lfo1-phase", 0.0f);
             setParameter ("lfo1-snap", 0.0f);
             processor->getStateInformation (plain);
         },
         [this] { processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.5f, 0.0f, -1}, {1.0f, 0.5f, 0.0f, -1}}); }},
        {"a load that changes only the drawing", false, 0, [] {},
         [&] { processor->setStateInformation (plain.getData(), (int) plain.getSize()); }},
        {"an envelope segment's curve", true, 10, [] {}, [this] { setParameter ("modenv1-curve-attack", 0.9f); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& panel = c.envelope ? envelopePanel() : lfoPanel();
        panel.showPage (c.page, false);
        c.prepare();
        for (int i = 0; i < 20; ++i)
            asked (panel);
        EXPECT_TRUE (asked (panel).isEmpty()) << "nothing moved";
        c.change();
        EXPECT_TRUE (asked (panel).contains (panel.canvasInnerArea()));
        EXPECT_TRUE (asked (panel).isEmpty()) << "settled again";
    }
}

// A held note's playhead repaints only its line and dot, old and new; once the envelope holds at
// its sustain nothing repaints. Painting only what a frame asked for keeps the picture a full
// paint gives.
TEST_F (ModulatorPanelTest, TheEnvelopePlayheadRepaintsOnlyItsOwnPixels)
{
    if (!test::ensureVirtualDisplay())
        GTEST_SKIP() << "no X display and no Xvfb";

    auto& panel = envelopePanel();
    auto* repaints = new Repaints();
    parent.setCachedComponentImage (repaints);
    parent.setBounds (0, 0, 1020, 240);
    panel.showPage (0, false); // OSC 1
    parent.addToDesktop (0);
    parent.setVisible (true);

    const auto& row = envelopeRows[14]; // the first oscillator's
    const auto set = [this] (const char* id, float v) { processor->getParameterState().getParameter (id)->setValueNotifyingHost (v); };
    set (row.decay, timeToParameterValue (0.05f, false, 120.0));

    processor->setEditorOpen (true); // the audio thread publishes playheads only for an editor
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const auto frame = [&] {
        for (int block = 0; block < 2; ++block)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        repaints->areas.clear();
        panel.onFrame();
        juce::RectangleList<int> asked;
        for (auto r : repaints->areas)
            asked.add (r.translated (-panel.getX(), -panel.getY()));
        return asked;
    };
    const auto paint = [&] (juce::Image& image, const juce::RectangleList<int>* only) {
        juce::Graphics g (image);
        if (only != nullptr)
            g.reduceClipRegion (*only);
        panel.paintEntireComponent (g, false);
    };
    const auto full = [&] {
        juce::Image i (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
        paint (i, nullptr);
        return i;
    };
    const auto pixels = [] (const juce::RectangleList<int>& list) {
        int n = 0;
        for (const auto& r : list)
            n += r.getWidth() * r.getHeight();
        return n;
    };
    const int canvas = panel.canvasInnerArea().getWidth() * panel.canvasInnerArea().getHeight();

    // A playhead that moves a visible step with every readout, and one that needs several
    // readouts for a step: both keep moving on screen.
    struct Take
    {
        float attack;
        int frames, moves;
        bool reachesSustain;
    };
    for (const auto& take : {Take{1.5f, 20, 8, true}, Take{200.0f, 40, 1, false}})
    {
        SCOPED_TRACE (take.attack);
        set (row.attack, timeToParameterValue (take.attack, false, 120.0));
        for (int i = 0; i < 150 && !frame().isEmpty(); ++i) // the view eases to the new length, in real time
            juce::Thread::sleep (10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
        for (int i = 0; i < 12; ++i) // the live fade comes up
            frame();

        auto shown = full();
        int moves = 0;
        for (int i = 0; i < take.frames; ++i) // still in the attack
        {
            const auto asked = frame();
            moves += asked.isEmpty() ? 0 : 1;
            EXPECT_LT (pixels (asked), canvas / 4) << "frame " << i << ": " << asked.getBounds().toString();
            paint (shown, &asked);
            const auto expected = full();
            int differing = 0;
            for (int y = 0; y < expected.getHeight(); ++y)
                for (int x = 0; x < expected.getWidth(); ++x)
                    differing += shown.getPixelAt (x, y) == expected.getPixelAt (x, y) ? 0 : 1;
            EXPECT_EQ (differing, 0) << "frame " << i;
        }
        EXPECT_GE (moves, take.moves) << "the playhead moves as the readouts come";

        if (take.reachesSustain)
        {
            for (int i = 0; i < 80; ++i) // through the decay to the sustain
                frame();
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE (frame().isEmpty()) << "holding at the sustain, frame " << i;
        }
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        for (int i = 0; i < 150; ++i) // the release ends
            frame();
    }
    processor->releaseResources();
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
int toolIndex (const CurveTools& strip, const char* label)
{
    for (int i = 0; i < strip.getNumTools(); ++i)
        if (strip.getTool (i).label == label)
            return i;
    return -1;
}

void press (CurveTools& strip, const char* label)
{
    const int i = toolIndex (strip, label);
    ASSERT_GE (i, 0) << label;
    const auto at = strip.toolBounds (i).getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    strip.mouseDown ({juce::Desktop::getInstance().getMainMouseSource(), at, Mods (Mods::leftButtonModifier), 0.0f, 0.0f,
                      0.0f, 0.0f, 0.0f, &strip, &strip, now, at, now, 1, false});
}

TEST (CurveEdits, StaircaseMirrorAndInvertOnKnownCurves)
{
    const CurvePoints ramp {{0.0f, 0.0f, 0.0f, -1}, {1.0f, 1.0f, 0.0f, -1}};
    const auto steps = curveedits::staircase (ramp, false);
    ASSERT_EQ (steps.size(), 16u);
    EXPECT_NEAR (steps[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR (steps[1].x, 0.123f, 1e-6f);
    EXPECT_NEAR (steps[2].x, 0.125f, 1e-6f);
    EXPECT_NEAR (steps[15].x, 0.998f, 1e-6f);
    EXPECT_NEAR (steps[0].y, 0.0625f, 1e-6f); // the ramp at the middle of the first step
    EXPECT_NEAR (steps[14].y, 0.9375f, 1e-6f);
    const auto notes = curveedits::staircase (ramp, true);
    ASSERT_EQ (notes.size(), 22u);
    EXPECT_NEAR (notes.back().x, 0.998f, 1e-6f);

    const CurvePoints bent {{0.1f, 0.2f, 0.0f, 3}, {0.5f, 0.9f, 1.0f, -1}, {0.9f, 0.4f, -2.0f, 5}};
    const auto mirrored = curveedits::mirrored (bent);
    ASSERT_EQ (mirrored.size(), 3u);
    EXPECT_NEAR (mirrored[0].x, 0.1f, 1e-6f);
    EXPECT_NEAR (mirrored[2].x, 0.9f, 1e-6f);
    EXPECT_EQ (mirrored[0].y, 0.4f);
    EXPECT_EQ (mirrored[1].curve, 2.0f); // the last segment's bend, walked backwards
    EXPECT_EQ (mirrored[2].curve, -1.0f);
    for (const auto& p : mirrored)
        EXPECT_EQ (p.slot, -1);

    const auto inverted = curveedits::inverted (bent);
    EXPECT_NEAR (inverted[1].y, 0.1f, 1e-6f);
    EXPECT_EQ (inverted[2].curve, 2.0f);
    EXPECT_EQ (curveedits::smoothed (bent)[1].curve, -0.257f);
    EXPECT_EQ (curveedits::smoothed (bent)[2].curve, 0.257f);
}

TEST_F (ModulatorPanelTest, ToolStripsActOnTheShownCurve)
{
    setParameter ("lfo1-phase", 0.0f);
    processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.2f, 0.0f, -1}, {0.5f, 0.8f, 1.0f, -1}, {1.0f, 0.2f, 0.0f, -1}});
    auto& panel = lfoPanel();
    auto& page = panel.getPage (0);
    ASSERT_NE (page.tools, nullptr);
    ASSERT_NE (page.tools2, nullptr);
    EXPECT_TRUE (page.tools->isVisible());
    EXPECT_FALSE (panel.getPage (1).tools->isVisible());

    // The first strip's last tool starts where the canvas ends.
    const auto snapBounds = page.tools->toolBounds (toolIndex (*page.tools, "SNAP"));
    EXPECT_EQ (snapBounds.getX() + page.tools->getX(), panel.canvasBounds().getRight());

    press (*page.tools2, "STRAIGHT");
    EXPECT_EQ (lfoShape (0)[1].curve, 0.0f);
    press (*page.tools2, "INVERT");
    EXPECT_NEAR (lfoShape (0)[1].y, 0.2f, 1e-5f);

    // DELETE: off without a selection; leaving a single point stores nothing.
    const int remove = toolIndex (*page.tools2, "DELETE");
    EXPECT_FALSE (page.tools2->isToolEnabled (remove));
    panel.selectedNodes = {0, 1};
    EXPECT_TRUE (page.tools2->isToolEnabled (remove));
    press (*page.tools2, "DELETE");
    EXPECT_EQ (lfoShape (0).size(), 3u);
    panel.selectedNode = 1;
    press (*page.tools2, "DELETE");
    EXPECT_EQ (lfoShape (0).size(), 2u);
    EXPECT_EQ (panel.selectedNode, -1);

    // SNAP shows the parameter and flips it: exactly 0.5 shows off and switches to 0.
    const int snap = toolIndex (*page.tools, "SNAP");
    setParameter ("lfo1-snap", 0.5f);
    EXPECT_FALSE (page.tools->getTool (snap).isOn());
    press (*page.tools, "SNAP");
    EXPECT_EQ (param ("lfo1-snap").getValue(), 0.0f);
    press (*page.tools, "SNAP");
    EXPECT_EQ (param ("lfo1-snap").getValue(), 1.0f);
    EXPECT_TRUE (page.tools->getTool (snap).isOn());

    press (*page.tools, "RESET");
    EXPECT_TRUE (lfoShape (0).empty()); // back to the built-in shape
}

TEST_F (ModulatorPanelTest, EnvelopeToolsZoomFitAndKeepTimesAcrossSync)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false); // ENV 1
    auto& page = panel.getPage (10);
    auto* model = page.model.get();
    const int fit = toolIndex (*page.tools, "FIT");
    EXPECT_FALSE (page.tools->isToolEnabled (fit));
    press (*page.tools, "ZOOM IN");
    EXPECT_FALSE (model->isDefaultView());
    EXPECT_TRUE (page.tools->isToolEnabled (fit));
    press (*page.tools, "FIT");
    EXPECT_TRUE (model->isDefaultView());

    // SEC to BPM at 120 BPM: an attack of 0.5 s becomes the "1/4" division and comes back.
    ASSERT_NE (page.toolSwitches, nullptr);
    EXPECT_TRUE (page.toolSwitches->isVisible());
    auto& attack = param ("modenv1-attack");
    attack.setValueNotifyingHost (timeToParameterValue (0.5f, false, 120.0));
    const auto row = page.toolSwitches->rowBounds (0).getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), row, Mods (Mods::leftButtonModifier),
                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, page.toolSwitches.get(), page.toolSwitches.get(), now,
                                  row, now, 1, false);
    page.toolSwitches->mouseDown (click);
    EXPECT_GT (param ("modenv1-sync").getValue(), 0.5f);
    EXPECT_EQ (23 - std::min (23, (int) std::floor (24.0f * attack.getValue())), 11); // the "1/4" row
    EXPECT_NEAR (rateFromValue (attack.getValue(), true, 120.0), 0.5f, 1e-4f);
    page.toolSwitches->mouseDown (click);
    EXPECT_NEAR (rateFromValue (attack.getValue(), false, 120.0), 0.5f, 0.01f);
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
juce::MouseEvent fieldEvent (juce::Component& field, juce::Point<float> at, juce::Point<float> down, bool moved)
{
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(), at, Mods (Mods::leftButtonModifier), 0.0f, 0.0f, 0.0f,
            0.0f, 0.0f, &field, &field, now, down, now, 1, moved};
}

TEST_F (ModulatorPanelTest, NodeReadoutShowsTheSelectedNodeAndTakesDragsAndTyping)
{
    flatLfo();
    auto& panel = lfoPanel();
    auto* readout = panel.getNodeReadout();
    ASSERT_NE (readout, nullptr);
    EXPECT_TRUE (readout->isVisible());
    EXPECT_EQ (readout->getBounds(), juce::Rectangle<int> (113, 1, 104, 20)); // the tool strip's left end
    EXPECT_EQ (readout->levelField.getText(), "-");
    EXPECT_FALSE (readout->levelField.isEditable());

    // A lasso of one node fills it too.
    panel.selectedNodes = {1};
    processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.5f, 0.0f, -1}, {0.4f, 0.25f, 0.0f, -1}, {1.0f, 0.5f, 0.0f, -1}});
    panel.updateNodeReadout();
    EXPECT_EQ (readout->levelField.getText(), "25.0");
    EXPECT_EQ (readout->positionField.getText(), formatProportionX (0.4f));

    // Typed levels: percent, clamped, or ignored.
    panel.selectedNodes.clear();
    panel.selectNode (1);
    const std::pair<const char*, float> typed[] = {{"75", 0.75f}, {"60%", 0.6f}, {"150", 1.0f}, {"abc", 1.0f}};
    for (const auto& [text, level] : typed)
    {
        readout->levelField.onCommit (text);
        EXPECT_NEAR (lfoShape (0)[1].y, level, 1e-5f) << text;
    }

    // Dragging the level field up 20 px adds 0.1 to the level at the start, however many events.
    setParameter ("lfo1-phase", 0.0f);
    processor->getCurveShapes().setLfoShape (0, {{0.0f, 0.5f, 0.0f, -1}, {0.4f, 0.3f, 0.0f, -1}, {1.0f, 0.5f, 0.0f, -1}});
    auto& field = readout->levelField;
    const juce::Point<float> start (20.0f, 10.0f);
    field.mouseDown (fieldEvent (field, start, start, false));
    for (int dy = 1; dy <= 20; ++dy)
        field.mouseDrag (fieldEvent (field, start.translated (0.0f, (float) -dy), start, true));
    field.mouseUp (fieldEvent (field, start.translated (0.0f, -20.0f), start, true));
    EXPECT_NEAR (lfoShape (0)[1].y, 0.4f, 1e-5f);
    EXPECT_EQ (field.getEditor(), nullptr);

    // A click without movement opens the box with the text up to its first space.
    field.mouseDown (fieldEvent (field, start, start, false));
    field.mouseUp (fieldEvent (field, start, start, false));
    ASSERT_NE (field.getEditor(), nullptr);
    EXPECT_EQ (field.getEditor()->getText(), "40.0");
    field.closeEditor (false);
    EXPECT_EQ (field.getEditor(), nullptr);
    EXPECT_NEAR (lfoShape (0)[1].y, 0.4f, 1e-5f);
}

TEST_F (ModulatorPanelTest, TheSustainMarkerNeverCrossesTheTimeCaptions)
{
    auto& panel = envelopePanel();
    panel.showPage (0, false);
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (0).model.get());
    ASSERT_NE (model, nullptr);
    const auto area = panel.canvasInnerArea().toFloat();

    // Longer and longer attacks walk the sustain node across the canvas, under every caption.
    int underCaption = 0;
    for (float attack = 0.0f; attack <= 1.0f; attack += 0.01f)
    {
        for (const auto& row : envelopeRows)
            setParameter (row.attack, attack);
        model->animateView (0.0, true);
        const auto marks = panel.envelopeMarks (area);
        ASSERT_EQ (marks.captions.size(), 3u);
        if (marks.sustainLine.empty())
            continue;
        const auto& line = marks.sustainLine.front();
        for (const auto& caption : marks.captions)
        {
            const auto text = caption.textBounds;
            EXPECT_TRUE (marks.row.contains (text)) << caption.text;
            if (text.getX() <= line.getRight() && line.getX() <= text.getRight())
                ++underCaption;
            for (const auto& piece : marks.sustainLine)
                EXPECT_FALSE (piece.intersects (text)) << caption.text << " crossed at " << piece.getX();
            const auto letter = marks.sustainLetter.withWidth (namedFont (namedFontCaption).getStringWidthFloat ("S"));
            EXPECT_FALSE (letter.intersects (text)) << caption.text;
            EXPECT_TRUE (area.contains (letter)) << "S at " << letter.getX();
        }
    }
    EXPECT_GT (underCaption, 3);
}

TEST_F (ModulatorPanelTest, EnvelopeZoomBarAndWheel)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false);
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (10).model.get());
    const auto inner = panel.canvasInnerArea();
    const auto bar = panel.zoomBarBounds();
    EXPECT_EQ (bar, juce::Rectangle<int> (inner.getX(), inner.getBottom() - 11, inner.getWidth(), 11));
    EXPECT_EQ (panel.zoomBarTrack(), bar.reduced (11, 0));

    // The whole envelope shown: the thumb fills the track and presses do nothing.
    EXPECT_FALSE (panel.isZoomedIn());
    EXPECT_EQ (panel.zoomBarThumb().getWidth(), panel.zoomBarTrack().getWidth());
    click (panel, panel.zoomBarTrack().getCentre());
    EXPECT_FALSE (panel.zoomBarDragging);
    EXPECT_EQ (model->points().size(), 6u); // no node either

    // One notch up shows 75 % of the span around the pointer.
    const float span = model->shownSpan();
    const juce::Point<int> pointer (inner.getX() + inner.getWidth() / 4, inner.getCentreY());
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    panel.mouseWheelMove (event (panel, pointer, Mods()), wheel);
    model->animateView (0.0, true);
    EXPECT_NEAR (model->shownSpan(), 0.75f * span, 1e-4f * span);
    for (int i = 0; i < 12; ++i)
        panel.mouseWheelMove (event (panel, pointer, Mods()), wheel);
    model->animateView (0.0, true);
    EXPECT_TRUE (panel.isZoomedIn());
    EXPECT_GE (panel.zoomBarThumb().getWidth(), 16);

    // The end buttons jump to the end and back to the start.
    panel.mouseDown (event (panel, {bar.getRight() - 3, bar.getCentreY()}));
    model->animateView (0.0, true);
    EXPECT_NEAR (model->shownStart() + model->shownSpan(), model->scrollLength(), 1e-3f);
    panel.mouseDown (event (panel, {bar.getX() + 3, bar.getCentreY()}));
    model->animateView (0.0, true);
    EXPECT_NEAR (model->shownStart(), 0.0f, 1e-5f);

    // A press on the track outside the thumb centres the thumb on the pointer.
    const auto track = panel.zoomBarTrack();
    const juce::Point<int> onTrack (track.getX() + track.getWidth() / 2, track.getCentreY());
    panel.mouseDown (event (panel, onTrack));
    model->animateView (0.0, true);
    EXPECT_TRUE (panel.zoomBarDragging);
    EXPECT_NEAR (panel.zoomBarThumb().getCentreX(), onTrack.x, 2);
    panel.mouseUp (event (panel, onTrack, Mods()));
    EXPECT_FALSE (panel.zoomBarDragging);
}

TEST_F (ModulatorPanelTest, KeyStripCaptionAndMarks)
{
    // C major, split on at note 60.
    setParameter ("scale-root", 0.0f);
    setParameter ("scale-type", 1.5f / 10.0f);
    setParameter ("key-split-on", 1.0f);
    param ("key-split-note").setValueNotifyingHost (60.0f / 127.0f);
    EXPECT_EQ (keyStripCaption (state()), "C MAJOR   SPLIT C4");
    setParameter ("key-split-on", 0.0f);
    setParameter ("scale-root", 2.5f / 12.0f);
    EXPECT_TRUE (keyStripCaption (state()).startsWith ("D "));

    // In C major the black key C# is dark and the white keys of the scale carry the accent.
    setParameter ("scale-root", 0.0f);
    auto& panel = trackerPanel();
    panel.showPage (4, false); // KEY
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
    }
    const auto area = panel.canvasInnerArea().toFloat();
    const float kw = (area.getWidth() - 2.0f) / 14.0f;
    const float y = area.getY() + 17.0f + 2.0f + 4.0f;
    const auto cSharp = image.getPixelAt ((int) (area.getX() + 1.0f + 1.0f * kw), (int) y);
    const auto d = image.getPixelAt ((int) (area.getX() + 1.0f + 1.5f * kw), (int) y + 60);
    EXPECT_LT (cSharp.getBrightness(), 0.25f);
    EXPECT_GT (d.getRed(), d.getBlue() + 10); // the orange accent
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
TEST (PlayheadSmootherTest, PredictsBetweenUpdatesAndHoldsOnIrregularOnes)
{
    PlayheadSmoother s;
    EXPECT_EQ (s.updateAt (0.2f, 1, false, 1000.0), 0.2f);
    EXPECT_EQ (s.updateAt (0.2f, 1, false, 1005.0), 0.2f); // the same value stays
    // 0.1 every 10 ms: halfway through the next interval it is halfway on, and it stops one
    // interval beyond the last real value.
    EXPECT_NEAR (s.updateAt (0.3f, 1, false, 1010.0), 0.3f, 1e-6f);
    EXPECT_NEAR (s.updateAt (0.3f, 1, false, 1015.0), 0.35f, 1e-5f);
    EXPECT_NEAR (s.updateAt (0.3f, 1, false, 1100.0), 0.4f, 1e-5f);
    // 300 ms apart: no extrapolation.
    EXPECT_NEAR (s.updateAt (0.5f, 1, false, 1400.0), 0.5f, 1e-6f);
    EXPECT_NEAR (s.updateAt (0.5f, 1, false, 1410.0), 0.5f, 1e-6f);
    // A new key restarts from the published value.
    EXPECT_EQ (s.updateAt (0.05f, 2, false, 1420.0), 0.05f);

    // Cyclic: 0.95 to 0.05 is an advance of 0.1.
    PlayheadSmoother phase;
    phase.updateAt (0.95f, 3, true, 1.0);
    phase.updateAt (0.05f, 3, true, 11.0);
    EXPECT_NEAR (phase.updateAt (0.05f, 3, true, 16.0), 0.1f, 1e-5f);

    float fade = 0.0f;
    int frames = 0;
    while (stepFade (fade, true))
        ++frames;
    EXPECT_EQ (fade, 1.0f);
    EXPECT_EQ (frames, 7);
}

TEST_F (ModulatorPanelTest, SourcesDroppedOnTheEnvelopeCanvasCreateRoutesAndClaimSlots)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false); // ENV 1
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (10).model.get());
    const juce::var lfo2 ("lfo2");
    EXPECT_FALSE (lfoPanel().isInterestedInDragSource ({lfo2, nullptr, {}}));
    EXPECT_TRUE (panel.isInterestedInDragSource ({lfo2, nullptr, {}}));

    // On the sustain node: the sustain level, amount 0.5, and the source is armed.
    const int sustain = panel.sustainNodeIndex();
    ASSERT_GE (sustain, 0);
    const auto points = model->points();
    const auto onSustain = at (panel, points[(size_t) sustain].x, points[(size_t) sustain].y);
    panel.itemDragEnter ({lfo2, nullptr, onSustain});
    EXPECT_EQ (panel.dropTarget, -2);
    EXPECT_EQ (panel.dragSourceId, "lfo2");
    panel.itemDropped ({lfo2, nullptr, onSustain});
    EXPECT_EQ (panel.dropTarget, -1);
    EXPECT_TRUE (panel.dragSourceId.isEmpty());
    EXPECT_FLOAT_EQ (processor->getModulationMatrix().getRouteAmount ("lfo2", "modenv1-sustain"), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), 5);

    // A free node without a slot gets the lowest free one, then its level route.
    const int decayEnd = sustain;
    const auto& a = points[(size_t) decayEnd - 1];
    const auto& b = points[(size_t) decayEnd];
    const juce::Point<int> inDecay = at (panel, 0.5f * (a.x + b.x), 0.5f * (a.y + b.y) + 0.25f);
    click (panel, inDecay);
    auto withNode = model->points();
    ASSERT_EQ (withNode.size(), points.size() + 1);
    const int node = decayEnd;
    ASSERT_LT (model->anchorRole (node), 0);
    EXPECT_EQ (withNode[(size_t) node].slot, -1);
    const auto onNode = at (panel, withNode[(size_t) node].x, withNode[(size_t) node].y);
    panel.itemDragMove ({juce::var ("modenv2"), nullptr, onNode});
    EXPECT_EQ (panel.dropTarget, -(100 + node));
    panel.itemDropped ({juce::var ("modenv2"), nullptr, onNode});
    withNode = model->points();
    EXPECT_EQ (withNode[(size_t) node].slot, 0);
    EXPECT_FLOAT_EQ (processor->getModulationMatrix().getRouteAmount ("modenv2", "node1-level"), 0.5f);

    // A drag that leaves clears the drop state; the fourth mode has no sustain target.
    panel.itemDragMove ({lfo2, nullptr, onSustain});
    panel.itemDragExit ({lfo2, nullptr, onSustain});
    EXPECT_EQ (panel.dropTarget, -1);
    setParameter ("modenv1-mode", 0.9f);
    EXPECT_EQ (panel.sustainNodeIndex(), -1);
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
TEST_F (ModulatorPanelTest, RouteHandlesSetRangeAndClearRoutes)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false); // ENV 1
    auto& matrix = processor->getModulationMatrix();
    const int decay = panel.sustainNodeIndex(); // the decay segment ends at the sustain node
    ASSERT_GE (decay, 1);
    EXPECT_FALSE (panel.hasRouteHandles());
    EXPECT_EQ (panel.routeHandleDestination (decay), "modenv1-curve-decay");
    EXPECT_EQ (panel.routeHandleDestination (-2), "modenv1-sustain");

    // Without routes a press is an ordinary canvas press.
    matrix.setRouteAmount ("lfo3", "modenv1-curve-decay", 0.3f);
    ASSERT_TRUE (panel.hasRouteHandles());
    EXPECT_EQ (panel.routeHandleSource (decay), "lfo3");
    const auto handle = panel.routeHandlePosition (decay);
    const juce::Point<int> on ((int) std::round (handle.x), (int) std::round (handle.y));
    ASSERT_EQ (panel.routeHandleAt (on), decay);

    // A press arms the source; dragging sideways widens or narrows the range (never below 0.02),
    // a vertical drag changes the amount.
    processor->armedModSource.store (-1);
    panel.mouseDown (event (panel, on));
    EXPECT_EQ (processor->armedModSource.load(), 6);
    EXPECT_EQ (panel.amountDragHandle, decay);
    panel.mouseDrag (event (panel, on + juce::Point<int> (-400, 0), Mods (Mods::leftButtonModifier), on));
    auto shape = matrix.getRouteShape ("lfo3", "modenv1-curve-decay");
    EXPECT_NEAR (shape.max - shape.min, 0.02f, 1e-5f);
    EXPECT_NEAR (shape.min, 0.49f, 1e-5f); // lfo3 is bipolar: centred
    const float before = matrix.getRouteAmount ("lfo3", "modenv1-curve-decay");
    panel.mouseDrag (event (panel, on + juce::Point<int> (0, -25), Mods (Mods::leftButtonModifier), on));
    EXPECT_NE (matrix.getRouteAmount ("lfo3", "modenv1-curve-decay"), before);
    panel.mouseUp (event (panel, on + juce::Point<int> (0, -25), Mods(), on));
    EXPECT_EQ (panel.amountDragHandle, -1);

    // A right click clears the route and its range.
    const auto moved = panel.routeHandlePosition (decay);
    const juce::Point<int> at2 ((int) std::round (moved.x), (int) std::round (moved.y));
    ASSERT_EQ (panel.routeHandleAt (at2), decay);
    panel.mouseDown (event (panel, at2, Mods (Mods::rightButtonModifier)));
    EXPECT_EQ (matrix.getRouteAmount ("lfo3", "modenv1-curve-decay"), 0.0f);
    shape = matrix.getRouteShape ("lfo3", "modenv1-curve-decay");
    EXPECT_EQ (shape.min, 0.0f);
    EXPECT_EQ (shape.max, 1.0f);
    EXPECT_FALSE (panel.hasRouteHandles());

    // A release with an amount under 0.02 removes the route.
    matrix.setRouteAmount ("lfo3", "modenv1-sustain", 0.01f);
    const auto sustainHandle = panel.routeHandlePosition (-2);
    const juce::Point<int> s ((int) std::round (sustainHandle.x), (int) std::round (sustainHandle.y));
    ASSERT_EQ (panel.routeHandleAt (s), -2);
    panel.mouseDown (event (panel, s));
    panel.mouseUp (event (panel, s, Mods(), s));
    EXPECT_EQ (matrix.getRouteAmount ("lfo3", "modenv1-sustain"), 0.0f);

    // Painting with routes and with a source over the canvas runs on every page kind's path.
    matrix.setRouteAmount ("lfo3", "modenv1-curve-decay", 0.4f);
    panel.dragSourceId = "lfo2";
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    panel.dragSourceId = {};
}

TEST_F (ModulatorPanelTest, GridSteppersSitInTheToolsBlock)
{
    auto& lfos = lfoPanel();
    auto& page = lfos.getPage (0);
    ASSERT_NE (page.gridStepper, nullptr);
    EXPECT_TRUE (page.gridStepper->isVisible());
    const auto canvas = lfos.canvasBounds();
    EXPECT_EQ (page.gridStepper->getBottom(), canvas.getBottom());
    EXPECT_EQ (page.gridStepper->getX(), lfos.toolsBlockBounds().getX());

    auto& envs = envelopePanel();
    ASSERT_NE (envs.getPage (0).gridStepper, nullptr);
    EXPECT_TRUE (envs.getPage (0).gridStepper->isEnvelopeLayout());
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
juce::Image renderPanel (ModulatorPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true);
    juce::Graphics g (image);
    panel.paintEntireComponent (g, false);
    return image;
}

// The panel pixel of a value on segment i of the shown curve, bent by curve amount c at t.
juce::Point<int> onSegment (ModulatorPanel& panel, const CurvePoints& points, int i, float t, float c)
{
    const auto& a = points[(size_t) i - 1];
    const auto& b = points[(size_t) i];
    const auto p = panel.pointToScreen ({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * shapeCurve (t, c), 0.0f, -1});
    return {juce::roundToInt (p.x), juce::roundToInt (p.y)};
}

TEST_F (ModulatorPanelTest, ADraggedSourceLightsTheReachOfItsTargetSegmentOnly)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false); // ENV 1
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (10).model.get());
    const auto points = model->points();
    const int decay = panel.sustainNodeIndex();
    ASSERT_GE (decay, 2);
    const float v = panel.routeHandleBaseValue (decay);

    // Inside the band a new route could reach, well off the segment itself.
    const auto own = onSegment (panel, points, decay, 0.5f, points[(size_t) decay].curve);
    const auto up = onSegment (panel, points, decay, 0.5f, envelopeCurveFromValue (std::min (v + 0.5f, 1.0f)));
    const auto down = onSegment (panel, points, decay, 0.5f, envelopeCurveFromValue (std::max (v - 0.5f, 0.0f)));
    const auto far = std::abs (up.y - own.y) > std::abs (down.y - own.y) ? up : down;
    const juce::Point<int> inBand (own.x, (own.y + far.y) / 2);
    ASSERT_GT (std::abs (inBand.y - own.y), 6);
    // Off the attack segment, which no band covers either way.
    const auto attackOwn = onSegment (panel, points, 2, 0.5f, points[2].curve);
    const juce::Point<int> offAttack (attackOwn.x, attackOwn.y + 12);

    panel.dragSourceId = "lfo2";
    panel.dropTarget = -1;
    const auto plain = renderPanel (panel);
    panel.dropTarget = decay;
    const auto targeted = renderPanel (panel);
    panel.dragSourceId = {};
    panel.dropTarget = -1;

    EXPECT_NE (plain.getPixelAt (inBand.x, inBand.y), targeted.getPixelAt (inBand.x, inBand.y));
    EXPECT_EQ (plain.getPixelAt (offAttack.x, offAttack.y), targeted.getPixelAt (offAttack.x, offAttack.y));
}

TEST_F (ModulatorPanelTest, RoutedCurvesShowTheirLiveSegmentOnlyWhileTheLiveFadeIsUp)
{
    auto& panel = envelopePanel();
    panel.showPage (10, false);
    auto* model = dynamic_cast<EnvelopeCurveModel*> (panel.getPage (10).model.get());
    const int decay = panel.sustainNodeIndex();
    processor->getModulationMatrix().setRouteAmount ("lfo3", "modenv1-curve-decay", 0.5f);
    const int d = modDestinationIndex ("modenv1-curve-decay");
    ASSERT_GE (d, 0);
    processor->getModulationMatrix().modulationOffsets()[d].store (0.45f);
    const auto points = model->points();
    const float live = juce::jlimit (0.0f, 1.0f, panel.routeHandleBaseValue (decay) + 0.45f);
    const auto onLive = onSegment (panel, points, decay, 0.3f, envelopeCurveFromValue (live));

    panel.liveFade = 0.0f;
    const auto faded = renderPanel (panel);
    panel.liveFade = 1.0f;
    const auto shown = renderPanel (panel);
    EXPECT_NE (faded.getPixelAt (onLive.x, onLive.y), shown.getPixelAt (onLive.x, onLive.y));

    // The band is there either way: the same spot without the route differs.
    processor->getModulationMatrix().setRouteAmount ("lfo3", "modenv1-curve-decay", 0.0f);
    panel.liveFade = 0.0f;
    const auto unrouted = renderPanel (panel);
    EXPECT_NE (faded.getPixelAt (onLive.x, onLive.y), unrouted.getPixelAt (onLive.x, onLive.y));
    processor->getModulationMatrix().modulationOffsets()[d].store (0.0f);
}

TEST (FlowingDashes, GlintsTravelAlongThePathAndFadeAtItsEnds)
{
    const auto paint = [] (float clock, float fade) {
        juce::Image image (juce::Image::ARGB, 240, 20, true);
        juce::Graphics g (image);
        juce::Path line;
        line.startNewSubPath (10.0f, 10.5f);
        line.lineTo (230.0f, 10.5f);
        paintFlowingDashes (g, line, juce::Colours::white, 1.0f, clock, fade);
        std::vector<int> row;
        for (int x = 0; x < 240; ++x)
            row.push_back (image.getPixelAt (x, 10).getAlpha());
        return row;
    };
    const auto none = paint (0.0f, 0.0f);
    EXPECT_TRUE (std::all_of (none.begin(), none.end(), [] (int a) { return a == 0; }));

    // In the middle of the path glints alternate with gaps; half a period later they have moved.
    const auto now = paint (0.0f, 1.0f);
    const auto later = paint (5.75f, 1.0f);
    const auto middle = [] (const std::vector<int>& row) { return std::vector<int> (row.begin() + 60, row.begin() + 180); };
    const auto m = middle (now);
    EXPECT_GT (*std::max_element (m.begin(), m.end()), 200);
    EXPECT_LT (*std::min_element (m.begin(), m.end()), 40);
    EXPECT_NE (m, middle (later));
    // Near the ends they are faint.
    EXPECT_LT (*std::max_element (now.begin(), now.begin() + 13), 60);

    // A path shorter than the fade length never reaches the colour's own alpha.
    EXPECT_LT (flowingDashAlpha (8.0f, 16.0f, 2, 1.0f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (flowingDashAlpha (100.0f, 200.0f, 2, 1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (flowingDashAlpha (100.0f, 200.0f, 2, 0.6f, 0.5f), 0.3f);
}
} // namespace
} // namespace vantorel

namespace vantorel
{
namespace
{
TEST_F (ModulatorPanelTest, SyncedTimesShowAndTakeDivisionNames)
{
    auto& state = processor->getParameterState();
    setParameter ("lfo1-sync", 1.0f);
    setParameter ("lfo1-rise-sync", 1.0f);
    setParameter ("modenv1-sync", 1.0f);
    const struct { const char* id; float value; const char* text; } shown[] = {
        {"lfo1-rate", 11.5f / 24.0f, "1/4"}, {"lfo1-rate", 1.0f, "1/64"},   {"lfo1-rise", 0.5f, "4 BAR"},
        {"lfo1-rise", 1.0f, "32 BAR"},       {"lfo1-rise", 0.0f, "1/16"},  {"modenv1-attack", 12.5f / 24.0f, "1/4"},
        {"modenv1-attack", 0.0f, "1/64"},    {"modenv1-attack", 1.0f, "8 bar"},
    };
    for (const auto& c : shown)
    {
        setParameter (c.id, c.value);
        const juce::String id (c.id);
        const auto text = id.startsWith ("modenv") ? envelopeTimeText (state, "modenv1-sync", id)
                          : id.endsWith ("-rise")  ? lfoRiseText (state, "lfo1")
                                                   : lfoRateText (state, "lfo1");
        EXPECT_EQ (text, c.text) << c.id << " " << c.value;
    }

    const struct { const char* typed; float value; } typed[] = {
        {"8 bars", 0.5f / 24.0f}, {"8BAR", 0.5f / 24.0f}, {"8 bar", 0.5f / 24.0f}, {"1/4.", 9.5f / 24.0f},
        {"1/16t", 19.5f / 24.0f}, {"1/5", -1.0f},        {"", -1.0f},
    };
    for (const auto& c : typed)
        EXPECT_FLOAT_EQ (parseLfoRateText (state, "lfo1", c.typed), c.value) << c.typed;

    // Free times keep the controls' own texts and parsing.
    setParameter ("lfo1-sync", 0.0f);
    setParameter ("lfo1-rise-sync", 0.0f);
    setParameter ("modenv1-sync", 0.0f);
    EXPECT_TRUE (lfoRateText (state, "lfo1").isEmpty());
    EXPECT_TRUE (lfoRiseText (state, "lfo1").isEmpty());
    EXPECT_TRUE (envelopeTimeText (state, "modenv1-sync", "modenv1-attack").isEmpty());
    EXPECT_FLOAT_EQ (parseLfoRateText (state, "lfo1", "8 bars"), -1.0f);

    // The panels' Rate, Rise and attack controls show them (the panels are built synced: their
    // controls refresh their texts on the frame clock only while on screen).
    setParameter ("lfo1-sync", 1.0f);
    setParameter ("lfo1-rate", 11.5f / 24.0f);
    setParameter ("lfo1-rise-sync", 1.0f);
    setParameter ("lfo1-rise", 0.5f);
    setParameter ("modenv1-sync", 1.0f);
    setParameter ("modenv1-attack", 12.5f / 24.0f);
    const auto control = [] (ModulatorPanel& panel, const char* id) -> ParameterControl* {
        for (int p = 0; p < panel.getNumPages(); ++p)
        {
            auto& page = panel.getPage (p);
            for (size_t i = 0; i < page.controls.size() && i < page.entry.controls.size(); ++i)
                if (juce::String (page.entry.controls[i].parameterId) == id)
                    return page.controls[i].get();
        }
        return nullptr;
    };
    auto* rate = control (lfoPanel(), "lfo1-rate");
    auto* rise = control (lfoPanel(), "lfo1-rise");
    auto* attack = control (envelopePanel(), "modenv1-attack");
    ASSERT_TRUE (rate != nullptr && rise != nullptr && attack != nullptr);
    EXPECT_EQ (rate->shownValueText(), "1/4");
    EXPECT_EQ (rise->shownValueText(), "4 BAR");
    EXPECT_EQ (attack->shownValueText(), "1/4");
}
} // namespace
} // namespace vantorel
