#pragma once

#include "ui/editor/SectionSpec.h"
#include "ui/panel/Section.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

// The synth panel: one section per section record, stacked into columns on the 56-pixel grid
// inside a vertically scrolling viewport. Each section goes to the shortest column (or the one
// it asks for), full-width sections below all columns, with 1-pixel dividers between columns
// and stacked sections. Message thread only.

namespace vantorel
{
class Rack : public juce::Component
{
public:
    // Paints nothing of its own: the rack hands it the background and divider painters.
    struct RackContent : juce::Component
    {
        std::function<void (juce::Graphics&)> onPaint, onPaintOverChildren;

        void paint (juce::Graphics& g) override
        {
            if (onPaint)
                onPaint (g);
        }
        void paintOverChildren (juce::Graphics& g) override
        {
            if (onPaintOverChildren)
                onPaintOverChildren (g);
        }
    };

    Rack (juce::AudioProcessorValueTreeState& state, const RackSpec& spec, int columns, int sectionColumns);
    ~Rack() override;

    void resized() override;
    void layoutColumns();

    juce::Viewport& getViewport() noexcept { return viewport; }
    RackContent& getContent() noexcept { return content; }
    const std::vector<std::unique_ptr<Section>>& getSections() const noexcept { return sections; }
    const std::vector<juce::Rectangle<int>>& getDividers() const noexcept { return dividers; }
    const std::vector<int>& getColumnBottoms() const noexcept { return columnBottoms; }
    const std::vector<int>& getColumnX() const noexcept { return columnX; }
    int getColumnWidth() const noexcept { return columnWidth; }

private:
    void paintBackground (juce::Graphics& g);
    void paintDividers (juce::Graphics& g);

    juce::Viewport viewport;
    RackContent content;
    std::vector<std::unique_ptr<Section>> sections;
    int columns = 1;
    std::vector<juce::Rectangle<int>> dividers;
    std::vector<int> columnBottoms;
    int columnWidth = gridColumnWidth;
    std::vector<int> columnX;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Rack)
};
} // namespace vantorel
