#include "ui/toolkit/TextPictures.h"

#include "ToolkitTestSupport.h"
#include "ui/toolkit/Fonts.h"

#include <algorithm>

namespace vantorel
{
namespace
{
using TextPicturesTest = test::ToolkitTest;

struct Case
{
    const char* name;
    float scale;
    juce::Point<int> origin; // where the painting component sits on the device image
    juce::Rectangle<float> area;
    juce::Justification justification;
    bool fitted;
    float fontHeight;
    juce::uint32 ink;
    int tolerance; // a copied picture blends premultiplied pixels, 1-2 levels off at glyph edges
};

void paintCase (const Case& c, bool fromPicture, juce::Image& into)
{
    juce::Graphics g (into);
    g.fillAll (juce::Colour (0xff1b2122u));
    g.addTransform (juce::AffineTransform::scale (c.scale));
    g.setOrigin (c.origin);
    g.setFont (fontFor (c.fontHeight, false, 0.0f, 1));
    const auto text = juce::String ("Square Width 0.00");
    const auto colour = juce::Colour (c.ink);
    if (c.fitted)
    {
        if (fromPicture)
            drawFittedTextPicture (g, text, c.area.toNearestInt(), c.justification, 1, 0.6f, colour);
        else
        {
            g.setColour (colour);
            g.drawFittedText (text, c.area.toNearestInt(), c.justification, 1, 0.6f);
        }
    }
    else if (fromPicture)
        drawTextPicture (g, text, c.area, c.justification, true, colour);
    else
    {
        g.setColour (colour);
        g.drawText (text, c.area, c.justification, true);
    }
}

// A picture stands in for the text wherever the device mapping allows it: glyphs on the same rows
// and columns at every device offset (rows are rounded half to even, so an odd offset is the
// hard case), text laid out the same when squeezed or cut, and direct drawing when zoomed.
TEST_F (TextPicturesTest, PicturesGiveTheFrameworksTextAtEveryOffsetAndScale)
{
    const auto centred = juce::Justification::centred, left = juce::Justification::centredLeft;
    const Case cases[] = {
        {"even offset", 1.0f, {10, 20}, {4, 3, 120, 20}, centred, false, 12.0f, 0xffe6e9eeu, 2},
        {"odd offset", 1.0f, {11, 375}, {4, 3, 120, 20}, centred, false, 12.0f, 0xffe6e9eeu, 2},
        {"odd height", 1.0f, {3, 41}, {0, 0, 90, 15}, left, false, 11.0f, 0xffe6e9eeu, 2},
        {"fractional area",
         1.0f,
         {7, 9},
         {2.5f, 1.25f, 100.5f, 17.0f},
         centred,
         false,
         10.5f,
         0xffffb343u,
         2},
        {"translucent ink", 1.0f, {5, 6}, {0, 0, 120, 20}, centred, false, 12.0f, 0x99ffffffu, 2},
        {"cut with dots", 1.0f, {1, 1}, {0, 0, 50, 16}, left, false, 12.0f, 0xffe6e9eeu, 2},
        {"fitted", 1.0f, {9, 13}, {0, 0, 120, 22}, centred, true, 12.0f, 0xffe6e9eeu, 2},
        {"fitted squeezed", 1.0f, {9, 14}, {0, 0, 70, 22}, centred, true, 12.0f, 0xffe6e9eeu, 2},
        {"double scale", 2.0f, {4, 7}, {3, 2, 120, 20}, centred, false, 12.0f, 0xffe6e9eeu, 2},
        {"triple scale odd offset", 3.0f, {1, 3}, {3, 2, 120, 21}, centred, false, 11.0f, 0xffe6e9eeu, 2},
        {"zoomed: drawn directly", 1.25f, {4, 7}, {3, 2, 120, 20}, centred, false, 12.0f, 0xffe6e9eeu, 0},
        {"fitted zoomed", 1.5f, {4, 7}, {3, 2, 120, 20}, centred, true, 12.0f, 0xffe6e9eeu, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int w = (int)std::ceil (160.0f * c.scale), h = (int)std::ceil (420.0f * c.scale);
        juce::Image direct (juce::Image::ARGB, w, h, true), copied (juce::Image::ARGB, w, h, true);
        paintCase (c, false, direct);
        // Twice: the second draw is the copy of a picture already made.
        paintCase (c, true, copied);
        paintCase (c, true, copied);
        EXPECT_LE (test::largestChannelDifference (direct, copied), c.tolerance);
    }
}

// A picture is made once per look of a caption and copied afterwards; anything that changes the
// glyphs makes a new one.
TEST_F (TextPicturesTest, APictureIsMadeOncePerLookOfACaption)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    g.setFont (fontFor (12.0f, false, 0.0f, 1));
    const juce::Rectangle<float> area (10, 10, 100, 20);
    const auto ink = juce::Colour (0xffe6e9eeu);

    const auto made = [&] (auto&& draw)
    {
        const auto before = textPicturesPainted();
        draw();
        return textPicturesPainted() - before;
    };
    const auto centred = juce::Justification::centred;

    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area, centred, false, ink); }), 1);
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area, centred, false, ink); }), 0);
    // Moved by two rows and any columns: the same glyphs on the device.
    EXPECT_EQ (
        made ([&] { drawTextPicture (g, "RATE", area + juce::Point<float> (37, 2), centred, false, ink); }),
        0);
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area, centred, false, ink.withAlpha (0.5f)); }), 1);
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE ", area, centred, false, ink); }), 1);
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area.withWidth (99), centred, false, ink); }), 1);
    EXPECT_EQ (
        made ([&] { drawTextPicture (g, "RATE", area, juce::Justification::centredLeft, false, ink); }), 1);
    EXPECT_EQ (made ([&] { drawFittedTextPicture (g, "RATE", area.toNearestInt(), centred, 1, 0.6f, ink); }),
               1);
    g.setFont (fontFor (12.5f, false, 0.0f, 1));
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area, centred, false, ink); }), 1);
    g.setFont (fontFor (12.0f, true, 0.0f, 1));
    EXPECT_EQ (made ([&] { drawTextPicture (g, "RATE", area, centred, false, ink); }), 1);

    // Outside the clip nothing is laid out.
    g.reduceClipRegion (0, 0, 5, 5);
    EXPECT_EQ (made ([&] { drawTextPicture (g, "ELSEWHERE", area, centred, false, ink); }), 0);
}
} // namespace
} // namespace vantorel
