#pragma once

#include "engine/modulation/ModIds.h"
#include "ui/editor/DrawerTabs.h"

#include <functional>
#include <vector>

namespace vantorel
{
// The chips of the modulation sources across the top of the drawer. A press arms the source in
// the processor, a drag of more than 3 pixels drags it, a click shows where it is edited, a
// double-click opens its assignments. The chip under the pointer is the editor's hovered source,
// which the controls preview. The strip follows the processor's armed source on its timer.
class DrawerTabs::ModulationSourceStrip : public juce::Component, public juce::Timer
{
public:
    struct ChipState
    {
        float centreX = 0.0f;
        float centreY = 0.0f;
        float left = 0.0f; // hit range along x
        float right = 0.0f;
        bool visible = false;
    };

    struct TabGroup
    {
        int tab = 0;
        float x = 0.0f;
        float y = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
    };

    using BeginDrag = std::function<void (const juce::String& sourceId, juce::Component& source, const juce::Image& image)>;

    ModulationSourceStrip (VantorelProcessor& processor, std::vector<ModSourceInfo> rows,
                           std::function<void (int page)> onSelectPage, BeginDrag onBeginDrag);
    ~ModulationSourceStrip() override;

    std::function<void (int sourceIndex)> onShowAssignments;
    std::function<void (const juce::String& sourceId)> onRevealSource;

    // The tabs whose pages host source editors; the chips are laid out again by them.
    void setPageGroups (std::vector<TabGroup> groups);

    // The first visible chip whose hit range holds x, else -1.
    int chipAt (float x) const noexcept;

    const std::vector<ModSourceInfo>& getRows() const noexcept { return rows; }
    const std::vector<ChipState>& getChips() const noexcept { return chips; }
    int getHoveredChip() const noexcept { return hoveredChip; }
    int getPressedChip() const noexcept { return pressedChip; }
    int getArmedChip() const noexcept { return armedChip; }
    bool isDragging() const noexcept { return dragging; }

    // Marks the chip of the processor's armed source when it changed since the last look.
    void syncArmedSource();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Handles that watch the armed source at the strip's rate run on the strip's tick instead of
    // ticking on their own.
    void addHandle (SourceHandle* handle);
    void removeHandle (SourceHandle* handle);

private:
    void layoutChips();
    void setHoveredChip (int chip);
    void hoverUnderPointer (const juce::MouseEvent& event);

    VantorelProcessor& processor;
    std::vector<ModSourceInfo> rows;
    std::vector<TabGroup> pageGroups;
    std::vector<ChipState> chips;
    std::function<void (int page)> onSelectPage;
    BeginDrag onBeginDrag;
    int hoveredChip = -1;
    int pressedChip = -1;
    bool dragging = false;
    int armedChip = -1;
    int lastArmedSource = -1;
    std::vector<SourceHandle*> handles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSourceStrip)
};

// The rows of the source table that the strip shows, in table order.
std::vector<ModSourceInfo> stripSourceRows();

// One source chip, 22 x 18 around centre; level 0..1 fades the hover look in, selected is the
// armed look.
void drawSourceChip (juce::Graphics& g, const ModSourceInfo& row, juce::Point<float> centre, bool selected,
                     float level);

// The chip colour of a source index; the accent for an index that is no source.
juce::Colour sourceChipColour (int sourceIndex);

// Shared by the strip and the source handles.
namespace sourcechips
{
// The timers of the strip and the handles: at most 15 looks a second.
int timerIntervalMs();

// Publishes the source under the pointer to the controls of the processor's editor.
void publishHoveredSource (VantorelProcessor& processor, const juce::String& sourceId);

// Arms the source in the processor; false for an id that is no source.
bool armSource (VantorelProcessor& processor, const juce::String& sourceId);

// A press has become a drag once it moved more than 3 whole pixels.
bool movedFarEnoughToDrag (const juce::MouseEvent& event);
} // namespace sourcechips
} // namespace vantorel
