#include "ui/modulators/CurvePainting.h"

#include "engine/core/CurveEvaluation.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace canvasInk
{
juce::Colour well() { return palette.panel; }
juce::Colour wellShade() { return palette.panelRaised; }
juce::Colour body() { return palette.displayFill; }
juce::Colour highlight() { return palette.curveLine; }
juce::Colour deepShade() { return palette.inset; }
juce::Colour alert() { return palette.accentWarm; }
juce::Colour cyan() { return palette.modAccent; }
juce::Colour divider() { return palette.cardEdge; }
} // namespace canvasInk

namespace
{
juce::uint8 alphaByte (float alpha)
{
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (alpha * 255.0f));
}

juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    const float a = std::min (255.0f, std::nearbyint (c.getAlpha() * factor));
    return c.withAlpha ((juce::uint8) std::max (0.0f, a));
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, float width)
{
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

float canvasValueY (juce::Rectangle<float> area, float value) noexcept
{
    return area.getY() + area.getHeight() * 0.5f - (2.0f * value - 1.0f) * area.getHeight() * 0.42f;
}

void strokeCurveWithGlow (juce::Graphics& g, const juce::Path& curve, const juce::Path& fill,
                          juce::Rectangle<float> area, juce::Colour colour)
{
    juce::Graphics::ScopedSaveState saved (g);
    const juce::Rectangle<int> clip (juce::roundToInt (area.getX()), juce::roundToInt (area.getY()),
                                     juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()));
    g.reduceClipRegion (clip);
    if (g.isClipEmpty())
        return;

    if (!fill.isEmpty())
    {
        g.setGradientFill (gradientBetween (colour.withAlpha ((juce::uint8) 82), area.getTopLeft(),
                                            colour.withAlpha ((juce::uint8) 4), area.getBottomLeft()));
        g.fillPath (fill);
    }
    if (curve.isEmpty())
        return;

    for (const float width : {7.0f, 3.5f})
    {
        g.setColour (colour.withAlpha (alphaByte (width > 4.0f ? 0.06f : 0.15f)));
        strokeRounded (g, curve, width);
    }
    g.setColour (colour);
    strokeRounded (g, curve, 1.6f);
    g.setColour (colour.interpolatedWith (canvasInk::highlight(), 0.65f));
    strokeRounded (g, curve, 0.65f);
}

void paintCanvasGrid (juce::Graphics& g, juce::Rectangle<float> area, bool centreLine, int columns, int rows,
                      float strength)
{
    const auto top = applyTint (4, canvasInk::well().interpolatedWith (canvasInk::wellShade(), 0.12f));
    const auto bottom = applyTint (4, canvasInk::well().interpolatedWith (canvasInk::wellShade(), 0.40f));
    g.setGradientFill (gradientBetween (top, area.getTopLeft(), bottom, area.getBottomRight()));
    g.fillRoundedRectangle (area, canvasCornerRadius);

    const auto lineColour = [strength] (bool major) {
        return canvasInk::divider().withAlpha (alphaByte (juce::jlimit (0.0f, 1.0f, (major ? 0.38f : 0.16f) * strength)));
    };
    const auto majorInterval = [] (int n) { return n >= 9 ? std::max (n / 4, 1) : 1; };

    const int n = std::max (columns, 1);
    if (n >= 2)
    {
        const int m = majorInterval (n);
        for (int i = 1; i < n; ++i)
        {
            g.setColour (lineColour (i % m == 0));
            g.fillRect (juce::Rectangle<float> (area.getX() + i * area.getWidth() / n, area.getY(), 1.0f, area.getHeight()));
        }
    }

    const int r = std::max (rows, 1);
    const int m = majorInterval (r);
    for (int i = 0; i <= r; ++i)
    {
        const float y = canvasValueY (area, (float) i / (float) r);
        if (y <= area.getY() + 0.5f || y >= area.getBottom() - 0.5f)
            continue;
        if (centreLine && std::abs ((float) i / (float) r - 0.5f) < 0.0001f)
            continue;
        g.setColour (lineColour (i % m == 0));
        g.fillRect (juce::Rectangle<float> (area.getX(), y, area.getWidth(), 1.0f));
    }

    if (centreLine)
    {
        g.setColour (canvasInk::cyan().withAlpha ((juce::uint8) 51));
        g.fillRect (juce::Rectangle<float> (area.getX(), area.getCentreY(), area.getWidth(), 1.0f));
    }
}

void paintCurveNode (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour, bool large, bool square,
                     float fade)
{
    if (fade <= 0.004f)
        return;
    const float f = juce::jlimit (0.0f, 1.0f, fade);
    float r = large ? 5.0f : 3.5f;
    const auto fill = scaledAlpha (colour, f);
    const auto bodyColour = scaledAlpha (canvasInk::body(), f);

    if (square)
    {
        r += 0.8f;
        const juce::Rectangle<float> box (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        g.setColour (fill);
        g.fillRect (box);
        g.setColour (bodyColour);
        g.drawRect (box, 1.0f);
        return;
    }

    g.setColour (bodyColour);
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour (fill);
    g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, 1.6f);
    g.setColour (scaledAlpha (palette.text, f));
    g.fillEllipse (centre.x - 1.2f, centre.y - 1.2f, 2.4f, 2.4f);
}

juce::Path buildCurvePath (const CurvePoints& points, juce::Rectangle<float> area)
{
    juce::Path path;
    if (points.size() < 2)
        return path;
    const auto at = [&area] (float x, float y) { return juce::Point<float> (area.getX() + area.getWidth() * x, canvasValueY (area, y)); };
    path.startNewSubPath (at (points[0].x, points[0].y));
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto& a = points[i - 1];
        const auto& b = points[i];
        for (int j = 1; j <= 24; ++j)
        {
            const float t = (float) j / 24.0f;
            path.lineTo (at (a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * shapeCurve (t, b.curve)));
        }
    }
    return path;
}

juce::String formatTimeCaption (float seconds, bool synced, double tempo)
{
    if (seconds <= 0.0f)
        return "0";
    if (!synced)
    {
        if (seconds < 0.01f)
            return juce::String (seconds * 1000.0f, 1) + "ms";
        if (seconds < 1.0f)
            return juce::String (juce::roundToInt (seconds * 1000.0f)) + "ms";
        return juce::String (seconds, seconds < 10.0f ? 2 : 1) + "s";
    }
    const double beats = std::max (1.0, tempo) * seconds / 60.0;
    if (beats < 4.0)
        return juce::String (beats, beats < 1.0 ? 2 : 1) + " bt";
    const double bars = beats / 4.0;
    return juce::String (bars, bars < 10.0 ? 2 : 1) + " bar";
}
//==============================================================================
float pulsePhase (double milliseconds) noexcept
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) (std::fmod (milliseconds, 2400.0) / 2400.0));
}

float dashClock (double milliseconds) noexcept
{
    return (float) (milliseconds * 0.007);
}

float glowWidth (float width) noexcept
{
    return width * (1.0f + juce::jlimit (0.0f, 2.0f, themeMetrics.glowStrength));
}

float glowAlpha (float alpha) noexcept
{
    return juce::jlimit (0.0f, 1.0f, alpha * (1.0f + 0.8f * juce::jlimit (0.0f, 2.0f, themeMetrics.glowStrength)));
}

namespace
{
constexpr float dashPeriod = 11.5f;
constexpr float glintLength = 7.0f;
constexpr float dashFadeLength = 17.25f;

float smoothStep (float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}

struct Polyline
{
    std::vector<juce::Point<float>> points;
    std::vector<float> lengths; // cumulative, the first at 0

    juce::Point<float> at (float length) const
    {
        const auto upper = std::lower_bound (lengths.begin(), lengths.end(), length);
        const auto i = (size_t) std::clamp<std::ptrdiff_t> (upper - lengths.begin(), 1, (std::ptrdiff_t) lengths.size() - 1);
        const float span = lengths[i] - lengths[i - 1];
        const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (length - lengths[i - 1]) / span) : 0.0f;
        return points[i - 1] + (points[i] - points[i - 1]) * t;
    }
};
} // namespace

float flowingDashAlpha (float mid, float total, int piece, float colourAlpha, float fade) noexcept
{
    const float edge = std::min (juce::jlimit (0.0f, 1.0f, mid / dashFadeLength),
                                 juce::jlimit (0.0f, 1.0f, (total - mid) / dashFadeLength));
    return smoothStep (edge) * colourAlpha * fade
           * std::sin (((float) piece + 0.5f) / 5.0f * juce::MathConstants<float>::pi);
}

void paintFlowingDashes (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float clock,
                         float fade)
{
    if (fade <= 0.004f)
        return;
    Polyline line;
    for (juce::PathFlatteningIterator it (path, {}, 0.7f); it.next();)
    {
        if (line.points.empty())
        {
            line.points.push_back ({it.x1, it.y1});
            line.lengths.push_back (0.0f);
        }
        const juce::Point<float> next (it.x2, it.y2);
        line.lengths.push_back (line.lengths.back() + line.points.back().getDistanceFrom (next));
        line.points.push_back (next);
    }
    if (line.points.size() < 2 || line.lengths.back() <= 0.0f)
        return;

    const float total = line.lengths.back();
    const auto visible = g.getClipBounds().toFloat().expanded (width);
    const float colourAlpha = colour.getFloatAlpha();
    for (float t = std::fmod (clock, dashPeriod) - dashPeriod; t < total; t += dashPeriod)
        for (int j = 0; j < 5; ++j)
        {
            const float from = std::max (0.0f, t + glintLength * (float) j / 5.0f);
            const float to = std::min (total, t + glintLength * (float) (j + 1) / 5.0f);
            if (to <= from)
                continue;
            const float alpha = flowingDashAlpha ((from + to) * 0.5f, total, j, colourAlpha, fade);
            if (alpha <= 0.004f)
                continue;
            juce::Path piece;
            piece.startNewSubPath (line.at (from));
            for (auto k = (size_t) (std::upper_bound (line.lengths.begin(), line.lengths.end(), from) - line.lengths.begin());
                 k < line.points.size() && line.lengths[k] < to; ++k)
                piece.lineTo (line.points[k]);
            piece.lineTo (line.at (to));
            if (!piece.getBounds().expanded (0.5f).intersects (visible))
                continue;
            g.setColour (colour.withAlpha (alpha));
            strokeRounded (g, piece, width);
        }
}
} // namespace vantorel
