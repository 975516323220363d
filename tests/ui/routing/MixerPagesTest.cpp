/*
 * Tests the three mixer pages by typing into their items, clicking and dragging, then reading the
 * processor's parameters. Each test builds its own page on the fixture's processor and sizes it
 * before using item bounds. Edits go from page to parameter at once, while a parameter set from
 * outside reaches the shown values and meters on the page's timer callback, which the tests call
 * directly. Most expected values are normalised, so percentages and pan texts have to be converted
 * before they are compared.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/MixBridge.h"
#include "ui/routing/MixMasterPage.h"
#include "ui/routing/MixSendsPage.h"
#include "ui/routing/MixSourcesPage.h"
#include "ui/toolkit/ParameterControl.h"

namespace vantorel
{
namespace
{
struct Mixer : test::RoutingTest
{
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->getParameterState().getParameter (id);
    }
    float value (const juce::String& id) { return parameter (id).getValue(); }
    void set (const juce::String& id, float v) { parameter (id).setValueNotifyingHost (v); }

    // Types a value into a page's item, as the entry box would commit it.
    static void typeInto (RoutingPage& page, int id, const juce::String& text)
    {
        // ASSERT macros return from the function they stand in, so this helper must return void. A
        // failure ends only the helper, and the calling test carries on.
        const auto* item = page.itemWithId (id);
        ASSERT_NE (item, nullptr);
        // A left press with alt held opens the entry box on the item; the return key handler then
        // commits the text.
        page.mouseDown (test::mouseEventAt (page, item->bounds.getCentre(),
                                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                                                | juce::ModifierKeys::altModifier)));
        auto* box = page.valueEntryBox();
        ASSERT_NE (box, nullptr);
        box->setText (text);
        box->onReturnKey();
    }
};

TEST_F (Mixer, SourceDryRescalesTheFilterRoutesKeepingTheirProportions)
{
    MixSourcesPage page (*processor);
    page.setSize (1016, 230);
    // Cell ids are 100 + 16 * row + column. Row 2, column 5 gives 137, and the sub send further
    // down is row 6, column 6, or 202.
    const int dry = 100 + 16 * 2 + 5; // osc2
    struct Case
    {
        // The f values are the routes before the edit, and the e values are those expected after
        // typing a DRY percentage.
        float f1, f2, f3;
        const char* typed;
        float e1, e2, e3;
    };
    // DRY is what the three routes leave of 1. Typing 40 leaves 0.6 to share, so 0.2 and 0.1 keep
    // their 2:1 ratio and become 0.4 and 0.2. When all routes are 0 there is no ratio to keep, and
    // the 0.6 is split evenly into three times 0.2.
    const Case cases[] = {
        { 0.2f, 0.1f, 0.0f, "40", 0.4f, 0.2f, 0.0f },
        { 0.0f, 0.0f, 0.0f, "40", 0.2f, 0.2f, 0.2f },
        { 0.3f, 0.3f, 0.3f, "100", 0.0f, 0.0f, 0.0f },
        { 0.6f, 0.6f, 0.0f, "-20", 0.5f, 0.5f, 0.0f }, // below 0 reads as 0: the sum becomes 1
    };
    for (const auto& c : cases)
    {
        set ("route-osc2-f1", c.f1);
        set ("route-osc2-f2", c.f2);
        set ("route-osc2-f3", c.f3);
        typeInto (page, dry, c.typed);
        EXPECT_NEAR (value ("route-osc2-f1"), c.e1, 0.01f) << c.typed;
        EXPECT_NEAR (value ("route-osc2-f2"), c.e2, 0.01f) << c.typed;
        EXPECT_NEAR (value ("route-osc2-f3"), c.e3, 0.01f) << c.typed;
    }

    // Routes above 1 show DRY 0; a double-click on DRY rescales them to sum 1.
    set ("route-osc2-f1", 0.8f);
    set ("route-osc2-f2", 0.8f);
    // The routes now sum to 1.6, so 1 - 1.6 would be negative and is shown as 0. The tick is what
    // brings the new route values into the item.
    page.timerCallback();
    EXPECT_EQ (page.itemWithId (dry)->value, 0.0f);
    set ("route-osc2-f1", 0.3f);
    set ("route-osc2-f2", 0.3f);
    // The routes sum to 0.6 here, so DRY stands at 0.4 before the double-click resets it to 0.
    page.mouseDoubleClick (test::mouseEventAt (page, page.itemWithId (dry)->bounds.getCentre()));
    EXPECT_NEAR (value ("route-osc2-f1") + value ("route-osc2-f2") + value ("route-osc2-f3"), 1.0f, 0.01f);

    // A bound cell writes its own parameter; the switches only their own.
    typeInto (page, 100 + 16 * 6 + 6, "25"); // sub send A
    EXPECT_NEAR (value ("sub-fx-send-a"), 0.25f, 0.01f);
    // Kept to show that soloing one source does not change the solo of another.
    const float otherSolo = value ("osc1-route-solo");
    for (const auto& item : page.getItems())
        if (item.kind == RoutingPage::toggleItem && item.binding->parameter == &parameter ("noise-route-solo"))
        {
            page.mouseDown (test::mouseEventAt (page, item.bounds.getCentre()));
            page.mouseUp (test::mouseEventAt (page, item.bounds.getCentre(), {}, item.bounds.getCentre()));
        }
    EXPECT_GT (value ("noise-route-solo"), 0.5f);
    EXPECT_EQ (value ("osc1-route-solo"), otherSolo);
}

TEST_F (Mixer, SourceMetersFallByAQuarterPerTick)
{
    MixSourcesPage page (*processor);
    page.setSize (1016, 230);
    processor->setNonRealtime (true);
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 120), 0);
    for (int b = 0; b < 6; ++b)
    {
        processor->processBlock (buffer, midi);
        // Cleared after each block so that the note starts once, not again in every block.
        midi.clear();
    }
    page.timerCallback();
    const float risen = page.meterLevel (0);
    EXPECT_GT (risen, 0.01f);
    // A rising meter takes the processor's level in a single tick, with no smoothing.
    EXPECT_FLOAT_EQ (risen, processor->getSourceMeter (0));

    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    // 200 blocks of 512 samples are about 2.1 seconds at 48 kHz, time for the sound to die away.
    // The page is not ticked meanwhile, so it still holds the risen level.
    for (int b = 0; b < 200; ++b)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
    }
    // With the processor's level near zero, what the next tick shows can only come from the fall,
    // 0.75 of the earlier level.
    ASSERT_LT (processor->getSourceMeter (0), 1.0e-4f);
    page.timerCallback();
    EXPECT_NEAR (page.meterLevel (0), risen * 0.75f, 1e-3f);
}

TEST_F (Mixer, SendsPageSplitsAndWritesFilterMix)
{
    MixSendsPage page (*processor);
    page.setSize (1016, 120);
    // The sections and a one-pixel gap fill the height: 77 + 1 + 42 = 120. At 400 the split is
    // about even, 200 + 1 + 199, while at 120 the filters get more than half.
    EXPECT_EQ (page.filtersSection().getHeight(), 77.0f);
    EXPECT_EQ (page.busesSection().getHeight(), 42.0f);
    page.setSize (1016, 400);
    EXPECT_EQ (page.filtersSection().getHeight(), 200.0f);
    EXPECT_EQ (page.busesSection().getHeight(), 199.0f);
    EXPECT_EQ (page.busesSection().getY(), 201.0f);

    // Id 420 is row 1, column 4. DRY is the complement of the mix: typing 30 stores 0.7, a reset
    // to DRY 0 stores 1, and a mix of 0.25 shows as 0.75.
    typeInto (page, 400 + 16 + 4, "30"); // filter 2 DRY
    EXPECT_NEAR (value ("filter2-mix"), 0.7f, 0.01f);
    page.mouseDoubleClick (test::mouseEventAt (page, page.itemWithId (400 + 16 + 4)->bounds.getCentre()));
    EXPECT_NEAR (value ("filter2-mix"), 1.0f, 0.01f);
    set ("filter3-mix", 0.25f);
    page.timerCallback();
    EXPECT_NEAR (page.itemWithId (400 + 32 + 4)->value, 0.75f, 0.01f);

    // Pan text runs from the centre at 0.5, so L50 is half way to the left, 0.25. In the same way
    // R20 on the master page's balance gives 0.6.
    typeInto (page, 521, "L50"); // bus A pan
    EXPECT_NEAR (value ("fx-lane-a-pan"), 0.25f, 0.01f);
    typeInto (page, 526, "20"); // bus B width
    EXPECT_NEAR (value ("fx-lane-b-width"), 0.2f, 0.01f);
}

TEST_F (Mixer, MasterPageLayoutMeterTextAndPanWidthBar)
{
    MixMasterPage page (*processor);
    page.setSize (1016, 150);
    EXPECT_EQ (page.upperSection().getHeight(), 91.0f);
    EXPECT_EQ (page.lowerSection().getHeight(), 58.0f);
    page.setSize (1016, 230);
    EXPECT_EQ (page.lowerSection().getHeight(), 90.0f);

    page.setSize (416, 230); // content 400: slot 50, the engine controls get no width
    EXPECT_EQ (page.control (0)->getWidth(), 50);
    EXPECT_EQ (page.control (6)->getWidth(), 50);
    EXPECT_EQ (page.control (7)->getWidth(), 0);

    // The text is 20 * log10 of the peak, so 0.5 gives -6.02, shown with one decimal. Zero has no
    // finite logarithm and gets its own text.
    EXPECT_EQ (MixMasterPage::peakText (1.0f), "0.0 dB");
    EXPECT_EQ (MixMasterPage::peakText (0.5f), "-6.0 dB");
    EXPECT_EQ (MixMasterPage::peakText (0.0f), "-inf");

    page.setSize (1016, 230);
    auto& bar = *page.panWidthBar();
    ASSERT_GT (bar.getWidth(), 84);
    // The bar's drag travel is its width less 84 px. Half of that travel moves the width by its
    // full range with the right button, but the pan by only 0.5 with the left.
    const float half = (float) (bar.getWidth() - 84) / 2.0f;
    set ("stereo-width", 0.0f);
    const juce::Point<float> start (10.0f, 7.0f);
    bar.mouseDown (test::mouseEventAt (bar, start, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));
    bar.mouseDrag (test::mouseEventAt (bar, start.translated (half, 0), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), start));
    EXPECT_NEAR (value ("stereo-width"), 1.0f, 0.02f);
    set ("stereo-pan", 0.0f);
    bar.mouseDown (test::mouseEventAt (bar, start));
    bar.mouseDrag (test::mouseEventAt (bar, start.translated (half, 0), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), start));
    EXPECT_NEAR (value ("stereo-pan"), 0.5f, 0.02f);
    // One double-click resets both parameters, whichever of them was dragged last.
    bar.mouseDoubleClick (test::mouseEventAt (bar, start));
    EXPECT_NEAR (value ("stereo-pan"), parameter ("stereo-pan").getDefaultValue(), 0.01f);
    EXPECT_NEAR (value ("stereo-width"), parameter ("stereo-width").getDefaultValue(), 0.01f);

    typeInto (page, 561, "R20");
    EXPECT_NEAR (value ("ms-balance"), 0.6f, 0.01f);
}

TEST_F (Mixer, TheMixBridgeHoldsThreePages)
{
    MixBridge bridge (*processor);
    bridge.setSize (1016, 230);
    ASSERT_EQ (bridge.getNumPages(), 3);
    EXPECT_NE (dynamic_cast<MixSourcesPage*> (bridge.getPage (0)), nullptr);
    EXPECT_NE (dynamic_cast<MixSendsPage*> (bridge.getPage (1)), nullptr);
    EXPECT_NE (dynamic_cast<MixMasterPage*> (bridge.getPage (2)), nullptr);
    EXPECT_EQ (bridge.getPage (2)->getBounds(), juce::Rectangle<int> (56, 0, 960, 230));
}
} // namespace
} // namespace vantorel
