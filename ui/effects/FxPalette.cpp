/*
 * Opens the shared selection panel on a rack slot and puts the chosen effect type into it.
 * openPalette first works out which types the slot order allows, then fills a per-note and a mixed
 * group and stores the slot in paletteSlot. The panel later calls back with an index, or tells the
 * page that it was dismissed.
 */
#include "ui/effects/FxRackPage.h"
#include "ui/effects/FxTypeLists.h"
#include "ui/toolkit/SelectionPanel.h"
#include "ui/toolkit/StyleKeys.h"
#include "ui/toolkit/Theme.h"

namespace vantorel
{
void FxRackPage::openPalette (int slot)
{
    auto* panel = SelectionPanel::instance;
    if (panel == nullptr || slot < 0 || slot >= numFxSlots)
        return;

    // Per-note slots must stay ahead of mixed slots; empty slots may sit anywhere.
    bool earlierOk = true, laterOk = true;
    for (int i = 0; i < numFxSlots; ++i)
    {
        // Empty slots have type 0 and block nothing.
        if (i < slot && slotType (i) != 0 && ! runsPerNote (i))
            earlierOk = false;
        if (i > slot && runsPerNote (i))
            laterOk = false;
    }

    const auto& perNote = perNoteFxTypes();
    const auto& mixed = rackFxTypes();

    SelectionPanel::Group perNoteGroup { "PER NOTE", {}, {} };
    for (int t : perNote)
    {
        perNoteGroup.items.add (fxTypeDisplayName (t));
        perNoteGroup.enabled.push_back (earlierOk && slotAcceptsType (t, slot));
    }
    SelectionPanel::Group mixGroup { "MIX", {}, {} };
    for (int t : mixed)
    {
        mixGroup.items.add (fxTypeDisplayName (t));
        mixGroup.enabled.push_back (laterOk);
    }

    paletteSlot = slot;
    panel->requestedColumns = 3;

    // The callbacks may run after the page is gone, so they hold a pointer that turns null when it
    // is deleted.
    juce::Component::SafePointer<FxRackPage> self (this);
    const auto pick = [self] (int index) {
        if (self == nullptr || self->paletteSlot < 0)
            return;
        // The index runs through both groups in the order shown: with 5 per-note types, index 7 is
        // the mixed type at position 2.
        const auto& notes = perNoteFxTypes();
        const auto& rack = rackFxTypes();
        if (index >= 0 && index < (int) notes.size())
            self->setSlotType (self->paletteSlot, notes[(size_t) index], true);
        else if (const int k = index - (int) notes.size(); k >= 0 && k < (int) rack.size())
            self->setSlotType (self->paletteSlot, rack[(size_t) k], false);
    };
    const auto dismissed = [self] {
        if (self == nullptr)
            return;
        self->paletteSlot = -1;
        self->repaint();
    };

    const auto anchor = panel->getLocalArea (this, cardBounds (slot));
    panel->show (anchor, true, upperCased ("slot ") + juce::String (slot + 1), { perNoteGroup, mixGroup },
                 fxTypeDisplayName (slotType (slot)), pick, dismissed, palette.controlFill,
                 juce::Colour (0x00000000u), this);
}
} // namespace vantorel
