/*
 * Searches the modulator panel's pages for the one whose entry asks for a zone editor, then
 * follows that editor through being hidden, shown, dragged and hidden again. Pages without the
 * flag must have no editor. The drag runs last on the visible page because the lane positions come
 * from the bounds checked there, and its effect is read back from the processor's parameter.
 */
#include "processor/VantorelProcessor.h"
#include "ui/editor/ModulatorPageSpecs.h"
#include "ui/modulators/ModulatorPanel.h"
#include "ui/panel/PanelTestSupport.h"
#include "ui/routing/RoutingTestSupport.h"
#include "ui/routing/ZoneEditor.h"

namespace vantorel
{
namespace
{
class ModulatorPanelZones : public test::PanelTest
{
protected:
    void TearDown() override
    {
        panel.reset(); // it watches the processor's parameters
        PanelTest::TearDown();
    }

    std::unique_ptr<ModulatorPanel> panel;
};

TEST_F (ModulatorPanelZones, TheZonesPageHoldsAZoneEditorOverItsCanvas)
{
    panel = std::make_unique<ModulatorPanel> (*processor, buildTrackerEntries());
    panel->canvasColumns = 15;
    panel->setBounds (2, 0, 1012, 230);

    int zonesPage = -1;
    for (int i = 0; i < panel->getNumPages(); ++i)
    {
        if (panel->getPage (i).entry.hasZoneEditor)
            zonesPage = i;
        else
            EXPECT_EQ (panel->getPage (i).zoneEditor, nullptr) << i;
    }
    // The index stays -1 when no entry has the flag, and this assertion then ends the test before
    // getPage is called with it.
    ASSERT_GE (zonesPage, 0);
    auto* zones = panel->getPage (zonesPage).zoneEditor.get();
    ASSERT_NE (zones, nullptr);
    EXPECT_EQ (zones->getParentComponent(), panel.get());
    EXPECT_FALSE (zones->isVisible()) << "hidden until its page is shown";

    panel->showPage (zonesPage, false);
    EXPECT_TRUE (zones->isVisible());
    EXPECT_EQ (zones->getBounds(), panel->canvasInnerArea());
    EXPECT_GT (zones->laneArea (0).getWidth(), 100);

    // A drag on the hosted editor writes the layer's zone.
    const auto lane = zones->laneArea (2);
    const juce::Point<float> from ((float) lane.getX() + 1.0f, (float) lane.getCentreY());
    // The drag ends at half the lane plus the one-pixel start offset. In a lane over 100 pixels
    // wide that pixel is less than 0.01 of the width, which is what the tolerance below allows.
    const auto to = from + juce::Point<float> ((float) lane.getWidth() / 2.0f, 0.0f);
    zones->mouseDown (test::mouseEventAt (*zones, from));
    zones->mouseDrag (test::mouseEventAt (*zones, to, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), from));
    zones->mouseUp (test::mouseEventAt (*zones, to, {}, from));
    EXPECT_NEAR (param ("osc3-key-low").getValue(), 0.5f, 0.01f);

    panel->showPage (0, false);
    EXPECT_FALSE (zones->isVisible());
}
} // namespace
} // namespace vantorel
