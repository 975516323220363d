/*
 * Drives the modulation assignment card with synthetic mouse and key events and checks the
 * processor's route matrix, the rows the card lists and its geometry. A test opens the card with
 * showForSource and then aims at the cells, buttons and crosses the panel reports. Edits made
 * through the panel update its rows at once, while changes made directly on the processor are
 * picked up by refreshTick, which tells whether anything differed.
 */
#include "RoutingTestSupport.h"

#include "engine/modulation/ModIds.h"
#include "ui/routing/ModulationAssignmentPanel.h"

namespace vantorel
{
namespace
{
struct AssignmentPanel : test::RoutingTest
{
    void SetUp() override
    {
        RoutingTest::SetUp();
        panel = std::make_unique<ModulationAssignmentPanel> (*processor);
        panel->setSize (1016, 700);
    }

    // A negative down.x stands for no separate press point and goes on as (-1, -1). Drags and
    // releases pass the point of the press instead, so the distance from it is known.
    juce::MouseEvent at (juce::Point<int> p, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                         juce::Point<int> down = { -1, -1 })
    {
        return test::mouseEventAt (*panel, p.toFloat(), mods, down.x < 0 ? juce::Point<float> (-1, -1) : down.toFloat());
    }

    // Presses a cell's centre and drags vertically by dy.
    void dragCell (int row, int part, int dy, juce::ModifierKeys extra = {})
    {
        const auto start = panel->valueCell (row, part).getCentre();
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
        panel->mouseDown (at (start, mods));
        panel->mouseDrag (at (start.translated (0, dy), mods, start));
        panel->mouseUp (at (start.translated (0, dy), mods, start));
    }

    std::unique_ptr<ModulationAssignmentPanel> panel;
};

TEST_F (AssignmentPanel, CardGeometryFollowsTheRowCount)
{
    panel->showForSource (modSourceIndex ("lfo2"));
    EXPECT_TRUE (panel->isVisible());
    // Centred in the 1016 x 700 panel: 508 and 350 are the middle, less half of 420 and half of
    // 86. With no routes the card still keeps one empty slot.
    EXPECT_EQ (panel->cardBounds(), juce::Rectangle<int> (508 - 210, 350 - 43, 420, 86));
    EXPECT_TRUE (panel->polaritySwitch().isEmpty()) << "an LFO has no polarity switch here";
    panel->mouseDown (at (panel->rowBounds (0).getCentre())); // the empty slot
    EXPECT_TRUE (panel->isVisible());

    for (const char* d : { "osc1-level", "osc2-level", "filter1-cutoff" })
        processor->setRouteAmount ("lfo2", d, 0.3f);
    EXPECT_TRUE (panel->refreshTick());
    EXPECT_FALSE (panel->refreshTick());
    const auto card = panel->cardBounds();
    // Three rows need 40 px more than the 86 px of the single slot, 20 px a row. The last row then
    // starts at 74 and the add button follows at 74 + 20 = 94.
    EXPECT_EQ (card.getHeight(), 126);
    EXPECT_EQ (panel->addButton().getY() - card.getY(), 94);
    EXPECT_EQ (panel->rowBounds (2).getY() - card.getY(), 74);

    panel->showForSource (52);
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (panel->getSourceIndex(), -1);
    EXPECT_TRUE (panel->getRows().empty());
}

TEST_F (AssignmentPanel, DragsEditTheMatrixAndAZeroedRouteIsNeverFollowedByTheNextOne)
{
    processor->setRouteAmount ("lfo1", "osc1-level", 0.3f);
    processor->setRouteAmount ("lfo1", "osc2-level", 0.8f);
    panel->showForSource (modSourceIndex ("lfo1"));
    ASSERT_EQ (panel->getRows().size(), 2u);

    // Down 50 px from 0.30 lands on 0: the route goes; the rest of the drag stays on osc1-level.
    const auto start = panel->valueCell (0, 0).getCentre();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    panel->mouseDown (at (start));
    panel->mouseDrag (at (start.translated (0, 50), mods, start));
    EXPECT_EQ (processor->getRouteAmount ("lfo1", "osc1-level"), 0.0f);
    ASSERT_EQ (panel->getRows().size(), 1u);
    // osc2-level has now moved up into row 0, under the pointer. A drag that remembered the row
    // number would edit its 0.8, so the panel has to hold on to the destination. The distance
    // counts from the press: 0.30 - 80 * 0.006 = -0.18, which brings the route back.
    panel->mouseDrag (at (start.translated (0, 80), mods, start));
    panel->mouseUp (at (start.translated (0, 80), mods, start));
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", "osc2-level"), 0.8f);
    EXPECT_NEAR (processor->getRouteAmount ("lfo1", "osc1-level"), 0.3f - 80 * 0.006f, 1e-5f)
        << "dragging on through zero turns the same route negative";
    // Clearing the revived route leaves osc2-level alone in row 0, which the dragCell calls below
    // rely on.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.0f);
    panel->refreshTick();
    ASSERT_EQ (panel->getRows().size(), 1u);

    // Range cells hold at their bounds; the amount holds at +1; Shift is finer.
    dragCell (0, ModulationAssignmentPanel::minimumPart, -400);
    EXPECT_FLOAT_EQ (processor->getRouteShape ("lfo1", "osc2-level").min, 1.0f);
    // The minimum is already at 1 here, and the maximum still goes down to 0: the two ends do not
    // stop each other.
    dragCell (0, ModulationAssignmentPanel::maximumPart, 400);
    EXPECT_FLOAT_EQ (processor->getRouteShape ("lfo1", "osc2-level").max, 0.0f);
    dragCell (0, ModulationAssignmentPanel::amountPart, -400);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", "osc2-level"), 1.0f);
    // 20 px with Shift move the curve by 0.03, from 0.5 to 0.47. The step of 0.0015 is a quarter
    // of the amount cell's 0.006.
    dragCell (0, ModulationAssignmentPanel::curvePart, 20, juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (processor->getRouteShape ("lfo1", "osc2-level").curve, 0.5f - 20 * 0.0015f, 1e-5f);

    // Double-clicks restore the defaults; on the amount that removes the route.
    for (int part : { 1, 2, 3 })
        panel->mouseDoubleClick (at (panel->valueCell (0, part).getCentre()));
    const auto shape = processor->getRouteShape ("lfo1", "osc2-level");
    EXPECT_EQ (shape.min, 0.0f);
    EXPECT_EQ (shape.max, 1.0f);
    EXPECT_EQ (shape.curve, 0.5f);
    // The amount comes last because its row disappears with the route, and the range and curve
    // cells with it.
    panel->mouseDoubleClick (at (panel->valueCell (0, 0).getCentre()));
    EXPECT_EQ (processor->getRouteAmount ("lfo1", "osc2-level"), 0.0f);
    EXPECT_TRUE (panel->getRows().empty());
}

TEST_F (AssignmentPanel, RemoveAddAndTheDestinationMenu)
{
    processor->setRouteAmount ("lfo1", "osc2-level", 0.5f);
    panel->showForSource (modSourceIndex ("lfo1"));
    const auto menu = panel->buildDestinationMenu();

    juce::StringArray groups;
    // Both enabled flags start at the opposite of what is expected, so a destination absent from
    // the menu fails the test instead of passing unseen.
    bool rateOffered = false, osc2Enabled = true, osc1Enabled = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.subMenu == nullptr)
            continue;
        groups.add (item.text);
        for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
        {
            const auto& entry = sub.getItem();
            // Item ids are the destination index plus one, since JUCE's popup menus report 0 when
            // dismissed without a choice.
            const juce::String id (modDestinationIds()[entry.itemID - 1]);
            rateOffered = rateOffered || id == "lfo1-rate";
            if (id == "osc2-level")
                osc2Enabled = entry.isEnabled;
            if (id == "osc1-level")
                osc1Enabled = entry.isEnabled;
        }
    }
    EXPECT_EQ (groups[0], "OSCILLATORS");
    EXPECT_TRUE (groups.contains ("MODULATORS"));
    EXPECT_FALSE (rateOffered) << "self-modulation pairs are left out";
    EXPECT_FALSE (osc2Enabled) << "an assigned destination is greyed";
    EXPECT_TRUE (osc1Enabled);

    panel->applyDestinationResult (modDestinationIndex ("osc1-level") + 1);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", "osc1-level"), 0.25f);
    ASSERT_EQ (panel->getRows().size(), 2u);
    panel->applyDestinationResult (0);
    EXPECT_EQ (panel->getRows().size(), 2u);

    const int osc2Row = panel->getRows()[0].destinationId == "osc2-level" ? 0 : 1;
    panel->mouseDown (at (panel->removeCross (osc2Row).getCentre()));
    EXPECT_EQ (processor->getRouteAmount ("lfo1", "osc2-level"), 0.0f);
    EXPECT_EQ (panel->getRows().size(), 1u);

    // The leading word alone does not settle the group: osc1-fx-send is neither an oscillator nor
    // an effects entry, and noise-gate-amount does not go with noise2-level. The bare id level
    // falls to Master.
    EXPECT_EQ (ModulationAssignmentPanel::destinationGroup ("osc1-fx-send"), "Routing");
    EXPECT_EQ (ModulationAssignmentPanel::destinationGroup ("noise-gate-amount"), "Master");
    EXPECT_EQ (ModulationAssignmentPanel::destinationGroup ("noise2-level"), "Noise");
    EXPECT_EQ (ModulationAssignmentPanel::destinationGroup ("fx-slot1-mix"), "Effects");
    EXPECT_EQ (ModulationAssignmentPanel::destinationGroup ("level"), "Master");
}

TEST_F (AssignmentPanel, MacroPolaritySwitchAndClosing)
{
    panel->showForSource (modSourceIndex ("macro3"));
    ASSERT_FALSE (panel->polaritySwitch().isEmpty());
    auto& bipolar = *processor->getParameterState().getParameter ("macro3-bipolar");
    const bool before = bipolar.getValue() > 0.5f;
    panel->mouseDown (at (panel->polaritySwitch().getCentre()));
    EXPECT_NE (bipolar.getValue() > 0.5f, before);
    EXPECT_TRUE (panel->refreshTick()) << "the switch repaints on the new polarity";

    processor->setRouteAmount ("macro3", "osc1-level", -0.4f);
    // Only the minimum leaves its default of 0; 1.0 and 0.5 are the defaults for maximum and
    // curve. The pixel comparison below depends on this difference.
    processor->setRouteShape ("macro3", "osc1-level", { 0.2f, 1.0f, 0.5f, -1 });
    processor->setRouteAmount ("macro3", "filter1-cutoff", 0.6f);
    panel->refreshTick();
    const auto picture = panel->createComponentSnapshot (panel->getLocalBounds());
    if (const auto* path = std::getenv ("VANTOREL_ASSIGN_SHOT"))
        juce::PNGImageFormat().writeImageToStream (picture, *juce::File (path).createOutputStream());
    // A set minimum gets its well box; the default maximum stays bare.
    const auto minBox = panel->valueCell (0, 1);
    const auto maxBox = panel->valueCell (0, 2);
    EXPECT_NE (picture.getPixelAt (minBox.getX() + 4, minBox.getY() + 5),
               picture.getPixelAt (maxBox.getX() + 4, maxBox.getY() + 5));

    // The key match includes the modifiers: Shift+Escape is not consumed and the card stays open.
    EXPECT_FALSE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel->isVisible());
    EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel->isVisible());

    panel->showForSource (modSourceIndex ("macro3"));
    // (5, 5) lies outside the card, whose 420 px are centred and so begin at x = 298.
    panel->mouseDown (at ({ 5, 5 }));
    EXPECT_FALSE (panel->isVisible());
}
} // namespace
} // namespace vantorel
