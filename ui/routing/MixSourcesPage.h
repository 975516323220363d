#pragma once

#include "ui/routing/MixPageBase.h"

// The mixer's "SOURCE" page: one row per sound source with its meter, mute, solo and invert
// switches, level, pan, the sends to the three filters, the dry share and the two bus sends.

namespace vantorel
{
class MixSourcesPage : public MixPageBase
{
public:
    explicit MixSourcesPage (VantorelProcessor& processor);

    float meterLevel (int source) const noexcept { return meterLevels[(size_t) source]; }
    juce::Rectangle<float> meterBounds (int source) const noexcept { return meterAreas[(size_t) source]; }

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool refreshFromModel() override;

private:
    juce::Rectangle<float> pageArea;
    std::array<juce::Rectangle<float>, numSources> captionAreas {}, meterAreas {};
    std::array<float, numSources> meterLevels {};
};
} // namespace vantorel
