/*
 * Draws three oscillators as nodes with arrows for who modulates whom, above three chips that edit
 * the routing of the oscillator at oscIndex. The parameters are the only store: painting reads
 * them afresh, and a press or drag writes through setOwnParameter. zoneBounds is shared by
 * painting and hit testing, so chips and click areas match. Because the diagram also shows the
 * other two oscillators, poll compares all three with the last recorded values and repaints on a
 * difference.
 */
#include "ui/panel/CrossModMatrix.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Indexed by position throughout: 0 is the source, 1 the depth, 2 the destination.
constexpr const char* suffixes[] = { "-xmod-source", "-xmod-depth", "-xmod-dest" };
constexpr float nodeRadius = 9.0f;
constexpr juce::uint32 nodeFill = 0xff21252e;

// A point on a quadratic curve: t = 0 gives a, t = 1 gives b, and t = 0.5 gives a quarter of each
// end plus half of the control point c.
juce::Point<float> quadraticAt (juce::Point<float> a, juce::Point<float> c, juce::Point<float> b, float t)
{
    const auto u = 1.0f - t;
    return a * (u * u) + c * (2.0f * u * t) + b * (t * t);
}
} // namespace

CrossModMatrix::CrossModMatrix (juce::AudioProcessorValueTreeState& s, int index) : oscIndex (index), state (s) {}

CrossModMatrix::~CrossModMatrix() { stopTimer(); }

juce::StringArray CrossModMatrix::ownedParameterIds() const
{
    juce::StringArray ids;
    for (int n = 1; n <= 3; ++n)
        for (const auto* suffix : suffixes)
            ids.add ("osc" + juce::String (n) + suffix);
    return ids;
}

// k counts from 0 while the ids count from 1, so k = 0 reads "osc1". The result is null when the
// parameter does not exist.
juce::RangedAudioParameter* CrossModMatrix::parameterOf (int k, const char* suffix) const
{
    return state.getParameter ("osc" + juce::String (k + 1) + suffix);
}

int CrossModMatrix::choiceOf (int k) const
{
    const auto* p = parameterOf (k, suffixes[0]);
    // Three equal bins: 0.5 gives 1, and a full 1.0 gives 3, which the clamp brings back to 2.
    return p != nullptr ? std::clamp ((int) std::floor (p->getValue() * 3.0f), 0, 2) : 0;
}

int CrossModMatrix::sourceOf (int k) const
{
    const auto c = choiceOf (k);
    // Choice 1 is the next oscillator and choice 2 the previous one, wrapping round: for k = 2
    // they give 0 and 1. An oscillator never gets itself as source.
    return c == 0 ? -1 : (k + c) % 3;
}

float CrossModMatrix::depthOf (int k) const
{
    const auto* p = parameterOf (k, suffixes[1]);
    return p != nullptr ? p->getValue() : 0.0f;
}

bool CrossModMatrix::amOf (int k) const
{
    const auto* p = parameterOf (k, suffixes[2]);
    return p != nullptr && p->getValue() > 0.5f;
}

juce::Colour CrossModMatrix::modeColour (int k) const
{
    return dimIfModuleOff (this, amOf (k) ? palette.modAccent : palette.accent);
}

void CrossModMatrix::setOwnParameter (const char* suffix, float value)
{
    auto* p = parameterOf (oscIndex, suffix);
    if (p == nullptr)
        return;
    // The clamp matters for depth drags, where depthFromX can return values outside 0..1.
    setParameterAsGesture (*p, std::clamp (value, 0.0f, 1.0f));
    repaint();
}

// ---- layout ----

juce::Rectangle<int> CrossModMatrix::zoneBounds (int zone) const
{
    const auto w = getWidth(), h = getHeight();
    const auto s = std::min (h, 20);
    // A width of 206 gives chips of 66, 76 and 58 with two gaps of 3. The last chip takes what
    // rounding leaves over, so the row fills the width.
    const auto a = std::min (w, (w - 6) * 33 / 100);
    const auto g1 = std::min (w - a, 3);
    const auto r = w - a - g1;
    const auto b = std::min (r, (w - 6) * 38 / 100);
    const auto g2 = std::min (r - b, 3);
    switch (zone)
    {
        case 1: return { 0, h - s, a, s };
        case 2: return { a + g1, h - s, b, s };
        case 3: return { a + g1 + b + g2, h - s, r - b - g2, s };
        default: break;
    }
    return {};
}

int CrossModMatrix::zoneAt (juce::Point<int> p) const
{
    for (int z = 1; z <= 3; ++z)
        if (zoneBounds (z).contains (p))
            return z;
    // Also the answer for the gaps between chips, and for the whole diagram.
    return 0;
}

float CrossModMatrix::depthFromX (int x) const
{
    const auto zone = zoneBounds (2);
    // The 4 pixel inset on both sides matches the track drawn in paint, so the bar ends under the
    // pointer. The divisor is kept at 1 or more for very narrow chips.
    return (float) (x - (zone.getX() + 4)) / (float) std::max (1, std::max (0, zone.getWidth() - 8));
}

// ---- mouse ----

void CrossModMatrix::mouseMove (const juce::MouseEvent& e)
{
    const auto z = zoneAt (e.getPosition());
    if (z == hoverZone)
        return;
    hoverZone = z;
    setMouseCursor (z != 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void CrossModMatrix::mouseExit (const juce::MouseEvent&)
{
    if (hoverZone == 0)
        return;
    hoverZone = 0;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void CrossModMatrix::mouseDown (const juce::MouseEvent& e)
{
    pressedZone = zoneAt (e.getPosition());
    if (pressedZone != 0)
        repaint();
    switch (pressedZone)
    {
        // Steps through the three choices and writes the middle of the bin: going from 0 to 1
        // writes 1.5 / 3 = 0.5, which choiceOf reads back as 1.
        case 1: setOwnParameter (suffixes[0], ((float) ((choiceOf (oscIndex) + 1) % 3) + 0.5f) / 3.0f); break;
        case 2:
            // Set until the release, so the drag keeps adjusting the depth even when the pointer
            // leaves the chip.
            draggingDepth = true;
            setOwnParameter (suffixes[1], depthFromX (e.x));
            break;
        // The two values lie on either side of the 0.5 threshold in amOf.
        case 3: setOwnParameter (suffixes[2], amOf (oscIndex) ? 0.25f : 0.75f); break;
        default: break;
    }
}

void CrossModMatrix::mouseDrag (const juce::MouseEvent& e)
{
    if (draggingDepth)
        setOwnParameter (suffixes[1], depthFromX (e.x));
}

void CrossModMatrix::mouseUp (const juce::MouseEvent&)
{
    draggingDepth = false;
    if (pressedZone == 0)
        return;
    pressedZone = 0;
    repaint();
}

// ---- polling ----

void CrossModMatrix::visibilityChanged()
{
    if (!isVisible())
    {
        stopTimer();
        return;
    }
    // Recorded on showing, so that the next poll does not report changes made while hidden; the
    // repaint below already covers them.
    for (int k = 0; k < 3; ++k)
        shown[(size_t) k] = { choiceOf (k), depthOf (k), amOf (k) };
    const auto fps = std::min (FrameTimer::framesPerSecond(), 20);
    // Also keeps a rate of 0 from reaching the division.
    if (fps < 1)
        stopTimer();
    else
        startTimer (1000 / fps);
    repaint();
}

bool CrossModMatrix::poll()
{
    // The records stay untouched while off screen, so a change made meanwhile is still found by a
    // later poll.
    if (!isShownOnScreen (*this))
        return false;
    auto changed = false;
    for (int k = 0; k < 3; ++k)
    {
        const Shown now { choiceOf (k), depthOf (k), amOf (k) };
        auto& record = shown[(size_t) k];
        // Depth is compared with the last recorded value, not the last polled one, so a slow drift
        // adds up until it passes the threshold.
        if (now.source != record.source || now.am != record.am || std::abs (now.depth - record.depth) > 5e-4f)
        {
            record = now;
            changed = true;
        }
    }
    if (changed)
        repaint();
    return changed;
}

// ---- painting ----

void CrossModMatrix::paintLink (juce::Graphics& g, int k)
{
    // The arrow runs from source j to target k, and an oscillator without a source has none.
    const auto j = sourceOf (k);
    if (j < 0)
        return;

    const auto w = (float) getWidth();
    // The bottom 23 pixels belong to the chips and the gap above them. paint uses the same formula
    // for the nodes, so the arrows meet their edges.
    const auto v = (float) (std::max (0, getHeight() - 23) / 2);
    const auto diagram = (float) std::max (0, getHeight() - 23);
    const auto d = depthOf (k);
    const auto m = modeColour (k);
    const auto xs = ((float) j + 0.5f) * w / 3.0f, xt = ((float) k + 0.5f) * w / 3.0f;
    const auto lift = std::abs (xt - xs) * 0.06f;
    const auto mid = (xs + xt) / 2.0f;
    const auto own = k == oscIndex, outgoing = j == oscIndex && !own;

    float y0, apex, weight = 1.0f;
    if (own)
    {
        y0 = v - nodeRadius;
        // Smaller y is higher up. The maximum keeps half the line width plus 1.5 pixels between
        // the arc and the top edge, at the cost of a flatter arc in a low panel.
        apex = std::max (y0 - 3.0f - lift, (2.0f * d + 1.1f) / 2.0f + 1.5f);
    }
    else if (outgoing)
    {
        // Arrows leaving the own oscillator run below the nodes, apart from the incoming one
        // above, so a mutual pair stays readable.
        y0 = v + nodeRadius;
        apex = std::min (v + nodeRadius + 3.0f + lift, diagram - (1.4f * d + 0.9f) / 2.0f - 1.5f);
        weight = 0.7f;
    }
    else
    {
        y0 = v - nodeRadius;
        apex = std::max (2.0f, y0 - 3.0f - lift);
    }

    // A quadratic only reaches halfway to its control point, so the control is placed twice as far
    // out. With y0 = 20 and apex = 10 it lies at 0, and the curve's middle at 10.
    const juce::Point<float> a (xs, y0), b (xt, y0), control (mid, 2.0f * apex - y0);
    // Links between the other two oscillators are only a faint line, without head or depth.
    if (!own && !outgoing)
    {
        juce::Path p;
        p.startNewSubPath (a);
        p.quadraticTo (control, b);
        g.setColour (withAlpha255 (m, 0x24));
        g.strokePath (p, juce::PathStrokeType (0.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        return;
    }

    const auto moving = d > 0.001f;
    const auto L = (own ? 1.0f : 0.86f) * (moving ? 9.5f : 7.5f);
    auto tEnd = 0.0f;
    // Walks back from the tip until the head has room, so the shaft does not show through its
    // point. The head is cos(0.36) * L deep, about 8.9 for L = 9.5, and the shaft overlaps it by
    // up to about a pixel. If no point is far enough away, tEnd stays 0 and the shaft shrinks to
    // its start.
    for (int n = 1; n <= 48; ++n)
    {
        const auto t = 1.0f - (float) n / 48.0f;
        if (quadraticAt (a, control, b, t).getDistanceFrom (b) >= std::cos (0.36f) * L - 1.0f)
        {
            tEnd = t;
            break;
        }
    }

    // The shaft: the curve from 0 to tEnd, as the sub-curve of a quadratic.
    const auto c1 = a + (control - a) * tEnd;
    const auto e1 = quadraticAt (a, control, b, tEnd);
    juce::Path shaft;
    shaft.startNewSubPath (a);
    shaft.quadraticTo (c1, e1);

    // AM is drawn as dots, PM as a solid line, and both grow with depth. At zero depth either mode
    // falls through to the thin faint line.
    if (moving && amOf (k))
    {
        g.setColour (m.withAlpha (weight));
        const auto size = d * (own ? 2.4f : 1.8f) + (own ? 1.4f : 1.1f);
        for (int i = 1; i <= 12; ++i)
        {
            // Dots along the whole shaft.
            const auto t = tEnd * (float) i / 13.0f;
            const auto p = quadraticAt (a, control, b, t);
            g.fillEllipse (p.x - size / 2.0f, p.y - size / 2.0f, size, size);
        }
    }
    else if (moving)
    {
        g.setColour (m.withAlpha (weight));
        g.strokePath (shaft, juce::PathStrokeType (own ? 2.0f * d + 1.1f : 1.4f * d + 0.9f, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::butt));
    }
    else
    {
        g.setColour (m.withAlpha (0.42f * weight));
        g.strokePath (shaft, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    // A quadratic arrives at its end along the line from the control point, so this is the
    // direction the head must point in.
    const auto theta = std::atan2 (b.y - control.y, b.x - control.x);
    juce::Path head;
    head.addTriangle (b, b - juce::Point<float> (std::cos (theta - 0.36f), std::sin (theta - 0.36f)) * L,
                      b - juce::Point<float> (std::cos (theta + 0.36f), std::sin (theta + 0.36f)) * L);
    g.setColour (m.withAlpha (weight * (moving ? 1.0f : 0.42f)));
    g.fillPath (head);
}

void CrossModMatrix::paintChip (juce::Graphics& g, int zone, bool on)
{
    const auto r = zoneBounds (zone).toFloat();
    auto fill = dimIfModuleOff (this, palette.controlFill);
    // Pressed wins over hovered, since the pointer is normally over the chip for both.
    if (pressedZone == zone)
        fill = shade (fill, -themeMetrics.pressDarken);
    else if (hoverZone == zone)
        fill = shade (fill, themeMetrics.hoverLift);
    g.setColour (fill);
    g.fillRoundedRectangle (r, themeMetrics.controlCorner);
    g.setColour (dimIfModuleOff (this, toggleColour (this, on, hoverZone == zone)));
    g.drawRoundedRectangle (r.reduced (0.5f), themeMetrics.controlCorner, 1.0f);
}

void CrossModMatrix::paint (juce::Graphics& g)
{
    const auto o = oscIndex;
    // Later links cover earlier ones: first those not involving the own oscillator, then its
    // outgoing ones, and its incoming one on top. The nodes follow and cover the line ends.
    for (int k = 0; k < 3; ++k)
        if (k != o && sourceOf (k) != o)
            paintLink (g, k);
    for (int k = 0; k < 3; ++k)
        if (k != o && sourceOf (k) == o)
            paintLink (g, k);
    if (juce::isPositiveAndBelow (o, 3))
        paintLink (g, o);

    const auto w = (float) getWidth();
    const auto v = (float) (std::max (0, getHeight() - 23) / 2);
    g.setFont (namedFont (namedFontTab));
    for (int k = 0; k < 3; ++k)
    {
        const juce::Rectangle<float> node (((float) k + 0.5f) * w / 3.0f - nodeRadius, v - nodeRadius, 18.0f, 18.0f);
        g.setColour (juce::Colour (nodeFill));
        g.fillEllipse (node);

        auto number = palette.text;
        if (k == o)
        {
            g.setColour (accentFor (this));
            g.drawEllipse (node.reduced (0.7f), 1.4f);
        }
        else if (k == sourceOf (o))
        {
            g.setColour (modeColour (o).withMultipliedAlpha (0.9f));
            g.drawEllipse (node.reduced (0.5f), 1.0f);
        }
        else if (sourceOf (k) == o)
        {
            g.setColour (modeColour (k).withMultipliedAlpha (0.6f));
            g.drawEllipse (node.reduced (0.5f), 1.0f);
        }
        else
        {
            g.setColour (dimIfModuleOff (this, palette.outline));
            g.drawEllipse (node.reduced (0.5f), 1.0f);
            number = palette.textMuted;
        }
        g.setColour (dimIfModuleOff (this, number));
        g.drawText (juce::String (k + 1), node, juce::Justification::centred, false);
    }

    const auto choice = choiceOf (o);
    paintChip (g, 1, choice != 0);
    static const char* const choiceNames[] = { "OFF", "NEXT", "PREV" };
    g.setFont (namedFont (namedFontTab));
    g.setColour (dimIfModuleOff (this, choice != 0 ? palette.text : palette.textMuted));
    // choiceOf stays within 0..2 even for a missing parameter, which keeps this index inside the
    // three names.
    g.drawText (choiceNames[choice], zoneBounds (1), juce::Justification::centred, false);

    const auto depth = depthOf (o);
    paintChip (g, 2, depth > 0.0f);
    const auto zone = zoneBounds (2).toFloat();
    const juce::Rectangle<float> track (zone.getX() + 4.0f, zone.getBottom() - 7.0f, std::max (0.0f, zone.getWidth() - 8.0f), 3.0f);
    const auto barCorner = std::min (1.5f, themeMetrics.trackCorner);
    g.setColour (dimIfModuleOff (this, wellFillColour()));
    g.fillRoundedRectangle (track, barCorner);
    if (depth > 0.0f)
    {
        g.setColour (modeColour (o));
        // The filled width is the inverse of depthFromX: a 68 pixel track at depth 0.5 is filled
        // for 34 pixels.
        g.fillRoundedRectangle (track.withWidth (depth * track.getWidth()), barCorner);
    }
    g.setFont (namedFont (namedFontCaption));
    g.setColour (dimIfModuleOff (this, palette.textMuted));
    // Leaving out the lowest 9 pixels keeps the number 2 pixels clear of the track, which starts 7
    // above the bottom.
    g.drawText (juce::String (juce::roundToInt (depth * 100.0f)), zone.withHeight (std::max (0.0f, zone.getHeight() - 9.0f)),
                juce::Justification::centred, false);

    // Drawn as off in both modes; the text and its colour alone tell AM from PM.
    paintChip (g, 3, false);
    g.setFont (namedFont (namedFontTab));
    g.setColour (dimIfModuleOff (this, amOf (o) ? palette.modAccent : palette.accent));
    g.drawText (amOf (o) ? "AM" : "PM", zoneBounds (3), juce::Justification::centred, false);
}
} // namespace vantorel
