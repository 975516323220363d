#include "ui/toolkit/PaintCache.h"

#include "ToolkitTestSupport.h"

#include <cstring>

namespace vantorel
{
namespace
{
using PaintCacheTest = test::ToolkitTest;

// A drawing with everything that rounds differently when it lands off the pixel grid: a
// gradient, a stroked curve, a rounded edge and text, over an opaque ground unless told not to.
void paintSample (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour ink, bool opaque = true)
{
    // A cached picture covers its area only, as a component's clip does.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    const auto a = area.toFloat();
    if (opaque)
    {
        g.setColour (juce::Colour (0xff1b2122u));
        g.fillRect (area);
    }
    g.setGradientFill (juce::ColourGradient (ink, a.getX(), a.getY(), juce::Colours::black, a.getX(), a.getBottom(), false));
    g.fillRoundedRectangle (a.reduced (2.0f), 5.0f);
    juce::Path curve;
    curve.startNewSubPath (a.getX(), a.getCentreY());
    curve.cubicTo (a.getX() + 20.0f, a.getY(), a.getRight() - 20.0f, a.getBottom(), a.getRight(), a.getCentreY());
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.drawText ("LFO", a, juce::Justification::centred, false);
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

// At each device scale the copied picture must give the very pixels that painting directly
// gives, and it is painted again only when its key or the scale changes.
TEST_F (PaintCacheTest, CopiesMatchDirectPaintingAndRepaintOnlyOnANewKeyOrScale)
{
    const juce::Rectangle<int> area (13, 7, 90, 40);
    PaintCache cache;
    int painted = 0;

    struct Step
    {
        float scale;
        juce::uint32 ink;
        int expectedPaints;
    };
    for (const auto& step : {Step{1.0f, 0xffffb343u, 1}, Step{1.0f, 0xffffb343u, 1}, Step{1.0f, 0xff3bedffu, 2},
                             Step{2.0f, 0xff3bedffu, 3}, Step{2.0f, 0xff3bedffu, 3}, Step{1.0f, 0xff3bedffu, 4}})
    {
        SCOPED_TRACE (juce::String (step.scale) + " " + juce::String::toHexString ((int) step.ink));
        const int w = juce::roundToInt (120 * step.scale), h = juce::roundToInt (60 * step.scale);
        juce::Image direct (juce::Image::ARGB, w, h, true), copied (juce::Image::ARGB, w, h, true);
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (step.scale));
            paintSample (g, area, juce::Colour (step.ink));
        }
        {
            juce::Graphics g (copied);
            g.addTransform (juce::AffineTransform::scale (step.scale));
            PaintKey key;
            key.add ((int) step.ink);
            cache.draw (g, area, key.value(), [&] (juce::Graphics& into) {
                ++painted;
                paintSample (into, area, juce::Colour (step.ink));
            });
        }
        EXPECT_TRUE (samePixels (direct, copied));
        EXPECT_EQ (painted, step.expectedPaints);
        EXPECT_EQ (cache.paintCount(), step.expectedPaints);
    }

    // A zoomed editor's fractional scale would resample a copy: the area is painted directly.
    juce::Image direct (juce::Image::ARGB, 150, 75, true), zoomed (juce::Image::ARGB, 150, 75, true);
    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (1.25f));
        paintSample (g, area, juce::Colour (0xff3bedffu));
    }
    for (int i = 0; i < 2; ++i)
    {
        juce::Graphics g (zoomed);
        g.addTransform (juce::AffineTransform::scale (1.25f));
        cache.draw (g, area, PaintKey().add ((int) 0xff3bedffu).value(), [&] (juce::Graphics& into) {
            ++painted;
            paintSample (into, area, juce::Colour (0xff3bedffu));
        });
    }
    EXPECT_TRUE (samePixels (direct, zoomed));
    EXPECT_EQ (painted, 6);
    EXPECT_EQ (cache.paintCount(), 4);
}

// A picture that its painter covers with opaque paint is kept without alpha and copied: the same
// pixels as painting directly, at each whole scale.
TEST_F (PaintCacheTest, AnOpaquePictureIsCopiedWithTheSamePixels)
{
    const juce::Rectangle<int> area (13, 7, 90, 40);
    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        PaintCache cache;
        const int w = juce::roundToInt (120 * scale), h = juce::roundToInt (60 * scale);
        juce::Image direct (juce::Image::ARGB, w, h, true), copied (juce::Image::ARGB, w, h, true);
        for (auto* image : {&direct, &copied})
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (0xff808890u));
            g.addTransform (juce::AffineTransform::scale (scale));
            if (image == &direct)
                paintSample (g, area, juce::Colour (0xffffb343u));
            else
                for (int i = 0; i < 2; ++i)
                    cache.draw (
                        g, area, PaintKey().add (1).value(),
                        [&] (juce::Graphics& into) { paintSample (into, area, juce::Colour (0xffffb343u)); },
                        true);
        }
        EXPECT_TRUE (samePixels (direct, copied));
        EXPECT_EQ (cache.paintCount(), 1);
    }
}

// Every theme value takes part in a key: a theme change paints pictures again.
TEST_F (PaintCacheTest, ThemeChangesChangeTheKey)
{
    const auto keyNow = [] { return PaintKey().add (1).addTheme().value(); };
    const auto dark = keyNow();
    EXPECT_EQ (dark, keyNow());
    palette.curveLine = palette.curveLine.withAlpha ((juce::uint8) 200);
    EXPECT_NE (dark, keyNow());
    applyTheme ("dark");
    EXPECT_EQ (dark, keyNow());
    themeMetrics.glowStrength += 0.5f;
    EXPECT_NE (dark, keyNow());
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
TEST_F (PaintCacheTest, CopiesMatchDirectPaintingUnderEveryClipAndRepaintOnlyOnANewKeyOrScale)
{
    const juce::Rectangle<int> area (13, 7, 90, 40);
    const juce::Colour ink (0xffffb343u);
    for (const bool opaque : { true, false })
    {
        PaintCache picture;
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
                    paintSample (g, area, ink, opaque);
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
                    picture.draw (g, area, 7, [&] (juce::Graphics& into) { paintSample (into, area, ink, opaque); }, opaque);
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
            picture.draw (g, area, 8, [&] (juce::Graphics& into) { paintSample (into, area, ink, opaque); }, opaque);
        }
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (1.25f));
            paintSample (g, area, ink, opaque);
        }
        EXPECT_EQ (differingPixels (direct, zoomed), 0);
        EXPECT_EQ (picture.paintCount(), expectedPaints);
        juce::Image image (juce::Image::ARGB, 120, 60, true);
        juce::Graphics g (image);
        picture.draw (g, area, 8, [&] (juce::Graphics& into) { paintSample (into, area, ink, opaque); }, opaque);
        EXPECT_EQ (picture.paintCount(), expectedPaints + 1);
    }
}
} // namespace
} // namespace vantorel
