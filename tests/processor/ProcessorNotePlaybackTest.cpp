#include "engine/voice/VantorelVoice.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The pattern sequencer and the arpeggiator heard at the processor's output: when their notes
// come back and how long they last, to the sample.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct NoteEvent
{
    int sample;
    int note;
    bool on;
};

// A host that reports a tempo and a stopped transport.
struct FixedTempo : public juce::AudioPlayHead
{
    explicit FixedTempo (double b) : bpm (b) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (false);
        return info;
    }

    double bpm;
};

class Played
{
public:
    explicit Played (double bpm = 120.0) : tempo (bpm)
    {
        processor.setNonRealtime (true); // tables are built in the block
        processor.setPlayHead (&tempo);
        processor.prepareToPlay (sampleRate, blockSize);

        // Voices draw their start phases from seeds of their own; the same seeds make two
        // renders of the same notes the same.
        auto& synth = processor.getSynthesiser();
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<vantorel::VantorelVoice*> (synth.getVoice (i)))
                voice->setRandomSeeds (1 + i);
    }

    void set (const juce::String& id, float value)
    {
        processor.getParameterState().getParameter (id)->setValueNotifyingHost (value);
    }

    void setPattern (const juce::String& json)
    {
        processor.getSequenceStore().setSequence (vantorel::Pattern::fromVar (juce::JSON::parse (json)), false);
    }

    // The main output's left channel; events carry velocity 127.
    std::vector<float> render (int total, const std::vector<NoteEvent>& events)
    {
        std::vector<float> out;
        out.reserve ((size_t) total);
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < total; start += blockSize)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + blockSize)
                    midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 127)
                                        : juce::MidiMessage::noteOff (1, e.note),
                                   e.sample - start);
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        out.resize ((size_t) total);
        return out;
    }

private:
    juce::ScopedJuceInitialiser_GUI juceInit;
    FixedTempo tempo;
    std::unique_ptr<juce::AudioProcessor> owner { createPluginFilter() };

public:
    VantorelProcessor& processor = dynamic_cast<VantorelProcessor&> (*owner);
};

double rms (const std::vector<float>& x, int from, int length)
{
    double sum = 0.0;
    for (int i = from; i < from + length; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return std::sqrt (sum / length);
}

// -1 when both renders are the same sample for sample.
int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return (int) i;
    return a.size() == b.size() ? -1 : (int) std::min (a.size(), b.size());
}

// Notes played straight from the host, with no arpeggiator or pattern: one of the given pitch
// from each start for `length` samples.
std::vector<float> keysHeldFor (int length, const std::vector<std::pair<int, int>>& startsAndNotes, int total,
                                double bpm = 120.0)
{
    std::vector<NoteEvent> events;
    for (const auto& [start, note] : startsAndNotes)
    {
        events.push_back ({ start, note, true });
        events.push_back ({ start + length, note, false });
    }
    std::sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    Played reference (bpm);
    return reference.render (total, events);
}
} // namespace

// At 120 BPM a bar of 4/4 is 96,000 samples; a pass through a pattern of L bars takes L x 96,000.
// With 512-sample blocks the default four bars end exactly on a block's last sample.
TEST (ProcessorPatternPlayback, AOneNotePatternComesBackEveryPass)
{
    const struct
    {
        float length;
        int passSamples;
    } cases[] = { { 0.5f, 384000 }, { 0.375f, 288000 }, { 0.5625f, 432000 } };

    for (const auto& c : cases)
    {
        Played played;
        played.setPattern (R"({"notes": [{"start": 0, "len": 1260, "pitch": 48, "level": 1}], "lanes": [[], [], [], []]})");
        played.set ("seq-length", c.length);
        const int pressed = blockSize;
        const auto out = played.render (pressed + 2 * c.passSamples + 12000, { { pressed, 48, true } });

        const double first = rms (out, pressed, 6000);
        ASSERT_GT (first, 1.0e-3) << c.length;
        for (int pass = 1; pass <= 2; ++pass)
        {
            const int due = pressed + pass * c.passSamples;
            EXPECT_LT (rms (out, due - 48000, 47000), first * 1.0e-3) << c.length << " silent before pass " << pass;
            EXPECT_NEAR (rms (out, due, 6000) / first, 1.0, 0.05) << c.length << " pass " << pass;
        }
    }
}

TEST (ProcessorPatternPlayback, SequencerNotesLastTheirLengthTimesTheGate)
{
    // samples = ticks x 60 x sampleRate / (bpm x 5040) x gate. At 100 BPM the tick is not a
    // whole fraction of a sample, yet a sixteenth at gate 0.5 is exactly 3600 samples.
    const struct
    {
        double bpm;
        float gate;
        int samples;
    } cases[] = { { 120.0, 1.0f, 6000 }, { 120.0, 0.5f, 3000 }, { 100.0, 0.5f, 3600 }, { 100.0, 1.0f, 7200 } };

    for (const auto& c : cases)
    {
        Played played (c.bpm);
        played.setPattern (R"({"notes": [{"start": 0, "len": 1260, "pitch": 48, "level": 1}], "lanes": [[], [], [], []]})");
        played.set ("seq-gate", c.gate);
        const int pressed = blockSize, total = pressed + 30000;
        const auto out = played.render (total, { { pressed, 48, true } });

        EXPECT_EQ (firstDifference (out, keysHeldFor (c.samples, { { pressed, 48 } }, total, c.bpm)), -1)
            << c.bpm << " BPM, gate " << c.gate;
        EXPECT_NE (firstDifference (out, keysHeldFor (c.samples + 1, { { pressed, 48 } }, total, c.bpm)), -1)
            << "the comparison tells one sample apart";
    }
}

TEST (ProcessorArpeggiator, NotesLastTheStepTimesTheGateToTheSample)
{
    // 1/16 steps of 6000 samples at 120 BPM and 48 kHz; the default gate is 0.995 of a step.
    const struct
    {
        float gate;
        int samples;
    } cases[] = { { 1.0f, 5970 }, { 0.5f, 3000 } };

    for (const auto& c : cases)
    {
        Played played;
        played.set ("arp-on", 1.0f);
        played.set ("arp-gate", c.gate);
        const int pressed = blockSize, total = pressed + 4 * 6000;
        const auto out = played.render (total, { { pressed, 48, true }, { pressed, 52, true }, { pressed, 55, true } });

        // The fifth step falls in the last block; it is played there too.
        const std::vector<std::pair<int, int>> steps { { pressed, 48 },         { pressed + 6000, 52 },
                                                       { pressed + 12000, 55 }, { pressed + 18000, 48 },
                                                       { pressed + 24000, 52 } };
        EXPECT_EQ (firstDifference (out, keysHeldFor (c.samples, steps, total)), -1) << c.gate;
        EXPECT_NE (firstDifference (out, keysHeldFor (c.samples + 1, steps, total)), -1) << c.gate;
    }
}

TEST (ProcessorArpeggiator, AStepStartsOnItsSampleRightAfterTheLastStepEnds)
{
    // At the default gate a step ends 30 samples before the next one starts. The second step's
    // note adds to the first's tail from its own sample on, not from the first's end.
    Played played;
    played.set ("arp-on", 1.0f);
    const int pressed = blockSize, secondStep = pressed + 6000, total = secondStep + 2000;
    const auto out = played.render (total, { { pressed, 48, true }, { pressed, 52, true } });
    const auto firstAlone = keysHeldFor (5970, { { pressed, 48 } }, total);

    const int heard = firstDifference (out, firstAlone);
    EXPECT_GE (heard, secondStep);
    EXPECT_LE (heard, secondStep + 2) << "the second step sounds";
}
