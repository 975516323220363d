#include "ui/toolkit/BandedFills.h"

#include "ui/toolkit/DeviceTransform.h"

#include <cmath>

namespace vantorel
{
namespace
{
bool whole (float v) noexcept
{
    return v == std::round (v);
}

// The device offset when g maps one to one on device pixels.
std::optional<juce::Point<int>> wholePixelOffset (juce::Graphics& g)
{
    const auto t = deviceTransform (g);
    if (!t || t->mat00 != 1.0f || !isWholeScaleAndOffset (*t))
        return std::nullopt;
    return juce::Point<int> ((int)t->mat02, (int)t->mat12);
}

void fillDirectly (juce::Graphics& g, juce::Rectangle<float> rect, float corner)
{
    if (corner > 0.0f)
        g.fillRoundedRectangle (rect, corner);
    else
        g.fillRect (rect);
}

// The rows the shape covers wholly with straight sides: below the top corner's curve (and a
// partly covered first row), above the bottom one's. Empty unless the sides lie on whole pixels.
juce::Range<int> straightRows (juce::Rectangle<float> rect, float corner)
{
    if (!whole (rect.getX()) || !whole (rect.getRight()))
        return {};
    const auto margin = corner > 0.0f ? 1 : 0;
    const auto start = (int)std::ceil (rect.getY() + corner) + margin;
    const auto end = (int)std::floor (rect.getBottom() - corner) - margin;
    return {start, std::max (start, end)};
}

// The rows above and below the straight ones through the framework's fill, each band clipped so
// its edge table covers only those rows.
void fillEndBands (juce::Graphics& g, juce::Rectangle<float> rect, juce::Range<int> straight, float corner)
{
    const auto x = (int)rect.getX(), w = (int)rect.getWidth();
    const auto top = (int)std::floor (rect.getY()), bottom = (int)std::ceil (rect.getBottom());
    for (const auto band : {juce::Rectangle<int> (x, top, w, straight.getStart() - top),
                            juce::Rectangle<int> (x, straight.getEnd(), w, bottom - straight.getEnd())})
    {
        if (band.isEmpty() || !g.clipRegionIntersects (band))
            continue;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (band);
        fillDirectly (g, rect, corner);
    }
}

// A colour whose premultiplied pixel is exactly p, so a solid fill blends as the gradient would.
std::optional<juce::Colour> colourOfPixel (juce::PixelARGB p)
{
    const auto a = p.getAlpha();
    if (a == 0xff)
        return juce::Colour (p);
    if (a == 0)
        return p.getNativeARGB() == 0 ? std::optional<juce::Colour> (juce::Colours::transparentBlack)
                                      : std::nullopt;

    const auto channel = [a] (juce::uint8 v) -> std::optional<juce::uint8>
    {
        // The framework premultiplies by (c * a + 0x7f) >> 8, which rises by at most one per step of c.
        auto c = juce::jlimit (0, 255, (int)std::lround ((double)v * 255.0 / (double)a));
        while (c > 0 && ((c * a + 0x7f) >> 8) > v)
            --c;
        while (c < 255 && ((c * a + 0x7f) >> 8) < v)
            ++c;
        if (((c * a + 0x7f) >> 8) != v)
            return std::nullopt;
        return (juce::uint8)c;
    };
    const auto r = channel (p.getRed()), gr = channel (p.getGreen()), b = channel (p.getBlue());
    if (!r || !gr || !b)
        return std::nullopt;
    return juce::Colour (*r, *gr, *b, a);
}
} // namespace

void fillRoundedGradient (juce::Graphics& g, const juce::ColourGradient& gradient,
                          juce::Rectangle<float> rect, float corner)
{
    g.setGradientFill (gradient);
    const auto offset = wholePixelOffset (g);
    const auto straight = straightRows (rect, corner);
    if (!offset || gradient.isRadial || gradient.getNumColours() < 2 ||
        std::abs (gradient.point1.x - gradient.point2.x) >= 0.001f ||
        std::abs (gradient.point2.y - gradient.point1.y) < 1.0f || straight.isEmpty())
    {
        fillDirectly (g, rect, corner);
        return;
    }

    fillEndBands (g, rect, straight, corner);

    // The renderer's colour for each device row of a vertical gradient: its lookup table, indexed
    // as its linear iterator does, with the gradient's points moved to device pixel centres.
    auto onDevice = gradient;
    const juce::Point<float> shift ((float)offset->x - 0.5f, (float)offset->y - 0.5f);
    onDevice.point1 += shift;
    onDevice.point2 += shift;
    juce::HeapBlock<juce::PixelARGB> table;
    const auto last = onDevice.createLookupTable ({}, table) - 1;
    constexpr int scaleBits = 12;
    const auto scale = juce::roundToInt ((double)((juce::int64)last << scaleBits) /
                                         (double)(onDevice.point2.y - onDevice.point1.y));
    const auto start = juce::roundToInt (onDevice.point1.y * (float)scale);
    const auto rowPixel = [&] (int y)
    { return table[juce::jlimit (0, last, ((y + offset->y) * scale - start) >> scaleBits)]; };

    const auto x = (int)rect.getX(), w = (int)rect.getWidth();
    const auto clip = g.getClipBounds();
    const auto rows = straight.getIntersectionWith ({clip.getY(), clip.getBottom()});
    for (int y = rows.getStart(); y < rows.getEnd();)
    {
        // Rows of one colour in one fill.
        const auto pixel = rowPixel (y);
        int end = y + 1;
        while (end < rows.getEnd() && rowPixel (end).getNativeARGB() == pixel.getNativeARGB())
            ++end;
        if (const auto colour = colourOfPixel (pixel))
        {
            g.setColour (*colour);
            g.fillRect (x, y, w, end - y);
        }
        else
        {
            juce::Graphics::ScopedSaveState saved (g);
            g.reduceClipRegion (x, y, w, end - y);
            g.setGradientFill (gradient);
            fillDirectly (g, rect, corner);
        }
        y = end;
    }
}

void fillRoundedSolid (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> rect, float corner)
{
    g.setColour (colour);
    const auto straight = straightRows (rect, corner);
    if (!wholePixelOffset (g) || straight.isEmpty())
    {
        fillDirectly (g, rect, corner);
        return;
    }

    fillEndBands (g, rect, straight, corner);
    g.fillRect ((int)rect.getX(), straight.getStart(), (int)rect.getWidth(), straight.getLength());
}
} // namespace vantorel
