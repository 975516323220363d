/*
 * Supplies the editor's fixed layout as rectangles on a 1016 by 736 canvas, and converts between
 * that canvas and real window sizes. The drawer pages start at pageTop, which follows from the tab
 * bar's top and height, so moving the bar moves them too.
 */
#include "ui/editor/EditorCanvas.h"

#include "ui/editor/UiState.h"

#include <cmath>

namespace vantorel::canvas
{
namespace
{
constexpr int tabBarTop = 394;
constexpr int tabBarHeight = 50;
constexpr int pageTop = tabBarTop + tabBarHeight;
constexpr int stripTop = 680;
constexpr int firstMacroX = 564;
} // namespace

juce::Rectangle<int> bounds()
{
    return {0, 0, width, height};
}

juce::Rectangle<int> headerCardArea()
{
    return {2, 2, 1012, 32};
}
juce::Rectangle<int> rackArea()
{
    return {2, 34, 1012, 360};
}
juce::Rectangle<int> expandedPageArea()
{
    return {2, 34, 1012, 640};
}
juce::Rectangle<int> drawerTabsArea()
{
    return {0, tabBarTop, width, tabBarHeight};
}
juce::Rectangle<int> routingPageArea()
{
    return {2, pageTop, 1012, 228};
}
juce::Rectangle<int> patternPageArea()
{
    return {2, pageTop, 1012, 230};
}
juce::Rectangle<int> fullWidthPageArea()
{
    return {0, pageTop, width, 230};
}
juce::Rectangle<int> lfoPanelArea()
{
    return {2, pageTop, 450, 230};
}
juce::Rectangle<int> envelopePanelArea()
{
    return {452, pageTop, 562, 230};
}
juce::Rectangle<int> trackerPanelArea()
{
    return {2, pageTop, 1012, 230};
}
juce::Rectangle<int> pitchWheelArea()
{
    return {6, stripTop, 18, 48};
}
juce::Rectangle<int> modWheelArea()
{
    return {36, stripTop, 18, 48};
}

// The integer division adds the extra pixels: index 1 gives 11 / 6 = 1 and x = 620, index 2 gives
// 12 / 6 = 2 and x = 678. Index 0 must stay equal to firstMacroX, which limits the keyboard.
juce::Rectangle<int> macroKnobArea (int index)
{
    return {562 + 56 * index + 2 * ((index + 10) / 6), 674, 56, 64};
}

juce::Rectangle<int> macroHandleArea (int index)
{
    return {macroKnobArea (index).getX() + 4, 678, 16, 12};
}

// The mod wheel ends at 54, so x is 66 and at most 498 px remain; keys 800 px wide are cut to 498.
juce::Rectangle<int> keyboardArea (float totalKeyboardWidth)
{
    const int x = juce::jmin (firstMacroX, modWheelArea().getRight() + 12);
    const int w = juce::jlimit (0, firstMacroX - x, (int)std::lround (totalKeyboardWidth));
    return {x, stripTop, w, 52};
}

juce::AffineTransform transformFor (int editorWidth, int editorHeight)
{
    return juce::AffineTransform::scale ((float)editorWidth / (float)width,
                                         (float)editorHeight / (float)height);
}

// At 125 percent the window is 1270 by 920.
juce::Point<int> sizeForZoom (int percent)
{
    const double s = supportedZoomPercent (percent) / 100.0;
    return {(int)std::lround (width * s), (int)std::lround (height * s)};
}

int heightForWidth (int editorWidth)
{
    return (int)std::lround (editorWidth * (double)height / (double)width);
}

bool clickClosesBrowser (juce::Point<int> point, juce::Rectangle<int> headerCard, bool onSoundChip,
                         int browserBottom)
{
    // The header is tested first, because a header point above the browser's bottom would
    // otherwise leave it open.
    if (headerCard.contains (point))
        return !onSoundChip;
    return point.y >= browserBottom;
}
} // namespace vantorel::canvas
