/*
 * Checks the shared behaviour of routing pages, then the number layout of the real ones. TestPage
 * lays out one item of each kind at fixed places, and PageFixture sends mouse, drag-and-drop and
 * timer calls straight to it, so no window is needed. Bound items write to processor parameters;
 * the model item goes through the page's own setItemValue. Pictures are taken as snapshots and
 * compared by pixel. RoutingPageTexts does the same for the mixer pages and the route table,
 * looking for texts that do not fit or are painted through.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/MixMasterPage.h"
#include "ui/routing/MixSendsPage.h"
#include "ui/routing/MixSourcesPage.h"
#include "ui/routing/ModRoutingPage.h"
#include "ui/routing/RoutingColours.h"
#include "ui/routing/RoutingPage.h"
#include "ui/toolkit/ToolkitTestSupport.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
namespace
{
// A page with one item of every kind, bound to real parameters.
class TestPage : public RoutingPage
{
public:
    using RoutingPage::RoutingPage;

    // The ids tie an item to its value across a new layout; places in the item list and on the
    // page may change, ids do not.
    enum Ids
    {
        levelId = 1,
        panId = 2,
        chipId = 5,
        modelId = 6,
        tinyId = 7,
        missingId = 8
    };

    // Ignores the given area and uses fixed rectangles, so the tests can press at known points. It
    // runs again on a change of size, which is how a new shift or model value gets into the items.
    void layoutItems (juce::Rectangle<float>) override
    {
        addValueItem ({ 10, 10, 200, 20 }, &bindingFor ("osc1-level"), 0, levelId, percent);
        setValueInside (addValueItem ({ 10, 40, 200, 20 }, &bindingFor ("stereo-pan"), 0, panId, pan));
        addToggleItem ({ 10, 70, 60, 20 }, "on", &bindingFor ("osc1-on"), 0);
        addChipItem ({ 80, 70, 60, 20 }, "chip", chipId, false, 0);
        // The only item that moves, by shift, and the only value bar backed by a plain float
        // instead of a parameter.
        addModelValueItem ({ 10 + shift, 100, 200, 20 }, model, 0, modelId, bipolarPercent);
        // Only 3 pixels wide, which leaves no room for a track;
        // ClickJumpsAndDragFollowsAsTheHostSees relies on that.
        addValueItem ({ 10, 130, 3, 20 }, &bindingFor ("osc2-level"), 0, tinyId, noText);
        // No parameter has this id, so this bar stands for an item without a usable binding.
        addValueItem ({ 10, 160, 200, 20 }, &bindingFor ("no-such-parameter"), 0, missingId, percent);
    }

    void itemClicked (int id) override { clicked.push_back (id); }

    // Accepts the model item only. The value goes into the page's own field and is then passed to
    // storeItemValue under the same id.
    bool setItemValue (int id, float value) override
    {
        if (id != modelId)
            return false;
        model = value;
        storeItemValue (id, value);
        return true;
    }

    // 0.5 is the middle of the bipolar bar, which reads as 0.00.
    float itemDefaultValue (int id) override { return id == modelId ? 0.5f : 0.0f; }

    // Counts its calls, so a test can tell that the timer got this far.
    bool refreshFromModel() override
    {
        ++refreshes;
        return false;
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        RoutingPage::paint (g);
    }

    float model = 0.5f;
    float shift = 0.0f;
    std::vector<int> clicked;
    int refreshes = 0, paints = 0;
};

struct PageFixture : test::RoutingTest
{
    // The base SetUp creates the processor, so it has to run before the page that refers to it.
    void SetUp() override
    {
        RoutingTest::SetUp();
        page = std::make_unique<TestPage> (*processor);
        page->setSize (400, 200);
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor->getParameterState().getParameter (id); }

    // Sends the press alone. Toggles and chips act on release, so a test of those must call
    // release as well.
    void press (juce::Point<float> at, juce::ModifierKeys extra = {})
    {
        page->mouseDown (test::mouseEventAt (*page, at, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                           | extra.getRawFlags())));
    }
    void release (juce::Point<float> at) { page->mouseUp (test::mouseEventAt (*page, at, {})); }

    // x of value v on the level bar's track (x 11.5, 163 wide: the 34-pixel text column is off).
    static float levelX (float v) { return 11.5f + v * 163.0f; }

    std::unique_ptr<TestPage> page;
};

TEST_F (PageFixture, ClickJumpsAndDragFollowsAsTheHostSees)
{
    // Records the last value the processor reports for each parameter index, which is what a host
    // would be told. Both callbacks are pure virtual in JUCE, so the unused one needs a body too.
    struct HostSeen : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            last[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> last;
    } host;
    processor->addListener (&host);
    auto& level = parameter ("osc1-level");

    press ({ levelX (0.25f), 20.0f });
    EXPECT_NEAR (level.getValue(), 0.25f, 0.005f);
    EXPECT_NEAR (host.last[level.getParameterIndex()], 0.25f, 0.005f);
    // Item 0 is the level bar, the first one added in layoutItems.
    EXPECT_EQ (page->itemValueText (page->getItems()[0]), "25.00");

    // The press position is handed to each drag event, as JUCE does for a held button.
    const juce::Point<float> down (levelX (0.25f), 20.0f);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    page->mouseDrag (test::mouseEventAt (*page, { levelX (0.75f), 20.0f }, held, down));
    EXPECT_NEAR (level.getValue(), 0.75f, 0.005f);
    // Past the end: held within one track width and clamped.
    page->mouseDrag (test::mouseEventAt (*page, { levelX (3.0f), 25.0f }, held, down));
    // The point at 500.5 lies beyond the 400-pixel page, yet the value stops at exactly 1.
    EXPECT_FLOAT_EQ (level.getValue(), 1.0f);
    release ({ levelX (3.0f), 25.0f });

    // Shift: a tenth as far.
    press ({ levelX (0.5f), 20.0f });
    const auto fine = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    page->mouseDrag (test::mouseEventAt (*page, { levelX (1.0f), 20.0f }, fine, { levelX (0.5f), 20.0f }));
    // The press jumps to 0.5; the drag covers half a track, of which shift counts a tenth: 0.5 +
    // 0.05 = 0.55.
    EXPECT_NEAR (level.getValue(), 0.55f, 0.005f);
    release ({ levelX (1.0f), 20.0f });
    // The listener is a local object, so it has to be unregistered before it goes out of scope.
    processor->removeListener (&host);

    // A bar too narrow for a track keeps its value on click and drag.
    auto& tiny = parameter ("osc2-level");
    // x = 11 is inside the 3-pixel bar, which starts at 10. The drag then goes far past it, and
    // the value must be exactly what it was.
    const float before = tiny.getValue();
    press ({ 11.0f, 140.0f });
    page->mouseDrag (test::mouseEventAt (*page, { 200.0f, 140.0f }, held, { 11.0f, 140.0f }));
    EXPECT_EQ (tiny.getValue(), before);
}

TEST_F (PageFixture, TypedEntryAndResetWriteTheParameter)
{
    auto& level = parameter ("osc1-level");
    auto& stereoPan = parameter ("stereo-pan");
    level.setValueNotifyingHost (0.25f);

    // Alt-press opens a text box over the item, filled with the shown text. Calling onReturnKey
    // stands in for the key.
    press ({ 50.0f, 20.0f }, juce::ModifierKeys::altModifier);
    auto* box = page->valueEntryBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getText(), "25.00");
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (10, 10, 200, 20));
    box->setText ("60");
    box->onReturnKey();
    EXPECT_NEAR (level.getValue(), 0.6f, 0.005f);

    press ({ 50.0f, 50.0f }, juce::ModifierKeys::altModifier);
    ASSERT_NE (page->valueEntryBox(), nullptr);
    EXPECT_EQ (page->valueEntryBox()->getText(), "C");
    // L30 is 30 of 100 to the left: 0.5 - 30 / 200 = 0.35.
    page->valueEntryBox()->setText ("L30");
    page->valueEntryBox()->onReturnKey();
    EXPECT_NEAR (stereoPan.getValue(), 0.35f, 0.005f);

    // Ctrl-click and double-click reset to the default.
    press ({ 50.0f, 50.0f }, juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR (stereoPan.getValue(), stereoPan.getDefaultValue(), 1e-4f);
    page->mouseDoubleClick (test::mouseEventAt (*page, { 50.0f, 20.0f }));
    EXPECT_NEAR (level.getValue(), level.getDefaultValue(), 1e-4f);

    // Model values go through the page, reset to the page's own default.
    press ({ 30.0f, 110.0f }, juce::ModifierKeys::altModifier);
    page->valueEntryBox()->setText ("+50");
    page->valueEntryBox()->onReturnKey();
    // Typed +50 on a scale of -100 to 100: (50 + 100) / 200 = 0.75.
    EXPECT_FLOAT_EQ (page->model, 0.75f);
    EXPECT_EQ (page->itemValueText (*page->itemWithId (TestPage::modelId)), "+50.00");
    page->mouseDoubleClick (test::mouseEventAt (*page, { 30.0f, 110.0f }));
    // The reset value comes from itemDefaultValue, not from a parameter.
    EXPECT_FLOAT_EQ (page->model, 0.5f);
}

// Both directions of the text conversion, without a page or processor. Parsing takes normalised
// values from loose input; showing gives the exact text for a style.
TEST (RoutingPageTextTest, TypedTextAndShownTextFollowTheStyle)
{
    struct Case
    {
        const char* text;
        int style;
        float value;
    };
    // Pan: a letter gives the side and a minus sign turns it round, so L-30 equals R30. A number
    // too large is clamped (250 gives 1) and text without a number gives 0. Semitones run from -12
    // to 12, so -6 gives 6 / 24 = 0.25, and 50 ct is half a semitone.
    const Case cases[] = {
        { "C", RoutingPage::pan, 0.5f },          { "c", RoutingPage::pan, 0.5f },
        { "center", RoutingPage::pan, 0.5f },     { "L30", RoutingPage::pan, 0.35f },
        { "R30", RoutingPage::pan, 0.65f },       { "30", RoutingPage::pan, 0.65f },
        { "L-30", RoutingPage::pan, 0.65f },      { "-100", RoutingPage::bipolarPercent, 0.0f },
        { "+50", RoutingPage::bipolarPercent, 0.75f }, { "250", RoutingPage::bipolarPercent, 1.0f },
        { "50", RoutingPage::percent, 0.5f },     { "50.00", RoutingPage::percent, 0.5f },
        { "loud", RoutingPage::percent, 0.0f },   { "12", RoutingPage::semitones, 1.0f },
        { "-6 st", RoutingPage::semitones, 0.25f }, { "50 ct", RoutingPage::semitones, 0.5f + 0.5f / 24.0f },
        { " 7 ", RoutingPage::noText, 0.07f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (RoutingPage::valueForTypedText (c.text, c.style), c.value, 1e-5f) << c.text;

    EXPECT_EQ (RoutingPage::styleText (0.5f, RoutingPage::pan), "C");
    EXPECT_EQ (RoutingPage::styleText (0.25f, RoutingPage::pan), "L50");
    // 0.06 right of the centre, doubled and shown in hundredths: 12.
    EXPECT_EQ (RoutingPage::styleText (0.56f, RoutingPage::pan), "R12");
    EXPECT_EQ (RoutingPage::styleText (0.5f, RoutingPage::percent), "50.00");
    EXPECT_EQ (RoutingPage::styleText (0.625f, RoutingPage::bipolarPercent), "+25.00");
    EXPECT_EQ (RoutingPage::styleText (0.3f, RoutingPage::bipolarPercent), "-40.00");
    EXPECT_EQ (RoutingPage::styleText (0.5f, RoutingPage::bipolarPercent), "0.00");
    EXPECT_EQ (RoutingPage::styleText (0.75f, RoutingPage::semitones), "+6.00 st");
    // 0.25 / 12 of the range of 24 semitones is 0.5 semitones. Below one semitone the text changes
    // to cents.
    EXPECT_EQ (RoutingPage::styleText (0.5f + 0.25f / 12.0f, RoutingPage::semitones), "+50 ct");
    EXPECT_EQ (RoutingPage::styleText (0.5f, RoutingPage::semitones), "0 ct");
    EXPECT_EQ (RoutingPage::styleText (0.3f, RoutingPage::noText), "");
}

TEST_F (PageFixture, TogglesAndChipsActOnReleaseInside)
{
    auto& on = parameter ("osc1-on");
    const float start = on.getValue();
    press ({ 20.0f, 80.0f });
    EXPECT_EQ (on.getValue(), start); // nothing until release
    release ({ 20.0f, 80.0f });
    // The expected value depends on the parameter's start state, so the test holds whichever way
    // the default is set.
    EXPECT_EQ (on.getValue(), start > 0.5f ? 0.0f : 1.0f);

    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    press ({ 100.0f, 80.0f });
    page->mouseDrag (test::mouseEventAt (*page, { 300.0f, 80.0f }, held, { 100.0f, 80.0f }));
    // Released at x = 300, outside the chip (80 to 140), so the press is dropped.
    release ({ 300.0f, 80.0f });
    EXPECT_TRUE (page->clicked.empty());

    press ({ 100.0f, 80.0f }, juce::ModifierKeys::altModifier); // a chip ignores the modifiers
    // Leaving the chip does not end the press for good: going out and coming back before the
    // release still counts as one click.
    page->mouseDrag (test::mouseEventAt (*page, { 300.0f, 80.0f }, held, { 100.0f, 80.0f }));
    page->mouseDrag (test::mouseEventAt (*page, { 110.0f, 85.0f }, held, { 100.0f, 80.0f }));
    release ({ 110.0f, 85.0f });
    EXPECT_EQ (page->clicked, (std::vector<int> { TestPage::chipId }));
}

TEST_F (PageFixture, DroppedSourceMakesARouteAtHalfAndArmsIt)
{
    using Details = juce::DragAndDropTarget::SourceDetails;
    // A drag is accepted or refused by its description, here the source id; an empty one is
    // refused.
    EXPECT_TRUE (page->isInterestedInDragSource (Details ("lfo2", nullptr, { 50, 20 })));
    EXPECT_FALSE (page->isInterestedInDragSource (Details ("", nullptr, { 50, 20 })));

    // The model value and the unknown parameter are no destinations: nothing happens there.
    page->itemDropped (Details ("lfo2", nullptr, { 50, 110 }));
    page->itemDropped (Details ("lfo2", nullptr, { 50, 170 }));
    // -1 means that no source is armed. Both drops must leave it so.
    EXPECT_EQ (processor->armedModSource.load(), -1);

    page->itemDragEnter (Details ("lfo2", nullptr, { 50, 20 }));
    page->itemDropped (Details ("lfo2", nullptr, { 50, 20 }));
    // The new route starts at half depth whatever the bar shows, and it must reach the matrix and
    // the saved state alike.
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo2", "osc1-level"), 0.5f);
    EXPECT_EQ (processor->armedModSource.load(), modSourceIndex ("lfo2"));

    const auto state = test::savedState (*processor);
    ASSERT_NE (state, nullptr);
    const auto* route = test::findRoute (*state, "lfo2", "osc1-level");
    ASSERT_NE (route, nullptr);
    EXPECT_DOUBLE_EQ (route->getDoubleAttribute ("amount"), 0.5);

    // An unknown source makes no route and arms nothing.
    processor->armedModSource = -1;
    page->itemDropped (Details ("nothing", nullptr, { 50, 50 }));
    EXPECT_EQ (processor->armedModSource.load(), -1);
}

TEST_F (PageFixture, RelayoutKeepsDragAndEntryByItemId)
{
    // The model bar moves 20 pixels; the drag continues on it.
    press ({ 30.0f, 110.0f });
    page->shift = 20.0f;
    // The width changes by one pixel because JUCE skips the resize callback when the size stays
    // the same.
    page->setSize (401, 200);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // A quarter of the track to the right should add about 0.25 to the 0.11 from the press.
    page->mouseDrag (test::mouseEventAt (*page, { 30.0f + 163.0f * 0.25f, 110.0f }, held, { 30.0f, 110.0f }));
    EXPECT_GT (page->model, 0.2f);
    release ({ 30.0f, 110.0f });

    press ({ 50.0f, 110.0f }, juce::ModifierKeys::altModifier);
    ASSERT_NE (page->valueEntryBox(), nullptr);
    page->shift = 40.0f;
    page->setSize (402, 200);
    ASSERT_NE (page->valueEntryBox(), nullptr);
    // The open box follows its item: 10 + 40 = 50.
    EXPECT_EQ (page->valueEntryBox()->getX(), 50);

    page->setSize (0, 200); // no items: the box goes
    EXPECT_EQ (page->valueEntryBox(), nullptr);
    EXPECT_TRUE (page->getItems().empty());
}

TEST_F (PageFixture, BipolarFillAndDropHighlightPaintOverTheCard)
{
    // Allows a difference of 1 a channel, for rounding when translucent colours are blended.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
               && std::abs (a.getBlue() - b.getBlue()) <= 1;
    };
    const auto card = cardFillColour();
    // The cast selects the 0 to 255 form of withAlpha; 230 is an alpha of about 0.9 over the card.
    const auto fill = card.overlaidWith (palette.accent.withAlpha ((juce::uint8) 230));

    // The model bar at +100: filled flat from the centre (x 93) to the track's end (x 174.5).
    page->model = 1.0f;
    // The new height forces a layout, which copies the changed model value into the item.
    page->setSize (400, 201);
    auto image = page->createComponentSnapshot (page->getLocalBounds());
    // x = 150 lies between the centre and the track's end, so it shows the fill. x = 60 lies left
    // of the centre and stays the bare card.
    EXPECT_TRUE (near (image.getPixelAt (150, 110), fill)) << image.getPixelAt (150, 110).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (60, 110), card)) << image.getPixelAt (60, 110).toDisplayString (true);

    // A source over the level bar lights it; over the model bar (no destination) nothing lights.
    page->itemDragMove ({ "lfo1", nullptr, { 50, 110 } });
    image = page->createComponentSnapshot (page->getLocalBounds());
    EXPECT_TRUE (near (image.getPixelAt (60, 110), card));

    page->itemDragMove ({ "lfo1", nullptr, { 50, 20 } });
    // An empty bar, so that the pixel at x = 120 shows the highlight and not the value fill.
    parameter ("osc1-level").setValueNotifyingHost (0.0f);
    image = page->createComponentSnapshot (page->getLocalBounds());
    const auto lit = card.overlaidWith (palette.accent.withAlpha ((juce::uint8) 46));
    EXPECT_TRUE (near (image.getPixelAt (120, 20), lit)) << image.getPixelAt (120, 20).toDisplayString (true);
    // Leaving the page must take the highlight away again.
    page->itemDragExit ({ "lfo1", nullptr, { 0, 0 } });
    image = page->createComponentSnapshot (page->getLocalBounds());
    EXPECT_TRUE (near (image.getPixelAt (120, 20), card));
}

TEST_F (PageFixture, HiddenPageRefreshesWithoutRepaint)
{
    page->setVisible (false);
    // Called by hand, so the count does not depend on a running message loop. A hidden page still
    // refreshes from its model each time.
    page->timerCallback();
    page->timerCallback();
    EXPECT_EQ (page->refreshes, 2);

    // Painted headless: every item kind, with a drop highlight, without a window.
    page->setVisible (true);
    page->itemDragMove ({ "lfo1", nullptr, { 50, 20 } });
    // The snapshot calls paint directly, so the counter rises without a window.
    const auto image = page->createComponentSnapshot (page->getLocalBounds());
    EXPECT_GT (page->paints, 0);
    EXPECT_EQ (image.getWidth(), 400);
}
// Every value item of the real pages: its text fits its box (squeezed at most to 3/4), stays on
// the page, and neither the thumb nor the centre line is painted through it.
class RoutingPageTexts : public test::RoutingTest
{
protected:
    // Lays the page out at one size, takes a picture and goes through its items. The layout is
    // checked by numbers, the thumb by pixels, and each message names the page, the item and its
    // text.
    void check (RoutingPage& page, const char* name)
    {
        page.setSize (1016, 230);
        // Runs one refresh before the picture, so the items take up the values set on the
        // processor.
        page.timerCallback();
        const auto image = test::snapshotOf (page);
        int crossings = 0;
        for (const auto& item : page.getItems())
        {
            const auto layout = page.valueTextLayout (item);
            // Items that show no text have nothing to collide with.
            if (layout.text.isEmpty() || layout.box.isEmpty())
                continue;
            const auto label = juce::String (name) + " item " + juce::String (item.id) + " \"" + layout.text + "\"";
            // A text may be up to a third wider than its box, plus half a pixel: a box of 30 takes
            // 30.5 / 0.75 = 40.6 pixels.
            EXPECT_LE (layout.textBounds.getWidth() * 0.75f, layout.box.getWidth() + 0.5f) << label;
            EXPECT_TRUE (page.getLocalBounds().toFloat().contains (layout.box)) << label;
            // A value in its own column lies clear of the track, so the rest concerns texts inside
            // the bar only.
            if (! item.valueInside)
                continue;
            // Only the part of the text within its box counts as drawn.
            const auto drawn = layout.textBounds.getIntersection (layout.box);
            // A negative edge means there is no fill edge to test. Otherwise the edge may touch
            // the text by half a pixel at either side but not lie within it.
            if (layout.fillEdge >= 0.0f)
            {
                EXPECT_FALSE (layout.fillEdge > drawn.getX() + 0.5f && layout.fillEdge < drawn.getRight() - 0.5f)
                    << label << ": the fill ends inside the text at " << layout.fillEdge;
            }

            // Where the thumb lies under the text, none of its pixels shows between the glyphs.
            const auto track = routingValueTrack (item);
            const float v = juce::jlimit (0.0f, 1.0f, page.itemValue (item));
            // The thumb's x is the value's place on the track, kept one pixel inside both ends. On
            // a track from 11.5 with a width of 163, 0.5 gives 93.
            const float p = juce::jlimit (track.getX() + 1.0f, track.getRight() - 1.0f, track.getX() + track.getWidth() * v);
            const auto shown = layout.textBounds.getIntersection (layout.box);
            // A thumb beside the text cannot show through it, and it is not counted as a crossing.
            if (p < shown.getX() || p > shown.getRight())
                continue;
            ++crossings;
            // The expected thumb colour: the item's own, moved 55 percent towards the text colour
            // and made opaque.
            const auto thumb = juce::Colour (item.colour).interpolatedWith (routingColours::text(), 0.55f).withAlpha (1.0f);
            int thumbPixels = 0;
            // Scans the single pixel column under the thumb, leaving out the top and bottom pixel
            // of the text.
            for (int y = (int) shown.getY() + 1; y < (int) shown.getBottom() - 1; ++y)
                thumbPixels += test::coloursNear (image.getPixelAt ((int) p, y), thumb, 6) ? 1 : 0;
            EXPECT_EQ (thumbPixels, 0) << label << " at x " << p;
        }
        // Guards against an empty success: with no crossing, none of the pixel checks above would
        // have run.
        EXPECT_GT (crossings, 0) << name; // each page has a value whose thumb meets its text
    }
};

TEST_F (RoutingPageTexts, MixerPagesAndTheRouteTableKeepTheirNumbersClear)
{
    // Half-way values put thumbs under centred texts ("C", "50.00").
    processor->getParameterState().getParameter ("voice-stereo-width")->setValueNotifyingHost (0.5f);
    // Gives the route table a row to check; its list comes from the existing routes.
    processor->setRouteAmount ("lfo1", "osc1-level", 0.5f);
    MixSourcesPage sources (*processor);
    check (sources, "sources");
    MixSendsPage sends (*processor);
    check (sends, "sends");
    ModRoutingPage routes (*processor);
    check (routes, "route table");
    MixMasterPage master (*processor);
    master.setSize (1016, 230);
    master.timerCallback();
    // check() is not used here, since it also demands a thumb that meets a text. This page is
    // checked for the fit and for the drawn part of each text staying on the page.
    for (const auto& item : master.getItems())
    {
        const auto layout = master.valueTextLayout (item);
        if (! layout.text.isEmpty())
        {
            EXPECT_LE (layout.textBounds.getWidth() * 0.75f, layout.box.getWidth() + 0.5f) << layout.text;
            EXPECT_TRUE (master.getLocalBounds().toFloat().contains (layout.textBounds.getIntersection (layout.box)))
                << layout.text;
        }
    }
}
} // namespace
} // namespace vantorel
