#include "platform/RunningMarker.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/VantorelEditor.h"

// The plug-in's entry point sits in the top layer: the processor below cannot name its editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Referencing the marker keeps its static lock in every deliverable that links the shared code.
    juce::ignoreUnused (vantorel::platform::RunningMarker::isHeld());
    VantorelProcessor::setEditorFactory ([] (VantorelProcessor& p) -> juce::AudioProcessorEditor*
                                         { return new VantorelEditor (p); });
    return new VantorelProcessor();
}
