/*
 * Edits the pattern's note list: selecting, copying, pasting, moving, deleting and generating
 * notes, driven by the popup menu and by key presses. The vectors pattern.notes and selection run
 * in parallel, with one mark per note at the same index, so an edit that reorders or replaces
 * notes must do the same to the marks. Operations that add notes append them, mark them with
 * selectFrom, and only then call sortNotes, which carries the marks along. Edits finish with
 * commitPattern and repaint.
 */
#include "ui/pattern/PatternPage.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantorel
{
namespace
{
// Tick range from the earliest start to the latest end, where an end is start plus length and so
// lies one past the note's last tick.
struct Span
{
    int first = 0;
    int last = 0;
};

Span selectedSpan (const Pattern& pattern, const std::vector<char>& selection)
{
    // The limits start inverted so that the first selected note replaces both. With nothing marked
    // the inverted values are returned, so callers test hasSelection first.
    Span span { std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };

    for (size_t i = 0; i < pattern.notes.size() && i < selection.size(); ++i)
        if (selection[i] != 0)
        {
            span.first = std::min (span.first, pattern.notes[i].start);
            span.last = std::max (span.last, pattern.notes[i].start + pattern.notes[i].length);
        }

    return span;
}

// Rounds distance up to a whole number of steps: 100 with a step of 24 gives 5 * 24 = 120, while
// 96 stays 96. The step must not be zero.
int stepsCovering (int distance, int step)
{
    return (int) std::ceil ((double) distance / (double) step) * step;
}
} // namespace

// Orders notes by start, then pitch, by sorting an index list and rebuilding both vectors from it,
// so each mark stays with its note. Notes equal in both keep their relative order.
void PatternPage::sortNotes()
{
    // Gives notes without a mark a zero and drops surplus marks, so indexing selection by note
    // below stays in range.
    selection.resize (pattern.notes.size(), 0);
    std::vector<size_t> order (pattern.notes.size());
    std::iota (order.begin(), order.end(), size_t (0));
    std::stable_sort (order.begin(), order.end(), [this] (size_t a, size_t b)
    {
        const auto& x = pattern.notes[a];
        const auto& y = pattern.notes[b];
        return x.start != y.start ? x.start < y.start : x.pitch < y.pitch;
    });

    std::vector<PatternNote> notes;
    std::vector<char> marks;
    notes.reserve (order.size());
    marks.reserve (order.size());

    for (auto i : order)
    {
        notes.push_back (pattern.notes[i]);
        marks.push_back (selection[i]);
    }

    pattern.notes = std::move (notes);
    selection = std::move (marks);
}

// An index outside the list, such as -1, just leaves nothing selected.
void PatternPage::selectOnly (int index)
{
    clearSelection();
    if (index >= 0 && index < (int) selection.size())
        selection[(size_t) index] = 1;
}

void PatternPage::clearSelection()
{
    selection.assign (pattern.notes.size(), 0);
}

bool PatternPage::hasSelection() const
{
    for (size_t i = 0; i < selection.size() && i < pattern.notes.size(); ++i)
        if (selection[i] != 0)
            return true;
    return false;
}

// Called with the note count from before an append, this marks just the new notes. It has to run
// before sortNotes, after which they no longer sit together at the end.
void PatternPage::selectFrom (int first)
{
    clearSelection();
    for (size_t i = (size_t) juce::jmax (0, first); i < selection.size(); ++i)
        selection[i] = 1;
}

void PatternPage::selectAll()
{
    selection.assign (pattern.notes.size(), 1);
    repaint();
}

//==============================================================================
void PatternPage::copySelection()
{
    // The lane takes the copy only while it is both the clipboard target and visible; otherwise
    // the notes do.
    if (clipboardTarget == regionLaneArea && ! laneArea.isEmpty())
    {
        copyLane();
        return;
    }

    selection.resize (pattern.notes.size(), 0);
    // Returning here keeps the earlier clipboard content when nothing is selected.
    if (! hasSelection())
        return;

    const auto span = selectedSpan (pattern, selection);
    auto& clipboard = patternClipboard();
    clipboard.notes.clear();

    for (size_t i = 0; i < pattern.notes.size(); ++i)
        if (selection[i] != 0)
        {
            auto note = pattern.notes[i];
            // Starts are stored relative to the earliest selected note, so 96 and 144 become 0 and
            // 48 and a paste only has to add its offset.
            note.start -= span.first;
            clipboard.notes.push_back (note);
        }

    clipboard.span = span.last - span.first;
}

void PatternPage::cutSelection()
{
    // The copy must come first, because both branches below remove what it reads.
    copySelection();

    if (clipboardTarget == regionLaneArea && ! laneArea.isEmpty())
    {
        currentLanePoints().clear();
        commitPattern();
        repaint();
    }
    else if (hasSelection())
    {
        deleteSelection();
    }
}

void PatternPage::pasteClipboard()
{
    if (clipboardTarget == regionLaneArea && ! laneArea.isEmpty())
    {
        pasteLane();
        return;
    }

    const auto& clipboard = patternClipboard();
    if (clipboard.notes.empty())
        return;

    selection.resize (pattern.notes.size(), 0);
    const int step = gridStepTicks();
    double offset;

    // The paste position is chosen in order: the pointer if it is over the grid, else after the
    // start of the selection, else the left edge of the view. For a selection starting at 96, a
    // clipboard span of 100 and a step of 24, the second case gives 96 + 120 = 216.
    if (noteGridArea.contains (lastMousePosition.roundToInt()) && lastMousePosition.x >= 0.0f)
    {
        const double t = tickAtX (lastMousePosition.x);
        offset = juce::jmax (0.0, snapEnabled ? snapDown (t) : std::round (t));
    }
    else if (hasSelection())
    {
        offset = selectedSpan (pattern, selection).first + stepsCovering (clipboard.span, step);
    }
    else
    {
        offset = juce::jmax (0.0, snapDown (scrollTick));
    }

    const size_t before = pattern.notes.size();

    for (auto note : clipboard.notes)
    {
        const double start = offset + note.start;
        // Notes that would start at or past patternEndTick are dropped, while a note starting
        // before it keeps its full length.
        if (start >= (double) patternEndTick)
            continue;
        note.start = (int) start;
        pattern.notes.push_back (note);
    }

    selectFrom ((int) before);
    sortNotes();
    commitPattern();
    repaint();
}

// Copies land a whole number of grid steps later, far enough to clear the selected span, and
// become the new selection.
void PatternPage::duplicateSelection()
{
    selection.resize (pattern.notes.size(), 0);
    if (! hasSelection())
        return;

    const auto span = selectedSpan (pattern, selection);
    const int offset = stepsCovering (span.last - span.first, gridStepTicks());
    const size_t before = pattern.notes.size();

    // The bound is the old count because the loop appends to the list it reads. Each note is
    // copied into a local before push_back, which may reallocate the storage.
    for (size_t i = 0; i < before; ++i)
        if (selection[i] != 0)
        {
            auto copy = pattern.notes[i];
            copy.start += offset;
            pattern.notes.push_back (copy);
        }

    selectFrom ((int) before);
    sortNotes();
    commitPattern();
    repaint();
}

// The kept notes stay in order, so no sort is needed. An empty selection would still commit, which
// is why keyPressed checks first.
void PatternPage::deleteSelection()
{
    selection.resize (pattern.notes.size(), 0);
    std::vector<PatternNote> kept;

    for (size_t i = 0; i < pattern.notes.size(); ++i)
        if (selection[i] == 0)
            kept.push_back (pattern.notes[i]);

    pattern.notes = std::move (kept);
    clearSelection();
    commitPattern();
    repaint();
}

void PatternPage::quantizeNotes()
{
    selection.resize (pattern.notes.size(), 0);
    const bool all = ! hasSelection();
    // Held as a double so the division below keeps its fraction: with a step of 24, start 35 goes
    // to 24 and start 36 to 48.
    const double step = gridStepTicks();

    for (size_t i = 0; i < pattern.notes.size(); ++i)
        if (all || selection[i] != 0)
            pattern.notes[i].start = juce::jmax (0, (int) (std::round (pattern.notes[i].start / step) * step));

    // Moved notes can pass unselected ones or land on the same start, where pitch decides the
    // order.
    sortNotes();
    commitPattern();
    repaint();
}

// Stretches each chosen note to the next later start among all notes, selected or not, or to the
// pattern end. With starts 0, 0 and 48 in 192 ticks the lengths become 48, 48 and 144. Chord notes
// don't cut each other off because the comparison is strict, and no length falls below one grid
// step.
void PatternPage::legatoNotes()
{
    selection.resize (pattern.notes.size(), 0);
    const bool all = ! hasSelection();
    const int step = gridStepTicks();
    const double end = patternLengthTicks();

    for (size_t i = 0; i < pattern.notes.size(); ++i)
    {
        if (! all && selection[i] == 0)
            continue;

        auto& note = pattern.notes[i];
        double next = end;

        for (const auto& other : pattern.notes)
            if (other.start > note.start && other.start < next)
                next = other.start;

        note.length = juce::jmax (step, (int) (next - note.start));
    }

    commitPattern();
    repaint();
}

//==============================================================================
void PatternPage::showNoteMenu()
{
    const bool selected = hasSelection();
    juce::PopupMenu menu, generate;
    menu.addItem (1, "Select all");
    menu.addItem (6, "Copy", selected);
    menu.addItem (7, "Cut", selected);
    menu.addItem (8, "Paste", ! patternClipboard().notes.empty());
    menu.addItem (2, "Duplicate", selected);
    menu.addItem (3, "Quantize");
    menu.addItem (4, "Legato");
    menu.addItem (5, "Delete", selected);
    menu.addSeparator();

    const char* const names[] = { "Euclid 3/8", "Euclid 5/8", "Euclid 5/16", "Euclid 7/16", "Random", "Fill 1/8",
                                  "Fill 1/16" };
    for (int i = 0; i < 7; ++i)
        generate.addItem (101 + i, names[i]);

    menu.addSubMenu ("Generate", generate);
    menu.addItem (108, "Clear");

    // The menu closes asynchronously, possibly after the page is gone; the safe pointer then reads
    // null. A result of 0 means it was dismissed.
    juce::Component::SafePointer<PatternPage> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->performNoteMenuResult (result);
                        });
}

void PatternPage::performNoteMenuResult (int result)
{
    switch (result)
    {
        case 1: selectAll(); break;
        case 2: duplicateSelection(); break;
        case 3: quantizeNotes(); break;
        case 4: legatoNotes(); break;
        case 5: deleteSelection(); break;
        case 6:
            // Sets the target to the note grid, since copySelection would otherwise act on the
            // lane if that was the last target.
            clipboardTarget = regionNoteGrid;
            copySelection();
            break;
        case 7:
            clipboardTarget = regionNoteGrid;
            copySelection();
            if (hasSelection())
                deleteSelection();
            break;
        case 8:
            clipboardTarget = regionNoteGrid;
            pasteClipboard();
            break;
        default:
            // Ids 101 to 107 become generator kinds 1 to 7. Id 108 becomes 8, which generateNotes
            // has no case for, so it leaves an empty pattern and acts as Clear.
            if (result >= 101 && result <= 108)
                generateNotes (result - 100);
            break;
    }
}

bool PatternPage::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCommandDown() && ! mods.isAltDown();
    const int code = key.getKeyCode();

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain)
    {
        // Returning false leaves the key unconsumed, so it can be offered to other handlers.
        if (! hasSelection())
            return false;
        deleteSelection();
        return true;
    }

    if (mods.isCommandDown())
    {
        const auto c = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
        switch (c)
        {
            case 'A': selectAll(); return true;
            case 'C': copySelection(); return true;
            case 'D': duplicateSelection(); return true;
            case 'V': pasteClipboard(); return true;
            case 'X': cutSelection(); return true;
            default: break;
        }
    }

    // Each press undoes one layer: first the open picker, then the selection, then editing mode.
    if (code == juce::KeyPress::escapeKey && plain)
    {
        if (pickerOpen)
        {
            closeNameEntry();
            return true;
        }
        if (hasSelection())
        {
            clearSelection();
            repaint();
            return true;
        }
        if (editing)
        {
            setEditing (false);
            return true;
        }
    }

    return false;
}

//==============================================================================
int PatternPage::generatorBasePitch() const
{
    const int rows = noteGridArea.getHeight() / juce::jmax (1, rowHeight());
    const int half = juce::jmax (rows, 1) / 2;
    // Rounds the pitch of the middle visible row to a multiple of 12: topPitch 60 with 20 rows
    // gives 50, then 48. The limits 24 and 60 are multiples of 12 too.
    const int c = (int) std::round ((topPitch - half) / 12.0) * 12;
    return juce::jlimit (24, 60, c);
}

void PatternPage::generateNotes (int kind)
{
    const int base = generatorBasePitch();
    const int length = (int) patternLengthTicks();
    const int steps = length / ticksPerStep;
    std::vector<PatternNote> notes;

    auto euclid = [&] (int k, int n)
    {
        if (k <= 0 || n <= 0)
            return;

        // Spreads k hits evenly over n steps: for 3 and 8 the hits are positions 0, 3 and 6.
        // Position 0 is always a hit, and as the first of its cycle it gets the full level.
        auto isHit = [k, n] (int p) { return (k * p) % n < k; };

        for (int i = 0; i < steps; ++i)
        {
            const int p = i % n;
            if (! isHit (p))
                continue;

            int before = 0;
            for (int q = 0; q < p; ++q)
                before += isHit (q) ? 1 : 0;

            notes.push_back ({ i * ticksPerStep, ticksPerStep, base, before == 0 ? 1.0f : 0.8f });
        }
    };

    auto fill = [&] (int every)
    {
        for (int t = 0; t < length; t += every)
            notes.push_back ({ t, every, base, 0.8f });
    };

    switch (kind)
    {
        case 1: euclid (3, 8); break;
        case 2: euclid (5, 8); break;
        case 3: euclid (5, 16); break;
        case 4: euclid (7, 16); break;
        case 5:
        {
            juce::Random random;
            static const int intervals[] = { 0, 3, 5, 7, 10 };

            // About 55 percent of the draws skip a step. A note lasts one or two steps and b moves
            // on by that length, so notes never overlap.
            for (int b = 0; b < steps;)
            {
                if (random.nextFloat() > 0.45f)
                {
                    ++b;
                    continue;
                }

                const int len = random.nextInt (2) + 1;
                const int degree = random.nextInt (5);
                const int octave = random.nextInt (2);
                const float level = random.nextFloat() * 0.5f + 0.5f;
                notes.push_back ({ b * ticksPerStep, len * ticksPerStep, base + intervals[degree] + octave * 12, level });
                b += len;
            }
            break;
        }
        case 6: fill (2 * ticksPerStep); break;
        case 7: fill (ticksPerStep); break;
        default: break;
    }

    // The new list replaces all notes and is already in start order. Marks are cleared afterwards
    // so their count matches the new list.
    pattern.notes = std::move (notes);
    clearSelection();
    commitPattern();
    repaint();
}
} // namespace vantorel
