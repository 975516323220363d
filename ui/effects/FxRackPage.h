#pragma once

#include "engine/core/FxCatalogue.h"
#include "processor/VantorelProcessor.h"
#include "ui/effects/BusStrip.h"
#include "ui/toolkit/ControlSpec.h"
#include "ui/toolkit/ParameterControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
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

// An outline of a rounded rectangle in dashes of 1 px, in the current colour.
void drawDashedRoundedRect (juce::Graphics& g, juce::Rectangle<float> area, float corner, float dash, float gap);

// The drawer page "FX": the six effect slots as cards, the selected slot's editor, the signal
// flow strip and the tail tabs. A slot is only the processor's parameters; the page reads and
// writes them and keeps nothing of its own but what it shows. Message thread only.
class FxRackPage : public juce::Component,
                   public juce::Timer
{
public:
    enum class ZoneKind
    {
        None,
        CardBody,
        Grip,
        Lamp,
        Remove,
        CardHeader,
        LaneBadge,
        PreviousType,
        NextType,
        TailTab,
        TailLamp,
        ChainToggle,
        FlowCard
    };

    struct Zone
    {
        ZoneKind kind = ZoneKind::None;
        int index = -1;

        bool operator== (const Zone& o) const noexcept { return kind == o.kind && index == o.index; }
        bool operator!= (const Zone& o) const noexcept { return ! (*this == o); }
    };

    enum class TailTab
    {
        Bus,
        Place,
        Eq,
        Dyn
    };

    struct TailControl
    {
        TailTab tab;
        std::unique_ptr<ParameterControl> control;
    };

    struct FlowCard
    {
        int type = 0;
        int slot = 0;
        int lane = 0;
        juce::Rectangle<int> bounds;
    };

    struct FlowLayout
    {
        std::vector<FlowCard> cards;
        juce::Rectangle<int> busCaption[2];
        juce::Rectangle<int> chainToggle;
        juce::Rectangle<int> seriesCaption;
        juce::Rectangle<int> seriesZone;
        juce::Rectangle<int> busZone[2];
        juce::Rectangle<int> busEmptyHint[2];
        bool busIsEmpty[2] { true, true };
        bool seriesIsEmpty = true;
        juce::Rectangle<int> seriesEmptyHint;
        juce::Rectangle<int> stems;
    };

    static constexpr int tailTarget = -2; // the lamp of the tail tabs, as a pulse or flash target

    explicit FxRackPage (VantorelProcessor& processor);
    ~FxRackPage() override;

    // Slot operations.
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

    FxSlotSnapshot snapshotOf (int slot) const;

    // The palette and the type arrows.
    void openPalette (int slot);
    void cycleSlotType (int slot, int step);
    static bool slotAcceptsType (int type, int slot);
    int getPaletteSlot() const noexcept { return paletteSlot; }

    // Controls of the cards and the slot editor.
    void rebuildSlotControls();
    void rebuildEditorControls();
    int delayModeOf (int slot) const;
    const std::vector<std::unique_ptr<ParameterControl>>& getCardControls (int slot) const
    {
        return cardControls[(size_t) juce::jlimit (0, numFxSlots - 1, slot)];
    }
    const std::vector<std::unique_ptr<ParameterControl>>& getEditorControls() const noexcept { return editorControls; }
    const std::vector<std::unique_ptr<ParameterControl>>& getEditorExtraControls() const noexcept
    {
        return editorExtraControls;
    }

    // The tail tabs.
    const char* tailSwitchId() const;
    void refreshTailVisibility();
    TailTab getTailTab() const noexcept { return tailTab; }
    const std::vector<TailControl>& getTailControls() const noexcept { return tailControls; }
    BusStrip* getBusStrip() const noexcept { return busStrip.get(); }

    // Geometry, zones and states.
    static int unitLeft (int unit) noexcept { return 56 * unit + 2 * (unit / 6) + 2; }
    juce::Rectangle<int> areaBounds (int area) const;
    juce::Rectangle<int> cardBounds (int slot) const;
    juce::Rectangle<int> cardHeaderBounds (int slot) const;
    Zone zoneAt (juce::Point<int> position) const;
    FlowLayout computeFlowLayout() const;
    juce::Rectangle<int> laneZone (const FlowLayout& layout, int lane) const;
    int laneZoneAt (juce::Point<int> position) const;
    std::vector<juce::Rectangle<int>> tailTabCells() const;

    void startPulse (int target);
    void flashDenied (int target);
    juce::Colour flashColour (int target, juce::Colour colour) const;
    bool updateControlStates();

    // What tests and the editor read of the page's state.
    Zone getHover() const noexcept { return hover; }
    int getPulseTarget() const noexcept { return pulseTarget; }
    float getPulseAmount() const noexcept { return pulseAmount; }
    int getFlashTarget() const noexcept { return flashTarget; }
    float getFlashAmount() const noexcept { return flashAmount; }
    int getDropColumn() const noexcept { return dropColumn; }
    int getDropLane() const noexcept { return dropLane; }
    bool isDragging() const noexcept { return dragging; }
    int idleTimerMs() const;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // One timer tick at the given time of the high-resolution clock in ms (tests drive it).
    void tickAt (double nowMs);

private:
    juce::RangedAudioParameter* parameter (const char* id) const;
    bool switchIsOn (const char* id) const;
    bool switchOnOrMissing (const char* id) const;
    void writeSwitch (const char* id, bool on);
    static void writeAsGesture (juce::RangedAudioParameter* parameter, float normalised);

    juce::Colour laneColour (int lane) const;
    juce::Colour slotAccent (int slot) const;
    void runAtFrameRate();
    void runAtIdleRate();

    void addTailControl (TailTab tab, ControlSpec spec);
    static const char* switchIdOf (TailTab tab);
    void addEditorControls (int position, std::vector<std::unique_ptr<ParameterControl>>& target,
                            const std::vector<ControlSpec>& specs,
                            std::vector<std::unique_ptr<ParameterControl>>& pool);
    void layoutEditor();
    void layoutTail();

    void paintSlotCard (juce::Graphics& g, int slot);
    void paintEditorHeader (juce::Graphics& g);
    void paintTailHeader (juce::Graphics& g);
    void paintFlowStrip (juce::Graphics& g);
    void paintFlowCaption (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour);
    void paintFlowHint (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text);
    void paintLaneZones (juce::Graphics& g);

    float pulseAmount = 0.0f;
    int pulseTarget = -1;
    float flashAmount = 0.0f;
    int flashTarget = -1;
    double lastTickMs = 0.0;

    VantorelProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::array<juce::RangedAudioParameter*, numFxSlots> typeParams {};
    std::array<juce::RangedAudioParameter*, numFxSlots> laneParams {};
    std::array<std::vector<std::unique_ptr<ParameterControl>>, numFxSlots> cardControls;
    std::vector<std::unique_ptr<ParameterControl>> editorControls, editorExtraControls;
    int editorDelayMode = -1;
    std::vector<TailControl> tailControls;
    std::unique_ptr<BusStrip> busStrip;
    int chosenSlot = 0;
    TailTab tailTab = TailTab::Bus;
    std::array<int, numFxSlots> cachedTypes {}, cachedLanes {};
    std::array<bool, numFxSlots> cachedLive {};
    Zone hover;
    int paletteSlot = -1;
    int dragSlot = -1;
    ZoneKind pressKind = ZoneKind::None;
    bool pressedSelected = false;
    bool dragging = false;
    juce::Point<int> pressPosition, mousePosition;
    int dropColumn = -1;
    int dropLane = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxRackPage)
};
} // namespace vantorel
