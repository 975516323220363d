#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A strip of small tool cells beside a curve canvas: text labels or icons drawn in code, each
// with hover, an on state and an enable test asked afresh at every paint.

namespace vantorel
{
class CurveTools : public juce::Component
{
public:
    struct Tool
    {
        juce::String label;
        std::function<void()> onClick;
        std::function<bool()> isOn;
        std::function<bool()> isEnabled;
        int icon = 0; // 0 text; 1 mirror, 2 smooth, 3 straight, 4 invert, 5 delete, 6 zoom out, 7 zoom in, 8 reset
        bool destructive = false;
    };

    explicit CurveTools (std::vector<Tool>&& tools);

    static int toolWidth (const Tool& tool);
    int preferredWidth() const;
    void setLastToolX (int x);
    juce::Rectangle<int> toolBounds (int index) const;
    int toolAt (juce::Point<int> position) const;
    int getNumTools() const noexcept { return (int) tools.size(); }
    const Tool& getTool (int index) const { return tools[(size_t) index]; }
    bool isToolEnabled (int index) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    std::vector<Tool> tools;
    int lastToolX = -1;
    int hoveredTool = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurveTools)
};

// The drawing of icon 1..8 in the current colour, in a 12 x 12 square.
void drawCurveToolIcon (juce::Graphics& g, int icon, juce::Rectangle<float> square);
} // namespace vantorel
