#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ProcessorVoices : public ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<VantorelProcessor> processor = std::make_unique<VantorelProcessor>();

    void SetUp() override { processor->setNonRealtime (true); } // tables are built in the block

    // Renders seconds of audio with a note held from the start (or released at releaseAt).
    juce::AudioBuffer<float> play (int note, double seconds, double releaseAt = -1.0)
    {
        const double rate = 48000.0;
        const int block = 256;
        processor->prepareToPlay (rate, block);
        const int total = (int) (seconds * rate);
        juce::AudioBuffer<float> out (2, total);
        out.clear();
        for (int start = 0; start < total; start += block)
        {
            const int n = juce::jmin (block, total - start);
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
            const int releaseSample = releaseAt >= 0.0 ? (int) (releaseAt * rate) : -1;
            if (releaseSample >= start && releaseSample < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), releaseSample - start);
            processor->processBlock (view, midi);
        }
        return out;
    }

    // Frequency from upward zero crossings of channel 0 between two times.
    static double frequency (const juce::AudioBuffer<float>& buffer, double from, double to, double rate = 48000.0)
    {
        const int a = (int) (from * rate), b = (int) (to * rate);
        int first = -1, last = -1, count = 0;
        for (int i = a + 1; i < b; ++i)
        {
            if (buffer.getSample (0, i - 1) < 0.0f && buffer.getSample (0, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++count;
            }
        }
        return count > 1 ? (count - 1) * rate / (double) (last - first) : 0.0;
    }
};
} // namespace

TEST_F (ProcessorVoices, TheInitSoundPlaysNotesAtTheirPitch)
{
    struct Case
    {
        int note;
        double hz;
    };
    for (auto c : { Case { 69, 440.0 }, Case { 57, 220.0 } })
    {
        processor = std::make_unique<VantorelProcessor>();
        processor->setNonRealtime (true);
        const auto out = play (c.note, 1.0);
        EXPECT_GT (out.getMagnitude (0, 24000, 24000), 0.01f) << c.note;
        EXPECT_NEAR (frequency (out, 0.3, 1.0), c.hz, c.hz * 0.01) << c.note;
    }
}

TEST_F (ProcessorVoices, AReleasedNoteFadesToSilence)
{
    const auto out = play (60, 4.0, 0.5);
    EXPECT_GT (out.getMagnitude (0, 12000, 6000), 0.01f);
    EXPECT_LT (out.getMagnitude (0, 3 * 48000, 48000), 1.0e-4f);
}
