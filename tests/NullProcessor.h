/*
 * Gives juce::AudioProcessor's virtual functions fixed answers and empty bodies, so that a test
 * can create a processor where an object of that type is required. Audio and MIDI buffers come
 * back as they went in, and saving state leaves the destination as it was.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vantorel::test
{
// A processor that does nothing, to host a parameter state or a bus layout in tests.
class NullProcessor : public juce::AudioProcessor
{
public:
    NullProcessor() = default;
    explicit NullProcessor (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    // Null agrees with hasEditor, which answers false.
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    // One rather than zero, because some hosts handle a processor without programs badly.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    // Accepts each layout it is asked about, so this check rejects none that a test sets.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};
} // namespace vantorel::test
