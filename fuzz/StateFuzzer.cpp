// Feeds each input to the processor as a host's saved state, then saves a state it took again
// and renders one block, so a load that leaves the processor broken shows up as well as one
// that crashes while reading. One processor serves the whole run.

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
    int initWaves[3] {};

    Rig()
    {
        processor.prepareToPlay (48000.0, blockSize);
        processor.loadInitPatch();
        for (int osc = 0; osc < 3; ++osc)
            initWaves[osc] = processor.getOscWaveIndex (osc);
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

    // A load replaces the parameter tree; a refused state leaves the same tree in place and
    // changes nothing, so there is nothing new to save or hear.
    const auto treeBefore = processor.getParameterState().state;
    processor.setStateInformation (data, (int) std::min<std::size_t> (size, std::numeric_limits<int>::max()));

    if (processor.getParameterState().state == treeBefore)
        return 0;

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    if (saved.getSize() <= 8)
        std::abort(); // the state always saves as a container with a document

    rig->buffer.clear();
    rig->midi.clear();
    processor.processBlock (rig->buffer, rig->midi);

    for (int channel = 0; channel < rig->buffer.getNumChannels(); ++channel)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (rig->buffer.getSample (channel, i)))
                std::abort();

    // A taken state sets the whole sound (absent parameters, macros, pattern and routes take
    // their defaults) except the waves, which only its WAVEFORMS element moves. So the next
    // input starts from the init sound, and a finding replays from its own bytes alone, once
    // the waves are back; the full reset is only paid when they moved.
    for (int osc = 0; osc < 3; ++osc)
        if (processor.getOscWaveIndex (osc) != rig->initWaves[osc])
        {
            processor.loadInitPatch();
            break;
        }

    return 0;
}
