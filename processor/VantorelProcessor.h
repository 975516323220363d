#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The one object of a synthesizer instance: the composition root that owns every part of
// the engine and wires them together. Both deliverables create it through createPluginFilter.
class VantorelProcessor : public juce::AudioProcessor,
                          public juce::AudioProcessorValueTreeState::Listener,
                          public juce::AsyncUpdater
{
public:
    static constexpr int numVoices = 512;

    VantorelProcessor();
    ~VantorelProcessor() override;

    const juce::String getName() const override { return "Vantorel"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Init"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    const juce::StringArray& getParameterBindingFailures() const noexcept { return bindingFailures; }

    // Set and cleared by the editor; read by the audio thread.
    void setEditorOpen (bool isOpen) noexcept { editorOpen.store (isOpen, std::memory_order_relaxed); }
    bool isEditorOpen() const noexcept { return editorOpen.load (std::memory_order_relaxed); }

private:
    static BusesProperties makeBusesProperties();

    juce::AudioProcessorValueTreeState parameters;
    juce::StringArray bindingFailures;
    std::atomic<bool> editorOpen { false };
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantorelProcessor)
};
