#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The layout-grid audit: a developer check, run after every layout of the editor, that lists
// controls standing off the canvas's 56-pixel column grid, controls reaching past the visible
// width of their scrolling view, and sections whose layout moves when a power toggle flips.
// Message thread only.

namespace vantorel::audit
{
struct OffGridControl
{
    juce::String name;
    juce::String section;
    int x = 0;
    int offBy = 0;
};

// Signed distance of a canvas x to the nearest column start: columns of 56 pixels in groups of
// six, a 2-pixel margin at the left and a 2-pixel gutter after each group. -27..28, 0 on the grid.
int gridDistance (int x);
// The same against plain 56-pixel columns from 0 (inside a section without blocks).
int plainColumnDistance (int x);

std::vector<OffGridControl> findOffGridControls (juce::Component& root);
void collectOffGrid (juce::Component& node, juce::Component& root, std::vector<OffGridControl>& out);
// The title of the nearest enclosing section, else the nearest named ancestor, else "<root>".
juce::String sectionNameFor (const juce::Component& component, const juce::Component& root);
// "N control(s) off the grid:" and one CR LF line per finding; empty for no findings.
juce::String describeOffGrid (const std::vector<OffGridControl>& findings);

// The editor's step after each layout: audits root and, when the text differs from lastText,
// keeps it there and rewrites the grid report ("GRID: " + text) or deletes it for no findings.
void refreshGridReport (juce::Component& root, juce::String& lastText);
} // namespace vantorel::audit
