#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A column of two-way switches, one per on/off parameter: the off name on the left, the on name
// on the right, a thumb in the control accent on the current state. A click on a row flips it.

namespace vantorel
{
class SwitchStack : public juce::Component
{
public:
    struct Entry
    {
        juce::String parameterId;
        juce::String offName; // the state at a value of 0.5 or less
        juce::String onName;  // the state above 0.5
    };

    SwitchStack (juce::AudioProcessorValueTreeState& state, std::vector<Entry> rows);

    void mouseDown (const juce::MouseEvent& e) override;

    // After the user switched a row: its parameter id and the new state.
    std::function<void (const juce::String& parameterId, bool on)> onSwitched;
    void paint (juce::Graphics& g) override;

    // Row i of the current size; the block of rows is centred in the height less 4 px each side.
    juce::Rectangle<int> rowBounds (int index) const;
    // The boxes of row i's two names (off on the left, on on the right), and the narrowest a name
    // is squeezed to before it would be cut.
    std::pair<juce::Rectangle<int>, juce::Rectangle<int>> labelBoxes (int index) const;
    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    static constexpr float minimumLabelScale = 0.7f;

private:
    int rowHeight() const;
    int rowAt (juce::Point<int> position) const;

    std::vector<Entry> entries;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> attachments; // null where the parameter is missing

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchStack)
};
} // namespace vantorel
