#pragma once

#include "ui/routing/RoutingPage.h"

#include <memory>
#include <vector>

// Several routing pages sharing one drawer tab: one page shows at a time, and with two or more
// a column of buttons at the left edge switches between them. Hidden pages keep running.

namespace vantorel
{
class PageRail : public juce::Component
{
public:
    static constexpr int buttonWidth = 56;
    static constexpr int buttonHeight = 26;

    PageRail();
    ~PageRail() override;

    void setPages (std::vector<std::unique_ptr<RoutingPage>> newPages, const juce::StringArray& newTitles);
    void selectPage (int index);

    int getSelectedPage() const noexcept { return selected; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    RoutingPage* getPage (int index) const noexcept;

    int buttonAt (juce::Point<float> point) const;
    juce::Rectangle<float> buttonBounds (int index) const;
    int railWidth() const noexcept;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void refreshOpacity();

    std::vector<std::unique_ptr<RoutingPage>> pages;
    juce::StringArray titles;
    int selected = 0;
    int hoverIndex = -1;
    int pressIndex = -1;
    bool pressInside = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageRail)
};
} // namespace vantorel
