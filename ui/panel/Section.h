#pragma once

#include "ui/editor/SectionSpec.h"
#include "ui/panel/FaderStack.h"
#include "ui/panel/MorphField.h"
#include "ui/panel/OscillatorToolbar.h"
#include "ui/panel/Page.h"
#include "ui/panel/PanelAudit.h"
#include "ui/panel/PitchField.h"
#include "ui/panel/WaveformWaterfall.h"
#include "ui/toolkit/HiddenTimers.h"
#include "ui/toolkit/ParameterControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// One panel of the synth rack, built once from its section record. A block section (the filter
// and noise section, the voice strip) shows a row of blocks, each a 16-pixel header strip with a
// title and an optional power lamp over a grid or a card of controls; a display section (an
// oscillator) shows a header with the section's power lamp over a flow of front controls.
// Power parameters are held by hidden toggle buttons that the section draws as lamps.
// Message thread only.

namespace vantorel
{
// The rack's column grid: 56-pixel columns with a 2-pixel gap after every sixth.
constexpr int gridColumnWidth = 56;
constexpr int gridGroupWidth = 6 * gridColumnWidth + 2;

// x of grid column c relative to the grid origin.
constexpr int gridColumnX (int c) noexcept { return gridColumnWidth * c + 2 * (c / 6); }

// The band of shade at the top of a rounded card (nothing for a card under 8 pixels high).
void paintInsetShade (juce::Graphics& g, juce::Rectangle<float> card);
// The accent glow along the top edge of a powered-on card.
void paintLitEdge (juce::Graphics& g, juce::Rectangle<float> area);

class Section : public juce::Component, private juce::Timer, public audit::OwnsParameters
{
public:
    struct Block
    {
        juce::String title, powerId;
        std::vector<std::unique_ptr<ParameterControl>> controls;
        std::vector<std::unique_ptr<juce::TextButton>> tabButtons;
        std::vector<BlockSpec::Group> tabs;
        std::vector<std::vector<std::unique_ptr<ParameterControl>>> groups;
        std::vector<std::unique_ptr<juce::TextButton>> tabPowerButtons;
        std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> tabPowerAttachments;
        int selectedTab = 0;
        bool dark = false;
        bool continuesStrip = false;
        bool showsChevron = false;
        int span = 0;
        std::unique_ptr<juce::TextButton> powerButton;
        std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment;
    };

    // The display-section front: its controls, displays, pages and the section's own power toggle.
    struct Front
    {
        std::vector<std::unique_ptr<ParameterControl>> frontControls;
        std::vector<std::unique_ptr<ParameterControl>> moreControls;
        std::unique_ptr<OscillatorToolbar> toolbar;
        std::unique_ptr<PitchField> pitchField;
        std::unique_ptr<WaveformWaterfall> waterfall;
        std::unique_ptr<FaderStack> faderStack;
        std::unique_ptr<MorphField> morphField;
        std::vector<std::unique_ptr<juce::TextButton>> pageButtons;
        std::vector<std::unique_ptr<Page>> pages;
        // A closed page's timers (the cross-modulation poll) wait until it opens.
        std::vector<std::unique_ptr<TimersPausedWhileHidden>> pausedWhileClosed;
        std::vector<int> pageOfControl;
        std::vector<bool> attached;
        int currentPage = -1; // -1: the waveform display is shown
        std::unique_ptr<juce::TextButton> powerButton;
        std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment;
    };

    Section (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec, int columns);
    ~Section() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    juce::StringArray ownedParameterIds() const override { return ownedIds; }

    bool isBlockSection() const noexcept { return !blocks.empty(); }
    int preferredHeight() const;
    int rowHeight() const noexcept { return compact ? 28 : 64; }

    // Geometry; empty rectangles for an index outside the blocks.
    juce::Rectangle<int> blockBounds (int i) const;
    juce::Rectangle<int> blockStripBounds (int i) const;
    juce::Rectangle<int> blockPowerBounds (int i) const;
    juce::Rectangle<int> cardBounds (int i) const;
    juce::Rectangle<int> cardInnerBounds (int i) const;
    juce::Rectangle<int> captionBounds (int i) const;
    juce::Rectangle<int> tabPowerBounds (int i) const;
    juce::Rectangle<int> frontPowerBounds() const;
    juce::Rectangle<int> headerBounds() const;
    juce::Rectangle<int> titleBounds() const;
    int blockStartColumn (int i) const;
    int blockSpan (int i) const;
    int gridColumnOffset() const;
    juce::Rectangle<int> chevronBlockBounds() const;
    void setGridX (int x);
    int getGridX() const noexcept { return gridX; }

    static BlockSpec::Group selectedTabSpec (const Block& block);
    static bool tabShowsCard (const Block& block);
    void applyTabSelection (Block& block);
    void selectTab (int block, int tab);
    void refreshModuleOff();
    void refreshFrontModuleOff();

    // Pages of a display section: slot 0 the cross-modulation page, then the extra controls'.
    void showPage (int slot);
    void togglePage (int slot);
    int getCurrentPage() const noexcept { return front.currentPage; }

    // Lamp animations: a double blink of a powered-off lamp whose control was pressed, and the
    // pulse of a clicked lamp.
    void flashBlockPower (int block);
    void flashFrontPower();
    void pressPower (int target);
    juce::Colour flashColour (juce::Colour c) const;
    // Advances the animations to nowMs of the millisecond clock (the timer's step; public so
    // tests drive time).
    void advanceTo (double nowMs);

    // Flips every power toggle in turn, without notification, and reports every header, lamp
    // or height that moved; empty when nothing did.
    juce::String powerLayoutReport();

    // The clock of the lamp animations (high-resolution milliseconds); tests replace it.
    std::function<double()> clock;

    const juce::String id, title;
    const int columns;
    const bool fullWidth;
    const int rows;
    const bool compact;
    const bool shadedBackground;
    const int preferredColumn;

    std::vector<Block>& getBlocks() noexcept { return blocks; }
    Front& getFront() noexcept { return front; }
    float getFlashLevel() const noexcept { return flashLevel; }
    int getFlashTarget() const noexcept { return flashTarget; }
    float getPressLevel() const noexcept { return pressLevel; }
    int getPressTarget() const noexcept { return pressTarget; }
    int getHoveredBlockPower() const noexcept { return hoveredBlockPower; }
    int getHoveredTabPower() const noexcept { return hoveredTabPower; }
    bool isFrontPowerHovered() const noexcept { return frontPowerHovered; }

private:
    void timerCallback() override;
    void buildBlocks (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec);
    void buildFront (juce::AudioProcessorValueTreeState& state, const SectionSpec& spec);
    void buildPages (juce::AudioProcessorValueTreeState& state);
    void distributeMoreControls();
    void applyFrontVisibility();
    std::unique_ptr<ParameterControl> makeControl (juce::AudioProcessorValueTreeState& state, ControlSpec spec);
    bool makePowerToggle (juce::AudioProcessorValueTreeState& state, const char* parameterId,
                          std::unique_ptr<juce::TextButton>& button,
                          std::unique_ptr<juce::ButtonParameterAttachment>& attachment,
                          std::function<void()> onClick);
    void startAnimation();
    void repaintLamp (int target);
    void paintBlocks (juce::Graphics& g);
    void layoutBlocks();
    void layoutDarkBlock (int i);
    void layoutFront();
    int frontFlow (int columnCount, juce::Point<int> origin, bool apply);
    void layoutBesideDisplay (juce::Rectangle<int> display);
    int frontHeightOf (size_t index) const;
    bool blockIsOn (int i) const;
    bool frontIsOn() const;
    void updateHover (juce::Point<int> position);

    juce::StringArray ownedIds;
    int frontSlot = -1;
    bool hasDisplay = false;
    bool hasMorphField = false;
    std::vector<int> frontLayoutClass, frontHeight;
    std::vector<bool> frontBeside, frontStepper;
    bool frontPowerHovered = false;
    float flashLevel = 0.0f;
    double lastTick = 0.0;
    int flashTarget = -1;
    float pressLevel = 0.0f;
    int pressTarget = -2;
    std::vector<Block> blocks;
    int hoveredBlockPower = -1, hoveredTabPower = -1;
    int gridX = 0;
    Front front;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Section)
};
} // namespace vantorel
