#pragma once

#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vantorel
{
// One type parameter of a slot as it was when a move began: its position among the type's
// parameters travels with its value, so a missing parameter never shifts the others.
struct FxSlotValue
{
    int index = 0;
    float value = 0.0f;

    bool operator== (const FxSlotValue& other) const noexcept { return index == other.index && value == other.value; }
};

// A copy of one slot's settings while slots are moved.
struct FxSlotSnapshot
{
    int type = 0;
    int lane = 0;
    bool on = false;
    bool perNote = false; // whether the slot ran per note, not the raw switch
    std::vector<FxSlotValue> values;
};

// The drawer page "FX": the six effect slots. A slot is only the processor's parameters; the page
// reads and writes them and keeps nothing of its own but the chosen slot.
class FxRackPage : public juce::Component
{
public:
    explicit FxRackPage (VantorelProcessor& processor);
    ~FxRackPage() override = default;

    int slotType (int slot) const;
    int slotLane (int slot) const;
    bool isSlotOn (int slot) const;
    bool runsPerNote (int slot) const;
    bool slotIsLive (int slot) const;

    int selectedSlot() const;
    void selectSlot (int slot);

    void setSlotOn (int slot, bool on);
    void setPerNote (int slot, bool on);
    void setLane (int slot, int lane);
    void setTypeAndLane (int slot, int type, int lane);
    void setSlotType (int slot, int type, bool perNoteWanted);
    void removeSlot (int slot);
    void moveSlot (int from, int column);

    // The type arrows: steps within the per-note or the rack list, as the slot runs.
    void cycleSlotType (int slot, int step);
    static bool slotAcceptsType (int type, int slot);

    FxSlotSnapshot snapshotOf (int slot) const;

    // What the slot operations ask of the rest of the page.
    void rebuildSlotControls();
    void rebuildEditorControls();
    void updateControlStates();
    void startPulse (int slot);

    // The high-resolution time a slot's lamp pulse began, 0 when it never pulsed.
    double pulseStartOf (int slot) const noexcept;

private:
    juce::RangedAudioParameter* parameter (const char* id) const;
    bool switchIsOn (const char* id) const;
    void writeSwitch (const char* id, bool on);
    static void writeAsGesture (juce::RangedAudioParameter* parameter, float normalised);

    VantorelProcessor& processor;
    std::array<juce::RangedAudioParameter*, numFxSlots> typeParams {};
    std::array<juce::RangedAudioParameter*, numFxSlots> laneParams {};
    std::array<double, numFxSlots> pulseStarts {};
    int chosenSlot = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRackPage)
};
} // namespace vantorel
