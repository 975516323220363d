#include "VoiceTestRig.h"

#include "engine/voice/NoteFxList.h"

#include <gtest/gtest.h>

// The per-note slots inside the voices: the engine's list decides which slots run, each voice
// runs them on its serial lane and stays alive while they ring.

namespace
{
using vantorel::test::VoiceRig;

constexpr double sampleRate = 48000.0;

class VoiceNoteFx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rig.set ("osc1-wave", 0.0f); // a sine at position 0
        rig.set ("osc1-position", 0.0f);
        rig.set ("filter-on", 0.0f);
        rig.set ("sub-on", 0.0f);
        rig.set ("fx-slot1-crush-mix", 1.0f);
        rig.set ("fx-slot1-string-mix", 1.0f);
        rig.engine.noteFxList = &list;

        // As preparation lends them: 4 x L floats per voice.
        const int length = vantorel::noteFxLineLength (sampleRate);
        lines.assign (rig.voices.size() * 4 * (size_t)length, 0.0f);
        for (size_t i = 0; i < rig.voices.size(); ++i)
            rig.voices[i]->attachNoteFxLines (lines.data() + i * 4 * (size_t)length, length);
    }

    // Each note starts on a free voice 0 with the same seeds, so renders repeat.
    juce::AudioBuffer<float> play (double seconds, double releaseAt = -1.0)
    {
        rig.synth.allNotesOff (0, false);
        rig.render (256);
        rig.seedVoices (1234);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, 1.0f), 0);
        if (releaseAt >= 0.0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 57), (int)(releaseAt * sampleRate));
        return rig.render ((int)(seconds * sampleRate), midi);
    }

    void list1 (int slot, int type)
    {
        list.count = 1;
        list.slot[0] = slot;
        list.type[0] = type;
    }

    VoiceRig rig{2, sampleRate};
    vantorel::NoteFxList list;
    std::vector<float> lines;
};

double difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double d = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = std::max (d, (double)std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

TEST_F (VoiceNoteFx, ListedSlotsProcessTheSerialLane)
{
    const auto dry = play (0.2);
    ASSERT_GT (dry.getMagnitude (0, 0, dry.getNumSamples()), 1.0e-3f);
    EXPECT_EQ (difference (dry, play (0.2)), 0.0) << "renders repeat with the same seeds";

    list1 (0, vantorel::fxCrush);
    const auto crushed = play (0.2);
    EXPECT_GT (difference (dry, crushed), 1.0e-3);

    // CRUSH holds each value for its hold length: the output is a staircase.
    int repeats = 0;
    for (int i = 4801; i < 9600; ++i)
        repeats += crushed.getSample (0, i) == crushed.getSample (0, i - 1) ? 1 : 0;
    const int hold = rig.voices[0]->getNoteFx().entryCoefficients (0).holdSamples;
    ASSERT_GT (hold, 1);
    EXPECT_GT (repeats, 4800 * (hold - 2) / hold);

    list.count = 0;
    EXPECT_EQ (difference (dry, play (0.2)), 0.0) << "an empty list leaves the voice alone";
}

TEST_F (VoiceNoteFx, ARingingSlotKeepsAReleasedVoiceAlive)
{
    rig.set ("osc1-amp-release", 0.0f);
    const auto dry = play (0.3, 0.1);
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 0);

    list1 (0, vantorel::fxString);
    rig.set ("fx-slot1-string-decay", 1.0f);
    const auto rung = play (0.15, 0.1);
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 1) << "the string still rings after the note";
    EXPECT_GT (rung.getMagnitude (0, (int)(0.12 * sampleRate), 1024), 1.0e-4f);
    EXPECT_EQ (dry.getMagnitude (0, (int)(0.12 * sampleRate), 1024), 0.0f);
    rig.render ((int)(20.0 * sampleRate));
    EXPECT_EQ (rig.synth.getNumActiveVoices(), 0) << "and the voice ends once it has died away";
}
} // namespace
