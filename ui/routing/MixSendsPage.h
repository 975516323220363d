#pragma once

#include "ui/routing/MixPageBase.h"

// The mixer's "SENDS" page: what leaves the three filters (on switch, level, pan, polarity,
// feedback, dry share, bus sends) and the two effect-bus lanes (mute, level, pan, width).

namespace vantorel
{
class MixSendsPage : public MixPageBase
{
public:
    explicit MixSendsPage (VantorelProcessor& processor);

    juce::Rectangle<float> filtersSection() const noexcept { return filtersArea; }
    juce::Rectangle<float> busesSection() const noexcept { return busesArea; }

protected:
    void layoutItems (juce::Rectangle<float> area) override;
    void paintItems (juce::Graphics& g) override;
    bool refreshFromModel() override;

private:
    juce::Rectangle<float> filtersArea, busesArea;
    std::array<juce::Rectangle<float>, 3> filterChips {};
    std::array<juce::Rectangle<float>, 2> busChips {};
    std::array<std::array<juce::Rectangle<float>, 3>, 2> busLabels {};
};
} // namespace vantorel
