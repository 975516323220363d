#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's fixed design canvas: every component is laid out once in canvas pixels and the
// canvas is drawn through one scale transform, so zoom and window size never relayout anything.

namespace vantorel::canvas
{
constexpr int width = 1016;
constexpr int height = 736;
constexpr double aspectRatio = (double)width / (double)height;

// The window may shrink to half the canvas and grow to four times it.
constexpr int minimumWidth = width / 2;
constexpr int minimumHeight = height / 2;
constexpr int maximumWidth = width * 4;
constexpr int maximumHeight = height * 4;

constexpr int numMacroKnobs = 8;

juce::Rectangle<int> bounds();

// Regions, in canvas pixels.
juce::Rectangle<int> headerCardArea();
juce::Rectangle<int> rackArea();
juce::Rectangle<int> expandedPageArea(); // the patch browser and the enlarged pattern page
juce::Rectangle<int> drawerTabsArea();
juce::Rectangle<int> routingPageArea(); // also the mod-routes page
juce::Rectangle<int> patternPageArea();
juce::Rectangle<int> fullWidthPageArea(); // the FX and mix pages
juce::Rectangle<int> lfoPanelArea();
juce::Rectangle<int> envelopePanelArea();
juce::Rectangle<int> trackerPanelArea();
juce::Rectangle<int> pitchWheelArea();
juce::Rectangle<int> modWheelArea();

// The macro knobs sit on the 56-px column grid, which gains 2 px every six columns, so they are
// not evenly spaced: x = 564, 620, 678, 734, 790, 846, 902, 958.
juce::Rectangle<int> macroKnobArea (int index);
juce::Rectangle<int> macroHandleArea (int index);

// The keyboard starts 12 px right of the mod wheel and never reaches the first macro knob,
// however wide its keys make it.
juce::Rectangle<int> keyboardArea (float totalKeyboardWidth);

// The transform that draws the canvas into an editor of the given window size.
juce::AffineTransform transformFor (int editorWidth, int editorHeight);

// 100 or 125 (anything else is 100): the window size at that zoom.
juce::Point<int> sizeForZoom (int percent);

// A restored window keeps the canvas's aspect: its height always follows the stored width.
int heightForWidth (int editorWidth);

// Whether a mouse-down at a canvas point closes the open patch browser: in the header every click
// does except one on the sound chip (which toggles the browser itself); elsewhere a click at or
// below the browser's bottom edge does, and one within its vertical extent leaves it open.
bool clickClosesBrowser (juce::Point<int> point, juce::Rectangle<int> headerCard, bool onSoundChip,
                         int browserBottom);
} // namespace vantorel::canvas
