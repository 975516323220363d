#include "ui/routing/BlitPicture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantorel
{
namespace
{
// Everything that rounds differently off the pixel grid: a gradient, a rounded edge, a stroked
// curve and text, over an opaque ground when opaque is set.
void paintSample (juce::Graphics& g, juce::Rectangle<int> area, bool opaque)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    const auto a = area.toFloat();
    if (opaque)
    {
        g.setColour (juce::Colour (0xff1b2122u));
        g.fillRect (area);
    }
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffb343u), a.getX(), a.getY(), juce::Colours::black,
                                             a.getX(), a.getBottom(), false));
    g.fillRoundedRectangle (a.reduced (2.0f), 5.0f);
    juce::Path curve;
    curve.startNewSubPath (a.getX(), a.getCentreY());
    curve.cubicTo (a.getX() + 20.0f, a.getY(), a.getRight() - 20.0f, a.getBottom(), a.getRight(), a.getCentreY());
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawText ("LFO", a, juce::Justification::centred, false);
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += std::memcmp (da.getPixelPointer (x, y), db.getPixelPointer (x, y), (size_t) da.pixelStride) != 0;
    return count;
}

// A frame's clip: the whole area, the two strips of a moving line, or the area with a hole (an
// opaque child over it).
enum class Clip
{
    whole,
    strips,
    hole
};

void applyClip (juce::Graphics& g, Clip clip)
{
    if (clip == Clip::strips)
    {
        juce::RectangleList<int> strips;
        strips.add ({ 30, 0, 3, 60 });
        strips.add ({ 71, 0, 3, 60 });
        g.reduceClipRegion (strips);
    }
    else if (clip == Clip::hole)
    {
        g.excludeClipRegion ({ 40, 15, 30, 12 });
    }
}

juce::Image ground (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics (image).fillAll (juce::Colour (0xff808890u));
    return image;
}

// Under every clip and at each whole device scale, over a ground that shows through, the copy
// gives inside the clip the very pixels that painting the whole area directly gives (a clipped
// direct paint can round a gradient's edge column differently), and the picture is painted once
// per key and scale.
TEST (BlitPicture, CopiesMatchDirectPaintingUnderEveryClipAndRepaintOnlyOnANewKeyOrScale)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const juce::Rectangle<int> area (13, 7, 90, 40);
    for (const bool opaque : { true, false })
    {
        BlitPicture picture;
        int expectedPaints = 0;
        for (const float scale : { 1.0f, 2.0f })
        {
            ++expectedPaints;
            for (const auto clip : { Clip::whole, Clip::strips, Clip::hole })
            {
                SCOPED_TRACE (juce::String ("opaque ") + (opaque ? "yes" : "no") + " scale " + juce::String (scale)
                              + " clip " + juce::String ((int) clip));
                const int w = juce::roundToInt (120 * scale), h = juce::roundToInt (60 * scale);
                auto whole = ground (w, h), expected = ground (w, h), copied = ground (w, h);
                {
                    juce::Graphics g (whole);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    paintSample (g, area, opaque);
                }
                {
                    juce::Graphics g (expected);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    applyClip (g, clip);
                    g.drawImageTransformed (whole, juce::AffineTransform::scale (1.0f / scale));
                }
                {
                    juce::Graphics g (copied);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    applyClip (g, clip);
                    picture.draw (g, area, 7, [&] (juce::Graphics& into) { paintSample (into, area, opaque); }, opaque);
                }
                EXPECT_EQ (differingPixels (expected, copied), 0);
                EXPECT_EQ (picture.paintCount(), expectedPaints);
            }
        }

        // A new key paints the picture again; a fractional scale paints straight through it.
        auto zoomed = ground (150, 75), direct = ground (150, 75);
        {
            juce::Graphics g (zoomed);
            g.addTransform (juce::AffineTransform::scale (1.25f));
            picture.draw (g, area, 8, [&] (juce::Graphics& into) { paintSample (into, area, opaque); }, opaque);
        }
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (1.25f));
            paintSample (g, area, opaque);
        }
        EXPECT_EQ (differingPixels (direct, zoomed), 0);
        EXPECT_EQ (picture.paintCount(), expectedPaints);
        juce::Image image (juce::Image::ARGB, 120, 60, true);
        juce::Graphics g (image);
        picture.draw (g, area, 8, [&] (juce::Graphics& into) { paintSample (into, area, opaque); }, opaque);
        EXPECT_EQ (picture.paintCount(), expectedPaints + 1);
    }
}
} // namespace
} // namespace vantorel
