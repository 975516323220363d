/*
 * Turns a section's position in the rack and its blocks' column spans into pixel rectangles for
 * painting, layout and hit-testing. Block positions follow from gridX and the spans of the blocks
 * before them; strips, cards, captions and lamps are then cut from those block rectangles. Nothing
 * is cached, so results follow the current size, spans and selected tab. Rectangles are in the
 * section's own coordinates.
 */
#include "ui/panel/Section.h"

#include <algorithm>

// A section's geometry: its blocks, cards, captions, tabs and header on the panel's grid.

namespace vantorel
{
// The inverse of gridColumnX for a column's left edge: gridX 394 gives 56 / 56 + 1 * 6 = column 7.
// The two gap pixels, such as 336 and 337, already count as the next group's first column.
int Section::gridColumnOffset() const { return (gridX % gridGroupWidth) / gridColumnWidth + (gridX / gridGroupWidth) * 6; }

int Section::blockSpan (int i) const { return juce::isPositiveAndBelow (i, (int) blocks.size()) ? blocks[(size_t) i].span : 0; }

int Section::blockStartColumn (int i) const
{
    auto column = gridColumnOffset();
    for (int k = 0; k < i && k < (int) blocks.size(); ++k)
        column += blocks[(size_t) k].span;
    return column;
}

juce::Rectangle<int> Section::blockBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()))
        return {};
    // The width gains 2 pixels for each group boundary between the first and last column. With
    // gridX 0, a block at column 4 spanning 4 covers columns 4 to 7, so it starts at 224 and is
    // 224 + 2 = 226 wide.
    const auto d = blockStartColumn (i);
    const auto s = blocks[(size_t) i].span;
    const auto width = gridColumnWidth * s + 2 * ((d + s - 1) / 6 - d / 6);
    return { gridColumnX (d) - gridX, 0, width, getHeight() };
}

juce::Rectangle<int> Section::blockStripBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()) || blocks[(size_t) i].continuesStrip)
        return {};
    auto r = blockBounds (i);
    if (r.isEmpty())
        return r;
    // The leading block's strip runs on over the blocks that continue it, which return an empty
    // strip themselves.
    for (auto k = i + 1; k < (int) blocks.size() && blocks[(size_t) k].continuesStrip; ++k)
        r = r.withRight (blockBounds (k).getRight());
    return r.withHeight (16);
}

juce::Rectangle<int> Section::blockPowerBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()) || blocks[(size_t) i].powerButton == nullptr)
        return {};
    const auto s = blockStripBounds (i);
    // The lamp ends 8 pixels before the strip's right edge. Under 9 pixels of width it goes left
    // of the strip instead, still with a non-empty rectangle.
    const auto x = s.getWidth() < 9 ? s.getX() - 12 : s.getX() + s.getWidth() - 20;
    return { x, s.getY() + std::max (0, s.getHeight()) / 2 - 6, 12, 12 };
}

juce::Rectangle<int> Section::cardBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()) || !blocks[(size_t) i].dark)
        return {};
    const auto r = blockBounds (i);
    const auto a = std::max (0, r.getHeight() - 16);
    // Up to 32 pixels below the card stay free: a 200-pixel block gets a 152-pixel card, and one
    // of 48 or less gets none.
    return { r.getX(), r.getY() + 16, r.getWidth(), std::max (0, a - std::min (a, 32)) };
}

juce::Rectangle<int> Section::cardInnerBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()) || !tabShowsCard (blocks[(size_t) i]))
        return {};
    const auto card = cardBounds (i);
    if (card.isEmpty())
        return card;
    return { card.getX() + 4, card.getY() + 2, std::max (0, card.getWidth() - 8), std::max (0, card.getHeight() - 4) };
}

juce::Rectangle<int> Section::captionBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()) || selectedTabSpec (blocks[(size_t) i]).longTitle == nullptr)
        return {};
    return cardInnerBounds (i).withHeight (16);
}

juce::Rectangle<int> Section::tabPowerBounds (int i) const
{
    if (!juce::isPositiveAndBelow (i, (int) blocks.size()))
        return {};
    const auto& block = blocks[(size_t) i];
    const auto t = block.selectedTab;
    if (!juce::isPositiveAndBelow (t, (int) block.tabPowerButtons.size()) || block.tabPowerButtons[(size_t) t] == nullptr)
        return {};

    const auto inner = cardInnerBounds (i);
    // A tab with a long title has a wide switch at the card's bottom left; otherwise a small lamp
    // sits at its top left.
    if (block.tabs[(size_t) t].longTitle != nullptr && !inner.isEmpty())
        return { inner.getX() + 8, inner.getBottom() - 20, 44, 16 };

    const auto card = cardBounds (i);
    if (card.isEmpty())
        return {};
    return { card.getX() + 8, card.getY() + 6, 12, 12 };
}

juce::Rectangle<int> Section::headerBounds() const
{
    if (isBlockSection())
        return {};
    return { 0, 0, getWidth(), std::min (getHeight(), 16) };
}

juce::Rectangle<int> Section::titleBounds() const
{
    if (isBlockSection())
        return {};
    return { 8, 0, std::max (0, getWidth() - 16), std::min (getHeight(), 16) };
}

juce::Rectangle<int> Section::frontPowerBounds() const
{
    if (front.powerButton == nullptr)
        return {};
    if (isBlockSection())
        return { -12, -12, 12, 12 }; // only display sections have a front lamp
    const auto x = getWidth() < 9 ? -12 : getWidth() - 20;
    return { x, std::min (getHeight(), 16) / 2 - 6, 12, 12 };
}

juce::Rectangle<int> Section::chevronBlockBounds() const
{
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i].showsChevron)
            return blockBounds ((int) i);
    return {};
}

void Section::setGridX (int x)
{
    if (x == gridX)
        return;
    gridX = x;
    // A new gridX can change block widths and positions without a change of component size, so the
    // layout has to be run by hand.
    resized();
}
} // namespace vantorel
