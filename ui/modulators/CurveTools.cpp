/*
 * Lays out, hit-tests and paints a row of tool cells, and draws the icons those cells can show.
 * Painting and the mouse handlers both take their cells from toolBounds, so a change to the layout
 * there reaches drawing and clicking alike. The handlers keep only the hovered index and run a
 * tool's action on press; the on and enabled states are not stored but asked through the tool's
 * callbacks. The last cell is special: it sits at the right edge, or stretches to that edge from
 * an x the owner sets.
 */
#include "ui/modulators/CurveTools.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
CurveTools::CurveTools (std::vector<Tool>&& list) : tools (std::move (list))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int CurveTools::toolWidth (const Tool& tool)
{
    // An icon cell is 20 px wide whatever its label. Text gets 30 px up to three characters and 44
    // px beyond that.
    if (tool.icon != 0)
        return 20;
    return tool.label.length() < 4 ? 30 : 44;
}

int CurveTools::preferredWidth() const
{
    // The natural widths only, without lastToolX: an icon, "ABC" and "Reset" need 20 + 30 + 44 =
    // 94.
    int width = 0;
    for (const auto& tool : tools)
        width += toolWidth (tool);
    return width;
}

void CurveTools::setLastToolX (int x)
{
    if (x != lastToolX)
    {
        lastToolX = x;
        repaint();
    }
}

juce::Rectangle<int> CurveTools::toolBounds (int index) const
{
    if (index < 0 || index >= (int) tools.size())
        return {};
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += toolWidth (tools[(size_t) i]);
    const int width = toolWidth (tools[(size_t) index]);
    if (index == (int) tools.size() - 1)
    {
        // An x inside the strip makes the last cell run from there to the right edge; -1 or an x
        // past the edge falls through to the natural width.
        if (lastToolX >= 0 && lastToolX < getWidth())
            return {lastToolX, 0, getWidth() - lastToolX, getHeight()};
        // Right-aligned, but not over the cells before it: after 50 px of other cells, a 44 px
        // cell starts at 76 in a 120 px strip and at 50, not 36, in an 80 px one.
        x = std::max (x, getWidth() - width);
    }
    return {x, 0, width, getHeight()};
}

int CurveTools::toolAt (juce::Point<int> p) const
{
    for (int i = 0; i < (int) tools.size(); ++i)
        if (toolBounds (i).contains (p))
            return i;
    return -1;
}

// A tool without an enable test counts as enabled. The index is not range-checked here, so it must
// come from toolAt or a loop over the tools.
bool CurveTools::isToolEnabled (int index) const
{
    const auto& tool = tools[(size_t) index];
    return !tool.isEnabled || tool.isEnabled();
}

void CurveTools::mouseMove (const juce::MouseEvent& e)
{
    const int tool = toolAt (e.getPosition());
    // Repaints only when the pointer reaches another cell, not at each move; -1, for no cell,
    // clears the hover as well.
    if (tool != hoveredTool)
    {
        hoveredTool = tool;
        repaint();
    }
}

void CurveTools::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTool >= 0)
    {
        hoveredTool = -1;
        repaint();
    }
}

void CurveTools::mouseDown (const juce::MouseEvent& e)
{
    const int i = toolAt (e.getPosition());
    if (i < 0 || !isToolEnabled (i))
        return;
    // A copy: the action may rebuild what the strip shows.
    auto action = tools[(size_t) i].onClick;
    if (action)
        action();
    // The action may have changed the on or enabled states, which the strip shows only by painting
    // again. The strip must still exist at this point, so an action must not delete it.
    repaint();
}

void CurveTools::paint (juce::Graphics& g)
{
    const auto accent = dimIfModuleOff (this, sitsOnDrawer (this) ? inheritedPanelAccent (this) : palette.accent);
    const auto warning = palette.danger;
    const auto cell = applyTint (1, palette.panel.interpolatedWith (palette.panelRaised, 0.24f));

    for (int i = 0; i < (int) tools.size(); ++i)
    {
        const auto& tool = tools[(size_t) i];
        const auto r = toolBounds (i).toFloat();
        const bool enabled = isToolEnabled (i);
        const bool on = tool.isOn && tool.isOn();
        const bool hovered = i == hoveredTool;
        const bool last = i == (int) tools.size() - 1;

        g.setColour (cell);
        g.fillRect (r);
        // Every cell but the last gives its rightmost pixel to a divider, which doubles as the
        // hover mark of an enabled cell.
        if (!last)
        {
            g.setColour (enabled && hovered ? (tool.destructive ? warning : accent) : palette.cardEdge);
            g.fillRect (juce::Rectangle<float> (r.getRight() - 1.0f, r.getY(), 1.0f, r.getHeight()));
        }
        if (on)
        {
            // Stops 1 px short so the divider stays visible; the last cell has no divider and is
            // filled whole.
            g.setColour (accent);
            g.fillRect (juce::Rectangle<float> (r.getX(), r.getY(), last ? r.getWidth() : std::max (0.0f, r.getWidth() - 1.0f),
                                                r.getHeight()));
        }

        juce::Colour ink = palette.textMuted;
        // The order sets the priority: an on cell keeps the background ink against its accent fill
        // even when disabled or hovered, and a disabled cell shows no hover.
        if (on)
            ink = palette.background;
        else if (!enabled)
            ink = palette.textMuted.withAlpha ((juce::uint8) 89);
        else if (hovered)
            ink = tool.destructive ? warning : palette.text;
        g.setColour (ink);

        if (tool.icon != 0)
            drawCurveToolIcon (g, tool.icon, juce::Rectangle<float> (12.0f, 12.0f).withCentre (r.getCentre()));
        else
        {
            g.setFont (fontFor (8.0f, true, 0.0f, 1));
            g.drawText (tool.label.toUpperCase(), r.toNearestInt(), juce::Justification::centred, false);
        }
    }
}

void drawCurveToolIcon (juce::Graphics& g, int icon, juce::Rectangle<float> s)
{
    const float x = s.getX(), y = s.getY(), R = s.getRight(), B = s.getBottom();
    const float cx = s.getCentreX(), cy = s.getCentreY();
    const auto stroke = [&g] (const juce::Path& path, float width) { g.strokePath (path, juce::PathStrokeType (width)); };
    const auto dashedRect = [&g] (juce::Rectangle<float> line) {
        juce::Path outline, dashed;
        outline.addRectangle (line);
        const float dashes[] = {2.0f, 1.5f};
        // The stroker turns the outline into closed dash shapes, 2 px long with 1.5 px gaps, so
        // the result is filled rather than stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    };
    const auto triangle = [] (float x1, float y1, float x2, float y2, float x3, float y3) {
        juce::Path path;
        path.addTriangle (x1, y1, x2, y2, x3, y3);
        return path;
    };
    const auto ends = [&] (bool curved) {
        juce::Path path;
        path.startNewSubPath (x + 1.6f, B - 1.6f);
        if (curved)
            path.cubicTo (cx, B - 1.6f, cx, y + 1.6f, R - 1.6f, y + 1.6f);
        else
            path.lineTo (R - 1.6f, y + 1.6f);
        stroke (path, 1.4f);
        // Discs of radius 1.6 centred on the two ends of the line.
        g.fillEllipse (x + 1.6f - 1.6f, B - 1.6f - 1.6f, 3.2f, 3.2f);
        g.fillEllipse (R - 1.6f - 1.6f, y + 1.6f - 1.6f, 3.2f, 3.2f);
    };
    const auto magnifier = [&] (bool plus) {
        juce::Path circle;
        circle.addEllipse (x + 0.7f, y + 0.7f, 8.0f, 8.0f);
        stroke (circle, 1.2f);
        // The centre of the lens, whose radius is 4. The handle leaves it diagonally: 2.88 along
        // both axes is about 4.07 from the centre, right at the ring.
        const float mx = x + 4.7f, my = y + 4.7f;
        juce::Path handle;
        handle.startNewSubPath (mx + 2.88f, my + 2.88f);
        handle.lineTo (R - 0.7f, B - 0.7f);
        stroke (handle, 1.4f);
        g.fillRect (juce::Rectangle<float> (mx - 2.0f, my - 0.6f, 4.0f, 1.2f));
        if (plus)
            g.fillRect (juce::Rectangle<float> (mx - 0.6f, my - 2.0f, 1.2f, 4.0f));
    };

    switch (icon)
    {
        case 1:
            dashedRect ({cx - 0.5f, y, 1.0f, s.getHeight()});
            g.fillPath (triangle (x, y + 1.0f, cx - 2.5f, cy, x, B - 1.0f));
            stroke (triangle (R, y + 1.0f, cx + 2.5f, cy, R, B - 1.0f), 1.0f);
            break;
        case 2: ends (true); break;
        case 3: ends (false); break;
        case 4:
            dashedRect ({x, cy - 0.5f, s.getWidth(), 1.0f});
            g.fillPath (triangle (x + 1.0f, y, cx, cy - 2.5f, R - 1.0f, y));
            stroke (triangle (x + 1.0f, B, cx, cy + 2.5f, R - 1.0f, B), 1.0f);
            break;
        case 5:
        {
            g.fillRect (juce::Rectangle<float> (x, y + 2.6f, 12.0f, 1.4f));
            g.fillRect (juce::Rectangle<float> (cx - 1.5f, y, 3.0f, 1.4f));
            juce::Path body;
            body.startNewSubPath (cx - 3.7f, y + 4.4f);
            body.lineTo (cx - 2.9f, B);
            body.lineTo (cx + 2.9f, B);
            body.lineTo (cx + 3.7f, y + 4.4f);
            stroke (body, 1.2f);
            // In a 12 px square this bar is 12 - 7.6 = 4.4 high, from 6.1 to 10.5, and so ends 1.5
            // px above the base.
            g.fillRect (juce::Rectangle<float> (cx - 0.5f, y + 6.1f, 1.0f, B - y - 7.6f));
            break;
        }
        case 6: magnifier (false); break;
        case 7: magnifier (true); break;
        case 8:
        {
            juce::Path arc;
            // Runs clockwise from 54 to about 338.4 degrees, which leaves a gap at the upper right
            // for the arrow head.
            arc.addCentredArc (cx, cy, 4.2f, 4.2f, 0.0f, 0.9424779f, 5.906194f, true);
            stroke (arc, 1.3f);
            const float a = 5.906194f;
            // Clockwise from twelve o'clock: the point at angle a is (sin a, -cos a).
            const juce::Point<float> P (cx + 4.2f * std::sin (a), cy - 4.2f * std::cos (a));
            // The derivative of that point by the angle, so t points clockwise along the arc and n
            // lies at right angles to it. The tip is 3 px ahead of the arc's end, the base 0.8 px
            // behind it and 2.4 px to either side.
            const juce::Point<float> t (std::cos (a), std::sin (a));
            const juce::Point<float> n (-std::sin (a), std::cos (a));
            const auto p1 = P + t * 3.0f, p2 = P - t * 0.8f + n * 2.4f, p3 = P - t * 0.8f - n * 2.4f;
            g.fillPath (triangle (p1.x, p1.y, p2.x, p2.y, p3.x, p3.y));
            break;
        }
        default: break;
    }
}
} // namespace vantorel
