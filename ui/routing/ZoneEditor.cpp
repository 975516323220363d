/*
 * Draws one row per sound layer with a bar spanning its low and high limits, and lets the mouse
 * move those limits, for keys or for velocities depending on the current axis. Everything is kept
 * as 0 to 1: the axis picks the parameter ids, and the same track mapping serves painting,
 * hit-testing and dragging. A press finds a zone part through zoneAt and opens host gestures,
 * drags write through the parameter attachments, and endDrag must close what the press opened. No
 * zone limits are stored here beyond the values grabbed at the press, so paint reads the
 * parameters afresh. Separately, onFrame compares the processor's live markers with the previous
 * tick and repaints only on a change.
 */
#include "ui/routing/ZoneEditor.h"

#include "processor/VantorelProcessor.h"
#include "ui/effects/CardPainting.h"
#include "ui/routing/MidiNoteName.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// One vertical grid line in the lanes, and its label in the strip below them.
struct GridMark
{
    // Fraction of the track width from 0 to 1, the same scale as the parameters.
    float position;
    const char* label;
    // Gives the line more width and opacity (1.4 px at 0.75 instead of 1 px at 0.35) and its label
    // a stronger tone.
    bool emphasised;
};

// A note number divided by 127 gives the position, matching valueText: C4 is 60 / 127, about
// 0.472, so it lies roughly 161 px into a 340 px track. The two ends, C-1 and G9, are missing
// because paint draws them itself with a different alignment.
const GridMark keyMarks[] = { { 12 / 127.0f, "C0", false },  { 24 / 127.0f, "C1", false }, { 36 / 127.0f, "C2", false },
                              { 48 / 127.0f, "C3", false },  { 60 / 127.0f, "C4", true },  { 72 / 127.0f, "C5", false },
                              { 84 / 127.0f, "C6", false },  { 96 / 127.0f, "C7", false }, { 108 / 127.0f, "C8", false },
                              { 120 / 127.0f, "C9", false } };
const GridMark velocityMarks[] = { { 0.25f, "25", false }, { 0.5f, "50", true }, { 0.75f, "75", false } };

int roundHalfEven (float v) { return (int) std::nearbyint (v); }
} // namespace

// Attaches the limits of both axes up front, so switching the axis needs no rebinding.
ZoneEditor::ZoneEditor (VantorelProcessor& p, juce::AudioProcessorValueTreeState& state)
    : processor (p), parameters (state)
{
    // The ids are prefixes of the parameter ids, so they must match those in the parameter tree.
    // The order here is the order of the rows from top to bottom.
    layers = { { { "osc1", "OSC 1" },
                 { "osc2", "OSC 2" },
                 { "osc3", "OSC 3" },
                 { "noise", "NOISE 1" },
                 { "noise2", "NOISE 2" },
                 { "noise3", "NOISE 3" },
                 { "sub", "SUB" } } };
    for (const auto& layer : layers)
        for (const char* suffix : { "-key-low", "-key-high", "-vel-low", "-vel-high" })
        {
            const auto id = layer.id + suffix;
            // A parameter the tree lacks gets no map entry; parameterValue and attachmentFor rely
            // on that to treat the limit as fixed. The callback ignores the value because paint
            // reads it again.
            if (auto* parameter = parameters.getParameter (id))
                attachments[id] = std::make_unique<juce::ParameterAttachment> (
                    *parameter, [this] (float) { repaint(); }, nullptr);
        }
    startAtFrameRate();
}

ZoneEditor::~ZoneEditor()
{
    // The attachment callbacks capture this, so they are dropped here while the component is still
    // whole, after the timer has been stopped.
    stopTimer();
    attachments.clear();
}

//==============================================================================
ZoneEditor::Geometry ZoneEditor::geometry() const
{
    // When height is short the header is served first, then the strip, and the rows get what is
    // left. A height of 169 gives 16, 13 and 140; a height of 20 gives 16, 4 and 0, never a
    // negative size.
    Geometry g;
    g.header = std::min (getHeight(), 16);
    g.strip = std::min (getHeight() - g.header, 13);
    g.rows = getHeight() - g.header - g.strip;
    return g;
}

// Captions take a 52 px column and the track keeps 4 px clear on each side. At a width of 400 it
// starts at 56, is 340 wide and ends at 396.
int ZoneEditor::trackX() const { return std::min (getWidth(), 52) + 4; }
int ZoneEditor::trackWidth() const { return std::max (0, getWidth() - std::min (getWidth(), 52) - 8); }

// The inverse of the drawing formula, trackX plus trackWidth times value: at a width of 400, x =
// 226 gives 170 / 340 = 0.5. Points beside the track clamp to its ends, and a track without width
// gives 0 rather than a division by zero.
float ZoneEditor::trackPosition (float x) const
{
    const int tw = trackWidth();
    return tw > 0 ? juce::jlimit (0.0f, 1.0f, (x - (float) std::min (getWidth(), 52) - 4.0f) / (float) tw) : 0.0f;
}

juce::Rectangle<int> ZoneEditor::laneArea (int layer) const
{
    const auto g = geometry();
    return { trackX(), g.rowTop (layer) + 2, trackWidth(), std::max (0, g.rowHeight (layer) - 4) };
}

// The buttons are placed from the right edge: at a width of 300 KEY covers 228 to 262 and VEL 264
// to 298, which leaves a 2 px gap.
juce::Rectangle<int> ZoneEditor::axisButton (Axis which) const
{
    const int bx = getWidth() >= 5 ? getWidth() - 4 : 0;
    const int bh = std::max (0, getHeight() < 16 ? getHeight() - 2 : 14);
    return { bx - (which == Axis::key ? 70 : 34) + 2, 1, 34, bh };
}

// Returns the Axis as an int so that -1 can mean no button; mouseDown casts it back.
int ZoneEditor::axisButtonAt (juce::Point<float> p) const
{
    for (auto which : { Axis::key, Axis::velocity })
    {
        const auto b = axisButton (which);
        if (p.x >= (float) b.getX() && p.x < (float) b.getRight() && p.y >= 1.0f && p.y <= (float) b.getHeight())
            return (int) which;
    }
    return -1;
}

juce::String ZoneEditor::lowId (int layer) const
{
    return layers[(size_t) layer].id + (axis == Axis::key ? "-key-low" : "-vel-low");
}

juce::String ZoneEditor::highId (int layer) const
{
    return layers[(size_t) layer].id + (axis == Axis::key ? "-key-high" : "-vel-high");
}

// The fallbacks of lowValue and highValue, 0 and 1, make a layer without limit parameters show as
// covering the whole range.
float ZoneEditor::parameterValue (const juce::String& id, float fallback) const
{
    const auto* parameter = parameters.getParameter (id);
    return parameter != nullptr && attachments.count (id) != 0 ? parameter->getValue() : fallback;
}

float ZoneEditor::lowValue (int layer) const { return parameterValue (lowId (layer), 0.0f); }
float ZoneEditor::highValue (int layer) const { return parameterValue (highId (layer), 1.0f); }

// A layer without an on parameter counts as on.
bool ZoneEditor::layerOn (int layer) const
{
    const auto* on = parameters.getParameter (layers[(size_t) layer].id + "-on");
    return on == nullptr || on->getValue() > 0.5f;
}

// Null for a limit without a parameter, so callers must check before they use it.
juce::ParameterAttachment* ZoneEditor::attachmentFor (const juce::String& id) const
{
    const auto it = attachments.find (id);
    return it != attachments.end() ? it->second.get() : nullptr;
}

// The position 0.5 reads "50" as a velocity, while as a key it is 63.5, rounded to note 64.
juce::String ZoneEditor::valueText (float v) const
{
    v = juce::jlimit (0.0f, 1.0f, v);
    return axis == Axis::velocity ? juce::String (roundHalfEven (v * 100.0f)) : midiNoteName (roundHalfEven (v * 127.0f));
}

void ZoneEditor::setAxis (Axis newAxis)
{
    if (axis == newAxis)
        return;
    axis = newAxis;
    // Once a note is remembered, onFrame's signature is not negative, so -1 cannot match it and
    // the next tick on screen repaints with the markers of the new axis.
    markerSignature = -1.0f;
    repaint();
}

//==============================================================================
ZoneEditor::ZoneHit ZoneEditor::zoneAt (juce::Point<float> p) const
{
    const auto g = geometry();
    int row = -1;
    for (int i = 0; i < numLayers; ++i)
        if (p.x >= 0.0f && p.x < (float) getWidth() && p.y >= (float) g.rowTop (i)
            && p.y < (float) (g.rowTop (i) + g.rowHeight (i)))
        {
            row = i;
            break;
        }
    if (row < 0)
        return {};

    const float tw = (float) trackWidth();
    // Rounded to whole pixels before the distances are measured.
    const float lowX = (float) (trackX() + roundHalfEven (tw * lowValue (row)));
    const float highX = (float) (trackX() + roundHalfEven (tw * highValue (row)));
    const float dl = std::abs (p.x - lowX), dh = std::abs (p.x - highX);
    // Edges are tested before the body and reach 7 px to both sides, so a narrow zone offers edges
    // rather than a body. The nearer edge wins and a tie goes to the low one: with edges at 100
    // and 110, x = 104 takes the low edge and x = 106 the high one.
    if (dl < 7.0f || dh < 7.0f)
        return { row, dh < dl ? ZonePart::highEdge : ZonePart::lowEdge };
    if (p.x > lowX && p.x < highX)
        return { row, ZonePart::body };
    return { row, ZonePart::none };
}

void ZoneEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = zoneAt (e.position);
    setMouseCursor (axisButtonAt (e.position) >= 0 ? juce::MouseCursor::PointingHandCursor
                    : hit.part == ZonePart::lowEdge || hit.part == ZonePart::highEdge
                        ? juce::MouseCursor::LeftRightResizeCursor
                    : hit.part == ZonePart::body ? juce::MouseCursor::DraggingHandCursor
                                                 : juce::MouseCursor::NormalCursor);
    // Repainting only when the row or part changes spares a full repaint for every pixel of
    // movement.
    if (hit.layer != hoverLayer || hit.part != hoverPart)
    {
        hoverLayer = hit.layer;
        hoverPart = hit.part;
        repaint();
    }
}

void ZoneEditor::mouseExit (const juce::MouseEvent&)
{
    if (hoverLayer < 0)
        return;
    hoverLayer = -1;
    hoverPart = ZonePart::none;
    repaint();
}

void ZoneEditor::mouseDown (const juce::MouseEvent& e)
{
    // A press on a button returns before any drag starts, so this click cannot change the axis
    // during a drag. That matters because endDrag rebuilds the ids from the current axis, and the
    // gestures pair up only if it is the one of the press.
    if (const int button = axisButtonAt (e.position); button >= 0)
    {
        setAxis ((Axis) button);
        return;
    }
    const auto hit = zoneAt (e.position);
    if (hit.layer < 0 || hit.part == ZonePart::none)
        return;
    dragLayer = hit.layer;
    dragPart = hit.part;
    // The body drag is measured from these three values, not from the last step, so rounding by
    // the parameters cannot build up along the way.
    grabPosition = trackPosition (e.position.x);
    grabLow = lowValue (hit.layer);
    grabHigh = highValue (hit.layer);
    // Both limits open a gesture even when one edge is dragged, because a body drag writes both
    // and endDrag closes both without asking which part was held.
    for (const auto& id : { lowId (hit.layer), highId (hit.layer) })
        if (auto* attachment = attachmentFor (id))
            attachment->beginGesture();
}

void ZoneEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (dragLayer < 0)
        return;
    const float p = trackPosition (e.position.x);
    auto* low = attachmentFor (lowId (dragLayer));
    auto* high = attachmentFor (highId (dragLayer));
    auto write = [this] (juce::ParameterAttachment* attachment, const juce::String& id, float v) {
        if (attachment == nullptr)
            return;
        const auto* parameter = parameters.getParameter (id);
        // The attachment expects the parameter's own units, hence the conversion from 0 to 1. The
        // parameter needs no null check, since an attachment exists only where the parameter was
        // found.
        attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, v)));
    };
    // An edge goes straight to the pointer but stops at the other edge's current value, so the two
    // can meet but not cross.
    if (dragPart == ZonePart::lowEdge)
        write (low, lowId (dragLayer), std::min (highValue (dragLayer), p));
    else if (dragPart == ZonePart::highEdge)
        write (high, highId (dragLayer), std::max (lowValue (dragLayer), p));
    else if (dragPart == ZonePart::body)
    {
        // The shift is limited so that the zone keeps its width at the ends. With a zone of 0.25
        // to 0.5 grabbed at 0.4 and the pointer at 1.0, the shift of 0.6 is cut to 0.5, giving
        // 0.75 to 1.0.
        const float d = juce::jlimit (-grabLow, 1.0f - grabHigh, p - grabPosition);
        write (low, lowId (dragLayer), grabLow + d);
        write (high, highId (dragLayer), grabLow + d + (grabHigh - grabLow));
    }
}

void ZoneEditor::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

// Does nothing when no drag is open, so both mouseUp and mouseDoubleClick can call it without
// ending a gesture twice.
void ZoneEditor::endDrag()
{
    if (dragLayer < 0)
        return;
    for (const auto& id : { lowId (dragLayer), highId (dragLayer) })
        if (auto* attachment = attachmentFor (id))
            attachment->endGesture();
    dragLayer = -1;
    dragPart = ZonePart::none;
}

// Resets the row to the full range on the shown axis only; the limits of the other axis stay. Any
// point in the row will do, even where there is no zone to grab.
void ZoneEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = zoneAt (e.position);
    if (hit.layer < 0)
        return;
    // The second press of the double-click opened a drag: close it first, so the host never
    // sees one parameter's gestures nested.
    endDrag();
    if (auto* low = attachmentFor (lowId (hit.layer)))
        low->setValueAsCompleteGesture (parameters.getParameter (lowId (hit.layer))->convertFrom0to1 (0.0f));
    if (auto* high = attachmentFor (highId (hit.layer)))
        high->setValueAsCompleteGesture (parameters.getParameter (highId (hit.layer))->convertFrom0to1 (1.0f));
}

//==============================================================================
int ZoneEditor::markerValues (float* out, int max) const
{
    if (max <= 0)
        return 0;
    const auto& snapshot = processor.getEditorSnapshot();
    const int n = std::min ({ snapshot.getMarkerCount(), max, 16 });
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto marker = snapshot.getMarker (i);
        const float v = juce::jlimit (0.0f, 1.0f, axis == Axis::key ? marker.keyPosition : marker.velocity);
        // Equal positions are merged because paint draws the lines translucent, and stacked lines
        // would look stronger than single ones.
        bool seen = false;
        for (int k = 0; k < count; ++k)
            seen = seen || std::abs (out[k] - v) < 1e-4f;
        if (! seen)
            out[count++] = v;
    }
    return count;
}

void ZoneEditor::onFrame()
{
    // Nothing is updated while hidden, so the first tick back on screen compares against the last
    // state that was seen.
    if (! isShownOnScreen (*this))
        return;
    float values[16];
    const int count = markerValues (values, 16);
    // Each value is weighted by its place in the list, so the sum reflects the order as well as
    // the positions.
    float sum = (float) count;
    for (int k = 0; k < count; ++k)
        sum += (float) (k + 1) * values[k];

    // Notes come from the key position on either axis, so the note name in the header keeps
    // following the keys while velocities are shown.
    const auto& snapshot = processor.getEditorSnapshot();
    const int n = std::min (snapshot.getMarkerCount(), 16);
    int notes[16];
    int noteCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const int note = juce::jlimit (0, 127, roundHalfEven (snapshot.getMarker (i).keyPosition * 127.0f));
        if (std::find (notes, notes + noteCount, note) == notes + noteCount)
            notes[noteCount++] = note;
    }
    // A note is new if the previous tick did not have it: after {60}, the set {60, 64} makes 64
    // the last note. Going back to {60} changes nothing, so the name stays after release. If
    // several are new in one tick, the last in the list wins.
    for (int k = 0; k < noteCount; ++k)
        if (std::find (lastNotes, lastNotes + lastNoteCount, notes[k]) == lastNotes + lastNoteCount)
            lastNote = notes[k];
    std::copy (notes, notes + noteCount, lastNotes);
    lastNoteCount = noteCount;

    // The sum cannot exceed 152 (16 for the count plus 1 + 2 + ... + 16), so steps of 1000 keep
    // the ranges of different notes apart and a new last note always causes a repaint.
    const float signature = (float) lastNote * 1000.0f + sum;
    if (std::abs (signature - markerSignature) < 0.0005f)
        return;
    markerSignature = signature;
    repaint();
}

void ZoneEditor::paint (juce::Graphics& g)
{
    using namespace routingColours;
    const auto accent = accentFor (this);
    const auto geo = geometry();
    const int w = getWidth(), h = getHeight();
    const float X = (float) trackX(), tw = (float) trackWidth();

    if (lastNote >= 0)
    {
        g.setColour (text().withAlpha (0.85f));
        g.setFont (namedFont (namedFontControl));
        g.drawText (midiNoteName (lastNote).toUpperCase(), juce::Rectangle<int> (4, 0, w >= 5 ? w - 4 : 0, geo.header),
                    juce::Justification::centredLeft, false);
    }

    for (auto which : { Axis::key, Axis::velocity })
    {
        const auto button = axisButton (which).toFloat();
        const bool shown = which == axis;
        if (shown)
        {
            fillCard (g, button, chipCornerRadius());
            drawTintedFrame (g, button, accent, chipCornerRadius(), 0.0f);
            g.setColour (legibleOn (accent, cardFillColour()));
        }
        else
        {
            g.setColour (dimText());
        }
        g.setFont (fontFor (8.0f, shown, 0.0f, 1));
        g.drawText (which == Axis::key ? "KEY" : "VEL", button, juce::Justification::centred, false);
    }

    const GridMark* marks = axis == Axis::key ? keyMarks : velocityMarks;
    const int markCount = axis == Axis::key ? (int) std::size (keyMarks) : (int) std::size (velocityMarks);

    for (int i = 0; i < numLayers; ++i)
    {
        // Dims a layer that is switched off. Its zone can still be edited, since zoneAt does not
        // look at layerOn.
        const float e = layerOn (i) ? 1.0f : 0.4f;
        const auto track = laneArea (i).toFloat();
        const float Y = track.getY(), th = track.getHeight();
        g.setColour (dimText().withAlpha (e));
        g.setFont (fontFor (8.5f, false, 0.0f, 1));
        g.drawText (layers[(size_t) i].caption.toUpperCase(), juce::Rectangle<int> (0, geo.rowTop (i), 46, geo.rowHeight (i)),
                    juce::Justification::centredRight, false);

        paintInsetPanel (g, track, chipCornerRadius());
        for (int m = 0; m < markCount; ++m)
        {
            g.setColour (outline().withAlpha ((marks[m].emphasised ? 0.75f : 0.35f) * e));
            g.fillRect (juce::Rectangle<float> (X + tw * marks[m].position, Y + 1.0f, marks[m].emphasised ? 1.4f : 1.0f,
                                                std::max (0.0f, th - 2.0f)));
        }

        const float lo = juce::jlimit (0.0f, 1.0f, lowValue (i)), hi = juce::jlimit (0.0f, 1.0f, highValue (i));
        const float R = X + tw * lo, S = X + tw * hi;
        // Limits that meet or cross leave no zone to draw, and the lane says SILENT instead.
        if (R < S)
        {
            // A zone covering the whole range is drawn fainter, so the layers that have been
            // narrowed stand out. The small tolerance absorbs float error at the ends.
            const bool full = lo <= 0.001f && hi >= 0.999f;
            const float a = full ? 0.22f : 0.5f;
            const juce::Rectangle<float> zone (R, Y + 1.0f, S - R, std::max (0.0f, th - 2.0f));
            g.setGradientFill (juce::ColourGradient (accent.withAlpha (std::min (1.0f, a * e * 1.25f)), 0.0f, zone.getY(),
                                                     accent.withAlpha (a * e * 0.75f), 0.0f, zone.getBottom(), false));
            g.fillRoundedRectangle (zone, barCornerRadius());
            g.setColour (accent.withAlpha ((full ? 0.35f : 0.9f) * e));
            g.drawRoundedRectangle ({ R + 0.5f, Y + 1.5f, std::max (0.0f, S - R - 1.0f), std::max (0.0f, th - 3.0f) },
                                    barCornerRadius(), 1.0f);

            // The dragged part takes precedence over the hovered one, because the pointer may
            // leave the part or even the row while the drag goes on.
            if (i == hoverLayer || i == dragLayer)
            {
                const auto part = i == dragLayer ? dragPart : hoverPart;
                const bool lowHot = part == ZonePart::lowEdge, highHot = part == ZonePart::highEdge;
                g.setColour (lowHot ? text() : accent);
                g.fillRect (juce::Rectangle<float> (R, Y + 1.0f, lowHot ? 3.0f : 2.0f, zone.getHeight()));
                g.setColour (highHot ? text() : accent);
                const float hw = highHot ? 3.0f : 2.0f;
                g.fillRect (juce::Rectangle<float> (S - hw, Y + 1.0f, hw, zone.getHeight()));

                g.setColour (text().withAlpha ((juce::uint8) 217));
                g.setFont (fontFor (8.0f, true, 0.0f, 1));
                // From 78 px on, both labels sit inside the zone: at 100 px they cover 4 to 40 and
                // 60 to 96. In a narrower zone they move outside, 4 px away from its edges.
                const bool inside = S - R >= 78.0f;
                g.drawText (valueText (lo).toUpperCase(),
                            juce::Rectangle<float> (inside ? R + 4.0f : R - 40.0f, Y + 1.0f, 36.0f, zone.getHeight()),
                            inside ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
                g.drawText (valueText (hi).toUpperCase(),
                            juce::Rectangle<float> (inside ? S - 40.0f : S + 4.0f, Y + 1.0f, 36.0f, zone.getHeight()),
                            inside ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
            }
        }
        else
        {
            g.setColour (dimText().withAlpha (0.7f * e));
            g.setFont (namedFont (namedFontFootnote));
            g.drawText ("SILENT", track, juce::Justification::centred, false);
        }
    }

    // Drawn after the lanes so that each marker line runs over all rows, ending in a small foot in
    // the strip.
    float values[16];
    const int count = markerValues (values, 16);
    g.setColour (text().withAlpha ((juce::uint8) 191));
    for (int k = 0; k < count; ++k)
    {
        const float x = X + tw * values[k];
        g.fillRect (juce::Rectangle<float> (x - 0.5f, (float) geo.header, 1.0f, (float) geo.rows));
        g.fillRect (juce::Rectangle<float> (x - 1.5f, (float) (geo.header + geo.rows), 3.0f, 3.0f));
    }

    const float stripY = (float) (h - std::min (h, 13)), stripH = (float) std::min (h, 13);
    g.setFont (fontFor (7.5f, false, 0.0f, 1));
    for (int m = 0; m < markCount; ++m)
    {
        g.setColour (text().withAlpha (marks[m].emphasised ? 0.55f : 0.32f));
        g.drawText (marks[m].label, juce::Rectangle<float> (X + tw * marks[m].position - 16.0f, stripY, 32.0f, stripH),
                    juce::Justification::centred, false);
    }
    // The end labels are aligned inward; centred on the ends like the others, their 32 px boxes
    // would reach 16 px beyond the track.
    g.setColour (text().withAlpha ((juce::uint8) 82));
    g.drawText (axis == Axis::velocity ? "0" : "C-1", juce::Rectangle<float> (X, stripY, 32.0f, stripH),
                juce::Justification::centredLeft, false);
    g.drawText (axis == Axis::velocity ? "100" : "G9", juce::Rectangle<float> (X + tw - 32.0f, stripY, 32.0f, stripH),
                juce::Justification::centredRight, false);
}
} // namespace vantorel
