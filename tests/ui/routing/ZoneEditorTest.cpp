/*
 * Drives a ZoneEditor with hand-made mouse events and real MIDI blocks, then checks the
 * parameters, texts and markers that result. Bounds are set through the processor's parameter
 * state, and a layer and a 0..1 value are turned into the pixel to press. The editor works on one
 * axis at a time, key or velocity, so the same gesture reaches other parameters after a switch.
 * Markers come from playing notes, so blocks must be processed before they are read.
 */
#include "RoutingTestSupport.h"

#include "ui/routing/MidiNoteName.h"
#include "ui/routing/ZoneEditor.h"

namespace vantorel
{
namespace
{
struct Zones : test::RoutingTest
{
    void SetUp() override
    {
        // The base applies the theme, so it runs before the editor is built.
        RoutingTest::SetUp();
        zones = std::make_unique<ZoneEditor> (*processor, processor->getParameterState());
        zones->setSize (560, 150);
    }

    // Both helpers use the normalised 0..1 value, the same scale as positions on a track.
    float value (const juce::String& id) { return processor->getParameterState().getParameter (id)->getValue(); }
    void set (const juce::String& id, float v) { processor->getParameterState().getParameter (id)->setValueNotifyingHost (v); }

    // The position is not rounded to a whole pixel, so values read back after a drag are compared
    // with a tolerance of 0.01.
    juce::Point<float> at (int layer, float v)
    {
        const auto lane = zones->laneArea (layer);
        return { (float) lane.getX() + (float) lane.getWidth() * v, (float) lane.getCentreY() };
    }

    // The press has no earlier down position; the move and the release carry the press point,
    // which marks them as dragged.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        zones->mouseDown (test::mouseEventAt (*zones, from, mods));
        zones->mouseDrag (test::mouseEventAt (*zones, to, mods, from));
        zones->mouseUp (test::mouseEventAt (*zones, to, {}, from));
    }

    // A member of the derived fixture, so it is destroyed before the base's processor that it was
    // built on.
    std::unique_ptr<ZoneEditor> zones;
};

TEST_F (Zones, NoteNamesAndEdgeTexts)
{
    EXPECT_EQ (midiNoteName (0), "C-1");
    EXPECT_EQ (midiNoteName (60), "C4");
    EXPECT_EQ (midiNoteName (61), "C#4");
    EXPECT_EQ (midiNoteName (127), "G9");
    // A number above 127 is held at the top note.
    EXPECT_EQ (midiNoteName (300), "G9");
    // 0.5 * 127 = 63.5 rounds to note 64, E4; 0.4724 * 127 is just under 60 and rounds to C4.
    EXPECT_EQ (zones->valueText (0.5f), "E4");
    EXPECT_EQ (zones->valueText (0.4724f), "C4");
    zones->setAxis (ZoneEditor::Axis::velocity);
    // Velocity reads as a percentage: 33.5 rounds to 34.
    EXPECT_EQ (zones->valueText (0.335f), "34");
}

TEST_F (Zones, EdgesAndBodyDragWithinTheAxis)
{
    // The low edge dragged past the high one stops on it: the zone is silent.
    set ("osc2-key-high", 0.6f);
    drag (at (1, 0.0f), at (1, 0.9f));
    EXPECT_NEAR (value ("osc2-key-low"), 0.6f, 0.01f);
    EXPECT_NEAR (value ("osc2-key-high"), 0.6f, 0.01f);
    // With both edges at 0.6 there is no body left to catch, so 0.3 hits nothing.
    EXPECT_EQ (zones->zoneAt (at (1, 0.3f)).part, ZoneEditor::ZonePart::none);

    // A body drag of 0.2..0.5 to the far right stops at 0.7..1 and keeps the width.
    set ("sub-key-low", 0.2f);
    set ("sub-key-high", 0.5f);
    ASSERT_EQ (zones->zoneAt (at (6, 0.35f)).part, ZoneEditor::ZonePart::body);
    // The extra 80 px takes the pointer past the track's end; the width of 0.3 then puts the low
    // edge at 1 - 0.3 = 0.7.
    drag (at (6, 0.35f), at (6, 1.0f) + juce::Point<float> (80.0f, 0.0f));
    EXPECT_NEAR (value ("sub-key-low"), 0.7f, 0.01f);
    EXPECT_NEAR (value ("sub-key-high"), 1.0f, 0.01f);

    // Edges close together: the nearer one, the low edge on a tie.
    set ("osc3-key-low", 0.50f);
    set ("osc3-key-high", 0.51f);
    const auto lane = zones->laneArea (2);
    // The edges are only 0.01 apart, so their pixels are rounded here to make the midpoint a true
    // tie.
    const float lowX = (float) lane.getX() + std::nearbyint ((float) lane.getWidth() * value ("osc3-key-low"));
    const float highX = (float) lane.getX() + std::nearbyint ((float) lane.getWidth() * value ("osc3-key-high"));
    EXPECT_EQ (zones->zoneAt ({ highX + 2.0f, (float) lane.getCentreY() }).part, ZoneEditor::ZonePart::highEdge);
    EXPECT_EQ (zones->zoneAt ({ lowX - 2.0f, (float) lane.getCentreY() }).part, ZoneEditor::ZonePart::lowEdge);
    EXPECT_EQ (zones->zoneAt ({ (lowX + highX) / 2.0f, (float) lane.getCentreY() }).part, ZoneEditor::ZonePart::lowEdge);
}

TEST_F (Zones, AxisButtonsAndResetOnTheShownAxisOnly)
{
    set ("osc1-key-low", 0.3f);
    set ("osc1-vel-low", 0.4f);
    // The press alone switches the axis; no release is sent.
    zones->mouseDown (test::mouseEventAt (*zones, zones->axisButton (ZoneEditor::Axis::velocity).getCentre().toFloat()));
    EXPECT_EQ (zones->getAxis(), ZoneEditor::Axis::velocity);
    EXPECT_NEAR (zones->lowValue (0), 0.4f, 0.01f);

    // 0.7 lies inside the shown velocity zone of 0.4..1, so the double-click lands on its body.
    zones->mouseDoubleClick (test::mouseEventAt (*zones, at (0, 0.7f)));
    EXPECT_EQ (value ("osc1-vel-low"), 0.0f);
    EXPECT_EQ (value ("osc1-vel-high"), 1.0f);
    EXPECT_NEAR (value ("osc1-key-low"), 0.3f, 0.01f) << "the key zone is left alone";
}

TEST_F (Zones, PlayingNotesShowsMarkersAndTheNewestNote)
{
    processor->setNonRealtime (true);
    processor->prepareToPlay (48000.0, 512);
    processor->setEditorOpen (true);
    juce::Component parent;
    parent.setSize (600, 200);
    parent.addAndMakeVisible (*zones);
    parent.addToDesktop (0); // onFrame works only while showing
    parent.setVisible (true);

    // The buffer is taken by value and cleared after the first block, so a note starts once and
    // the caller's copy stays filled. Eight blocks are 4096 samples, about 85 ms at 48 kHz, before
    // the editor takes its frame.
    auto play = [&] (juce::MidiBuffer midi) {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int b = 0; b < 8; ++b)
        {
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        zones->onFrame();
    };
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    play (notes);
    // The first note gets no note-off, so both are held when the markers are read.
    notes.clear();
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 50), 0);
    play (notes);

    float values[16];
    ASSERT_EQ (zones->markerValues (values, 16), 2);
    // The order of the markers is left open, hence the smaller and the larger value.
    EXPECT_NEAR (std::min (values[0], values[1]), 60.0f / 127.0f, 1e-3f);
    EXPECT_NEAR (std::max (values[0], values[1]), 64.0f / 127.0f, 1e-3f);
    EXPECT_EQ (zones->getLastNote(), 64);
    // These bounds, the switched-off layer and the hover give the snapshot something to show; the
    // marker checks don't depend on them.
    set ("osc2-key-low", 0.3f);
    set ("osc2-key-high", 0.6f);
    set ("noise2-on", 0.0f);
    zones->mouseMove (test::mouseEventAt (*zones, at (1, 0.45f), {}));
    const auto picture = zones->createComponentSnapshot (zones->getLocalBounds());
    if (const auto* path = std::getenv ("VANTOREL_ZONES_SHOT"))
        juce::PNGImageFormat().writeImageToStream (picture, *juce::File (path).createOutputStream());

    zones->setAxis (ZoneEditor::Axis::velocity);
    // No block is played after the switch: the same two notes now give their velocities, 100 and
    // 50 of 127.
    ASSERT_EQ (zones->markerValues (values, 16), 2);
    EXPECT_NEAR (std::max (values[0], values[1]), 100.0f / 127.0f, 0.01f);

    notes.clear();
    notes.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    play (notes);
    // Twenty more rounds of eight empty blocks, about 1.7 s of audio, let the markers go.
    for (int i = 0; i < 20; ++i)
        play ({});
    EXPECT_EQ (zones->markerValues (values, 16), 0);
    EXPECT_EQ (zones->getLastNote(), 64) << "the newest note stays named";
    processor->setEditorOpen (false);
    parent.removeFromDesktop();
}
} // namespace
} // namespace vantorel
