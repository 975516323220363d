/*
 * Paints each case twice over the same opaque background, once with juce::Graphics' own fill calls
 * and once with fillRoundedSolid or fillRoundedGradient, and then compares the two images pixel by
 * pixel. Both passes share one transform, origin and clip, so a difference can come only from the
 * fill itself. The shape's place on the device is worked out separately, to tell its edge columns
 * from the rest.
 */
#include "ui/toolkit/BandedFills.h"

#include "ToolkitTestSupport.h"

#include <algorithm>

namespace vantorel
{
namespace
{
using BandedFillsTest = test::ToolkitTest;

// The largest channel difference between two images, over the whole image and away from the
// filled shape's left and right edge columns (where the framework's path fill covers a pixel it
// reaches to 255 of 256, one level short of a solid fill).
struct Difference
{
    int anywhere = 0;
    int inside = 0;
};

Difference differenceOf (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> shapeOnDevice)
{
    Difference d;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto m =
                std::max ({std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                           std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha())});
            d.anywhere = std::max (d.anywhere, m);
            // getRight() is exclusive, so the last column is one less. The "rounded" case starts
            // at 10 + 3 = 13 and is 180 wide, which exempts columns 13 and 192, in every row of
            // the image.
            if (x != shapeOnDevice.getX() && x != shapeOnDevice.getRight() - 1)
                d.inside = std::max (d.inside, m);
        }
    return d;
}

struct Case
{
    const char* name;
    float scale;
    // Applied inside the scale, so it is in the same units as rect and clip, not in device pixels.
    juce::Point<int> origin;
    juce::Rectangle<float> rect;
    float corner;
    juce::ColourGradient gradient; // its first colour alone for the solid fill
    // In the coordinates after the origin; an empty rectangle means no clipping.
    juce::Rectangle<int> clip;
};

// Both end points have x = 0, so the colour depends on y alone. The y values are in the shape's
// coordinates and need not match its edges.
juce::ColourGradient vertical (juce::uint32 top, float y1, juce::uint32 bottom, float y2)
{
    return {juce::Colour (top), 0.0f, y1, juce::Colour (bottom), 0.0f, y2, false};
}

// Both fills give the framework's pixels for every shape, clip, offset and gradient, translucent
// ones and rows only partly covered included, falling back to it where rows cannot stand in
// (sides between pixels, zoom, slanted gradients, corners taller than the shape).
TEST_F (BandedFillsTest, FillsGiveTheFrameworksPixels)
{
    const auto deep = vertical (0xff2a3140u, 10.0f, 0xff12161du, 150.0f);
    auto threeStops = deep;
    // The stop sits at 0.3 of the way from 10 to 150, at y = 52.
    threeStops.addColour (0.3, juce::Colour (0xff6a4020u));
    const Case cases[] = {
        {"square corners", 1.0f, {0, 0}, {10, 10, 200, 140}, 0.0f, deep, {}},
        {"rounded", 1.0f, {3, 7}, {10, 18, 180, 120}, 4.0f, deep, {}},
        {"odd offset and big corner", 1.0f, {5, 375}, {4, 2, 120, 60}, 9.5f, deep, {}},
        {"gradient beyond the shape", 1.0f, {0, 0}, {10, 40, 200, 60}, 4.0f, deep, {}},
        {"three stops", 1.0f, {0, 1}, {10, 10, 200, 140}, 4.0f, threeStops, {}},
        {"clipped", 1.0f, {2, 2}, {10, 10, 200, 140}, 4.0f, deep, {40, 12, 60, 90}},
        {"clipped to a corner", 1.0f, {2, 2}, {10, 10, 200, 140}, 4.0f, deep, {0, 0, 30, 14}},
        {"corner taller than the shape", 1.0f, {0, 0}, {10, 10, 200, 8}, 4.0f, deep, {}},
        {"fractional rectangle", 1.0f, {0, 0}, {10.5f, 10.0f, 200.0f, 140.25f}, 4.0f, deep, {}},
        {"double scale", 2.0f, {1, 1}, {10, 10, 100, 70}, 4.0f, deep, {}},
        {"zoomed", 1.25f, {1, 1}, {10, 10, 100, 70}, 4.0f, deep, {}},
        {"translucent",
         1.0f,
         {0, 0},
         {10, 10, 200, 140},
         4.0f,
         vertical (0x4c000000u, 10.0f, 0x00000000u, 30.0f),
         {}},
        {"translucent with a partly covered top row",
         1.0f,
         {0, 3},
         {0.0f, 372.96f, 200.0f, 8.04f},
         0.0f,
         vertical (0x4d0d0f13u, 381.0f, 0x000d0f13u, 372.96f),
         {}},
        {"slanted",
         1.0f,
         {0, 0},
         {10, 10, 200, 140},
         4.0f,
         {juce::Colour (0xff2a3140u), 10.0f, 10.0f, juce::Colour (0xff12161du), 200.0f, 150.0f, false},
         {}},
    };

    for (const auto& c : cases)
    {
        for (const bool solid : {false, true})
        {
            SCOPED_TRACE (juce::String (c.name) + (solid ? " solid" : " gradient"));
            // 240 by 460 units hold every shape with its origin: the lowest edge is 375 + 2 + 60 =
            // 437. A scale of 1.25 gives 300 by 575 pixels.
            const int w = (int)std::ceil (240.0f * c.scale), h = (int)std::ceil (460.0f * c.scale);
            juce::Image direct (juce::Image::ARGB, w, h, true), banded (juce::Image::ARGB, w, h, true);
            for (auto* image : {&direct, &banded})
            {
                juce::Graphics g (*image);
                // Painted before the clip is reduced, so it covers the whole image and gives
                // translucent fills an opaque colour to blend with.
                g.fillAll (juce::Colour (0xff808890u));
                // The scale must come before the origin: a point then lands at (point + origin) *
                // scale, the formula used for onDevice below.
                g.addTransform (juce::AffineTransform::scale (c.scale));
                g.setOrigin (c.origin);
                if (!c.clip.isEmpty())
                    g.reduceClipRegion (c.clip);
                if (image == &direct)
                {
                    if (solid)
                        g.setColour (c.gradient.getColour (0));
                    else
                        g.setGradientFill (c.gradient);
                    if (c.corner > 0.0f)
                        g.fillRoundedRectangle (c.rect, c.corner);
                    else
                        g.fillRect (c.rect);
                }
                else if (solid)
                    fillRoundedSolid (g, c.gradient.getColour (0), c.rect, c.corner);
                else
                    fillRoundedGradient (g, c.gradient, c.rect, c.corner);
            }
            // Rounded outwards to whole pixels. "zoomed" spans 11 * 1.25 = 13.75 to 111 * 1.25 =
            // 138.75 across, so the edge columns are 13 and 138.
            const auto onDevice = ((c.rect + c.origin.toFloat()) * c.scale).getSmallestIntegerContainer();
            const auto d = differenceOf (direct, banded, onDevice);
            // One level is allowed for the edge columns only; everywhere else, background
            // included, the next check demands equality.
            EXPECT_LE (d.anywhere, 1);
            EXPECT_EQ (d.inside, 0);
        }
    }
}
} // namespace
} // namespace vantorel
