/*
 * Turns clicks on rows into a selection, keeps the notes editor tied to the current sound, and
 * supplies the browser's fonts, text widths and small icon shapes. The rows vector maps list
 * positions to indices in library.sounds; picked and notesSound hold those indices, while
 * currentRow and anchorRow hold positions. Selection changes go through syncNotesEditor, which
 * stores unsaved text for the old sound before it shows the new one.
 */
#include "ui/browser/PatchBrowser.h"

#include "ui/browser/BrowserStyle.h"

#include <algorithm>
#include <cmath>

namespace vantorel
{
void PatchBrowser::selectRow (int row, int modifiers)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;

    const auto sound = rows[(size_t) row];
    const auto shift = (modifiers & modifierShift) != 0;
    const auto ctrl = (modifiers & modifierCtrl) != 0;

    // The anchor stays put here, so a second shift-click stretches the range from the same start.
    // With anchor 5 and row 2, rows 2 to 5 are picked; ctrl adds them to the earlier picks. An
    // anchor outside the list makes this an ordinary click.
    if (shift && juce::isPositiveAndBelow (anchorRow, (int) rows.size()))
    {
        if (! ctrl)
            picked.clear();

        for (int r = std::min (anchorRow, row); r <= std::max (anchorRow, row); ++r)
            if (! isPicked (rows[(size_t) r]))
                picked.push_back (rows[(size_t) r]);
    }
    else if (ctrl)
    {
        const auto at = std::find (picked.begin(), picked.end(), sound);

        if (at != picked.end())
            picked.erase (at);
        else
            picked.push_back (sound);

        anchorRow = row;
    }
    else
    {
        picked = { sound };
        anchorRow = row;
        currentRow = row;
        // Runs before the load so that notes typed for the previous sound are stored first.
        syncNotesEditor();
        loadSelectedSound();

        if (previewOnSelect)
            auditionSelected();

        return;
    }

    currentRow = row;
    syncNotesEditor();

    if (onChanged)
        onChanged();

    repaint();
}

std::vector<int> PatchBrowser::targetSounds() const
{
    if (! picked.empty())
        return picked;

    if (juce::isPositiveAndBelow (currentRow, (int) rows.size()))
        return { rows[(size_t) currentRow] };

    return {};
}

bool PatchBrowser::isPicked (int soundIndex) const
{
    return std::find (picked.begin(), picked.end(), soundIndex) != picked.end();
}

void PatchBrowser::syncNotesEditor()
{
    // Must come before notesSound changes, or the old text would be written to the newly selected
    // sound.
    commitPendingNotes();
    juce::String text;

    if (juce::isPositiveAndBelow (currentRow, (int) rows.size()))
    {
        notesSound = rows[(size_t) currentRow];
        text = library.sounds[(size_t) notesSound].notes;
    }
    else
    {
        // Fails the range check in commitNotes, so an empty selection writes nothing.
        notesSound = -1;
    }

    notesEditor.setText (text, juce::dontSendNotification);
    // The baseline for commitPendingNotes: moving between sounds without typing writes nothing.
    notesAtSync = text;
    notesEditor.setReadOnly (notesSound == -1);
    notesEditor.setMouseCursor (notesSound == -1 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::IBeamCursor);
}

void PatchBrowser::commitNotes()
{
    if (! juce::isPositiveAndBelow (notesSound, (int) library.sounds.size()))
        return;

    // The field reports typing asynchronously; what it shows is what is kept.
    notesAtSync = notesEditor.getText();
    library.sounds[(size_t) notesSound].notes = notesAtSync;
    writeSoundInfo (notesSound);
}

void PatchBrowser::commitPendingNotes()
{
    if (juce::isPositiveAndBelow (notesSound, (int) library.sounds.size()) && notesEditor.getText() != notesAtSync)
        commitNotes();
}

juce::Font PatchBrowser::titleFont()
{
    return browserstyle::font (12.5f, true, 0.0f);
}

juce::Font PatchBrowser::bodyFont()
{
    return browserstyle::font (12.0f, false, 0.025f);
}

juce::Font PatchBrowser::captionFont()
{
    return browserstyle::font (10.5f, true, 0.025f);
}

int PatchBrowser::textWidth (const juce::Font& font, const juce::String& text)
{
    // Rounded up so that the text is not clipped: 40.2 gives 41.
    return (int) std::ceil (font.getStringWidthFloat (text));
}

int PatchBrowser::chipWidth (const juce::String& text)
{
    return textWidth (captionFont(), text) + 14;
}

void PatchBrowser::addDisclosureTriangle (juce::Path& path, juce::Rectangle<float> area, bool expanded)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (expanded)
        path.addTriangle (x, y, x + w, y, x + w / 2.0f, y + h);
    else
        path.addTriangle (x, y, x, y + h, x + w, y + h / 2.0f);
}

void PatchBrowser::addStar (juce::Path& path, juce::Rectangle<float> area)
{
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    const auto outer = area.getWidth() / 2.0f;
    const auto inner = 0.24f * area.getWidth();

    for (int i = 0; i < 5; ++i)
    {
        // Tips lie a fifth of a turn apart, and each inner corner sits half a step after its tip,
        // which gives ten points in all.
        const auto a = (float) i * 1.2566371f - 1.5707964f;
        const auto b = a + 0.62831855f;
        const juce::Point<float> tip (cx + outer * std::sin (a), cy - outer * std::cos (a));

        if (i == 0)
            path.startNewSubPath (tip);
        else
            path.lineTo (tip);

        path.lineTo (cx + inner * std::sin (b), cy - inner * std::cos (b));
    }

    path.closeSubPath();
}
} // namespace vantorel
