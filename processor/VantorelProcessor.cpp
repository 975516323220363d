#include "processor/VantorelProcessor.h"

#include "processor/DiagnosticLog.h"
#include "processor/ParameterLayout.h"
#include "platform/RunningMarker.h"
#include "ui/editor/VantorelEditor.h"

juce::AudioProcessor::BusesProperties VantorelProcessor::makeBusesProperties()
{
    const auto stereo = juce::AudioChannelSet::stereo();
    return juce::AudioProcessor::BusesProperties()
        .withInput ("External Input", stereo, false)
        .withOutput ("Output", stereo, true)
        .withOutput ("Dry", stereo, false)
        .withOutput ("Bus A", stereo, false)
        .withOutput ("Bus B", stereo, false);
}

VantorelProcessor::VantorelProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      parameters (*this, nullptr, "PARAMS", vantorel::createParameterLayout())
{
    vantorel::diag::initialise();
    vantorel::diag::log ("VantorelProcessor: constructed, capacity " + juce::String (numVoices) + " voices");

    if (! bindingFailures.isEmpty())
        vantorel::diag::log ("VantorelProcessor: PARAMETER TABLE ERRORS - " + bindingFailures.joinIntoString (", "));
}

VantorelProcessor::~VantorelProcessor()
{
    cancelPendingUpdate();
}

void VantorelProcessor::prepareToPlay (double sampleRate, int)
{
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
}

void VantorelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* VantorelProcessor::createEditor()
{
    return new VantorelEditor (*this);
}

void VantorelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void VantorelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
    {
        vantorel::diag::log ("setStateInformation: failed to parse " + juce::String (sizeInBytes) + " bytes");
        return;
    }

    if (! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
    {
        vantorel::diag::log ("setStateInformation: the document is not a PARAMS state");
        return;
    }

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

bool VantorelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOut = layouts.getMainOutputChannelSet();
    if (mainOut != juce::AudioChannelSet::stereo() && mainOut != juce::AudioChannelSet::mono())
        return false;

    const auto mainIn = layouts.getMainInputChannelSet();
    if (! mainIn.isDisabled() && mainIn != juce::AudioChannelSet::stereo() && mainIn != juce::AudioChannelSet::mono())
        return false;

    for (int bus = 1; bus < layouts.outputBuses.size(); ++bus)
    {
        const auto& set = layouts.outputBuses.getReference (bus);
        if (! set.isDisabled() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void VantorelProcessor::parameterChanged (const juce::String&, float) {}

void VantorelProcessor::handleAsyncUpdate() {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Referencing the marker keeps its static lock in every deliverable that links the shared code.
    juce::ignoreUnused (vantorel::platform::RunningMarker::isHeld());
    return new VantorelProcessor();
}
