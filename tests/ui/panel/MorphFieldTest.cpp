/*
 * Checks the morph row, a single component with a type name, an amount and two step buttons, from
 * its zones to its pixels. The zone under the pointer decides what an event does: stepping writes
 * the type parameter, while dragging and dropping act on the amount. The timer is stopped in the
 * fixture, so the shown amount changes only when a test calls onFrame. Results are read from the
 * parameters, the processor's routes and the field's own getters.
 */
#include "ui/panel/MorphField.h"

#include "PanelTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/DragPointer.h"

namespace vantorel
{
namespace
{
class MorphFieldTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        applyMouseMode (1);
        field = std::make_unique<MorphField> (state(), "osc1-morph-type", "osc1-morph-amount");
        // Otherwise a timer frame could update the shown amount between the steps of a test.
        field->stopTimer();
        field->setSize (112, 26);
    }

    void TearDown() override
    {
        // The field was built on the processor's state and must be gone before the base class
        // tears down.
        field.reset();
        PanelTest::TearDown();
    }

    juce::Point<int> centreOf (juce::Rectangle<float> r) const { return r.getCentre().toInt(); }
    float amount() { return param ("osc1-morph-amount").getValue(); }

    std::unique_ptr<MorphField> field;
};

TEST_F (MorphFieldTest, ZonesOfTheRow)
{
    // W = 108: the step cell is the last 24 pixels, the amount a third of the 84 before it.
    EXPECT_EQ (field->previousBounds(), juce::Rectangle<float> (86, 2, 12, 24));
    EXPECT_EQ (field->nextBounds(), juce::Rectangle<float> (98, 2, 12, 24));
    EXPECT_EQ (field->typeCellBounds(), juce::Rectangle<float> (2, 2, 56, 24));
    EXPECT_EQ (field->amountCellBounds(), juce::Rectangle<float> (58, 2, 28, 24));
    // Zones include their left and top edges but not their right and bottom ones: x = 58 is
    // already the amount, and y = 26 is outside the row.
    EXPECT_EQ (field->zoneAt ({ 57.9f, 10 }), MorphField::typeName);
    EXPECT_EQ (field->zoneAt ({ 58.0f, 10 }), MorphField::amount);
    EXPECT_EQ (field->zoneAt ({ 90, 25.9f }), MorphField::previousType);
    EXPECT_EQ (field->zoneAt ({ 90, 26 }), MorphField::none);
    EXPECT_EQ (field->zoneAt ({ 109, 10 }), MorphField::nextType);

    field->setSize (28, 26); // a = 0: only the step cell
    EXPECT_EQ (field->typeCellBounds().getWidth(), 0.0f);
    EXPECT_EQ (field->amountCellBounds().getWidth(), 0.0f);
    // Here W = 24, so the step cell starts at x = 2 and its first half, up to 14, is the previous
    // button.
    EXPECT_EQ (field->zoneAt ({ 10, 10 }), MorphField::previousType);
    field->setSize (4, 26);
    // With 4 pixels the margins use up the whole width, and no zone is left to hit.
    EXPECT_EQ (field->zoneAt ({ 2, 10 }), MorphField::none);
}

TEST_F (MorphFieldTest, StepsWrapAndTheTypeIndexReadsTheTopEdge)
{
    test::HostRecorder host (*processor);
    param ("osc1-morph-type").setValueNotifyingHost (1.0f);
    // There are 19 types, and the top of the range would scale to 19. The index is held at the
    // last one, 18.
    EXPECT_EQ (field->currentType(), 18);
    test::click (*field, centreOf (field->nextBounds()));
    EXPECT_EQ (field->currentType(), 0);
    // The new type is stored as the middle of its step, not its lower edge, which would be 0 for
    // the first type.
    EXPECT_NEAR (param ("osc1-morph-type").getValue(), 0.5f / 19.0f, 1e-4f);
    EXPECT_TRUE (host.hadGestureOn (param ("osc1-morph-type")));
    test::click (*field, centreOf (field->previousBounds()));
    EXPECT_EQ (field->currentType(), 18);

    // Alt with the right button acts as a left click on the zone.
    const juce::ModifierKeys altRight (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::altModifier);
    field->mouseDown (test::mouseAt (*field, centreOf (field->previousBounds()), altRight));
    field->mouseUp (test::mouseAt (*field, centreOf (field->previousBounds()), juce::ModifierKeys()));
    EXPECT_EQ (field->currentType(), 17);

    // A null type id gives a field with only an amount. Its step buttons change nothing, the type
    // reads as 0 and only the amount is listed as owned.
    MorphField noType (state(), nullptr, "osc1-morph-amount");
    noType.setSize (112, 26);
    test::click (noType, centreOf (noType.nextBounds()));
    EXPECT_EQ (noType.currentType(), 0);
    EXPECT_EQ (noType.ownedParameterIds(), juce::StringArray ("osc1-morph-amount"));
}

TEST_F (MorphFieldTest, AmountDragDoubleClickAndText)
{
    param ("osc1-morph-amount").setValueNotifyingHost (0.0f);
    test::HostRecorder host (*processor);
    const auto at = field->amountCellBounds().getCentre();
    field->mouseDown (test::mouseAt (*field, at.toInt()));
    field->mouseDrag (test::dragAt (*field, at, at - juce::Point<float> (0, 60)));
    // The full range takes 120 pixels, so 60 pixels up from zero give 0.5.
    EXPECT_NEAR (amount(), 0.5f, 1e-4f);
    field->mouseDrag (test::dragAt (*field, at, at - juce::Point<float> (0, 120)));
    EXPECT_NEAR (amount(), 1.0f, 1e-4f);
    field->mouseDrag (test::dragAt (*field, at, at - juce::Point<float> (0, 200)));
    EXPECT_NEAR (amount(), 1.0f, 1e-4f);
    // The pointer was held at 120 pixels, so moving back changes the value at once.
    field->mouseDrag (test::dragAt (*field, at, at - juce::Point<float> (0, 188)));
    // Only the 12 pixels back from 200 count: 1 - 12 / 120 = 0.9. Measured from the press, 188
    // pixels would still give 1.
    EXPECT_NEAR (amount(), 0.9f, 1e-4f);
    field->mouseUp (test::mouseAt (*field, at.toInt(), juce::ModifierKeys()));
    EXPECT_EQ (host.begins.size(), 1u);
    EXPECT_EQ (host.ends.size(), 1u);

    field->mouseDoubleClick (test::mouseAt (*field, at.toInt()));
    EXPECT_EQ (amount(), 0.0f);
    field->mouseDoubleClick (test::mouseAt (*field, centreOf (field->typeCellBounds())));

    EXPECT_EQ (MorphField::amountText (0.375f), "37.50");
    EXPECT_EQ (MorphField::amountText (1.0f), "100.00");
}

TEST_F (MorphFieldTest, DropsOnlyOnTheAmountRouteAndArm)
{
    const auto destination = destinationIdFor ("osc1-morph-amount");
    ASSERT_TRUE (destination.isNotEmpty());
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails onName (juce::var ("lfo3"), &source, centreOf (field->typeCellBounds()));
    const juce::DragAndDropTarget::SourceDetails onAmount (juce::var ("lfo3"), &source, centreOf (field->amountCellBounds()));
    EXPECT_TRUE (field->isInterestedInDragSource (onAmount));
    // An empty source id is refused before any position matters.
    EXPECT_FALSE (field->isInterestedInDragSource ({ juce::var (""), &source, {} }));

    field->itemDragEnter (onAmount);
    EXPECT_TRUE (field->isDropHighlighted());
    // The position of the drop decides, not that of the enter before it. Over the name the
    // highlight is cleared but no route is made.
    field->itemDropped (onName);
    EXPECT_FALSE (field->isDropHighlighted());
    EXPECT_EQ (processor->getRouteAmount ("lfo3", destination), 0.0f);

    field->itemDropped (onAmount);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo3", destination), 0.5f);
    // A successful drop also puts the source in play, besides giving its route the starting depth
    // of 0.5.
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo3"));
}

TEST_F (MorphFieldTest, FramesFollowTheAmountAndPaint)
{
    field->showingTest = [] { return true; };
    param ("osc1-morph-amount").setValueNotifyingHost (0.25f);
    field->onFrame();
    EXPECT_NEAR (field->getLastShownAmount(), 0.25f, 1e-4f);
    // While the field is not showing, a frame leaves the last shown amount alone, so it stays at
    // 0.25 although the parameter is now 0.5.
    field->showingTest = [] { return false; };
    param ("osc1-morph-amount").setValueNotifyingHost (0.5f);
    field->onFrame();
    EXPECT_NEAR (field->getLastShownAmount(), 0.25f, 1e-4f);

    param ("osc1-morph-type").setValueNotifyingHost (2.5f / 19.0f);
    juce::Image image (juce::Image::ARGB, 112, 26, true);
    {
        juce::Graphics g (image);
        field->paintEntireComponent (g, false);
    }
    // The surface fill inside the row, the outline at its edge.
    EXPECT_EQ (image.getPixelAt (40, 20).toDisplayString (false), palette.morphMark.toDisplayString (false));
    // The row starts at x = 2, so this pixel keeps the transparency of the cleared image.
    EXPECT_EQ (image.getPixelAt (0, 13).getAlpha(), 0);
    if (const auto* dir = std::getenv ("VANTOREL_TEST_SHOTS"))
        juce::PNGImageFormat().writeImageToStream (image, *juce::File (dir).getChildFile ("morph-field.png").createOutputStream());
}
} // namespace
} // namespace vantorel
