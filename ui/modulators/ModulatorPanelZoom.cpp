/*
 * Maps the visible stretch of the shown envelope to a thumb in a track, and pointer positions back
 * to a scroll start. The rectangles all derive from zoomBarBounds, and painting and hit testing
 * share them, so the two agree at any panel size. A press is tried on the end buttons, then on the
 * track, and scrolls the model, which holds the position; the thumb is recomputed from it on each
 * call. zoomBarDragging and zoomBarGrab record a press that took hold of the thumb.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "ui/modulators/CurvePainting.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/toolkit/Theme.h"

#include <algorithm>
#include <cmath>

// The zoom bar along the bottom of an envelope canvas: a scroll track with a thumb and two end
// buttons that jump to the start and the end of the envelope.

namespace vantorel
{
namespace
{
constexpr int barHeight = 11;
constexpr int button = 11;
} // namespace

EnvelopeCurveModel* ModulatorPanel::shownEnvelope() const
{
    const auto* page = shownPage();
    // The cast yields null for a page with another kind of model, so callers treat null as having
    // no zoom bar.
    return page != nullptr ? dynamic_cast<EnvelopeCurveModel*> (page->model.get()) : nullptr;
}

juce::Rectangle<int> ModulatorPanel::zoomBarBounds() const
{
    const auto inner = canvasInnerArea();
    // An empty rectangle switches the whole bar off, since it contains no point and paintZoomBar
    // returns on it.
    if (shownEnvelope() == nullptr || inner.getHeight() <= 33)
        return {};
    return {inner.getX(), inner.getBottom() - barHeight, inner.getWidth(), barHeight};
}

int ModulatorPanel::zoomBarButtonAt (juce::Point<int> p) const
{
    const auto bar = zoomBarBounds();
    // From 38 pixels on, the two buttons leave at least 38 - 22 = 16 pixels of track, the minimum
    // thumb width. zoomBarTrack and paintZoomBar must keep the same limit.
    if (bar.getWidth() <= 37 || !bar.contains (p))
        return -1;
    if (p.x < bar.getX() + button)
        return 0;
    if (p.x >= bar.getRight() - button)
        return 1;
    return -1;
}

juce::Rectangle<int> ModulatorPanel::zoomBarTrack() const
{
    const auto bar = zoomBarBounds();
    return bar.getWidth() > 37 ? bar.reduced (button, 0) : bar;
}

juce::Rectangle<int> ModulatorPanel::zoomBarThumb() const
{
    const auto* model = shownEnvelope();
    const auto track = zoomBarTrack();
    if (model == nullptr || track.isEmpty())
        return {};
    const float span = model->shownSpan();
    const float length = std::max (model->scrollLength(), 0.0001f);
    // With a 200 pixel track, a span of 0.5 and a length of 2, the thumb is 50 wide. A start of
    // 0.75 out of 1.5 then puts it 75 pixels into the track.
    const int width = std::max (16, (int) std::round (track.getWidth() * std::clamp (span / length, 0.0f, 1.0f)));
    const float fraction = std::clamp (model->shownStart() / std::max (length - span, 0.0001f), 0.0f, 1.0f);
    const int x = track.getX() + (int) std::round (std::max (track.getWidth() - width, 0) * fraction);
    return {x, track.getY(), width, track.getHeight()};
}

bool ModulatorPanel::isZoomedIn() const
{
    const auto* model = shownEnvelope();
    // The margin keeps rounding noise from counting a fully shown envelope as zoomed.
    return model != nullptr && model->shownSpan() + 0.0001f < model->scrollLength();
}

// Inverse of zoomBarThumb: x is the wanted left edge of the thumb, relative to the track. With 150
// free pixels and a scroll range of 1.5, x = 75 scrolls to 0.75.
void ModulatorPanel::dragZoomBarTo (int x)
{
    auto* model = shownEnvelope();
    const auto track = zoomBarTrack();
    const int free = track.getWidth() - zoomBarThumb().getWidth();
    if (model == nullptr || track.isEmpty() || free <= 0)
        return;
    const float range = std::max (model->scrollLength() - model->shownSpan(), 0.0f);
    model->scrollTo ((float) juce::jlimit (0, free, x) / (float) free * range);
    refreshToolState();
    repaint (canvasBounds());
}

// Returns true when the press is used up, which includes presses on the bar while everything is
// shown and nothing can scroll.
bool ModulatorPanel::zoomBarMouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    if (e.mods.isRightButtonDown())
        return false;
    if (const int part = zoomBarButtonAt (pos); part >= 0)
    {
        if (auto* model = shownEnvelope(); model != nullptr && isZoomedIn())
        {
            model->scrollTo (part == 0 ? 0.0f : std::max (model->scrollLength() - model->shownSpan(), 0.0f));
            refreshToolState();
            repaint (canvasBounds());
        }
        return true;
    }
    const auto track = zoomBarTrack();
    if (track.isEmpty() || !track.contains (pos))
        return false;
    if (!isZoomedIn())
        return true;
    zoomBarDragging = true;
    const auto thumb = zoomBarThumb();
    if (thumb.contains (pos))
        zoomBarGrab = pos.x - thumb.getX();
    else
    {
        // A press beside the thumb centres it under the pointer, and the grab offset matches that
        // centre so a following drag starts without a jump.
        zoomBarGrab = thumb.getWidth() / 2;
        dragZoomBarTo (pos.x - track.getX() - thumb.getWidth() / 2);
    }
    repaint (canvasBounds());
    return true;
}

void ModulatorPanel::paintZoomBar (juce::Graphics& g)
{
    const auto bar = zoomBarBounds();
    const auto thumb = zoomBarThumb();
    if (bar.isEmpty() || thumb.isEmpty())
        return;
    const float a = zoomBarDragging ? 0.62f : overZoomBar ? 0.45f : overCanvas ? 0.28f : 0.18f;
    const auto ink = palette.text;
    g.setColour (ink.withAlpha ((juce::uint8) 18));
    g.fillRect (zoomBarTrack());
    g.setColour (ink.withAlpha (a));
    g.fillRect (thumb);

    if (bar.getWidth() < 38)
        return;
    const float m = (float) (bar.getY() + barHeight / 2);
    const juce::PathStrokeType stroke (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    for (int part = 0; part < 2; ++part)
    {
        g.setColour (ink.withAlpha (hoverZoomPart == part ? 0.8f : a + 0.1f));
        juce::Path chevrons;
        // The offsets are measured inwards from the bar's own end, two chevrons for each button.
        for (const float tipOffset : {part == 0 ? 2.5f : 3.5f, part == 0 ? 6.0f : 7.0f})
        {
            // Pointing outwards: the tip faces the bar's end.
            const float tip = part == 0 ? bar.getX() + tipOffset : bar.getRight() - tipOffset;
            const float back = part == 0 ? tip + 2.5f : tip - 2.5f;
            chevrons.startNewSubPath (back, m - 2.5f);
            chevrons.lineTo (tip, m);
            chevrons.lineTo (back, m + 2.5f);
        }
        g.strokePath (chevrons, stroke);
    }
}
} // namespace vantorel
