#pragma once

#include "ui/routing/RoutingPage.h"

#include <array>

// What the three mixer pages share: the seven sound sources, the bindings of sources, filters and
// effect-bus lanes, a column grid, the item-id numbering and the two DRY values that have no
// parameter of their own (a source's share not sent to a filter, a filter's share not mixed).

namespace vantorel
{
class MixPageBase : public RoutingPage
{
public:
    static constexpr int numSources = 7;
    static constexpr int numChannelBindings = 55;

    struct MixSource
    {
        const char* id;
        const char* caption;
    };
    static const std::array<MixSource, numSources>& sources();

    explicit MixPageBase (VantorelProcessor& processor);

    // The source's share not sent to any filter, and the filter's share not mixed.
    float sourceDry (int source) const;
    float filterDry (int filter) const; // filter 1..3
    static juce::Colour sourceColour (int source);

    bool setItemValue (int id, float value) override;

protected:
    // The column grid over {x, top, width, header height}: first column 99 px in.
    void layoutColumns (juce::Rectangle<float> header, int count);
    juce::Rectangle<float> columnCell (int column, float rowTop, float rowHeight) const;
    void drawColumnCaption (juce::Graphics& g, int column, const juce::String& caption, juce::Colour colour);

    std::array<float, 8> columnLeft {};
    int columnCount = 8;
    float columnWidth = 0.0f;
    juce::Rectangle<float> headerRow;

    std::array<std::array<ParamBinding*, 3>, numSources> routeBindings {};
    std::array<ParamBinding*, numChannelBindings> channelBindings {};

private:
    static float valueOf (const ParamBinding* binding);
};
} // namespace vantorel
