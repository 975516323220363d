#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <functional>

// A held note whose amplitude has decayed to a zero sustain can make no more sound: its voice
// ends instead of rendering silence, as the same note would after its release. Played through
// the real processor with real MIDI.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

struct ProcessorSilentHold : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    void SetUp() override
    {
        processor->setNonRealtime (true);
        processor->prepareToPlay (rate, block);
        // A short hit: oscillator 1 alone, decaying to a zero sustain.
        set ("sub-on", 0.0f);
        set ("osc1-amp-attack", 0.0f);
        set ("osc1-amp-decay", 0.25f);
        set ("osc1-amp-sustain", 0.0f);
    }

    void set (const char* id, float normalised)
    {
        auto* parameter = processor->getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }

    // Renders seconds of audio, with the events at the start.
    juce::AudioBuffer<float> play (double seconds, const juce::MidiBuffer& events = {})
    {
        const int total = (int) (seconds * rate);
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        for (int start = 0; start < total; start += block)
        {
            const int n = juce::jmin (block, total - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            juce::MidiBuffer midi;
            if (start == 0)
                midi = events;
            processor->processBlock (view, midi);
        }
        return out;
    }

    static juce::MidiBuffer message (const juce::MidiMessage& m)
    {
        juce::MidiBuffer midi;
        midi.addEvent (m, 0);
        return midi;
    }

    int activeVoices()
    {
        int count = 0;
        auto& synth = processor->getSynthesiser();
        for (int i = 0; i < synth.getNumVoices(); ++i)
            count += synth.getVoice (i)->isVoiceActive() ? 1 : 0;
        return count;
    }

    static float peak (const juce::AudioBuffer<float>& b, double from, double to)
    {
        const int a = (int) (from * rate), n = (int) ((to - from) * rate);
        return juce::jmax (b.getMagnitude (0, a, n), b.getMagnitude (1, a, n));
    }
};
} // namespace

TEST_F (ProcessorSilentHold, AHeldHitThatHasDiedAwayEndsStaysSilentAndPlaysAgain)
{
    const auto held = play (1.5, message (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110)));
    ASSERT_GT (peak (held, 0.0, 0.05), 0.01f);
    EXPECT_EQ (peak (held, 1.0, 1.5), 0.0f);
    EXPECT_EQ (activeVoices(), 0) << "the key is still down, but nothing can sound";

    // Releasing it stays silent.
    const auto released = play (0.5, message (juce::MidiMessage::noteOff (1, 60)));
    EXPECT_EQ (peak (released, 0.0, 0.5), 0.0f);

    // Striking the key again plays a fresh hit; a held chord of such hits frees its voices too.
    juce::MidiBuffer chord;
    for (int note : { 60, 64, 67, 72 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    const auto again = play (0.02, chord);
    EXPECT_GT (peak (again, 0.0, 0.02), 0.01f);
    EXPECT_EQ (activeVoices(), 4);
    play (1.5);
    EXPECT_EQ (activeVoices(), 0);
}

TEST_F (ProcessorSilentHold, AHeldVoiceStaysWhileSomethingCouldStillRaiseIt)
{
    struct Case
    {
        const char* name;
        std::function<void (ProcessorSilentHold&)> setUp;
    };
    const Case cases[] = {
        { "a sustain above zero", [] (ProcessorSilentHold& t) { t.set ("osc1-amp-sustain", 0.3f); } },
        { "a route onto the sustain",
          [] (ProcessorSilentHold& t) { ASSERT_TRUE (t.processor->setRouteAmount ("modwheel", "osc1-amp-sustain", 0.8f)); } },
        { "retrigger off (a new note continues the envelopes)",
          [] (ProcessorSilentHold& t) { t.set ("voice-retrigger", 0.0f); } },
    };
    for (const auto& c : cases)
    {
        processor = std::make_unique<VantorelProcessor>();
        SetUp();
        c.setUp (*this);
        play (1.5, message (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110)));
        EXPECT_EQ (activeVoices(), 1) << c.name;
    }

    // The routed sustain brings the held note back when the wheel moves.
    processor = std::make_unique<VantorelProcessor>();
    SetUp();
    ASSERT_TRUE (processor->setRouteAmount ("modwheel", "osc1-amp-sustain", 0.8f));
    play (1.5, message (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110)));
    const auto raised = play (0.3, message (juce::MidiMessage::controllerEvent (1, 1, 127)));
    EXPECT_GT (peak (raised, 0.2, 0.3), 0.01f);
}
