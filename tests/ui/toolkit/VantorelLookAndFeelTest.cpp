#include "ui/toolkit/VantorelLookAndFeel.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
namespace keys = styleKeys;
using test::Backdrop;
using test::coloursNear;
using test::over;

const juce::Colour backdropColour (0xff000000u);

void makeKnob (juce::Slider& knob, double value)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (0.0, 1.0);
    knob.setValue (value, juce::dontSendNotification);
}

class LookAndFeel : public test::ToolkitTest
{
protected:
    void SetUp() override
    {
        test::ToolkitTest::SetUp();
        lookAndFeel = std::make_unique<VantorelLookAndFeel>();
        lookAndFeel->applyPaletteColours();
        page.setLookAndFeel (lookAndFeel.get());
    }

    void TearDown() override
    {
        page.setLookAndFeel (nullptr);
        page.removeAllChildren();
        lookAndFeel.reset();
        editorFirstPaintTime = 0.0;
        test::ToolkitTest::TearDown();
    }

    // Adds the component to the page (on the drawer when asked) at the bounds given.
    void place (juce::Component& component, juce::Rectangle<int> bounds, bool onDrawer = false)
    {
        drawer.setBounds (page.getLocalBounds());
        drawer.getProperties().set (keys::drawerSurface, true);
        drawer.setInterceptsMouseClicks (false, true);

        if (onDrawer)
        {
            page.addAndMakeVisible (drawer);
            drawer.addAndMakeVisible (component);
        }
        else
        {
            page.addAndMakeVisible (component);
        }

        component.setBounds (bounds);
    }

    juce::Colour pixel (int x, int y) { return test::snapshotOf (page).getPixelAt (x, y); }

    std::unique_ptr<VantorelLookAndFeel> lookAndFeel;
    Backdrop page{backdropColour, 240, 80};
    juce::Component drawer;
};

TEST_F (LookAndFeel, LabelsFillTheirBackgroundAndTakeTheEmbeddedFace)
{
    juce::Label label ({}, "Cutoff");
    label.setColour (juce::Label::backgroundColourId, palette.panel);
    label.setColour (juce::Label::outlineColourId, palette.accent);
    place (label, {10, 10, 120, 30});

    EXPECT_TRUE (coloursNear (pixel (120, 20), palette.panel));
    EXPECT_TRUE (coloursNear (pixel (10, 20), palette.accent)); // the outline

    // A label with the framework's default font draws with the embedded face at its size.
    const auto font = lookAndFeel->getLabelFont (label);
    EXPECT_EQ (font.getTypefacePtr(), embeddedTypeface (false));
    EXPECT_FLOAT_EQ (font.getHeight(), label.getFont().getHeight());
    label.setFont (juce::Font (18.0f, juce::Font::bold));
    EXPECT_EQ (lookAndFeel->getLabelFont (label).getTypefacePtr(), embeddedTypeface (true));

    applyNamedFont (label, namedFontCaption);
    EXPECT_EQ (lookAndFeel->getLabelFont (label), label.getFont());
}

TEST_F (LookAndFeel, ButtonFacesByStyle)
{
    juce::TextButton plain ("Init"), lit ("On"), textOnly ("Preset"), flush ("Tab"), onDrawer ("Mode");
    lit.setToggleState (true, juce::dontSendNotification);
    setStyleFlag (textOnly, keys::textOnly, true);
    setStyleFlag (flush, keys::flushTab, true);
    place (plain, {0, 0, 100, 24});
    place (lit, {120, 0, 100, 24});
    place (textOnly, {0, 40, 100, 24});
    place (flush, {120, 40, 50, 24});
    place (onDrawer, {180, 40, 60, 24}, true);

    const auto image = test::snapshotOf (page);
    // At rest the face is the button colour without an outline (the rest alpha is 0).
    EXPECT_TRUE (coloursNear (image.getPixelAt (6, 6), palette.controlFill));
    EXPECT_TRUE (coloursNear (image.getPixelAt (1, 12), over (backdropColour, palette.controlFill)));
    // A toggled button carries a tinted frame in its on colour (fill alpha 0.2).
    EXPECT_TRUE (coloursNear (image.getPixelAt (126, 6),
                              over (palette.controlFill, palette.accent.withAlpha ((juce::uint8)51))));
    // Text-only and idle flush tabs draw no background.
    EXPECT_EQ (image.getPixelAt (4, 44), backdropColour);
    EXPECT_EQ (image.getPixelAt (124, 44), backdropColour);
    // An idle toggle on the drawer shows only its card.
    EXPECT_TRUE (coloursNear (image.getPixelAt (184, 46), cardFillColour()));
}

TEST_F (LookAndFeel, SwitchesOnTheDrawerKeepAnOutlineAtRest)
{
    // A switch and a plain button side by side on the drawer, both off and at rest.
    juce::TextButton switchButton ("SYNC"), plainButton ("MODE");
    switchButton.setClickingTogglesState (true);
    place (switchButton, {10, 10, 80, 24}, true);
    place (plainButton, {120, 10, 80, 24}, true);

    const auto image = test::snapshotOf (page);
    const auto edgeContrast = [&image] (int left) {
        const auto inside = image.getPixelAt (left + 6, 22);
        return std::abs (image.getPixelAt (left + 1, 22).getPerceivedBrightness() - inside.getPerceivedBrightness());
    };
    EXPECT_GT (edgeContrast (10), 0.08f);
    EXPECT_LT (edgeContrast (120), 0.02f); // the theme's rest outline is off for plain buttons
}

TEST_F (LookAndFeel, ButtonTextIsDrawnInCapitalsUnlessPlainCase)
{
    juce::TextButton button ("Init");
    EXPECT_EQ (displayCase (button, button.getButtonText()), "INIT");
    juce::Component row;
    row.addAndMakeVisible (button);
    setStyleFlag (row, keys::plainCase, true);
    EXPECT_EQ (displayCase (button, button.getButtonText()), "Init");

    EXPECT_EQ (lookAndFeel->getTextButtonFont (button, 24).getTypefacePtr(), embeddedTypeface (true));
    EXPECT_FLOAT_EQ (lookAndFeel->getTextButtonFont (button, 24).getHeight(), 13.0f);
}

TEST_F (LookAndFeel, ComboBoxesPlaceTheirTextAndFillByStyle)
{
    juce::ComboBox narrow, wide, bare, onDrawer;
    setStyleFlag (bare, keys::noChrome, true);
    setStyleFlag (bare, keys::hideArrow, true);
    place (narrow, {0, 0, 60, 24});
    place (wide, {0, 30, 200, 24});
    place (bare, {0, 56, 100, 24});
    place (onDrawer, {205, 0, 30, 24}, true);

    const auto textBounds = [] (juce::ComboBox& box)
    {
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getBounds();
        return juce::Rectangle<int>();
    };

    EXPECT_EQ (textBounds (narrow), juce::Rectangle<int> (2, 1, 40, 22));
    EXPECT_EQ (textBounds (wide), juce::Rectangle<int> (20, 1, 160, 22));
    EXPECT_EQ (textBounds (bare), juce::Rectangle<int> (2, 1, 96, 22));

    const auto image = test::snapshotOf (page);
    const auto fill = palette.controlFill.interpolatedWith (palette.background, 0.38f);
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 40), fill));
    EXPECT_EQ (image.getPixelAt (1, 62), backdropColour);
    EXPECT_TRUE (coloursNear (image.getPixelAt (212, 4), cardFillColour()));
    // The chevron, in the muted ink, at its middle point.
    EXPECT_NE (image.getPixelAt (187, 43), fill);
}

TEST_F (LookAndFeel, PopupMenusDrawTheirOwnHighlightAndEveryItemIs24High)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    {
        juce::Graphics g (image);
        g.fillAll (backdropColour);
        lookAndFeel->drawPopupMenuBackground (g, 200, 60);
        lookAndFeel->drawPopupMenuItem (g, {0, 30, 200, 24}, false, true, true, false, false, "Saw", {},
                                        nullptr, nullptr);
    }

    EXPECT_TRUE (coloursNear (image.getPixelAt (190, 10), palette.controlFill));
    // The accent wash and bar replace the framework's highlight.
    EXPECT_TRUE (coloursNear (image.getPixelAt (190, 33),
                              over (palette.controlFill, palette.accent.withAlpha ((juce::uint8)46))));
    EXPECT_TRUE (coloursNear (image.getPixelAt (4, 42), palette.accent));

    for (const int standard : {0, 10, 40})
    {
        int width = 0, height = 0;
        lookAndFeel->getIdealPopupMenuItemSize ("Saw", false, standard, width, height);
        EXPECT_EQ (height, 24) << standard;
        EXPECT_GT (width, 0);
        lookAndFeel->getIdealPopupMenuItemSize ({}, true, standard, width, height);
        EXPECT_EQ (height, 8);
        EXPECT_EQ (width, 50);
    }

    EXPECT_EQ (lookAndFeel->getPopupMenuFont().getTypefacePtr(), embeddedTypeface (false));
    EXPECT_FLOAT_EQ (lookAndFeel->getPopupMenuFont().getHeight(), 15.0f);
}

TEST_F (LookAndFeel, LinearSlidersFillFromTheirStartOrCentre)
{
    juce::Slider plain (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider centred (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    for (auto* s : {&plain, &centred})
    {
        s->setRange (0.0, 1.0);
        s->setValue (0.75, juce::dontSendNotification);
    }
    setStyleFlag (centred, keys::bipolar, true);
    place (plain, {0, 0, 200, 30});
    place (centred, {0, 40, 200, 30});

    const auto image = test::snapshotOf (page);
    EXPECT_TRUE (coloursNear (image.getPixelAt (40, 15), palette.accent));
    EXPECT_FALSE (coloursNear (image.getPixelAt (40, 55), palette.accent));
    EXPECT_TRUE (coloursNear (image.getPixelAt (120, 55), palette.accent));
}

TEST_F (LookAndFeel, KnobsDrawRingsFacesAndRestTicks)
{
    juce::Slider atRest, centred, pie, pieCentred;
    makeKnob (atRest, 0.0);
    makeKnob (centred, 0.5);
    makeKnob (pie, 0.0);
    makeKnob (pieCentred, 0.5);
    setStyleFlag (centred, keys::bipolar, true);
    setStyleFlag (pie, keys::pieDial, true);
    setStyleFlag (pieCentred, keys::pieDial, true);
    setStyleFlag (pieCentred, keys::pieDialBipolar, true);
    place (atRest, {0, 0, 60, 60});
    place (centred, {60, 0, 60, 60});
    place (pie, {120, 0, 60, 60});
    place (pieCentred, {180, 0, 60, 60});

    const auto image = test::snapshotOf (page);
    const auto ring = over (backdropColour, palette.knobRing);

    // Twelve o'clock on the ring: the unlit track only; on a bipolar knob at its centre no value
    // arc but the rest tick (1.4 pixels wide, so it only partly covers a pixel: checked by margin).
    EXPECT_TRUE (coloursNear (image.getPixelAt (30, 4), ring));
    EXPECT_GT (image.getPixelAt (90, 4).getRed(), ring.getRed() + 40);

    // Pie knobs: the face, and at the centre value of a bipolar pie no value arc over the track.
    EXPECT_TRUE (coloursNear (image.getPixelAt (150, 15), palette.knobFace));
    EXPECT_TRUE (coloursNear (image.getPixelAt (210, 5), over (palette.knobFace, palette.knobRing)));

    // The cap of an arc knob is a vertical gradient of the cap face; its middle lies between
    // the two ends.
    const auto cap = image.getPixelAt (30, 30);
    EXPECT_GT (cap.getBrightness(), timesInverse (palette.capFace, 1.154f).getBrightness() - 0.01f);
    EXPECT_LT (cap.getBrightness(), shade (palette.capFace, 0.11f).getBrightness() + 0.01f);
}

TEST_F (LookAndFeel, KnobsOfANewlyOpenedEditorSweepFromRest)
{
    juce::Slider knob;
    makeKnob (knob, 0.8);
    place (knob, {0, 0, 60, 60});

    editorFirstPaintTime = juce::Time::getMillisecondCounterHiRes();
    test::snapshotOf (page);
    const auto first = ease::level (knob, 0.8, 0.75f, 1);
    EXPECT_LT (first, 0.1f);

    // Long after the first paint a new knob shows its value at once.
    juce::Slider later;
    makeKnob (later, 0.8);
    place (later, {60, 0, 60, 60});
    editorFirstPaintTime = juce::Time::getMillisecondCounterHiRes() - 5000.0;
    test::snapshotOf (page);
    EXPECT_FLOAT_EQ (ease::level (later, 0.8, 0.3f, 1), 0.8f);
}
} // namespace
} // namespace vantorel
