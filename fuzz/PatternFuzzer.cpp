// Feeds each input to the readers of pattern documents: as a pattern file of the user folder
// (the bounded JSON reader), applied to the processor as a pattern document (the pattern
// sanitising and the 50 settings), then played for a block with a key held, and saved again.

#include "FuzzEnvironment.h"
#include "processor/VantorelProcessor.h"
#include "state/PatternDocument.h"
#include "state/PatternFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
constexpr int blockSize = 64;

struct Rig
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    juce::File input, saved;

    Rig()
    {
        processor.prepareToPlay (48000.0, blockSize);
        const auto folder = vantorel::userPatternFolder();
        if (folder == juce::File())
            std::abort();
        input = folder.getChildFile (juce::String ("Fuzz") + vantorel::patternFileExtension);
        saved = folder.getChildFile (juce::String ("Saved") + vantorel::patternFileExtension);
    }

    void render (const juce::MidiMessage& message)
    {
        buffer.clear();
        midi.clear();
        midi.addEvent (message, 0);
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    std::abort();
    }
};

Rig* rig = nullptr;

// What the store holds is always a sanitised pattern within the block's capacity.
void checkStored (const vantorel::Pattern& stored)
{
    if (stored.notes.size() > (size_t) vantorel::maxPatternNotes)
        std::abort();

    for (const auto& lane : stored.lanes)
        if (lane.size() > (size_t) vantorel::maxLanePoints)
            std::abort();

    auto again = stored;
    again.sanitise();

    if (again != stored)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    vantorel::fuzz::useTemporaryHome();
    rig = &vantorel::fuzz::keepUntilExit<Rig>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = rig->processor;

    if (! rig->input.replaceWithData (data, size) && size > 0)
        std::abort();

    const auto document = vantorel::readPatternFile (rig->input);

    // Whatever was read, its pattern form sanitises to a fixed point.
    checkStored (vantorel::Pattern::fromVar (document));
    checkStored (vantorel::Pattern::fromVar (document.getProperty ("pattern", {})));

    // A document sets every one of its settings and its pattern, so each input starts the
    // processor from its own bytes; anything else is refused and changes nothing.
    if (vantorel::applyPatternDocument (processor.getSequenceStore(), processor.getParameterState(), document)
        != vantorel::isPatternDocument (document))
        std::abort();

    checkStored (processor.getSequenceStore().getSequence());

    rig->render (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    rig->render (juce::MidiMessage::noteOff (1, 60));
    processor.getSynthesiser().allNotesOff (0, false); // released voices would pile up over the run

    const auto written = vantorel::createPatternDocument (processor.getSequenceStore(), processor.getParameterState(),
                                                          "Fuzz", "User");
    if (! vantorel::writePatternFile (written, rig->saved) || ! vantorel::isPatternDocument (vantorel::readPatternFile (rig->saved)))
        std::abort();

    return 0;
}
