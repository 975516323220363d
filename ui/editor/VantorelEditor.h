#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class VantorelProcessor;

// The editor window. It marks the processor's editor-open flag for its whole life.
class VantorelEditor : public juce::AudioProcessorEditor
{
public:
    explicit VantorelEditor (VantorelProcessor& processor);
    ~VantorelEditor() override;

    void paint (juce::Graphics& g) override;

private:
    VantorelProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelEditor)
};
