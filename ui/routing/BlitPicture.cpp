#include "ui/routing/BlitPicture.h"

#include <cmath>

namespace vantorel
{
void BlitPicture::draw (juce::Graphics& g, juce::Rectangle<int> area, std::uint64_t key,
                        const std::function<void (juce::Graphics&)>& paintArea, bool opaque)
{
    if (area.isEmpty() || !g.clipRegionIntersects (area))
        return;

    // Only at a whole device scale do the picture's pixels land one to one on the device's.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (!(scale >= 1.0f) || !std::isfinite (scale) || scale != std::round (scale))
    {
        paintArea (g);
        return;
    }

    const auto format = opaque ? juce::Image::RGB : juce::Image::ARGB;
    if (!image.isValid() || key != paintedKey || area != paintedArea || scale != paintedScale
        || image.getFormat() != format)
    {
        const int w = juce::roundToInt ((float) area.getWidth() * scale);
        const int h = juce::roundToInt ((float) area.getHeight() * scale);
        if (!image.isValid() || image.getWidth() != w || image.getHeight() != h || image.getFormat() != format)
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

    // An image fill over whole pixels: the renderer intersects the clip's rectangles with the
    // area and copies those, where drawing the image would make an edge table of all of it.
    juce::Graphics::ScopedSaveState saved (g);
    g.setFillType (juce::FillType (image, juce::AffineTransform::scale (1.0f / scale)
                                              .translated ((float) area.getX(), (float) area.getY())));
    g.fillRect (area);
}
} // namespace vantorel
