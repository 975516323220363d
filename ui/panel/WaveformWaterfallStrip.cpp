/*
 * Lays out, paints and handles input for the position strip, its slice label and the display above
 * it. All horizontal geometry follows from the strip: the label's width is reserved first, the
 * track takes what is left, and the value span is the track inset at both ends, so painting and
 * hit testing agree on where a position lies. Scrubbing, wheel steps and typed slice numbers all
 * end in setPosition, which snaps to a slice before touching the parameter. A right-button drag
 * instead edits the depth of the route from the active source to the position. The gesture flags
 * are set in mouseDown, steer mouseDrag and are cleared in mouseUp.
 */
#include "ui/panel/WaveformWaterfall.h"

#include "processor/VantorelProcessor.h"
#include "ui/panel/SourceDrops.h"
#include "ui/routing/RouteMenus.h"
#include "ui/routing/RouteQueries.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ValueEntry.h"

#include "engine/modulation/ModIds.h"

#include <algorithm>
#include <cmath>

// The waterfall's position strip: its painting and every gesture of the display.

namespace vantorel
{
namespace
{
// Used both to measure the label and to draw it, so the reserved width fits the painted text.
juce::Font labelFont() { return fontFor (10.0f, false, 0.0f, 1); }

// The widest text the slice label can show.
juce::String widestLabel (int sliceCount)
{
    // The slice number has no more digits than the count, so the count stands on both sides: 64
    // slices are measured as "64 / 64".
    const auto n = juce::String (sliceCount >= 2 ? sliceCount : 1);
    return n + " / " + n;
}

// Digits only, read as a decimal number that saturates at limit, so any long run of digits
// means "beyond the last slice" instead of overflowing.
int saturatedDigits (const juce::String& text, int limit)
{
    // With limit 64, "999" runs 9, 65, 65 and stays there. Other characters are skipped, so "1 2"
    // reads as 12 and text without digits gives 0.
    long long value = 0;
    for (auto c : text)
        if (c >= '0' && c <= '9')
            value = std::min ((long long) limit + 1, value * 10 + (c - '0'));
    return (int) value;
}

} // namespace

// For v = 0.8, a unipolar range 0..1 and depth 0.5, L is 0 and U is 0.5. The span stops at high =
// 0.2, one bar 0..0.2 of weight 1 remains, and cutAbove is set.
PositionSweep positionSweep (float v, float minimum, float maximum, bool bipolar, float depth)
{
    // A bipolar source swings both ways, so the range 0..1 becomes -1..1, and depth 0.5 then
    // sweeps from -0.5 to 0.5.
    if (bipolar)
    {
        minimum = 2.0f * minimum - 1.0f;
        maximum = 2.0f * maximum - 1.0f;
    }
    // A negative depth reverses the two ends, so they are sorted before use.
    const auto a = minimum * depth, b = maximum * depth;
    const auto L = std::min (a, b), U = std::max (a, b);

    PositionSweep sweep;
    // With v inside 0..1 this keeps low <= 0 <= high, which the std::clamp calls in addBar rely
    // on.
    sweep.low = std::max (-v, std::min (L, 0.0f));
    sweep.high = std::min (1.0f - v, std::max (U, 0.0f));
    const auto addBar = [&sweep] (float e, float d, float weight) {
        e = std::clamp (e, sweep.low, sweep.high);
        d = std::clamp (d, sweep.low, sweep.high);
        // Drops the empty half when the sweep lies wholly on one side of v.
        if (d - e >= 1e-4f)
            sweep.bars.push_back ({ e, d, weight });
    };
    // The first bar is the part below v, the second the part above; the sign of the depth decides
    // which of them gets the weaker weight.
    addBar (std::min (L, 0.0f), std::min (U, 0.0f), depth > 0.0f ? 0.46f : 1.0f);
    addBar (std::max (L, 0.0f), std::max (U, 0.0f), depth > 0.0f ? 1.0f : 0.46f);
    // The unclamped ends are compared, with a small tolerance so that a sweep ending exactly at 0
    // or 1 does not count as cut.
    sweep.cutBelow = std::min (L, 0.0f) < -v - 1e-4f;
    sweep.cutAbove = std::max (U, 0.0f) > 1.0f - v + 1e-4f;
    return sweep;
}

juce::Rectangle<float> WaveformWaterfall::sliceLabelBounds() const
{
    const auto strip = stripBounds();
    // The extra 6 px are the 3 px margins on either side that paintStrip trims off again.
    const auto lw = std::ceil (labelFont().getStringWidthFloat (widestLabel (sliceCount))) + 6.0f;
    return { strip.getWidth() - lw, strip.getY() + 1.0f, lw, strip.getHeight() - 2.0f };
}

juce::Rectangle<float> WaveformWaterfall::trackBounds() const
{
    const auto strip = stripBounds();
    const auto lw = sliceLabelBounds().getWidth();
    // The width may come out negative on a very narrow strip; paintStrip then skips the track and
    // valueSpan reports a width of 0. A strip of 200 with a 46 px label leaves 200 - 46 - 4 - 8 =
    // 142.
    const auto tw = std::max (strip.getWidth() - lw - 4.0f, 0.0f) - 8.0f;
    return { 8.0f + (std::max (tw, 0.0f) - tw) / 2.0f, strip.getY() + (strip.getHeight() - 9.0f) / 2.0f, tw, 9.0f };
}

std::pair<float, float> WaveformWaterfall::valueSpan() const
{
    const auto track = trackBounds();
    // The inset of 6.5 px at each end keeps the markers inside the track at positions 0 and 1. A
    // 142 px track starting at 8 gives a span from 14.5 that is 129 wide.
    return { track.getX() + 6.5f, std::max (track.getWidth() - 13.0f, 0.0f) };
}

// Inverse of the xOf mapping used in painting: with a span from 14.5 and 129 wide, x = 79 gives
// 0.5. An empty span gives 0 instead of dividing by zero.
float WaveformWaterfall::positionFromX (float x) const
{
    const auto [x0, sw] = valueSpan();
    return sw <= 0.0f ? 0.0f : std::clamp ((x - x0) / sw, 0.0f, 1.0f);
}

bool WaveformWaterfall::onStrip (juce::Point<float> p) const
{
    const auto strip = stripBounds();
    return p.x >= 4.0f && p.x < strip.getRight() && p.y >= strip.getY() && p.y < strip.getBottom();
}

bool WaveformWaterfall::onDisplayArea (juce::Point<float> p) const
{
    const auto area = displayBounds();
    return p.x >= 4.0f && p.y >= 2.0f && p.x < area.getRight() && p.y < area.getBottom();
}

// A non-empty result also tells the callers that processor is not null, which is why they use it
// without a further check.
juce::String WaveformWaterfall::sourceInPlay() const
{
    if (processor == nullptr || positionDestinationId.isEmpty())
        return {};
    return activeSourceId (processor);
}

void WaveformWaterfall::repaintStrip()
{
    repaint (stripBounds().getSmallestIntegerContainer().getIntersection (getLocalBounds()));
}

void WaveformWaterfall::setPosition (float x)
{
    if (positionParameter == nullptr)
        return;
    const auto n = sliceCount;
    // x is a position in 0..1, not a pixel. With 64 slices 0.5 becomes round(31.5) / 63 = 32 / 63,
    // about 0.508; fewer than two slices leave only 0.
    const auto target = n < 2 ? 0.0f : std::round ((float) (n - 1) * x) / (float) (n - 1);
    // Moving within one slice must not produce a parameter gesture for every mouse event.
    if (std::abs (positionParameter->getValue() - target) < 1e-6f)
        return;
    setParameterAsGesture (*positionParameter, target);
}

// ---- painting ----

void WaveformWaterfall::paintStrip (juce::Graphics& g)
{
    const auto strip = stripBounds();
    const auto track = trackBounds();
    const auto base = palette.displayDeep;
    const auto v = positionParameter != nullptr ? positionParameter->getValue() : 0.0f;
    const auto [x0, sw] = valueSpan();
    const auto xOf = [x0 = x0, sw = sw] (float p) { return std::clamp (p, 0.0f, 1.0f) * sw + x0; };

    if (track.getWidth() > 0.0f)
    {
        g.setColour (dimIfModuleOff (this, applyTint (24, timesInverse (base, 1.1f))));
        g.fillRect (strip);
        g.setColour (palette.outline);
        g.fillRect (strip.withHeight (1.0f));
        g.setColour (dimIfModuleOff (this, applyTint (25, timesInverse (base, 1.34f))));
        g.fillRect (track);
        g.setColour (palette.outline.withAlpha ((juce::uint8) 140));
        g.drawRect (track, 1.0f);

        paintSweep (g, v);

        g.setColour (dimIfModuleOff (this, palette.accent));
        g.fillRect (juce::Rectangle<float> (xOf (v) - 1.25f, track.getY(), 2.5f, track.getHeight()));
        // The thin second marker appears only when modulation moves the position away from the
        // parameter's own value.
        if (std::abs (shownModulatedPosition - v) > 1e-4f)
        {
            g.setColour (palette.text.withAlpha ((juce::uint8) 217));
            g.fillRect (juce::Rectangle<float> (xOf (shownModulatedPosition) - 0.75f, track.getY(), 1.5f,
                                                track.getHeight()));
        }
    }

    // The entry editor covers the label's area while open, and a single slice has nothing to
    // count.
    if (sliceCount <= 1 || entryEditor != nullptr)
        return;

    const auto label = sliceLabelBounds();
    g.setColour (dimIfModuleOff (this, applyTint (26, shade (base, 0.05f))));
    g.fillRect (label);
    g.setColour (palette.outline);
    g.fillRect (label.withWidth (1.0f));
    g.setFont (labelFont());
    // shownSlice counts from 0, so the first of 64 slices reads "1 / 64".
    drawTextPicture (
        g, juce::String (shownSlice + 1) + " / " + juce::String (sliceCount),
        label.withTrimmedLeft (3.0f).withWidth (std::max (label.getWidth() - 6.0f, 0.0f)),
        juce::Justification::centredRight, false,
        dimIfModuleOff (this, scrubbing || labelFlashFrames > 0 ? palette.accent : palette.textMuted));
}

void WaveformWaterfall::paintSweep (juce::Graphics& g, float v)
{
    const auto source = processor != nullptr ? activeSourceId (processor) : juce::String();
    const auto depth = source.isNotEmpty() && positionDestinationId.isNotEmpty()
                           ? processor->getRouteAmount (source, positionDestinationId)
                           : 0.0f;
    // Depth stays 0 without a processor, source or destination, so this return also protects the
    // processor calls below.
    if (std::abs (depth) <= 1e-6f)
        return;

    const auto index = modSourceIndex (source);
    const auto colour = index >= 0 ? sourceColour (source, false) : palette.modAccent;
    const auto shape = processor->getRouteShape (source, positionDestinationId);
    const auto bipolar = index >= 0 && processor->getModulationMatrix().isSourceBipolar (index);
    const auto sweep = positionSweep (v, shape.min, shape.max, bipolar, depth);

    const auto track = trackBounds();
    const auto [x0, sw] = valueSpan();
    const auto xOf = [x0 = x0, sw = sw] (float p) { return std::clamp (p, 0.0f, 1.0f) * sw + x0; };
    // Offsets are relative to v. The corners are sorted because the upper glow runs leftwards from
    // its edge.
    const auto span = [&] (float from, float to) {
        const auto a = xOf (v + from), b = xOf (v + to);
        return juce::Rectangle<float> (std::min (a, b), track.getY(), std::abs (b - a), track.getHeight());
    };

    for (const auto& bar : sweep.bars)
    {
        g.setColour (withAlphaTimes (modulationTint (colour, bar.weight), 0.3f));
        g.fillRect (span (bar.from, bar.to));
    }

    // Where the sweep is cut off by an end of the range, a glow that whitens towards the edge.
    const auto glow = [&, sw = sw] (float offset, float direction) {
        // Five overlapping strips start at the same edge and shrink from 1.75 px to about 0.39 px
        // while the white share grows from 0.14 to 0.7, so the edge ends up brightest. Dividing by
        // the span's width turns pixels into value units.
        for (int i = 0; i < 5; ++i)
        {
            const auto c = colour.withAlpha ((juce::uint8) 250).interpolatedWith (juce::Colours::white, (0.2f + 0.2f * (float) i) * 0.7f);
            g.setColour (withAlphaTimes (c, 0.55f));
            g.fillRect (span (offset, offset + direction * 1.75f / std::max (sw, 1.0f) * (1.0f - 0.195f * (float) i)));
        }
    };
    if (sweep.cutBelow)
        glow (sweep.low, 1.0f);
    if (sweep.cutAbove)
        glow (sweep.high, -1.0f);
}

// ---- gestures ----

void WaveformWaterfall::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    setMouseCursor (onStrip (p) ? juce::MouseCursor::LeftRightResizeCursor
                    : onDisplayArea (p) ? juce::MouseCursor::PointingHandCursor
                                        : juce::MouseCursor::NormalCursor);
}

void WaveformWaterfall::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // mouseUp uses this flag to tell a right click, which opens the route menu, from a depth
        // drag.
        depthDragMoved = false;
        const auto source = sourceInPlay();
        depthDragging = source.isNotEmpty();
        if (depthDragging)
        {
            depthAtDragStart = processor->getRouteAmount (source, positionDestinationId);
            dragPointer.begin (e, true);
        }
        return;
    }

    const auto p = e.position;
    // Must come before the strip test, since the label lies inside the strip and a click on it
    // would otherwise start a scrub.
    if (sliceCount > 1 && sliceLabelBounds().contains (p))
    {
        openSliceEntry();
        return;
    }
    if (p.x < 4.0f)
        return;

    if (onStrip (p))
    {
        scrubbing = true;
        // Ends a running flash, so the accent now depends on scrubbing alone and mouseUp repaints
        // the label in its resting colour.
        labelFlashFrames = 0;
        fineScrub = e.mods.isShiftDown();
        scrubAnchorX = p.x;
        scrubAnchorValue = positionParameter != nullptr ? positionParameter->getValue() : 0.0f;
        // A Shift press keeps the current value and only sets the anchor; a plain press jumps to
        // the pointer.
        if (!fineScrub)
            setPosition (positionFromX (p.x));
        return;
    }

    if (onDisplayArea (p))
    {
        singleCurve = !singleCurve;
        repaint();
    }
}

void WaveformWaterfall::mouseDrag (const juce::MouseEvent& e)
{
    if (depthDragging)
    {
        // Looked up again on each event because the active source can change or vanish during the
        // drag.
        const auto source = sourceInPlay();
        if (source.isEmpty())
            return;
        depthDragMoved = true;
        const auto dy = std::round (e.position.y - e.mouseDownPosition.y);
        const auto span = e.mods.isShiftDown() ? 1600.0f : 160.0f;
        processor->setRouteAmount (source, positionDestinationId, depthFromDrag (depthAtDragStart, dy, span));
        repaint();
        return;
    }

    if (!scrubbing)
        return;

    const auto x = e.position.x;
    // Re-anchoring when Shift changes lets fine mode continue from the current value instead of
    // applying the distance already travelled.
    if (e.mods.isShiftDown() != fineScrub)
    {
        fineScrub = e.mods.isShiftDown();
        scrubAnchorX = x;
        scrubAnchorValue = positionParameter != nullptr ? positionParameter->getValue() : 0.0f;
    }

    if (fineScrub)
    {
        const auto sw = valueSpan().second;
        // A full sweep takes at least ten span widths and at least 8 px per slice step. For 64
        // slices and a 129 px span that is max(504, 1290) = 1290 px. Measuring from the anchor
        // keeps the snapping in setPosition from swallowing small movements.
        const auto pixels = std::max (8.0f * (float) std::max (sliceCount - 1, 1), 10.0f * std::max (sw, 1.0f));
        setPosition (std::clamp (scrubAnchorValue + (x - scrubAnchorX) / pixels, 0.0f, 1.0f));
    }
    else
    {
        setPosition (positionFromX (x));
    }
}

void WaveformWaterfall::mouseUp (const juce::MouseEvent& e)
{
    // Read before the flags are cleared below.
    const auto stripActive = scrubbing || labelFlashFrames > 0;
    const auto depthGesture = e.mods.isRightButtonDown() || depthDragging;
    scrubbing = false;
    fineScrub = false;
    depthDragging = false;

    if (depthGesture && !depthDragMoved)
    {
        showParameterRouteMenu (*this, processor, positionDestinationId);
        return;
    }

    depthDragMoved = false;
    // While flash frames remain the label keeps its accent, so releasing the button changes
    // nothing in it.
    if (stripActive && labelFlashFrames == 0)
        repaintStrip();
}

void WaveformWaterfall::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!onStrip (e.position) || positionParameter == nullptr)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    // Fewer than two slices would make the divisor n - 1 zero below.
    if (wheel.deltaY == 0.0f || sliceCount < 2)
        return;

    const auto n = sliceCount;
    // Starts from the nearest slice: with 64 slices a value of 0.5 is slice 32, and a step up sets
    // 33 / 63. Only the sign of the wheel movement counts, and the ends stop rather than wrap.
    auto slice = std::clamp ((int) std::lround (std::clamp (positionParameter->getValue(), 0.0f, 1.0f) * (float) (n - 1)),
                             0, n - 1);
    slice = std::clamp (slice + (wheel.deltaY > 0.0f ? 1 : -1), 0, n - 1);
    setPosition ((float) slice / (float) (n - 1));
    labelFlashFrames = 30;
    repaintStrip();
}

void WaveformWaterfall::openSliceEntry()
{
    if (positionParameter == nullptr || sliceCount <= 1)
        return;

    const auto label = sliceLabelBounds();
    const juce::Rectangle<int> area (juce::roundToInt (label.getX()), juce::roundToInt (label.getY()),
                                     juce::roundToInt (label.getWidth()), juce::roundToInt (label.getHeight()));
    const auto slices = sliceCount;
    // The callback can outlive the component, so it holds a pointer that turns null on deletion.
    juce::Component::SafePointer<WaveformWaterfall> self (this);
    openValueEntry (entryEditor, *this, area, juce::String (shownSlice + 1), [self, slices] (const juce::String& text) {
        if (self == nullptr)
            return;
        // Zero or text without digits leaves the position alone. With 64 slices "99" saturates at
        // 65, is capped to 64 and gives 63 / 63 = 1.
        const auto b = saturatedDigits (text, slices);
        if (b <= 0)
            return;
        self->setPosition ((float) (std::min (b, slices) - 1) / (float) (slices - 1));
        self->labelFlashFrames = 30;
        self->repaintStrip();
    });
}

// ---- modulation-source drops ----

bool WaveformWaterfall::isInterestedInDragSource (const SourceDetails& details)
{
    return takesSourceDrag (processor, positionDestinationId, details);
}

void WaveformWaterfall::itemDragEnter (const SourceDetails&)
{
    dropHover = true;
    repaint();
}

void WaveformWaterfall::itemDragExit (const SourceDetails&)
{
    dropHover = false;
    repaint();
}

void WaveformWaterfall::itemDropped (const SourceDetails& details)
{
    // JUCE may not send itemDragExit after a drop, so the hover state has to end here too.
    dropHover = false;
    routeDroppedSource (processor, details.description.toString(), positionDestinationId);
    repaint();
}
} // namespace vantorel
