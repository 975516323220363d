/*
 * Pins the editor's fixed pixel geometry to literal numbers, so that a layout change fails on a
 * named rectangle. The first three tests use unscaled canvas coordinates, 1016 by 736, and check
 * that neighbouring regions meet without overlapping. The last two cover scaling: which window
 * sizes keep the canvas ratio, and how a transform maps the canvas onto a window.
 */
#include "ui/editor/EditorCanvas.h"

#include <gtest/gtest.h>

namespace vantorel
{
namespace
{
using R = juce::Rectangle<int>;

TEST (EditorCanvas, RegionsSitWhereTheLayoutPutsThem)
{
    const std::pair<R, R> regions[] = {
        {canvas::bounds(), R (0, 0, 1016, 736)},
        {canvas::headerCardArea(), R (2, 2, 1012, 32)},
        {canvas::rackArea(), R (2, 34, 1012, 360)},
        {canvas::expandedPageArea(), R (2, 34, 1012, 640)},
        {canvas::drawerTabsArea(), R (0, 394, 1016, 50)},
        {canvas::routingPageArea(), R (2, 444, 1012, 228)},
        {canvas::patternPageArea(), R (2, 444, 1012, 230)},
        {canvas::fullWidthPageArea(), R (0, 444, 1016, 230)},
        {canvas::lfoPanelArea(), R (2, 444, 450, 230)},
        {canvas::envelopePanelArea(), R (452, 444, 562, 230)},
        {canvas::trackerPanelArea(), R (2, 444, 1012, 230)},
        {canvas::pitchWheelArea(), R (6, 680, 18, 48)},
        {canvas::modWheelArea(), R (36, 680, 18, 48)},
    };
    for (const auto& [actual, expected] : regions)
        EXPECT_EQ (actual, expected) << expected.toString();

    // The drawer pages fill the canvas between the tab bar and the performance strip.
    EXPECT_EQ (canvas::drawerTabsArea().getBottom(), canvas::lfoPanelArea().getY());
    EXPECT_EQ (canvas::lfoPanelArea().getRight(), canvas::envelopePanelArea().getX());
    EXPECT_EQ (canvas::rackArea().getBottom(), canvas::drawerTabsArea().getY());
}

TEST (EditorCanvas, MacroKnobsFollowTheColumnGridAndTheirHandlesFollowThem)
{
    // The step is 56, the knob's own width, except between the second and third, where 620 to 678
    // leaves a two-pixel gap. The last knob ends at 958 + 56 = 1014, inside the width of 1016.
    const int expectedX[canvas::numMacroKnobs] = {564, 620, 678, 734, 790, 846, 902, 958};
    for (int i = 0; i < canvas::numMacroKnobs; ++i)
    {
        EXPECT_EQ (canvas::macroKnobArea (i), R (expectedX[i], 674, 56, 64)) << i;
        EXPECT_EQ (canvas::macroHandleArea (i), R (expectedX[i] + 4, 678, 16, 12)) << i;
    }
    EXPECT_LE (canvas::macroKnobArea (7).getRight(), canvas::width);
}

TEST (EditorCanvas, TheKeyboardNeverReachesTheMacroKnobs)
{
    // The float total is rounded to whole pixels (300.4 to 300, 497.6 to 498) and held between 0
    // and 498. That limit just fits: 66 + 498 = 564, the left edge of knob 0.
    const std::pair<float, int> widths[] = {{0.0f, 0},     {300.4f, 300},  {497.6f, 498},
                                            {498.0f, 498}, {2000.0f, 498}, {-5.0f, 0}};
    for (const auto& [total, expected] : widths)
    {
        const auto area = canvas::keyboardArea (total);
        EXPECT_EQ (area, R (66, 680, expected, 52)) << total;
        EXPECT_LE (area.getRight(), canvas::macroKnobArea (0).getX());
    }
}

TEST (EditorCanvas, ZoomAndRestoredWindowSizesKeepTheAspect)
{
    EXPECT_EQ (canvas::sizeForZoom (100), juce::Point<int> (1016, 736));
    EXPECT_EQ (canvas::sizeForZoom (125), juce::Point<int> (1270, 920));
    // A zoom of 150 gives the size of 100, not 1524 by 1104, so not every percentage is scaled.
    EXPECT_EQ (canvas::sizeForZoom (150), juce::Point<int> (1016, 736));
    EXPECT_EQ (canvas::heightForWidth (1200), 869);
    EXPECT_EQ (canvas::heightForWidth (1016), 736);
    EXPECT_EQ (canvas::heightForWidth (508), 368);

    EXPECT_EQ (canvas::minimumWidth, 508);
    EXPECT_EQ (canvas::minimumHeight, 368);
    EXPECT_EQ (canvas::maximumWidth, 4064);
    EXPECT_EQ (canvas::maximumHeight, 2944);
    EXPECT_DOUBLE_EQ (canvas::aspectRatio, 1.3804347826086956);
}

TEST (EditorCanvas, TheTransformMapsTheCanvasOntoTheWindow)
{
    // The last window is not quite in the canvas ratio: one factor taken from its width would put
    // the bottom edge at 869.29, outside the tolerance, so each axis needs its own scale.
    const std::pair<int, int> windows[] = {{1016, 736}, {1270, 920}, {508, 368}, {2032, 1472}, {1200, 869}};
    for (const auto& [w, h] : windows)
    {
        const auto t = canvas::transformFor (w, h);
        float x = (float)canvas::width, y = (float)canvas::height;
        t.transformPoint (x, y);
        EXPECT_NEAR (x, (float)w, 1.0e-3f);
        EXPECT_NEAR (y, (float)h, 1.0e-3f);
        float ox = 0.0f, oy = 0.0f;
        t.transformPoint (ox, oy);
        EXPECT_EQ (ox, 0.0f);
        EXPECT_EQ (oy, 0.0f);
    }
}
} // namespace
} // namespace vantorel
