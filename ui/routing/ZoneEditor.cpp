#include "ui/routing/ZoneEditor.h"

#include "processor/VantorelProcessor.h"
#include "ui/effects/CardPainting.h"
#include "ui/routing/MidiNoteName.h"
#include "ui/routing/RoutingColours.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr int captionWidth = 46;
constexpr int trackLeft = 52;
constexpr int edgeGrab = 7;
constexpr int buttonWidth = 34;

float clamp01 (float v) { return juce::jlimit (0.0f, 1.0f, v); }

// Rounds to the nearest integer, halves to the even neighbour.
int roundEven (float v) { return (int) std::nearbyint (v); }

struct GridMark
{
    float position;
    juce::String label;
    bool emphasised;
};

std::vector<GridMark> gridMarks (ZoneEditor::Axis axis)
{
    std::vector<GridMark> marks;
    if (axis == ZoneEditor::Axis::Key)
        for (int note = 12; note <= 120; note += 12)
            marks.push_back ({ (float) note / 127.0f, "C" + juce::String (note / 12 - 1), note == 60 });
    else
        for (int percent : { 25, 50, 75 })
            marks.push_back ({ (float) percent / 100.0f, juce::String (percent), percent == 50 });
    return marks;
}
} // namespace

// Everything is laid out from the current size on each use, so resizing needs no hook.
struct ZoneEditor::Geometry
{
    int w = 0, h = 0;
    int header = 0, strip = 0, rows = 0;
    int trackX = 0, trackWidth = 0;
    int buttonX[2] {};
    int buttonHeight = 0;

    int rowTop (int i) const { return header + i * rows / numLayers; }
    int rowHeight (int i) const { return header + (i + 1) * rows / numLayers - rowTop (i); }
    juce::Rectangle<int> button (int index) const { return { buttonX[index], 1, buttonWidth, buttonHeight }; }
};

ZoneEditor::Geometry ZoneEditor::geometry() const
{
    Geometry g;
    g.w = getWidth();
    g.h = getHeight();
    g.header = std::min (g.h, 16);
    g.strip = std::min (g.h - g.header, 13);
    g.rows = g.h - g.header - g.strip;
    g.trackX = std::min (g.w, trackLeft) + 4;
    g.trackWidth = std::max (0, g.w - std::min (g.w, trackLeft) - 8);
    const int bx = g.w >= 5 ? g.w - 4 : 0;
    g.buttonX[0] = bx - 70 + 2;
    g.buttonX[1] = bx - 34 + 2;
    g.buttonHeight = std::max (0, g.h < 16 ? g.h - 2 : 14);
    return g;
}

//==============================================================================
ZoneEditor::ZoneEditor (VantorelProcessor& p, juce::AudioProcessorValueTreeState& state)
    : processor (p), parameters (state),
      layers { { { "osc1", "OSC 1" }, { "osc2", "OSC 2" }, { "osc3", "OSC 3" }, { "noise", "NOISE 1" },
                 { "noise2", "NOISE 2" }, { "noise3", "NOISE 3" }, { "sub", "SUB" } } }
{
    for (const auto& layer : layers)
        for (const char* suffix : { "-key-low", "-key-high", "-vel-low", "-vel-high" })
        {
            const auto id = layer.id + suffix;
            if (auto* parameter = parameters.getParameter (id))
                attachments[id] = std::make_unique<juce::ParameterAttachment> (
                    *parameter, [this] (float) { repaint(); }, nullptr);
        }
    startAtFrameRate();
}

ZoneEditor::~ZoneEditor()
{
    stopTimer();
}

juce::String ZoneEditor::zoneId (int layer, bool high) const
{
    const char* suffix = axis == Axis::Key ? (high ? "-key-high" : "-key-low") : (high ? "-vel-high" : "-vel-low");
    return layers[(size_t) layer].id + suffix;
}

juce::RangedAudioParameter* ZoneEditor::zoneParameter (int layer, bool high) const
{
    return parameters.getParameter (zoneId (layer, high));
}

juce::ParameterAttachment* ZoneEditor::attachmentFor (const juce::String& parameterId) const
{
    const auto found = attachments.find (parameterId);
    return found == attachments.end() ? nullptr : found->second.get();
}

float ZoneEditor::zoneValue (int layer, bool high) const
{
    if (auto* parameter = zoneParameter (layer, high))
        return parameter->getValue();
    return high ? 1.0f : 0.0f;
}

void ZoneEditor::writeZoneValue (int layer, bool high, float value)
{
    const auto id = zoneId (layer, high);
    auto* attachment = attachmentFor (id);
    auto* parameter = parameters.getParameter (id);
    if (attachment != nullptr && parameter != nullptr)
        attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (clamp01 (value)));
}

bool ZoneEditor::layerIsOn (int layer) const
{
    if (auto* parameter = parameters.getParameter (layers[(size_t) layer].id + "-on"))
        return parameter->getValue() > 0.5f;
    return true;
}

juce::Rectangle<int> ZoneEditor::laneArea (int layer) const
{
    const auto g = geometry();
    const int i = juce::jlimit (0, numLayers - 1, layer);
    return { g.trackX, g.rowTop (i) + 2, g.trackWidth, std::max (0, g.rowHeight (i) - 4) };
}

float ZoneEditor::trackPosition (int x) const
{
    const auto g = geometry();
    if (g.trackWidth == 0)
        return 0.0f;
    return clamp01 ((float) (x - std::min (g.w, trackLeft) - 4) / (float) g.trackWidth);
}

int ZoneEditor::axisButtonAt (juce::Point<int> position) const
{
    const auto g = geometry();
    for (int b = 0; b < 2; ++b)
        if (position.x >= g.buttonX[b] && position.x < g.buttonX[b] + buttonWidth && position.y >= 1
            && position.y <= g.buttonHeight)
            return b;
    return -1;
}

ZoneEditor::ZoneHit ZoneEditor::zoneAt (juce::Point<int> position) const
{
    const auto g = geometry();
    const int x = position.x, y = position.y;
    ZoneHit hit;
    if (x < 0 || x >= g.w)
        return hit;
    for (int i = 0; i < numLayers && hit.layer < 0; ++i)
        if (g.rowTop (i) <= y && y < g.rowTop (i) + g.rowHeight (i))
            hit.layer = i;
    if (hit.layer < 0)
        return hit;

    const int lowX = g.trackX + roundEven ((float) g.trackWidth * zoneValue (hit.layer, false));
    const int highX = g.trackX + roundEven ((float) g.trackWidth * zoneValue (hit.layer, true));
    const int toLow = std::abs (x - lowX), toHigh = std::abs (x - highX);
    if (toLow < edgeGrab || toHigh < edgeGrab)
        hit.part = toHigh < toLow ? ZonePart::HighEdge : ZonePart::LowEdge;
    else if (lowX < x && x < highX)
        hit.part = ZonePart::Body;
    return hit;
}

juce::String ZoneEditor::valueText (float value) const
{
    const float v = clamp01 (value);
    if (axis == Axis::Velocity)
        return juce::String (roundEven (v * 100.0f));
    return midiNoteName (roundEven (v * 127.0f));
}

int ZoneEditor::markerValues (float* out, int max) const
{
    if (max <= 0 || out == nullptr)
        return 0;
    const auto& snapshot = processor.getEditorSnapshot();
    const int n = std::min ({ snapshot.getMarkerCount(), max, (int) maxMarkers });
    int count = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto marker = snapshot.getMarker (k);
        const float v = clamp01 (axis == Axis::Key ? marker.keyPosition : marker.velocity);
        bool known = false;
        for (int j = 0; j < count && ! known; ++j)
            known = std::abs (out[j] - v) <= 1.0e-4f;
        if (! known)
            out[count++] = v;
    }
    return count;
}

//==============================================================================
void ZoneEditor::mouseMove (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    const auto hit = zoneAt (position);
    if (axisButtonAt (position) >= 0)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (hit.part == ZonePart::LowEdge || hit.part == ZonePart::HighEdge)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (hit.part == ZonePart::Body)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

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
    hoverPart = ZonePart::None;
    repaint();
}

void ZoneEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();
    if (const int button = axisButtonAt (position); button >= 0)
    {
        const auto chosen = button == 0 ? Axis::Key : Axis::Velocity;
        if (chosen != axis)
        {
            axis = chosen;
            repaint();
        }
        return;
    }

    const auto hit = zoneAt (position);
    if (hit.layer < 0 || hit.part == ZonePart::None)
        return;

    dragLayer = hit.layer;
    dragPart = hit.part;
    grabPosition = trackPosition (position.x);
    grabLow = zoneValue (dragLayer, false);
    grabHigh = zoneValue (dragLayer, true);
    for (bool high : { false, true })
        if (auto* attachment = attachmentFor (zoneId (dragLayer, high)))
            attachment->beginGesture();
}

void ZoneEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (dragLayer < 0)
        return;
    const float p = trackPosition (event.getPosition().x);
    switch (dragPart)
    {
        case ZonePart::LowEdge:
            writeZoneValue (dragLayer, false, std::min (zoneValue (dragLayer, true), p));
            break;
        case ZonePart::HighEdge:
            writeZoneValue (dragLayer, true, std::max (zoneValue (dragLayer, false), p));
            break;
        case ZonePart::Body:
        {
            const float d = std::max (-grabLow, std::min (1.0f - grabHigh, p - grabPosition));
            writeZoneValue (dragLayer, false, grabLow + d);
            writeZoneValue (dragLayer, true, grabLow + d + (grabHigh - grabLow));
            break;
        }
        case ZonePart::None:
            break;
    }
}

void ZoneEditor::endDrag()
{
    if (dragLayer < 0)
        return;
    for (bool high : { false, true })
        if (auto* attachment = attachmentFor (zoneId (dragLayer, high)))
            attachment->endGesture();
    dragLayer = -1;
    dragPart = ZonePart::None;
}

void ZoneEditor::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void ZoneEditor::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto hit = zoneAt (event.getPosition());
    if (hit.layer < 0)
        return;
    // The second press opened a drag; closing it first keeps the host's gestures paired.
    endDrag();
    for (bool high : { false, true })
        if (auto* attachment = attachmentFor (zoneId (hit.layer, high)))
        {
            attachment->beginGesture();
            writeZoneValue (hit.layer, high, high ? 1.0f : 0.0f);
            attachment->endGesture();
        }
}

//==============================================================================
void ZoneEditor::paint (juce::Graphics& g)
{
    const auto accent = accentFor (*this);
    const auto geo = geometry();
    const auto text = routingColours::text();
    const auto dimText = routingColours::dimText();

    if (lastNote >= 0)
    {
        g.setColour (text.withAlpha (0.85f));
        g.setFont (namedFont (namedFontControl));
        g.drawText (upperCased (midiNoteName (lastNote)), 4, 0, geo.w >= 5 ? geo.w - 4 : 0, geo.header,
                    juce::Justification::centredLeft);
    }

    for (int b = 0; b < 2; ++b)
    {
        const auto area = geo.button (b).toFloat();
        const bool shown = (b == 0) == (axis == Axis::Key);
        const float corner = routingColours::chipCornerRadius();
        if (shown)
        {
            fillCard (g, area, corner);
            drawTintedFrame (g, area, accent, corner, 0.0f);
            g.setColour (legibleOn (accent, cardFillColour()));
        }
        else
        {
            g.setColour (dimText);
        }
        g.setFont (fontFor (8.0f, shown, 0.0f, 1));
        g.drawText (b == 0 ? "KEY" : "VEL", area, juce::Justification::centred);
    }

    const auto marks = gridMarks (axis);
    const float X = (float) geo.trackX, tw = (float) geo.trackWidth;
    for (int i = 0; i < numLayers; ++i)
    {
        const float e = layerIsOn (i) ? 1.0f : 0.4f;
        const auto track = laneArea (i).toFloat();
        const float Y = track.getY(), th = track.getHeight();

        g.setColour (dimText.withAlpha (e));
        g.setFont (fontFor (8.5f, false, 0.0f, 1));
        g.drawText (upperCased (layers[(size_t) i].caption), 0, geo.rowTop (i), captionWidth, geo.rowHeight (i),
                    juce::Justification::centredRight);

        paintInsetPanel (g, track, routingColours::chipCornerRadius());

        for (const auto& mark : marks)
        {
            g.setColour (routingColours::outline().withAlpha ((mark.emphasised ? 0.75f : 0.35f) * e));
            g.fillRect (juce::Rectangle<float> (X + tw * mark.position, Y + 1.0f, mark.emphasised ? 1.4f : 1.0f,
                                                th - 2.0f));
        }

        const float lo = zoneValue (i, false), hi = zoneValue (i, true);
        const float R = X + tw * clamp01 (lo), S = X + tw * clamp01 (hi);
        if (R < S)
        {
            const bool full = lo <= 0.001f && hi >= 0.999f;
            const float a = full ? 0.22f : 0.5f;
            const float corner = routingColours::barCornerRadius();
            const juce::Rectangle<float> zone (R, Y + 1.0f, S - R, th - 2.0f);
            g.setGradientFill (juce::ColourGradient::vertical (accent.withAlpha (a * e * 1.25f), zone.getY(),
                                                               accent.withAlpha (a * e * 0.75f),
                                                               zone.getBottom()));
            g.fillRoundedRectangle (zone, corner);
            g.setColour (accent.withAlpha ((full ? 0.35f : 0.9f) * e));
            g.drawRoundedRectangle (R + 0.5f, Y + 1.5f, std::max (0.0f, S - R - 1.0f), std::max (0.0f, th - 3.0f),
                                    corner, 1.0f);

            if (i == hoverLayer || i == dragLayer)
            {
                const auto part = i == dragLayer ? dragPart : hoverPart;
                const float lowWidth = part == ZonePart::LowEdge ? 3.0f : 2.0f;
                const float highWidth = part == ZonePart::HighEdge ? 3.0f : 2.0f;
                g.setColour (part == ZonePart::LowEdge ? text : accent);
                g.fillRect (juce::Rectangle<float> (R, Y + 1.0f, lowWidth, th - 2.0f));
                g.setColour (part == ZonePart::HighEdge ? text : accent);
                g.fillRect (juce::Rectangle<float> (S - highWidth, Y + 1.0f, highWidth, th - 2.0f));

                g.setColour (text.withAlpha ((juce::uint8) 217));
                g.setFont (fontFor (8.0f, true, 0.0f, 1));
                const bool inside = S - R >= 78.0f;
                const juce::Rectangle<float> lowCell (inside ? R + 4.0f : R - 40.0f, Y + 1.0f, 36.0f, th - 2.0f);
                const juce::Rectangle<float> highCell (inside ? S - 40.0f : S + 4.0f, Y + 1.0f, 36.0f, th - 2.0f);
                g.drawText (upperCased (valueText (lo)), lowCell,
                            inside ? juce::Justification::centredLeft : juce::Justification::centredRight);
                g.drawText (upperCased (valueText (hi)), highCell,
                            inside ? juce::Justification::centredRight : juce::Justification::centredLeft);
            }
        }
        else
        {
            g.setColour (dimText.withAlpha (0.7f * e));
            g.setFont (namedFont (namedFontFootnote));
            g.drawText (upperCased ("silent"), track, juce::Justification::centred);
        }
    }

    float values[maxMarkers];
    const int count = markerValues (values, maxMarkers);
    g.setColour (text.withAlpha ((juce::uint8) 191));
    for (int k = 0; k < count; ++k)
    {
        const float x = X + tw * values[k];
        g.fillRect (juce::Rectangle<float> (x - 0.5f, (float) geo.header, 1.0f, (float) geo.rows));
        g.fillRect (juce::Rectangle<float> (x - 1.5f, (float) (geo.header + geo.rows), 3.0f, 3.0f));
    }

    const float stripHeight = (float) std::min (geo.h, 13);
    const float stripY = (float) geo.h - stripHeight;
    g.setFont (fontFor (7.5f, false, 0.0f, 1));
    for (const auto& mark : marks)
    {
        g.setColour (text.withAlpha (mark.emphasised ? 0.55f : 0.32f));
        g.drawText (upperCased (mark.label), juce::Rectangle<float> (X + tw * mark.position - 16.0f, stripY, 32.0f, stripHeight),
                    juce::Justification::centred);
    }
    g.setColour (text.withAlpha ((juce::uint8) 82));
    const bool key = axis == Axis::Key;
    g.drawText (upperCased (key ? "C" + juce::String (-1) : "0"), juce::Rectangle<float> (X, stripY, 32.0f, stripHeight),
                juce::Justification::centredLeft);
    g.drawText (upperCased (key ? "G" + juce::String (9) : "100"),
                juce::Rectangle<float> (X + tw - 32.0f, stripY, 32.0f, stripHeight),
                juce::Justification::centredRight);
}

//==============================================================================
void ZoneEditor::onFrame()
{
    if (! isVisible() || ! isShowing())
        return;

    float values[maxMarkers];
    const int count = markerValues (values, maxMarkers);
    double sum = count;
    for (int k = 0; k < count; ++k)
        sum += (k + 1) * (double) values[k];

    const auto& snapshot = processor.getEditorSnapshot();
    const int n = std::min (snapshot.getMarkerCount(), (int) maxMarkers);
    int notes[maxMarkers];
    int noteCount = 0;
    for (int k = 0; k < n; ++k)
    {
        const int note = juce::jlimit (0, 127, roundEven (snapshot.getMarker (k).keyPosition * 127.0f));
        if (std::find (notes, notes + noteCount, note) == notes + noteCount)
            notes[noteCount++] = note;
    }

    for (int k = 0; k < noteCount; ++k)
        if (std::find (lastNotes, lastNotes + lastNoteCount, notes[k]) == lastNotes + lastNoteCount)
            lastNote = notes[k];
    std::copy (notes, notes + noteCount, lastNotes);
    lastNoteCount = noteCount;

    const double signature = lastNote * 1000.0 + sum;
    if (std::abs (signature - markerSignature) < 0.0005)
        return;
    markerSignature = signature;
    repaint();
}
} // namespace vantorel
