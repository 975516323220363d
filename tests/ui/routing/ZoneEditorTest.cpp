#include "ui/routing/ZoneEditor.h"

#include "NullProcessor.h"
#include "VirtualDisplay.h"
#include "RoutingTestSupport.h"
#include "ui/routing/MidiNoteName.h"

#include <optional>

namespace vantorel
{
namespace
{
using Part = ZoneEditor::ZonePart;

// Counts the change gestures the host hears, to check that every begin has its end.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    int begun = 0, ended = 0;
};

class ZoneEditorTest : public test::RoutingTest
{
protected:
    ZoneEditor& makeEditor (int width = 400, int height = 130)
    {
        editor = std::make_unique<ZoneEditor> (*processor, processor->getParameterState());
        editor->setBounds (0, 0, width, height);
        return *editor;
    }

    float value (const juce::String& id) { return processor->getParameterState().getParameter (id)->getValue(); }
    void setHost (const juce::String& id, float v)
    {
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (v);
    }

    // The pixel of a value on a layer's track, as the hit test rounds it.
    int xOf (int layer, float v)
    {
        const auto track = editor->laneArea (layer);
        return track.getX() + (int) std::nearbyint ((float) track.getWidth() * v);
    }
    juce::Point<float> at (int layer, int x) { return { (float) x, (float) editor->laneArea (layer).getCentreY() }; }

    void press (juce::Point<float> p) { editor->mouseDown (test::mouseEventAt (*editor, p)); }
    void dragTo (juce::Point<float> p, juce::Point<float> from)
    {
        editor->mouseDrag (test::mouseEventAt (*editor, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), from));
    }
    void release (juce::Point<float> p) { editor->mouseUp (test::mouseEventAt (*editor, p)); }
    void dragLayer (int layer, int fromX, int toX)
    {
        press (at (layer, fromX));
        dragTo (at (layer, toX), at (layer, fromX));
        release (at (layer, toX));
    }
    void clickButton (bool velocity)
    {
        const int bx = editor->getWidth() - 4;
        press ({ (float) (velocity ? bx - 34 + 10 : bx - 70 + 10), 6.0f });
        release ({ (float) (velocity ? bx - 34 + 10 : bx - 70 + 10), 6.0f });
    }

    std::unique_ptr<ZoneEditor> editor;
};

TEST (MidiNoteName, NamesNotesWithTheirOctaveAndClamps)
{
    struct Case { int note; const char* name; };
    for (const auto& c : { Case { 0, "C-1" }, Case { 60, "C4" }, Case { 61, "C#4" }, Case { 127, "G9" },
                           Case { 70, "A#4" }, Case { -5, "C-1" }, Case { 300, "G9" } })
        EXPECT_EQ (midiNoteName (c.note), c.name) << c.note;
}

TEST_F (ZoneEditorTest, LaysOutSevenEqualRowsAndFindsEdgesAndBodies)
{
    auto& z = makeEditor();
    EXPECT_EQ (z.getLayer (3).id, "noise");
    EXPECT_EQ (z.getLayer (3).caption, "NOISE 1");
    for (int i = 0; i < ZoneEditor::numLayers; ++i)
    {
        const auto track = z.laneArea (i);
        EXPECT_EQ (track.getX(), 56);
        EXPECT_EQ (track.getWidth(), 340);
        EXPECT_GE (track.getHeight(), 10);
        EXPECT_LE (track.getHeight(), 11);
    }
    EXPECT_EQ (z.laneArea (0).getY(), 18);
    EXPECT_EQ (z.laneArea (6).getBottom(), 130 - 13 - 2);

    struct Case { juce::Point<int> at; int layer; Part part; };
    const int y0 = z.laneArea (0).getCentreY(), y6 = z.laneArea (6).getCentreY();
    for (const auto& c : { Case { { 58, y0 }, 0, Part::LowEdge }, Case { { 390, y0 }, 0, Part::HighEdge },
                           Case { { 200, y6 }, 6, Part::Body }, Case { { 20, y6 }, 6, Part::None },
                           Case { { 200, 5 }, -1, Part::None }, Case { { 200, 125 }, -1, Part::None },
                           Case { { -1, y0 }, -1, Part::None }, Case { { 400, y0 }, -1, Part::None } })
    {
        const auto hit = z.zoneAt (c.at);
        EXPECT_EQ (hit.layer, c.layer) << c.at.toString();
        EXPECT_EQ (hit.part, c.part) << c.at.toString();
    }

    // Edges 10 pixels apart: the nearer one wins, the low one on a tie.
    setHost ("osc1-key-low", 0.5f);
    setHost ("osc1-key-high", 180.0f / 340.0f);
    ASSERT_EQ (xOf (0, 0.5f), 226);
    ASSERT_EQ (xOf (0, value ("osc1-key-high")), 236);
    EXPECT_EQ (z.zoneAt ({ 231, y0 }).part, Part::LowEdge);
    EXPECT_EQ (z.zoneAt ({ 232, y0 }).part, Part::HighEdge);
    EXPECT_EQ (z.zoneAt ({ 221, y0 }).part, Part::LowEdge);
    EXPECT_EQ (z.zoneAt ({ 242, y0 }).part, Part::HighEdge);
    EXPECT_EQ (z.zoneAt ({ 243, y0 }).part, Part::None);

    // 60 pixels or less leaves no track: every zone is empty and every position is 0.
    z.setSize (60, 130);
    EXPECT_EQ (z.laneArea (0).getWidth(), 0);
}

TEST_F (ZoneEditorTest, EdgeTextsRoundToTheNearestNoteOrPercent)
{
    auto& z = makeEditor();
    struct Case { float v; const char* key; const char* velocity; };
    for (const auto& c : { Case { 0.5f, "E4", "50" }, Case { 0.4724f, "C4", "47" }, Case { 0.0f, "C-1", "0" },
                           Case { 1.0f, "G9", "100" }, Case { 0.125f, "E0", "12" }, Case { 1.7f, "G9", "100" } })
    {
        ASSERT_EQ (z.getAxis(), ZoneEditor::Axis::Key);
        EXPECT_EQ (z.valueText (c.v), c.key) << c.v;
        clickButton (true);
        ASSERT_EQ (z.getAxis(), ZoneEditor::Axis::Velocity);
        EXPECT_EQ (z.valueText (c.v), c.velocity) << c.v;
        clickButton (false);
    }
}

TEST_F (ZoneEditorTest, EdgesStopAtEachOtherAndBodiesKeepTheirWidth)
{
    auto& z = makeEditor();
    GestureCounter gestures;
    processor->addListener (&gestures);

    // The low edge pulled past the high one meets it: an empty, silent zone.
    setHost ("osc2-key-high", 0.6f);
    dragLayer (1, xOf (1, 0.0f), 390);
    EXPECT_FLOAT_EQ (value ("osc2-key-low"), value ("osc2-key-high"));
    EXPECT_NEAR (value ("osc2-key-high"), 0.6f, 1.0e-6f);
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);

    // The empty zone's coinciding edges are caught as the low one and pulled apart.
    dragLayer (1, xOf (1, 0.6f) + 2, xOf (1, 0.3f));
    EXPECT_NEAR (value ("osc2-key-low"), 0.3f, 0.003f);
    EXPECT_NEAR (value ("osc2-key-high"), 0.6f, 1.0e-6f);

    // The high edge dragged below the low one stops at it.
    dragLayer (1, xOf (1, 0.6f), 0);
    EXPECT_FLOAT_EQ (value ("osc2-key-high"), value ("osc2-key-low"));

    // A body 0.2..0.5 dragged far right stops at 0.7..1.0; far left at 0..0.3.
    setHost ("sub-key-low", 0.2f);
    setHost ("sub-key-high", 0.5f);
    dragLayer (6, xOf (6, 0.35f), 2000);
    EXPECT_NEAR (value ("sub-key-low"), 0.7f, 1.0e-5f);
    EXPECT_NEAR (value ("sub-key-high"), 1.0f, 1.0e-5f);
    dragLayer (6, xOf (6, 0.85f), -500);
    EXPECT_NEAR (value ("sub-key-low"), 0.0f, 1.0e-5f);
    EXPECT_NEAR (value ("sub-key-high"), 0.3f, 1.0e-5f);

    // Only the shown axis moves: the velocity page drags the velocity parameters.
    clickButton (true);
    dragLayer (0, xOf (0, 1.0f), xOf (0, 0.5f));
    EXPECT_NEAR (value ("osc1-vel-high"), 0.5f, 0.003f);
    EXPECT_FLOAT_EQ (value ("osc1-key-high"), 1.0f);
    EXPECT_FLOAT_EQ (value ("osc1-vel-low"), 0.0f);

    // A press outside any part, or on the buttons, starts nothing.
    const int before = gestures.begun;
    press ({ 20.0f, (float) z.laneArea (0).getCentreY() });
    release ({ 20.0f, (float) z.laneArea (0).getCentreY() });
    clickButton (false);
    EXPECT_EQ (gestures.begun, before);
    EXPECT_EQ (gestures.begun, gestures.ended);
    processor->removeListener (&gestures);
}

TEST_F (ZoneEditorTest, DoubleClickResetsOnlyTheShownAxisWithPairedGestures)
{
    auto& z = makeEditor();
    GestureCounter gestures;
    setHost ("noise2-key-low", 0.3f);
    setHost ("noise2-key-high", 0.4f);
    setHost ("noise2-vel-low", 0.2f);
    processor->addListener (&gestures);

    // As the framework sends it: down, up, down, double-click, up.
    const auto p = at (4, 20);
    press (p);
    release (p);
    press (p);
    z.mouseDoubleClick (test::mouseEventAt (z, p, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { -1, -1 }, 2));
    release (p);
    EXPECT_FLOAT_EQ (value ("noise2-key-low"), 0.0f);
    EXPECT_FLOAT_EQ (value ("noise2-key-high"), 1.0f);
    EXPECT_FLOAT_EQ (value ("noise2-vel-low"), 0.2f);
    EXPECT_EQ (gestures.begun, 2);
    EXPECT_EQ (gestures.ended, 2);

    // A double-click on a zone's body, which opened a drag, still leaves the gestures paired.
    setHost ("noise2-key-low", 0.3f);
    const auto body = at (4, xOf (4, 0.6f));
    press (body);
    z.mouseDoubleClick (test::mouseEventAt (z, body, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), { -1, -1 }, 2));
    release (body);
    EXPECT_FLOAT_EQ (value ("noise2-key-low"), 0.0f);
    EXPECT_EQ (gestures.begun, gestures.ended);
    processor->removeListener (&gestures);
}

TEST_F (ZoneEditorTest, MissingParametersReadAsTheFullRangeAndAreNeverWritten)
{
    // A state holding only the low key bound of the first oscillator.
    test::NullProcessor host;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "osc1-key-low", 1 }, "low",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.2f));
    juce::AudioProcessorValueTreeState state (host, nullptr, "PARAMS", std::move (layout));
    ZoneEditor z (*processor, state);
    z.setBounds (0, 0, 400, 130);
    editor.reset();

    EXPECT_NE (z.attachmentFor ("osc1-key-low"), nullptr);
    EXPECT_EQ (z.attachmentFor ("osc1-key-high"), nullptr);
    EXPECT_EQ (z.attachmentFor ("osc2-key-low"), nullptr);

    const int y = z.laneArea (0).getCentreY();
    EXPECT_EQ (z.zoneAt ({ 395, y }).part, Part::HighEdge); // the missing high bound sits at the right end
    z.mouseDown (test::mouseEventAt (z, { 395.0f, (float) y }));
    z.mouseDrag (test::mouseEventAt (z, { 200.0f, (float) y }));
    z.mouseUp (test::mouseEventAt (z, { 200.0f, (float) y }));
    EXPECT_EQ (z.zoneAt ({ 395, y }).part, Part::HighEdge);

    // A body drag moves only the edge that exists; the missing high bound holds it at the right.
    z.mouseDown (test::mouseEventAt (z, { 250.0f, (float) y }));
    z.mouseDrag (test::mouseEventAt (z, { 284.0f, (float) y }));
    EXPECT_NEAR (state.getParameter ("osc1-key-low")->getValue(), 0.2f, 1.0e-5f);
    z.mouseDrag (test::mouseEventAt (z, { 216.0f, (float) y }));
    z.mouseUp (test::mouseEventAt (z, { 216.0f, (float) y }));
    EXPECT_NEAR (state.getParameter ("osc1-key-low")->getValue(), 0.1f, 1.0e-5f);
}

// The edited zones as the processor hears them, with real notes.
class ZoneEditorSound : public ZoneEditorTest
{
protected:
    void SetUp() override
    {
        ZoneEditorTest::SetUp();
        processor->setNonRealtime (true);
        setHost ("sub-on", 0.0f); // the first oscillator alone
        processor->prepareToPlay (48000.0, 512);
    }

    double loudness (int note, float velocity)
    {
        processor->reset();
        juce::AudioBuffer<float> buffer (2, 512);
        double sum = 0.0;
        for (int block = 0; block < 12; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);
            if (block == 11)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 511);
            buffer.clear();
            processor->processBlock (buffer, midi);
            if (block >= 4)
                sum += buffer.getRMSLevel (0, 0, 512);
        }
        for (int block = 0; block < 120; ++block) // let the release end
        {
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
        }
        return sum / 8.0;
    }
};

TEST_F (ZoneEditorSound, DraggedZonesDecideWhichNotesSound)
{
    makeEditor();
    ASSERT_GT (loudness (60, 0.8f), 1.0e-3);

    // The key zone's low edge dragged up to C5: C4 falls silent, C6 still sounds.
    dragLayer (0, xOf (0, 0.0f), xOf (0, 72.0f / 127.0f));
    EXPECT_NEAR (value ("osc1-key-low") * 127.0f, 72.0f, 0.5f);
    EXPECT_LT (loudness (60, 0.8f), 1.0e-5);
    EXPECT_GT (loudness (84, 0.8f), 1.0e-3);

    // On the velocity page the low edge at 60 % silences soft notes and keeps loud ones.
    clickButton (true);
    dragLayer (0, xOf (0, 0.0f), xOf (0, 0.6f));
    EXPECT_LT (loudness (84, 0.3f), 1.0e-5);
    EXPECT_GT (loudness (84, 0.9f), 1.0e-3);

    // A double-click gives the velocity range back; the key zone stays as it was.
    editor->mouseDoubleClick (test::mouseEventAt (*editor, at (0, 200)));
    EXPECT_GT (loudness (84, 0.3f), 1.0e-3);
    EXPECT_LT (loudness (60, 0.8f), 1.0e-5);
}

TEST_F (ZoneEditorSound, MarkersFollowTheSoundingNotesOnEitherAxis)
{
    auto& z = makeEditor();
    processor->setEditorOpen (true);
    juce::AudioBuffer<float> buffer (2, 512);
    auto block = [&] (juce::MidiBuffer midi) {
        for (int i = 0; i < 4; ++i) // past the snapshot's 1/30 s countdown
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    };
    juce::MidiBuffer on;
    on.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 0);
    on.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 1);
    on.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 2); // the same key twice marks once
    block (on);

    float values[ZoneEditor::maxMarkers];
    ASSERT_EQ (z.markerValues (values, 16), 2);
    std::sort (values, values + 2);
    EXPECT_NEAR (values[0], 60.0f / 127.0f, 1.0e-5f);
    EXPECT_NEAR (values[1], 64.0f / 127.0f, 1.0e-5f);
    EXPECT_EQ (z.markerValues (values, 1), 1);
    EXPECT_EQ (z.markerValues (values, 0), 0);

    // The lines are drawn over every row and the squares below them.
    auto image = z.createComponentSnapshot (z.getLocalBounds());
    const int lineX = 56 + (int) std::floor (340.0f * 64.0f / 127.0f);
    const int clearX = lineX + 6;
    for (int y : { z.laneArea (0).getCentreY(), z.laneArea (6).getCentreY(), 16 + 101 + 1 })
        EXPECT_GT (image.getPixelAt (lineX, y).getBrightness(), image.getPixelAt (clearX, y).getBrightness() + 0.2f) << y;

    clickButton (true);
    ASSERT_EQ (z.markerValues (values, 16), 2);
    std::sort (values, values + 2);
    EXPECT_NEAR (values[0], 0.5f, 0.01f);
    EXPECT_NEAR (values[1], 1.0f, 0.01f);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    for (int i = 0; i < 60; ++i)
        block (off);
    EXPECT_EQ (z.markerValues (values, 16), 0);
}

// The frame hook works only while the editor is on screen.
class ZoneEditorOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! test::ensureVirtualDisplay())
            GTEST_SKIP() << "no X display and no Xvfb";
        juceInit.emplace();
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
            GTEST_SKIP() << "the framework opened no display in this process";
        applyTheme ("dark");
        processor.reset (static_cast<VantorelProcessor*> (createPluginFilter()));
        processor->setNonRealtime (true);
        processor->prepareToPlay (48000.0, 512);
        processor->setEditorOpen (true);
        editor = std::make_unique<ZoneEditor> (*processor, processor->getParameterState());
        editor->setBounds (20, 20, 400, 130);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        juceInit.reset();
    }

    void play (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int i = 0; i < 4; ++i)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
    }

    std::optional<juce::ScopedJuceInitialiser_GUI> juceInit;
    std::unique_ptr<VantorelProcessor> processor;
    std::unique_ptr<ZoneEditor> editor;
};

TEST_F (ZoneEditorOnScreen, TheNewestNoteIsNamedAndKeptAfterRelease)
{
    auto& z = *editor;
    EXPECT_EQ (z.getTimerInterval(), 1000 / FrameTimer::framesPerSecond());
    z.onFrame();
    EXPECT_EQ (z.getLastNote(), -1);

    juce::MidiBuffer c4, e4, off;
    c4.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    e4.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 0);
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    play (c4);
    z.onFrame();
    EXPECT_EQ (z.getLastNote(), 60);
    play (e4);
    z.onFrame();
    EXPECT_EQ (z.getLastNote(), 64);

    for (int i = 0; i < 60; ++i)
        play (off);
    z.onFrame();
    EXPECT_EQ (z.getLastNote(), 64);
    float values[ZoneEditor::maxMarkers];
    EXPECT_EQ (z.markerValues (values, 16), 0);

    // Hidden, the hook reads nothing.
    z.setVisible (false);
    play (c4);
    z.onFrame();
    EXPECT_EQ (z.getLastNote(), 64);
}
} // namespace
} // namespace vantorel
