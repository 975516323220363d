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
