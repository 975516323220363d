#include "ui/effects/FxRackPage.h"

#include "ui/effects/FxTypeLists.h"
#include "ui/toolkit/ParameterGestures.h"

#include <algorithm>

namespace vantorel
{
namespace
{
bool validSlot (int slot) noexcept { return slot >= 0 && slot < numFxSlots; }

bool snapshotRunsPerNote (const FxSlotSnapshot& s) noexcept
{
    return fxTypeAlwaysPerNote (s.type) || (s.perNote && fxTypeCanRunPerNote (s.type));
}

bool sameSnapshot (const FxSlotSnapshot& a, const FxSlotSnapshot& b) noexcept
{
    return a.type == b.type && a.lane == b.lane && a.on == b.on && a.perNote == b.perNote && a.values == b.values;
}

// Position p takes `moved`; the other entries keep their order around it.
template <typename T>
std::array<T, numFxSlots> withMovedTo (const std::array<T, numFxSlots>& items, int from, int p)
{
    std::vector<T> rest;
    rest.reserve ((size_t) numFxSlots);
    for (int i = 0; i < numFxSlots; ++i)
        if (i != from)
            rest.push_back (items[(size_t) i]);
    rest.insert (rest.begin() + p, items[(size_t) from]);

    std::array<T, numFxSlots> out;
    std::copy (rest.begin(), rest.end(), out.begin());
    return out;
}
} // namespace

int FxRackPage::slotType (int slot) const
{
    auto* p = validSlot (slot) ? typeParams[(size_t) slot] : nullptr;
    if (p == nullptr)
        return 0;
    const float v = p->getValue();
    return v < 0.0f ? 0 : juce::jmin (numFxTypes - 1, (int) (juce::jmin (1.0f, v) * (float) numFxTypes));
}

int FxRackPage::slotLane (int slot) const
{
    auto* p = validSlot (slot) ? laneParams[(size_t) slot] : nullptr;
    if (p == nullptr)
        return 1;
    const float v = p->getValue();
    return v < 0.0f ? 0 : juce::jmin (2, (int) (juce::jmin (1.0f, v) * 3.0f));
}

bool FxRackPage::isSlotOn (int slot) const
{
    return validSlot (slot) && switchIsOn (fxOnParamIds[slot]);
}

bool FxRackPage::runsPerNote (int slot) const
{
    if (! validSlot (slot))
        return false;
    const int t = slotType (slot);
    return fxTypeAlwaysPerNote (t) || (fxTypeCanRunPerNote (t) && switchIsOn (fxNoteParamIds[slot]));
}

bool FxRackPage::slotIsLive (int slot) const
{
    if (! validSlot (slot) || slotType (slot) == 0 || ! isSlotOn (slot))
        return false;
    if (slotLane (slot) == 0)
        return true;
    auto* busOn = parameter ("fx-bus-on");
    return busOn == nullptr || busOn->getValue() > 0.5f;
}

int FxRackPage::selectedSlot() const
{
    if (validSlot (chosenSlot) && slotType (chosenSlot) != 0)
        return chosenSlot;
    for (int i = 0; i < numFxSlots; ++i)
        if (slotType (i) != 0)
            return i;
    return -1;
}

void FxRackPage::selectSlot (int slot)
{
    const int before = selectedSlot();
    chosenSlot = juce::jlimit (0, numFxSlots - 1, slot);
    if (selectedSlot() != before)
    {
        rebuildEditorControls();
        updateControlStates();
    }
}

void FxRackPage::setSlotOn (int slot, bool on)
{
    if (! validSlot (slot) || parameter (fxOnParamIds[slot]) == nullptr || isSlotOn (slot) == on)
        return;
    writeSwitch (fxOnParamIds[slot], on);
    startPulse (slot);
}

void FxRackPage::setPerNote (int slot, bool on)
{
    if (! validSlot (slot) || parameter (fxNoteParamIds[slot]) == nullptr
        || switchIsOn (fxNoteParamIds[slot]) == on)
        return;
    writeSwitch (fxNoteParamIds[slot], on);
}

void FxRackPage::setLane (int slot, int lane)
{
    if (validSlot (slot))
        writeAsGesture (laneParams[(size_t) slot], ((float) lane + 0.5f) / 3.0f);
}

void FxRackPage::setTypeAndLane (int slot, int type, int lane)
{
    if (! validSlot (slot))
        return;
    writeAsGesture (typeParams[(size_t) slot], ((float) type + 0.5f) / (float) numFxTypes);
    setLane (slot, lane);
}

void FxRackPage::setSlotType (int slot, int type, bool perNoteWanted)
{
    if (! validSlot (slot))
        return;

    const bool pn = fxTypeAlwaysPerNote (type) || (perNoteWanted && fxTypeCanRunPerNote (type));

    if (type == slotType (slot) && pn == runsPerNote (slot))
    {
        selectSlot (slot);
        return;
    }

    if (slotType (slot) != 0)
        setSlotOn (slot, false);
    setPerNote (slot, pn);
    if (pn)
        setLane (slot, 0); // per-note effects always sit in line
    setTypeAndLane (slot, type, slotLane (slot));
    setSlotOn (slot, true);
    chosenSlot = slot;
    rebuildSlotControls();
    rebuildEditorControls();
    updateControlStates();
}

void FxRackPage::removeSlot (int slot)
{
    if (slotType (slot) != 0)
    {
        setSlotOn (slot, false);
        setTypeAndLane (slot, 0, slotLane (slot));
    }
    rebuildSlotControls();
    rebuildEditorControls();
}

bool FxRackPage::slotAcceptsType (int type, int slot)
{
    return ! ((type == fxString || type == fxDrift) && slot >= 2);
}

void FxRackPage::cycleSlotType (int slot, int step)
{
    if (! validSlot (slot) || step == 0)
        return;

    const bool perNote = runsPerNote (slot);
    const auto& list = perNote ? perNoteFxTypes() : rackFxTypes();
    const int size = (int) list.size();
    const auto found = std::find (list.begin(), list.end(), slotType (slot));
    const int direction = step > 0 ? 1 : -1;

    int next = found != list.end() ? ((size + (int) (found - list.begin()) + step) % size + size) % size
                                   : (step > 0 ? 0 : size - 1);
    for (int tries = 0; tries < size && ! slotAcceptsType (list[(size_t) next], slot); ++tries)
        next = (next + direction + size) % size;

    const int type = list[(size_t) next];
    setSlotType (slot, type, perNote && (fxTypeCanRunPerNote (type) || fxTypeAlwaysPerNote (type)));
}

FxSlotSnapshot FxRackPage::snapshotOf (int slot) const
{
    FxSlotSnapshot s;
    s.type = slotType (slot);
    s.lane = slotLane (slot);
    s.on = isSlotOn (slot);
    s.perNote = runsPerNote (slot);

    const int count = fxParamCount (s.type);
    s.values.reserve ((size_t) count);
    for (int k = 0; k < count; ++k)
        if (auto* p = parameter (fxSlotParamId (slot, s.type, k)))
            s.values.push_back ({ k, p->getValue() });
    return s;
}

void FxRackPage::moveSlot (int from, int column)
{
    const int to = column > from ? column + 1 : column;
    if (! validSlot (from) || to == from || to == from + 1)
        return;

    const int p = juce::jlimit (0, numFxSlots - 1, to > from ? to - 1 : to);

    std::array<FxSlotSnapshot, numFxSlots> before;
    std::array<int, numFxSlots> slotNumbers;
    for (int i = 0; i < numFxSlots; ++i)
    {
        before[(size_t) i] = snapshotOf (i);
        slotNumbers[(size_t) i] = i;
    }

    const auto after = withMovedTo (before, from, p);
    const auto slotOrigin = withMovedTo (slotNumbers, from, p);

    // Per-note effects must come before every ordinary effect; empty slots never block.
    for (int j = 0; j < numFxSlots; ++j)
        if (snapshotRunsPerNote (after[(size_t) j]))
            for (int k = 0; k < j; ++k)
                if (after[(size_t) k].type != 0 && ! snapshotRunsPerNote (after[(size_t) k]))
                    return;

    processor.getModulationMatrix().moveFxSlotRoutes (slotOrigin);

    for (int j = 0; j < numFxSlots; ++j)
    {
        const auto& s = after[(size_t) j];
        if (sameSnapshot (s, before[(size_t) j]))
            continue;

        setTypeAndLane (j, s.type, s.lane);
        setSlotOn (j, s.on);
        setPerNote (j, s.perNote);
        for (const auto& v : s.values)
            writeAsGesture (parameter (fxSlotParamId (j, s.type, v.index)), v.value);
    }

    chosenSlot = p;
}
} // namespace vantorel
