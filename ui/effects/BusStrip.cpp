/*
 * Draws a row of vertical faders bound to host parameters, followed by one column with two return
 * meters. Mouse handlers write to the parameter and leave the drawn level alone; the frame
 * callback then polls parameters and meters, copies noticeable changes into the shown values and
 * asks for a repaint. Changes from the mouse, the host or automation therefore reach the screen by
 * the same path. Hit testing and painting share the same column geometry, so a change to it moves
 * both together.
 */
#include "ui/effects/BusStrip.h"

#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
// An upward drag of 30 pixels raises the normalised value by 30 / 120 = 0.25.
constexpr float dragSpan = 120.0f; // pixels for the whole range
constexpr int trackTop = 6;
// The value row takes at most 11 pixels and the caption row at most 13, which together make these
// 24.
constexpr int captionRows = 24;

int valueRowHeight (int h) { return juce::jmin (h, 11); }
} // namespace

BusStrip::BusStrip (VantorelProcessor& p, const std::vector<FaderSpec>& specs) : processor (p)
{
    // A spec whose parameter is not found is left out, so fader indices refer to this list and may
    // differ from positions in specs.
    for (const auto& spec : specs)
        if (auto* parameter = processor.getParameterState().getParameter (spec.paramId))
            faders.push_back ({ parameter, spec.label, spec.colour, parameter->getValue() });

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    startAtFrameRate();
}

BusStrip::~BusStrip()
{
    // Ends the frame callbacks before the faders and meters they use are destroyed.
    stopTimer();
}

// The colours are copied as ARGB numbers at the time of the call, so a strip built from them keeps
// these colours when the palette changes later.
std::vector<BusStrip::FaderSpec> BusStrip::rackFaders()
{
    // coral is the warm accent, steel the curve line colour of the palette
    return { { "fx-send", "SEND", palette.curveLine.getARGB() },
             { "fx-lane-a", "BUS A", palette.modAccent.getARGB() },
             { "fx-lane-b", "BUS B", defaultAccent.getARGB() },
             { "fx-feedback", "FEEDBK", palette.accentWarm.getARGB() },
             { "fx-duck", "DUCK", palette.signalAccent.getARGB() },
             { "fx-dry-level", "DRY", palette.curveLine.getARGB() } };
}

int BusStrip::columnWidth() const
{
    // One extra column is reserved for the return meters. Six faders in 210 pixels give 210 / 7 =
    // 30 each; in 420 pixels the result of 60 is capped at 56. An empty strip still yields 1, so
    // the width is never zero.
    int u = getWidth() / juce::jmax ((int) faders.size() + 1, 1);
    if (u < 2)
        u = 1;
    return juce::jmin (u, 56);
}

int BusStrip::trackHeight() const
{
    const int h = getHeight();
    // The 12 pixels are the 6 above the track and 6 between it and the text. A height of 120 gives
    // 120 - 24 - 12 = 84; a very low strip gives 0 rather than a negative height.
    return juce::jmax (0, h - juce::jmin (h, captionRows) - 12);
}

int BusStrip::trackCentre (int index) const
{
    const int u = columnWidth();
    // Leaves equal margins around a middle piece of 5 or 6 pixels and takes the centre of that
    // piece. With u = 56 the margin is 25 and the piece 6, so index 2 gives 112 + 25 + 3 = 140.
    return u * index + (u - 5) / 2 + (u - 2 * ((u - 5) / 2)) / 2;
}

int BusStrip::faderAt (juce::Point<int> position) const
{
    const int u = columnWidth();
    if (position.x < 0 || position.y >= getHeight())
        return -1;
    // Each column includes its left edge but not its right one: at a width of 56, x = 56 belongs
    // to fader 1. The return column matches no fader and gives -1.
    for (int i = 0; i < (int) faders.size(); ++i)
        if (u * i <= position.x && position.x < u * (i + 1))
            return i;
    return -1;
}

void BusStrip::mouseMove (const juce::MouseEvent& e)
{
    const int i = faderAt (e.getPosition());
    if (i != hoverIndex)
    {
        hoverIndex = i;
        repaint();
    }
}

void BusStrip::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex >= 0)
    {
        hoverIndex = -1;
        repaint();
    }
}

void BusStrip::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the faders leaves -1 here, which makes the drag and release handlers ignore
    // the rest of that press.
    dragIndex = faderAt (e.getPosition());
    if (dragIndex < 0)
        return;

    auto* parameter = faders[(size_t) dragIndex].parameter;
    dragStartValue = parameter->getValue();
    dragPointer.begin (e, true);
    // Opens the host gesture that mouseUp() closes, so the host can treat the whole drag as one
    // edit.
    parameter->beginChangeGesture();
    if (onPress)
        onPress();
    repaint();
}

void BusStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragIndex < 0)
        return;
    const auto p = dragPointer.follow (e, dragSpan);
    // Screen y grows downwards, hence the subtraction. The drag is relative to the value at the
    // press: from 0.4, moving 60 pixels up gives 0.4 + 0.5 = 0.9, and the fader does not jump to
    // the pointer.
    const float v = juce::jlimit (0.0f, 1.0f, dragStartValue - (p.y - dragPointer.startPosition().y) / dragSpan);
    faders[(size_t) dragIndex].parameter->setValueNotifyingHost (v);
}

void BusStrip::mouseUp (const juce::MouseEvent&)
{
    if (dragIndex < 0)
        return;
    faders[(size_t) dragIndex].parameter->endChangeGesture();
    dragIndex = -1;
    repaint();
}

void BusStrip::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int i = faderAt (e.getPosition());
    if (i < 0)
        return;
    if (onPress)
        onPress();
    auto* parameter = faders[(size_t) i].parameter;
    // JUCE sends the double-click after the second release, when that press's gesture has ended,
    // so the reset needs a begin and end of its own.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();
}

void BusStrip::onFrame()
{
    // Shown values stand still while the strip is off screen and catch up on the first frame after
    // it returns.
    if (! isShownOnScreen (*this))
        return;

    bool changed = false;
    for (auto& fader : faders)
    {
        const float v = fader.parameter->getValue();
        // The comparison is with the value last drawn, so slow drift adds up until it passes the
        // threshold and is not lost.
        if (std::abs (v - fader.shownValue) > 0.0005f)
        {
            fader.shownValue = v;
            changed = true;
        }
    }

    for (int b = 0; b < 2; ++b)
    {
        float target = processor.getBusMeter (b);
        // A falling meter covers 28 percent of the gap per frame: from 1.0 towards 0 it shows
        // 0.72, then about 0.52.
        if (! (target > shownMeters[b]))
            target = shownMeters[b] * 0.72f + target * 0.28f; // falls smoothly, rises at once
        // Very small steps are dropped, so repaints stop once a fall has nearly settled.
        if (std::abs (target - shownMeters[b]) > 0.002f)
        {
            shownMeters[b] = target;
            changed = true;
        }
    }

    if (changed)
        repaint();
}

void BusStrip::paint (juce::Graphics& g)
{
    for (int i = 0; i < (int) faders.size(); ++i)
        paintFader (g, i);
    paintReturn (g);
}

void BusStrip::paintFader (juce::Graphics& g, int i) const
{
    const auto& fader = faders[(size_t) i];
    const int u = columnWidth(), t = trackHeight(), h = getHeight();
    const float cx = (float) trackCentre (i);
    const bool highlighted = i == dragIndex || i == hoverIndex;
    const juce::Colour c (fader.colour);
    const float corner = juce::jmin (2.5f, themeMetrics.trackCorner);

    g.setColour (wellFillColour());
    g.fillRoundedRectangle (cx - 2.5f, (float) trackTop, 5.0f, (float) t, corner);
    g.setColour (withAlpha255 (palette.cardEdge, 115));
    g.drawRoundedRectangle (cx - 2.0f, 6.5f, 4.0f, (float) juce::jmax (0, t - 1), corner, 1.0f);

    const float level = (float) t * fader.shownValue;
    // The fill grows up from the track's bottom: with a track of 84 and a value of 0.5, y0 is 90 -
    // 42 = 48. The handle is centred on this line.
    const float y0 = (float) (trackTop + t) - level;
    if (level > 1.0f)
    {
        g.setGradientFill (gradientBetween (withAlphaFraction (c, highlighted ? 0.95f : 0.78f), { cx, y0 },
                                            withAlphaFraction (c, 0.28f), { cx, y0 + level }));
        g.fillRoundedRectangle (cx - 1.5f, y0, 3.0f, level, juce::jmin (1.5f, themeMetrics.trackCorner));
    }

    g.setColour (withAlpha255 (juce::Colours::black, 76));
    g.fillRoundedRectangle (cx - 12.5f, y0 - 3.5f, 25.0f, 9.0f, 4.0f);
    g.setColour (withAlpha255 (palette.text, highlighted ? 255 : 219));
    g.fillRoundedRectangle (cx - 12.0f, y0 - 4.0f, 24.0f, 8.0f, 4.0f);
    g.setColour (c);
    g.fillRect (cx - 8.0f, y0 - 0.75f, 16.0f, 1.5f);

    const int valueRow = valueRowHeight (h);
    // Text rows stack from the bottom edge, and the caption gets only what the value row leaves: a
    // height of 15 gives 11 for the value and 4 for the caption.
    const int captionRow = juce::jmin (h - valueRow, 13);
    g.setFont (namedFont (namedFontChip));
    g.setColour (highlighted ? palette.text : withAlpha255 (palette.textMuted, 184));
    g.drawText (fader.label.toUpperCase(), u * i, h - valueRow - captionRow, u, captionRow,
                juce::Justification::centred, false);

    g.setFont (namedFont (namedFontCaption));
    g.setColour (withAlphaFraction (c, i == dragIndex ? 0.95f : 0.55f));
    g.drawFittedText (fader.parameter->getCurrentValueAsText().toUpperCase(), u * i, h - valueRow, u, valueRow,
                      juce::Justification::centred, 1, 0.6f);
}

void BusStrip::paintReturn (juce::Graphics& g) const
{
    const int u = columnWidth(), t = trackHeight(), h = getHeight(), n = (int) faders.size();
    const int x0 = u * n + 9;
    // Two bars with a gap of 4 fill the column inside margins of 9: u = 56 gives (38 - 4) / 2 =
    // 17. Narrow columns fall back to bars of 4 pixels.
    int bw = (juce::jmax (0, u - 18) - 4) / 2;
    if (bw < 5)
        bw = 4;

    const juce::Colour busColours[2] = { palette.modAccent, defaultAccent };
    const char* const busLabels[2] = { "A", "B" };
    g.setFont (namedFont (namedFontCaption));

    for (int b = 0; b < 2; ++b)
    {
        const float x = (float) (x0 + (bw + 4) * b);
        g.setColour (wellFillColour());
        g.fillRoundedRectangle (x, (float) trackTop, (float) bw, (float) t,
                                juce::jmin ((float) bw / 2.0f, themeMetrics.trackCorner));
        g.setColour (withAlpha255 (palette.cardEdge, 89));
        g.drawRoundedRectangle (x + 0.5f, 6.5f, (float) juce::jmax (0, bw - 1), (float) juce::jmax (0, t - 1),
                                juce::jmin ((float) bw / 2.0f, themeMetrics.trackCorner), 1.0f);

        const float level = juce::jlimit (0.0f, 1.0f, shownMeters[b]);
        if (level > 0.002f)
        {
            // The gradient spans the whole track and not just the filled part, so the warm colour
            // at the top shows only as the level climbs towards it.
            g.setGradientFill (gradientBetween (withAlpha255 (palette.accentWarm, 242), { x, (float) trackTop },
                                                withAlpha255 (busColours[b], 230), { x, (float) (trackTop + t) }));
            g.fillRoundedRectangle (x + 1.5f, 7.5f + (1.0f - level) * (float) (t - 3), (float) juce::jmax (0, bw - 3),
                                    level * (float) (t - 3),
                                    juce::jmin ((float) (bw - 3) / 2.0f, themeMetrics.trackCorner));
        }

        g.setColour (withAlpha255 (busColours[b], 166));
        g.drawText (busLabels[b], juce::Rectangle<float> (x, (float) (trackTop + t), (float) bw, 13.0f),
                    juce::Justification::centred, false);
    }

    g.setColour (withAlpha255 (palette.textMuted, 102));
    g.drawText ("RETURN", u * n, h - valueRowHeight (h), u, valueRowHeight (h), juce::Justification::centred, false);
}
} // namespace vantorel
