#include "VirtualDisplay.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The plug-in's editor as a VST3 host opens it: on a window of a private X display, while the
// host keeps processing, then closed again.
namespace
{
TEST (HostedEditor, OpensAtTheDesignSizeAndClosesCleanly)
{
    if (!vantorel::test::ensureVirtualDisplay())
        GTEST_SKIP() << "no X display";

    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, juce::File (VANTOREL_VST3_BUNDLE).getFullPathName());
    ASSERT_EQ (types.size(), 1);

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
    ASSERT_NE (instance, nullptr) << error;
    instance->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (instance->hasEditor());

    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    const auto render = [&] (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    };

    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        render (40);
        EXPECT_EQ (editor->getWidth(), 1016);
        EXPECT_EQ (editor->getHeight(), 736);

        editor.reset();
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
        render (40); // whatever the closed editor posted runs, and finds nothing
    }
    instance->releaseResources();
}
} // namespace
