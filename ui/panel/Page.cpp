/*
 * Lays out and paints a titled panel with a close button, holding a body, a row of column controls
 * and small attached controls beneath them. The setters store their components, make them visible
 * children and call resized, which does all the placing. The page owns its body, but it keeps only
 * raw pointers to the controls, so their owner must keep them alive while the page can still be
 * resized. closeBounds serves both hovering and clicking, and paint draws the button at the same
 * place.
 */
#include "ui/panel/Page.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ParameterControl.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>

namespace vantorel
{
namespace
{
constexpr float pageCorner = 5.0f;

// The nearest panelAccent mark walking up from the component, else the default accent.
juce::Colour inheritedAccent (const juce::Component& component)
{
    // The walk begins at the component itself, so its own mark wins over a parent's.
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (styleKeys::panelAccent))
            return panelAccentOf (c);
    return defaultAccent;
}
} // namespace

Page::Page (juce::String pageTitle) : title (std::move (pageTitle))
{
    setStyleFlag (*this, styleKeys::drawerSurface, true);
}

Page::~Page() = default;

void Page::setBody (std::unique_ptr<juce::Component> newBody)
{
    // Assigning destroys the previous body, and a JUCE component leaves its parent when it is
    // deleted.
    body = std::move (newBody);
    if (body != nullptr)
        addAndMakeVisible (*body);
    // JUCE calls resized only when the size changes, so a body set later has to be laid out here.
    resized();
}

void Page::adopt (const std::vector<juce::Component*>& controls)
{
    for (auto* c : controls)
        if (c != nullptr)
            addAndMakeVisible (c);
}

void Page::setColumnControls (std::vector<juce::Component*> controls)
{
    columnControls = std::move (controls);
    adopt (columnControls);
    resized();
}

void Page::setAttachedControls (std::vector<juce::Component*> controls)
{
    attachedControls = std::move (controls);
    adopt (attachedControls);
    resized();
}

// For a page 200 wide this is x 177 to 193, 3 pixels inside the panel's right edge at 196.
juce::Rectangle<int> Page::closeBounds() const { return { std::max (0, getWidth() - 8) - 15, 5, 16, 16 }; }

juce::Rectangle<int> Page::bodyBounds() const { return { 9, 18, std::max (0, getWidth() - 18), std::max (0, getHeight() - 25) }; }

juce::Rectangle<int> Page::innerBounds() const { return { 6, 4, std::max (0, getWidth() - 16), std::max (0, getHeight() - 8) }; }

void Page::resized()
{
    if (body != nullptr)
        body->setBounds (bodyBounds());

    const auto W = std::max (0, getWidth() - 16);
    const auto n = (int) columnControls.size();
    // At least four slots, so one to three controls keep a quarter of the width each instead of
    // stretching.
    const auto slots = std::max (4, n);
    const auto columnX = [W, slots] (int i) { return 6 + W * i / slots; };
    for (int i = 0; i < n; ++i)
        if (auto* c = columnControls[(size_t) i])
            c->setBounds (columnX (i), 18, columnX (i + 1) - columnX (i), 60);

    // Attached controls are placed relative to the columns, so there is nothing to align them with
    // when no columns exist.
    if (n == 0)
        return;
    for (int j = 0; j < (int) attachedControls.size(); ++j)
    {
        auto* c = attachedControls[(size_t) j];
        if (c == nullptr)
            continue;
        auto column = j;
        // A ParameterControl with a fieldSlot of 0 or more names its own column; the others take
        // the column matching their position in the list.
        if (const auto* control = dynamic_cast<const ParameterControl*> (c); control != nullptr && control->fieldSlot >= 0)
            column = control->fieldSlot;
        // Keeps a large slot number or a long list within the last column.
        column = std::min (column, slots - 1);
        const auto start = columnX (column);
        // Centres a control 48 wide in its column: a column starting at 6 and 50 wide puts it at 6
        // + (50 - 48) / 2 = 7. It ends 4 pixels above the page's bottom edge.
        c->setBounds (start + (columnX (column + 1) - start - 48) / 2, getHeight() - 24, 48, 20);
    }
}

void Page::mouseMove (const juce::MouseEvent& e)
{
    const auto over = closeBounds().contains (e.getPosition());
    // Acts only when the pointer enters or leaves the button, which avoids a repaint on every
    // move.
    if (over == closeHovered)
        return;
    closeHovered = over;
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void Page::mouseExit (const juce::MouseEvent&)
{
    if (!closeHovered)
        return;
    closeHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void Page::mouseDown (const juce::MouseEvent& e)
{
    // Closing happens on the press, and a page without a handler ignores the click.
    if (closeBounds().contains (e.getPosition()) && onClose)
        onClose();
}

void Page::paint (juce::Graphics& g)
{
    const auto c = (float) std::max (0, getWidth() - 8);
    const auto d = (float) std::max (0, getHeight() - 4);

    g.setColour (palette.panel.interpolatedWith (palette.panelRaised, 0.22f));
    g.fillRoundedRectangle (4.0f, 2.0f, c, d, pageCorner);
    g.setColour (palette.outline);
    g.drawRoundedRectangle (4.5f, 2.5f, std::max (0.0f, c - 1.0f), std::max (0.0f, d - 1.0f), pageCorner, 1.0f);

    const auto secondary = dimIfModuleOff (this, palette.textMuted);
    g.setFont (namedFont (namedFontTitle));
    g.setColour (secondary);
    g.drawText (title.toUpperCase(), juce::Rectangle<float> (14.0f, 9.0f, std::max (0.0f, c - 20.0f), std::max (0.0f, d - 14.0f)),
                juce::Justification::topLeft, true);

    // The placeholder appears only when no body has been set and both control lists are empty; a
    // null entry in a list still counts as content.
    if (body == nullptr && columnControls.empty() && attachedControls.empty())
    {
        g.setFont (namedFont (namedFontControl));
        g.setColour (withAlpha255 (secondary, 140));
        g.drawText ("EMPTY", juce::Rectangle<float> (4.0f, 2.0f, c, d), juce::Justification::centred, false);
    }

    const auto x0 = c - 15.0f;
    if (closeHovered)
    {
        g.setColour (palette.outline);
        g.fillRoundedRectangle (x0, 5.0f, 16.0f, 16.0f, themeMetrics.controlCorner);
    }
    // The hover colour follows the surroundings: on a drawer it is the nearest marked accent,
    // elsewhere the palette's own.
    const auto cross = closeHovered ? (sitsOnDrawer (this) ? inheritedAccent (*this) : palette.accent) : palette.textMuted;
    g.setColour (dimIfModuleOff (this, cross));
    // The cross is 7.2 wide and centred in the 16 pixel button: half of it, 3.6, is taken from the
    // centre at x0 + 8, and 9.4 + 3.6 gives the centre height 13 = 5 + 8.
    drawCross (g, { x0 + 8.0f - 3.6f, 9.4f, 7.2f, 7.2f }, 1.4f);
}
} // namespace vantorel
