#include "ui/editor/VantorelEditor.h"

#include "processor/VantorelProcessor.h"

VantorelEditor::VantorelEditor (VantorelProcessor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    processor.setEditorOpen (true);
    setSize (960, 600);
}

VantorelEditor::~VantorelEditor()
{
    processor.setEditorOpen (false);
}

void VantorelEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff16181d));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.setFont (24.0f);
    g.drawText ("VANTOREL", getLocalBounds(), juce::Justification::centred);
}
