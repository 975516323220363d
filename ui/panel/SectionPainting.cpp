/*
 * Draws the section and turns mouse input into power toggles and lamp animations. Painting and
 * hit-testing share the geometry methods, so a lamp is clickable where it is drawn. A press flips
 * a hidden toggle and starts a pulse; the timer then lowers the flash and press levels, which
 * painting reads back as colour and lamp state. Targets name a lamp by block index, with -1 for
 * the front lamp and, for presses, -2 for none. A self-check at the end flips the toggles silently
 * to compare the layout in both states.
 */
#include "ui/panel/PowerLamp.h"
#include "ui/panel/Section.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/BandedFills.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/OutlinePaths.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/TextPictures.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
namespace
{
constexpr float cardCorner = 4.0f;
constexpr float litEdgeInset = 7.0f;
// The times in which flashLevel and pressLevel fall from 1 to 0. A 40 ms step takes 0.05 off the
// flash and 0.2 off the press.
constexpr double flashMs = 800.0;
constexpr double pressMs = 200.0;

// Unlit lamps use the secondary ink at about three quarters opacity (191 of 255).
juce::Colour offInk (const SurfaceInks& inks) { return inks.secondary.withAlpha ((juce::uint8) 191); }

juce::Colour panelMix() { return palette.panel.interpolatedWith (palette.panelRaised, 0.22f); }

void drawTitle (juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Rectangle<int> area)
{
    g.setFont (namedFont (namedFontTitle));
    drawTextPicture (g, upperCased (text), area, juce::Justification::centredLeft, true, colour);
}

void outlineCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    // The half-pixel inset centres the one-pixel line on the card's outermost pixels, so it is not
    // split across two rows or columns.
    g.setColour (palette.outline);
    drawRoundedOutline (g,
                        {card.getX() + 0.5f, card.getY() + 0.5f, std::max (0.0f, card.getWidth() - 1.0f),
                         std::max (0.0f, card.getHeight() - 1.0f)},
                        cardCorner, 1.0f);
}
} // namespace

void paintLitEdge (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto accent = palette.standingAccent;
    const auto x = area.getX() + litEdgeInset;
    // The glow is inset at both ends, so an area of 14 pixels or less in width gets none.
    const auto w = area.getWidth() - 2.0f * litEdgeInset;
    if (w <= 0.0f)
        return;

    fillRoundedGradient (g,
                         juce::ColourGradient::vertical (accent.withAlpha ((juce::uint8)41), area.getY(),
                                                         accent.withAlpha ((juce::uint8)0),
                                                         area.getY() + 7.0f),
                         {x, area.getY(), w, 7.0f}, 0.0f);

    juce::ColourGradient line (accent.withAlpha ((juce::uint8) 0), x, 0.0f, accent.withAlpha ((juce::uint8) 0), x + w,
                               0.0f, false);
    // The line fades in over the first 15 percent of its width and out over the last 15. For a
    // 114-pixel area, w is 100 and the line is at full strength from x + 15 to x + 85.
    line.addColour (0.15, accent.withAlpha ((juce::uint8) 217));
    line.addColour (0.85, accent.withAlpha ((juce::uint8) 217));
    g.setGradientFill (line);
    g.fillRect (x, area.getY(), w, 1.5f);
}

void paintInsetShade (juce::Graphics& g, juce::Rectangle<float> card)
{
    if (card.getHeight() < 8.0f)
        return;

    // The shade covers 30 percent of the card up to 12 pixels: 6 pixels on a card 20 high, and 12
    // from a height of 40 upwards.
    const auto band = std::min (0.3f * card.getHeight(), 12.0f);
    // Both clip regions below end with this scope, so the caller can go on drawing outside the
    // card.
    juce::Graphics::ScopedSaveState saved (g);
    // Clipped to the shaded rows first, so the rounded clip's edge table covers only those.
    g.reduceClipRegion (card.withHeight (band).getSmallestIntegerContainer());
    juce::Path clip;
    clip.addRoundedRectangle (card, cardCorner);
    g.reduceClipRegion (clip);
    const auto shadow = themeExtras.insetShadow;
    fillRoundedGradient (g,
                         juce::ColourGradient::vertical (shadow.withAlpha ((juce::uint8)76), card.getY(),
                                                         shadow.withAlpha ((juce::uint8)0),
                                                         card.getY() + band),
                         card.withHeight (band), 0.0f);
}

juce::Colour Section::flashColour (juce::Colour c) const
{
    if (flashLevel <= 0.0f)
        return c;
    const auto accent = surfaceInks (this, false).accent;
    // One full sine period over the flash, made positive, gives two blinks. The mix is 0 at level
    // 1, peaks at 0.75, returns to 0 at 0.5, peaks again at 0.25 and ends at 0, so the colour
    // starts and finishes at c without a jump.
    const auto mix = std::abs (std::sin (juce::MathConstants<float>::twoPi * (1.0f - flashLevel)));
    return c.interpolatedWith (accent, mix);
}

void Section::paint (juce::Graphics& g)
{
    const auto inks = surfaceInks (this, false);
    const auto onPanel = sitsOnPanelSurface (this, false);

    // On a panel surface the section adds only the glow of what is switched on and leaves the
    // background to whatever lies beneath; elsewhere it fills its own bounds.
    if (onPanel)
    {
        if (!isBlockSection())
        {
            if (front.powerButton != nullptr && front.powerButton->getToggleState())
                paintLitEdge (g, getLocalBounds().toFloat());
        }
        else
        {
            for (int i = 0; i < (int) blocks.size(); ++i)
            {
                if (blocks[(size_t) i].continuesStrip || blocks[(size_t) i].powerButton == nullptr || !blockIsOn (i))
                    continue;
                auto area = blockBounds (i);
                // Blocks that share a strip share one glow, governed by the leading block's power.
                // The area must therefore grow over the continuing blocks, which the loop skips as
                // starting points.
                for (auto k = i + 1; k < (int) blocks.size() && blocks[(size_t) k].continuesStrip; ++k)
                    area = area.getUnion (blockBounds (k));
                paintLitEdge (g, area.toFloat());
            }
        }
    }
    else
    {
        g.fillAll (panelFillColour());
    }

    if (isBlockSection())
    {
        if (shadedBackground)
        {
            const auto bounds = getLocalBounds().toFloat();
            fillRoundedGradient (g,
                                 gradientBetween (palette.standingHeader, bounds.getTopLeft(),
                                                  palette.standingCard, bounds.getBottomLeft()),
                                 bounds, 0.0f);
        }
        paintBlocks (g);
        return;
    }

    if (sitsOnDrawer (this))
    {
        g.setColour (panelFillColour());
        g.fillRoundedRectangle (1.5f, 1.0f, std::max (0.0f, getWidth() - 3.0f),
                                std::max (0.0f, std::min (getHeight(), 16) - 2.0f), themeMetrics.controlCorner);
    }

    const auto on = frontIsOn();
    drawTitle (g, title, on ? inks.primary : inks.secondary, titleBounds());

    const auto lamp = frontPowerBounds();
    if (!lamp.isEmpty())
    {
        auto colour = on ? inks.accent : offInk (inks);
        // A flashTarget of -1 means both the front lamp and no flash so far. That works because
        // flashColour returns its argument unchanged while the level is 0.
        if (flashTarget < 0)
            colour = flashColour (colour);
        paintPowerLamp (g, lamp.toFloat(), colour, on, frontPowerHovered, pressTarget == -1 ? pressLevel : 0.0f);
    }
}

void Section::paintBlocks (juce::Graphics& g)
{
    const auto inks = surfaceInks (this, false);
    const auto onPanel = sitsOnPanelSurface (this, false);

    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        const auto& block = blocks[(size_t) i];
        const auto r = blockBounds (i);
        const auto on = blockIsOn (i);
        const auto s = blockStripBounds (i);

        // A block that continues a strip has an empty one here, so its title and chevron are not
        // drawn.
        if (!s.isEmpty())
        {
            const auto colour = on ? inks.primary : inks.secondary;
            drawTitle (g, block.title, colour, { s.getX() + 8, s.getY(), std::max (0, s.getWidth() - 16), s.getHeight() });

            if (block.showsChevron && !g.getClipBounds().isEmpty())
            {
                // Measured on the upper-cased text because drawTitle draws it that way; the raw
                // title's width would put the chevron in the wrong place. The triangle starts 5
                // pixels after the text.
                const auto w = namedFont (namedFontTitle).getStringWidthFloat (upperCased (block.title));
                const auto x = (float) s.getX() + 8.0f + w + 5.0f;
                const auto y = (float) (s.getY() + s.getHeight() / 2) - 1.5f;
                juce::Path chevron;
                chevron.addTriangle (x, y, x + 6.0f, y, x + 3.0f, y + 3.5f);
                g.setColour (colour);
                g.fillPath (chevron);
            }
        }

        // The flash target's lamp is left to paintOverChildren. The target stays set after the
        // flash has faded, so that method goes on drawing the lamp at rest; the two conditions
        // must stay complementary or a lamp is drawn twice or not at all.
        if (block.powerButton != nullptr && i != flashTarget)
            paintPowerLamp (g, blockPowerBounds (i).toFloat(), on ? inks.accent : offInk (inks), on,
                            i == hoveredBlockPower, i == pressTarget ? pressLevel : 0.0f);

        const auto a = std::max (0, r.getHeight() - 16);
        const auto ch = a - std::min (a, 32);
        if (block.dark && ch > 0)
        {
            // The same rectangle as cardInnerBounds, worked out here because it is also needed for
            // dark blocks whose tab shows no card, where that method returns an empty one.
            const juce::Rectangle<float> card ((float) r.getX() + 4.0f, (float) r.getY() + 18.0f,
                                               (float) std::max (0, r.getWidth() - 8), (float) std::max (0, ch - 4));
            fillRoundedGradient (g,
                                 gradientBetween (palette.displayShade, card.getTopLeft(),
                                                  palette.displayDeep, card.getBottomLeft()),
                                 card, cardCorner);
            outlineCard (g, card);
        }

        const auto tab = selectedTabSpec (block);
        const auto tabToggle = juce::isPositiveAndBelow (block.selectedTab, (int) block.tabPowerButtons.size())
                                   ? block.tabPowerButtons[(size_t) block.selectedTab].get()
                                   : nullptr;
        // A tab without a power toggle counts as on, so its caption keeps the full text colour.
        const auto tabOn = tabToggle == nullptr || tabToggle->getToggleState();
        const auto inner = cardInnerBounds (i).toFloat();

        if (tabShowsCard (block) && !inner.isEmpty())
        {
            // The order matters: the caption band goes over the fill, the shade and outline over
            // both, and the title last so that nothing dims it.
            fillRoundedSolid (g, panelMix(), inner, cardCorner);
            if (tab.longTitle != nullptr)
            {
                g.setColour (palette.background.withAlpha ((juce::uint8) 115));
                g.fillRect (captionBounds (i));
            }
            paintInsetShade (g, inner);
            outlineCard (g, inner);
            if (tab.longTitle != nullptr)
                drawTitle (g, juce::String::fromUTF8 (tab.longTitle), tabOn ? palette.text : palette.textMuted,
                           { (int) inner.getX() + 8, (int) inner.getY(), std::max (0, (int) inner.getWidth() - 16), 16 });
        }

        const auto p = tabPowerBounds (i);
        if (!p.isEmpty())
        {
            const auto hot = i == hoveredTabPower;
            const auto toggledOn = tabToggle != nullptr && tabToggle->getToggleState();
            // The tab's power control takes the form tabPowerBounds chose: a labelled ON/OFF
            // switch for a long title, a round lamp otherwise. Neither shows the press pulse,
            // since mouseDown starts none for tabs.
            if (tab.longTitle != nullptr)
            {
                const auto pf = p.toFloat();
                auto fill = toggledOn ? palette.accent : palette.background.withAlpha ((juce::uint8) 140);
                auto edge = toggledOn ? palette.accent : palette.outline;
                if (hot)
                {
                    fill = shade (fill, 0.15f);
                    edge = shade (edge, 0.3f);
                }
                g.setColour (fill);
                g.fillRoundedRectangle (pf.getX() + 0.5f, pf.getY() + 0.5f, std::max (0.0f, pf.getWidth() - 1.0f),
                                        std::max (0.0f, pf.getHeight() - 1.0f), cardCorner);
                g.setColour (edge);
                g.drawRoundedRectangle (pf.getX() + 1.0f, pf.getY() + 1.0f,
                                        std::max (0.0f, pf.getWidth() - 2.0f),
                                        std::max (0.0f, pf.getHeight() - 2.0f), cardCorner, 1.0f);
                g.setFont (namedFont (namedFontSwitch));
                drawTextPicture (g, toggledOn ? "ON" : "OFF", p, juce::Justification::centred, false,
                                 toggledOn ? palette.background : palette.textMuted);
            }
            else
            {
                paintPowerLamp (g, p.toFloat(), toggledOn ? inks.accent : offInk (inks), toggledOn, hot, 0.0f);
            }
        }

        // The divider stands one pixel left of the block and stops 3 pixels short at top and
        // bottom. Blocks joined by a strip get none between them. On a panel surface it fades to a
        // 0.3 fraction when the blocks on both sides are on.
        if (i > 0 && !block.continuesStrip)
        {
            juce::Colour divider = palette.outline;
            if (onPanel)
                divider = on && blockIsOn (i - 1) ? withAlphaFraction (palette.standingOutline, 0.3f)
                                                  : palette.standingOutline;
            g.setColour (divider);
            g.fillRect (r.getX() - 1, r.getY() + 3, 1, r.getHeight() - 6);
        }
    }
}

void Section::paintOverChildren (juce::Graphics& g)
{
    // Drawn after the children so that no control can cover a blinking lamp. The range check also
    // turns away -1, the front lamp, which paint handles itself.
    if (!isBlockSection() || !juce::isPositiveAndBelow (flashTarget, (int) blocks.size())
        || blocks[(size_t) flashTarget].powerButton == nullptr)
        return;

    const auto inks = surfaceInks (this, false);
    const auto on = blockIsOn (flashTarget);
    paintPowerLamp (g, blockPowerBounds (flashTarget).toFloat(), flashColour (on ? inks.accent : offInk (inks)), on,
                    flashTarget == hoveredBlockPower, pressTarget == flashTarget ? pressLevel : 0.0f);
}

// ---- animations ----

void Section::startAnimation()
{
    // Reset before the timer starts, so the first step counts from now. A tick left from an
    // earlier animation would look like a long gap and take up to 100 ms off the new one at once.
    // The clock must hold a callable by then.
    lastTick = clock();
    startTimerAtFrameRate (*this);
}

void Section::flashBlockPower (int b)
{
    // Only a lamp that is off blinks. There is one flash at a time: a new one takes over the
    // target and starts again from full level.
    if (!juce::isPositiveAndBelow (b, (int) blocks.size()) || blocks[(size_t) b].powerButton == nullptr || blockIsOn (b)
        || blockPowerBounds (b).isEmpty())
        return;
    flashTarget = b;
    flashLevel = 1.0f;
    startAnimation();
}

void Section::flashFrontPower()
{
    if (front.powerButton == nullptr || frontIsOn())
        return;
    flashTarget = -1;
    flashLevel = 1.0f;
    startAnimation();
}

void Section::pressPower (int target)
{
    // The press has its own target and level, so a pulse can run alongside a flash on the same
    // lamp or another.
    pressTarget = target;
    pressLevel = 1.0f;
    startAnimation();
}

void Section::repaintLamp (int target)
{
    const auto lamp = target == -1 ? frontPowerBounds() : blockPowerBounds (target);
    // The 10-pixel margin also redraws what the lamp paints around its 12-pixel box, while the
    // rest of the section is left alone.
    repaint (lamp.expanded (10).getIntersection (getLocalBounds()));
}

void Section::timerCallback() { advanceTo (clock()); }

void Section::advanceTo (double nowMs)
{
    // A clock that steps backwards gives 0, and a stall counts as 100 ms at most. A flash thus
    // takes at least eight steps and a press at least two, however late the timer fires.
    const auto dt = juce::jlimit (0.0, 100.0, nowMs - lastTick);
    lastTick = nowMs;

    if (flashLevel > 0.0f)
    {
        flashLevel = std::max (0.0f, flashLevel - (float) (dt / flashMs));
        // Repainted on the step that reaches 0 as well, so the lamp is left in its resting colour.
        repaintLamp (flashTarget);
    }

    if (pressLevel > 0.0f)
    {
        pressLevel -= (float) (dt / pressMs);
        // Copied before pressTarget is reset to -2; otherwise the last repaint would miss the lamp
        // and leave its pressed look on screen.
        const auto target = pressTarget;
        if (pressLevel <= 0.0f)
        {
            pressLevel = 0.0f;
            pressTarget = -2;
        }
        repaintLamp (target);
    }

    // The timer serves both animations, so it stops only when neither has any level left.
    if (flashLevel <= 0.0f && pressLevel <= 0.0f)
        stopTimer();
}

// ---- mouse ----

void Section::updateHover (juce::Point<int> position)
{
    if (!isBlockSection())
    {
        // The front lamp reacts only within the 16 header rows, 0 to 15; mouseDown applies the
        // same limit.
        const auto over = position.y <= 15 && frontPowerBounds().contains (position);
        setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        if (over != frontPowerHovered)
        {
            frontPowerHovered = over;
            repaint();
        }
        return;
    }

    // Both hits are collected over all blocks before anything changes, with -1 for none. Comparing
    // them with the stored indices limits repaints to moves that enter or leave a lamp.
    int a = -1, t = -1;
    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        if (blockPowerBounds (i).contains (position))
            a = i;
        if (tabPowerBounds (i).contains (position))
            t = i;
    }
    if (t != hoveredTabPower)
    {
        hoveredTabPower = t;
        repaint();
    }
    setMouseCursor (a >= 0 || t >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (a != hoveredBlockPower)
    {
        hoveredBlockPower = a;
        repaint();
    }
}

void Section::mouseMove (const juce::MouseEvent& e) { updateHover (e.getPosition()); }
void Section::mouseEnter (const juce::MouseEvent& e) { updateHover (e.getPosition()); }

void Section::mouseExit (const juce::MouseEvent&)
{
    // No position is tested on exit: every hover mark is dropped, or a lamp at the section's edge
    // could stay highlighted after the pointer has gone.
    frontPowerHovered = false;
    hoveredBlockPower = -1;
    hoveredTabPower = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

namespace
{
// A click of the hidden toggle, delivered at once: the attachment writes the parameter as one
// gesture and the toggle's onClick refreshes the dimming.
void clickToggle (juce::TextButton& toggle) { toggle.setToggleState (!toggle.getToggleState(), juce::sendNotificationSync); }
} // namespace

void Section::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();

    // Tab switches are tried first, then block lamps, then the front lamp, and each hit in the
    // loops returns, so one press flips one toggle.
    for (int i = 0; i < (int) blocks.size(); ++i)
        if (tabPowerBounds (i).contains (position))
        {
            // No null check is needed: tabPowerBounds is empty, and so contains no point, unless
            // the selected tab has a power button.
            clickToggle (*blocks[(size_t) i].tabPowerButtons[(size_t) blocks[(size_t) i].selectedTab]);
            repaint();
            return;
        }

    for (int i = 0; i < (int) blocks.size(); ++i)
        if (blocks[(size_t) i].powerButton != nullptr && blockPowerBounds (i).contains (position))
        {
            clickToggle (*blocks[(size_t) i].powerButton);
            // The pulse starts after the toggle has flipped, so it plays on the lamp's new state.
            pressPower (i);
            repaint();
            return;
        }

    // In a block section frontPowerBounds lies at -12, outside the component, so this cannot be
    // hit there.
    if (position.y <= 15 && front.powerButton != nullptr && frontPowerBounds().contains (position))
    {
        clickToggle (*front.powerButton);
        pressPower (-1);
        repaint();
    }
}

// ---- self-check ----

juce::String Section::powerLayoutReport()
{
    juce::String report;

    // Geometry is recorded, the toggle flipped, the geometry read again and the state put back.
    // Without notification no parameter is written and no onClick runs, so only what depends
    // directly on the toggle's state can show up as a move.
    if (auto* toggle = front.powerButton.get())
    {
        const auto header = headerBounds();
        const auto lamp = frontPowerBounds();
        const auto height = preferredHeight();
        const auto state = toggle->getToggleState();
        toggle->setToggleState (!state, juce::dontSendNotification);
        audit::noteMoved (report, "header", header, headerBounds());
        audit::noteMoved (report, "power button", lamp, frontPowerBounds());
        if (preferredHeight() != height)
        {
            if (report.isNotEmpty())
                report << "; ";
            report << "section height moved: " << height << " -> " << preferredHeight();
        }
        toggle->setToggleState (state, juce::dontSendNotification);
    }

    for (int i = 0; i < (int) blocks.size(); ++i)
    {
        auto* toggle = blocks[(size_t) i].powerButton.get();
        if (toggle == nullptr)
            continue;

        const auto strip = blockStripBounds (i);
        const auto lamp = blockPowerBounds (i);
        const auto height = preferredHeight();
        const auto state = toggle->getToggleState();
        toggle->setToggleState (!state, juce::dontSendNotification);
        const auto prefix = "block " + juce::String (i);
        audit::noteMoved (report, prefix + " strip", strip, blockStripBounds (i));
        audit::noteMoved (report, prefix + " power button", lamp, blockPowerBounds (i));
        if (preferredHeight() != height)
        {
            if (report.isNotEmpty())
                report << "; ";
            report << prefix << " height moved: " << height << " -> " << preferredHeight();
        }
        // Restored before the next block is tried, so each comparison has a single toggle flipped.
        // A height change in block 1 would read "block 1 height moved: 120 -> 148".
        toggle->setToggleState (state, juce::dontSendNotification);
    }
    return report;
}
} // namespace vantorel
