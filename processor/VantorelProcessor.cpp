#include "processor/VantorelProcessor.h"

VantorelProcessor::VantorelProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

VantorelProcessor::~VantorelProcessor() = default;

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VantorelProcessor();
}
