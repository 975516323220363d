/*
 * Exercises a pitch field that edits one parameter through semitone, cent and fine zones, or
 * through a single frequency zone in fixed mode. Pitch is handled as whole units of 1/10000
 * semitone, so 125000 is 12.5 semitones and a cent is 100 units. Tests set the units, send mouse
 * events or typed text to a zone, and read the units back from the parameter. What they guard is
 * mainly which part of the value an edit may change and where it stops.
 */
#include "ui/panel/PitchField.h"

#include "PanelTestSupport.h"
#include "engine/modulation/ModIds.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/ControlTestSupport.h"
#include "ui/toolkit/DragPointer.h"

namespace vantorel
{
namespace
{
class PitchFieldTest : public test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        applyMouseMode (1);
        field = std::make_unique<PitchField> (state(), "osc1-pitch", "osc1-fixed");
        // With the timer stopped, a readout refresh happens when a test calls refreshReadout(), so
        // results don't depend on elapsed time.
        field->stopTimer();
        field->setSize (108, 24);
    }

    void TearDown() override
    {
        field.reset();
        PanelTest::TearDown();
    }

    void setUnits (int v) { param ("osc1-pitch").setValueNotifyingHost (pitchUnits::toNormalised (v)); }
    int units() { return pitchUnits::fromNormalised (param ("osc1-pitch").getValue()); }
    juce::Point<float> centreOf (PitchField::Grab g) const { return field->zoneBounds (g).getCentre(); }

    // Positive dy drags upwards: screen y grows downwards, hence the minus sign. Down, drag and up
    // are sent as one full gesture, and the release carries no button or shift, as a real one
    // would after letting go.
    void drag (PitchField::Grab g, float dy, bool shift = false)
    {
        const auto at = centreOf (g);
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        field->mouseDown (test::mouseAt (*field, at.toInt(), mods));
        field->mouseDrag (test::dragAt (*field, at, at + juce::Point<float> (0, -dy), mods));
        field->mouseUp (test::dragAt (*field, at, at + juce::Point<float> (0, -dy), juce::ModifierKeys()));
    }

    // Commits by calling the entry's return-key handler directly, so no keyboard focus is needed.
    // A failed ASSERT_NE leaves only this helper; the calling test goes on to its own checks.
    void type (PitchField::Grab g, const juce::String& text)
    {
        field->openTypedValue (g);
        auto* entry = field->getValueEntry();
        ASSERT_NE (entry, nullptr);
        entry->setText (text, false);
        entry->onReturnKey();
    }

    std::unique_ptr<PitchField> field;
};

TEST_F (PitchFieldTest, UnitsAndReadouts)
{
    // The ends are 100 semitones and 99 cents either way, at 10000 units per semitone.
    EXPECT_EQ (pitchUnits::fromNormalised (0.0f), -1009900);
    EXPECT_EQ (pitchUnits::fromNormalised (1.0f), 1009900);
    EXPECT_EQ (pitchUnits::fromNormalised (0.5f), 0);
    // The range has 2019800 steps, which a float between 0 and 1 can still tell apart, so single
    // units such as -1 and 1 must survive the round trip.
    for (const auto v : { -1009900, -125000, -1, 0, 1, 125000, 1009900 })
        EXPECT_EQ (pitchUnits::fromNormalised (pitchUnits::toNormalised (v)), v) << v;

    struct Case
    {
        int v;
        const char *st, *ct, *fine;
    };
    // Semitones and cents split the value towards zero and both carry its sign: -125000 reads as
    // -12 and -50, not -13 and +50. With -5000 the semitone part is 0 and the sign shows in the
    // cents alone.
    for (const auto& c : { Case { 125000, "+12 ST", "+50 CT", "+12.500" }, Case { -125000, "-12 ST", "-50 CT", "-12.500" },
                           Case { 0, "0 ST", "0 CT", "0.000" }, Case { -5000, "0 ST", "-50 CT", "-0.500" } })
    {
        EXPECT_EQ (PitchField::readoutText (PitchField::semitones, c.v), c.st);
        EXPECT_EQ (PitchField::readoutText (PitchField::cents, c.v), c.ct);
        EXPECT_EQ (PitchField::readoutText (PitchField::fine, c.v), c.fine);
    }
    // Zero units is 440 Hz, and the limits lie 100.99 semitones above and below it.
    EXPECT_EQ (PitchField::readoutText (PitchField::frequency, 0), "440.0 HZ");
    EXPECT_EQ (PitchField::readoutText (PitchField::frequency, 1009900), "150.27 KHZ");
    EXPECT_EQ (PitchField::readoutText (PitchField::frequency, -1009900), "1.288 HZ");

    // The host's value reaches the readouts through the attachment.
    setUnits (125000);
    EXPECT_EQ (field->getBaseValue(), 125000);
    EXPECT_EQ (field->getShownValue(), 125000);
}

TEST_F (PitchFieldTest, DragsKeepTheirPartsAndLimits)
{
    test::HostRecorder host (*processor);
    setUnits (32500); // 3.25 semitones
    // Six pixels make one semitone, and the 2500 units below the semitone stay: 32500 becomes
    // 42500.
    drag (PitchField::semitones, 6.0f);
    EXPECT_EQ (units(), 42500);
    // A whole drag must reach the host as one gesture, with one begin and one end.
    EXPECT_EQ (host.begins.size(), 1u);
    EXPECT_EQ (host.ends.size(), 1u);

    // A cents drag may not carry into the semitones. Only at 0 semitones can it cross zero,
    // because there the whole part doesn't fix the sign.
    setUnits (129500); // 12 st 95 ct: cents stop at 12.99
    drag (PitchField::cents, 60.0f);
    EXPECT_EQ (units(), 129900);
    setUnits (-120000); // -12 st 0 ct: down stops at -12.99
    drag (PitchField::cents, -200.0f);
    EXPECT_EQ (units(), -129900);
    setUnits (0); // from 0 st the cents span -99..99
    drag (PitchField::cents, -200.0f);
    EXPECT_EQ (units(), -9900);

    setUnits (0);
    // Twelve pixels move the fine zone by 100 units, 0.01 semitone.
    drag (PitchField::fine, 12.0f);
    EXPECT_EQ (units(), 100);
    setUnits (0);
    drag (PitchField::fine, 12.0f, true); // a tenth of the travel, and the 1/10000 step
    EXPECT_EQ (units(), 1);

    setUnits (1000000);
    drag (PitchField::semitones, 600.0f);
    EXPECT_EQ (units(), 1000000); // 100 semitones is the top: the fraction stays
}

// Covers the edits made without a drag. Each one changes just its own zone's part of the value,
// except for the fine zone, whose double-click clears the whole pitch.
TEST_F (PitchFieldTest, ClicksTypeCtrlResetsAndDoubleClick)
{
    setUnits (125000);
    const auto at = centreOf (PitchField::cents);
    // Press and release at one spot count as a click, which opens the entry with the zone's own
    // number: 12.50 semitones shows 50 for cents.
    field->mouseDown (test::mouseAt (*field, at.toInt()));
    field->mouseUp (test::mouseAt (*field, at.toInt(), juce::ModifierKeys()));
    ASSERT_NE (field->getValueEntry(), nullptr);
    EXPECT_EQ (field->getValueEntry()->getText(), "50");
    field->getValueEntry()->setText ("25", false);
    field->getValueEntry()->onReturnKey();
    EXPECT_EQ (units(), 122500);

    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    field->mouseDown (test::mouseAt (*field, centreOf (PitchField::semitones).toInt(), ctrl));
    EXPECT_EQ (units(), 2500); // semitones to 0, cents kept
    // The reset is complete on mouse down and leaves no zone grabbed, so moving on with the button
    // held doesn't start a drag.
    EXPECT_EQ (field->getGrab(), PitchField::none);
    setUnits (122512);
    field->mouseDoubleClick (test::mouseAt (*field, at.toInt()));
    // Resetting the cents also drops what lies below a cent: 122512 loses 2512, not 2500.
    EXPECT_EQ (units(), 120000);
    field->mouseDoubleClick (test::mouseAt (*field, centreOf (PitchField::fine).toInt()));
    EXPECT_EQ (units(), 0);
}

// A typed number replaces its zone's part and keeps the rest: 7 typed over 3.25 semitones gives
// 70000 + 2500. Text without a number counts as 0. The whole-number zones stop at 100 semitones or
// 99 cents. The fine zone sets the entire value, rounded to the nearest unit with halves away from
// zero, so -0.00005 becomes -1.
TEST_F (PitchFieldTest, TypedNumbersAreLimitedBeforeConversion)
{
    struct Case
    {
        PitchField::Grab grab;
        int start;
        const char* typed;
        int expected;
    };
    const Case cases[] = {
        { PitchField::semitones, 32500, "7", 72500 },
        { PitchField::semitones, 32500, "-250", -1000000 + 2500 },
        { PitchField::semitones, 32500, "abc", 2500 },
        // Digit runs beyond any integer saturate instead of wrapping round.
        { PitchField::semitones, 32500, "99999999999999999999", 1002500 },
        { PitchField::semitones, 32500, "-4294967297", -997500 },
        { PitchField::cents, 125000, "-30", 117000 },
        { PitchField::cents, 125000, "99999999999999", 129900 },
        { PitchField::fine, 0, "12.34567", 123457 },
        { PitchField::fine, 0, "-0.00005", -1 },
        { PitchField::fine, 0, "99999999999999999", 1009900 },
        { PitchField::fine, 0, "-99999999999999999999999999", -1009900 },
        { PitchField::fine, 0, "", 0 },
    };
    for (const auto& c : cases)
    {
        // Every case starts from its own value, so the kept part doesn't depend on the case
        // before.
        setUnits (c.start);
        type (c.grab, c.typed);
        EXPECT_EQ (units(), c.expected) << c.typed;
    }
}

// In fixed mode the zones give way to one frequency zone across the field. A typed number is read
// in the unit on show, so the same digits can mean Hz or kHz depending on the current pitch.
TEST_F (PitchFieldTest, FixedModeIsOneFrequencyReadout)
{
    param ("osc1-fixed").setValueNotifyingHost (1.0f);
    EXPECT_TRUE (field->isFixed());
    EXPECT_EQ (field->grabAt ({ 5, 5 }), PitchField::frequency);
    EXPECT_EQ (field->grabAt ({ 100, 5 }), PitchField::frequency);

    setUnits (0);
    type (PitchField::frequency, "440");
    EXPECT_EQ (units(), 0);

    setUnits (500000); // about 7.8 kHz shows in Hz; 1.5 there is 1.5 Hz
    type (PitchField::frequency, "1500");
    // Near 1500 Hz one unit is about 0.0087 Hz, so the tolerance leaves room for rounding to whole
    // units but not for much more.
    EXPECT_NEAR (pitchUnits::frequencyOf (units()), 1500.0, 0.01);
    setUnits (700000); // in kHz: 1.5 means 1500 Hz
    bool kilo = false;
    pitchUnits::frequencyText (700000, kilo);
    // Confirms that the readout is in kHz at this pitch; otherwise the next entry would be testing
    // Hz again.
    ASSERT_TRUE (kilo);
    type (PitchField::frequency, "1.5");
    EXPECT_NEAR (pitchUnits::frequencyOf (units()), 1500.0, 0.01);
    type (PitchField::frequency, "nothing");
    // Text without a number counts as 0 Hz, which has no pitch, so the value goes to the bottom of
    // the range.
    EXPECT_EQ (units(), -1009900);

    // The font fits every sample in its zone, never below 6.
    field->setSize (60, 24);
    EXPECT_EQ (field->readoutFontHeight(), 6.0f);
    field->setSize (300, 24);
    EXPECT_NEAR (field->readoutFontHeight(), 0.7f * 24.0f, 1e-4f);
}

// A drop counts only when its position lies inside the field, here 108 wide, so x = 500 creates no
// route. An accepted drop adds a route of 0.5 and arms its source.
TEST_F (PitchFieldTest, ModulationRoutesAndDrops)
{
    const auto destination = destinationIdFor ("osc1-pitch");
    ASSERT_TRUE (destination.isNotEmpty());
    EXPECT_FALSE (field->hasRoutes());
    juce::Component source;
    const juce::DragAndDropTarget::SourceDetails inside (juce::var ("lfo1"), &source, { 50, 10 });
    const juce::DragAndDropTarget::SourceDetails outside (juce::var ("lfo1"), &source, { 500, 10 });
    field->itemDropped (outside);
    EXPECT_EQ (processor->getRouteAmount ("lfo1", destination), 0.0f);
    field->itemDropped (inside);
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo1", destination), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo1"));
    // The refresh reports whether anything changed: true once for the new route, then false.
    EXPECT_TRUE (field->refreshReadout());
    EXPECT_TRUE (field->hasRoutes());
    EXPECT_FALSE (field->refreshReadout());

    // With an unknown parameter id the field is inert: it owns nothing, runs no timer and ignores
    // the press.
    PitchField missing (state(), "no-such-pitch", "");
    EXPECT_TRUE (missing.ownedParameterIds().isEmpty());
    EXPECT_FALSE (missing.isTimerRunning());
    missing.setSize (108, 24);
    missing.mouseDown (test::mouseAt (missing, { 10, 10 }));
    EXPECT_EQ (missing.getGrab(), PitchField::none);
}

TEST_F (PitchFieldTest, PaintsTheReadouts)
{
    setUnits (125000);
    juce::Image image (juce::Image::ARGB, 108, 24, true);
    {
        juce::Graphics g (image);
        field->paintEntireComponent (g, false);
    }
    // Leaves alpha out of the comparison. x = 36 is a third of the width, on the line between two
    // zones.
    EXPECT_EQ (image.getPixelAt (36, 12).toDisplayString (false), palette.outline.toDisplayString (false)); // divider
    // Writes the picture to a folder for viewing only when the variable is set; the checks don't
    // depend on it.
    if (const auto* dir = std::getenv ("VANTOREL_TEST_SHOTS"))
        juce::PNGImageFormat().writeImageToStream (image, *juce::File (dir).getChildFile ("pitch-field.png").createOutputStream());
}
} // namespace
} // namespace vantorel
