#pragma once

#include "ui/editor/SectionSpec.h"
#include "ui/panel/PanelAudit.h"
#include "ui/panel/PickerCatalogues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The wave selector of an oscillator section: the current wavetable's name between "<" and ">",
// which step through the wave browser's order with wrap-around; a click on the name opens the
// browser (the selection panel with the wavetable catalogue). Message thread only.

namespace vantorel
{
class OscillatorToolbar : public juce::Component, public audit::OwnsParameters
{
public:
    OscillatorToolbar (juce::AudioProcessorValueTreeState& state, const WaveformDisplaySpec& spec);
    ~OscillatorToolbar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    juce::StringArray ownedParameterIds() const override { return ownedIds; }

    void openWaveBrowser();
    void step (int delta);

    juce::ComboBox* getNameBox() const noexcept { return nameBox.get(); }
    juce::TextButton& getPreviousButton() noexcept { return previousButton; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }
    const juce::StringArray& getCatalogueItems() const noexcept { return catalogueItems; }

private:
    void selectChoice (int choice);

    juce::StringArray ownedIds;
    juce::RangedAudioParameter* waveParameter = nullptr;
    juce::StringArray choiceNames;
    std::vector<float> choiceValues;
    std::unique_ptr<juce::ComboBox> nameBox;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::TextButton previousButton { "<" }, nextButton { ">" };
    PickerCategory catalogue;
    juce::StringArray catalogueItems;
    std::vector<int> catalogueToChoice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscillatorToolbar)
};
} // namespace vantorel
