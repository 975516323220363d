/*
 * Plays notes through the real processor offline and judges the engine by measuring what comes
 * out. Parameters are set first as normalised values, then play() prepares the processor and
 * renders the note block by block into one buffer. The helpers reduce a stretch of its left
 * channel to a pitch, a level, a brightness or the strength of one frequency. Most checks compare
 * such figures between renders or with a known pitch, while others read the engine's list of
 * per-note effects or count lines in the diagnostic log.
 */
#include "TestEnvironment.h"
#include "platform/DiagnosticLog.h"
#include "processor/VantorelProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct ProcessorVoices : public ::testing::Test
{
    // Declared before the processor so that JUCE is initialised before it is built and shut down
    // after it is destroyed.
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
            // The last block may be shorter: 0.5 s is 24000 samples, so 93 full blocks are
            // followed by one of 192.
            const int n = juce::jmin (block, total - start);
            // The view refers to out's own memory, so processBlock writes straight into the
            // result.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, n);
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
            // Without a release this is -1, which no block contains. A release at 0.5 s is sample
            // 24000, sent at offset 192 of the block that starts at 23808.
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
        // N crossings span N - 1 periods, and fewer than two give 0. The waveform must rise
        // through zero once per cycle, or the result reads too high.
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
        // A new processor has not been through SetUp(), so offline mode is set again before
        // playing.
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
    // The first window, 0.25 to 0.375 s, lies before the release at 0.5 s; the second is the last
    // second, from 2.5 s after it.
    EXPECT_GT (out.getMagnitude (0, 12000, 6000), 0.01f);
    EXPECT_LT (out.getMagnitude (0, 3 * 48000, 48000), 1.0e-4f);
}

namespace
{
// A failed ASSERT_NE leaves only this helper: the failure is recorded, but the calling test
// carries on.
void setParameter (VantorelProcessor& p, const char* id, float normalised)
{
    auto* parameter = p.getParameterState().getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (normalised);
}

float typeValue (int type)
{
    // Aims at the middle of the type's slice of 0..1, so float rounding cannot tip it into a
    // neighbouring type.
    return ((float) type + 0.5f) / (float) vantorel::numFxTypes;
}

double rms (const juce::AudioBuffer<float>& b, int from, int length)
{
    return b.getRMSLevel (0, from, length);
}

// First differences weigh the upper harmonics: their level relative to the signal's.
double brightness (const juce::AudioBuffer<float>& b, int from, int length)
{
    double sum = 0.0;
    for (int i = from + 1; i < from + length; ++i)
    {
        const double d = (double) b.getSample (0, i) - b.getSample (0, i - 1);
        sum += d * d;
    }
    // Dividing by the level makes renders of different loudness comparable; the floor avoids
    // dividing by zero on silence.
    return std::sqrt (sum / length) / juce::jmax (1.0e-9, rms (b, from, length));
}

// The magnitude of one frequency (Goertzel).
double toneLevel (const juce::AudioBuffer<float>& b, int from, int length, double hz, double rate = 48000.0)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    double s1 = 0.0, s2 = 0.0;
    for (int i = from; i < from + length; ++i)
    {
        const double s = b.getSample (0, i) + 2.0 * std::cos (w) * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // Divided by length, a sine of amplitude A reads about A / 2 whatever the window, provided it
    // holds whole cycles.
    return std::sqrt (s1 * s1 + s2 * s2 - 2.0 * std::cos (w) * s1 * s2) / length;
}
} // namespace

TEST_F (ProcessorVoices, TheFilterNodeShapesTheSound)
{
    // A saw through filter 1 (the init sound's "LP"): opening the cutoff brightens it.
    const auto render = [this] (float cutoff)
    {
        processor = std::make_unique<VantorelProcessor>();
        processor->setNonRealtime (true);
        // 1.5 / 73 is the middle of the second of 73 equal steps, which selects wave index 1.
        setParameter (*processor, "osc1-wave", 1.5f / 73.0f);
        setParameter (*processor, "cutoff", cutoff);
        return play (45, 0.6);
    };
    const auto closed = render (0.3f);
    const auto open = render (1.0f);
    // A silent closed render would have a brightness of 0 and let the comparison below pass for
    // nothing.
    ASSERT_GT (rms (closed, 14400, 14400), 1.0e-3);
    EXPECT_GT (brightness (open, 14400, 14400), 2.0 * brightness (closed, 14400, 14400));
}

TEST_F (ProcessorVoices, PerNoteSlotsRunInsideTheVoicesOnlyWhileSwitchedOn)
{
    // Note 57 (220 Hz) through slot 1.
    const auto render = [this] (int type, bool perNote, bool on)
    {
        processor = std::make_unique<VantorelProcessor>();
        processor->setNonRealtime (true);
        setParameter (*processor, "fx-slot1", typeValue (type));
        setParameter (*processor, "fx-slot1-note", perNote ? 1.0f : 0.0f);
        setParameter (*processor, "fx-slot1-on", on ? 1.0f : 0.0f);
        setParameter (*processor, "fx-slot1-crush-mix", 1.0f);
        setParameter (*processor, "fx-slot1-octsub-mix", 1.0f);
        return play (57, 0.5);
    };
    // 9600 samples are 0.2 s, exactly 22 cycles of 110 Hz and 44 of 220 Hz, so neither tone leaks
    // into the other's reading.
    const int from = 9600, length = 9600;
    const auto dry = render (vantorel::fxEmpty, false, false);
    const double dryOctaveDown = toneLevel (dry, from, length, 110.0) / toneLevel (dry, from, length, 220.0);

    // The engine lists the slots that run per note: CRUSH only with its switch, and only when on.
    const auto listed = [this, &render] (int type, bool perNote, bool on)
    {
        // The list is read only after rendering, once the engine has processed blocks with these
        // settings.
        render (type, perNote, on);
        const auto* list = processor->getEngineState().noteFxList;
        return list != nullptr && list->count == 1 && list->slot[0] == 0 && list->type[0] == type;
    };
    EXPECT_TRUE (listed (vantorel::fxCrush, true, true));
    EXPECT_FALSE (listed (vantorel::fxCrush, false, true));
    EXPECT_FALSE (listed (vantorel::fxCrush, true, false));
    EXPECT_TRUE (listed (vantorel::fxSub, false, true));

    // SUB always runs per note: an octave below appears.
    const auto sub = render (vantorel::fxSub, false, true);
    // The added 0.1 keeps a dry ratio near zero from letting a trace of 110 Hz pass.
    EXPECT_GT (toneLevel (sub, from, length, 110.0) / toneLevel (sub, from, length, 220.0), 10.0 * dryOctaveDown + 0.1);
}

TEST_F (ProcessorVoices, NoteEffectLinesHoldTwentyFiveMillisecondsAndStringsStillReachTheirLowestPitch)
{
    vantorel::test::setEnvironment ("VANTOREL_LOG", "1");
    vantorel::diag::initialise();
    ASSERT_TRUE (vantorel::diag::isLogging());
    const auto linesSaying = [] (const juce::String& text)
    {
        juce::StringArray lines;
        lines.addLines (vantorel::diag::logFolder().getChildFile ("vantorel.log").loadFileAsString());
        int count = 0;
        for (const auto& line : lines)
            count += line.endsWith (text) ? 1 : 0;
        return count;
    };

    // 512 voices x 4 x (ceil (rate x 0.025) + 8) floats.
    for (const auto& [rate, text] : { std::pair { 48000.0, "note fx lines: 9.4 MB" },
                                      std::pair { 44100.0, "note fx lines: 8.7 MB" } })
    {
        // The log may already hold such lines, so only the increase is checked. At 48 kHz a line
        // is 1208 floats, and 512 x 4 x 1208 x 4 bytes is 9.4 MB of 1048576 bytes; at 44.1 kHz it
        // is 1111 floats, giving 8.7 MB.
        const int before = linesSaying (text);
        processor->prepareToPlay (rate, 256);
        EXPECT_EQ (linesSaying (text), before + 1) << rate;
    }

    // STRING at its lowest pitch: note 36 (65.4 Hz) at ratio 0.5 is held at the 40 Hz floor, a
    // loop of 1200 samples, which the shorter line still holds.
    processor = std::make_unique<VantorelProcessor>();
    processor->setNonRealtime (true);
    setParameter (*processor, "fx-slot1", typeValue (vantorel::fxString));
    setParameter (*processor, "fx-slot1-on", 1.0f);
    setParameter (*processor, "fx-slot1-string-tune", 0.0f);
    setParameter (*processor, "fx-slot1-string-decay", 1.0f);
    setParameter (*processor, "fx-slot1-string-mix", 1.0f);
    setParameter (*processor, "fx-slot1-string-damp", 1.0f);
    setParameter (*processor, "fx-slot1-string-excite", 0.0f);
    const auto out = play (36, 0.5);
    const int from = 9600, length = 9600;
    ASSERT_GT (rms (out, from, length), 1.0e-4);
    int bestLag = 0;
    double best = -1.0e9;
    // Finds the loop length as the lag at which the signal best matches itself. The range covers
    // about 53 down to 32 Hz, so an unfloored 32.7 Hz loop would show up near lag 1468 and fail.
    // The furthest sample read is 20699, inside the 24000 rendered.
    for (int lag = 900; lag <= 1500; ++lag)
    {
        double sum = 0.0;
        for (int i = from; i < from + length; ++i)
            sum += (double) out.getSample (0, i) * out.getSample (0, i + lag);
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_NEAR (bestLag, 1200, 3);
}
