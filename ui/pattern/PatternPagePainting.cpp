/*
 * Draws the page from its current state, back to front: panel and view tabs first, then ruler,
 * keyboard, note grid, level strip and lane, and last the toolbar, readout and drop highlight.
 * While the picker is open, it and the toolbar take the place of everything after the tabs. The
 * time-based views share tickX, scrollTick and visibleTicks, so grid lines, notes and playhead
 * line up between them. They also share helpers for grid lines, end shading and playhead, which
 * draw inside the rectangle and clip region the caller sets up.
 */
#include "ui/pattern/PatternPage.h"

#include "engine/core/MusicalKernels.h"
#include "ui/pattern/PatternStyle.h"
#include "ui/toolkit/Accents.h"
#include "ui/toolkit/PaintingHelpers.h"
#include "ui/toolkit/ThemeColours.h"

#include <cmath>

namespace vantorel
{
using namespace patternstyle;

namespace
{
const char* const tabNames[] = { "NOTES", "PATT 1", "PATT 2", "PATT 3", "PATT 4", "PLAY" };
} // namespace

// The extra + 12 handles negative pitches, since % keeps the sign in C++: -1 gives -1, then 11,
// and -12 gives 0.
bool PatternPage::isPitchC (int pitch)
{
    return ((pitch % 12) + 12) % 12 == 0;
}

bool PatternPage::isBlackKey (int pitch)
{
    switch (((pitch % 12) + 12) % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

// Strip at the right edge of a lane tab, at most 12 wide. Rows are 26 high and start 4 below the
// top, so tab 2 begins at 56; paintViewTabs uses the same sums and the two must change together.
// Tabs outside 1 to 4 get an empty rectangle, which callers can detect by its zero width.
juce::Rectangle<float> PatternPage::laneBypassArea (int tab) const
{
    if (tab < 1 || tab > 4)
        return {};
    const auto R = viewTabsArea;
    const int w = juce::jmin (R.getWidth(), 12);
    return juce::Rectangle<int> (R.getRight() - w, R.getY() + 4 + 26 * tab, w, 26).toFloat();
}

// Counterpart of laneBypassArea at the left edge, at most 14 wide. The dots drawn by paintViewTabs
// are centred on this same width.
juce::Rectangle<float> PatternPage::laneGripArea (int tab) const
{
    if (tab < 1 || tab > 4)
        return {};
    const auto R = viewTabsArea;
    return juce::Rectangle<int> (R.getX(), R.getY() + 4 + 26 * tab, juce::jmin (R.getWidth(), 14), 26).toFloat();
}

void PatternPage::paint (juce::Graphics& g)
{
    fillPanel (g, getLocalBounds().toFloat());
    const auto pageAccent = inheritedPanelAccent (this);

    if (editing)
    {
        g.setColour (pageAccent);
        g.fillRect (0, 0, getWidth(), 1);
    }

    paintViewTabs (g);

    // The early return skips the timeline views, and with them the readout and the file drop
    // highlight.
    if (pickerOpen)
    {
        paintPickerPanel (g);
        paintToolbarItems (g);
        return;
    }

    if (! timeRulerArea.isEmpty())
        paintTimeRuler (g);

    // The keyboard, grid and level strip are drawn only while the note grid supplies the time
    // axis; the lane below depends just on its own area.
    if (timeAxisIsNoteGrid)
    {
        paintKeyboardColumn (g);
        paintNoteGrid (g);
        paintLevelStrip (g);
    }

    if (! laneArea.isEmpty())
        paintLaneArea (g);

    paintScrollStrips (g);

    if (editing)
    {
        g.setColour (outline().withAlpha (0.8f));
        g.fillRect (lanePanelAnchorX, toolbarArea.getBottom() + 2, 1, getHeight() - toolbarArea.getBottom() - 4);
        g.fillRect (0, lanePanelAnchorY, getWidth(), 1);
    }

    g.setFont (captionFont());
    g.setColour (mutedText());
    for (const auto& group : groups)
        if (! group.titleArea.isEmpty())
            g.drawText (group.title.toUpperCase(), group.titleArea, juce::Justification::centredLeft, false);

    paintToolbarItems (g);

    if (readoutText.isNotEmpty())
        paintReadout (g);

    // Comes last so the tint and frame cover everything else on the page.
    if (fileDragHover)
    {
        g.setColour (withAlpha255 (pageAccent, 31));
        g.fillRect (getLocalBounds());
        g.setColour (pageAccent);
        g.drawRect (getLocalBounds(), 2);
    }
}

void PatternPage::paintPickerPanel (juce::Graphics& g)
{
    const auto a = pickerArea;
    // Clamped so that a picker area smaller than its 8 pixels of margin gives an empty panel, not
    // a negative size.
    const int w = juce::jmax (0, a.getWidth() - 8), h = juce::jmax (0, a.getHeight() - 8);
    paintInsetPanel (g, juce::Rectangle<int> (a.getX() + 4, a.getY() + 4, w, h).toFloat(), panelCorner);
    g.setColour (outline().withAlpha (0.6f));
    g.fillRect ((float) a.getX() + 136.0f, (float) a.getY() + 6.0f, 1.0f, (float) juce::jmax (0, h - 26));
}

void PatternPage::paintViewTabs (juce::Graphics& g)
{
    const auto R = viewTabsArea;
    if (R.isEmpty())
        return;

    g.setFont (captionFont());

    for (int i = 0; i < 6; ++i)
    {
        const int y = R.getY() + 4 + 26 * i;
        const auto tab = juce::Rectangle<int> (R.getX(), y + 1, R.getWidth(), 24).toFloat();
        // The right and bottom edges are excluded, and each tab is 24 high in a 26 pixel row, so
        // the pointer can be over one tab at most.
        const bool hovered = lastMousePosition.x >= tab.getX() && lastMousePosition.x < tab.getRight()
                             && lastMousePosition.y >= tab.getY() && lastMousePosition.y < tab.getBottom();
        const bool selected = i == view && ! pickerOpen;
        // The highest state wins: 3 for the shown view, 2 for the first tab while editing, 1 for
        // hover, 0 otherwise. No tab counts as selected while the picker is open.
        const int stateOfTab = selected ? 3 : (editing && i == 0) ? 2 : hovered ? 1 : 0;
        // Tabs 1 to 4 stand for lanes 0 to 3, hence the minus one here and below.
        const bool bypassed = i >= 1 && i <= 4 && isLaneBypassed (i - 1);
        paintRailItem (g, tab, tabNames[i], stateOfTab, bypassed);

        if (i < 1 || i > 4)
            continue;

        const int lane = i - 1;
        const auto box = laneBypassArea (i);

        // The route count shares the right edge with the bypass box, so it is drawn only when that
        // box isn't, and only if it is above zero.
        if (! hovered && (! bypassed || box.getWidth() <= 0.0f) && laneRouteCounts[lane] > 0)
        {
            g.setColour ((selected ? background() : mutedText()).withAlpha (191.0f / 255.0f));
            g.drawText (juce::String (laneRouteCounts[lane]), R.getRight() - 12, y + 1, 11, 24,
                        juce::Justification::centredRight, false);
        }

        // The grip also stays visible while this lane is being dragged as a source, even once the
        // pointer has left the tab.
        if (hovered || pendingSourceDragLane == i)
        {
            g.setColour (selected ? withAlpha255 (background(), 191) : withAlpha255 (mutedText(), 178));
            // Two columns and three rows of dots, 1.5 wide and 3 apart, make a block 4.5 by 7.5.
            // The offsets -2.25 and 9.25 centre it in the grip width and in the 26 pixel row.
            for (int k = 0; k < 2; ++k)
                for (int j = 0; j < 3; ++j)
                    g.fillRect ((float) R.getX() + (float) juce::jmin (R.getWidth(), 14) / 2.0f - 2.25f + 3.0f * (float) k,
                                (float) y + 9.25f + 3.0f * (float) j, 1.5f, 1.5f);
        }

        if (box.getWidth() > 0.0f && (hovered || bypassed))
        {
            const float alpha = bypassed ? 0.75f : 0.55f;
            g.setColour (darkest().withAlpha (alpha));
            g.fillRect (box.getX(), (float) y + 1.0f, box.getWidth(), 24.0f);
            g.setColour (bypassed ? warm() : withAlpha255 (mutedText(), 128));
            // Diagonal slash from bottom left to top right, inset 2.5 at each side. The box was
            // filled first, so the slash stands out against the tab.
            g.drawLine (box.getX() + 2.5f, (float) y + 3.5f + 19.0f,
                        box.getX() + 2.5f + juce::jmax (0.0f, box.getWidth() - 5.0f), (float) y + 3.5f, 1.4f);
        }
    }
}

// Draws the tinted bars and the grid, beat and bar lines over r. Horizontal positions come from
// the shared time axis and not from r, so strips of different widths still line up. Callers set
// the clip region, because a tinted bar can reach past either side of r.
void PatternPage::paintGridLines (juce::Graphics& g, juce::Rectangle<float> r)
{
    // Pixels per tick; the lower limit of 1 avoids dividing by zero.
    const double p = timeAxisArea().getWidth() / (double) juce::jmax (1, visibleTicks());
    const double begin = scrollTick, end = scrollTick + visibleTicks();
    const int signature = signatureIndex();
    const double bar = ticksPerBar (signature), beat = beatTicks (signature), grid = gridStepTicks();

    g.setColour (withAlpha255 (text(), 6));
    // Starts at the bar containing the left edge, so a bar scrolled partly out is still tinted:
    // with bars of 384 ticks and a scroll of 500, t starts at 384. Bars with an odd index, counted
    // from 0, get the tint. Rounding the index absorbs small floating-point errors in t.
    for (double t = bar * std::trunc (begin / bar); t < end; t += bar)
        if (((long) std::llround (t / bar)) % 2 == 1)
            g.fillRect (juce::Rectangle<float> (tickX (t), r.getY(), (float) (bar * p), r.getHeight()));

    // The first line is the first multiple at or after the left edge. The interval must be above
    // zero or the loop would not advance.
    auto lines = [&] (double every, float width, int alpha)
    {
        g.setColour (withAlpha255 (outline(), alpha));
        for (double t = std::ceil (begin / every) * every; t <= end; t += every)
            g.fillRect (juce::Rectangle<float> (tickX (t), r.getY(), width, r.getHeight()));
    };

    // Grid lines closer than 4 pixels are left out: 24 ticks at 0.1 pixels each would be 2.4
    // apart. Beat and bar lines follow in rising strength, so the strongest ends up on top where
    // they coincide.
    if (grid * p >= 4.0)
        lines (grid, 1.0f, 41);
    lines (beat, 1.0f, 107);
    lines (bar, 1.5f, 204);
}

// A negative tick means there is no position to show, which paintLaneArea uses to hide the
// playhead. Positions outside r are skipped as well.
void PatternPage::paintPlayhead (juce::Graphics& g, juce::Rectangle<int> r, double tick)
{
    if (tick < 0.0)
        return;
    const float x = tickX (tick);
    if (x < (float) r.getX() || x > (float) r.getRight())
        return;
    g.setColour (withAlpha255 (adjustForTheme (cyan()), 217));
    g.fillRect (juce::Rectangle<float> (x, (float) r.getY(), 1.5f, (float) r.getHeight()));
}

// Dims the part of r at or after tick. An end scrolled off to the left is clamped to r's left
// edge, so the whole area is dimmed; an end beyond the right edge dims nothing.
void PatternPage::shadeBeyondEnd (juce::Graphics& g, juce::Rectangle<int> r, double tick)
{
    const float x0 = juce::jmax (tickX (tick), (float) r.getX());
    if (x0 < (float) r.getRight())
    {
        g.setColour (withAlpha255 (background(), 128));
        g.fillRect (juce::Rectangle<float> (x0, (float) r.getY(), (float) r.getRight() - x0, (float) r.getHeight()));
    }
}

void PatternPage::paintTimeRuler (juce::Graphics& g)
{
    const auto R = timeRulerArea;
    const auto pageAccent = inheritedPanelAccent (this);
    paintCard (g, R.toFloat(), true);
    // Restores the previous clip region when the method ends, so the reduced one doesn't affect
    // later painters.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (R);

    const double length = patternLengthTicks();
    const float L = tickX (length);
    g.setColour (withAlpha255 (pageAccent, 56));
    // Strip along the bottom that runs from the left edge to the pattern end; its width falls to 0
    // once the end has scrolled out to the left.
    g.fillRect (juce::Rectangle<float> ((float) R.getX(), (float) R.getBottom() - 4.0f, juce::jmax (0.0f, L - (float) R.getX()), 4.0f));

    const int signature = signatureIndex();
    const double bar = ticksPerBar (signature), beat = beatTicks (signature);
    const double end = scrollTick + visibleTicks();

    g.setColour (withAlpha255 (outline(), 153));
    for (double t = std::ceil (scrollTick / beat) * beat; t <= end; t += beat)
        g.fillRect (juce::Rectangle<float> (tickX (t), (float) R.getBottom() - 4.0f, 1.0f, 4.0f));

    g.setFont (captionFont());
    // Begins at the bar holding the left edge, because its number extends to the right and may
    // still be partly visible. Numbers are one higher than the bar index, so tick 0 is labelled 1,
    // and bars at or past the end are dimmed.
    for (double t = bar * std::trunc (scrollTick / bar); t <= end; t += bar)
    {
        const float x = tickX (t);
        g.setColour (t < length ? text() : withAlpha255 (mutedText(), 128));
        g.fillRect (juce::Rectangle<float> (x, (float) R.getY(), 1.0f, (float) R.getHeight()));
        g.drawText (juce::String ((int) std::llround (t / bar) + 1),
                    juce::Rectangle<float> (x + 3.0f, (float) R.getY(), 30.0f, (float) R.getHeight() - 3.0f),
                    juce::Justification::centredLeft, false);
    }

    g.setColour (pageAccent);
    // The marker is 4 wide and centred on the end. Shading starts at the end itself, so it also
    // dims the marker's right half.
    g.fillRect (juce::Rectangle<float> (L - 2.0f, (float) R.getY(), 4.0f, (float) R.getHeight()));
    shadeBeyondEnd (g, R, length);
    paintPlayhead (g, R, shownPlayTick);
}

void PatternPage::paintKeyboardColumn (juce::Graphics& g)
{
    const auto K = keyboardArea;
    if (K.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (K);
    g.setFont (captionFont());
    const int rh = rowHeight();

    // The row for topPitch is at the top and each lower pitch is one row further down. The
    // vertical origin is the note grid's, not the keyboard's, which keeps keys level with their
    // rows. The loop stops at the first row below the area.
    for (int n = topPitch; n >= lowestPatternPitch; --n)
    {
        const int y = (topPitch - n) * rh + noteGridArea.getY();
        if (y > K.getBottom())
            break;

        if (isBlackKey (n))
        {
            g.setColour (blackKey());
            // Black keys take about two thirds of the width, so 30 gives 20. One pixel less than
            // the row height leaves a gap between keys.
            g.fillRect (K.getX(), y, juce::jmax (0, K.getWidth() - K.getWidth() / 3), juce::jmax (0, rh - 1));
        }
        else
        {
            g.setColour (withAlpha255 (whiteKey(), 235));
            g.fillRect (K.getX() + 1, y, juce::jmax (0, K.getWidth() - 2), juce::jmax (0, rh - 1));
        }

        // Only the C keys are named, and only when rows are taller than 7 pixels, so the text has
        // room.
        if (isPitchC (n) && rh > 7)
        {
            g.setColour (background());
            g.drawText (midiNoteName (n).toUpperCase(), K.getX() + 3, y, K.getWidth() >= 7 ? K.getWidth() - 6 : 0,
                        rh, juce::Justification::centredRight, false);
        }
    }
}

void PatternPage::paintNoteGrid (juce::Graphics& g)
{
    const auto G = noteGridArea;
    if (G.isEmpty())
        return;

    paintInsetPanel (g, G.toFloat(), panelCorner);
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (G);
    const int rh = rowHeight();

    for (int n = topPitch; n >= lowestPatternPitch; --n)
    {
        const int y = (topPitch - n) * rh + G.getY();
        if (y > G.getBottom())
            break;
        if (isBlackKey (n))
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 41));
            g.fillRect (G.getX(), y, G.getWidth(), rh);
        }
        g.setColour (outline().withAlpha (isPitchC (n) ? 0.7f : 0.2f));
        g.fillRect (G.getX(), y + rh - 1, G.getWidth(), 1);
    }

    // Placed after the row shading, which would otherwise cover the lines, and before the notes,
    // which should lie on top of them.
    paintGridLines (g, G.toFloat());

    const double length = patternLengthTicks();
    const bool enabled = notesEnabled();
    const auto gf = G.toFloat();

    for (size_t i = 0; i < pattern.notes.size(); ++i)
    {
        const auto& note = pattern.notes[i];
        const auto r = noteBounds (note);
        // Skips notes whose rectangle doesn't touch the grid; touching edges count as visible.
        if (! (gf.getX() <= r.getRight() && r.getX() <= gf.getRight() && gf.getY() <= r.getBottom() && r.getY() <= gf.getBottom()))
            continue;

        // The end tick is excluded, so of two adjoining notes only the later one lights up at the
        // boundary. Notes starting at or past the pattern end never light up.
        const bool playing = shownPlayTick >= note.start && shownPlayTick < note.start + note.length && note.start < length;
        auto fill = accent();
        if (playing && enabled)
            fill = juce::Colour ((juce::uint8) (255 - (255 - fill.getRed()) * 0.71428573f),
                                 (juce::uint8) (255 - (255 - fill.getGreen()) * 0.71428573f),
                                 (juce::uint8) (255 - (255 - fill.getBlue()) * 0.71428573f), (juce::uint8) 255);
        // Opacity rises from 0.35 at level 0 to 1.0 at level 1, so silent notes remain visible.
        // With notes disabled it is scaled by 0.4.
        g.setColour (fill.withAlpha ((note.level * 0.65f + 0.35f) * (enabled ? 1.0f : 0.4f)));
        g.fillRoundedRectangle (r, noteCorner);

        const bool selected = i < selection.size() && selection[i] != 0;
        // Inset by half a pixel so that the one pixel outline stays inside the note; the clamps
        // keep very narrow notes from getting a negative size.
        const juce::Rectangle<float> edge (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                           juce::jmax (0.0f, r.getHeight() - 1.0f));
        g.setColour (selected ? cyan() : withAlpha255 (background(), 178));
        g.drawRoundedRectangle (edge, noteCorner, selected ? 1.6f : 1.0f);

        // The resize mark near the right edge is left out on notes of 9 pixels or less, where it
        // would fill too much of the note.
        if (r.getWidth() > 9.0f)
        {
            g.setColour (withAlpha255 (background(), 140));
            g.fillRect (juce::Rectangle<float> (r.getRight() - 3.5f, r.getY() + r.getHeight() * 0.25f, 1.0f, r.getHeight() * 0.5f));
        }
    }

    shadeBeyondEnd (g, G, length);
    paintPlayhead (g, G, shownPlayTick);

    // The band appears only during a rubber-band drag and once it has both width and height.
    if (gesture.dragMode == DragMode::rubberBand && bandRect.getWidth() > 0 && bandRect.getHeight() > 0)
    {
        const auto c = adjustForTheme (cyan());
        g.setColour (withAlpha255 (c, 31));
        g.fillRect (bandRect);
        g.setColour (withAlpha255 (c, 178));
        g.drawRect (bandRect, 1.0f);
    }
}

void PatternPage::paintLevelStrip (juce::Graphics& g)
{
    const auto S = levelStripArea;
    if (S.isEmpty())
        return;

    paintInsetPanel (g, S.toFloat(), panelCorner);
    const auto label = levelLabelArea;
    g.setFont (captionFont());
    g.setColour (mutedText());
    g.drawText ("LEVEL", label.getX() + 2, S.getY(), juce::jmax (0, label.getWidth() - 4), juce::jmax (0, S.getHeight()),
                juce::Justification::centredRight, false);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (S);
    paintGridLines (g, S.toFloat());
    const float baseline = (float) S.getBottom() - 4.0f;
    g.setColour (withAlpha255 (outline(), 128));
    g.fillRect (juce::Rectangle<float> ((float) S.getX(), baseline, (float) S.getWidth(), 1.0f));

    std::vector<size_t> order (pattern.notes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indices by level so that louder notes are painted later, over quieter ones at the same
    // start. The note list keeps its order, and i still finds the matching mark in selection.
    std::stable_sort (order.begin(), order.end(),
                      [this] (size_t a, size_t b) { return pattern.notes[a].level < pattern.notes[b].level; });

    const bool anySelected = hasSelection();

    for (auto i : order)
    {
        const auto& note = pattern.notes[i];
        const float x = tickX (note.start) + 2.0f;
        // The margin of 4 is more than the 3 pixel radius of the heads, so a head is not dropped
        // while part of it is still in view.
        if (x < (float) S.getX() - 4.0f || x > (float) S.getRight() + 4.0f)
            continue;

        // Level 1 ends 6 pixels below the top edge, which leaves room for the head: in a strip 60
        // high the stem is 50 long and starts 4 above the bottom.
        const float top = baseline - (float) (S.getHeight() - 10) * note.level;
        const bool selected = i < selection.size() && selection[i] != 0;
        // Unselected notes fade only when something is selected; with no selection all are drawn
        // at 0.9.
        g.setColour (selected ? cyan() : accent().withAlpha (anySelected ? 0.35f : 0.9f));
        g.fillRect (juce::Rectangle<float> (x - 0.75f, top, 1.5f, baseline - top));
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ x, top }));
    }

    shadeBeyondEnd (g, S, patternLengthTicks());
    paintPlayhead (g, S, shownPlayTick);
}

void PatternPage::paintScrollStrips (juce::Graphics& g)
{
    const auto pageAccent = inheritedPanelAccent (this);

    if (! overviewArea.isEmpty())
    {
        const auto O = overviewArea.toFloat();
        paintCard (g, O, true);
        // The overview maps the range from 0 to this maximum onto its full width. With 1536 ticks
        // over 300 pixels, a scroll of 384 puts the thumb 75 in, and 768 visible ticks make it 150
        // wide. The lower limit of 1 protects the divisions.
        const float M = (float) juce::jmax (1, maxPatternTicks());
        g.setColour (pageAccent.withAlpha (0.4f));
        g.fillRect (juce::Rectangle<float> (O.getX() + (float) patternLengthTicks() * O.getWidth() / M, O.getY(), 1.0f, O.getHeight()));
        g.setColour (pageAccent.withAlpha (gesture.dragMode == DragMode::overviewScroll ? 0.85f : 0.45f));
        g.fillRoundedRectangle ({ O.getX() + (float) scrollTick * O.getWidth() / M, O.getY() + 1.0f,
                                  (float) visibleTicks() * O.getWidth() / M, O.getHeight() - 2.0f },
                                2.0f);
    }

    if (! pitchScrollArea.isEmpty())
    {
        const auto P = pitchScrollArea.toFloat();
        paintCard (g, P, true);
        const float rows = (float) noteGridArea.getHeight() / (float) rowHeight();
        g.setColour (pageAccent.withAlpha (gesture.dragMode == DragMode::pitchScroll ? 0.85f : 0.45f));
        // The strip stands for 61 pitches from 84 downwards, so topPitch 84 puts the thumb at the
        // top and 54 puts it 30/61 of the way down. Its height is the share of those pitches in
        // view, at most the whole strip.
        g.fillRoundedRectangle ({ P.getX() + 1.0f, P.getY() + (float) (84 - topPitch) * P.getHeight() / 61.0f,
                                  P.getWidth() - 2.0f, P.getHeight() * juce::jmin (1.0f, rows / 61.0f) },
                                2.0f);
    }
}

void PatternPage::paintReadout (juce::Graphics& g)
{
    const auto font = toolbarFont();
    g.setFont (font);
    const int W = getWidth(), H = getHeight();
    const int width = juce::jmin ((int) font.getStringWidthFloat (readoutText) + 12, W - 4);
    const int height = juce::jmin (16, H - 4);
    const int px = (int) readoutPosition.x + 12, py = (int) readoutPosition.y - 22;
    // Keeps the box at least 2 pixels inside the page. In a page 400 wide, a box of 60 wanted at
    // 380 is moved to 338 and so ends at 398. The vertical position works the same way.
    const int x = px < 2 ? 2 : juce::jmin (px, 2 + juce::jmax (0, W - 4 - width));
    const int y = py < 2 ? 2 : juce::jmin (py, 2 + juce::jmax (0, H - 4 - height));
    const auto box = juce::Rectangle<int> (x, y, juce::jmax (0, width), juce::jmax (0, height)).toFloat();

    g.setColour (withAlpha255 (background(), 235));
    g.fillRoundedRectangle (box, 3.0f);
    g.setColour (outline());
    g.drawRoundedRectangle (box, 3.0f, 1.0f);
    g.setColour (text());
    g.drawText (readoutText, box, juce::Justification::centred, false);
}

//==============================================================================
juce::Path PatternPage::buildLanePath (int lane, juce::Rectangle<float> r, int n) const
{
    // Clamps the lane index here, so a value out of range draws the nearest lane. Callers make
    // sure the lane has points before asking for a path.
    const auto& points = pattern.lanes[(size_t) juce::jlimit (0, 3, lane)];
    juce::Path path;
    n = juce::jmax (1, n);

    // Takes n + 1 samples, both ends included, so the curve reaches the left and right edges of r.
    for (int i = 0; i <= n; ++i)
    {
        const double t = scrollTick + (double) i * visibleTicks() / n;
        const float v = evaluateLane (points.data(), (int) points.size(), t);
        const float x = r.getX() + (float) i * r.getWidth() / (float) n;
        // Value 0 lies on the bottom edge and 1 on the top edge.
        const float y = r.getY() + r.getHeight() - r.getHeight() * v;
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

// Draws the fill, the curve, its points and the tension handles of one lane. The index isn't
// clamped here as it is in buildLanePath, so it must be 0 to 3; paintLaneArea ensures that.
void PatternPage::paintLaneCurve (juce::Graphics& g, int lane, juce::Rectangle<float> C)
{
    const auto& points = pattern.lanes[(size_t) lane];
    if (points.empty())
        return;

    const auto colour = laneColour (lane);
    const bool bipolar = parameterValue (laneParameterIds[(size_t) lane][1]) > 0.5f;
    // About one sample per pixel, with at least two segments in a very narrow area.
    const int n = (int) C.getWidth() < 3 ? 2 : (int) C.getWidth();
    const auto path = buildLanePath (lane, C, n);

    // The fill is a copy of the path because it gets closed along the baseline; stroking it would
    // outline that edge as well.
    auto fill = path;
    // A bipolar lane is filled towards the middle, where value 0.5 lies, and others towards the
    // bottom. The curve itself is drawn the same way in both cases.
    const float baseline = bipolar ? C.getY() + C.getHeight() / 2.0f : C.getBottom();
    fill.lineTo (C.getRight(), baseline);
    fill.lineTo (C.getX(), baseline);
    fill.closeSubPath();
    g.setColour (withAlpha255 (colour, 41));
    g.fillPath (fill);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const double span = juce::jmax (1, visibleTicks());

    for (size_t j = 0; j < points.size(); ++j)
    {
        const auto& pt = points[j];
        const float x = C.getX() + (float) ((pt.tick - scrollTick) / span) * C.getWidth();
        const float y = C.getBottom() - pt.value * C.getHeight();
        // Points up to 8 pixels outside are still handled, so a dot crossing the edge is clipped
        // and doesn't vanish all at once.
        if (x < C.getX() - 8.0f || x > C.getRight() + 8.0f)
            continue;

        // A handle needs a following point, a segment of shape 0 and more than 14 pixels between
        // the two dots, so that it doesn't crowd them.
        if (j + 1 < points.size() && pt.shape == 0)
        {
            const auto& next = points[j + 1];
            const float nextX = C.getX() + (float) ((next.tick - scrollTick) / span) * C.getWidth();
            if (nextX - x > 14.0f)
            {
                const float hx = C.getX() + (float) (((pt.tick + next.tick) / 2.0 - scrollTick) / span) * C.getWidth();
                // The handle sits at the middle tick, at the height tensionCurve gives for 0.5.
                // Between values 0.2 and 0.8, a result of 0.25 would place it at 0.35.
                const float hy = C.getBottom() - (pt.value + tensionCurve (0.5f, pt.tension) * (next.value - pt.value)) * C.getHeight();
                const auto handle = juce::Rectangle<float> (6.0f, 6.0f).withCentre ({ hx, hy });
                g.setColour (background());
                g.fillEllipse (handle);
                g.setColour (withAlpha255 (colour, 204));
                g.drawEllipse (handle, 1.0f);
            }
        }

        const auto dot = juce::Rectangle<float> (8.0f, 8.0f).withCentre ({ x, y });
        // Filled with the background colour first, so the curve doesn't show through the ring.
        g.setColour (background());
        g.fillEllipse (dot);
        g.setColour (colour);
        g.drawEllipse (dot, 1.6f);
    }
}

void PatternPage::paintLaneArea (juce::Graphics& g)
{
    const auto A = laneArea;
    // The clamped index keeps the array lookups below within the four lanes.
    const int lane = juce::jlimit (0, 3, currentLane());
    const auto colour = laneColour (lane);
    const auto& ids = laneParameterIds[(size_t) lane];

    paintInsetPanel (g, A.toFloat(), panelCorner);
    const bool bipolar = parameterValue (ids[1]) > 0.5f;

    if (! laneScaleArea.isEmpty())
    {
        const auto S = laneScaleArea;
        const juce::Rectangle<int> labels (S.getX() + 3, S.getY() + 4, juce::jmax (0, S.getWidth() - 6), juce::jmax (0, S.getHeight() - 8));
        g.setFont (captionFont());
        g.setColour (mutedText());
        g.drawText (bipolar ? "+1" : "1", labels, juce::Justification::topRight, false);
        g.drawText (bipolar ? "-1" : "0", labels, juce::Justification::bottomRight, false);
        g.setColour (colour);
        g.drawText ("P" + juce::String (lane + 1), labels, juce::Justification::centredRight, false);
    }

    {
        // The inner block limits the clip region to the lane area and ends before the foot is
        // drawn, which has an area of its own.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (A);
        // Six pixels of margin above and below keep the dots, 4 in radius, unclipped at values 0
        // and 1.
        const juce::Rectangle<float> C ((float) A.getX(), (float) A.getY() + 6.0f, (float) A.getWidth(), (float) A.getHeight() - 12.0f);
        paintGridLines (g, A.toFloat());

        if (bipolar)
        {
            g.setColour (outline().withAlpha (0.7f));
            g.fillRect (juce::Rectangle<float> ((float) A.getX(), C.getY() + C.getHeight() * 0.5f, (float) A.getWidth(), 1.0f));
        }

        // The other lanes that have points are drawn faintly, before the current one so it stays
        // on top, and with half as many samples.
        if (overlayLanes)
            for (int other = 0; other < 4; ++other)
                if (other != lane && ! pattern.lanes[(size_t) other].empty())
                {
                    const int half = A.getWidth() / 2;
                    g.setColour (laneColour (other).withAlpha (0.28f));
                    g.strokePath (buildLanePath (other, C, half < 3 ? 2 : half),
                                  juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
                }

        paintLaneCurve (g, lane, C);

        if (gesture.dragMode == DragMode::eraseRange && bandRect.getWidth() > 0 && bandRect.getHeight() > 0)
        {
            g.setColour (red().withAlpha (0.14f));
            g.fillRect (bandRect);
        }

        // A lane has its own length, so its shading and end marker can differ from those of the
        // note grid. The marker is painted after the shading and so isn't dimmed by it.
        const double lt = laneLengthTicks (lane);
        const float x = tickX (lt);
        shadeBeyondEnd (g, A, lt);
        g.setColour (colour);
        g.fillRect (juce::Rectangle<float> (x - 1.0f, (float) A.getY(), 2.0f, (float) A.getHeight()));
        g.fillRect (juce::Rectangle<float> (x - 4.0f, (float) A.getY(), 8.0f, 12.0f));

        const float triggerValue = parameterValue (ids[4]);
        // Turns a parameter from 0 to 1 into 0, 1 or 2 by thirds: 0.5 gives 1, and 1.0 would give
        // 3 but is capped at 2.
        const int trigger = triggerValue < 0.0f ? 0 : juce::jmin (2, (int) (juce::jmin (1.0f, triggerValue) * 3.0f));
        // The lane has its own play position, shown while the pattern position is valid or the
        // trigger is not 0. Otherwise -1 makes paintPlayhead draw nothing.
        paintPlayhead (g, A, shownPlayTick >= 0.0 || trigger != 0 ? shownLaneTicks[lane] : -1.0);
    }

    if (! laneFootArea.isEmpty())
    {
        const auto F = laneFootArea;
        g.setColour (withAlpha255 (mutedText(), 178));
        // Repeats the position of each lane point as a short mark in the foot. This area has no
        // clip region set, so marks outside it are filtered by hand.
        for (const auto& pt : pattern.lanes[(size_t) lane])
        {
            const float x = tickX (pt.tick);
            if (x >= (float) F.getX() && x <= (float) F.getRight())
                g.fillRect (juce::Rectangle<float> (x, (float) F.getY() + 1.0f, 1.0f, 6.0f));
        }
    }
}
} // namespace vantorel
