#include "NullProcessor.h"
#include "RoutingTestSupport.h"

#include "ui/routing/ZoneEditor.h"

#include <map>

namespace vantorel
{
namespace
{
using Part = ZoneEditor::ZonePart;

// The change gestures the host hears: every begin has its end and no parameter's gestures nest.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        nested = nested || open[index];
        open[index] = true;
        ++begun;
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        unpaired = unpaired || ! open[index];
        open[index] = false;
        ++ended;
    }
    std::map<int, bool> open;
    int begun = 0, ended = 0;
    bool nested = false, unpaired = false;
};

// The zone editor's edits at their limits, and as the processor then plays them.
class ZoneEdits : public test::RoutingTest
{
protected:
    void SetUp() override
    {
        RoutingTest::SetUp();
        zones = std::make_unique<ZoneEditor> (*processor, processor->getParameterState());
        zones->setBounds (0, 0, 400, 130); // tracks from x 56, 340 wide
    }

    float value (const juce::String& id) { return processor->getParameterState().getParameter (id)->getValue(); }
    void set (const juce::String& id, float v) { processor->getParameterState().getParameter (id)->setValueNotifyingHost (v); }

    // The pixel of a value on a layer's track, as the hit test rounds it.
    int xOf (int layer, float v)
    {
        const auto lane = zones->laneArea (layer);
        return lane.getX() + (int) std::nearbyint ((float) lane.getWidth() * v);
    }
    juce::Point<float> at (int layer, int x) { return { (float) x, (float) zones->laneArea (layer).getCentreY() }; }

    void drag (int layer, int fromX, int toX)
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        zones->mouseDown (test::mouseEventAt (*zones, at (layer, fromX), mods));
        zones->mouseDrag (test::mouseEventAt (*zones, at (layer, toX), mods, at (layer, fromX)));
        zones->mouseUp (test::mouseEventAt (*zones, at (layer, toX), {}, at (layer, fromX)));
    }

    std::unique_ptr<ZoneEditor> zones;
};

TEST_F (ZoneEdits, EdgesMeetButNeverCrossAndBodiesStopAtTheEnds)
{
    GestureLog gestures;
    processor->addListener (&gestures);

    // An emptied zone's coinciding edges are caught as the low one and pulled apart leftwards.
    set ("osc2-key-high", 0.6f);
    drag (1, xOf (1, 0.0f), 390);
    ASSERT_FLOAT_EQ (value ("osc2-key-low"), value ("osc2-key-high"));
    EXPECT_EQ (zones->zoneAt (at (1, xOf (1, 0.6f) + 2)).part, Part::lowEdge);
    drag (1, xOf (1, 0.6f) + 2, xOf (1, 0.3f));
    EXPECT_NEAR (value ("osc2-key-low"), 0.3f, 0.003f);
    EXPECT_NEAR (value ("osc2-key-high"), 0.6f, 1.0e-6f);

    // The high edge dragged far below the low one stops on it.
    drag (1, xOf (1, 0.6f), -100);
    EXPECT_FLOAT_EQ (value ("osc2-key-high"), value ("osc2-key-low"));

    // A body far left stops at 0 with its width.
    set ("sub-key-low", 0.2f);
    set ("sub-key-high", 0.5f);
    drag (6, xOf (6, 0.35f), -500);
    EXPECT_NEAR (value ("sub-key-low"), 0.0f, 1.0e-5f);
    EXPECT_NEAR (value ("sub-key-high"), 0.3f, 1.0e-5f);

    // On the velocity axis only the velocity bounds move.
    zones->setAxis (ZoneEditor::Axis::velocity);
    drag (0, xOf (0, 1.0f), xOf (0, 0.5f));
    EXPECT_NEAR (value ("osc1-vel-high"), 0.5f, 0.003f);
    EXPECT_FLOAT_EQ (value ("osc1-key-high"), 1.0f);

    // A press beside the zones or in the header starts no gesture.
    const int before = gestures.begun;
    drag (0, 20, 200);
    zones->mouseDown (test::mouseEventAt (*zones, { 200.0f, 5.0f }));
    zones->mouseUp (test::mouseEventAt (*zones, { 200.0f, 5.0f }));
    EXPECT_EQ (gestures.begun, before);
    EXPECT_EQ (gestures.begun, gestures.ended);
    EXPECT_FALSE (gestures.nested);
    EXPECT_FALSE (gestures.unpaired);
    processor->removeListener (&gestures);
}

TEST_F (ZoneEdits, DoubleClickOnABodyResetsWithoutNestingGestures)
{
    GestureLog gestures;
    set ("noise2-key-low", 0.3f);
    set ("noise2-key-high", 0.4f);
    processor->addListener (&gestures);

    // As the framework sends a double-click: down, up, down, double-click, up.
    const auto body = at (4, xOf (4, 0.35f));
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    zones->mouseDown (test::mouseEventAt (*zones, body, mods));
    zones->mouseUp (test::mouseEventAt (*zones, body, {}));
    zones->mouseDown (test::mouseEventAt (*zones, body, mods, { -1.0f, -1.0f }, 2));
    zones->mouseDoubleClick (test::mouseEventAt (*zones, body, mods, { -1.0f, -1.0f }, 2));
    zones->mouseUp (test::mouseEventAt (*zones, body, {}, { -1.0f, -1.0f }, 2));

    EXPECT_FLOAT_EQ (value ("noise2-key-low"), 0.0f);
    EXPECT_FLOAT_EQ (value ("noise2-key-high"), 1.0f);
    EXPECT_EQ (gestures.begun, gestures.ended);
    EXPECT_FALSE (gestures.nested);
    EXPECT_FALSE (gestures.unpaired);
    processor->removeListener (&gestures);
}

TEST_F (ZoneEdits, MissingParametersReadAsTheFullRangeAndAreNeverWritten)
{
    // A state holding only the low key bound of the first oscillator.
    test::NullProcessor host;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "osc1-key-low", 1 }, "low",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.2f));
    juce::AudioProcessorValueTreeState state (host, nullptr, "PARAMS", std::move (layout));
    ZoneEditor z (*processor, state);
    z.setBounds (0, 0, 400, 130);
    EXPECT_NE (z.attachmentFor ("osc1-key-low"), nullptr);
    EXPECT_EQ (z.attachmentFor ("osc1-key-high"), nullptr);
    EXPECT_EQ (z.attachmentFor ("sub-vel-low"), nullptr);

    const float y = (float) z.laneArea (0).getCentreY();
    auto dragZ = [&] (float from, float to) {
        z.mouseDown (test::mouseEventAt (z, { from, y }));
        z.mouseDrag (test::mouseEventAt (z, { to, y }));
        z.mouseUp (test::mouseEventAt (z, { to, y }));
    };
    // The missing high bound sits at the right end and does not move.
    EXPECT_EQ (z.zoneAt ({ 395.0f, y }).part, Part::highEdge);
    dragZ (395.0f, 200.0f);
    EXPECT_EQ (z.zoneAt ({ 395.0f, y }).part, Part::highEdge);
    EXPECT_FLOAT_EQ (z.highValue (0), 1.0f);

    // A body drag moves the edge that exists; the missing high bound holds it at the right.
    dragZ (250.0f, 284.0f);
    EXPECT_NEAR (state.getParameter ("osc1-key-low")->getValue(), 0.2f, 1.0e-5f);
    dragZ (250.0f, 216.0f);
    EXPECT_NEAR (state.getParameter ("osc1-key-low")->getValue(), 0.1f, 1.0e-5f);
    EXPECT_EQ (z.zoneAt ({ 200.0f, (float) z.laneArea (6).getCentreY() }).part, Part::body);
}

TEST_F (ZoneEdits, MarkLinesCrossEveryRowWithASquareBelow)
{
    processor->setNonRealtime (true);
    processor->prepareToPlay (48000.0, 512);
    processor->setEditorOpen (true);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 1); // one key twice marks once
    for (int b = 0; b < 4; ++b) // past the snapshot's countdown of 1/30 s
    {
        processor->processBlock (buffer, midi);
        midi.clear();
    }
    float values[16];
    ASSERT_EQ (zones->markerValues (values, 16), 1);
    EXPECT_EQ (zones->markerValues (values, 0), 0);

    const auto image = zones->createComponentSnapshot (zones->getLocalBounds());
    const int lineX = 56 + (int) std::floor (340.0f * 64.0f / 127.0f);
    for (int y : { zones->laneArea (0).getCentreY(), zones->laneArea (6).getCentreY(), 16 + 101 + 1 })
        EXPECT_GT (image.getPixelAt (lineX, y).getBrightness(), image.getPixelAt (lineX + 6, y).getBrightness() + 0.2f)
            << "row at " << y;
    processor->setEditorOpen (false);
}

// The dragged zones as the processor hears them, with real notes: the first oscillator alone.
class ZoneEditsSound : public ZoneEdits
{
protected:
    void SetUp() override
    {
        ZoneEdits::SetUp();
        processor->setNonRealtime (true);
        set ("sub-on", 0.0f);
        processor->prepareToPlay (48000.0, 512);
    }

    double loudness (int note, float velocity)
    {
        processor->reset();
        juce::AudioBuffer<float> buffer (2, 512);
        double sum = 0.0;
        for (int block = 0; block < 140; ++block) // the note, then its release to silence
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
            if (block == 11)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 511);
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (block >= 4 && block < 12)
                sum += buffer.getRMSLevel (0, 0, 512);
        }
        return sum / 8.0;
    }
};

TEST_F (ZoneEditsSound, DraggedZonesDecideWhichNotesSound)
{
    ASSERT_GT (loudness (60, 0.8f), 1.0e-3);

    // The key zone's low edge dragged up to C5: C4 falls silent, C6 still sounds.
    drag (0, xOf (0, 0.0f), xOf (0, 72.0f / 127.0f));
    EXPECT_NEAR (value ("osc1-key-low") * 127.0f, 72.0f, 0.5f);
    EXPECT_LT (loudness (60, 0.8f), 1.0e-5);
    EXPECT_GT (loudness (84, 0.8f), 1.0e-3);

    // On the velocity axis the low edge at 60 % silences soft notes and keeps loud ones.
    zones->setAxis (ZoneEditor::Axis::velocity);
    drag (0, xOf (0, 0.0f), xOf (0, 0.6f));
    EXPECT_LT (loudness (84, 0.3f), 1.0e-5);
    EXPECT_GT (loudness (84, 0.9f), 1.0e-3);

    // A double-click gives the velocity range back; the key zone stays as it was.
    zones->mouseDoubleClick (test::mouseEventAt (*zones, at (0, 200)));
    EXPECT_GT (loudness (84, 0.3f), 1.0e-3);
    EXPECT_LT (loudness (60, 0.8f), 1.0e-5);
}
} // namespace
} // namespace vantorel
