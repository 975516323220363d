#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantorel
{
// The sound chip: where the current sound lies, its name, and arrows to its neighbours.
class PresetChip : public juce::Component
{
public:
    PresetChip();

    void setSoundName (const juce::String& name);
    void setShelfAndFolder (const juce::String& shelf, const juce::String& folder);
    const juce::String& getSoundName() const noexcept { return soundName; }
    const juce::String& getCaption() const noexcept { return caption; }
    // The caption as painted: upper-cased, "PRESET" when there is none.
    juce::String shownLabel() const;
    // -1 or +1 where a press steps the sound, 0 on the chip's body. The arrows answer across their
    // whole share of the chip, the margins around their painted buttons included.
    int arrowAt (juce::Point<int> position) const;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onOpen;
    std::function<void (int)> onStep;
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};

private:
    juce::String soundName;
    juce::String caption;
};
} // namespace vantorel
