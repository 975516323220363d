#include "platform/RunningMarker.h"
#include "processor/VantorelProcessor.h"
#include "ui/editor/VantorelEditor.h"
#include "ui/toolkit/Fonts.h"

// The plug-in's entry point sits in the top layer: the processor below cannot name its editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Referencing the marker keeps its static lock in every deliverable that links the shared code.
    juce::ignoreUnused (vantorel::platform::RunningMarker::isHeld());
    VantorelProcessor::setEditorFactory (
        [] (VantorelProcessor& p) -> juce::AudioProcessorEditor*
        {
            // The faces a start began to make must be ready before the editor touches any font.
            vantorel::awaitTypefaces();
            return new VantorelEditor (p);
        });
    return new VantorelProcessor();
}
