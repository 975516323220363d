/*
 * Shows one pop-up list of choices at a time, optionally split into groups, that grows out of an
 * anchor rectangle and fades away when dismissed. show stores the choices and callbacks and starts
 * the timer, advanceTo moves openProgress or fadeLevel on each tick, and panelBounds turns that
 * progress into the geometry used by both painting and hit tests. The mouse handlers change the
 * hover, scroll and group state or call onPick. dismiss only starts the fade; the panel counts as
 * open, and show is refused, until the fade has ended and onDismiss is called.
 */
#include "ui/toolkit/SelectionPanel.h"

#include "ui/toolkit/Accents.h"
#include "ui/toolkit/Fonts.h"
#include "ui/toolkit/FrameTimer.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ThemeColours.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
SelectionPanel* SelectionPanel::instance = nullptr;

namespace
{
constexpr int rowHeight = 18;
constexpr int groupColumnWidth = 96;
constexpr int openMs = 220;
constexpr int fadeMs = 140;
constexpr float itemKerning = 0.025f;

juce::Font itemFont()
{
    return fontFor (*namedFonts[namedFontField].height, false, itemKerning, 1);
}

// A colour with its alpha multiplied by a, rounded, at most 255.
juce::Colour times (juce::Colour c, float a)
{
    return withAlphaTimes (c, std::max (a, 0.0f));
}

juce::Rectangle<int> enclosing (juce::Rectangle<float> r)
{
    return r.getSmallestIntegerContainer();
}

void postFakeMouseMove()
{
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}
} // namespace

SelectionPanel::SelectionPanel()
{
    instance = this;
    setInterceptsMouseClicks (false, false);
}

SelectionPanel::~SelectionPanel()
{
    // A panel created later may have taken the slot, and it must stay registered.
    if (instance == this)
        instance = nullptr;
}

int SelectionPanel::currentItemCount() const
{
    return currentGroup >= 0 && currentGroup < (int) groups.size() ? groups[(size_t) currentGroup].items.size() : 0;
}

int SelectionPanel::itemColumns() const
{
    if (grouped)
        return columns;
    // Eight items still fit one column and nine give (9 + 7) / 8 = 2, the most used here.
    return juce::jlimit (1, 2, (currentItemCount() + 7) / 8);
}

int SelectionPanel::visibleRows() const
{
    // Eight pixels of height stay free beyond the panel's own 30 or 8 of padding: at height 300,
    // ungrouped, (300 - 16) / 18 gives 15 rows.
    const int maxRows = juce::jlimit (1, 18, (getHeight() - (grouped ? 38 : 16)) / rowHeight);
    int needed = 0;

    if (grouped)
    {
        // The largest group sets the size, so switching groups does not resize the panel. Twenty
        // items in 3 columns need (20 + 2) / 3 = 7 rows.
        int largest = 0;
        for (const auto& group : groups)
            largest = std::max (largest, group.items.size());
        const int c = std::max (columns, 1);
        // Every group row must fit in the group column, however short the groups are.
        needed = std::max ((largest + c - 1) / c, (int) groups.size());
    }
    else
    {
        const int c = itemColumns();
        needed = (currentItemCount() + c - 1) / c;
    }

    // At least one row, because itemBounds divides by this.
    return needed <= 0 ? 1 : std::min (maxRows, needed);
}

int SelectionPanel::shownItemCount() const
{
    return std::max (0, std::min (currentItemCount() - scrollOffset, capacity()));
}

juce::Rectangle<float> SelectionPanel::targetBounds() const
{
    const int rows = visibleRows();
    const int height = rowHeight * rows + (grouped ? 30 : 8);
    int width = 0;
    if (grouped)
        width = columns <= 1 ? 250 : 110 * columns + 98;
    else
        width = itemColumns() * anchor.getWidth();

    int x = anchor.getX();
    // When the panel would pass the right edge it is aligned with the anchor's right side instead,
    // but no further left than 4. In a width of 400, an anchor from 300 to 380 with a 250 wide
    // panel gives x = 130. A panel too wide to fit stays at the anchor's left.
    const int w8 = std::max (getWidth() - 8, 0);
    if (width < w8 && anchor.getX() + width > w8 + 4)
        x = std::max (anchor.getRight() - width, 4);

    int y = anchor.getY();
    const int h8 = std::max (getHeight() - 8, 0);
    if (height < h8 && anchor.getY() + height > h8 + 4)
        y = std::max (anchor.getBottom() - height, 4);

    return { (float) x, (float) y, (float) width, (float) height };
}

juce::Rectangle<float> SelectionPanel::panelBounds() const
{
    const auto target = targetBounds();
    const auto a = anchor.toFloat();
    // Progress 0 is the anchor itself and 1 the target, so a width going from 80 to 250 is 165 at
    // 0.5.
    const auto mix = [this] (float from, float to) { return from + (to - from) * openProgress; };
    return { mix (a.getX(), target.getX()), mix (a.getY(), target.getY()), mix (a.getWidth(), target.getWidth()),
             mix (a.getHeight(), target.getHeight()) };
}

juce::Rectangle<int> SelectionPanel::groupRowBounds (int index) const
{
    const auto b = panelBounds().toNearestInt();
    return { b.getX() + 1, b.getY() + 26 + rowHeight * index, groupColumnWidth, rowHeight };
}

juce::Rectangle<int> SelectionPanel::itemBounds (int visibleIndex) const
{
    const auto b = panelBounds().toNearestInt();
    const int c = itemColumns();
    const int rows = visibleRows();
    // Items run down each column first: with 5 rows, index 7 is column 1, row 2.
    const int col = juce::jlimit (0, c - 1, visibleIndex / rows);
    const int row = visibleIndex % rows;

    if (grouped)
    {
        const int cw = (b.getWidth() - 98) / c;
        return { b.getX() + 97 + col * cw, b.getY() + 26 + rowHeight * row, cw, rowHeight };
    }

    const int cw = (b.getWidth() - 2) / c;
    return { b.getX() + 1 + col * cw, b.getY() + 4 + rowHeight * row, cw, rowHeight };
}

void SelectionPanel::show (juce::Rectangle<int> anchorArea, bool groupedLayout, juce::String heading,
                           std::vector<Group> choices, juce::String current, std::function<void (int)> pickCallback,
                           std::function<void()> dismissCallback, juce::Colour fill, juce::Colour outline,
                           const juce::Component* requester)
{
    // open stays true during the fade, so a request made then is dropped too.
    if (open || choices.empty())
        return;

    fillColour = fill;
    outlineColour = outline;
    anchor = anchorArea;
    grouped = groupedLayout;
    columns = grouped ? std::max (requestedColumns, 1) : 1;
    requestedColumns = 1;

    title = std::move (heading);
    groups = std::move (choices);
    currentText = std::move (current);
    onPick = std::move (pickCallback);
    onDismiss = std::move (dismissCallback);
    requestedByAddress = requester;

    // The first group holding the current text, compared with case, is selected; group 0 if none
    // does.
    currentGroup = 0;
    for (int i = 0; i < (int) groups.size(); ++i)
        if (groups[(size_t) i].items.contains (currentText, false))
        {
            currentGroup = i;
            break;
        }

    hoverGroup = hoverItem = -1;
    scrollOffset = 0;
    open = true;
    closing = false;
    openProgress = 0.0f;
    fadeLevel = 1.0f;

    setInterceptsMouseClicks (true, true);
    // The change in click handling alters what lies under a pointer that has not moved, so the
    // framework is made to look again.
    postFakeMouseMove();

    // Set before the timer starts, so the first tick measures from now and not from an earlier
    // showing.
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    startTimerAtFrameRate (*this);

    repaintPanel();
}

void SelectionPanel::dismiss()
{
    if (!open || closing)
        return;

    // The timer has run since show, so it only needs this flag to start fading. Clicks pass
    // through from here on.
    closing = true;
    setInterceptsMouseClicks (false, false);
    postFakeMouseMove();
}

void SelectionPanel::forget (const juce::Component* requester)
{
    // The address is compared but never dereferenced. Null is refused because it would match a
    // panel with no requester.
    if (requester == nullptr || requester != requestedByAddress)
        return;

    // Cleared before dismiss, so neither callback can run for this requester, even if the fade had
    // already begun.
    onPick = nullptr;
    onDismiss = nullptr;
    requestedByAddress = nullptr;
    dismiss();
}

bool SelectionPanel::isShownFor (const juce::Component* requester) const noexcept
{
    return open && requester != nullptr && requester == requestedByAddress;
}

bool SelectionPanel::isItemEnabled (int index) const
{
    if (currentGroup < 0 || currentGroup >= (int) groups.size())
        return true;
    const auto& enabled = groups[(size_t) currentGroup].enabled;
    // An item without a flag counts as enabled, so the list may be empty or shorter than items.
    return enabled.empty() || index < 0 || index >= (int) enabled.size() || enabled[(size_t) index];
}

void SelectionPanel::repaintPanel()
{
    juce::Rectangle<int> area;
    if (open)
    {
        const auto b = enclosing (panelBounds()).expanded (2);
        area = b.withSize (std::max (b.getWidth(), 0), std::max (b.getHeight(), 0));
    }

    repaintMovedArea (*this, paintedArea, area);
}

void SelectionPanel::timerCallback()
{
    advanceTo (juce::Time::getMillisecondCounterHiRes());
}

void SelectionPanel::advanceTo (double nowMs)
{
    const double elapsed = nowMs - lastTickMs;
    lastTickMs = nowMs;

    // Dismissing a half-open panel stops its growth where it is, and it fades at that size.
    const bool changed = closing ? rampTowards (fadeLevel, 0.0f, fadeMs, elapsed)
                                 : rampTowards (openProgress, 1.0f, openMs, elapsed);
    if (changed)
        repaintPanel();

    if (closing && fadeLevel <= 0.0f)
    {
        // The state is reset and the timer stopped before the callback, so a panel it reopens
        // keeps its new state and timer.
        open = closing = false;
        openProgress = 0.0f;
        fadeLevel = 1.0f;
        groups.clear();
        onPick = nullptr;
        requestedByAddress = nullptr;
        stopTimer();
        repaintPanel();

        // Taken out first: the callback may open the panel again.
        auto dismissed = std::move (onDismiss);
        onDismiss = nullptr;
        if (dismissed)
            dismissed();
    }
}

int SelectionPanel::groupAt (juce::Point<int> p) const
{
    if (!grouped)
        return -1;

    for (int i = 0; i < (int) groups.size(); ++i)
    {
        const auto row = groupRowBounds (i);
        if (p.x >= row.getX() && p.x < row.getX() + groupColumnWidth && p.y >= row.getY() && p.y < row.getBottom())
            return i;
    }
    return -1;
}

int SelectionPanel::itemAt (juce::Point<int> p) const
{
    // The result counts from the first visible item; mouseDown adds scrollOffset to get the index
    // in the group.
    for (int i = 0; i < shownItemCount(); ++i)
        if (itemBounds (i).contains (p))
            return i;
    return -1;
}

void SelectionPanel::mouseMove (const juce::MouseEvent& e)
{
    // The bounds still move until openProgress reaches 1, so hovering waits for it.
    if (!open || closing || openProgress < 1.0f)
        return;

    const int group = groupAt (e.getPosition());
    const int item = itemAt (e.getPosition());
    if (group != hoverGroup || item != hoverItem)
    {
        hoverGroup = group;
        hoverItem = item;
        repaintPanel();
    }
}

void SelectionPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverGroup != -1 || hoverItem != -1)
    {
        hoverGroup = hoverItem = -1;
        repaintPanel();
    }
}

void SelectionPanel::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!open || closing || openProgress < 1.0f || wheel.deltaY == 0.0f)
        return;

    // Each event scrolls by one item whatever the size of deltaY. With 20 items and room for 12
    // the offset stays within 0 to 8.
    int offset = scrollOffset + (wheel.deltaY > 0.0f ? -1 : 1);
    offset = offset < 0 ? 0 : std::min (offset, std::max (currentItemCount() - capacity(), 0));
    if (offset != scrollOffset)
    {
        scrollOffset = offset;
        // Another item now sits at the hovered place, so the highlight waits for the next move.
        hoverItem = -1;
        repaintPanel();
    }
}

void SelectionPanel::mouseDown (const juce::MouseEvent& e)
{
    if (!open || closing)
        return;

    if (openProgress < 1.0f)
    {
        dismiss();
        return;
    }

    if (const int group = groupAt (e.getPosition()); group >= 0)
    {
        currentGroup = group;
        hoverItem = -1;
        scrollOffset = 0;
        repaintPanel();
        return;
    }

    if (const int item = itemAt (e.getPosition()); item >= 0)
    {
        const int index = scrollOffset + item;
        // A click on a disabled item is swallowed and the panel stays open.
        if (!isItemEnabled (index))
            return;

        // onPick takes an index across all groups: with 4 items in the first group, index 2 of the
        // second becomes 6.
        int flat = index;
        for (int g = 0; g < currentGroup; ++g)
            flat += groups[(size_t) g].items.size();

        if (onPick)
        {
            // A copy: the callback may replace the panel's callbacks.
            auto pick = onPick;
            pick (flat);
        }
        if (open && !closing)
            dismiss();
        return;
    }

    // A click on neither a group nor an item closes the panel, even inside it.
    dismiss();
}

void SelectionPanel::paint (juce::Graphics& g)
{
    if (!open)
        return;

    const bool overridden = themeExtras.textOverride.getAlpha() != 0;
    const auto ink = overridden ? themeExtras.textOverride : palette.text;
    const auto dimInk = overridden ? themeExtras.textMutedOverride : palette.textMuted;
    const auto accent = accentFor (this);
    const auto p = panelBounds();
    const float x = p.getX(), y = p.getY(), w = p.getWidth(), h = p.getHeight();

    {
        g.beginTransparencyLayer (fadeLevel);
        g.setColour (overridden ? palette.standingCard : fillColour);
        g.fillRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f),
                                themeMetrics.sheetCorner);
        g.endTransparencyLayer();
    }

    // A fully transparent outline colour stands for the accent.
    g.setColour (times (outlineColour.getAlpha() == 0 ? accent : outlineColour, fadeLevel));
    g.drawRoundedRectangle (x + 1.0f, y + 1.0f, std::max (std::max (w - 1.0f, 0.0f) - 1.0f, 0.0f),
                            std::max (std::max (h - 1.0f, 0.0f) - 1.0f, 0.0f), 4.0f, 1.0f);

    // Text waits until the panel is 45% open and then fades in: progress 0.725 gives 0.5.
    const float a = std::max ((openProgress - 0.45f) / 0.55f, 0.0f) * fadeLevel;
    if (a <= 0.0f)
        return;

    const auto b = p.toNearestInt();
    juce::Graphics::ScopedSaveState saved (g);
    // Rows keep their full height while the panel grows, so without the clip they would show
    // outside it.
    g.reduceClipRegion (b);

    if (grouped)
    {
        g.setColour (times (dimInk, a));
        g.setFont (namedFont (namedFontControl));
        g.drawText (title, juce::Rectangle<int> (b.getX() + 8, b.getY(), std::max (b.getWidth() - 16, 0), 22),
                    juce::Justification::centredLeft, true);

        g.setFont (itemFont());
        for (int i = 0; i < (int) groups.size(); ++i)
        {
            const auto row = groupRowBounds (i);
            if (i == currentGroup)
            {
                g.setColour (times (accent, 0.16f * a));
                g.fillRect (row);
            }
            else if (i == hoverGroup)
            {
                g.setColour (times (ink, 0.06f * a));
                g.fillRect (row);
            }
            g.setColour (times (i == currentGroup ? ink : dimInk, a));
            g.drawText (groups[(size_t) i].title, juce::Rectangle<int> (b.getX() + 9, row.getY(), 80, rowHeight),
                        juce::Justification::centredLeft, false);
        }

        g.setColour (times (palette.outline, a));
        g.fillRect (juce::Rectangle<float> (x + 96.0f, y + 22.0f, 1.0f, std::max (h - 26.0f, 0.0f)));
    }

    const int c = itemColumns();
    const int rows = visibleRows();
    g.setColour (times (palette.outline, a));
    // Index col * rows is the first item of a column; itemBounds works it out even when no such
    // item exists.
    for (int col = 1; col < c; ++col)
        g.fillRect (juce::Rectangle<float> ((float) itemBounds (col * rows).getX(), y + 4.0f, 1.0f,
                                            std::max (h - 8.0f, 0.0f)));

    g.setFont (itemFont());
    const auto& items = groups[(size_t) juce::jlimit (0, (int) groups.size() - 1, currentGroup)].items;
    for (int i = 0; i < shownItemCount(); ++i)
    {
        const int k = scrollOffset + i;
        const bool enabled = isItemEnabled (k);
        const auto rect = itemBounds (i);

        if (i == hoverItem && enabled)
        {
            g.setColour (times (accent, 0.2f * a));
            g.fillRect (rect);
        }

        // The choice is matched by text, so equal texts in a group are all marked.
        g.setColour (times (items[k] == currentText ? accent : ink, enabled ? a : 0.3f * a));
        g.drawText (items[k], juce::Rectangle<int> (rect.getX() + 8, rect.getY(), std::max (rect.getWidth() - 16, 0), rowHeight),
                    juce::Justification::centredLeft, false);
    }

    // Thin lines at the top and bottom edges tell that items are scrolled out on that side.
    const int hidden = currentItemCount() - capacity();
    if (hidden > 0)
    {
        g.setColour (times (dimInk, 0.7f * a));
        const float left = x + (grouped ? 96.0f : 0.0f) + 10.0f;
        const float right = x + w - 10.0f;
        if (scrollOffset > 0)
            g.fillRect (juce::Rectangle<float> (left, y + 2.0f, std::max (right - left, 0.0f), 1.0f));
        if (scrollOffset < hidden)
            g.fillRect (juce::Rectangle<float> (left, y + h - 2.0f, std::max (right - left, 0.0f), 1.0f));
    }
}
} // namespace vantorel
