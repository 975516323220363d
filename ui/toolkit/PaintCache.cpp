#include "ui/toolkit/PaintCache.h"

#include "ui/toolkit/Theme.h"

#include <cmath>

namespace vantorel
{
PaintKey& PaintKey::add (const void* data, size_t bytes) noexcept
{
    const auto* p = static_cast<const unsigned char*> (data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return *this;
}

PaintKey& PaintKey::addTheme() noexcept
{
    return add (&palette, sizeof palette).add (&themeMetrics, sizeof themeMetrics).add (&themeExtras, sizeof themeExtras);
}

void PaintCache::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                       const std::function<void (juce::Graphics&)>& paintArea, bool opaque)
{
    if (area.isEmpty() || !g.clipRegionIntersects (area))
        return;

    // Only at a whole device scale do the picture's pixels land one to one on the device's; at a
    // fractional zoom a copy would be resampled, so the area is painted directly.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!(scale >= 1.0f) || !std::isfinite (scale) || scale != std::round (scale))
    {
        paintArea (g);
        return;
    }

    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    if (!image.isValid() || key != paintedKey || area != paintedArea || scale != paintedScale ||
        image.getFormat() != format)
    {
        const int w = juce::roundToInt ((float) area.getWidth() * scale);
        const int h = juce::roundToInt ((float) area.getHeight() * scale);
        if (w < 1 || h < 1)
            return;
        if (!image.isValid() || image.getWidth() != w || image.getHeight() != h ||
            image.getFormat() != format)
            image = juce::Image (format, w, h, true);
        else
            image.clear (image.getBounds());

        juce::Graphics picture (image);
        picture.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()).scaled (scale));
        paintArea (picture);
        paintedKey = key;
        paintedArea = area;
        paintedScale = scale;
        ++paints;
    }

    // Only the part of the picture under the clip's bounds is drawn: the renderer makes an edge
    // table for the image it is given, so a whole picture would cost one of its full size on
    // every frame, however little of it the frame shows.
    const auto shown = g.getClipBounds().getIntersection (area);
    const auto source = juce::Rectangle<int> (juce::roundToInt ((float) (shown.getX() - area.getX()) * scale),
                                              juce::roundToInt ((float) (shown.getY() - area.getY()) * scale),
                                              juce::roundToInt ((float) shown.getWidth() * scale),
                                              juce::roundToInt ((float) shown.getHeight() * scale))
                            .getIntersection (image.getBounds());
    if (source.isEmpty())
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image.getClippedImage (source), juce::AffineTransform::scale (1.0f / scale)
                                                               .translated ((float) shown.getX(), (float) shown.getY()));
}
} // namespace vantorel
