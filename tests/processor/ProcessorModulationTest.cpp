/*
 * Drives whole processors through their public calls and checks stored state, revision counters
 * and rendered samples after edits to the signal graph and the modulation matrix. The fixture
 * tests start from a fresh processor; a constant sent through the external input makes a routing
 * change visible in a single sample. The last test runs two processors side by side on the same
 * notes and edits, and compares their output bit for bit.
 */
#include "engine/voice/VantorelVoice.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

namespace
{
struct ProcessorModulation : public ::testing::Test
{
    // Declared before the processor, so JUCE is initialised first and shut down last; members are
    // destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    // Renders one block with the same constant in both channels and returns the left channel's
    // last sample, which leaves a gain change the 255 samples before it to settle.
    float renderExternal (float input)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, 256);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer.getSample (0, 255);
    }
};
} // namespace

TEST_F (ProcessorModulation, TheDefaultGraphIsStoredAndPlayed)
{
    const auto text = processor->getParameterState().state.getProperty (vantorel::patchGraphId).toString();
    EXPECT_FALSE (text.isEmpty());
    EXPECT_EQ (text, processor->getSignalGraph().toString());
    EXPECT_TRUE (text.contains ("mflt:out"));
    EXPECT_TRUE (processor->getRoutePlans().committedPlan().hasRoute (vantorel::moduleMasterFilter,
                                                                         vantorel::moduleOut));
}

TEST_F (ProcessorModulation, WithoutAMasterFilterRouteOnlyTheDirectOutputIsHeard)
{
    // A DC blocker would pull a constant towards zero, and there would be no steady reference to
    // compare with.
    for (auto* id : { "fx-bus-on", "dc-block", "dyn-on" })
        processor->getParameterState().getParameter (id)->setValueNotifyingHost (0.0f);
    auto layout = processor->getBusesLayout();
    layout.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor->setBusesLayout (layout));
    processor->prepareToPlay (48000.0, 256);

    const float reference = renderExternal (0.5f);
    EXPECT_GT (reference, 0.0f);

    // The external input enters the serial lane, which reaches the output through the master filter.
    vantorel::Graph graph = processor->getSignalGraph();
    // The index is negative when there is no such route, so it is checked before remove uses it.
    // The local graph is a copy: the edit takes effect through commitGraph.
    const int route = graph.findRoute (vantorel::moduleMasterFilter, vantorel::moduleOut);
    ASSERT_GE (route, 0);
    graph.remove (route);
    processor->commitGraph (graph);
    EXPECT_EQ (renderExternal (0.5f), 0.0f);

    graph.add (vantorel::moduleMasterFilter, vantorel::moduleOut, 1.0f);
    processor->commitGraph (graph);
    EXPECT_NEAR (renderExternal (0.5f), reference, 1.0e-5f);
}

TEST_F (ProcessorModulation, RouteEditsGoThroughTheMatrixRules)
{
    const auto revision = processor->getMatrixRevision();
    EXPECT_FALSE (processor->setRouteAmount ("lfo1", "lfo1-rate", 0.5f)); // an LFO cannot modulate itself
    EXPECT_TRUE (processor->setRouteAmount ("lfo2", "lfo1-rate", 2.0f));
    // The requested 2.0 is accepted but stored as 1.0.
    EXPECT_FLOAT_EQ (processor->getRouteAmount ("lfo2", "lfo1-rate"), 1.0f);
    EXPECT_GT (processor->getMatrixRevision(), revision);

    processor->getParameterState().getParameter ("lane2-bipolar")->setValueNotifyingHost (1.0f);
    EXPECT_GT (processor->getMatrixRevision(), revision + 1);

    processor->prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi); // compiles the new route on the audio thread
    // The modulation buffer has 1367 channels, so as a zero-based index 1367 lies one past the
    // last and reads as 0.
    EXPECT_FLOAT_EQ (processor->takeDisplayValue (1367), 0.0f);
}

// A depth drag recompiles only the edited cell; the processor must play exactly what it plays
// when every edit rescans the whole matrix.
TEST (ProcessorRouteEdits, EditedCellsPlayWhatARescanPlays)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    VantorelProcessor edited, rescanned;
    for (auto* p : { &edited, &rescanned })
    {
        p->setNonRealtime (true);
        p->prepareToPlay (48000.0, 128);
        ASSERT_TRUE (p->loadInitPatch());
        p->getParameterState().getParameter ("osc2-on")->setValueNotifyingHost (1.0f);
        auto& synth = p->getSynthesiser();
        // Voices draw their start phases from these seeds. They differ from voice to voice (1000,
        // 8919, ...) but match between the two processors; otherwise the outputs would differ
        // without any edit.
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (v)))
                voice->setRandomSeeds (1000 + 7919 * v);
    }

    // Covers new cells, a changed amount, a negative one, cells set to zero, and a zeroed cell
    // that comes back.
    const struct
    {
        const char* source;
        const char* destination;
        float amount;
    } edits[] = {
        { "lfo1", "filter1-cutoff", 0.5f },       { "lfo1", "filter1-cutoff", 0.35f },   { "track1", "osc1-pan", 0.6f },
        { "modenv1", "osc2-level", -0.4f }, { "lfo1", "filter1-cutoff", 0.0f },    { "macro1", "level", 0.3f },
        { "lfo2", "osc1-pitch", 0.2f },   { "track1", "osc1-pan", 0.0f }, { "lfo1", "filter1-cutoff", 0.45f },
    };

    juce::AudioBuffer<float> a (2, 128), b (2, 128);
    // Nine edits give 44 blocks: edits land on blocks 2, 6, ... 34, and nine more blocks follow
    // the last one.
    for (int block = 0; block < 4 * (int) std::size (edits) + 8; ++block)
    {
        if (block % 4 == 2 && block / 4 < (int) std::size (edits))
        {
            const auto& e = edits[block / 4];
            ASSERT_TRUE (edited.setRouteAmount (e.source, e.destination, e.amount)) << e.source << " > " << e.destination;
            ASSERT_TRUE (rescanned.setRouteAmount (e.source, e.destination, e.amount));
            rescanned.getModulationMatrix().bumpMatrixRevision(); // a change that names no cell
        }
        juce::MidiBuffer midi;
        if (block == 1)
            for (const int note : { 48, 55, 64 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), 0);
        a.clear();
        b.clear();
        // Copied before the first call, because processBlock may add to the MIDI buffer it is
        // given.
        juce::MidiBuffer copy (midi);
        edited.processBlock (a, midi);
        rescanned.processBlock (b, copy);
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 128), 0)
                << "block " << block << " channel " << c;
    }
    // Two silent outputs would also match, so the held chord must still sound in the final block.
    EXPECT_GT (a.getMagnitude (0, 0, 128), 1.0e-3f);
}
