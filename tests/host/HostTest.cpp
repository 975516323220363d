#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

TEST (Host, BundleExists)
{
    juce::ScopedJuceInitialiser_GUI juce;
    EXPECT_TRUE (juce::File (VANTOREL_VST3_BUNDLE).isDirectory());
}
