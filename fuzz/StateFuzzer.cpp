// Feeds each input to the processor as a host's saved state, then saves a state it took again
// and renders one block, so a load that leaves the processor broken shows up as well as one
// that crashes while reading.

#include "FuzzEnvironment.h"
#include "processor/VantorelProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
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

    // The init sound as saved, and whether the processor holds something else now.
    juce::MemoryBlock initState;
    bool holdsAnotherSound = false;

    Rig()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.loadInitPatch();
        processor.getStateInformation (initState);
    }
};

// Created once and kept for the whole run: building a processor costs far more than a load.
Rig* rig = nullptr;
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

    // Every input starts from the init sound, so a finding replays from its own bytes alone.
    // Most inputs are refused and change nothing, so the reset is only paid after one was taken.
    if (rig->holdsAnotherSound)
    {
        processor.loadInitPatch();
        rig->holdsAnotherSound = false;
    }

    // A load replaces the parameter tree; a refused state leaves the same tree in place. Saving
    // writes every parameter, so it is only paid for a state that was taken.
    const auto treeBefore = processor.getParameterState().state;
    processor.setStateInformation (data, (int) std::min<std::size_t> (size, std::numeric_limits<int>::max()));

    if (processor.getParameterState().state != treeBefore)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        if (saved.getSize() <= 8)
            std::abort(); // the state always saves as a container with a document

        rig->holdsAnotherSound = saved != rig->initState;
    }

    rig->buffer.clear();
    rig->midi.clear();
    processor.processBlock (rig->buffer, rig->midi);

    for (int channel = 0; channel < rig->buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (rig->buffer.getSample (channel, i)))
                std::abort();

    return 0;
}
