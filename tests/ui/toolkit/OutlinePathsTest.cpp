/*
 * Draws each rounded rectangle three times on equal grounds: once with the framework's own call,
 * then twice with drawRoundedOutline. The repeat uses the same arguments, so it covers drawing
 * from a kept outline as well as building one. Both results must equal the framework's picture
 * exactly, with no tolerance.
 */
#include "ui/toolkit/OutlinePaths.h"

#include "ToolkitTestSupport.h"

#include <algorithm>

namespace vantorel
{
namespace
{
using OutlinePathsTest = test::ToolkitTest;

// A kept outline gives the framework's very stroke, drawn again or first, at every offset, width
// and scale.
TEST_F (OutlinePathsTest, OutlinesMatchTheFrameworksStrokes)
{
    struct Case
    {
        float scale;
        juce::Rectangle<float> rect;
        float corner, thickness;
    };
    // The first two cases differ only in position. The 40 by 40 one asks for a corner of 25, more
    // than half its side of 20.
    const Case cases[] = {
        {1.0f, {4.5f, 2.5f, 151.0f, 97.0f}, 4.0f, 1.0f},  {1.0f, {150.5f, 12.5f, 151.0f, 97.0f}, 4.0f, 1.0f},
        {1.0f, {10.0f, 10.0f, 80.0f, 20.0f}, 3.0f, 1.5f}, {1.0f, {10.25f, 9.75f, 80.0f, 20.0f}, 3.0f, 1.0f},
        {1.0f, {0.5f, 0.5f, 40.0f, 40.0f}, 25.0f, 1.0f},  {2.0f, {4.5f, 2.5f, 151.0f, 97.0f}, 4.0f, 1.0f},
        {1.25f, {4.5f, 2.5f, 151.0f, 97.0f}, 4.0f, 1.0f}, {1.0f, {11.0f, 11.0f, 60.0f, 60.0f}, 4.0f, 2.0f},
        {1.0f, {0.5f, 0.5f, 40.0f, 12.0f}, 4.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rect.toString() + " scale " + juce::String (c.scale));
        // Rounded up so that a fractional scale keeps its last partial row: 130 at 1.25 is 162.5,
        // giving 163.
        const int w = (int)std::ceil (480.0f * c.scale), h = (int)std::ceil (130.0f * c.scale);
        juce::Image direct (juce::Image::ARGB, w, h, true), first (juce::Image::ARGB, w, h, true),
            kept (juce::Image::ARGB, w, h, true);
        for (auto* image : {&direct, &first, &kept})
        {
            juce::Graphics g (*image);
            // The ground is opaque and the ink translucent, so differences in edge coverage change
            // the blended channels.
            g.fillAll (juce::Colour (0xff1b2122u));
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.setColour (juce::Colour (0xcce6e9eeu));
            // Partly clipped, as a component's dirty area cuts its frame.
            g.reduceClipRegion (juce::Rectangle<int> (0, 0, 200, 60));
            if (image == &direct)
                g.drawRoundedRectangle (c.rect, c.corner, c.thickness);
            else
                drawRoundedOutline (g, c.rect, c.corner, c.thickness);
        }
        EXPECT_EQ (test::largestChannelDifference (direct, first), 0);
        EXPECT_EQ (test::largestChannelDifference (direct, kept), 0);
    }
}
} // namespace
} // namespace vantorel
