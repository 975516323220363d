#pragma once

#include "ui/editor/SectionSpec.h"
#include "ui/panel/ModulationPreviewCache.h"
#include "ui/panel/PanelAudit.h"
#include "ui/toolkit/DragPointer.h"
#include "ui/toolkit/FrameTimer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class VantorelProcessor;

// The large display of an oscillator section: one cycle of the oscillator's wave after the
// morph at the current modulated table position. Every value is read on the frame clock; the
// sample rows are recomputed only when the wave, the phase or the quantised morph changed, and
// only the changed region is repainted. Message thread only.

namespace vantorel
{
// How far a route of this depth sweeps a position v: the shown span low..high (offsets from v
// kept inside 0..1), up to two bars (the part against the depth's sign at weight 0.46) and
// whether the sweep is cut off below 0 or above 1.
struct PositionSweep
{
    struct Bar
    {
        float from, to, weight;
    };
    float low = 0.0f, high = 0.0f;
    std::vector<Bar> bars;
    bool cutBelow = false, cutAbove = false;
};
PositionSweep positionSweep (float v, float minimum, float maximum, bool bipolar, float depth);

class WaveformWaterfall : public juce::Component,
                          public juce::DragAndDropTarget,
                          public FrameTimer,
                          public audit::OwnsParameters
{
public:
    static constexpr int maxRows = 64;
    static constexpr int rowPoints = 256;

    WaveformWaterfall (juce::AudioProcessorValueTreeState& state, const WaveformDisplaySpec& spec);
    ~WaveformWaterfall() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void onFrame() override;
    void openSliceEntry();
    juce::StringArray ownedParameterIds() const override { return ownedIds; }

    // Layout, in component coordinates.
    juce::Rectangle<float> cardBounds() const;
    juce::Rectangle<float> stripBounds() const;
    juce::Rectangle<float> displayBounds() const;
    juce::Rectangle<float> sliceLabelBounds() const;
    juce::Rectangle<float> trackBounds() const;
    // The value span of the track: left edge and width.
    std::pair<float, float> valueSpan() const;
    float positionFromX (float x) const;

    // Whether the frame work runs: the component is showing (tests replace it).
    std::function<bool()> showingTest;

    // What the last frame saw.
    int getShownWave() const noexcept { return shownWave; }
    float getShownPhase() const noexcept { return shownPhase; }
    int getShownMorphType() const noexcept { return shownMorphType; }
    float getShownMorphAmount() const noexcept { return shownMorphAmount; }
    float getModulatedPosition() const noexcept { return modulatedPosition; }
    int getRowCount() const noexcept { return rowCount; }
    int getSliceCount() const noexcept { return sliceCount; }
    int getHighlightRow() const noexcept { return highlightRow; }
    int getHighlightRadius() const noexcept { return highlightRadius; }
    int getShownSlice() const noexcept { return shownSlice; }
    int getRowComputations() const noexcept { return rowComputations; }
    bool isSingleCurve() const noexcept { return singleCurve; }
    bool isScrubbing() const noexcept { return scrubbing; }
    int getLabelFlashFrames() const noexcept { return labelFlashFrames; }
    juce::TextEditor* getEntryEditor() const noexcept { return entryEditor.get(); }
    float rowSample (int row, int point) const { return rows[(size_t) row][(size_t) point]; }
    // The single-curve view's geometry: left x, width, centre line y and amplitude.
    struct CurveGeometry
    {
        float left, width, centre, amplitude;
    };
    CurveGeometry curveGeometry() const;

    // One row of the waterfall view, built for one waterfall area.
    struct RowPaths
    {
        juce::Path curve, area, lobe, axis;
        float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
        float amplitude = 0.0f;
    };
    juce::Rectangle<float> waterfallArea() const;
    const std::vector<RowPaths>& getRowPaths() const noexcept { return rowPaths; }
    // The waterfall view's finished images, one per highlight row seen (at most 16, 48 MiB).
    static constexpr int maxRowImages = 16;
    int getCachedImageCount() const noexcept { return (int) imageOrder.size(); }
    const std::vector<int>& getImageOrder() const noexcept { return imageOrder; }
    // How often the rows were drawn (into an image or straight to the screen).
    int getWaterfallDraws() const noexcept { return waterfallDraws; }

private:
    float readValue (const juce::RangedAudioParameter* parameter) const;
    float modulatedValue (const juce::RangedAudioParameter* parameter, int destinationIndex) const;
    void computeRows (int wave, float phase, int morphType, float morphAmount);
    void paintSingleCurve (juce::Graphics& g);
    void paintStrip (juce::Graphics& g);
    void paintSweep (juce::Graphics& g, float v);
    void buildRowPaths (juce::Rectangle<float> area);
    void paintWaterfallView (juce::Graphics& g);
    void drawWaterfall (juce::Graphics& g);
    void dropRowImages();
    void setPosition (float x);
    void repaintStrip();
    bool onStrip (juce::Point<float> p) const;
    bool onDisplayArea (juce::Point<float> p) const;
    juce::String sourceInPlay() const;

    std::unique_ptr<juce::TextEditor> entryEditor;
    bool scrubbing = false;
    bool fineScrub = false;
    float scrubAnchorValue = 0.0f;
    float scrubAnchorX = 0.0f;
    int labelFlashFrames = 0;
    bool depthDragging = false;
    DragPointer dragPointer;
    bool depthDragMoved = false;
    float depthAtDragStart = 0.0f;
    bool dropHover = false;
    int shownSlice = -1;
    int shownModulatedSlice = -1;
    juce::String shownSourceId;
    float shownDepth = 0.0f;
    float shownModulatedPosition = 0.0f;
    float modulatedPosition = 0.0f;
    juce::RangedAudioParameter* waveParameter = nullptr;
    juce::RangedAudioParameter* positionParameter = nullptr;
    juce::RangedAudioParameter* phaseParameter = nullptr;
    VantorelProcessor* processor = nullptr;
    juce::String positionDestinationId;
    ModulationPreviewCache modulationPreview;
    int positionDestinationIndex = -1;
    juce::RangedAudioParameter* morphTypeParameter = nullptr;
    juce::RangedAudioParameter* morphAmountParameter = nullptr;
    int morphAmountDestinationIndex = -1;
    int shownMorphType = -1;
    float shownMorphAmount = -1.0f;
    int morphFrameCounter = 0;
    std::array<std::array<float, rowPoints>, maxRows> rows {};
    int rowCount = maxRows, sliceCount = maxRows, highlightRow = 0, highlightRadius = 0;
    juce::RangedAudioParameter* jitterParameter = nullptr;
    bool rowsValid = false;
    int shownWave = -1;
    float shownPhase = -1.0f;
    bool singleCurve = true;
    std::vector<RowPaths> rowPaths;
    bool pathsValid = false;
    juce::Rectangle<float> pathsArea;
    std::vector<juce::Image> rowImages;
    std::vector<int> imageOrder;
    juce::Rectangle<float> imageArea;
    float imageScale = 0.0f;
    std::array<juce::Colour, 4> imageColours;
    int imageRadius = -1;
    int waterfallDraws = 0;
    juce::StringArray ownedIds;
    int rowComputations = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformWaterfall)
};
} // namespace vantorel
