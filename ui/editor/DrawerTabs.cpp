/*
 * Shows a row of page tabs under the modulation-source strip and keeps a single current page. Tab
 * clicks, page requests from the strip and the mouse wheel all end in selectPage, which updates
 * the buttons and then reports the page. Layout, painting and wheel hit-testing share the geometry
 * from bands(). A source drag sets draggedSourceId, which lives outside the class, and
 * dragOperationEnded clears it; both steps repaint the whole window because drop targets may be
 * anywhere in it.
 */
#include "ui/editor/DrawerTabs.h"

#include "ui/editor/ModulationSourceStrip.h"
#include "ui/routing/DrawerText.h"
#include "ui/toolkit/EasedLevels.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/ParameterControlPainting.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
namespace
{
void repaintWindow (juce::Component& component)
{
    if (auto* top = component.getTopLevelComponent())
        top->repaint();
}
} // namespace

DrawerTabs::DrawerTabs (VantorelProcessor& processor, const juce::StringArray& captions, int initialPage)
    : currentPage (initialPage)
{
    for (int i = 0; i < captions.size(); ++i)
    {
        auto* tab = tabs.add (new juce::TextButton (captions[i]));
        setStyleFlag (*tab, styleKeys::navigationTab, true);
        setStyleFlag (*tab, styleKeys::flushTab, true);
        tab->setTitle (captions[i] + " page");
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (1);
        tab->setToggleState (i == initialPage, juce::dontSendNotification);
        // A radio button that another one turns off reports a click too; only the tab turned on
        // (or clicked again while on) chooses a page.
        tab->onClick = [this, tab, i]
        {
            if (tab->getToggleState())
                selectPage (i);
        };
        addAndMakeVisible (tab);
    }

    strip = std::make_unique<ModulationSourceStrip> (
        processor, stripSourceRows(), [this] (int page) { selectPage (page); },
        [this] (const juce::String& id, juce::Component& source, const juce::Image& image)
        { beginSourceDrag (id, source, image); });
    strip->onShowAssignments = [this] (int sourceIndex)
    {
        if (onShowAssignments)
            onShowAssignments (sourceIndex);
    };
    strip->onRevealSource = [this] (const juce::String& id)
    {
        if (onRevealSource)
            onRevealSource (id);
    };
    addAndMakeVisible (*strip);
}

// Defined here because the header only forward-declares ModulationSourceStrip, and the unique_ptr
// needs the complete type to delete it.
DrawerTabs::~DrawerTabs() = default;

void DrawerTabs::selectPage (int page)
{
    const int n = tabs.size();
    currentPage = n < 2 ? 0 : juce::jlimit (0, n - 1, page);

    // Silent, because a notification would run the tabs' onClick and enter selectPage again.
    for (int i = 0; i < n; ++i)
        tabs[i]->setToggleState (i == currentPage, juce::dontSendNotification);

    repaint();

    if (onPageChanged)
        onPageChanged (currentPage);
}

// Each height is cut from what the one before it left, so a drawer that is too small gets empty
// bands instead of negative sizes. At 1016 by 50 the strip takes 24 and the gap 1, and the row
// starts at 25 with height 25 and width 1012. At a height of 24 or less the row has no height.
DrawerTabs::Bands DrawerTabs::bands() const noexcept
{
    Bands b;
    const int h = getHeight();
    b.stripHeight = juce::jmin (h, 24);
    const int gap = juce::jmax (0, juce::jmin (h - b.stripHeight, 1));
    b.rowTop = b.stripHeight + gap;
    b.rowHeight = juce::jmax (h - b.stripHeight - gap, 0);
    b.rowWidth = juce::jmax (getWidth() - 4, 0);
    return b;
}

void DrawerTabs::resized()
{
    const auto b = bands();
    const int n = tabs.size();
    if (n == 0)
        return;

    // Tabs share the row evenly, rounding each edge on its own.
    const auto edge = [n, &b] (int i) { return (n / 2 + b.rowWidth * i) / n + 2; };
    // Adding n / 2 before the division rounds to the nearest pixel, and each tab ends where the
    // next begins, so no gap or overlap appears. Six tabs over 1012 px have their first edges at
    // 2, 171, 339 and 508, which gives widths of 169, 168 and 169.
    for (int i = 0; i < n; ++i)
        tabs[i]->setBounds (edge (i), b.rowTop, edge (i + 1) - edge (i), b.rowHeight);

    strip->setBounds (0, 0, getWidth(), b.stripHeight);

    // sourcePageTabs goes up to index 5, so six tabs are needed. The groups are read from the
    // tabs' bounds and must follow the loop that sets them.
    if (n > 5)
    {
        std::vector<ModulationSourceStrip::TabGroup> groups;
        for (const int tab : sourcePageTabs)
        {
            const auto area = tabs[tab]->getBounds().toFloat();
            groups.push_back ({ tab, area.getX(), area.getY(), area.getWidth(), area.getHeight() });
        }
        strip->setPageGroups (std::move (groups));
    }
}

void DrawerTabs::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto b = bands();
    const auto at = event.getEventRelativeTo (this).getPosition();
    if (at.x < 2 || at.x >= 2 + b.rowWidth || at.y < b.rowTop || at.y >= b.rowTop + b.rowHeight)
        return;

    // The stronger axis wins. A positive vertical delta leads to the previous tab and a positive
    // horizontal one to the next, hence the minus sign.
    float step = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (wheel.isReversed)
        step = -step;

    // Small deltas add up until they reach 0.1, then move one tab, and the rest is dropped: three
    // events of 0.04 make one step, and so does a single 0.5.
    wheelAccumulator += step;
    if (std::abs (wheelAccumulator) < 0.1f)
        return;

    const bool forwards = wheelAccumulator > 0.0f;
    wheelAccumulator = 0.0f;

    const int n = tabs.size();
    if (n == 0)
        return;
    // At either end the target equals the current page. The check below matters because selectPage
    // would report that page again.
    const int target = juce::jlimit (0, n - 1, forwards ? currentPage - 1 : currentPage + 1);
    if (target != currentPage)
        selectPage (target);
}

void DrawerTabs::paint (juce::Graphics& g)
{
    const auto b = bands();
    g.setColour (palette.controlFill);
    g.fillRect (2, 0, b.rowWidth, b.stripHeight);

    if (b.rowWidth == 0 || b.rowHeight == 0 || tabs.isEmpty())
        return;

    g.setColour (palette.tabBand);
    g.fillRect (2, b.rowTop, b.rowWidth, b.rowHeight);
    g.setColour (dividerColour());
    g.fillRect (2, b.rowTop + b.rowHeight - 1, b.rowWidth, 1);
}

void DrawerTabs::paintOverChildren (juce::Graphics& g)
{
    // The constructor takes the initial page unclamped, so currentPage may name no tab; the array
    // then returns null.
    auto* tab = tabs[currentPage];
    if (tab == nullptr)
        return;

    const auto b = bands();
    const auto font = fontFor (*namedFonts[namedFontSwitch].height, true, 0.0f, 0);
    const auto textWidth = font.getStringWidthFloat (displayCase (*tab, tab->getButtonText()));
    const auto tabArea = tab->getBounds().toFloat();

    // The right edge eases faster than the left, so the bar stretches towards the new tab first.
    const float underline = juce::jmin (textWidth + 22.0f, tabArea.getWidth() - 12.0f);
    const float targetLeft = tabArea.getX() + tabArea.getWidth() / 2.0f - underline / 2.0f;
    const float left = ease::level (*this, targetLeft, 0.3f, 1);
    const float right = ease::level (*this, targetLeft + underline, 0.22f, 2);
    // On a move to the left the faster right edge can pass the left one, so the width is held at 4
    // px or more.
    const float width = juce::jmax (right - left, 4.0f);

    const auto top = (float)b.rowTop;
    const auto line = top + (float)b.rowHeight - 3.0f;

    g.setGradientFill (juce::ColourGradient::vertical (withAlpha255 (palette.accent, 0), top + 2.0f,
                                                       withAlpha255 (palette.accent, 33), line));
    g.fillRect (juce::Rectangle<float> (left, top + 2.0f, width, line - top - 2.0f));

    g.setColour (withAlpha255 (palette.accent, 71));
    g.fillRoundedRectangle ({ left - 2.0f, line - 1.5f, juce::jmax (width + 4.0f, 0.0f), 5.0f }, 2.5f);
    g.setColour (palette.accent);
    g.fillRoundedRectangle ({ left, line, width, 2.0f }, 1.0f);
}

void DrawerTabs::beginSourceDrag (const juce::String& sourceId, juce::Component& source, const juce::Image& image)
{
    if (isDragAndDropActive())
        return;

    draggedSourceId = sourceId;
    repaintWindow (*this);
    startDragging (juce::var (sourceId), &source, juce::ScaledImage (image, 1.0), false);

    // A drag can only start from a press of a real pointer; when none started, no drag will end
    // to clear the id, and every drop target would stay marked.
    if (!isDragAndDropActive())
        dragOperationEnded ({ juce::var (sourceId), &source, {} });
}

void DrawerTabs::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Returns when the id is already cleared, so a repeated end costs no repaint.
    if (draggedSourceId.isEmpty())
        return;

    draggedSourceId = {};
    repaintWindow (*this);
}
} // namespace vantorel
