#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The grid box of the curve editors: two stacked fields, X (horizontal division) over Y
// (vertical division), each stepped by clicks on it or its arrows and by vertical drags, every
// step wrapping round. Message thread only.

namespace vantorel
{
// A caption label as the panels draw them: centred, click-through, the "Control" font in the
// muted text colour, marked as a panel label, added visible to parent.
void setUpCaption (juce::Component& parent, juce::Label& label, juce::String text);

// A caption over two stacked fields.
class StackedFieldPair : public juce::Component
{
public:
    int hoverPart = -1; // 0 upper, 1 lower, -1 none
    bool showCaption = true;
    int gap = 0;
};

class GridStepper : public StackedFieldPair
{
public:
    GridStepper (juce::AudioProcessorValueTreeState& state, const juce::String& gridParamId,
                 const juce::String& secondParamId, juce::String captionText);
    ~GridStepper() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Envelope layout only: true shows the X field in beats, false or empty in time.
    std::function<bool()> useBeatLabels;

    // The field rectangles (0 = X, 1 = Y) and the field under a point (-1 none).
    juce::Rectangle<int> partBounds (int part) const;
    int partAt (juce::Point<int> position) const;

    // One wrapping step of a field, as one complete host gesture.
    void stepPart (int part, int delta);

    int choiceCount (int part) const;
    int choiceIndex (int part) const;
    // The text the field shows (not yet upper-cased).
    juce::String valueText (int part) const;

    bool isEnvelopeLayout() const noexcept { return envelopeLayout; }
    juce::Label& getCaption() noexcept { return caption; }

private:
    juce::RangedAudioParameter* parameterOf (int part) const noexcept;
    juce::ParameterAttachment* attachmentOf (int part) const noexcept;

    const bool envelopeLayout;
    juce::RangedAudioParameter* gridParameter = nullptr;
    juce::RangedAudioParameter* secondParameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> gridAttachment;
    std::unique_ptr<juce::ParameterAttachment> secondAttachment;
    juce::Label caption;
    int dragPart = -1;
    int dragSteps = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridStepper)
};
} // namespace vantorel
