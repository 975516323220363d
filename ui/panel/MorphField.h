#pragma once

#include "ui/panel/ModulationPreviewCache.h"
#include "ui/panel/PanelAudit.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <memory>

class VantorelProcessor;

// The one-row morph strip of an oscillator section: the morph type by name (a click opens the
// morph browser), the amount as a number (vertical drag, double-click to 0, right-click route
// menu, source drops) and "<" ">" halves that step the type with wrap-around. While a source
// moves the amount the number follows it and the cell pulses. Message thread only.

namespace vantorel
{
class MorphField : public juce::Component,
                   public FrameTimer,
                   public juce::DragAndDropTarget,
                   public audit::OwnsParameters
{
public:
    static constexpr int typeCount = 19;

    enum Zone : int
    {
        none = 0,
        typeName = 1,
        previousType = 2,
        nextType = 3,
        amount = 4
    };

    MorphField (juce::AudioProcessorValueTreeState& state, const char* typeId, const char* amountId);
    ~MorphField() override;

    juce::StringArray ownedParameterIds() const override { return ownedIds; }
    void openMorphBrowser();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void onFrame() override;

    // Geometry: the zone under a point, and the cells of the row.
    int zoneAt (juce::Point<float> p) const;
    juce::Rectangle<float> typeCellBounds() const;
    juce::Rectangle<float> amountCellBounds() const;
    juce::Rectangle<float> previousBounds() const;
    juce::Rectangle<float> nextBounds() const;

    int currentType() const;
    void setType (int k);
    void step (int delta) { setType (currentType() + delta); }
    // The amount's own value plus its published modulation, within 0..1.
    float shownAmount() const;
    // The amount cell's text: the value x 100 with two decimals.
    static juce::String amountText (float value) { return juce::String (value * 100.0f, 2); }

    // Whether the frame work runs: the component is showing (tests replace it).
    std::function<bool()> showingTest;

    int getPressedZone() const noexcept { return pressedZone; }
    int getHoverZone() const noexcept { return hoverZone; }
    bool isDropHighlighted() const noexcept { return dropHighlight; }
    float getLastShownAmount() const noexcept { return lastShownAmount; }

private:
    int rowWidth() const noexcept { return std::max (0, getWidth() - 4); }
    int stepCellWidth() const noexcept { return std::min (rowWidth(), 24); }
    int restWidth() const noexcept { return rowWidth() - stepCellWidth(); }
    juce::Rectangle<int> amountRepaintArea() const;
    void setDropHighlight (bool on);

    float lastShownAmount = 0.0f;
    juce::RangedAudioParameter* typeParameter = nullptr;
    juce::RangedAudioParameter* amountParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> typeAttachment, amountAttachment;
    VantorelProcessor* processor = nullptr;
    juce::String destinationId;
    int destinationIndex = -1;
    ModulationPreviewCache previewCache;
    juce::StringArray ownedIds;
    float dragStartValue = 0.0f;
    DragPointer dragPointer;
    int pressedZone = none, hoverZone = none;
    bool dropHighlight = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorphField)
};
} // namespace vantorel
