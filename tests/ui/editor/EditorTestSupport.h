#pragma once

#include "processor/VantorelProcessor.h"
#include "ui/editor/VantorelEditor.h"
#include "ui/toolkit/Theme.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantorel::test
{
// Runs one 256-sample block and returns the MIDI the processor took in for it (the editor's
// notes and wheel messages included).
inline std::vector<juce::MidiMessage> midiOfNextBlock (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    std::vector<juce::MidiMessage> messages;
    for (const auto event : midi)
        messages.push_back (event.getMessage());
    return messages;
}

// A real processor and its editor, created the way a host creates them; headless unless a test
// puts the editor on a window.
struct EditorFixture : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor{static_cast<VantorelProcessor*> (createPluginFilter())};
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    void SetUp() override { applyTheme ("dark"); }

    void TearDown() override
    {
        editor.reset();
        applyTheme ("dark");
    }

    VantorelEditor& open()
    {
        editor.reset (processor->createEditorIfNeeded());
        return *static_cast<VantorelEditor*> (editor.get());
    }

    juce::ValueTree& state() { return processor->getParameterState().state; }

    juce::Component& canvas() { return *editor->findChildWithID ("canvas"); }

    juce::Component* region (const char* id) { return canvas().findChildWithID (id); }

    // For looks at the drawer's own backdrop under the modulator panels.
    void hideModulatorPanels()
    {
        for (const char* id : {"lfoPanel", "envelopePanel", "trackerPanel"})
            region (id)->setVisible (false);
    }
};
} // namespace vantorel::test
