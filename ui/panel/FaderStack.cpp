/*
 * Edits and draws a row of normalised parameters, each in an equal-width column, and keeps its
 * picture in step by polling. A value drag writes only to the parameter; onFrame later sees the
 * difference from the stored shownValue and repaints, so host automation and mouse edits reach the
 * screen by the same path. onFrame also caches the routes that paint reads. dragIndex and
 * depthDragIndex hold the left and right press between mouseDown and mouseUp, with -1 for none.
 * Without a VantorelProcessor the values still work and the route features stay off.
 */
#include "ui/panel/FaderStack.h"

#include "engine/modulation/ModIds.h"
#include "processor/VantorelProcessor.h"
#include "ui/panel/SourceDrops.h"
#include "ui/routing/RoutingContext.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ModulationReadouts.h"
#include "ui/toolkit/OnScreen.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/ParameterControlPainting.h"
#include "ui/toolkit/ParameterGestures.h"
#include "ui/toolkit/RouteMenuHooks.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"
#include "ui/toolkit/ValueEntry.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr float trackWidth = 7.0f;
// Pixels of vertical travel that cover the whole 0..1 range, whatever the height of the track.
constexpr float dragTravel = 120.0f;
constexpr float depthSpan = 160.0f;

juce::String textOf (const char* text) { return juce::String::fromUTF8 (text != nullptr ? text : ""); }

// The cast drops the fraction: an offset of (3, 2) is 3.6 pixels and counts as 3, so it still
// passes a "<= 3" click test, while (4, 0) does not.
int distance (juce::Point<int> a, juce::Point<int> b) { return (int) a.getDistanceFrom (b); }
} // namespace

// A send with a null or unknown parameter id is skipped, so fader indices can differ from
// positions in sends, and each stored fader has a non-null parameter.
FaderStack::FaderStack (juce::AudioProcessorValueTreeState& state, std::vector<SectionSend> sends)
{
    // Null when the state belongs to another kind of processor; the route code here tests for that
    // before it calls the processor.
    processor = dynamic_cast<VantorelProcessor*> (&state.processor);
    for (const auto& send : sends)
    {
        auto* parameter = send.parameterId != nullptr ? state.getParameter (textOf (send.parameterId)) : nullptr;
        if (parameter == nullptr)
            continue;
        Fader fader;
        fader.parameter = parameter;
        fader.label = textOf (send.caption);
        fader.name = textOf (send.longCaption);
        fader.bipolar = send.bipolar;
        fader.destinationId = destinationIdFor (parameter->getParameterID());
        fader.shownValue = parameter->getValue();
        faders.push_back (std::move (fader));
    }
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // Set before the timer starts, because onFrame calls it without testing for an empty function,
    // which would throw.
    showingTest = [this] { return isShownOnScreen (*this); };
    startAtFrameRate();
}

// Ends the frames before the members that onFrame reads are destroyed.
FaderStack::~FaderStack() { stopTimer(); }

// ---- geometry ----

float FaderStack::columnWidth() const { return (float) getWidth() / (float) std::max<size_t> (1, faders.size()); }

// Only x counts, and it is clamped, so a point beyond an edge gives the first or last fader. With
// 4 faders in 100 pixels a column is 25 wide, and x = 60 gives 2.4, so fader 2. The result is -1
// only with no faders or no width.
int FaderStack::faderAt (juce::Point<float> p) const
{
    if (faders.empty() || getWidth() <= 0)
        return -1;
    return std::clamp ((int) std::floor (p.x / columnWidth()), 0, (int) faders.size() - 1);
}

// Leaves 4 pixels above the track, 4 below it and up to 12 for the label. At height 100 the track
// runs from 4 to 84; at 20 or less its height is 0 rather than negative.
juce::Rectangle<float> FaderStack::trackBounds (int i) const
{
    const auto h = (float) getHeight();
    const auto c = columnWidth();
    return { (float) i * c + (c - trackWidth) / 2.0f, 4.0f, trackWidth, std::max (0.0f, h - std::min (h, 12.0f) - 8.0f) };
}

juce::Rectangle<float> FaderStack::labelBounds (int i) const
{
    const auto h = (float) getHeight();
    const auto c = columnWidth();
    return { (float) i * c, h - std::min (h, 12.0f), c, std::min (h, 12.0f) };
}

juce::Rectangle<float> FaderStack::routeBarBounds (int i) const
{
    const auto track = trackBounds (i);
    return { track.getX() + trackWidth + 1.5f, 4.0f, 2.0f, track.getHeight() };
}

// Turns a 0..1 value into a y, with 1 at the top: on a track 80 high, 0.25 gives 4 + 80 - 20 = 64.
// Track 0 stands for them all, since the height does not depend on the index.
float FaderStack::valueY (float v) const
{
    const auto t = trackBounds (0).getHeight();
    return 4.0f + t - t * v;
}

// from and to are offsets from the shown value, not absolute values. With a value of 0.5 and
// offsets -0.25 and 0.25 the bar covers 0.25 to 0.75. Each end is clamped to the track first, then
// inset widens the rectangle on all four sides, so it may reach slightly past the track.
juce::Rectangle<float> FaderStack::spanRect (int i, float from, float to, float inset) const
{
    const auto bar = routeBarBounds (i);
    const auto v = faders[(size_t) i].shownValue;
    const auto y1 = valueY (std::clamp (v + from, 0.0f, 1.0f));
    const auto y2 = valueY (std::clamp (v + to, 0.0f, 1.0f));
    const auto top = std::min (y1, y2) - inset, bottom = std::max (y1, y2) + inset;
    return { bar.getX() - inset, top, bar.getWidth() + 2.0f * inset, bottom - top };
}

// ---- values, bubble and typed entry ----

void FaderStack::resetToDefault (int i)
{
    auto& parameter = *faders[(size_t) i].parameter;
    setParameterAsGesture (parameter, parameter.getDefaultValue());
}

// While the pointer is captured, the bubble stays at the saved screen position instead of
// following the event's position.
juce::Point<int> FaderStack::bubblePosition (const juce::MouseEvent& e) const
{
    const auto p = dragPointer.isCaptured() && dragPointer.hasSavedScreenPosition() ? dragPointer.getSavedScreenPosition()
                                                                                     : e.source.getScreenPosition();
    return p.roundToInt();
}

void FaderStack::showValueBubble (int i, juce::Point<int> screenPosition)
{
    if (!juce::isPositiveAndBelow (i, (int) faders.size()))
        return;
    const auto& fader = faders[(size_t) i];
    if (valueBubble == nullptr)
        valueBubble = std::make_unique<DragValueBubble>();
    valueBubble->show (fader.name + ": " + fader.parameter->getCurrentValueAsText(), screenPosition);
}

void FaderStack::openTypedValue (int i)
{
    if (!juce::isPositiveAndBelow (i, (int) faders.size()) || faders[(size_t) i].parameter == nullptr)
        return;
    auto* parameter = faders[(size_t) i].parameter;
    const juce::Rectangle<int> area (0, getHeight() / 2 - 9, getWidth(), 18);
    // The callback holds the parameter pointer rather than the fader index, so it needs nothing
    // from the faders list when the text arrives. getValueForText gives the normalised value.
    openValueEntry (valueEntry, *this, area, parameter->getCurrentValueAsText(), [parameter] (const juce::String& text) {
        setParameterAsGesture (*parameter, parameter->getValueForText (text));
    });
}

// ---- mouse ----

void FaderStack::mouseMove (const juce::MouseEvent& e)
{
    const auto i = faderAt (e.position);
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    repaint();
}

void FaderStack::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex < 0)
        return;
    hoverIndex = -1;
    repaint();
}

// The modifiers are tested before the button, so Alt and Ctrl clicks act the same with either
// button and start no drag. Both clear dragIndex, so that mouseUp does not end a gesture that was
// never begun.
void FaderStack::mouseDown (const juce::MouseEvent& e)
{
    const auto i = faderAt (e.position);
    if (i >= 0 && e.mods.isAltDown())
    {
        hideValueBubble();
        dragIndex = -1;
        openTypedValue (i);
        return;
    }
    if (i >= 0 && e.mods.isCtrlDown())
    {
        resetToDefault (i);
        dragIndex = -1;
        repaint();
        return;
    }

    if (e.mods.isRightButtonDown())
    {
        dragIndex = -1;
        // Set even when there is no source to edit, because mouseUp needs it to open the route
        // menu on a plain right click.
        depthDragIndex = i;
        depthDragDown = e.getPosition();
        depthDragging = false;
        if (i < 0)
            return;
        const auto source = activeSourceId (processor);
        const auto& destination = faders[(size_t) i].destinationId;
        if (processor != nullptr && source.isNotEmpty() && destination.isNotEmpty())
        {
            // The drag is relative to this depth. The pointer is captured only when there is a
            // route amount to change.
            depthDragStart = processor->getRouteAmount (source, destination);
            dragPointer.capture (e);
        }
        return;
    }

    dragIndex = i;
    if (i < 0)
        return;
    auto& parameter = *faders[(size_t) i].parameter;
    dragStartValue = parameter.getValue();
    dragPointer.begin (e, true);
    // Paired with endChangeGesture in mouseUp, which finds the parameter through dragIndex;
    // clearing dragIndex in between would leave the gesture open.
    parameter.beginChangeGesture();
    if (onValueDragStart)
        onValueDragStart();
    showValueBubble (i, bubblePosition (e));
    repaint();
}

void FaderStack::mouseDrag (const juce::MouseEvent& e)
{
    if (depthDragIndex >= 0)
    {
        if (!juce::isPositiveAndBelow (depthDragIndex, (int) faders.size()))
            return;
        const auto source = activeSourceId (processor);
        const auto& destination = faders[(size_t) depthDragIndex].destinationId;
        if (processor == nullptr || source.isEmpty() || destination.isEmpty())
            return;
        // Small movements are ignored so that a slightly unsteady right click still opens the
        // menu. Once the drag has begun the test no longer applies, so the pointer can come back
        // to its start and restore the first depth.
        if (!depthDragging && distance (e.getPosition(), depthDragDown) <= 3)
            return;
        depthDragging = true;
        const auto dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
        const auto depth = depthFromDrag (depthDragStart, dy, depthSpan);
        processor->setRouteAmount (source, destination, depth);
        showDepthBubble (valueBubble, processor, destination, source, depth, bubblePosition (e));
        repaint();
        return;
    }

    if (!juce::isPositiveAndBelow (dragIndex, (int) faders.size()))
        return;
    const auto p = dragPointer.follow (e, dragTravel);
    // Computed from the value at the press, not step by step, so rounding does not build up. Up is
    // negative y: from 0.5, moving 30 pixels up gives 0.5 + 30 / 120 = 0.75, and 60 or more gives
    // 1.
    const auto value = std::clamp (dragStartValue - (p.position.y - dragPointer.startPosition().y) / dragTravel, 0.0f, 1.0f);
    faders[(size_t) dragIndex].parameter->setValueNotifyingHost (value);
    showValueBubble (dragIndex, bubblePosition (e));
}

void FaderStack::mouseUp (const juce::MouseEvent& e)
{
    hideValueBubble();
    if (depthDragIndex >= 0)
    {
        const auto i = depthDragIndex;
        // Cleared before the menu opens, so that no depth drag is still pending while it is up.
        depthDragIndex = -1;
        if (depthDragging)
        {
            depthDragging = false;
            return;
        }
        // The distance is tested again because mouseDrag returns before setting depthDragging when
        // there is no source or destination; without this a long right drag in that state would
        // end in a menu.
        if (distance (e.getPosition(), depthDragDown) <= 3 && juce::isPositiveAndBelow (i, (int) faders.size()))
            openParameterRouteMenu (*this, processor, faders[(size_t) i].destinationId);
        return;
    }

    if (juce::isPositiveAndBelow (dragIndex, (int) faders.size()))
    {
        faders[(size_t) dragIndex].parameter->endChangeGesture();
        dragIndex = -1;
        repaint();
    }
}

// JUCE sends this after the second mouseUp, so the gesture from that press has already ended and
// its bubble is hidden; hence the bubble is shown again with the default value.
void FaderStack::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto i = faderAt (e.position);
    if (i < 0)
        return;
    resetToDefault (i);
    showValueBubble (i, bubblePosition (e));
}

// ---- modulation-source drops ----

bool FaderStack::isInterestedInDragSource (const SourceDetails& details)
{
    // One fader with a destination is enough to accept the drag; itemDragEnter then decides column
    // by column.
    return processor != nullptr && details.description.toString().isNotEmpty()
           && std::any_of (faders.begin(), faders.end(), [] (const Fader& f) { return f.destinationId.isNotEmpty(); });
}

void FaderStack::itemDragEnter (const SourceDetails& details)
{
    auto i = faderAt (details.localPosition.toFloat());
    // A fader without a destination counts as no target, so it is not highlighted and a drop on it
    // does nothing.
    if (i < 0 || faders[(size_t) i].destinationId.isEmpty())
        i = -1;
    if (i == dropIndex)
        return;
    dropIndex = i;
    repaint();
}

void FaderStack::itemDragMove (const SourceDetails& details) { itemDragEnter (details); }

void FaderStack::itemDragExit (const SourceDetails&)
{
    if (dropIndex < 0)
        return;
    dropIndex = -1;
    repaint();
}

void FaderStack::itemDropped (const SourceDetails& details)
{
    // Finds the target again from the drop position, in case it differs from the last move. The
    // index is then copied and cleared, so the highlight goes whether or not a route is made.
    itemDragEnter (details);
    const auto i = dropIndex;
    dropIndex = -1;
    repaint();
    if (i >= 0)
        routeDroppedSource (processor, details.description.toString(), faders[(size_t) i].destinationId);
}

// ---- frames ----

bool FaderStack::highlighted (const Fader& fader) const { return anyRouteHighlighted (fader.routes, processor); }

void FaderStack::onFrame()
{
    // Nothing is updated while hidden. The stored values stay old, so the first visible frame
    // finds the differences and repaints.
    if (!showingTest())
        return;

    const auto* context = RoutingContext::find (processor);
    const auto previewSource = context != nullptr ? context->previewedRouteSource() : juce::String();
    const auto previewDestination = context != nullptr ? context->previewedRouteDestination() : juce::String();
    const auto inPlay = activeSourceId (processor); // once a frame, not twice for every fader
    auto rebuilt = false;
    auto any = false;

    for (auto& fader : faders)
    {
        const auto value = fader.parameter->getValue();
        // Gives 0 when the processor, source or destination is missing, so callers need no tests
        // of their own.
        const auto depthOf = [&] (const juce::String& source) {
            return processor != nullptr && source.isNotEmpty() && fader.destinationId.isNotEmpty()
                       ? processor->getRouteAmount (source, fader.destinationId)
                       : 0.0f;
        };

        // A previewed route to this fader wins. Otherwise the source in play takes over only if it
        // has a non-zero depth here; failing both, the fader keeps its earlier source.
        if (previewSource.isNotEmpty() && previewDestination == fader.destinationId)
            fader.shownSource = previewSource;
        else if (inPlay.isNotEmpty() && inPlay != fader.shownSource && std::abs (depthOf (inPlay)) > 1e-6f)
            fader.shownSource = inPlay;
        const auto depth = depthOf (fader.shownSource);

        auto changed = false;
        // Runs for the first fader and refreshes the routes of them all, at most once a frame. The
        // active source is compared as well as the revision, because each route carries
        // isActiveSource, which decides how its bar is drawn. Marking one fader as changed is
        // enough, since the repaint covers the whole component.
        if (processor != nullptr && !rebuilt)
        {
            const auto count = processor->getMatrixRevision();
            if (count != lastMatrixCount || inPlay != lastActiveSource)
            {
                lastMatrixCount = count;
                lastActiveSource = inPlay;
                for (auto& f : faders)
                    f.routes = routesForParameter (processor, f.destinationId);
                rebuilt = changed = true;
            }
        }

        // The stored values move only when a threshold is passed, so a slow drift adds up until it
        // shows. A highlighted fader counts as changed on every frame, which keeps its pulse
        // moving.
        if (changed || std::abs (value - fader.shownValue) > 1e-5f || std::abs (depth - fader.shownDepth) > 1e-6f
            || highlighted (fader))
        {
            fader.shownValue = value;
            fader.shownDepth = depth;
            any = true;
        }
    }

    if (any)
    {
        ++frameRepaints;
        repaint();
    }
}

// ---- painting ----

void FaderStack::paintRouteBar (juce::Graphics& g, int i, const ParameterRoute& route)
{
    const auto v = faders[(size_t) i].shownValue;
    const auto active = route.isActiveSource;
    const auto w = active ? 1.0f : 0.52f;
    const auto k = sourceColour (route.source, route.isPreviewed);
    // Bars of the other sources start 0.84 pixels further right, which leaves them 1.16 of the 2
    // pixels wide.
    const auto n = active ? 0.0f : 0.84f;

    const auto [lo, hi] = modulationSpan (route.amount, route.source, processor, route.minimum, route.maximum);
    // Cuts the span to what the fader can still move: at a value of 0.75 an upward offset of 0.5
    // becomes 0.25. The uncut lo and hi are kept for the tips below.
    const auto lo2 = std::max (-v, lo), hi2 = std::min (1.0f - v, hi);

    // A dark backing, half a pixel larger on each side, goes under the active bar and so must be
    // drawn first.
    if (hi2 - lo2 >= 1e-4f && active)
    {
        g.setColour (applyTint (8, juce::Colours::black.withAlpha ((juce::uint8) 128)));
        g.fillRect (spanRect (i, lo2, hi2, 0.5f));
    }

    auto minimum = route.minimum, maximum = route.maximum;
    // A bipolar source runs over -1..1, so the 0..1 limits are stretched to match: 0.25 becomes
    // -0.5 and 1 stays 1.
    if (modSourceIndex (route.source) >= 0 && isBipolarSource (route.source, processor))
    {
        minimum = 2.0f * minimum - 1.0f;
        maximum = 2.0f * maximum - 1.0f;
    }
    const auto R = route.amount * minimum, S = route.amount * maximum;
    // A negative amount swaps the ends: -0.5 with limits 0 and 1 gives a = -0.5 and b = 0.
    const auto a = std::min (R, S), b = std::max (R, S);
    // The side that a positive source value pushes towards is drawn at 1, the other at 0.46. For a
    // positive amount that is the part above the value, where 1.46 - 0.46 = 1; for a negative one
    // the two swap.
    const auto negativeStrength = route.amount <= 0.0f ? 1.0f : 0.46f;
    const auto segment = [&] (float from, float to, float strength) {
        const auto x = std::max (from, lo2), y = std::min (to, hi2);
        if (y - x < 1e-4f)
            return;
        auto r = spanRect (i, x, y, 0.0f);
        r = r.withX (r.getX() + n).withWidth (std::max (0.0f, r.getWidth() - n));
        g.setColour (modulationTint (k, strength * w));
        g.fillRect (r);
    };
    // Splits the range at the fader's value. An amount of 0.5 over -1..1 gives -0.5..0 below and
    // 0..0.5 above; a range wholly on one side leaves the other segment empty, and segment skips
    // it.
    segment (std::min (0.0f, a), std::min (0.0f, b), negativeStrength);
    segment (std::max (0.0f, a), std::max (0.0f, b), 1.46f - negativeStrength);

    if (!active)
        return;
    const auto barHeight = std::max (routeBarBounds (i).getHeight(), 1.0f);
    // Builds a glow from five overlapping strips that start at the bound. They shrink from 1.75 to
    // about 0.39 pixels while the white share grows from 0.14 to 0.7, so the largest has to be
    // drawn first. Dividing by barHeight turns pixels into value units.
    const auto tip = [&] (float bound, float direction) {
        for (int j = 0; j < 5; ++j)
        {
            const auto extent = direction * (1.75f / barHeight) * (1.0f - 0.195f * (float) j);
            g.setColour (k.withAlpha ((juce::uint8) 250).interpolatedWith (juce::Colours::white, (0.2f + 0.2f * (float) j) * 0.7f));
            g.fillRect (spanRect (i, std::min (bound, bound + extent), std::max (bound, bound + extent), 0.0f));
        }
    };
    // A tip marks an end where the modulation goes past the fader's range and was cut. The
    // direction points back into the bar.
    if (lo < -v - 1e-4f)
        tip (lo2, 1.0f);
    if (hi > 1.0f - v + 1e-4f)
        tip (hi2, -1.0f);
}

void FaderStack::paint (juce::Graphics& g)
{
    const auto count = (int) faders.size();
    const auto c = columnWidth();
    const auto corner = std::min (3.5f, themeMetrics.trackCorner);
    const auto tileCorner = themeMetrics.tileCorner;

    for (int i = 0; i < count; ++i)
    {
        const auto& fader = faders[(size_t) i];
        const auto hot = i == dragIndex || i == hoverIndex;
        const auto track = trackBounds (i);

        g.setColour (wellFillColour());
        g.fillRoundedRectangle (track, corner);
        drawEdge (g, track, corner, withAlpha255 (palette.outline, 166), 3);

        if (track.getHeight() > 0.0f)
        {
            // The clip to the rounded track ends with this block; if it lasted longer, the route
            // bars beside the track would be cut away.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (track, corner);
            g.reduceClipRegion (clip);
            const auto t = track.getHeight();
            // The fill starts at the middle for a bipolar fader and at the bottom otherwise. On a
            // track 80 high, a bipolar 0.25 fills from y = 44 down to 64, which is why the
            // rectangle takes the smaller y and the absolute height.
            const auto zeroY = fader.bipolar ? 4.0f + t / 2.0f : 4.0f + t;
            const auto y = valueY (fader.shownValue);
            auto f = accentFor (this);
            if (hot)
                f = shade (f, 0.12f);
            const auto cx = track.getCentreX();
            g.setGradientFill (juce::ColourGradient (shade (f, -0.45f), cx, zeroY, f, cx, y, false));
            g.fillRect (juce::Rectangle<float> (track.getX(), std::min (zeroY, y), track.getWidth(), std::abs (zeroY - y)));
            g.setColour (withAlpha255 (palette.text, hot ? 255 : 217));
            g.fillRect (track.getX(), y - 1.0f, track.getWidth(), 2.0f);
        }

        for (const auto& route : fader.routes)
            if (std::abs (route.amount) > 1e-6f)
                paintRouteBar (g, i, route);

        g.setFont (namedFont (namedFontChip));
        drawTextPicture (g, fader.label.toUpperCase(), labelBounds (i), juce::Justification::centred, false,
                         hot ? palette.modAccent : palette.textMuted);
    }

    // A second pass, so that the highlights lie over the finished columns, including their
    // neighbours.
    const auto* context = RoutingContext::find (processor);
    for (int i = 0; i < count; ++i)
    {
        const auto& fader = faders[(size_t) i];
        if (!highlighted (fader))
            continue;
        // The pulse takes the colour of the previewed source only on the fader that the preview
        // points to; other highlighted faders use the source in play.
        const auto source = context != nullptr && context->previewedRouteSource().isNotEmpty()
                                    && context->previewedRouteDestination() == fader.destinationId
                                ? context->previewedRouteSource()
                                : activeSourceId (processor);
        if (source.isNotEmpty())
            paintPulseHighlight (g, { (float) i * c, 0.0f, c, (float) getHeight() }, sourceColour (source, false), tileCorner,
                                 this);
    }

    if (draggedSourceId.isNotEmpty())
    {
        const auto k = sourceColour (draggedSourceId, false);
        for (int j = 0; j < count; ++j)
        {
            // The column under the pointer is left out because it gets its own highlight at the
            // end.
            if (j == dropIndex || faders[(size_t) j].destinationId.isEmpty())
                continue;
            const auto x = (float) j * c;
            g.setColour (withAlpha255 (k, 20));
            g.fillRoundedRectangle (x + 0.5f, 0.5f, std::max (0.0f, c - 1.0f), std::max (0.0f, (float) getHeight() - 1.0f),
                                    tileCorner);
            g.setColour (withAlpha255 (k, 153));
            g.drawRoundedRectangle (x + 1.0f, 1.0f, std::max (0.0f, c - 2.0f), std::max (0.0f, (float) getHeight() - 2.0f),
                                    tileCorner, 1.0f);
        }
    }

    if (juce::isPositiveAndBelow (dropIndex, count))
        paintDropHighlight (g, *this, { (float) dropIndex * c, 0.0f, c, (float) getHeight() }, tileCorner);
}
} // namespace vantorel
