/*
 * Holds a set of pages in one area and shows the selected one, with a column of switch buttons
 * once there are at least two. setPages() takes the pages in, resized() gives them the space right
 * of the buttons, and selectPage() flips their visibility. Button geometry comes from
 * buttonBounds() alone, so painting and mouse hits agree. A press is held in pressIndex from
 * mouseDown() until mouseUp(), which selects the page.
 */
#include "ui/routing/PageRail.h"

#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

namespace vantorel
{
PageRail::PageRail()
{
    refreshOpacity();
}

void PageRail::refreshOpacity()
{
    // With square corners the fill covers the rail. Opaque, the rail is where a repaint of a
    // page's animated routes starts: the editor behind is not painted again for it.
    setOpaque (themeMetrics.panelCorner <= 0.0f && panelFillColour().isOpaque());
}

PageRail::~PageRail()
{
    titles.clear();
    pages.clear();
}

// Earlier pages are destroyed first, so pointers obtained from getPage() end here. A null entry
// keeps its index and its button but shows no page.
void PageRail::setPages (std::vector<std::unique_ptr<RoutingPage>> newPages, const juce::StringArray& newTitles)
{
    pages.clear();
    pages = std::move (newPages);
    titles = newTitles;
    for (auto& page : pages)
        if (page != nullptr)
            addChildComponent (page.get());
    setWantsKeyboardFocus (false);
    selectPage (0);
}

void PageRail::selectPage (int index)
{
    // With an empty list the call from setPages() returns here and the old index is kept.
    if (index < 0 || index >= (int) pages.size())
        return;
    selected = index;
    for (int i = 0; i < (int) pages.size(); ++i)
        if (pages[(size_t) i] != nullptr)
            pages[(size_t) i]->setVisible (i == index);
    repaint();
}

RoutingPage* PageRail::getPage (int index) const noexcept
{
    return index >= 0 && index < (int) pages.size() ? pages[(size_t) index].get() : nullptr;
}

int PageRail::railWidth() const noexcept { return pages.size() >= 2 ? buttonWidth : 0; }

juce::Rectangle<float> PageRail::buttonBounds (int index) const
{
    if (pages.size() < 2 || index < 0 || index >= (int) pages.size())
        return {};
    // Button 2 spans y 52 up to 78; y 78 itself belongs to button 3, as contains() leaves out the
    // bottom edge.
    return { 0.0f, (float) (buttonHeight * index), (float) buttonWidth, (float) buttonHeight };
}

int PageRail::buttonAt (juce::Point<float> point) const
{
    for (int i = 0; i < (int) pages.size(); ++i)
        if (buttonBounds (i).contains (point))
            return i;
    return -1;
}

void PageRail::resized()
{
    refreshOpacity();
    const int rail = railWidth();
    // A rail narrower than the buttons gives the pages zero width: at 40 wide, 40 - 56 is clamped
    // to 0.
    for (auto& page : pages)
        if (page != nullptr)
            page->setBounds (rail, 0, std::max (0, getWidth() - rail), getHeight());
}

void PageRail::paint (juce::Graphics& g)
{
    // A square-cornered panel as a plain fill: the path of a rounded one leaves its last column
    // a little short of opaque.
    if (isOpaque())
    {
        g.setColour (panelFillColour());
        g.fillRect (getLocalBounds());
    }
    else
    {
        fillPanel (g, getLocalBounds().toFloat());
    }
    if (pages.size() < 2)
        return;

    for (int i = 0; i < (int) pages.size(); ++i)
    {
        const bool pressed = i == pressIndex && pressInside;
        // While a button is held no other one lights up as hovered, and the held one loses its
        // highlight when the pointer leaves it, unless its page is selected.
        const int state = i == selected || pressed                ? railItemSelected
                          : i == hoverIndex && pressIndex < 0 ? railItemHovered
                                                                : railItemIdle;
        paintRailItem (g, buttonBounds (i).reduced (0.0f, 1.0f), titles[i], state, false);
    }
}

void PageRail::mouseMove (const juce::MouseEvent& e)
{
    const int b = buttonAt (e.position);
    if (b == hoverIndex)
        return;
    hoverIndex = b;
    setMouseCursor (b >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PageRail::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex < 0)
        return;
    hoverIndex = -1;
    repaint();
}

void PageRail::mouseDown (const juce::MouseEvent& e)
{
    pressIndex = buttonAt (e.position);
    pressInside = pressIndex >= 0;
    if (pressIndex >= 0)
        repaint();
}

void PageRail::mouseDrag (const juce::MouseEvent& e)
{
    if (pressIndex < 0)
        return;
    // Only the button first pressed counts; sliding onto another does not press that one.
    const bool inside = buttonBounds (pressIndex).contains (e.position);
    if (inside != pressInside)
    {
        pressInside = inside;
        repaint();
    }
}

void PageRail::mouseUp (const juce::MouseEvent&)
{
    if (pressIndex >= 0 && pressInside)
        selectPage (pressIndex);
    pressIndex = -1;
    pressInside = true;
    repaint();
}
} // namespace vantorel
