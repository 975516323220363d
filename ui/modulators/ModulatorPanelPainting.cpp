/*
 * Paints the panel from back to front: surface, tabs, canvas well and the shown page's picture,
 * then frames over the child components. Places come from the layout methods at each paint, so a
 * repaint relies on a finished layout. The envelope and LFO pages keep their grid and curve as a
 * stored picture under a key of its inputs and draw the moving parts afresh. The envelope playhead
 * is read into a mark, from which both the repaint areas and the drawing are taken. An LFO page is
 * drawn either by paint or through paintLfoLayer, depending on whether the layer is visible.
 */
#include "ui/modulators/ModulatorPanel.h"

#include "engine/core/CurveEvaluation.h"
#include "engine/core/EnvelopeTimes.h"
#include "engine/modulation/LfoTiming.h"
#include "engine/modulation/ModIds.h"
#include "engine/wavetables/LfoShapeLibrary.h"
#include "processor/EditorReadouts.h"
#include "processor/VantorelProcessor.h"
#include "ui/modulators/CurvePainting.h"
#include "ui/modulators/EnvelopeCurveModel.h"
#include "ui/modulators/KeyStrip.h"
#include "ui/modulators/LfoCurveModel.h"
#include "ui/modulators/TrackerCurveModel.h"
#include "ui/routing/DrawerText.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/GridStepper.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
// Rounds to the nearest of the 256 alpha steps, so 0.45 becomes 115. Clamping lets callers pass
// products of fades that leave 0 to 1.
juce::Colour withAlphaOf (juce::Colour c, float alpha)
{
    return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, (int) std::lround (alpha * 255.0f)));
}

// Returns the parameter's value on its 0 to 1 scale; the fallback must be on that scale too and
// serves ids the state does not know.
float readValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float fallback)
{
    const auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->getValue() : fallback;
}

// Splits 0 to 1 into n equal parts: with n = 5, 0.5 gives 2.5 and so choice 2. A value of exactly
// 1 would give 5 and is held at 4.
int choiceOf (float v, int n)
{
    return std::min (n - 1, (int) std::floor (juce::jlimit (0.0f, 1.0f, v) * (float) n));
}

// Sampled curves: the first sample starts the path, every later one extends it.
void extendPath (juce::Path& path, int sample, float x, float y)
{
    if (sample == 0)
        path.startNewSubPath (x, y);
    else
        path.lineTo (x, y);
}

// A sampled curve closed along a horizontal line under the area, for its fill.
juce::Path closedAt (juce::Path path, juce::Rectangle<float> area, float y)
{
    // The sampled curve must run from the area's left edge to its right, as the two corners are
    // added in that order. The path is a copy, so the caller's curve stays open for its stroke.
    path.lineTo (area.getRight(), y);
    path.lineTo (area.getX(), y);
    path.closeSubPath();
    return path;
}

// Marks where an LFO value of -1 falls at full amount, using the curves' scale of 0.42 of the
// height either side of the centre: 84 px below it in an area 200 px high.
void drawUnipolarBaseline (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (palette.outline);
    g.fillRect (juce::Rectangle<float> (area.getX(), area.getCentreY() + 0.42f * area.getHeight(), area.getWidth(), 1.0f));
}
} // namespace

juce::Colour ModulatorPanel::curveColour() const
{
    return adjustForTheme (panelAccentOf (*this));
}

// Whether this colour is opaque matters beyond its look: paint then leaves out the surface
// beneath, a stored picture may be copied, and only then does the LFO layer come into use.
juce::Colour ModulatorPanel::canvasWellFill()
{
    return applyTint (1, canvasInk::well().interpolatedWith (canvasInk::wellShade(), 0.24f));
}

void ModulatorPanel::paintCanvasPicture (PaintCache& picture, juce::Graphics& g, juce::Rectangle<float> area,
                                         PaintKey key, const std::function<void (juce::Graphics&)>& paintLayer)
{
    const auto well = canvasWellFill();
    // The key is taken by value and completed here with the area and the well. Whatever else
    // paintLayer draws from must be in it already; a missing value would leave an outdated picture
    // on screen when it changes.
    key.add (area.getSmallestIntegerContainer()).add (well);
    // An opaque well on whole pixels makes the picture opaque: it is then copied, not blended.
    const auto opaque = well.isOpaque() && area == area.getSmallestIntegerContainer().toFloat();
    picture.draw (
        g, area.getSmallestIntegerContainer(), key.value(),
        [&] (juce::Graphics& layer)
        {
            // The well under the rounded grid, as paint laid it, so the picture covers it exactly.
            if (well.isOpaque())
            {
                layer.setColour (well);
                layer.fillRect (area);
            }
            paintLayer (layer);
        },
        opaque);
}

//==============================================================================
void ModulatorPanel::paint (juce::Graphics& g)
{
    const auto* page = shownPage();
    const auto canvas = canvasBounds();
    const auto stripArea = toolStripBounds();
    const auto region = stripArea.isEmpty() ? canvas : canvas.getUnion (stripArea);
    {
        // An opaque well covers its region right after, so the surface is not laid under it.
        juce::Graphics::ScopedSaveState saved (g);
        // Without a page the well below is not filled, so the surface has to cover the canvas as
        // well. The exclusion ends with this scope, before the well is drawn.
        if (page != nullptr && canvasWellFill().isOpaque())
            g.excludeClipRegion (region);
        paintPanelSurface (g);
    }
    // Most repaints are a phase line or a playhead: what lies outside the clip is not drawn.
    if (g.clipRegionIntersects (tabColumnBounds()))
        paintTabs (g);

    if (page == nullptr || !g.clipRegionIntersects (region))
        return;

    g.setColour (canvasWellFill());
    g.fillRect (region);
    if (!stripArea.isEmpty())
    {
        g.setColour (canvasInk::divider().withAlpha ((juce::uint8) 115));
        g.fillRect (stripArea.getX(), stripArea.getBottom() - 1, stripArea.getWidth(), 1);
    }

    const auto area = canvasInnerArea().toFloat();
    if (area.isEmpty())
        return;
    if (page->isEnvelope())
        paintEnvelopePage (g, area);
    else if (page->isLfo())
    {
        // A visible layer draws the preview itself through paintLfoLayer; drawing it here too
        // would double the work for pixels the opaque layer covers.
        if (!lfoLayer.isVisible())
            paintLfoPreview (g, area);
    }
    else if (page->isTracker())
        paintTrackerPreview (g, area);
    else if (page->entry.canvasKind == 1)
        drawKeyStrip (g, area, *this, state);
    else if (page->entry.canvasKind == 2)
        paintMasterPreview (g, area);
}

void ModulatorPanel::paintPanelSurface (juce::Graphics& g)
{
    auto bounds = getLocalBounds();
    // Negative insets take no space; they are codes for the edge lines. -2 means no line on that
    // side, -1 a line in the background colour, and on the left -1 draws one only if some page is
    // an LFO. Any other inset gets the divider colour.
    bounds.removeFromLeft (std::max (0, leftInset));
    bounds.removeFromRight (std::max (0, rightInset));

    g.setColour (panelFillColour());
    g.fillRect (bounds);
    g.setColour (dividerColour());
    g.fillRect (bounds.getX(), bounds.getY(), bounds.getWidth(), 1);
    g.fillRect (bounds.getX(), bounds.getBottom() - 1, bounds.getWidth(), 1);

    bool hasLfoPage = false;
    for (const auto& page : pages)
        hasLfoPage = hasLfoPage || page->isLfo();
    const auto edgeColour = [] (int inset) {
        return inset != -1 ? canvasInk::divider() : palette.background.withAlpha ((juce::uint8) 217);
    };
    if (rightInset != -2)
    {
        g.setColour (edgeColour (rightInset));
        g.fillRect (bounds.getRight() - 1, bounds.getY(), 1, bounds.getHeight());
    }
    if (!(leftInset == -2 || (leftInset == -1 && !hasLfoPage)))
    {
        g.setColour (edgeColour (leftInset));
        g.fillRect (bounds.getX(), bounds.getY(), 1, bounds.getHeight());
    }

    const auto* page = shownPage();
    const auto mode = modeColumnBounds();
    if (page != nullptr && !page->entry.modeControls.empty() && !mode.isEmpty())
    {
        g.setColour (dividerColour());
        const auto canvas = canvasBounds();
        const int x = mode.getRight() - 1;
        // Where the canvas adjoins the mode column, the line leaves out the canvas's height, since
        // paintOverChildren draws that stretch. On an LFO page the column runs the full height, so
        // parts above and below remain.
        if (canvas.isEmpty() || canvas.getX() > mode.getRight() + 1)
            g.fillRect (x, mode.getY(), 1, mode.getHeight());
        else
        {
            g.fillRect (x, mode.getY(), 1, std::max (0, canvas.getY() - mode.getY()));
            g.fillRect (x, canvas.getBottom(), 1, std::max (0, mode.getBottom() - canvas.getBottom()));
        }
    }

    if (const auto column = tabColumnBounds(); !column.isEmpty())
        fillRail (g, column, tabsOnRight);
}

void ModulatorPanel::paintTabs (juce::Graphics& g)
{
    const auto column = tabColumnBounds();
    if (column.isEmpty())
        return;

    g.setFont (tabFont());
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (column);
        const auto& counts = routeCounts();
        auto& matrix = processor.getModulationMatrix();

        for (int i = 0; i < (int) pages.size(); ++i)
        {
            const auto tab = tabBounds (i);
            if (tab.isEmpty())
                continue;
            const auto r = tab.reduced (0, 1).toFloat();
            const auto& entry = pages[(size_t) i]->entry;
            const bool bypassed = entry.sourceId.isNotEmpty() && matrix.isSourceBypassed (entry.sourceId);
            const bool hovered = i == hoveredTab;
            const auto dimmedInk = palette.textMuted.darker (0.3f);

            juce::Colour ink;
            if (i == currentPage)
            {
                auto accent = panelAccentOf (*this);
                if (bypassed)
                    accent = accent.withAlpha (0.3f);
                ink = paintSelectedRow (g, r, accent, cardFillColour());
                if (bypassed)
                    ink = dimmedInk;
            }
            else if (bypassed)
            {
                g.setColour (withAlphaOf (canvasInk::deepShade(), 0.45f));
                g.fillRect (r);
                ink = dimmedInk;
            }
            else
            {
                if (hovered)
                {
                    g.setColour (withAlphaOf (palette.text, 0.06f));
                    g.fillRect (r);
                }
                ink = hovered ? palette.text : palette.textMuted;
            }

            drawTextPicture (g, entry.title.toUpperCase(), r, juce::Justification::centred, false, ink);

            const auto bypassBox = tabBypassBounds (i);
            const int count = i < (int) counts.size() ? counts[(size_t) i] : 0;
            // The count and the bypass mark share the tab's right end, so the count gives way
            // while the mark shows.
            if (!(!bypassBox.isEmpty() && (hovered || bypassed)) && count > 0)
            {
                g.setColour (withAlphaOf (i == currentPage ? ink : palette.textMuted, 0.75f));
                const juce::Rectangle<float> box (r.getRight() - 12.0f, r.getY(), 11.0f, r.getHeight());
                g.drawText (juce::String (count), box, juce::Justification::centredRight, false);
            }

            const auto grip = tabGripBounds (i);
            if ((hovered || i == pressedTab) && !grip.isEmpty())
            {
                g.setColour (i == currentPage ? palette.background.withAlpha ((juce::uint8) 191)
                                              : palette.textMuted.withAlpha ((juce::uint8) 178));
                const auto c = grip.toFloat().getCentre();
                for (const float dy : {-3.0f, 0.0f, 3.0f})
                    for (const float dx : {-1.5f, 1.5f})
                        g.fillRect (juce::Rectangle<float> (1.5f, 1.5f).withCentre ({c.x + dx, c.y + dy}));
            }

            if (bypassBox.getWidth() >= 1 && bypassBox.getHeight() > 2 && (hovered || bypassed))
            {
                const auto b = bypassBox.toFloat();
                g.setColour (withAlphaOf (canvasInk::deepShade(), bypassed ? 0.75f : 0.55f));
                g.fillRect (b.getX(), b.getY() + 1.0f, b.getWidth(), b.getHeight() - 2.0f);
                g.setColour (bypassed ? canvasInk::alert() : palette.textMuted.withAlpha ((juce::uint8) 128));
                // A stroke from bottom left to top right, kept off the box's edges. In a box 12 by
                // 26 it runs from (2.5, 22.5) to (9.5, 3.5); the maxima keep it from turning over
                // in a tiny box.
                g.drawLine (b.getX() + 2.5f, b.getY() + 3.5f + std::max (b.getHeight() - 7.0f, 0.0f),
                            b.getX() + 2.5f + std::max (b.getWidth() - 5.0f, 0.0f), b.getY() + 3.5f, 1.4f);
            }

            if (entry.tabRule)
            {
                g.setColour (withAlphaOf (canvasInk::divider(), 0.7f));
                // The rule lies in the pixel row that r leaves free above the tab's fill, so it
                // does not cut into the tab.
                g.fillRect (tab.getX() + 2, tab.getY(), tab.getWidth() - 4, 1);
            }
        }
    }

    const int columns = tabColumnsInUse();
    if (columns > 1)
    {
        g.setColour (withAlphaOf (canvasInk::divider(), 0.55f));
        // The same rounding as in tabBounds, so each line meets the edge between two tabs: three
        // columns over 56 px part at 19 and 37.
        for (int c = 1; c < columns; ++c)
            g.fillRect (column.getX() + (c * column.getWidth() + columns / 2) / columns, column.getY() + 2, 1,
                        column.getHeight() - 4);
    }

    if ((overTabColumn || tabScrollbarDragging) && !tabScrollbarTrack().isEmpty())
    {
        g.setColour (palette.text.withAlpha ((juce::uint8) 18));
        g.fillRect (tabScrollbarTrack());
        g.setColour (withAlphaOf (palette.text, tabScrollbarDragging ? 0.62f : overTabScrollbar ? 0.45f : 0.28f));
        g.fillRect (tabScrollbarThumb());
    }
}

// Segment n runs from point n - 1 to point n and takes its bend from the end point, so callers
// must keep segment between 1 and the last index. The handle sits halfway in x at the height
// shapeCurve gives there, hence on the curve and not on the straight line between the points.
juce::Point<float> ModulatorPanel::curveHandlePosition (const CurvePoints& points, int segment) const
{
    const auto& a = points[(size_t) segment - 1];
    const auto& b = points[(size_t) segment];
    const float midX = 0.5f * (viewX (a.x) + viewX (b.x));
    const float value = a.y + (b.y - a.y) * shapeCurve (0.5f, b.curve);
    const auto inner = canvasInnerArea().toFloat();
    return {inner.getX() + inner.getWidth() * midX, canvasValueY (inner, value)};
}

//==============================================================================
void ModulatorPanel::paintEnvelopePage (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto* model = dynamic_cast<EnvelopeCurveModel*> (shownPage()->model.get());
    if (model == nullptr)
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    const auto points = model->points();
    const auto colour = curveColour();
    // The grid and the curve change only with the shape; the playhead and the overlays drawn
    // over them move while notes play.
    PaintKey key;
    key.add (model->gridColumns()).add (model->gridRows()).add (snapEnabled()).add (colour).addTheme();
    // The points enter the key as raw bytes, so a point must stay plain data; for a pointer inside
    // it only the address would count.
    if (!points.empty())
        key.add (points.data(), points.size() * sizeof (points[0]));
    paintCanvasPicture (envelopePicture, g, area, key, [&] (juce::Graphics& layer) {
        paintCanvasGrid (layer, area, false, model->gridColumns(), model->gridRows(), snapEnabled() ? 1.0f : 0.4f);
        const auto curve = buildCurvePath (points, area);
        auto fill = curve;
        if (!points.empty() && !fill.isEmpty())
        {
            // The curve may end before the right edge, so the fill drops to level 0 at the last
            // point's own x and returns to the first's; closedAt would carry it across the whole
            // width.
            fill.lineTo (area.getX() + area.getWidth() * points.back().x, canvasValueY (area, 0.0f));
            fill.lineTo (area.getX() + area.getWidth() * points.front().x, canvasValueY (area, 0.0f));
            fill.closeSubPath();
        }
        strokeCurveWithGlow (layer, curve, fill, area, colour);
    });
    // Everything from here on is drawn each time, over the picture. The nodes come last so that
    // captions and playhead do not cover them.
    paintModulatedTiming (g, area, *model);
    paintRouteOverlays (g, area, points);

    const auto marks = envelopeMarks (area);
    const auto ink = palette.text;
    g.setColour (withAlphaOf (ink, 0.35f));
    for (const auto& piece : marks.sustainLine)
        g.fillRect (piece);
    g.setFont (namedFont (namedFontCaption));
    if (!marks.sustainLetter.isEmpty())
    {
        drawTextPicture (g, "S", marks.sustainLetter, juce::Justification::centredLeft, false,
                         withAlphaOf (ink, 0.45f));
    }

    paintEnvelopePlayhead (g, area, points);

    // Time captions of the shown view.
    g.setFont (namedFont (namedFontCaption));
    for (const auto& caption : marks.captions)
    {
        drawTextPicture (g, caption.text, marks.row, caption.justification, false, caption.colour);
    }

    paintCurveNodes (g, points, colour);
}

// Gathers the captions and the sustain marks before they are painted, since the line and the
// letter have to dodge the captions. Without an envelope model the result is empty.
ModulatorPanel::EnvelopeMarks ModulatorPanel::envelopeMarks (juce::Rectangle<float> area) const
{
    EnvelopeMarks marks;
    const auto* page = shownPage();
    const auto* model = page != nullptr ? dynamic_cast<const EnvelopeCurveModel*> (page->model.get()) : nullptr;
    if (model == nullptr)
        return marks;

    const auto ink = palette.text;
    const auto font = namedFont (namedFontCaption);
    const bool synced = model->isSynced();
    const double tempo = processor.getTempo();
    const float s = model->shownStart();
    const float d = model->shownSpan();
    marks.row = { area.getX(), area.getY() + 1.0f, area.getWidth(), 10.0f };

    // Works out the box the text really fills within the row, cut to the row's size. The row's
    // full width would make every caption seem to cross the sustain line.
    const auto add = [&marks, &font] (juce::String text, juce::Colour colour, juce::Justification justification) {
        const float width = std::min (font.getStringWidthFloat (text), marks.row.getWidth());
        float x = marks.row.getX();
        if (justification.testFlags (juce::Justification::right))
            x = marks.row.getRight() - width;
        else if (justification.testFlags (juce::Justification::horizontallyCentred))
            x = marks.row.getCentreX() - width / 2.0f;
        const float height = std::min (font.getHeight(), marks.row.getHeight());
        marks.captions.push_back ({ text, colour, justification,
                                    { x, marks.row.getCentreY() - height / 2.0f, width, height } });
    };
    // A delay takes the left caption's place, so the view's start time shows only when there is
    // none.
    const float delay = model->readStages().delay;
    if (delay > 0.0f)
        add (("DELAY " + formatTimeCaption (delay, synced, tempo)).toUpperCase(), withAlphaOf (palette.accent, 0.75f),
             juce::Justification::centredLeft);
    else
        add (formatTimeCaption (s, synced, tempo).toUpperCase(), withAlphaOf (ink, 0.35f),
             juce::Justification::centredLeft);
    add ((formatTimeCaption (d, synced, tempo) + " across").toUpperCase(), withAlphaOf (ink, 0.35f),
         juce::Justification::centred);
    add (formatTimeCaption (s + d, synced, tempo).toUpperCase(), withAlphaOf (ink, 0.35f),
         juce::Justification::centredRight);

    const auto points = model->points();
    const int sustain = sustainNodeIndex();
    // Without a sustain node, or with one outside the view, the captions still stand and only the
    // line and the letter are left out.
    if (sustain < 0 || sustain >= (int) points.size())
        return marks;
    const float x = area.getX() + area.getWidth() * points[(size_t) sustain].x;
    if (x < area.getX() || x > area.getRight())
        return marks;

    // Captions keep a clear margin: the line stops short of the text, the letter moves down.
    constexpr float margin = 2.0f;
    const juce::Rectangle<float> line (x - 0.5f, area.getY(), 1.0f, area.getHeight());
    const auto crossed = [&marks, margin] (juce::Rectangle<float> r) {
        for (const auto& caption : marks.captions)
            if (caption.textBounds.expanded (margin, 0.0f).intersects (r))
                return true;
        return false;
    };
    // Only the stretch beside the captions is tested. If one is in the way, the line starts 1 px
    // below the row: with the area at y 4 the row ends at 15 and the line starts at 16.
    if (crossed (line.withHeight (marks.row.getBottom() - area.getY())))
        marks.sustainLine.push_back (line.withTop (marks.row.getBottom() + 1.0f));
    else
        marks.sustainLine.push_back (line);

    // Right of the line, or left of it where the canvas ends.
    const float letterWidth = font.getStringWidthFloat ("S");
    // With a 6 px letter, a line at 395 and the area ending at 400, the right side would reach
    // 403, so the letter starts at 395 - 2 - 6 = 387.
    const float letterX = x + 2.0f + letterWidth > area.getRight() ? x - 2.0f - letterWidth : x + 2.0f;
    marks.sustainLetter = { letterX, area.getY() + 1.0f, 10.0f, 10.0f };
    if (crossed (marks.sustainLetter.withWidth (letterWidth)))
        marks.sustainLetter.setY (marks.row.getBottom() + 2.0f);
    return marks;
}

// Reads the playhead of one envelope row and reports as much as holds: at first only the row, then
// a segment with its live start, and with a position inside the view a line as well. It also moves
// the two smoothers on, so it is more than a query, and paint prefers the mark already read.
ModulatorPanel::EnvelopeMark ModulatorPanel::readEnvelopeMark (int row, const CurvePoints& points)
{
    EnvelopeMark mark;
    mark.row = row;
    const auto playhead = EditorReadouts::envelopePlayhead (processor, row);
    if (row < 0 || row > 17 || playhead.state < 0.0f)
        return mark;

    const int s = (int) playhead.segment;
    // Gives the smoothers a different key for each row and segment, as long as a row has at most
    // 64 segments: row 2, segment 3 gives 131. A change of key tells them the value belongs to
    // another segment.
    const int key = s + 64 * row;
    const float p = progressSmoother.update (playhead.progress, key, false);
    if (s < 0 || s + 1 >= (int) points.size())
        return mark;
    const auto& a = points[(size_t) s];
    const auto& b = points[(size_t) s + 1];
    mark.segment = s;
    mark.startLevel = juce::jlimit (0.0f, 1.0f, playhead.startLevel);
    // Below 0.002 the note's start matches the curve, and a second stroke would only lie on top of
    // it.
    mark.liveSegment = std::abs (mark.startLevel - a.y) >= 0.002f;
    if (p < 0.0f)
        return mark;
    const float x = a.x + (b.x - a.x) * p;
    // In a zoomed view the playhead can be out of sight; the segment stays set, so its live stroke
    // can still be drawn.
    if (x < 0.0f || x > 1.0f)
        return mark;
    mark.line = true;
    mark.x = x;
    mark.level = levelSmoother.update (juce::jlimit (0.0f, 1.0f, playhead.level), key, false);
    return mark;
}

void ModulatorPanel::addEnvelopeMarkAreas (const EnvelopeMark& mark, juce::Rectangle<float> area,
                                           juce::RectangleList<int>& areas) const
{
    if (!mark.line)
        return;
    const float lineX = area.getX() + area.getWidth() * mark.x;
    const auto clip = area.getSmallestIntegerContainer();
    // These areas must hold all that paintEnvelopePlayhead draws for the line and the dot: 3 px
    // around the 1 px line and 10 around the 7 px dot, which leaves room for softened edges at
    // fractional positions. The live segment is not included.
    areas.add (juce::Rectangle<float> (lineX - 1.0f, area.getY(), 3.0f, area.getHeight()).getSmallestIntegerContainer().getIntersection (clip));
    areas.add (juce::Rectangle<float> (10.0f, 10.0f).withCentre ({lineX, canvasValueY (area, mark.level)})
                   .getSmallestIntegerContainer()
                   .getIntersection (clip));
}

void ModulatorPanel::paintEnvelopePlayhead (juce::Graphics& g, juce::Rectangle<float> area, const CurvePoints& points)
{
    // The mark the last frame read; a paint before any frame of this envelope reads its own.
    const int e = shownPage()->entry.envelopeRow;
    const auto mark = envelopeMark.row == e ? envelopeMark : readEnvelopeMark (e, points);
    const int s = mark.segment;
    if (s < 0 || s + 1 >= (int) points.size())
        return;
    const auto colour = curveColour();
    const auto& a = points[(size_t) s];
    const auto& b = points[(size_t) s + 1];
    const auto at = [&area] (float x, float level) {
        return juce::Point<float> (area.getX() + area.getWidth() * x, canvasValueY (area, level));
    };

    // The live segment: where this note's segment really started, when that differs from the curve.
    const float c = mark.startLevel;
    if (mark.liveSegment)
    {
        juce::Path live, band;
        live.startNewSubPath (at (a.x, c));
        band.startNewSubPath (at (a.x, c));
        for (int j = 1; j <= 24; ++j)
        {
            const float t = (float) j / 24.0f;
            // The live stroke bends like the curve but starts at c. With c 0.2, a.y 0 and b.y 1,
            // it is at 0.6 where shapeCurve gives 0.5 and the curve is at 0.5; where it gives 1
            // both are at 1.
            const auto q = at (a.x + (b.x - a.x) * t, c + (b.y - c) * shapeCurve (t, b.curve));
            live.lineTo (q);
            band.lineTo (q);
        }
        // The band returns along the drawn curve from right to left, which makes it the area
        // between the two. Its fill fades out from the live start towards the curve's own start.
        for (int j = 24; j >= 0; --j)
        {
            const float t = (float) j / 24.0f;
            band.lineTo (at (a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * shapeCurve (t, b.curve)));
        }
        band.closeSubPath();
        const auto from = at (a.x, c);
        const auto to = at (a.x, a.y);
        g.setGradientFill (juce::ColourGradient (withAlphaOf (colour, liveFade * 0.13f), from.x, from.y,
                                                 colour.withAlpha ((juce::uint8) 0), to.x, to.y, false));
        g.fillPath (band);
        paintLiveStroke (g, live, colour, dashClock (juce::Time::getMillisecondCounterHiRes()));
    }

    if (!mark.line)
        return;
    const float lineX = area.getX() + area.getWidth() * mark.x;
    g.setColour (colour.withAlpha ((juce::uint8) 64));
    g.fillRect (juce::Rectangle<float> (lineX, area.getY(), 1.0f, area.getHeight()));
    const juce::Point<float> dot (lineX, canvasValueY (area, mark.level));
    // The larger disc in the body colour goes first and leaves a 1 px ring that sets the dot off
    // from the curve.
    g.setColour (canvasInk::body());
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dot));
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
}

void ModulatorPanel::paintCurveNodes (juce::Graphics& g, const CurvePoints& points, juce::Colour colour)
{
    const auto* page = shownPage();
    auto* model = page != nullptr ? page->model.get() : nullptr;
    auto* envelope = dynamic_cast<EnvelopeCurveModel*> (model);
    const auto ink = palette.text;
    const int n = (int) points.size();

    if (nodeFade > 0.004f)
    {
        const int sustain = sustainNodeIndex();
        const int dragged = modSourceIndex (dragSourceId);
        for (int i = 0; i < n; ++i)
        {
            if (model != nullptr && !model->canMoveX (i))
                continue;
            const auto centre = pointToScreen (points[(size_t) i]);
            if (std::find (selectedNodes.begin(), selectedNodes.end(), i) != selectedNodes.end())
            {
                g.setColour (withAlphaOf (ink, 0.9f * nodeFade));
                g.drawEllipse (centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f, 1.4f);
            }
            const bool anchor = envelope != nullptr && envelope->anchorRole (i) >= 0;
            auto nodeColour = colour;
            bool large = i == hoveredNodeHit || i == draggedNode;
            // While a source is dragged, the nodes that can take it wear its colour: the sustain
            // node and those without an anchor role. Only the drop target grows, coded as -2 for
            // the sustain node and -(100 + i) for others, so node 3 is -103.
            if (dragSourceId.isNotEmpty() && (i == sustain || !anchor))
            {
                nodeColour = adjustForTheme (sourceColourAt (dragged));
                large = dropTarget == (i == sustain ? -2 : -(100 + i));
            }
            paintCurveNode (g, centre, nodeColour, large, anchor, nodeFade);
        }

        for (int i = 1; i < n; ++i)
        {
            if (model != nullptr && !model->hasCurveHandle (i))
                continue;
            const auto handle = curveHandlePosition (points, i);
            const bool active = i == hoveredHandle || i == draggedHandle;
            const float radius = active ? 3.5f : 2.5f;
            const auto handleColour = active ? colour : colour.withAlpha ((juce::uint8) 140);
            // The fade multiplies the alpha the colour already has: a resting handle at 140 and a
            // fade of 0.5 gives 70.
            g.setColour (handleColour.withAlpha ((juce::uint8) std::min (255.0f, std::nearbyint (handleColour.getAlpha() * nodeFade))));
            g.fillEllipse (handle.x - radius, handle.y - radius, 2.0f * radius, 2.0f * radius);
        }
    }

    const auto lasso = lassoArea();
    if (lassoActive && lasso.getWidth() >= 1 && lasso.getHeight() >= 1)
    {
        g.setColour (ink.withAlpha ((juce::uint8) 31));
        g.fillRect (lasso);
        g.setColour (ink.withAlpha ((juce::uint8) 140));
        g.drawRect (lasso, 1);
    }
}

//==============================================================================
void ModulatorPanel::paintLfoLayer (juce::Graphics& g)
{
    // g must be in the panel's coordinates, as the layer's bounds and the canvas area both are.
    // The fill makes the layer opaque before the preview goes over it.
    g.setColour (canvasWellFill());
    g.fillRect (lfoLayer.getBounds());
    if (const auto area = canvasInnerArea().toFloat(); !area.isEmpty())
        paintLfoPreview (g, area);
}

void ModulatorPanel::paintLfoPreview (juce::Graphics& g, juce::Rectangle<float> A)
{
    const auto* page = shownPage();
    auto* model = dynamic_cast<LfoCurveModel*> (page->model.get());
    if (model == nullptr)
        return;
    const auto& lfo = model->lfoParameters();
    const auto value = parameterValue;

    const int wave = choiceOf (value (lfo.wave, 0.0f), 72);
    const int trigger = choiceOf (value (lfo.trigger, 0.0f), 5);
    const int direction = choiceOf (value (lfo.direction, 0.0f), 3);
    const float phase = value (lfo.phase, 0.0f);
    const float smooth = value (lfo.smooth, 0.0f);
    const float amount = juce::jlimit (0.0f, 1.0f, value (lfo.amount, 1.0f));
    const bool unipolar = value (lfo.unipolar, 0.0f) > 0.5f;
    const double tempo = processor.getTempo();
    const double rate = lfoRateHz (value (lfo.rate, 0.0f), value (lfo.sync, 0.0f) > 0.5f, tempo);
    // A rate of almost nothing is drawn as a period of 1 s, so the division cannot run off.
    const double period = rate <= 0.0001 ? 1.0 : 1.0 / rate;
    const bool timed = trigger != 0 && trigger != 4;
    // An exponential scale from 1 ms at 0 to 4 s at 1; the middle gives about 63 ms.
    const double delay = 0.001 * std::pow (3999.9998, (double) juce::jlimit (0.0f, 1.0f, value (lfo.delay, 0.0f)));
    const double rise = riseSecondsFromValue (value (lfo.rise, 0.0f), value (lfo.riseSync, 0.0f) > 0.5f, tempo);

    // The drawn shape as the engine holds it, else the built-in one.
    const auto points = model->points();
    // LFO numbers start at 1 and shape slots at 0. With no stored shape the wave number decides
    // the curve, while the nodes are placed by the model's points either way.
    const bool custom = !processor.getCurveShapes().getLfoShape (page->entry.lfoNumber - 1).empty();
    const auto colour = curveColour();

    // Everything up to the phase line depends only on these; the line moves every frame and is
    // drawn over the picture, so its strips copy pixels instead of stroking the curve again.
    PaintKey key;
    // The sync switches are not in the key, as they act only through the period and the rise. A
    // new input to the picture below must be added here.
    key.add (wave).add (trigger).add (direction).add (phase).add (smooth).add (amount).add (unipolar);
    key.add (period).add (delay).add (rise).add (custom).add (model->gridColumns()).add (model->gridRows());
    key.add (snapEnabled()).add (colour).addTheme();
    if (!points.empty())
        key.add (points.data(), points.size() * sizeof (points[0]));

    paintCanvasPicture (lfoPicture, g, A, key, [&] (juce::Graphics& layer) {
        paintCanvasGrid (layer, A, !unipolar, model->gridColumns(), model->gridRows(), snapEnabled() ? 1.0f : 0.4f);
        if (unipolar)
            drawUnipolarBaseline (layer, A);

        if (timed)
        {
            // Turns seconds into pixels, with one period as the full width and longer times held
            // at it: 0.125 s of a 0.5 s period is 100 px of 400. Direction 1 measures from the
            // right edge.
            const auto f = [&] (double t) { return (float) juce::jlimit (0.0, 1.0, t / period) * A.getWidth(); };
            const auto at = [&] (float offset) { return direction == 1 ? A.getRight() - offset : A.getX() + offset; };
            const float delayEnd = at (f (delay));
            const float riseEnd = at (f (delay + rise));
            layer.setColour (palette.outline.withAlpha ((juce::uint8) 89));
            layer.fillRect (juce::Rectangle<float>::leftTopRightBottom (std::min (at (0.0f), delayEnd), A.getY(),
                                                                    std::max (at (0.0f), delayEnd), A.getBottom()));
            if (std::abs (riseEnd - delayEnd) > 0.5f)
            {
                const float a = 0.42f * A.getHeight() * amount;
                juce::Path wedge;
                wedge.addTriangle (delayEnd, A.getCentreY(), riseEnd, A.getCentreY() - a, riseEnd, A.getCentreY() + a);
                layer.setColour (palette.accent.withAlpha ((juce::uint8) 31));
                layer.fillPath (wedge);
                layer.setColour (palette.accent.withAlpha ((juce::uint8) 115));
                layer.fillRect (juce::Rectangle<float> (delayEnd - 0.5f, A.getY(), 1.0f, A.getHeight()));
            }
        }

        const auto shapeAt = [&] (float x) {
            return custom ? evaluateCurvePoints (points.data(), (int) points.size(), x, nullptr, nullptr)
                          : lfoshapes::evaluate (wave, x);
        };

        const double tau = std::max (smooth * 0.25, 0.0005);
        // One sample's share of a one-pole smoother. With a period of 1 s and smooth 0.1, tau is
        // 0.025 s and a step 1/240 s, so k = 1 - exp(-0.167), about 0.15. The floor of 0.0005
        // keeps the divisor above zero.
        const float k = (float) juce::jlimit (0.0, 1.0, 1.0 - std::exp (-(period / 240.0) / tau));
        const bool smoothing = smooth > 0.0001f;
        float s = 0.0f;
        // Four cycles run unseen so that the curve starts near the level a running LFO would have
        // there, not at 0. Trigger 3 skips this and starts from 0.
        if (trigger != 3 && smoothing)
            for (int i = 0; i < 4 * 240; ++i)
            {
                const float x = (float) (i % 240) / 240.0f + phase;
                s += (shapeAt (x - std::floor (x)) - s) * k;
            }

        juce::Path curve, raw;
        for (int i = 0; i <= 240; ++i)
        {
            const float x01 = (float) i / 240.0f;
            float position = trigger == 3 ? x01 : x01 + phase;
            position -= std::floor (position);
            // The last sample wraps to 0 when there is no phase shift. Set to 1, it takes the
            // shape's end, so a ramp does not snap back to its start at the right edge.
            if (i == 240 && position == 0.0f)
                position = 1.0f;
            const float v = shapeAt (position);
            s += (v - s) * k;
            const float x = A.getX() + A.getWidth() * x01;
            const float shownY = A.getCentreY() - amount * (smoothing ? s : v) * 0.42f * A.getHeight();
            const float rawY = A.getCentreY() - v * 0.42f * A.getHeight();
            extendPath (curve, i, x, shownY);
            extendPath (raw, i, x, rawY);
        }
        const auto fill = closedAt (curve, A, A.getBottom());

        // The unsmoothed shape at full size goes faintly underneath, but only when it would differ
        // from the shown curve.
        if (smoothing || amount < 0.999f)
        {
            juce::Graphics::ScopedSaveState saved (layer);
            layer.reduceClipRegion (A.toNearestInt());
            const auto rawFill = closedAt (raw, A, A.getBottom());
            layer.setGradientFill (gradientBetween (colour.withAlpha ((juce::uint8) 26), A.getTopLeft(),
                                                colour.withAlpha ((juce::uint8) 1), A.getBottomLeft()));
            layer.fillPath (rawFill);
            layer.setColour (colour.withAlpha ((juce::uint8) 56));
            layer.strokePath (raw, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        }
        strokeCurveWithGlow (layer, curve, fill, A, colour);

        // For trigger 3 the phase does not shift the samples; instead the part of the width it
        // covers is dimmed, from the right edge under direction 1 and from the left otherwise.
        if (trigger == 3 && phase > 0.001f)
        {
            const float w = A.getWidth() * juce::jlimit (0.0f, 1.0f, phase);
            layer.setColour (palette.background.withAlpha ((juce::uint8) 115));
            layer.fillRect (juce::Rectangle<float> (direction == 1 ? A.getRight() - w : A.getX(), A.getY(), w, A.getHeight()));
        }
    });

    if (lastLfoPhase >= 0.0f)
    {
        g.setColour (colour.withAlpha ((juce::uint8) 64));
        g.fillRect (juce::Rectangle<float> (A.getX() + A.getWidth() * lastLfoPhase, A.getY(), 1.0f, A.getHeight()));
    }

    paintCurveNodes (g, points, colour);
}

void ModulatorPanel::paintTrackerPreview (juce::Graphics& g, juce::Rectangle<float> A)
{
    const auto* page = shownPage();
    const juce::String p = "track" + juce::String (page->entry.trackerNumber);
    const bool unipolar = readValue (state, p + "-unipolar", 0.0f) > 0.5f;
    const float level = juce::jlimit (0.0f, 1.0f, readValue (state, p + "-level", 0.0f));
    auto* model = page->model.get();
    paintCanvasGrid (g, A, !unipolar, model->gridColumns(), model->gridRows(), 1.0f);
    if (unipolar)
        drawUnipolarBaseline (g, A);

    const auto points = model->points();
    // Evaluates the point curve at u and maps its height from 0..1 to -1..1. No points give 0, one
    // point a flat line. From (0, 0), (0.5, 1) and (1, 0.5), u 0.75 lands halfway through the
    // second segment: where shapeCurve gives 0.5, the height is 0.75 and the result 0.5.
    const auto curveValue = [&points] (float u) {
        if (points.empty())
            return 0.0f;
        if (points.size() == 1)
            return 2.0f * points[0].y - 1.0f;
        size_t j = 1;
        while (j < points.size() - 1 && points[j].x < u)
            ++j;
        const auto& a = points[j - 1];
        const auto& b = points[j];
        // The smallest width of 0.0001 keeps two points at the same x from dividing by zero.
        const float t = juce::jlimit (0.0f, 1.0f, (u - a.x) / std::max (b.x - a.x, 0.0001f));
        return 2.0f * (a.y + (b.y - a.y) * shapeCurve (t, b.curve)) - 1.0f;
    };

    juce::Path shown, raw;
    for (int i = 0; i <= 240; ++i)
    {
        const float u = (float) i / 240.0f;
        const float v = curveValue (u);
        const float x = A.getX() + A.getWidth() * u;
        // Unipolar maps -1..1 to 0..1 before the level scales it, so the lowest value sits on the
        // centre line and the rest above.
        const float shownY = A.getCentreY() - level * (unipolar ? (v + 1.0f) * 0.5f : v) * 0.42f * A.getHeight();
        const float rawY = A.getCentreY() - v * 0.42f * A.getHeight();
        extendPath (shown, i, x, shownY);
        extendPath (raw, i, x, rawY);
    }
    const auto fill = closedAt (shown, A, A.getCentreY());
    const auto colour = curveColour();
    strokeCurveWithGlow (g, shown, fill, A, colour);

    if (level < 0.999f || unipolar)
    {
        juce::Path dashed;
        const float dashes[] = {4.0f, 3.0f};
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, raw, dashes, 2);
        g.setColour (colour.withAlpha ((juce::uint8) 204));
        g.fillPath (dashed);
    }

    if (auto* tracker = dynamic_cast<TrackerCurveModel*> (model); tracker != nullptr && tracker->isNoteSource())
    {
        g.setFont (namedFont (namedFontCaption));
        g.setColour (palette.text.withAlpha ((juce::uint8) 89));
        for (int j = 0; j <= 10; ++j)
        {
            // Octave j is note 12 * j on a scale of 127, so j 5 is note 60, labelled C4. The 28 px
            // box is centred there and pushed inwards at both ends.
            const float left = juce::jlimit (A.getX(), A.getRight() - 28.0f, A.getX() + j * 12.0f * A.getWidth() / 127.0f - 14.0f);
            g.drawText ("C" + juce::String (j - 1), juce::Rectangle<float> (left, A.getBottom() - 11.0f, 28.0f, 10.0f),
                        juce::Justification::centred, false);
        }
    }

    // Where the sounding voices sit on the curve.
    for (const float d : trackerPositions (page->entry.trackerNumber))
    {
        const float x = A.getX() + A.getWidth() * d;
        const float e = curveValue (d);
        g.setColour (palette.text.withAlpha ((juce::uint8) 115));
        g.fillRect (juce::Rectangle<float> (x, A.getY(), 1.0f, A.getHeight()));
        g.setColour (palette.text);
        const float y = A.getCentreY() - (unipolar ? (e + 1.0f) * 0.5f : e) * level * 0.42f * A.getHeight();
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({x, y}));
    }

    paintCurveNodes (g, points, colour);
}

void ModulatorPanel::paintMasterPreview (juce::Graphics& g, juce::Rectangle<float> A)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (A.getSmallestIntegerContainer());
    paintCanvasGrid (g, A, false, 8, 8, 0.4f);

    const auto value = [this] (const char* id) { return readValue (state, id, 0.5f); };
    const float a = octaveScaleFromValue (value ("master-env-attack")) * 0.25f;
    const float d = octaveScaleFromValue (value ("master-env-decay")) * 0.4f;
    const float r = octaveScaleFromValue (value ("master-env-release")) * 0.6f;
    const float s = skewLevel (0.6f, value ("master-env-sustain"));
    constexpr float h = 0.375f;
    const float total = a + d + h + r;
    // The reference lasts 0.25 + 0.4 + 0.375 + 0.6 = 1.625, the least span shown, so a shorter
    // envelope leaves room at the right. A longer one squeezes both: at a total of 3.25 the
    // reference takes half the width.
    const float span = std::max (total, 1.625f);
    const auto at = [&] (float t, float level) { return juce::Point<float> (A.getX() + A.getWidth() * t / span, canvasValueY (A, level)); };
    const auto shape = [&] (float sa, float sd, float ss, float sr) {
        juce::Path path;
        path.startNewSubPath (at (0.0f, 0.0f));
        path.lineTo (at (sa, 1.0f));
        path.lineTo (at (sa + sd, ss));
        path.lineTo (at (sa + sd + h, ss));
        path.lineTo (at (sa + sd + h + sr, 0.0f));
        return path;
    };

    juce::Path reference;
    const float dashes[] = {3.0f, 3.0f};
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke (reference, shape (0.25f, 0.4f, 0.6f, 0.6f), dashes, 2);
    g.setColour (palette.text.withAlpha ((juce::uint8) 102));
    g.fillPath (reference);

    const auto real = shape (a, d, s, r);
    auto fill = real;
    fill.lineTo (at (total, 0.0f));
    fill.lineTo (at (0.0f, 0.0f));
    fill.closeSubPath();
    strokeCurveWithGlow (g, real, fill, A, canvasInk::highlight());
}

//==============================================================================
void ModulatorPanel::paintOverChildren (juce::Graphics& g)
{
    const auto* page = shownPage();
    if (page == nullptr)
        return;
    paintZoomBar (g);

    const auto canvas = canvasBounds();
    auto content = canvas;
    if (const auto stripArea = toolStripBounds(); !stripArea.isEmpty())
        content = content.getUnion (stripArea);
    for (const auto& control : page->controls)
        if (control->isVisible())
            content = content.getUnion (control->getBounds());
    if (!page->entry.modeControls.empty())
        content = content.getUnion (modeColumnBounds());

    const auto column = tabColumnBounds();
    // A gap of up to one column, 56 px, between content and tabs is taken into the frame, so no
    // strip is left open. Content at 58 beside tabs ending at 56 is drawn out to 56, and then to
    // 55 by the extra pixel below.
    if (column.getRight() <= content.getX() && content.getX() - column.getRight() <= 56)
        content.setLeft (column.getRight());
    else if (column.getX() >= content.getRight() && column.getX() - content.getRight() <= 56)
        content.setRight (column.getX());

    const bool reach = toolsReachPastCanvas();
    if (reach)
        content = content.getUnion (toolsBlockBounds().withTrimmedLeft (std::max (0, canvas.getRight() - toolsBlockBounds().getX())));

    // One pixel more on each side puts the line beside the content rather than on it, except at
    // the panel's own edge, where there is no room.
    if (content.getX() > 0)
        content.setLeft (content.getX() - 1);
    if (content.getRight() < getWidth())
        content.setRight (content.getRight() + 1);
    g.setColour (canvasInk::divider());
    drawFrame (g, content, 1);

    g.setColour (canvasInk::divider().withAlpha ((juce::uint8) 115));
    g.fillRect (canvas.getX() - 1, content.getY(), 1, canvas.getBottom() - content.getY());
    if (reach)
        g.fillRect (canvas.getRight(), content.getY(), 1, canvas.getBottom() - content.getY());
    // A stepper that stops above the canvas's bottom gets a line beneath it; in the stacked layout
    // it ends right there and gets none.
    if (page->gridStepper != nullptr && page->gridStepper->isVisible()
        && page->gridStepper->getBottom() < canvas.getBottom())
    {
        const auto tools = toolsBlockBounds();
        g.fillRect (canvas.getRight(), page->gridStepper->getBottom(), std::max (0, tools.getRight() - canvas.getRight()), 1);
    }
}
} // namespace vantorel
