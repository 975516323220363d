#include "engine/core/ModDestinations.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// What the editor reads of the display peaks must not depend on which destinations a block
// publishes. The reference here offers every destination in every open block (the block offsets
// plus the newest voice's own modulation) and keeps, per destination, the value of largest
// magnitude since the last take.

namespace
{
constexpr int blockSize = 256;

struct Step
{
    int block;
    enum Kind
    {
        noteOn,
        noteOff,
        route,
        closeEditor,
        openEditor
    } kind;
    const char* source = nullptr;
    const char* destination = nullptr;
    float amount = 0.0f;
};

struct EditorDisplayPublish : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();
    std::vector<float> reference = std::vector<float> (vantorel::numModDestinations, nan());
    std::vector<float> newest = std::vector<float> (vantorel::numModDestinations, 0.0f);

    static float nan() { return std::numeric_limits<float>::quiet_NaN(); }

    void offerToReference()
    {
        processor->getSynthesiser().snapshotNewestVoice (newest.data());
        const auto* offsets = processor->getModulationMatrix().modulationOffsets();
        for (int d = 0; d < vantorel::numModDestinations; ++d)
        {
            const float value = offsets[d].load() + newest[(size_t) d];
            auto& held = reference[(size_t) d];
            if (std::isnan (held) || std::abs (value) > std::abs (held))
                held = value;
        }
    }

    // Takes every destination; returns how many differ from the reference.
    int takeAndCompare (int block)
    {
        int differing = 0;
        for (int d = 0; d < vantorel::numModDestinations; ++d)
        {
            const float taken = processor->takeDisplayValue (d);
            const float expected = reference[(size_t) d];
            reference[(size_t) d] = nan();
            if (std::isnan (expected))
                continue; // nothing offered since the last take
            if (taken != expected && differing++ < 5)
                ADD_FAILURE() << "block " << block << ", destination " << d << ": " << taken << " instead of "
                              << expected;
        }
        return differing;
    }
};
} // namespace

TEST_F (EditorDisplayPublish, TheEditorReadsWhatPublishingEveryDestinationGives)
{
    processor->setRouteAmount ("lfo1", "level", 0.5f);
    processor->prepareToPlay (48000.0, blockSize);
    processor->setEditorOpen (true);

    // Idle, a held note, routes added and removed (a voice route among them) while it sounds
    // and after it ends, and the editor closed and opened again.
    const Step steps[] = {
        { 6, Step::noteOn },
        { 12, Step::route, "modenv1", "osc1-level", 0.7f },
        { 14, Step::route, "track1", "osc2-level", -0.4f },
        { 20, Step::route, "lfo1", "level", 0.0f },
        { 26, Step::noteOff },
        { 40, Step::route, "modenv1", "osc1-level", 0.0f },
        { 60, Step::closeEditor },
        { 64, Step::openEditor },
        { 70, Step::noteOn },
        { 74, Step::route, "lfo2", "lfo1-rate", 0.6f },
        { 80, Step::noteOff },
    };

    bool open = true;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 400; ++block)
    {
        juce::MidiBuffer midi;
        for (const auto& step : steps)
        {
            if (step.block != block)
                continue;
            switch (step.kind)
            {
                case Step::noteOn: midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0); break;
                case Step::noteOff: midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0); break;
                case Step::route: processor->setRouteAmount (step.source, step.destination, step.amount); break;
                case Step::closeEditor: open = false; break;
                case Step::openEditor: open = true; break;
            }
        }
        processor->setEditorOpen (open);

        buffer.clear();
        processor->processBlock (buffer, midi);
        if (open)
            offerToReference();

        // Takes now and then, so peaks build over several blocks.
        if (block % 3 == 2)
        {
            ASSERT_EQ (takeAndCompare (block), 0);
        }
    }

    // The note has ended: no voice is left for the editor's blocks to read.
    EXPECT_FALSE (processor->getSynthesiser().mayHaveSoundingVoices());
    EXPECT_TRUE (processor->getEditorSnapshot().publishesRoutedOnly());
}
