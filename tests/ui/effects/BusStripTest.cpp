/*
 * Sends made-up mouse events to a BusStrip and checks its column geometry, the gestures it reports
 * and the pixels it paints. The strip turns a press or drag into a parameter change, and the
 * processor passes that on to a listener which logs it, so a test can read both the value and the
 * order of events. The theme is applied before the strip is built.
 */
#include "processor/VantorelProcessor.h"
#include "ui/effects/BusStrip.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantorel
{
namespace
{
// Keeps the kind and order of notifications but drops the parameter index and value, so the log
// cannot tell whose event it holds.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { events.add ("change"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.add ("end"); }

    juce::StringArray events;
};

class BusStripTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        applyTheme ("dark");
        strip = std::make_unique<BusStrip> (*processor, BusStrip::rackFaders());
        strip->setSize (336, 132);
        processor->addListener (&log);
    }

    // The processor keeps a plain pointer to log, which is declared last and so destroyed first;
    // it must be unregistered before the members go.
    void TearDown() override { processor->removeListener (&log); }

    // downAt stays at the press point while position moves, which gives the strip its drag
    // distance. The dragged flag is false even for drags.
    juce::MouseEvent eventAt (juce::Point<float> position, juce::Point<float> downAt, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 strip.get(), strip.get(), now, downAt, now, clicks, false };
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor->getParameterState().getParameter (id); }

    // Declaration order matters: JUCE is initialised before the processor is created and shut down
    // after it, and the strip is destroyed before the processor it refers to.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor { static_cast<VantorelProcessor*> (createPluginFilter()) };
    std::unique_ptr<BusStrip> strip;
    GestureLog log;
};
} // namespace

TEST_F (BusStripTest, LaysOutSixFadersAndTheReturnColumn)
{
    ASSERT_EQ (strip->getFaders().size(), 6u);
    // Six faders and the return column share the width: 336 / 7 = 48.
    EXPECT_EQ (strip->columnWidth(), 48);
    EXPECT_EQ (strip->trackHeight(), 96);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (strip->trackCentre (i), 24 + 48 * i);
    EXPECT_EQ (strip->faderAt ({ 47, 50 }), 0);
    EXPECT_EQ (strip->faderAt ({ 48, 50 }), 1);
    EXPECT_EQ (strip->faderAt ({ 300, 50 }), -1); // the RETURN column
    EXPECT_EQ (strip->faderAt ({ -1, 50 }), -1);
    EXPECT_EQ (strip->faderAt ({ 10, 132 }), -1);

    // A spec without a parameter gives no column; the others widen up to 56.
    BusStrip fewer (*processor, { { "fx-send", "SEND", 0xffffffffu }, { "no-such", "X", 0xffffffffu } });
    fewer.setSize (336, 132);
    EXPECT_EQ (fewer.getFaders().size(), 1u);
    EXPECT_EQ (fewer.columnWidth(), 56);
    BusStrip none (*processor, {});
    none.setSize (336, 30);
    EXPECT_EQ (none.faderAt ({ 10, 10 }), -1);
    // At height 132 the track leaves 36 pixels free; 30 is less than that, so the height stops at
    // 0 instead of going negative.
    EXPECT_EQ (none.trackHeight(), 0);
}

TEST_F (BusStripTest, DraggingAFaderIsOneGestureAHostSees)
{
    auto& feedback = param ("fx-feedback");
    feedback.setValueNotifyingHost (0.25f);
    // Setting the start value has already logged a change, which would fail the check in onPress.
    log.events.clear();
    int pressed = 0;
    strip->onPress = [&] {
        ++pressed;
        EXPECT_EQ (log.events.indexOf ("change"), -1); // before the first value change
    };

    const juce::Point<float> down { 168.0f, 60.0f };
    strip->mouseDown (eventAt (down, down));
    // 60 pixels up adds 0.5, so the full range takes 120 pixels, and the 5 sideways count for
    // nothing. The next drag, 200 up from the same press, would reach 0.25 + 200 / 120 and is held
    // at 1.
    strip->mouseDrag (eventAt (down.translated (5.0f, -60.0f), down));
    EXPECT_NEAR (feedback.getValue(), 0.75f, 1e-4f);
    strip->mouseDrag (eventAt (down.translated (0.0f, -200.0f), down));
    EXPECT_NEAR (feedback.getValue(), 1.0f, 1e-6f);
    strip->mouseUp (eventAt (down.translated (0.0f, -200.0f), down));
    EXPECT_EQ (pressed, 1);
    EXPECT_EQ (log.events[0], "begin");
    EXPECT_EQ (log.events[log.events.size() - 1], "end");
    EXPECT_EQ (log.events.indexOf ("begin", false, 1), -1);
}

TEST_F (BusStripTest, DoubleClickResetsToTheDefaultAsOneGesture)
{
    param ("fx-feedback").setValueNotifyingHost (0.6f);
    param ("fx-send").setValueNotifyingHost (0.2f);
    log.events.clear();

    strip->mouseDoubleClick (eventAt ({ 168.0f, 60.0f }, { 168.0f, 60.0f }, 2));
    EXPECT_FLOAT_EQ (param ("fx-feedback").getValue(), 0.0f);
    EXPECT_EQ (log.events, juce::StringArray ({ "begin", "change", "end" }));

    // x = 10 lies in column 0, the send fader. Its default is 1, so a reset that merely wrote zero
    // would fail here.
    strip->mouseDoubleClick (eventAt ({ 10.0f, 60.0f }, { 10.0f, 60.0f }, 2));
    EXPECT_FLOAT_EQ (param ("fx-send").getValue(), 1.0f);
}

TEST_F (BusStripTest, PaintsWellTracksAndMeters)
{
    param ("fx-feedback").setValueNotifyingHost (0.0f);
    BusStrip fresh (*processor, BusStrip::rackFaders());
    fresh.setSize (336, 132);
    const auto image = fresh.createComponentSnapshot (fresh.getLocalBounds(), true, 1.0f);
    const auto well = wellFillColour();
    // x = 168 is the centre of the feedback track, empty at value 0; 303 and 320 fall in the
    // return column, which starts at 288.
    for (auto point : { juce::Point<int> (168, 40), juce::Point<int> (303, 40), juce::Point<int> (320, 40) })
    {
        const auto pixel = image.getPixelAt (point.x, point.y);
        EXPECT_NEAR (pixel.getRed(), well.getRed(), 1) << point.toString();
        EXPECT_NEAR (pixel.getGreen(), well.getGreen(), 1) << point.toString();
        EXPECT_NEAR (pixel.getBlue(), well.getBlue(), 1) << point.toString();
    }
    EXPECT_EQ (image.getPixelAt (140, 40).getAlpha(), 0); // between tracks
}
} // namespace vantorel
